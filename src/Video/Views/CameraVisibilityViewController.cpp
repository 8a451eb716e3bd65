/*
 * Builds a panel of switches that decides which cameras, and whether the map, show in a unit's
 * video grid. It works on a live camera model or on a saved event's files, whichever constructor
 * was used; cameras(), setCameraVisible() and isMapVisible() hide that difference from the rest.
 * The switches themselves hold the pending choice until didSelectDone or didSelectBlank turns it
 * into entities for the store. Both ways out end in close(), whose closed_ flag makes a second
 * exit do nothing. The layout, focus and selection methods use widgets made in viewDidLoad, so
 * they come after it.
 */
#include "Video/Views/CameraVisibilityViewController.hpp"

#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace fleet {
namespace {

// The dimmed area: a click on it (not on the panel over it) is the panel's outside click.
class BlankView final : public QWidget {
public:
    BlankView(std::function<void()> clicked, QWidget* parent) : QWidget(parent), clicked_(std::move(clicked))
    {
        // A plain child widget paints no background of its own, so the colour needs this flag as
        // well as the palette.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, namedQColor("dark_gray_5_with_alpha_50"));
        setPalette(palette);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release that the panel's widgets leave unhandled travels up to this parent, so getting
        // the event does not prove the click was outside. childAt is null only where no visible
        // child lies under the point.
        if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr)
            clicked_();
    }

private:
    std::function<void()> clicked_;
};

} // namespace

// files_ stays null here, which sends every model-dependent method down its live branch. The store
// may be null: the choices are then applied but not saved.
CameraVisibilityViewController::CameraVisibilityViewController(const Localization& texts, std::int64_t unitId,
                                                               std::shared_ptr<CameraVisibilityStore> store,
                                                               std::shared_ptr<LiveCamerasModel> cameras,
                                                               bool offersMap)
    : texts_(texts), unitId_(unitId), store_(std::move(store)), cameras_(std::move(cameras)), offersMap_(offersMap)
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

CameraVisibilityViewController::CameraVisibilityViewController(const Localization& texts, std::int64_t unitId,
                                                               std::shared_ptr<CameraVisibilityStore> store,
                                                               std::shared_ptr<UnitVideoFilesModel> files,
                                                               bool offersMap)
    : texts_(texts), unitId_(unitId), store_(std::move(store)), files_(std::move(files)), offersMap_(offersMap)
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

// Reads the model afresh at each call and copies its flags, so the result shows what the model
// holds now and not what the switches say.
std::vector<CameraVisibilityViewController::Camera> CameraVisibilityViewController::cameras() const
{
    std::vector<Camera> made;
    if (cameras_)
        for (const auto& camera : cameras_->allCameras())
            made.push_back({camera->number, camera->name, camera->isVisible});
    if (files_)
        for (const auto& file : files_->allFiles())
            made.push_back({file->file.cameraNumber, file->name, file->isVisible});
    return made;
}

// Writes to every entry with this number, not just the first, so entries sharing a number stay in
// step. A number that is not found changes nothing.
void CameraVisibilityViewController::setCameraVisible(std::int64_t number, bool visible)
{
    if (cameras_)
        for (const auto& camera : cameras_->allCameras())
            if (camera->number == number)
                camera->isVisible = visible;
    if (files_)
        for (const auto& file : files_->allFiles())
            if (file->file.cameraNumber == number)
                file->isVisible = visible;
}

bool CameraVisibilityViewController::isMapVisible() const
{
    // The live model decides if there is one; with neither model the map counts as hidden.
    return cameras_ ? cameras_->isMapVisible() : files_ && files_->isMapVisible();
}

void CameraVisibilityViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAttribute(Qt::WA_TranslucentBackground);
    root->setAutoFillBackground(false);
    root->setAccessibleName(text(texts_, "SELECT_CAMERAS_VISIBILITY"));
    blankView = new BlankView([this] { didSelectBlank(); }, root);
    // The panel is a child of the dimmed area, which is what lets BlankView find it with childAt.
    contentView = new QWidget(blankView);
    contentView->setAutoFillBackground(true);
    QPalette white = contentView->palette();
    white.setColor(QPalette::Window, Qt::white);
    contentView->setPalette(white);

    auto* title = makeLabel(systemFont(13), namedQColor("dark_gray_2"), contentView);
    title->setTextFormat(Qt::PlainText);
    title->setText(text(texts_, "SELECT_CAMERAS_VISIBILITY"));
    title->setObjectName(QStringLiteral("title"));

    list_ = new QScrollArea(contentView);
    list_->setAccessibleName(title->text());
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    // The scroll area takes ownership of rows, hence no parent above.
    list_->setWidget(rows);
    // layout() sizes the content by hand, because the row width depends on whether the scroll bar
    // is needed.
    list_->setWidgetResizable(false);

    // Builds a row without placing it. layout() later finds the label and the separator by their
    // object names, so a name changed here must change there too.
    auto makeRow = [&](const QString& name, bool on, std::int64_t number) {
        Row row;
        row.cameraNumber = number;
        row.view = new QWidget(rows);
        auto* label = makeLabel(systemFont(15), namedQColor("dark_gray_5"), row.view);
        label->setTextFormat(Qt::PlainText);
        label->setText(name);
        label->setObjectName(QStringLiteral("title"));
        row.switchView = new CustomSwitch(texts_, row.view);
        row.switchView->setOn(on);
        row.switchView->setAccessibleName(name);
        auto* separator = new QWidget(row.view);
        separator->setObjectName(QStringLiteral("separator"));
        separator->setAutoFillBackground(true);
        QPalette line = separator->palette();
        line.setColor(QPalette::Window, namedQColor("light_gray_3"));
        separator->setPalette(line);
        return row;
    };
    // The map row only where the grid has a map to show.
    if (offersMap_)
        mapRow_ = makeRow(text(texts_, "MAP"), isMapVisible(), 0);
    // The row order is the model's order, but each row keeps its camera number, as saving matches
    // by number and not by position.
    for (const auto& camera : cameras())
        cameraRows_.push_back(makeRow(text(camera.name), camera.visible, camera.number));
    // The last camera needs no line of its own above the bottom one. Without cameras there is no
    // back() to touch, and a lone map row keeps its line.
    if (!cameraRows_.empty())
        cameraRows_.back().view->findChild<QWidget*>(QStringLiteral("separator"))->hide();

    auto* done = new TextButton(contentView);
    done->setText(text(texts_, "done"));
    done->setAccessibleName(text(texts_, "done"));
    done->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(done, &QAbstractButton::clicked, root, [this] { didSelectDone(); });
    doneButton = done;
    auto* line = new QWidget(contentView);
    line->setObjectName(QStringLiteral("bottomLine"));
    line->setAutoFillBackground(true);
    QPalette grey = line->palette();
    grey.setColor(QPalette::Window, namedQColor("light_gray_3"));
    line->setPalette(grey);

    onResize(*root, [this] { layout(); });
    closeOnEscape();
    layout();
}

void CameraVisibilityViewController::layout()
{
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    blankView->setGeometry(0, 0, w, h);
    const int mapRows = mapRow_.view ? 1 : 0;
    const int rowsCount = mapRows + static_cast<int>(cameraRows_.size());
    const int listHeight = rowsCount * rowHeight;
    // The panel rises to its list, at most nine tenths of the window; the list scrolls then.
    const int panelHeight = std::min(topHeight + listHeight + bottomHeight, static_cast<int>(h * 0.9));
    // With a map and four cameras the list is 5 * 50 = 250 high and the panel 48 + 250 + 64 = 362,
    // so in a window 800 high it starts at y = 438. A window 400 high caps the panel at 360; the
    // list then gets 248, two less than it needs, and scrolls.
    contentView->setGeometry(0, h - panelHeight, w, panelHeight);
    // The row labels share this object name, so the search is held to direct children, where only
    // the panel's own title has it.
    if (auto* title = contentView->findChild<QLabel*>(QStringLiteral("title"), Qt::FindDirectChildrenOnly))
        title->setGeometry(12, 0, std::max(0, w - 24), topHeight);
    const int shownList = std::max(0, panelHeight - topHeight - bottomHeight);
    list_->setGeometry(0, topHeight, w, shownList);
    // When the list overflows, the rows give up the scroll bar's width so that it does not cover
    // the switches.
    const int rowWidth = listHeight > shownList ? w - list_->verticalScrollBar()->sizeHint().width() : w;
    list_->widget()->resize(rowWidth, listHeight);
    auto place = [&](const Row& row, int index) {
        row.view->setGeometry(0, index * rowHeight, rowWidth, rowHeight);
        const QSize switchSize = row.switchView->sizeHint();
        row.switchView->setGeometry(rowWidth - 16 - switchSize.width(), (rowHeight - switchSize.height()) / 2,
                                    switchSize.width(), switchSize.height());
        // The 48 is three gaps of 16: left of the label, between label and switch, and right of
        // the switch.
        if (auto* label = row.view->findChild<QLabel*>(QStringLiteral("title")))
            label->setGeometry(16, 0, std::max(0, rowWidth - 48 - switchSize.width()), rowHeight);
        if (auto* separator = row.view->findChild<QWidget*>(QStringLiteral("separator")))
            separator->setGeometry(16, rowHeight - 1, rowWidth - 16, 1);
    };
    if (mapRow_.view)
        place(mapRow_, 0);
    for (std::size_t i = 0; i < cameraRows_.size(); ++i)
        place(cameraRows_[i], static_cast<int>(i) + mapRows);
    if (auto* line = contentView->findChild<QWidget*>(QStringLiteral("bottomLine")))
        line->setGeometry(0, panelHeight - bottomHeight, w, 1);
    // The button is 160 wide and 64 - 20 = 44 high, centred, with 10 above and below it.
    doneButton->setGeometry((w - 160) / 2, panelHeight - bottomHeight + 10, 160, bottomHeight - 20);
}

// Focus goes to the topmost switch so the keyboard works at once; Done takes it when there are no
// rows.
void CameraVisibilityViewController::viewDidAppear()
{
    if (mapRow_.switchView)
        mapRow_.switchView->setFocus(Qt::OtherFocusReason);
    else if (!cameraRows_.empty())
        cameraRows_.front().switchView->setFocus(Qt::OtherFocusReason);
    else
        doneButton->setFocus(Qt::OtherFocusReason);
}

// The result is two entities, the map first and then the numbers of the shown cameras; hidden
// cameras are simply absent. If cameras 1, 2 and 3 are visible in the model and the switch of 2 is
// turned off, true gives 1 and 3, while false gives 1, 2 and 3. The map follows its switch in both
// cases.
std::vector<VideoEntity> CameraVisibilityViewController::makeEntities(bool withCameras) const
{
    std::vector<std::int64_t> shown;
    for (const auto& camera : cameras()) {
        bool visible = camera.visible;
        if (withCameras) {
            // A camera without a row, such as one the model gained after the panel was built,
            // keeps its model flag.
            const auto row = std::find_if(cameraRows_.begin(), cameraRows_.end(),
                                          [&](const Row& r) { return r.cameraNumber == camera.number; });
            if (row != cameraRows_.end())
                visible = row->switchView->isOn();
        }
        if (visible)
            shown.push_back(camera.number);
    }
    const bool map = mapRow_.switchView ? mapRow_.switchView->isOn() : isMapVisible();
    if (files_ && !files_->allFiles().empty()) {
        // The choice belongs to the event: its time keys it.
        const double time = files_->allFiles().front()->file.eventTime;
        return {videoEntity::Map{map, time}, videoEntity::Files{std::move(shown), time}};
    }
    return {videoEntity::Map{map, std::nullopt}, videoEntity::Streams{std::move(shown)}};
}

void CameraVisibilityViewController::didSelectDone()
{
    if (closed_)
        return;
    // The switches go to the grid's cameras, by camera number, before the store hears them.
    for (const auto& row : cameraRows_)
        setCameraVisible(row.cameraNumber, row.switchView->isOn());
    // The entities are made before close(), because the switches they are read from may go with
    // the dismissed panel.
    auto entities = makeEntities(true);
    close();
    if (store_)
        store_->save(unitId_, entities);
}

// Escape comes here too, through cancelFromKeyboard. The models are left untouched, so flipped
// camera switches are forgotten with the panel.
void CameraVisibilityViewController::didSelectBlank()
{
    if (closed_)
        return;
    // As the panel has always done outside it: the map switch counts, the cameras' do not.
    auto entities = makeEntities(false);
    if (store_)
        store_->save(unitId_, entities);
    close();
}

void CameraVisibilityViewController::close()
{
    // Set before the dismissal, so a click or key that arrives during it finds the panel already
    // closed.
    closed_ = true;
    if (auto presenting = presentingViewController())
        presenting->dismiss(true);
    // Moved to a local first, so the callback stays alive while it runs, whatever happens to
    // onClosed meanwhile.
    if (auto done = std::move(onClosed))
        done();
}

} // namespace fleet
