#pragma once

#include "DstTimeFacade.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Localization.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// One chip's date: its local day start (the local midnight written as if the local clock
// were UTC) and the three texts it shows. Equal by `id` alone.
struct DateViewModel {
    std::uint64_t id = 0;
    std::string weekDay;
    std::string day;
    std::string month;
    friend bool operator==(const DateViewModel& a, const DateViewModel& b) { return a.id == b.id; }
};

enum class DatesDisplayManagerMode {
    onlyDates = 0,
    all = 1
};

struct DateIndexPath {
    int item = 0;
    int section = 0;
    friend bool operator==(const DateIndexPath&, const DateIndexPath&) = default;
};

// What the strip asks of the row of chips that shows it.
class DatesStripView {
public:
    virtual ~DatesStripView() = default;
    virtual void reloadData() = 0;
    virtual void scrollToCentre(DateIndexPath indexPath, bool animated) = 0;
};

// The host of the strip: a picked day (its Unix day start) or, in the `all` mode, a period.
class UnitInfoHistoryDatesDisplayManagerDelegate {
public:
    virtual ~UnitInfoHistoryDatesDisplayManagerDelegate() = default;
    virtual void datesDisplayManagerDidSelectDate(double unixDayStart) = 0;
    virtual void datesDisplayManagerDidSelectInterval(double from, double to);
};

// The clocks the strip reads: the server's time and zone, and the device's own time.
struct DatesStripClock {
    std::function<double()> serverTime;
    std::function<double()> gmtOffset;
    std::shared_ptr<const DstOffsetSource> dst;
    // Unix seconds; the system clock when empty.
    std::function<double()> deviceNow;
    // The period chips' starts: the device's time moved back by whole calendar days in the
    // device's calendar; 86,400 s per day when empty.
    std::function<double(double now, int days)> daysBefore;
    std::function<void(AnalyticsPathEvent)> logEvent;
};

// The dates strip above a unit's history: 1,095 chips, today first; the range of days the
// host's list holds around the picked one; the next older and newer day to load. Main thread.
class UnitInfoHistoryDatesDisplayManager {
public:
    static constexpr int dateCount = 1095;
    static constexpr double daySeconds = 86400;
    static constexpr double chipWidth = 70;

    // What a chip shows: a date, or a title ("MONTH", "LOCATOR_1WEEK", "TODAY") localised.
    struct Chip {
        std::optional<DateViewModel> date;
        std::string title;
        bool selected = false;
    };

    // `texts` outlives the strip: the title chips and the dates are in its language.
    UnitInfoHistoryDatesDisplayManager(DatesStripView* view, DatesDisplayManagerMode mode, DatesStripClock clock,
                                       const Localization& texts);

    UnitInfoHistoryDatesDisplayManagerDelegate* delegate = nullptr;

    DatesDisplayManagerMode mode() const { return mode_; }
    double startDate() const { return startDate_; }
    const std::vector<DateViewModel>& dates() const { return dates_; }
    DateIndexPath displayIndexPath() const { return displayIndexPath_; }
    DateIndexPath topLastSelectedIndexPath() const { return top_; }
    DateIndexPath bottomLastSelectedIndexPath() const { return bottom_; }

    int numberOfSections() const;
    int numberOfItems(int section) const;
    Chip chip(DateIndexPath indexPath) const;
    // The left and right insets of a section that let the chips at its ends reach the centre.
    std::pair<double, double> sectionInsets(int section, double stripWidth) const;

    // A chip was chosen.
    void didSelect(DateIndexPath indexPath);
    void resetSelection();
    double nextTopDate();
    double nextBottomDate();
    void commitRequestedDate();
    // The last request for an older or newer day was dropped: the extension it asked for is
    // taken back, and the one it replaced (a load still running) is pending again.
    void withdrawRequestedDate();
    void updateStartDateIfNeeded();
    void makeDates();
    void selectDate(std::uint64_t localDayStart);

    // The Unix day start of the chip at an item: its own local midnight, each day with its
    // own daylight-saving shift.
    double unixDayStart(int item) const;
    // The Unix time of a local day start.
    double unixTimeOfLocalDay(double localDayStart) const;
    double todayLocalDayStart() const;

private:
    enum class Pending {
        none,
        top,
        bottom
    };
    double dstOffset(double unixTime) const { return clock_.dst ? clock_.dst->dstOffset(unixTime) : 0; }
    double gmtOffset() const { return clock_.gmtOffset ? clock_.gmtOffset() : 0; }
    void log(AnalyticsPathEvent event) const;
    // A new pending extension; the one it replaces comes back if the new one is withdrawn.
    void replacePending(Pending end, DateIndexPath indexPath);
    void dropPending();

    DatesStripView* view_;
    DatesDisplayManagerMode mode_;
    DatesStripClock clock_;
    const Localization& texts_;
    double startDate_ = 0;
    std::vector<DateViewModel> dates_;
    Pending pending_ = Pending::none;
    DateIndexPath pendingIndexPath_;
    Pending replaced_ = Pending::none;
    DateIndexPath replacedIndexPath_;
    DateIndexPath top_;
    DateIndexPath bottom_;
    DateIndexPath displayIndexPath_;
};

// The three texts of a chip from "EEE d MMM" as formatted: the blank-separated pieces, a
// missing one empty, pieces after the third unused.
DateViewModel dateViewModel(std::uint64_t id, const std::string& formatted);

} // namespace fleet
