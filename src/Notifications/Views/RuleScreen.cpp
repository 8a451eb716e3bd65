/*
 * Builds the pieces of a rule screen as free functions that append to one vertical column, so the
 * order of calls is the order on the screen. makeColumn has to come first, since it puts the
 * column on the root and the others add to it. The widgets are children of the root or of a strip
 * in it, so Qt deletes them with the root and the returned pointers own nothing. The remaining
 * functions fill a row, put the marks back after a reload and bind the keyboard shortcuts.
 */
#include "RuleScreen.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QShortcut>
#include <QVBoxLayout>

namespace fleet::rulescreen {

namespace {

// Less the margins of 8 above and below, 36 are left for the search bar.
constexpr int searchStripHeight = 52;
// Less the margins of 16 above and below, 32 are left for the segments.
constexpr int segmentStripHeight = 64;

void addHeaderShadow(QWidget& widget)
{
    addShadow(widget, namedQColor("light_gray_4"), {0, 3}, 1, 9);
}

// A strip of `height` across the column for one piece `margin` in from each edge.
View* addStrip(QVBoxLayout& column, QWidget& root, const QColor& color, int height, int margin)
{
    auto* strip = new View(&root);
    strip->setBackgroundColor(color);
    strip->setFixedHeight(height);
    // The callers get only the strip and reach this row through its layout(), to add their one
    // piece to it.
    auto* row = new QVBoxLayout(strip);
    row->setContentsMargins(margin, margin, margin, margin);
    column.addWidget(strip);
    return strip;
}

} // namespace

QVBoxLayout& makeColumn(QWidget& root, const QColor& background, const QString& title)
{
    // A child widget paints its palette's Window colour only with auto fill on; without it the
    // background would not show.
    root.setAutoFillBackground(true);
    auto palette = root.palette();
    palette.setColor(QPalette::Window, background);
    root.setPalette(palette);
    if (!title.isEmpty())
        root.setAccessibleName(title);

    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return *column;
}

HeaderView* addHeader(QVBoxLayout& column, QWidget& root, const Localization& texts,
                      std::weak_ptr<HeaderViewDelegate> delegate, const HeaderLook& look)
{
    auto* header = new HeaderView(texts, &root);
    header->setFixedHeight(HeaderView::headerHeight);
    header->delegate = std::move(delegate);
    // With no title the label keeps the text it was made with until the screen sets one.
    if (!look.title.isEmpty())
        header->titleLabel->setText(look.title);
    header->backButton->show();
    header->saveButton->setVisible(look.saveShown);
    if (look.shadowed)
        addHeaderShadow(*header);
    column.addWidget(header);
    return header;
}

SearchBar* addSearchStrip(QVBoxLayout& column, QWidget& root, const Localization& texts,
                          std::weak_ptr<SearchBarDelegate> delegate)
{
    // The bar's style (a translucent white field) is made for the theme's colour under it.
    auto* strip = addStrip(column, root, baseColor(root), searchStripHeight, 8);
    auto* bar = new SearchBar(texts, strip);
    bar->applyDefaultStyle();
    const QString search = QString::fromStdString(texts.text("SEARCH"));
    bar->setPlaceholder(search);
    bar->setAccessibleName(search);
    bar->textField()->setAccessibleName(search);
    bar->delegate = std::move(delegate);
    strip->layout()->addWidget(bar);
    addHeaderShadow(*strip);
    return bar;
}

CustomSegmentedControl* addSegmentStrip(QVBoxLayout& column, QWidget& root, const QStringList& titles,
                                        std::weak_ptr<CustomSegmentedControlDelegate> delegate)
{
    auto* strip = addStrip(column, root, namedQColor("light_gray_1"), segmentStripHeight, 16);
    auto* segments = new CustomSegmentedControl(strip);
    segments->setButtonTitles(titles);
    segments->delegate = std::move(delegate);
    strip->layout()->addWidget(segments);
    return segments;
}

TableView* addCheckedItemsTable(QVBoxLayout& column, QWidget& root, const QString& title, const QString& cellIdentifier,
                                const std::shared_ptr<TableViewDataSource>& source,
                                const std::shared_ptr<TableViewDelegate>& delegate)
{
    auto* table = new TableView(TableView::Style::plain, &root);
    table->setAccessibleName(title);
    table->setAllowsMultipleSelection(true);
    table->setSeparatorColor(namedQColor("light_gray_3"));
    table->setSeparatorLeftInset(0);
    table->registerCell<CompactItemCell>(cellIdentifier);
    table->setDataSource(source);
    table->setDelegate(delegate);
    // The stretch of 1 gives the table all the height that the fixed strips above it leave.
    column.addWidget(table, 1);
    return table;
}

void showCheckedItem(CompactItemCell& cell, const QString& name)
{
    // A dequeued cell may carry the state of an earlier use, so each part is set outright, the
    // hidden ones too.
    cell.isEnabled = true;
    cell.overlay->setVisible(false);
    cell.iconImageContentView->setVisible(false);
    cell.titleLabel->setText(name);
    cell.setAccessibleName(name);
    cell.updateSelection();
}

void reloadMarkedRows(TableView& table, std::size_t count, const std::function<bool(std::size_t)>& isMarked,
                      bool scrollToTop)
{
    // Read before the reload, which may lose the current row together with the selection.
    const auto current = table.currentRow();
    table.reloadData();
    for (std::size_t i = 0; i < count; ++i)
        if (isMarked(i))
            table.selectRow({0, static_cast<int>(i)});
    // With a count of 3 a current row 2 is set again, while a current row 3 is given up.
    if (current && current->row < static_cast<int>(count))
        table.setCurrentRow(*current);
    // Comes last, so that neither selecting rows nor setting the current row decides where the
    // table ends up.
    if (scrollToTop)
        table.setContentOffset(0);
}

void addFindShortcut(QWidget& root, QPointer<SearchBar> bar)
{
    auto* find = new QShortcut(QKeySequence::Find, &root);
    // The shortcut answers only while the focus is on the root or inside it, so two screens in one
    // window do not compete for the same keys.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, &root, [bar] {
        if (bar)
            bar->textField()->setFocus(Qt::ShortcutFocusReason);
    });
}

void addSaveShortcut(QWidget& root, QPointer<HeaderView> header, std::function<void()> save)
{
    // The root owns the shortcut and is the connection's context, so `save` cannot run once the
    // root is gone. What `save` captures has to live as long as the root does.
    auto* shortcut = new QShortcut(QKeySequence::Save, &root);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &root, [header, save = std::move(save)] {
        // isHidden() tells of the button itself and not of its parents. In a wizard, where the
        // whole header is hidden, a button that was set visible therefore still lets the shortcut
        // save.
        if (header && !header->saveButton->isHidden())
            save();
    });
}

} // namespace fleet::rulescreen
