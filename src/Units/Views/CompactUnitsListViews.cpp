/*
 * Two lists of units, one rising as a sheet and one lying see-through over the map, share a row
 * source, a table builder and a pull-down watcher. The screens hold the rows and the presenters,
 * reached through `output`, get each tap, pull and close request. update() overwrites the screen's
 * row vector in place and reloads the table, whose source reads that same vector by reference. For
 * the sheet, setupInitialState() has to come before update(), and update() before show(), since
 * show() takes its height from the number of rows. hide() lowers the sheet and tells the presenter
 * when it is down.
 */
#include "Units/Views/CompactUnitsListViews.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Units/Views/ItemIcons.hpp"

#include <QMouseEvent>

namespace fleet {

namespace {
constexpr const char* compactCellId = "ClusterUnitListDisplayManager.cell";
constexpr int compactHeaderHeight = 48;
constexpr int animationMs = 500;

// Without autoFillBackground a plain child widget paints no background, and the palette colour set
// here would not show.
void fillWhite(QWidget& widget)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget.setPalette(palette);
}

// The rows of both lists: the unit's name with the icon area, each row 52 points; a chosen
// row goes to `choose`.
class CompactRowsSource : public TableViewDataSource, public TableViewDelegate {
public:
    // `rows` and `icons` are kept by reference, so the screen that owns them must outlive each use
    // of this source. A screen may change the contents of its vector but has to reload the table
    // afterwards.
    CompactRowsSource(const std::vector<CompactUnitRow>& rows, const ItemIcons& icons,
                      std::function<void(std::int64_t)> choose)
        : rows_(rows), icons_(icons), choose_(std::move(choose))
    {
    }
    int numberOfRows(TableView&, int) override { return static_cast<int>(rows_.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CompactItemCell>(compactCellId, indexPath);
        const auto& row = rows_[static_cast<std::size_t>(indexPath.row)];
        cell.titleLabel->setText(QString::fromStdString(row.title));
        cell.setAccessibleName(QString::fromStdString(row.title));
        // The cell type can show a selection mark; these lists choose one unit at once and have no
        // marks.
        cell.selectionMark->hide();
        // The unit's icon, the placeholder until it arrives; a row without one has no icon area.
        cell.iconImageContentView->setVisible(!row.iconPath.empty());
        // Called for a row without an icon too, with an empty path and a null image: the dequeued
        // cell may have served another row before.
        icons_.show(*cell.iconImageView, row.iconPath, row.iconPath.empty() ? QImage() : placeholder_);
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return compactUnitsList::rowHeight; }
    void didSelectRow(TableView& table, IndexPath indexPath) override
    {
        // A choice here is a single action, not a lasting state, so the row does not stay selected
        // and can be chosen again.
        table.deselectRow(indexPath);
        if (static_cast<std::size_t>(indexPath.row) < rows_.size())
            choose_(rows_[static_cast<std::size_t>(indexPath.row)].id);
    }

private:
    const std::vector<CompactUnitRow>& rows_;
    const ItemIcons& icons_;
    const QImage placeholder_ = itemIconPlaceholder(22);
    std::function<void(std::int64_t)> choose_;
};

// The table of a compact list on its screen's root, served by the source.
TableView* makeCompactTable(QWidget& root, const std::shared_ptr<CompactRowsSource>& source, const Localization& texts)
{
    root.setAccessibleName(QString::fromStdString(texts.text("UNITS_SIDE_MENU")));
    auto* table = new TableView(TableView::Style::plain, &root);
    table->setAccessibleName(root.accessibleName());
    table->setSeparatorLeftInset(0);
    table->setTableFooterView(new QWidget);
    // The id must be the one cellForRow() dequeues with, and it is registered before the source is
    // set, so that no cell is asked for under an unknown id.
    table->registerCell<CompactItemCell>(compactCellId);
    table->setDataSource(source);
    table->setDelegate(source);
    return table;
}

// A drag down that starts with the list at its very top.
void watchPull(TableView& table, std::optional<double>& start, std::function<void()> onPull)
{
    // The handler keeps references to the table and to the screen's `start`, so both must live as
    // long as the viewport delivers events.
    installEventHandler(*table.viewport(), [&table, &start, onPull](QEvent& event) {
        if (event.type() == QEvent::MouseButtonPress) {
            start = static_cast<QMouseEvent&>(event).position().y();
            // A press on a scrolled list is ordinary scrolling: with no start, the moves that
            // follow are ignored.
            if (table.contentOffset() != 0)
                start.reset();
        } else if (event.type() == QEvent::MouseMove && start) {
            const double pulled = static_cast<QMouseEvent&>(event).position().y() - *start;
            // A press at y = 100 fires once the pointer is past 130: at 131 `pulled` is 31, at 130
            // it is 30 and nothing happens yet. The distance is negated because closesOnPull() is
            // given an offset, which falls below zero as the list is dragged down.
            if (compactUnitsList::closesOnPull(0, -pulled) && pulled > 30) {
                // Cleared before the call, so one press reports one pull however far the drag goes
                // on.
                start.reset();
                onPull();
            }
        } else if (event.type() == QEvent::MouseButtonRelease) {
            start.reset();
        }
        // The event is only watched; the table still gets it for its own scrolling and selection.
        return false;
    });
}
} // namespace

// Nested in the screen so that it can reach the private rows and icons it passes on.
class SimpleUnitsListViewController::Source final : public CompactRowsSource {
public:
    // A chosen row is reported, and the sheet lowers as after any tap.
    explicit Source(SimpleUnitsListViewController& screen)
        : CompactRowsSource(screen.rows_, screen.icons_, [&screen](std::int64_t id) {
              if (!screen.output)
                  return;
              // The unit is reported before the close request, so the presenter knows the choice
              // by the time it is asked to close.
              screen.output->didSelectUnit(id);
              screen.output->didRequestClose();
          })
    {
    }
};

SimpleUnitsListViewController::SimpleUnitsListViewController(const Localization& texts, ItemIcons icons)
    : texts_(texts), icons_(std::move(icons))
{
}
SimpleUnitsListViewController::~SimpleUnitsListViewController() = default;

void SimpleUnitsListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void SimpleUnitsListViewController::setupInitialState()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette dim = root->palette();
    dim.setColor(QPalette::Window, namedQColor("dark_gray_5_with_alpha_50"));
    root->setPalette(dim);
    source_ = std::make_shared<Source>(*this);
    table_ = makeCompactTable(*root, source_, texts_);
    // The rows are white over the dimmed screen, whose colour they must not take.
    fillWhite(*table_);
    // The viewport is a widget of its own that covers the table's inside, so it needs the fill as
    // well.
    fillWhite(*table_->viewport());
    table_->setBackgroundColor(Qt::white);

    countRow_ = new QWidget(root);
    fillWhite(*countRow_);
    count_ = makeLabel(systemFont(13, QFont::Medium), namedQColor("dark_gray_2"), countRow_);
    header_ = new QWidget(root);
    fillWhite(*header_);
    title_ = makeLabel(systemFont(13, QFont::Medium), namedQColor("dark_gray_2"), header_);
    header_->hide();

    // A click anywhere but on the rows lowers the sheet.
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease && output)
            output->didRequestClose();
        return false;
    });
    // `pullStart_` is a member because the press and the moves arrive as separate events.
    watchPull(*table_, pullStart_, [this] {
        if (output)
            output->didRequestClose();
    });
    onResize(*root, [this] { layout(); });
    closeOnEscape();
    layout();
}

// Places everything upwards from the table's current height, and so runs on each animation step as
// well as on a resize. In a root 800 high with `height_` at 260, the table starts at 540 and the
// title band at 492.
void SimpleUnitsListViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    const int tableHeight = static_cast<int>(height_);
    const int tableTop = root->height() - tableHeight;
    table_->setGeometry(0, tableTop, width, tableHeight);
    // The label's own height plus 16 above and 16 below; a label 16 high gives a row of 48.
    const int countHeight = count_->sizeHint().height() + 32;
    countRow_->setGeometry(0, tableTop - countHeight, width, countHeight);
    count_->setGeometry(12, 16, std::max(0, width - 24), countHeight - 32);
    header_->setGeometry(0, tableTop - compactHeaderHeight, width, compactHeaderHeight);
    title_->setGeometry(12, 0, std::max(0, width - 24), compactHeaderHeight);
    // The title band and the count row both end at the table's top edge, so the band must be in
    // front to cover the count when a title is shown.
    header_->raise();
}

void SimpleUnitsListViewController::update(const std::vector<CompactUnitRow>& rows)
{
    rows_ = rows;
    table_->reloadData();
    count_->setText(QString::fromStdString(compactUnitsList::countText(texts_.text("UNITS_SIDE_MENU"), rows_.size())));
}

// Moves from the height reached so far, so a sheet turned round halfway does not jump. Stopping an
// animation before its end emits no finished signal, so the `done` of an interrupted move is
// dropped: a hide() during show() does not let the list take the focus.
void SimpleUnitsListViewController::animateTo(double height, std::function<void()> done)
{
    if (animation_)
        animation_->stop();
    auto* animation = new QVariantAnimation(view());
    animation->setStartValue(height_);
    animation->setEndValue(height);
    animation->setDuration(animationMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, view(), [this](const QVariant& value) {
        height_ = value.toDouble();
        layout();
    });
    QObject::connect(animation, &QVariantAnimation::finished, view(), [done = std::move(done)] {
        if (done)
            done();
    });
    animation_ = animation;
    // The animation deletes itself when it ends or is stopped; `animation_` is a QPointer and then
    // becomes null, which the check at the top relies on.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SimpleUnitsListViewController::show(const std::optional<std::string>& title)
{
    header_->setVisible(title.has_value());
    title_->setText(QString::fromStdString(title.value_or(std::string())));
    // With the limit of five rows of 52, three units give 156 and seven give 260; the rest are
    // reached by scrolling.
    target_ = compactUnitsList::tableHeight(rows_.size());
    animateTo(target_, [this] {
        table_->setContentOffset(0);
        table_->setFocus(Qt::OtherFocusReason);
    });
}

void SimpleUnitsListViewController::hide()
{
    // The callback holds the presenter weakly, so a running animation does not keep it alive; if
    // it is gone by the end, nobody is told.
    animateTo(0, [weak = std::weak_ptr<SimpleUnitsListPresenter>(output)] {
        if (auto presenter = weak.lock())
            presenter->didHide();
    });
}

// Only asks, as a click beside the rows does; the sheet itself moves in hide().
void SimpleUnitsListViewController::cancelFromKeyboard()
{
    if (output)
        output->didRequestClose();
}

class SearchUnitsListViewController::Source final : public CompactRowsSource {
public:
    // Unlike the sheet's source, this one reports the unit and makes no close request.
    explicit Source(SearchUnitsListViewController& screen)
        : CompactRowsSource(screen.rows_, screen.icons_, [&screen](std::int64_t id) {
              if (screen.output)
                  screen.output->didSelectUnit(id);
          })
    {
    }
};

SearchUnitsListViewController::SearchUnitsListViewController(const Localization& texts, ItemIcons icons)
    : texts_(texts), icons_(std::move(icons))
{
}
SearchUnitsListViewController::~SearchUnitsListViewController() = default;

void SearchUnitsListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void SearchUnitsListViewController::setupInitialState()
{
    QWidget* root = view();
    root->setAttribute(Qt::WA_TranslucentBackground);
    source_ = std::make_shared<Source>(*this);
    table_ = makeCompactTable(*root, source_, texts_);
    table_->setBackgroundColor(Qt::transparent);
    fillParent(table_);
    // A click below the rows: only a list without results asks to close.
    installEventHandler(*table_->viewport(), [this](QEvent& event) {
        // A position with no row under it counts as empty space. The presenter is told of each
        // such click and decides what it means.
        if (event.type() == QEvent::MouseButtonRelease && output &&
            !table_->indexPathForRow(static_cast<QMouseEvent&>(event).position().toPoint()))
            output->didTapEmptySpace();
        return false;
    });
    watchPull(*table_, pullStart_, [this] {
        if (output)
            output->didPullDown();
    });
}

void SearchUnitsListViewController::update(const std::vector<CompactUnitRow>& rows)
{
    rows_ = rows;
    // Rows may come before the table is built; they are kept in `rows_`, which the source reads
    // once it exists.
    if (table_)
        table_->reloadData();
}

} // namespace fleet
