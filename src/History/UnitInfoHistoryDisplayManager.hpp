#pragma once

#include "HistoryViewModel.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace fleet {

struct HistoryIndexPath {
    int section = 0;
    int row = 0;
    friend bool operator==(const HistoryIndexPath&, const HistoryIndexPath&) = default;
};

// What the history list asks of the table that shows it.
class HistoryTableView {
public:
    virtual ~HistoryTableView() = default;
    virtual void reloadData() = 0;
    virtual void reloadSection(int section) = 0;
    // Scrolls without animation so that the row is at the top.
    virtual void scrollToTop(HistoryIndexPath indexPath) = 0;
    // The row drawn at the top of the visible part, if any.
    virtual std::optional<HistoryIndexPath> topVisibleRow() const = 0;
    // The cell shown at a row, if it is shown, takes or loses the selected look.
    virtual void setCellSelected(HistoryIndexPath indexPath, bool selected) = 0;
};

class UnitInfoHistoryDisplayManagerDelegate {
public:
    virtual ~UnitInfoHistoryDisplayManagerDelegate() = default;
    virtual void loadNextDay() = 0;
    // The local day start of the day now at the top of the list.
    virtual void selectDate(std::uint64_t localDayStart) = 0;
    virtual void didSelect(const HistoryViewModel& history, const EventViewModel& event) = 0;
};

// The loaded days of the history list, a section per day: the total row first, then the
// event rows with the children of each unfolded one under it. Keeps the selection across
// reloads, follows the day at the top with the dates strip and asks for the next day when
// the list is pulled past its end. Main thread.
class UnitInfoHistoryDisplayManager {
public:
    // How one row is drawn, as the list's cells need it.
    struct Row {
        EventViewModel event;
        bool isTotal = false;
        bool showsTopConnectingLine = true;
        bool showsBottomConnectingLine = true;
        // The total row of a day without events: the "NO EVENTS" blank, and whether the line
        // under it shows (not when the next day has events).
        bool showsNoEvents = false;
        bool showsBottomSeparator = true;
        bool selected = false;
    };

    static constexpr double overscrollPercent = 22.5;

    // The local day start of a day id: id + GMT offset + the shift at id.
    explicit UnitInfoHistoryDisplayManager(std::function<double(double)> localTime);

    HistoryTableView* tableView = nullptr;
    UnitInfoHistoryDisplayManagerDelegate* delegate = nullptr;

    std::uint64_t lastSectionId = 0;
    std::optional<std::pair<HistoryViewModel, EventViewModel>> lastSelectedEvent;

    const std::vector<HistoryViewModel>& viewModels() const { return viewModels_; }
    // No days, `lastSectionId` 0; the table is not reloaded (the next day redraws it).
    void clear();

    int numberOfSections() const { return static_cast<int>(viewModels_.size()); }
    int numberOfRows(int section) const;
    bool isValid(HistoryIndexPath indexPath) const;
    Row row(HistoryIndexPath indexPath) const;

    void add(HistoryViewModel viewModel);
    void update(std::vector<HistoryViewModel> list);
    std::optional<HistoryIndexPath> indexPath(const HistoryViewModel& history, const EventViewModel& event) const;
    void toggleCollapseState(HistoryIndexPath indexPath);

    // The table scrolled: offset y of content height c in a frame of height h.
    void didScroll(double y, double contentHeight, double frameHeight);
    // Whether a row may be selected; the previous selection's cell loses its look.
    std::optional<HistoryIndexPath> willSelect(HistoryIndexPath indexPath);
    void didSelect(HistoryIndexPath indexPath);
    void didDeselect(HistoryIndexPath indexPath);

private:
    std::uint64_t localDayStart(std::uint64_t dayId) const;
    std::vector<HistoryViewModel> viewModels_;
    // The visible rows of each day, kept with the days.
    std::vector<std::vector<EventViewModel>> visible_;
    void rebuild(int section);
    void rebuildAll();

    std::function<double(double)> localTime_;
};

} // namespace fleet
