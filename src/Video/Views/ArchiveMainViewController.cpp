/*
 * Builds the saved-files segment and passes events between its widgets and a shared
 * ArchiveFilesModel, which holds the files, the filter and the load state. Tag choices, date picks
 * and row clicks go into the model; it answers through two callbacks, one that redraws the screen
 * for a state and one that delivers the files of an opened row. viewDidLoad must create the
 * widgets before it connects the callbacks and renders, because rendering uses them unchecked.
 * Loading starts on appearance, not when the view is built. Other screens are opened through the
 * host video screen, which is held weakly.
 */
#include "Video/Views/ArchiveMainViewController.hpp"

#include "Commons/ResultViewState.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/Views/EditVideoFilesListViewController.hpp"
#include "Video/Views/UnitVideoFilesViewController.hpp"
#include "Video/Views/VideoFileListView.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace fleet {
namespace {

// The button fills the 56-high tag bar exactly: 8 above, 40 of button, 8 below. A change to the
// inset or the height must keep that sum equal to tagBarHeight.
constexpr int tagButtonInset = 8;
constexpr int tagButtonHeight = 40;
constexpr int stripGap = 8;
constexpr int stripHeight = 59;

// The tag button: white, rounded 12, a soft shadow under it, its title on the left; the
// placeholder title in the placeholder colour.
class TagButton final : public QAbstractButton {
public:
    explicit TagButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(systemFont(15));
    }
    // A plain field that does not repaint by itself, so whoever changes it must call update().
    bool isPlaceholder = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Two pixels are kept free at the bottom for the shadow, which is the same shape moved
        // down by 2. At a height of 40 the card spans 0.5 to 37.5 and the shadow 2.5 to 39.5, so
        // neither is clipped. The half pixels put the one-pixel focus outline on whole pixels.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5);
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, 2), 12, 12);
        painter.fillPath(shadow, namedQColor("light_gray_4"));
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        painter.fillPath(path, Qt::white);
        if (hasFocus()) {
            painter.setPen(QPen(baseColor(*this), 1));
            painter.drawPath(path);
        }
        painter.setFont(font());
        painter.setPen(namedQColor(isPlaceholder ? "dark_gray_5_with_alpha_50" : "dark_gray_5"));
        const QRectF textBox = card.adjusted(12, 0, -12, 0);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font()).elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width())));
    }
};

// A file without a tag gets an empty tag text. The optional check state is handed on as it comes;
// this screen passes none.
VideoFileRowTexts rowTexts(const VideoFileRowText& row, std::optional<bool> checked)
{
    return {row.name, row.date, row.tag.value_or(std::string()), checked};
}

} // namespace

// Members are initialised in the order the class declares them, and model_ reads services_ and
// unit_, so those two must stay declared before it. The host is used here for its unit and maps
// and afterwards kept only as a weak pointer. Without a unit the model is made with id 0.
ArchiveMainViewController::ArchiveMainViewController(ArchiveScreenServices services,
                                                     MainVideoScreenViewController& host)
    : services_(std::move(services)), unit_(host.unit()), host_(host.weakAs<ViewController>()),
      maps_(host.services().maps),
      model_(std::make_shared<ArchiveFilesModel>(services_.archive, unit_.unit ? unit_.unit->id : 0))
{
}

// The model is shared and can outlive this screen through model(), so the callbacks are taken off
// it here.
ArchiveMainViewController::~ArchiveMainViewController()
{
    model_->stateChanged = nullptr;
    model_->openEventFiles = nullptr;
}

void ArchiveMainViewController::viewDidLoad()
{
    const Localization& texts = *services_.archive.texts;
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    root->setPalette(palette);
    root->setAccessibleName(text(texts, "FILES_NAV_TITLE"));

    auto* tagBar = new QWidget(root);
    tagBar->setObjectName("archiveTagBar");
    tagBar->setAutoFillBackground(true);
    QPalette white = tagBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    tagBar->setPalette(white);
    auto* tags = new TagButton(tagBar);
    tags->setAccessibleName(text(texts, "Tags"));
    // The root view is the connection's context, so the click handler, which holds a plain `this`,
    // is disconnected when the view is destroyed.
    QObject::connect(tags, &QAbstractButton::clicked, root, [this] { openTags(); });
    tagsButton = tags;

    // The strip is optional. Without a maker datePickerView stays null, and layout() gives its
    // space to the list.
    if (services_.makeDatesStrip)
        datePickerView = services_.makeDatesStrip(root, [this](DatesStripView* strip) {
            // The manager is owned here and the strip gets a plain pointer to it. The delegate is
            // set before the pointer is returned, so date choices reach this screen from the
            // moment the strip has its manager.
            datesManager_ = std::make_unique<UnitInfoHistoryDatesDisplayManager>(
                strip, DatesDisplayManagerMode::all, services_.datesClock, *services_.archive.texts);
            datesManager_->delegate = this;
            return datesManager_.get();
        });

    tableView = new VideoFileListView(root);
    tableView->setAccessibleName(text(texts, "FILES_NAV_TITLE"));
    tableView->rowChosen = [this](int row) { openRow(row); };

    auto* empty = new QWidget(root);
    empty->setAutoFillBackground(true);
    QPalette gray = empty->palette();
    gray.setColor(QPalette::Window, namedQColor("light_gray_1"));
    empty->setPalette(gray);
    auto* note = makeLabel(systemFont(15), namedQColor("dark_gray_2"), empty);
    note->setObjectName("archiveNoData");
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setText(text(texts, "PLAYBACK_REQUEST_NO_DATA_TITLE"));
    // Hidden explicitly, since a child that is not would appear together with its parent. render()
    // shows it for an empty list.
    empty->hide();
    emptyBlankView = empty;

    installLoadingView(*root, texts);

    // The callbacks hold the screen weakly: a strong pointer stored in the model would form a
    // cycle, as the screen owns the model. A call after the screen is gone does nothing.
    auto weak = weakAs<ArchiveMainViewController>();
    model_->stateChanged = [weak](ArchiveState state) {
        if (auto self = weak.lock())
            self->render(state);
    };
    model_->openEventFiles = [weak](const std::vector<VideoFile>& files) {
        if (auto self = weak.lock())
            self->openEventFiles(files);
    };
    onResize(*root, [this] { layout(); });
    // Draws the state the model already has, which gives the tag button its title before the first
    // change is reported.
    render(model_->state());
    layout();
}

// Stacks the parts from the top, with `top` as the next free position. With the strip, the bar
// takes 0 to 56, the strip 64 to 123, and the list starts at 123; without it the list starts at
// 56. Widths and heights are held at zero or more for a very small window. The note covers the
// same rectangle as the list, and the loader covers everything.
void ArchiveMainViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    int top = 0;
    if (auto* bar = root->findChild<QWidget*>("archiveTagBar", Qt::FindDirectChildrenOnly)) {
        bar->setGeometry(0, 0, width, tagBarHeight);
        tagsButton->setGeometry(tagButtonInset, tagButtonInset, std::max(0, width - 2 * tagButtonInset),
                                tagButtonHeight);
        top = tagBarHeight;
    }
    if (datePickerView) {
        datePickerView->setGeometry(0, top + stripGap, width, stripHeight);
        top += stripGap + stripHeight;
    }
    const QRect list(0, top, width, std::max(0, root->height() - top));
    tableView->setGeometry(list);
    emptyBlankView->setGeometry(list);
    if (auto* note = emptyBlankView->findChild<QLabel*>("archiveNoData"))
        note->setGeometry(16, 0, std::max(0, list.width() - 32), list.height());
    if (loadingView)
        loadingView->setGeometry(root->rect());
}

void ArchiveMainViewController::render(ArchiveState state)
{
    const Localization& texts = *services_.archive.texts;
    // The cast relies on viewDidLoad having put a TagButton in tagsButton.
    auto* tags = static_cast<TagButton*>(tagsButton.data());
    tags->setText(text(model_->tagButtonTitle()));
    tags->isPlaceholder = model_->isTagButtonPlaceholder();
    // Setting an unchanged title does not repaint the button, so a change of the placeholder flag
    // alone needs this call.
    tags->update();
    switch (state) {
    case ArchiveState::initial:
        emptyBlankView->hide();
        break;
    // The rows and a no-data note already showing stay in place under the loader until the result
    // arrives.
    case ArchiveState::loading:
        if (loadingView)
            loadingView->titleLabel->setText(text(texts, "LOADING_WAIT"));
        showLoading();
        break;
    case ArchiveState::success: {
        emptyBlankView->hide();
        hideLoading();
        std::vector<VideoFileRowTexts> rows;
        rows.reserve(model_->rows().size());
        for (std::size_t i = 0; i < model_->rows().size(); ++i)
            rows.push_back(rowTexts(model_->rowText(i), std::nullopt));
        tableView->setRows(std::move(rows));
        break;
    }
    // Neither the rows nor the note is touched, so the result of the last successful load remains
    // visible.
    case ArchiveState::error:
        hideLoading();
        showResultBanner(*this, text(model_->errorText()), ResultViewState::error, std::nullopt, 3.0);
        break;
    case ArchiveState::emptyList:
        hideLoading();
        // No row is left behind the note to open.
        tableView->setRows({});
        emptyBlankView->show();
        // The note goes above the list, then the loader above the note; in the other order the
        // note would cover the loader during the next load.
        emptyBlankView->raise();
        if (loadingView)
            loadingView->raise();
        break;
    }
}

void ArchiveMainViewController::openTags()
{
    std::vector<ChoiceRow> rows;
    const int selected = model_->selectedTagIndex();
    auto weak = weakAs<ArchiveMainViewController>();
    const auto& tags = model_->tags();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // The tag is copied into the handler, so a choice does not depend on the model's list
        // staying unchanged while the menu is open.
        ChoiceRow row(text(tags[i].displayName), [weak, tag = tags[i]] {
            if (auto self = weak.lock())
                self->model_->selectTag(tag);
        });
        // An index that matches no row, such as a negative one, leaves the whole menu unchecked.
        row.isChecked = static_cast<int>(i) == selected;
        rows.push_back(std::move(row));
    }
    auto* menu = new ChoiceMenu(*view(), text(*services_.archive.texts, "Tags"), std::move(rows));
    menu->open(ChoiceAnchor::below(*tagsButton));
}

void ArchiveMainViewController::openRow(int row)
{
    // The sign is tested first, because a negative row converted to an unsigned index would become
    // a huge number.
    if (row < 0 || static_cast<std::size_t>(row) >= model_->rows().size())
        return;
    model_->openRow(static_cast<std::size_t>(row));
}

// Called by the model with the files of the chosen row. Nothing opens when the host is gone, when
// it has no navigation stack, or when the list is empty. The new screen gets its own model, but
// shares the visibility store with this one.
void ArchiveMainViewController::openEventFiles(const std::vector<VideoFile>& files)
{
    auto host = host_.lock();
    auto stack = host ? host->navigationController() : nullptr;
    if (!stack || files.empty())
        return;
    UnitVideoFilesDependencies dependencies;
    dependencies.visibility = services_.visibility;
    dependencies.reportWatch = services_.reportWatch;
    dependencies.zone = services_.archive.zone;
    dependencies.texts = services_.archive.texts;
    auto model =
        std::make_shared<UnitVideoFilesModel>(std::move(dependencies), model_->unitId(), unit_.settings, files);
    const RecordedMapServices map{maps_, unit_.unit, services_.mapSources, services_.archive.mainQueue};
    stack->pushViewController(std::make_shared<UnitVideoFilesViewController>(*services_.archive.texts, std::move(model),
                                                                             services_.visibility,
                                                                             services_.archive.zone, map),
                              true);
}

// The edit list gets a model of its own, started with the filter in force at this moment. It is
// presented over the host rather than pushed on the stack, and its title is empty when there is no
// unit.
void ArchiveMainViewController::checklistPressed()
{
    auto host = host_.lock();
    if (!host)
        return;
    auto model = std::make_shared<EditVideoFilesModel>(services_.archive, model_->unitId(), model_->filter());
    const QString title = unit_.unit ? text(unit_.unit->name) : QString();
    host->present(std::make_shared<EditVideoFilesListViewController>(*services_.archive.texts, std::move(model), title),
                  true);
}

void ArchiveMainViewController::datesDisplayManagerDidSelectDate(double unixDayStart)
{
    model_->selectDay(unixDayStart);
}

void ArchiveMainViewController::datesDisplayManagerDidSelectInterval(double from, double to)
{
    model_->selectPeriod(from, to);
}

// viewDidLoad only draws the current state, so this is where the first load starts as well as the
// later ones.
void ArchiveMainViewController::viewWillAppear()
{
    model_->loadFiles();
}

} // namespace fleet
