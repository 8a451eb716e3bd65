/*
 * Runs the screen of a unit's history: a strip of dates above a failure message and a list of
 * days, with a loading view for whole-day loads. A chip, a list end, a day key or the retry button
 * ends up in load, which works out the day's bounds and hands the request to the output. The list
 * rows and the strip come from two display managers that call back into the controller as their
 * delegate. Answers come back through the stopLoading and showLoadFailure calls, which undo the
 * loading state set before the request. setupView has to run before any load, since the dates come
 * from the strip's manager.
 */
#include "UnitInfoHistoryViewController.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "History/UnitInfoHistoryInteractor.hpp"
#include "HistoryDatesStripView.hpp"
#include "HistoryListView.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AssetImages.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QGuiApplication>
#include <QLocale>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace fleet {

namespace {
// Length of a day when the clock has no context: 24 × 60 × 60.
constexpr double daySeconds = 86400;
}

UnitInfoHistoryViewController::UnitInfoHistoryViewController(const Localization& texts,
                                                             UnitInfoHistoryScreenClock clock)
    : texts_(texts), clock_(std::move(clock))
{
    // The context is asked for at each conversion, so a later change of the unit's time shift
    // reaches the rows. Without a context the time passes through unshifted.
    historyDisplayManager_ = std::make_unique<UnitInfoHistoryDisplayManager>(
        [this](double unixTime) { return clock_.context ? clock_.context().localTime(unixTime) : unixTime; });
}

UnitInfoHistoryViewController::~UnitInfoHistoryViewController() = default;

std::shared_ptr<UnitInfoHistoryPresenter> UnitInfoHistoryViewController::presenter() const
{
    // Null when no output is set or when it is of another type, so callers must check.
    return std::dynamic_pointer_cast<UnitInfoHistoryPresenter>(output);
}

void UnitInfoHistoryViewController::viewDidLoad()
{
    // The output must be set before the view loads, otherwise viewIsReady is never called from
    // here.
    if (output)
        output->viewIsReady();
    // Each return to the app checks the device's clock style.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, view(), [this](Qt::ApplicationState state) {
        // The view is the connection's context object, so Qt drops the connection when the view is
        // destroyed and the lambda can't outlive it.
        if (state == Qt::ApplicationActive && output)
            output->applicationDidBecomeActive();
    });
}

void UnitInfoHistoryViewController::setupView()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    auto palette = root->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    root->setPalette(palette);
    root->setAccessibleName(QString::fromStdString(texts_.text("HISTORY")));

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    datePickerView_ = new UnitInfoHistoryDatesScrollView(root);
    // The strip starts with no height, and showDatePicker opens it at the end of the setup.
    datePickerView_->setFixedHeight(0);
    tableView_ = new HistoryListView(*historyDisplayManager_, icons_, texts_, root);
    failureView_ = new PopUpWithButton(
        PopUpWithButton::Appearance::defaultAppearance(), [this] { retryFailedLoad(); }, root);
    failureView_->setTopInset(12);
    failureView_->actionButton->setText(QString::fromStdString(texts_.text("TRY_AGAIN")));
    failureView_->actionButton->setAccessibleName(QString::fromStdString(texts_.text("TRY_AGAIN")));
    failureView_->hide();
    layout->addWidget(datePickerView_);
    layout->addWidget(failureView_);
    layout->addWidget(tableView_, 1);
    fillParent(installLoadingView(*root, texts_));

    historyDisplayManager_->delegate = this;
    historyDisplayManager_->tableView = tableView_;
    tableView_->endRequested = [this](HistoryListView::End end) {
        if (end == HistoryListView::End::top)
            handleRefresh();
        else
            loadNextDay();
    };
    tableView_->dayRequested = [this](HistoryListView::Day day) { changeDay(day); };

    DatesStripClock strip;
    strip.serverTime = [this] { return clock_.context ? clock_.context().serverTime : 0.0; };
    strip.gmtOffset = [this] { return clock_.context ? clock_.context().gmtOffset : 0.0; };
    // The daylight-saving data is copied once here, while the server time and the offset above are
    // read anew at each call.
    if (clock_.context)
        strip.dst = clock_.context().dst;
    strip.logEvent = clock_.logEvent;
    datesDisplayManager_ = std::make_unique<UnitInfoHistoryDatesDisplayManager>(
        datePickerView_, DatesDisplayManagerMode::onlyDates, std::move(strip), texts_);
    datesDisplayManager_->delegate = this;
    datePickerView_->setManager(datesDisplayManager_.get());
    datePickerView_->scrollToCentre(datesDisplayManager_->displayIndexPath(), true);
    showDatePicker();
}

void UnitInfoHistoryViewController::showDatePicker()
{
    // No opening while the top row loads: the strip would push the list down under the row the
    // user is waiting on.
    if (isShownDatePicker_ || tableView_->isEndLoading(HistoryListView::End::top))
        return;
    auto* animation = new QPropertyAnimation(datePickerView_, "maximumHeight", datePickerView_);
    // Only the maximum is animated, so the minimum has to be 0 for the strip to follow it. When
    // the animation ends, setFixedHeight pins both.
    datePickerView_->setMinimumHeight(0);
    animation->setDuration(330);
    animation->setStartValue(0);
    animation->setEndValue(UnitInfoHistoryDatesScrollView::height);
    QObject::connect(animation, &QPropertyAnimation::finished, datePickerView_, [this] {
        isShownDatePicker_ = true;
        datePickerView_->setFixedHeight(UnitInfoHistoryDatesScrollView::height);
        datePickerView_->scrollToCentre(datesDisplayManager_->displayIndexPath(), true);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The single way to the output for every request. It drops the previous failure and remembers the
// request, so that retryFailedLoad can repeat it.
void UnitInfoHistoryViewController::load(bool reset, double from, HistoryLoadIndicator indicator)
{
    // Another day asked for: what failed before is no longer what the user waits for.
    failed_.reset();
    failureView_->hide();
    // Without a context the day is a plain 24 hours: a start of 1000 gives the bounds 1000 and
    // 87400.
    lastLoad_ = Load{reset, from, indicator};
    // The day runs to the next local midnight: an hour more or less on a clock change.
    const auto day = clock_.context ? clock_.context().dayOf(from) : LocalDay{from, from + daySeconds};
    if (output)
        output->load(reset, from, day.last(), indicator);
}

void UnitInfoHistoryViewController::loadInitialDay()
{
    // Nothing is in the list yet, so no reset is asked for. The top and bottom loads pass false as
    // well, as they add to the days shown.
    load(false, datesDisplayManager_->unixDayStart(0), HistoryLoadIndicator::loadingView);
}

void UnitInfoHistoryViewController::datesDisplayManagerDidSelectDate(double unixDayStart)
{
    // The old rows go before the request does, so the list never shows the former day under the
    // new selection.
    showLoading();
    historyDisplayManager_->clear();
    // Each chip's day starts at its own local midnight, whatever today's shift.
    load(true, unixDayStart, HistoryLoadIndicator::loadingView);
}

void UnitInfoHistoryViewController::changeDay(HistoryListView::Day day)
{
    auto& strip = *datesDisplayManager_;
    // Picks the day beside the current one by its place in the strip, where older days have higher
    // item numbers. From item 3, older gives 4 and newer gives 2; from item 0, newer gives -1 and
    // is ignored, as is a step past the last item.
    if (day == HistoryListView::Day::today)
        return strip.resetSelection();
    // From the chip that the list's top day highlights, as a click on its neighbour would.
    const int item = strip.displayIndexPath().item + (day == HistoryListView::Day::older ? 1 : -1);
    if (item >= 0 && item < strip.numberOfItems(0))
        strip.didSelect({item, 0});
}

void UnitInfoHistoryViewController::setInteractive(bool interactive)
{
    tableView_->setEnabled(interactive);
    datePickerView_->setEnabled(interactive);
    // Qt takes the focus from a widget that is disabled, so the list gets it back here for the
    // keys to work again. This also takes it from the retry button, so showLoadFailure has to come
    // after the loading is stopped.
    if (interactive)
        tableView_->setFocus();
}

void UnitInfoHistoryViewController::loadNextDay()
{
    // One load at a time: the wheel or a held key can ask again before the first answer arrives.
    if (tableView_->isEndLoading(HistoryListView::End::top) || tableView_->isEndLoading(HistoryListView::End::bottom) ||
        isLoadingShown())
        return;
    // The row is marked before load is called, so that an answer given inside that call finds the
    // mark and clears it.
    tableView_->setEndLoading(HistoryListView::End::bottom, true);
    setInteractive(false);
    load(false, datesDisplayManager_->nextBottomDate(), HistoryLoadIndicator::bottom);
}

void UnitInfoHistoryViewController::handleRefresh()
{
    if (tableView_->isEndLoading(HistoryListView::End::top))
        return;
    tableView_->setEndLoading(HistoryListView::End::top, true);
    setInteractive(false);
    // The strip's start date is brought up to date first, because nextTopDate is read right after
    // it.
    datesDisplayManager_->updateStartDateIfNeeded();
    load(false, datesDisplayManager_->nextTopDate(), HistoryLoadIndicator::top);
}

void UnitInfoHistoryViewController::stopLoading()
{
    // Ends every kind of loading at once, whichever request was answered.
    hideLoading();
    tableView_->setEndLoading(HistoryListView::End::top, false);
    tableView_->setEndLoading(HistoryListView::End::bottom, false);
    setInteractive(true);
}

void UnitInfoHistoryViewController::stopLoading(HistoryLoadIndicator indicator)
{
    switch (indicator) {
    case HistoryLoadIndicator::loadingView:
        hideLoading();
        break;
    case HistoryLoadIndicator::top:
        tableView_->setEndLoading(HistoryListView::End::top, false);
        break;
    case HistoryLoadIndicator::bottom:
        tableView_->setEndLoading(HistoryListView::End::bottom, false);
        break;
    }
    // The list stays disabled while either end still loads: if the top is done but the bottom is
    // not, only the top row goes back to its idle text.
    if (!tableView_->isEndLoading(HistoryListView::End::top) && !tableView_->isEndLoading(HistoryListView::End::bottom))
        setInteractive(true);
}

void UnitInfoHistoryViewController::showLoadFailure(HistoryLoadIndicator indicator, const std::string& message)
{
    // Set after the request was sent, since load clears it. It tells retryFailedLoad which kind of
    // load to repeat.
    failed_ = indicator;
    failureView_->messageLabel->setText(QString::fromStdString(message));
    failureView_->setAccessibleName(QString::fromStdString(message));
    failureView_->show();
    failureView_->updateGeometry();
    // Return or Space asks again at once, as a click does.
    failureView_->actionButton->setFocus();
}

void UnitInfoHistoryViewController::retryFailedLoad()
{
    // Taking the value out makes a second press do nothing until another load fails.
    const auto failed = std::exchange(failed_, std::nullopt);
    failureView_->hide();
    if (!failed || !lastLoad_)
        return;
    // A load at an end goes through its usual method, which works out the date afresh and marks
    // the row. That method returns early if the row is still marked, so the loading must have been
    // stopped before the retry.
    switch (*failed) {
    case HistoryLoadIndicator::top:
        return handleRefresh();
    case HistoryLoadIndicator::bottom:
        return loadNextDay();
    case HistoryLoadIndicator::loadingView:
        break;
    }
    showLoading();
    // The values are passed by copy, so load can overwrite lastLoad_ with the same request.
    load(lastLoad_->reset, lastLoad_->from, HistoryLoadIndicator::loadingView);
}

bool UnitInfoHistoryViewController::isLoadingShown() const
{
    // False before the loading view is installed, and in Qt also while a parent widget is hidden.
    return loadingView && loadingView->isVisible();
}

void UnitInfoHistoryViewController::reloadLastSelectedEventRow()
{
    // The remembered event is forgotten even when its row is no longer in the list, in which case
    // there is nothing to deselect.
    auto last = std::exchange(historyDisplayManager_->lastSelectedEvent, std::nullopt);
    if (!last)
        return;
    if (auto path = historyDisplayManager_->indexPath(last->first, last->second))
        tableView_->setCellSelected(*path, false);
}

void UnitInfoHistoryViewController::scrollToSelectedRow()
{
    tableView_->scrollToSelectedRow();
}

void UnitInfoHistoryViewController::selectDate(std::uint64_t localDayStart)
{
    datesDisplayManager_->selectDate(localDayStart);
}

void UnitInfoHistoryViewController::didSelect(const HistoryViewModel& history, const EventViewModel& event)
{
    if (output)
        output->didSelect(history, event);
}

std::shared_ptr<UnitInfoHistoryModuleInput>
configureUnitInfoHistory(UnitInfoHistoryViewController& view, Unit unit, std::weak_ptr<HistoryMapHost> map,
                         std::weak_ptr<UnitInfoContainerModuleInput> container,
                         UnitInfoHistoryInteractorDependencies dependencies)
{
    // A format given by the caller wins; the system's short time format is the default.
    if (!dependencies.currentHourFormat)
        dependencies.currentHourFormat = [] {
            return QLocale::system().timeFormat(QLocale::ShortFormat).toStdString();
        };
    UnitInfoHistoryPresenterSettings settings;
    auto weakView = view.weakAs<UnitInfoHistoryViewController>();
    const Localization& texts = view.texts();
    // Runs at each request for settings, so a changed clock style or time context is picked up.
    // The view is held weakly and may be gone, which leaves the default context, but the texts are
    // held by reference and must outlive the presenter.
    settings.rowSettings = [weakView, &texts, hourFormat = dependencies.currentHourFormat] {
        HistoryRowSettings rows(texts);
        if (auto screen = weakView.lock())
            if (screen->clock().context)
                rows.context = screen->clock().context();
        const auto format = hourFormat();
        // An "a" or "A" in the format is the AM/PM mark: "h:mm AP" means a 12-hour clock, "HH:mm"
        // a 24-hour one.
        rows.uses12HourClock = format.find('a') != std::string::npos || format.find('A') != std::string::npos;
        rows.hasImage = [](std::string_view name) { return AssetImages::has(name); };
        return rows;
    };
    settings.logEvent = view.clock().logEvent;
    auto presenter = std::make_shared<UnitInfoHistoryPresenter>(texts, std::move(settings));
    presenter->view = view.weakAs<UnitInfoHistoryViewInput>();
    presenter->router = std::make_shared<UnitInfoHistoryRouterInput>();
    presenter->mapsModuleInput = std::move(map);
    presenter->unitInfoModuleInput = std::move(container);
    // The dependencies are moved away here, which is why the lambda above holds its own copy of
    // the hour format.
    presenter->interactor = UnitInfoHistoryInteractor::make(std::move(unit), std::move(dependencies));
    presenter->interactor->output = presenter;
    // The view gets its output last, once the presenter has its router, modules and interactor.
    view.output = presenter;
    return presenter;
}

} // namespace fleet
