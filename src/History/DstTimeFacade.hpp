#pragma once

#include "Base/Json.hpp"
#include "Network/NetworkRequest.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace fleet {

class ActionFactory;
class DeviceCalendar;

// The daylight-saving shift, in seconds, at a Unix time in the user's time zone.
class DstOffsetSource {
public:
    virtual ~DstOffsetSource() = default;
    virtual double dstOffset(double unixTime) const = 0;
};

// The session's daylight-saving answers: from the intervals that the server reports for
// two calendar years, and from the rule engine on the user's time-zone value before they
// arrive, after a failed load and for times outside the span the intervals cover.
// `dstOffset` is safe from any thread; a load's reply replaces the intervals as a whole on
// the transport's thread, and readers always see one complete list. Made with make_shared:
// a reply that arrives after the facade is gone is dropped.
class DstTimeFacade final : public DstOffsetSource, public std::enable_shared_from_this<DstTimeFacade> {
public:
    struct Interval {
        double start = 0; // both ends belong to the interval
        double end = 0;
        bool isDstTime = false;
        friend bool operator==(const Interval&, const Interval&) = default;
    };

    DstTimeFacade(std::shared_ptr<const ActionFactory> actionFactory, std::shared_ptr<const DeviceCalendar> device);

    // Stores the time-zone value at once, then asks "user/get_dst_time" for [from, to]; a
    // missing bound is 1 January of the year before `time`'s and 1 January of the year
    // after, at 00:00 in the device's zone. Overlapping loads are not ordered: the reply
    // that arrives last decides.
    void loadDstTimeIntervals(std::optional<double> from, std::optional<double> to, std::int64_t timeZone, double time);

    // 3600 or 0.
    double dstOffset(double unixTime) const override;

    std::int64_t timeZoneValue() const { return timeZoneValue_.load(); }
    // Absent until loaded, and after a failed load.
    std::optional<std::vector<Interval>> dstTimeIntervals() const;

    // The request's bounds for a load without bounds at the time.
    static std::pair<double, double> defaultBounds(double time, const DeviceCalendar& device);
    // The intervals of a reply object: members named by Unix times in decimal, sorted by
    // that number; each value 1 (daylight saving) or 0 opens an interval that the next
    // member closes (a standard one a second before it). Other members open none.
    static std::vector<Interval> intervals(const Json& reply);
    // Applies a load's reply: a failed call, a server error or a reply that is not an object
    // drops the intervals; an object without members gives an empty list.
    void applyReply(const NetworkResult& result);

private:
    struct State {
        std::optional<std::vector<Interval>> intervals;
        double spanStart = 0;
        double spanEnd = -1;
    };
    std::shared_ptr<const State> state() const;
    void setState(std::shared_ptr<const State> state);

    const std::shared_ptr<const ActionFactory> actionFactory_;
    const std::shared_ptr<const DeviceCalendar> device_;
    std::atomic<std::int64_t> timeZoneValue_{0};
    mutable std::mutex mutex_;
    std::shared_ptr<const State> state_;
};

} // namespace fleet
