/*
 * Draws the report form (template, object, period and orientation rows above a run button) and
 * leaves the decisions to the presenter in output. Rows come in through update, are kept in rows_
 * and are read again whenever the table asks for a cell. Taps, picked dates and button presses go
 * back as calls on output. The button has two roles, run and build again, whose state is shared
 * between errorState_ and the button's "tag" and "runnable" properties. setupViews must have run
 * before the state methods have widgets to change.
 */
#include "Reports/Views/ReportsViewController.hpp"

#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/DateWheelPicker.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QEvent>
#include <QTimeZone>

namespace fleet {
namespace {

constexpr int reportSideInset = 16;
constexpr int reportIconSide = 24;
constexpr int reportButtonHeight = 52;
constexpr int reportButtonBottom = 28;

// Every glyph on this screen is drawn through here, so they share one colour and size.
QImage reportGlyph(IconFontCode code)
{
    return IconFontLoader().image(code, namedQColor("dark_gray_1"), std::nullopt, std::nullopt, reportIconSide);
}

// Having no default case lets the compiler warn when a new icon is added to the enum; a value
// outside it gives a null image.
QImage reportRowIcon(ReportRowIcon icon)
{
    switch (icon) {
    case ReportRowIcon::reportTemplate:
        return reportGlyph(IconFontCode::reportTemplate);
    case ReportRowIcon::units:
        return reportGlyph(IconFontCode::units);
    case ReportRowIcon::geofence:
        return reportGlyph(IconFontCode::geofence);
    case ReportRowIcon::orientation:
        return reportGlyph(IconFontCode::reports);
    }
    return {};
}

// Reading the seconds as UTC keeps the computer's own time zone and daylight saving out of what
// the picker shows. Fractions are cut off: 3600.9 becomes 01:00:00 on 1 January 1970.
QDateTime reportDateTime(double shifted)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(shifted), QTimeZone::utc());
}

} // namespace

ReportTableViewCell::ReportTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setBackgroundColor(Qt::white);
    iconImageView = new ImageView(contentView());
    iconImageView->setContentMode(ImageView::ContentMode::center);
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    titleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel = new ElidedLabel(contentView(), Qt::ElideRight);
    subtitleLabel->setFont(systemFont(13));
    setTextColor(*subtitleLabel, namedQColor("dark_gray_2"));
    subtitleLabel->setTextFormat(Qt::PlainText);
    accessoryView = new ImageView(contentView());
    accessoryView->setContentMode(ImageView::ContentMode::center);
}

// Cells are reused, so each field is set on every call, whatever the previous row left there.
void ReportTableViewCell::configure(const ReportRowModel& row)
{
    iconImageView->setImage(reportRowIcon(row.icon));
    titleLabel->setText(text(row.title));
    subtitleLabel->setText(text(row.subtitle));
    // The null image removes an arrow left by the previous row.
    accessoryView->setImage(row.isDisclosureIndicator ? reportGlyph(IconFontCode::arrowRight) : QImage());
    // This changes the look alone: didSelectRow does not check isEnabled, so a tap on a pale row
    // still reaches the presenter.
    setSelectionStyle(row.isEnabled ? SelectionStyle::defaultStyle : SelectionStyle::none);
    // A row that cannot be used yet stays tappable, drawn lighter.
    setAlpha(*contentView(), row.isEnabled ? 1.0 : 0.4);
    setAccessibleName(text(row.title));
    setAccessibleDescription(text(row.subtitle));
    // Lays the cell out at its present size; the null event skips the base class handler.
    resizeEvent(nullptr);
}

// At width 360 the texts run from 16 + 24 + 12 = 52 to 360 - 16 - 24 - 8 = 312, so they are 260
// wide. The arrow's space stays reserved on rows without one, which keeps the right edges in line.
// The title covers heights 8 to 30 and the subtitle 30 to 50.
void ReportTableViewCell::resizeEvent(QResizeEvent* event)
{
    if (event)
        TableViewCell::resizeEvent(event);
    const int w = width();
    const int h = height();
    iconImageView->setGeometry(reportSideInset, (h - reportIconSide) / 2, reportIconSide, reportIconSide);
    accessoryView->setGeometry(w - reportSideInset - reportIconSide, (h - reportIconSide) / 2, reportIconSide,
                               reportIconSide);
    const int left = reportSideInset + reportIconSide + 12;
    const int right = w - reportSideInset - reportIconSide - 8;
    titleLabel->setGeometry(left, 8, std::max(0, right - left), 22);
    subtitleLabel->setGeometry(left, 30, std::max(0, right - left), 20);
}

// The texts are held by reference and must outlive this controller.
ReportsViewController::ReportsViewController(const Localization& texts) : texts_(texts) {}

ReportsViewController::~ReportsViewController() = default;

void ReportsViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void ReportsViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

// The loaded test comes first so that asking does not touch view() before there is one. The cast
// is there because view() is not const.
bool ReportsViewController::isShown() const
{
    return isViewLoaded() && const_cast<ReportsViewController*>(this)->view()->isVisible();
}

// Builds the widgets in an order that matters: the header must exist before the table is placed
// below it, and the raise calls at the end settle what covers what.
void ReportsViewController::setupViews()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "REPORTS"));
    setupTableView(TableView::Style::plain);
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    headerView->titleLabel->setText(text(texts_, "REPORTS"));
    headerView->backButton->hide();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);

    tableView->setBackgroundColor(namedQColor("light_gray_1"));
    tableView->setSeparatorLeftInset(0);
    tableView->setAccessibleName(text(texts_, "REPORTS"));
    // cellForRow dequeues by these same identifiers, so a new kind of cell needs registering here
    // too.
    tableView->registerCell(QString::fromLatin1(ReportTableViewCell::identifier),
                            [](const QString& id) { return new ReportTableViewCell(id); });
    tableView->registerCell(QString::fromLatin1(DateTableViewCell::identifier),
                            [](const QString& id) { return new DateTableViewCell(id); });
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());

    executionButton_ = new CustomButton(root);
    executionButton_->setObjectName(QStringLiteral("reportExecuteButton"));
    executionButton_->setText(text(texts_, "REPORT_FROM_MENU"));
    executionButton_->setFont(systemFont(16));
    executionButton_->setCornerRadius(4);
    // Tag 0 means run the report and 1 means build it again; executionButtonPressed reads it to
    // pick the call.
    executionButton_->setProperty("tag", 0);
    QObject::connect(executionButton_, &QPushButton::clicked, executionButton_, [this] { executionButtonPressed(); });

    errorMessageLabel_ = makeLabel(systemFont(17), namedQColor("dark_gray_2"), root);
    errorMessageLabel_->setTextFormat(Qt::PlainText);
    errorMessageLabel_->setAlignment(Qt::AlignCenter);
    errorMessageLabel_->setWordWrap(true);
    errorMessageLabel_->hide();

    // The table down to the button's space; the button 28 above the bottom, 24 in from each side.
    auto& layout = ScreenLayout::of(*root);
    ScreenLayout::Placement table;
    table.below = headerView.data();
    // 28 + 52 + 20 = 100: the button with its bottom margin, plus a gap of 20 above it. The error
    // text takes the same area as the table it replaces.
    table.bottom = reportButtonBottom + reportButtonHeight + 20;
    layout.place(tableView, table);
    layout.place(errorMessageLabel_, table);
    // The button and the picker are positioned by hand rather than by ScreenLayout, so they need
    // placing again on each resize, and on show for a size that was set earlier.
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() == QEvent::Resize || event.type() == QEvent::Show)
            layoutBottom();
        return false;
    });

    datePicker_ = new StartEndDatePicker(texts_, root);
    datePicker_->datePicker()->delegate = weakAs<DatePickerViewDelegate>();
    installLoadingView(*root, texts_);
    // Each raise puts its widget above the ones before, so the date picker covers the header and
    // the loading view covers both.
    headerView->raise();
    datePicker_->raise();
    loadingView->raise();
}

// In a root of 400 by 800 the button sits at 24, 720 and measures 352 by 52, while the picker
// fills the whole root. The tests matter because the event handler is installed before the picker
// is created.
void ReportsViewController::layoutBottom()
{
    QWidget* root = view();
    if (executionButton_)
        executionButton_->setGeometry(24, root->height() - reportButtonBottom - reportButtonHeight,
                                      std::max(0, root->width() - 48), reportButtonHeight);
    if (datePicker_)
        datePicker_->setGeometry(root->rect());
}

// The rows are stored before the reload because cellForRow reads them from rows_. Without a table
// they are simply kept.
void ReportsViewController::update(const ReportsRows& rows)
{
    rows_ = rows;
    if (tableView)
        tableView->reloadData();
}

void ReportsViewController::setExecuteEnabled(bool enabled)
{
    if (!executionButton_)
        return;
    // "Build again" is always pressable; the run needs a template and an object.
    const bool pressable = errorState_ || enabled;
    executionButton_->setEnabled(pressable);
    setAlpha(*executionButton_, pressable ? 1.0 : 0.6);
    // Keeps the presenter's own answer, not the pressable result. In the error state with enabled
    // false the button can be pressed but "runnable" is false, so showInitialState disables it
    // again.
    executionButton_->setProperty("runnable", enabled);
}

// errorState_ is cleared first because setExecuteEnabled at the end reads it. If "runnable" was
// not set yet it reads as false, and the button starts disabled.
void ReportsViewController::showInitialState()
{
    errorState_ = false;
    if (!executionButton_)
        return;
    tableView->show();
    errorMessageLabel_->hide();
    executionButton_->setProperty("tag", 0);
    executionButton_->setText(text(texts_, "REPORT_FROM_MENU"));
    setExecuteEnabled(executionButton_->property("runnable").toBool());
}

// Swaps the table for the message and turns the button into "build again". errorState_ has to be
// set before setExecuteEnabled, which then keeps the button pressable whatever "runnable" says.
void ReportsViewController::showErrorState(const std::string& message)
{
    errorState_ = true;
    if (!executionButton_)
        return;
    tableView->hide();
    errorMessageLabel_->setText(text(message));
    errorMessageLabel_->show();
    executionButton_->setProperty("tag", 1);
    executionButton_->setText(text(texts_, "BUILD_REPORT_AGAIN"));
    setExecuteEnabled(executionButton_->property("runnable").toBool());
}

// Unlike showErrorState, this leaves the form and the button's role as they are.
void ReportsViewController::showErrorBanner(const std::string& message)
{
    fleet::showResultBanner(*this, text(message), ResultViewState::error, std::nullopt, bannerSeconds);
}

void ReportsViewController::executionButtonPressed()
{
    if (!output)
        return;
    if (executionButton_->property("tag").toInt() != 0)
        output->buildReportAgain();
    else
        output->executeReport();
}

// Section 0 holds the template and object rows, section 1 the period and section 2 the
// orientation. cellForRow, heightForRow and didSelectRow rely on the same numbering.
int ReportsViewController::numberOfRows(TableView&, int section)
{
    return section == 0 ? 2 : 1;
}

TableViewCell& ReportsViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    if (indexPath.section == 1) {
        auto& cell = table.dequeue<DateTableViewCell>(QString::fromLatin1(DateTableViewCell::identifier), indexPath);
        cell.delegate = weakAs<DateTableViewCellDelegate>();
        const auto& period = rows_.period;
        cell.configure(text(texts_, "DATE"), text(period.startDate), text(period.startTime), text(period.endDate),
                       text(period.endTime), reportGlyph(IconFontCode::calendar), reportGlyph(IconFontCode::more));
        // Joins label, date and time into one spoken name: "Begin", "1 May" and "10:00" give
        // "Begin, 1 May 10:00".
        const auto named = [this](const char* key, const std::string& date, const std::string& time) {
            return text(texts_, key) + QStringLiteral(", ") + text(date) + QLatin1Char(' ') + text(time);
        };
        cell.setAreaNames(named("BEGIN_PERIOD", period.startDate, period.startTime),
                          named("END_PERIOD", period.endDate, period.endTime), text(texts_, "A11Y_PERIOD_PRESETS"));
        cell.setSelectionStyle(TableViewCell::SelectionStyle::none);
        // Tab goes as the screen reads: from the rows to the period's controls, then Run report.
        QWidget::setTabOrder(tableView.data(), cell.startDateContentView.data());
        // setTabOrder puts its second widget right after its first, so the pairs must be linked
        // from the front of the chain to its end. It is repeated on each fill because the table
        // may hand out a different cell.
        QWidget::setTabOrder(cell.startDateContentView.data(), cell.endDateContentView.data());
        QWidget::setTabOrder(cell.endDateContentView.data(), cell.moreImageContentView.data());
        QWidget::setTabOrder(cell.moreImageContentView.data(), executionButton_);
        // didPressMore hangs its menu under this cell.
        periodCell_ = &cell;
        return cell;
    }
    auto& cell = table.dequeue<ReportTableViewCell>(QString::fromLatin1(ReportTableViewCell::identifier), indexPath);
    if (indexPath.section == 2)
        cell.configure(rows_.orientationRow);
    else
        cell.configure(indexPath.row == 0 ? rows_.templateRow : rows_.objectRow);
    return cell;
}

qreal ReportsViewController::heightForRow(TableView&, IndexPath indexPath)
{
    return indexPath.section == 1 ? periodRowHeight : rowHeight;
}

// The row is deselected first, so the highlight goes even when there is no presenter.
void ReportsViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    if (!output)
        return;
    if (indexPath.section == 0)
        output->didSelectRow(indexPath.row == 0 ? ReportsRow::reportTemplate : ReportsRow::object);
    else if (indexPath.section == 2)
        output->didSelectRow(ReportsRow::orientation);
    else
        didPressStartDate(); // Return on the period row picks its start
}

void ReportsViewController::didPressStartDate()
{
    showDatePicker(true);
}

void ReportsViewController::didPressEndDate()
{
    showDatePicker(false);
}

// Opens the shared panel for one end of the period, and does nothing unless the panel's offset is
// 0, so a second press cannot change the panel's end or limits while it is out.
void ReportsViewController::showDatePicker(bool start)
{
    if (!output || !datePicker_ || datePicker_->panelOffset() != 0)
        return;
    DatePickerView* panel = datePicker_->datePicker();
    panel->titleLabel->setText(text(texts_, start ? "BEGIN_PERIOD" : "END_PERIOD"));
    DateWheelPicker* wheel = panel->datePicker;
    if (start) {
        // One wheel serves both ends, so the lower limit left from picking an end has to be
        // lifted. The start may go back without limit but not past the current end.
        wheel->setMinimumDate(std::nullopt);
        wheel->setMaximumDate(reportDateTime(output->endDate()));
    } else {
        // The end stays between the current start and the latest date the presenter allows.
        wheel->setMinimumDate(reportDateTime(output->startDate()));
        wheel->setMaximumDate(reportDateTime(output->latestEndDate()));
    }
    // Set after the limits, so the date is not held to those of the previous opening.
    panel->setDate(reportDateTime(start ? output->startDate() : output->endDate()));
    panel->state = start ? DatePickerViewState::startDate : DatePickerViewState::endDate;
    panel->updatePickerMode();
    datePicker_->showPicker();
}

void ReportsViewController::didPressMore()
{
    if (!output)
        return;
    std::vector<ChoiceRow> choices;
    const char* keys[] = {"TODAY", "YESTERDAY", "LOCATOR_1WEEK", "MONTH"};
    // The position in keys is the number the presenter receives: the third entry, LOCATOR_1WEEK,
    // calls didSelectDatePeriod(2), so reordering the keys changes their meaning. The weak pointer
    // keeps an open menu from holding the presenter alive; a choice made after it is gone does
    // nothing.
    for (int preset = 0; preset < 4; ++preset)
        choices.emplace_back(text(texts_, keys[preset]), [weak = std::weak_ptr<ReportsPresenter>(output), preset] {
            if (auto presenter = weak.lock())
                presenter->didSelectDatePeriod(preset);
        });
    // The presets hang under the more area that asked for them, by mouse or by keys.
    std::optional<ChoiceAnchor> anchor;
    // If the more area is missing the menu hangs under the whole cell, and with no period cell it
    // gets no anchor.
    if (periodCell_ && periodCell_->moreImageContentView)
        anchor = ChoiceAnchor::below(*periodCell_->moreImageContentView);
    else if (periodCell_)
        anchor = ChoiceAnchor::below(*periodCell_);
    if (auto sheet = ActionSheetViewController::showChoices(*this, texts_, std::move(choices), anchor))
        sheet->view()->setAccessibleName(text(texts_, "DATE"));
}

// Hands the date over as whole seconds. The period row is not changed here; it shows the new date
// once the presenter calls update. The picker closes even when there is no presenter.
void ReportsViewController::datePickerViewDidSelectStartDate(DatePickerView&, const QDateTime& date)
{
    if (output)
        output->didSelectStartDate(static_cast<double>(date.toSecsSinceEpoch()));
    datePicker_->hidePicker();
}

void ReportsViewController::datePickerViewDidSelectEndDate(DatePickerView&, const QDateTime& date)
{
    if (output)
        output->didSelectEndDate(static_cast<double>(date.toSecsSinceEpoch()));
    datePicker_->hidePicker();
}

} // namespace fleet
