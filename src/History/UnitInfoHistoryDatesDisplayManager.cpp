/*
 * Turns the server's clock into a list of day chips counting back from today, and tracks which
 * chip is shown and how far the loaded range reaches around it. Chips are counted on a local scale
 * where each day is 86,400 s, and converted to Unix time only when a day is handed out. A choice
 * sets the shown chip and both range ends together. Extending the range takes two steps: a
 * next-date call proposes a day, then a commit moves that end or a withdrawal drops the proposal.
 */
#include "UnitInfoHistoryDatesDisplayManager.hpp"

#include "LocalDay.hpp"
#include "Platform/DateFormatting.hpp"

#include <chrono>
#include <cmath>
#include <sstream>
#include <utility>

#include <spdlog/spdlog.h>

namespace fleet {

// Does nothing but log, so a host that handles single days need not override it; didSelect()
// reports a period only in the `all` mode.
void UnitInfoHistoryDatesDisplayManagerDelegate::datesDisplayManagerDidSelectInterval(double, double)
{
    spdlog::debug("didSelectInterval method is not conformed");
}

DateViewModel dateViewModel(std::uint64_t id, const std::string& formatted)
{
    std::istringstream words(formatted);
    std::vector<std::string> pieces;
    for (std::string word; words >> word;)
        pieces.push_back(word);
    // Guarantees the three elements indexed below: "Mon 5" gives an empty month instead of a read
    // past the end.
    pieces.resize(std::max<std::size_t>(pieces.size(), 3));
    return {id, pieces[0], pieces[1], pieces[2]};
}

UnitInfoHistoryDatesDisplayManager::UnitInfoHistoryDatesDisplayManager(DatesStripView* view,
                                                                       DatesDisplayManagerMode mode,
                                                                       DatesStripClock clock, const Localization& texts)
    : view_(view), mode_(mode), clock_(std::move(clock)), texts_(texts)
{
    // Must come before makeDates(), which counts its days back from this value.
    startDate_ = todayLocalDayStart();
    makeDates();
}

double UnitInfoHistoryDatesDisplayManager::todayLocalDayStart() const
{
    const double server = clock_.serverTime ? clock_.serverTime() : 0;
    const double v = server + gmtOffset() + dstOffset(server);
    // Drops the seconds since local midnight: a local reading of 1,700,000,000 is 80,000 s into
    // its day, giving 1,699,920,000.
    return v - static_cast<double>(static_cast<std::int64_t>(v) % 86400);
}

double UnitInfoHistoryDatesDisplayManager::unixTimeOfLocalDay(double localDayStart) const
{
    return unixTimeOfLocalTime(localDayStart, gmtOffset(), clock_.dst.get());
}

double UnitInfoHistoryDatesDisplayManager::unixDayStart(int item) const
{
    // Stepping back on the local scale lands on a midnight even across a clock change; subtracting
    // 86,400 s from a Unix day start would be an hour off there.
    return unixTimeOfLocalDay(startDate_ - item * daySeconds);
}

// Appends to dates_, so a rebuild has to clear the list first, as updateStartDateIfNeeded() does.
void UnitInfoHistoryDatesDisplayManager::makeDates()
{
    const std::string& language = texts_.languageCode();
    const DateFormatter formatter("EEE d MMM", language.empty() ? "en" : language);
    dates_.reserve(dates_.size() + dateCount);
    for (int i = 0; i < dateCount; ++i) {
        const double t = startDate_ - i * daySeconds;
        dates_.push_back(dateViewModel(static_cast<std::uint64_t>(t), formatter.string(t)));
    }
}

int UnitInfoHistoryDatesDisplayManager::numberOfSections() const
{
    return mode_ == DatesDisplayManagerMode::onlyDates ? 1 : 3;
}

int UnitInfoHistoryDatesDisplayManager::numberOfItems(int section) const
{
    if (mode_ == DatesDisplayManagerMode::all && section < 2)
        return 1;
    return static_cast<int>(dates_.size());
}

UnitInfoHistoryDatesDisplayManager::Chip UnitInfoHistoryDatesDisplayManager::chip(DateIndexPath indexPath) const
{
    Chip chip;
    chip.selected = indexPath == displayIndexPath_;
    auto title = [this](const char* key) { return texts_.text(key); };
    if (mode_ == DatesDisplayManagerMode::all && indexPath.section == 0)
        chip.title = title("MONTH");
    else if (mode_ == DatesDisplayManagerMode::all && indexPath.section == 1)
        chip.title = title("LOCATOR_1WEEK");
    else if (mode_ == DatesDisplayManagerMode::all && indexPath.item == 0)
        chip.title = title("TODAY");
    else if (indexPath.item >= 0 && indexPath.item < static_cast<int>(dates_.size()))
        chip.date = dates_[static_cast<std::size_t>(indexPath.item)];
    // An item outside dates_ leaves the chip with neither date nor title.
    return chip;
}

std::pair<double, double> UnitInfoHistoryDatesDisplayManager::sectionInsets(int section, double stripWidth) const
{
    // Half the space left beside one centred chip: a strip 320 wide gives (320 - 70) / 2 = 125.
    const double outer = (stripWidth - chipWidth) / 2;
    if (mode_ == DatesDisplayManagerMode::onlyDates)
        return {outer, outer};
    if (section == 0)
        return {outer, 4};
    if (section == 1)
        return {4, 4};
    return {4, outer};
}

void UnitInfoHistoryDatesDisplayManager::log(AnalyticsPathEvent event) const
{
    if (clock_.logEvent)
        clock_.logEvent(event);
}

void UnitInfoHistoryDatesDisplayManager::didSelect(DateIndexPath indexPath)
{
    log(AnalyticsPathEvent::path_unit_select_date);
    displayIndexPath_ = top_ = bottom_ = indexPath;
    // A load still running for the old range must not move the ends of the new one when it
    // commits.
    dropPending();
    if (view_) {
        view_->reloadData();
        view_->scrollToCentre(indexPath, true);
    }
    if (mode_ == DatesDisplayManagerMode::all && indexPath.section < 2) {
        const double now =
            clock_.deviceNow
                ? clock_.deviceNow()
                : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // Periods end at the device's present time, not at a day boundary: 30 days back for the
        // first section, 7 for the second.
        const int days = indexPath.section == 0 ? 30 : 7;
        const double start = clock_.daysBefore ? clock_.daysBefore(now, days) : now - days * daySeconds;
        if (delegate)
            delegate->datesDisplayManagerDidSelectInterval(start, now);
        return;
    }
    if (delegate)
        delegate->datesDisplayManagerDidSelectDate(unixDayStart(indexPath.item));
}

void UnitInfoHistoryDatesDisplayManager::resetSelection()
{
    displayIndexPath_ = top_ = bottom_ = {};
    dropPending();
    didSelect({});
}

double UnitInfoHistoryDatesDisplayManager::nextTopDate()
{
    // Comes before top_ is read, because a change of day renumbers the chips and resets both ends.
    updateStartDateIfNeeded();
    const int item = top_.item + 1;
    // top_ itself moves only on commit, so asking again before that proposes the same day.
    replacePending(Pending::top, {item, 0});
    return unixDayStart(item);
}

double UnitInfoHistoryDatesDisplayManager::nextBottomDate()
{
    updateStartDateIfNeeded();
    // Item 0 is today, so at the newest end the request gives today again.
    const int item = std::max(bottom_.item - 1, 0);
    replacePending(Pending::bottom, {item, 0});
    return unixDayStart(item);
}

void UnitInfoHistoryDatesDisplayManager::replacePending(Pending end, DateIndexPath indexPath)
{
    // Only one replaced request is remembered; a third request in a row forgets the first.
    replaced_ = pending_;
    replacedIndexPath_ = pendingIndexPath_;
    pending_ = end;
    pendingIndexPath_ = indexPath;
}

void UnitInfoHistoryDatesDisplayManager::dropPending()
{
    pending_ = replaced_ = Pending::none;
}

void UnitInfoHistoryDatesDisplayManager::withdrawRequestedDate()
{
    // Clearing the replaced entry makes a second withdrawal leave nothing pending.
    pending_ = std::exchange(replaced_, Pending::none);
    pendingIndexPath_ = replacedIndexPath_;
}

void UnitInfoHistoryDatesDisplayManager::commitRequestedDate()
{
    // The pending entry stays: a second commit gives the same range.
    if (pending_ == Pending::top)
        top_ = pendingIndexPath_;
    else if (pending_ == Pending::bottom)
        bottom_ = pendingIndexPath_;
}

void UnitInfoHistoryDatesDisplayManager::updateStartDateIfNeeded()
{
    const double today = todayLocalDayStart();
    if (today == startDate_)
        return;
    const auto shown = static_cast<std::size_t>(displayIndexPath_.item);
    // Items shift when the day changes, so the shown day is remembered by its id: item 2 becomes
    // item 3 after one midnight. A day no longer listed falls back to item 0.
    const std::uint64_t keep = shown < dates_.size() ? dates_[shown].id : 0;
    startDate_ = today;
    dates_.clear();
    makeDates();
    int index = 0;
    for (std::size_t i = 0; i < dates_.size(); ++i)
        if (dates_[i].id == keep) {
            index = static_cast<int>(i);
            break;
        }
    // The range shrinks to the shown day, and requests numbered against the old list are dropped.
    // The delegate is not told.
    displayIndexPath_ = top_ = bottom_ = {index, 0};
    dropPending();
    if (view_) {
        view_->reloadData();
        view_->scrollToCentre(displayIndexPath_, true);
    }
}

// Moves only the highlight: the range ends and the pending request stay, and the delegate is not
// called. A day that is not listed changes nothing.
void UnitInfoHistoryDatesDisplayManager::selectDate(std::uint64_t localDayStart)
{
    for (std::size_t i = 0; i < dates_.size(); ++i)
        if (dates_[i].id == localDayStart) {
            displayIndexPath_ = {static_cast<int>(i), 0};
            if (view_) {
                view_->reloadData();
                view_->scrollToCentre(displayIndexPath_, true);
            }
            return;
        }
}

} // namespace fleet
