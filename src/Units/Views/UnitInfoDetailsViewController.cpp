/*
 * Draws titled sections of name and value rows in a table and passes what the user does to
 * `output`. `setupInitialState` builds the table and the error label; `update` then stores the
 * sections and reloads, and the data source methods answer from that stored copy. Clicks, long
 * presses and the copy shortcut go out as section and row numbers, links as their URL. Nothing
 * here changes a section itself: a new state arrives through another `update`. Methods that may
 * run before the table or the label exists check for it first.
 */
#include "Units/Views/UnitInfoDetailsViewController.hpp"

#include "Commons/Views/Accessibility.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/Gestures.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>

namespace fleet {
namespace {

constexpr int headerHeight = 52;
constexpr int rowHeight = 50;

// The value with its live parts as links (positions are UTF-16, as QString's).
QString valueHtml(const std::string& value)
{
    // Each piece, link or not, is escaped on its own before it joins the HTML, so a value such as
    // "a<b" shows as typed and can't add markup to the rich text label.
    const QString shown = QString::fromStdString(value);
    const auto links = detectValueLinks(value);
    QString html;
    int at = 0;
    // Links must come in ascending order without overlap, because `at` marks the end of the text
    // already written. A link with start 4 and length 11 first writes characters 0 to 3 as plain
    // text, then the anchor, and leaves `at` at 15.
    for (const ValueLink& link : links) {
        html += shown.mid(at, link.start - at).toHtmlEscaped();
        // The three strings go in through one `arg` call, which fills all places in a single pass.
        // With chained calls, a percent sequence such as %20 in the URL could be taken for a place
        // to fill.
        html += QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:underline;\">%3</a>")
                    .arg(QString::fromStdString(link.url).toHtmlEscaped(), namedQColor("dark_gray_5").name(),
                         shown.mid(link.start, link.length).toHtmlEscaped());
        at = link.start + link.length;
    }
    // The tail after the last link; with no links, `at` is still 0 and this is the whole value.
    html += shown.mid(at).toHtmlEscaped();
    return html;
}

} // namespace

UnitInfoHeaderCell::UnitInfoHeaderCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), texts_(texts)
{
    setBackgroundColor(Qt::white);
    nameLabel = makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), contentView());
    dropDownImageView = new QLabel(contentView());
    dropDownImageView->setAlignment(Qt::AlignCenter);
    addBottomSeparator(12);
    setSelectionStyle(SelectionStyle::none);
    // The colours are looked up inside `updateExpandedState`, so running it again is enough to
    // repaint the title and the arrow in a new theme.
    followTheme(*this, [this] { updateExpandedState(); });
}

// Brings the colours, the arrow and the accessibility state in line with `isExpanded`. Setting the
// field alone changes nothing on screen, so call this after it, and after the name label is
// filled, since the accessible name is read from that label.
void UnitInfoHeaderCell::updateExpandedState()
{
    const QColor title = isExpanded ? baseColor(*this) : namedQColor("dark_gray_5");
    setTextColor(*nameLabel, title);
    const QImage arrow = IconFontLoader().image(isExpanded ? IconFontCode::arrowTop : IconFontCode::arrowBottom,
                                                isExpanded ? baseColor(*this) : namedQColor("dark_gray_1"),
                                                std::nullopt, std::nullopt, 24);
    // Without an image the label is emptied, so the arrow of the previous state doesn't stay.
    dropDownImageView->setPixmap(arrow.isNull() ? QPixmap() : QPixmap::fromImage(arrow));
    setAccessibleName(nameLabel->text());
    setAccessibleDescription(text(texts_, isExpanded ? "A11Y_SECTION_EXPANDED" : "A11Y_SECTION_COLLAPSED"));
    setExpandedState(*this, isExpanded);
}

void UnitInfoHeaderCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    // The right 44 pixels belong to the arrow. At a width of 320 the name runs from 12 to 276 and
    // the arrow takes the rest; below 56 the name's width stops at 0 instead of going negative.
    nameLabel->setGeometry(12, 0, std::max(0, width() - 12 - 44), height());
    dropDownImageView->setGeometry(width() - 44, 0, 44, height());
}

UnitInfoDetailsCell::UnitInfoDetailsCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    nameLabel = makeLabel(systemFont(14), namedQColor("dark_gray_5"), contentView());
    valueDisplayLabel = makeLabel(systemFont(14, QFont::DemiBold), namedQColor("dark_gray_5"), contentView());
    valueDisplayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Set explicitly, so Qt doesn't guess the format from the text: `valueHtml` always hands over
    // escaped HTML, even for a value without links.
    valueDisplayLabel->setTextFormat(Qt::RichText);
    // Only the links take the mouse; no text can be selected.
    valueDisplayLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // With this on, QLabel would open the address itself and not emit `linkActivated`, and the
    // click would never reach `onLink`.
    valueDisplayLabel->setOpenExternalLinks(false);
    QObject::connect(valueDisplayLabel, &QLabel::linkActivated, this, [this](const QString& url) {
        // `onLink` is read at the click, not at the connection, so the one connection made here
        // serves whatever handler the last bind has set.
        if (onLink)
            onLink(url.toStdString());
    });
    separator = new View(contentView());
    static_cast<View*>(separator.data())->setBackgroundColor(namedQColor("light_gray_3"));
    setSelectionStyle(SelectionStyle::none);
}

void UnitInfoDetailsCell::configure(const UnitInfoCellModel& model, bool isLastSection, bool isLastRow)
{
    // The last section gets a white background, the others light grey. This is set on each call
    // because a reused cell may come from another section.
    setBackgroundColor(isLastSection ? QColor(Qt::white) : namedQColor("light_gray_1"));
    nameLabel->setText(QString::fromStdString(model.name));
    valueDisplayLabel->setText(valueHtml(model.value));
    // Only the very last row of the table goes without a line; the last row of an earlier section
    // keeps its own.
    separator->setVisible(!(isLastSection && isLastRow));
    setAccessibleName(QString::fromStdString(model.name));
    // The plain value is used here, not the HTML, so no tags are read out.
    setAccessibleDescription(QString::fromStdString(model.value));
    // The name's width depends on its text, so a new name needs a new layout even when the cell
    // keeps its size and Qt sends no resize event.
    resizeEvent(nullptr);
}

void UnitInfoDetailsCell::prepareForReuse()
{
    // `configure` may have hidden the line for the last row; the next row starts with it visible
    // and without the old value.
    separator->show();
    valueDisplayLabel->clear();
}

void UnitInfoDetailsCell::resizeEvent(QResizeEvent* event)
{
    // `configure` passes null to redo the layout only; the base class gets just the real events.
    if (event)
        TableViewCell::resizeEvent(event);
    const int w = width();
    // The name takes its natural width but at most half of the row, so a long name can't push the
    // value out. At a width of 320, a name wanting 200 gets 160; the value then starts at 204 and
    // is 104 wide, which leaves 12 at the right edge.
    const int nameWidth = std::min(nameLabel->sizeHint().width(), w / 2);
    nameLabel->setGeometry(22, 0, nameWidth, height());
    const int valueLeft = 22 + nameWidth + 22;
    valueDisplayLabel->setGeometry(valueLeft, 0, std::max(0, w - 12 - valueLeft), height());
    // Starts 12 in from the left and runs to the right edge, on the cell's last pixel row.
    separator->setGeometry(12, height() - 1, std::max(0, w - 12), 1);
}

UnitInfoDetailsViewController::UnitInfoDetailsViewController(const Localization& texts) : texts_(texts) {}

void UnitInfoDetailsViewController::viewDidLoad()
{
    view()->setAccessibleName(text(texts_, "INFO"));
    // `output` has to be set before the view loads, otherwise this call is skipped and not
    // repeated here.
    if (output)
        output->viewDidLoad();
}

void UnitInfoDetailsViewController::setupInitialState()
{
    QWidget* root = view();
    // `view()` gives a plain QWidget, and the background setter belongs to `View`, so the colour
    // is set only if the root is one.
    auto* background = dynamic_cast<View*>(root);
    if (background)
        background->setBackgroundColor(namedQColor("light_gray_1"));
    tableView = new TableView(TableView::Style::plain, root);
    tableView->setBackgroundColor(Qt::transparent);
    tableView->setSeparatorStyle(TableView::SeparatorStyle::none);
    // The header cell needs the texts in its constructor, so it is registered with its own maker;
    // the value cell can be built from the identifier alone.
    tableView->registerCell(QString::fromLatin1(UnitInfoHeaderCell::identifier),
                            [this](const QString& identifier) { return new UnitInfoHeaderCell(texts_, identifier); });
    tableView->registerCell<UnitInfoDetailsCell>(QString::fromLatin1(UnitInfoDetailsCell::identifier));
    // The table gets weak references to this controller, so the two don't keep each other alive.
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());
    tableView->setAccessibleName(text(texts_, "INFO"));
    fillParent(tableView);
    errorLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), root);
    errorLabel->setAlignment(Qt::AlignCenter);
    errorLabel->setWordWrap(true);
    errorLabel->hide();
    fillParent(errorLabel);
    installLoadingView(*root, texts_);

    auto* copy = new QShortcut(QKeySequence::Copy, tableView);
    // The shortcut works while the table or a widget inside it has the focus, so copying elsewhere
    // in the window is left alone.
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    // The table is the context object, so the connection ends with it. The handler reports the
    // current row through the same call as a long press, and does nothing when no row is current.
    QObject::connect(copy, &QShortcut::activated, tableView, [this] {
        if (auto row = tableView->currentRow(); row && output)
            output->didLongPressRow(row->section, row->row);
    });
}

void UnitInfoDetailsViewController::update(const UnitInfoSections& sections)
{
    // Stored before the reload, because the reload asks the data source methods, which read
    // `sections_`.
    sections_ = sections;
    // An empty list leaves a visible error in place, since there is still nothing to show instead
    // of it.
    if (errorLabel && !sections.empty())
        errorLabel->hide();
    if (tableView)
        tableView->reloadData();
}

void UnitInfoDetailsViewController::showError(const std::string& message)
{
    if (!errorLabel)
        return;
    errorLabel->setText(QString::fromStdString(message));
    // An error covers the tab only while there are no sections; once some are shown, they stay
    // readable and the message remains hidden.
    errorLabel->setVisible(sections_.empty());
    errorLabel->raise();
    errorLabel->setAccessibleName(errorLabel->text());
}

// Offers the same two actions in two forms: a list of choices at desktop width, an alert with a
// cancel button otherwise.
void UnitInfoDetailsViewController::showPhoneActions(const std::string& title, const std::string& phone)
{
    // The actions may run long after this call, so they hold `output` weakly: an open menu doesn't
    // keep it alive, and a choice made after it is gone does nothing.
    std::weak_ptr<UnitInfoDetailsViewOutput> weakOutput = output;
    if (isDesktopWidth(*view())) {
        // A list of actions: a menu at the row, headed by the number.
        std::vector<ChoiceRow> rows;
        rows.emplace_back(text(texts_, "CALL_ACTION"), [weakOutput, phone] {
            if (auto out = weakOutput.lock())
                out->call(phone);
        });
        rows.emplace_back(text(texts_, "COPY_NUMBER_ACTION"), [weakOutput, phone] {
            if (auto out = weakOutput.lock())
                out->copyNumber(phone);
        });
        // The heading joins both strings: a title "Driver" and a phone "123" give "Driver: 123".
        ActionSheetViewController::showChoices(*this, texts_, std::move(rows), std::nullopt,
                                               QString::fromStdString(title + ": " + phone));
        return;
    }
    auto alert = AlertFactory::makeAlert(QString::fromStdString(title), QString::fromStdString(phone));
    std::weak_ptr<UnitInfoDetailsViewOutput> weak = output;
    alert->addAction(std::make_shared<AlertAction>(text(texts_, "CALL_ACTION"), AlertAction::Style::defaultStyle,
                                                   [weak, phone](AlertAction&) {
                                                       if (auto out = weak.lock())
                                                           out->call(phone);
                                                   }));
    alert->addAction(std::make_shared<AlertAction>(text(texts_, "COPY_NUMBER_ACTION"), AlertAction::Style::defaultStyle,
                                                   [weak, phone](AlertAction&) {
                                                       if (auto out = weak.lock())
                                                           out->copyNumber(phone);
                                                   }));
    alert->addAction(std::make_shared<AlertAction>(text(texts_, "CANCEL"), AlertAction::Style::cancel));
    present(alert, true);
}

void UnitInfoDetailsViewController::copyToClipboard(const std::string& value)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(value));
}

void UnitInfoDetailsViewController::openLink(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

int UnitInfoDetailsViewController::numberOfSections(TableView&)
{
    return static_cast<int>(sections_.size());
}

int UnitInfoDetailsViewController::numberOfRows(TableView&, int section)
{
    return unitInfoTable::rowCount(sections_, section);
}

TableViewCell& UnitInfoDetailsViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    if (unitInfoTable::isHeader(sections_, indexPath.section, indexPath.row)) {
        auto& cell = table.dequeue<UnitInfoHeaderCell>(QString::fromLatin1(UnitInfoHeaderCell::identifier), indexPath);
        // `isHeader` has just accepted this index, and the name goes in before
        // `updateExpandedState`, which copies it to the accessible name.
        const auto& section = *sections_[static_cast<std::size_t>(indexPath.section)];
        cell.nameLabel->setText(QString::fromStdString(section.name));
        cell.isExpanded = section.isExpanded;
        cell.updateExpandedState();
        return cell;
    }
    auto& cell = table.dequeue<UnitInfoDetailsCell>(QString::fromLatin1(UnitInfoDetailsCell::identifier), indexPath);
    // The property stays with the cell through reuse, so each cell gets one gesture. Without it,
    // every bind would add another and a single press would be reported several times.
    if (!cell.property("longPressWired").toBool()) {
        cell.setProperty("longPressWired", true);
        new LongPressGesture(cell, [this, cellPointer = QPointer<UnitInfoDetailsCell>(&cell)] {
            if (!cellPointer || !tableView || !output)
                return;
            // The row is looked up at the time of the press, because by then the cell may show a
            // different row from the one it was first made for.
            if (auto path = tableView->indexPathForCell(*cellPointer))
                output->didLongPressRow(path->section, path->row);
        });
    }
    std::weak_ptr<UnitInfoDetailsViewOutput> weak = output;
    cell.onLink = [weak](const std::string& url) {
        if (auto out = weak.lock())
            out->didActivateLink(url);
    };
    if (const UnitInfoCellModel* item = unitInfoTable::item(sections_, indexPath.section, indexPath.row)) {
        const bool lastSection = indexPath.section == static_cast<int>(sections_.size()) - 1;
        // Rows are counted with the header, so in a section with a row count of 4 the last row is
        // 3.
        const bool lastRow = indexPath.row == unitInfoTable::rowCount(sections_, indexPath.section) - 1;
        cell.configure(*item, lastSection, lastRow);
    }
    return cell;
}

qreal UnitInfoDetailsViewController::heightForRow(TableView&, IndexPath indexPath)
{
    // Uses the same test as `cellForRow`, so a row's height and its kind of cell agree.
    return unitInfoTable::isHeader(sections_, indexPath.section, indexPath.row) ? headerHeight : rowHeight;
}

void UnitInfoDetailsViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    // Selection serves only as a click here, so it is cleared at once. Header and value rows both
    // go to `output`, which tells them apart by the numbers.
    table.deselectRow(indexPath);
    if (output)
        output->didSelectRow(indexPath.section, indexPath.row);
}

void UnitInfoDetailsViewController::viewWillAppear()
{
    if (onAppear)
        onAppear();
}

void UnitInfoDetailsViewController::viewDidDisappear()
{
    if (output)
        output->viewDidDisappear();
}

} // namespace fleet
