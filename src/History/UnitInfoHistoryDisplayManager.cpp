/*
 * Presents history days as table sections and keeps the table, the selected event and the host's
 * date in step. viewModels_ holds the days, and visible_ holds the flattened rows of each, so a
 * change to a day has to be followed by a rebuild before rows are read. Adding a day or scrolling
 * to another one reports that day to the delegate, and lastSectionId keeps the same day from being
 * reported twice in a row. A selection is stored as a day and event pair and looked up again
 * whenever rows are drawn, because positions change as days are added or rows fold.
 */
#include "UnitInfoHistoryDisplayManager.hpp"

#include <algorithm>
#include <cmath>

namespace fleet {

UnitInfoHistoryDisplayManager::UnitInfoHistoryDisplayManager(std::function<double(double)> localTime)
    : localTime_(std::move(localTime))
{
}

// lastSelectedEvent is kept, so the event is marked again if its day is added back.
void UnitInfoHistoryDisplayManager::clear()
{
    viewModels_.clear();
    visible_.clear();
    lastSectionId = 0;
}

// Needs an existing slot in visible_ for the section; rebuildAll() creates the slots.
void UnitInfoHistoryDisplayManager::rebuild(int section)
{
    visible_[static_cast<std::size_t>(section)] =
        viewModels_[static_cast<std::size_t>(section)].visibleEventViewModels();
}

void UnitInfoHistoryDisplayManager::rebuildAll()
{
    visible_.assign(viewModels_.size(), {});
    for (int section = 0; section < numberOfSections(); ++section)
        rebuild(section);
}

int UnitInfoHistoryDisplayManager::numberOfRows(int section) const
{
    return static_cast<int>(visible_.at(static_cast<std::size_t>(section)).size());
}

bool UnitInfoHistoryDisplayManager::isValid(HistoryIndexPath indexPath) const
{
    // The section is checked first because numberOfRows() throws for one outside visible_.
    return indexPath.section >= 0 && indexPath.section < numberOfSections() && indexPath.row >= 0 &&
           indexPath.row < numberOfRows(indexPath.section);
}

std::uint64_t UnitInfoHistoryDisplayManager::localDayStart(std::uint64_t dayId) const
{
    const double local = localTime_ ? localTime_(static_cast<double>(dayId)) : static_cast<double>(dayId);
    // Converting a negative double to an unsigned integer is undefined, so such times become 0.
    // Without a conversion function the day's id passes through unchanged.
    return local <= 0 ? 0 : static_cast<std::uint64_t>(local);
}

UnitInfoHistoryDisplayManager::Row UnitInfoHistoryDisplayManager::row(HistoryIndexPath indexPath) const
{
    const auto section = static_cast<std::size_t>(indexPath.section);
    const auto& day = viewModels_.at(section);
    const auto& rows = visible_.at(section);
    Row result;
    result.event = rows.at(static_cast<std::size_t>(indexPath.row));
    if (indexPath.row == 0 && day.totalEventViewModel) {
        result.isTotal = true;
        if (!day.eventViewModels || day.eventViewModels->empty()) {
            result.showsNoEvents = true;
            // The separator under an empty day is dropped when the next section has events of its
            // own.
            const auto next = section + 1;
            if (next < viewModels_.size() && viewModels_[next].eventViewModels &&
                !viewModels_[next].eventViewModels->empty())
                result.showsBottomSeparator = false;
        }
    } else if (result.event.type != EventType::notification) {
        // A row that is both first and last only loses its top line.
        if (result.event == rows.front())
            result.showsTopConnectingLine = false;
        else if (result.event == rows.back())
            result.showsBottomConnectingLine = false;
    }
    if (lastSelectedEvent) {
        // Looked up by identity on each call, since a stored position would go stale after an add
        // or a fold.
        const auto selected = this->indexPath(lastSelectedEvent->first, lastSelectedEvent->second);
        result.selected = selected && *selected == indexPath;
    }
    return result;
}

void UnitInfoHistoryDisplayManager::add(HistoryViewModel viewModel)
{
    const bool wasEmpty = viewModels_.empty();
    // Taken before the insertion, to tell below whether the new day came in ahead of the others.
    const std::uint64_t firstId = wasEmpty ? 0 : viewModels_.front().id;
    const auto id = viewModel.id;
    // Days are equal by id, so a reloaded day replaces its earlier version instead of appearing
    // twice.
    if (auto same = std::find(viewModels_.begin(), viewModels_.end(), viewModel); same != viewModels_.end())
        viewModels_.erase(same);
    viewModels_.push_back(std::move(viewModel));
    std::stable_sort(viewModels_.begin(), viewModels_.end(),
                     [](const HistoryViewModel& a, const HistoryViewModel& b) { return a.id < b.id; });
    rebuildAll();
    if (tableView)
        tableView->reloadData();

    // Sorting may have moved the day, so its section is searched by id.
    const auto found = std::find_if(viewModels_.begin(), viewModels_.end(),
                                    [id](const HistoryViewModel& day) { return day.id == id; });
    const int section = static_cast<int>(found - viewModels_.begin());
    const int rows = numberOfRows(section);
    // A day without rows offers nothing to scroll to, and the delegate is not told of it either.
    if (rows < 1)
        return;
    const bool onlyDay = viewModels_.size() == 1 && wasEmpty;
    const bool lastDay = viewModels_.size() > 1 && section == numberOfSections() - 1;
    // A sole first day or the newest day is shown from its first row. An earlier day is shown at
    // its last row, next to the days already listed: adding day 50 with 5 rows before days 100 and
    // 200 scrolls to section 0, row 4.
    const int target = onlyDay || lastDay ? 0 : rows - 1;
    if (tableView)
        tableView->scrollToTop({section, target});

    const std::uint64_t shown = id < firstId ? viewModels_.front().id : viewModels_.back().id;
    if (shown != lastSectionId) {
        lastSectionId = shown;
        if (delegate)
            delegate->selectDate(localDayStart(shown));
    }
}

// Keeps the order of the list as given; only add() sorts. It neither scrolls nor calls the
// delegate.
void UnitInfoHistoryDisplayManager::update(std::vector<HistoryViewModel> list)
{
    viewModels_ = std::move(list);
    lastSectionId = viewModels_.empty() ? 0 : viewModels_.back().id;
    rebuildAll();
    if (tableView)
        tableView->reloadData();
}

// None only when the day is not listed. An event missing from the visible rows, such as the child
// of a folded row, gives row 0 of its day.
std::optional<HistoryIndexPath> UnitInfoHistoryDisplayManager::indexPath(const HistoryViewModel& history,
                                                                         const EventViewModel& event) const
{
    const auto found = std::find_if(viewModels_.begin(), viewModels_.end(),
                                    [&](const HistoryViewModel& day) { return day.id == history.id; });
    if (found == viewModels_.end())
        return std::nullopt;
    const auto section = static_cast<std::size_t>(found - viewModels_.begin());
    const auto& rows = visible_[section];
    const auto row = std::find(rows.begin(), rows.end(), event);
    return HistoryIndexPath{static_cast<int>(section), row == rows.end() ? 0 : static_cast<int>(row - rows.begin())};
}

void UnitInfoHistoryDisplayManager::toggleCollapseState(HistoryIndexPath indexPath)
{
    if (!isValid(indexPath))
        return;
    const auto section = static_cast<std::size_t>(indexPath.section);
    auto event = visible_[section][static_cast<std::size_t>(indexPath.row)];
    using State = EventViewModel::CollapseState;
    if (event.collapseState == State::none)
        return;
    // Changes a copy; it takes effect only once written back into the day's own rows and rebuilt.
    event.collapseState = event.collapseState == State::on ? State::off : State::on;
    auto& day = viewModels_[section];
    auto events = day.eventViewModels.value_or(std::vector<EventViewModel>{});
    // Child rows are not among the day's own rows: pressing theirs changes nothing.
    if (auto found = std::find(events.begin(), events.end(), event); found != events.end())
        *found = event;
    day.eventViewModels = std::move(events);
    rebuild(indexPath.section);
    if (tableView)
        tableView->reloadSection(indexPath.section);
}

void UnitInfoHistoryDisplayManager::didScroll(double y, double contentHeight, double frameHeight)
{
    // True once the view is pulled past the end of the content. The test of y keeps content
    // shorter than the frame from counting at rest, and the frame height is a divisor below.
    if (y > 0 && contentHeight - y < frameHeight && frameHeight > 0) {
        // The pull as a percentage of the frame: content 1000, frame 500 and y 600 leave 400,
        // which is 100 short, or 20 percent.
        const double overscroll = std::abs((contentHeight - y) - frameHeight) * 100 / frameHeight;
        if (overscroll > overscrollPercent && delegate)
            delegate->loadNextDay();
    }
    if (!tableView)
        return;
    const auto top = tableView->topVisibleRow();
    // Checked against the present number of sections, as the table's answer is used as an index
    // into viewModels_.
    if (!top || top->section < 0 || top->section >= numberOfSections())
        return;
    const auto id = viewModels_[static_cast<std::size_t>(top->section)].id;
    if (id != lastSectionId) {
        lastSectionId = id;
        if (delegate)
            delegate->selectDate(localDayStart(id));
    }
}

std::optional<HistoryIndexPath> UnitInfoHistoryDisplayManager::willSelect(HistoryIndexPath indexPath)
{
    if (!isValid(indexPath) ||
        !visible_[static_cast<std::size_t>(indexPath.section)][static_cast<std::size_t>(indexPath.row)].isSelectable)
        return std::nullopt;
    // Runs while lastSelectedEvent still names the old row, since didSelect() overwrites it. A
    // refused row leaves the old mark in place.
    if (lastSelectedEvent && tableView)
        if (const auto previous = this->indexPath(lastSelectedEvent->first, lastSelectedEvent->second))
            tableView->setCellSelected(*previous, false);
    return indexPath;
}

void UnitInfoHistoryDisplayManager::didSelect(HistoryIndexPath indexPath)
{
    if (indexPath.section < 0 || indexPath.section >= numberOfSections())
        return;
    if (tableView)
        tableView->setCellSelected(indexPath, true);
    const auto& day = viewModels_[static_cast<std::size_t>(indexPath.section)];
    // Recorded here so that a later scroll within this day does not report it as a new date.
    lastSectionId = day.id;
    if (!isValid(indexPath))
        return;
    // A copy, so the event stays valid if the delegate's reaction rebuilds visible_.
    const auto event = visible_[static_cast<std::size_t>(indexPath.section)][static_cast<std::size_t>(indexPath.row)];
    lastSelectedEvent = std::make_pair(day, event);
    if (delegate)
        delegate->didSelect(day, event);
}

// Removes only the mark in the table; lastSelectedEvent stays, so row() still reports the event as
// selected.
void UnitInfoHistoryDisplayManager::didDeselect(HistoryIndexPath indexPath)
{
    if (tableView)
        tableView->setCellSelected(indexPath, false);
}

} // namespace fleet
