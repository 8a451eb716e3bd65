#pragma once

#include "History/DstTimeFacade.hpp"
#include "History/HistoryContext.hpp"
#include "History/HistoryModel.hpp"
#include "Platform/DeviceCalendar.hpp"

#include <map>
#include <memory>
#include <string>

namespace fleet::test {

// Records in their JSON form, with every required member, for decoding and for building
// days in memory.
inline Json pointJson(double t, double x = 27.5, double y = 53.9)
{
    // x is the longitude and y the latitude, the reverse of the order in which coordinates are
    // usually spoken.
    return {{"t", t}, {"x", x}, {"y", y}};
}

inline Json tripJson(double from, double to, int state = 1, std::int64_t distance = 1000)
{
    return {{"altitude", 120},
            {"avg_speed", 40},
            {"course", 90},
            {"curr_speed", 0},
            {"distance", distance},
            {"f", 0},
            {"format", {{"avg_speed", "40 km/h"}, {"distance", "1 km"}}},
            {"to", pointJson(to)},
            {"from", pointJson(from)},
            {"state", state},
            {"m", 0},
            {"max_speed", 80},
            {"odometer", 12345}};
}

inline Json ignitionJson(std::int64_t sensor, double from, double to, double state = 1)
{
    return {{"id", sensor}, {"to", pointJson(to)}, {"from", pointJson(from)}, {"hours", 0}, {"state", state}};
}

inline Json llsJson(double timeDiff)
{
    // Both points lie at timeDiff, so a test that must tell the sources apart has to change one of
    // them itself.
    return {{"id", 3},
            {"f", 0},
            {"filled", 20.5},
            {"format", {{"filled", "20.5 l"}, {"theft", "0 l"}, {"value", "50 l"}}},
            {"to", pointJson(timeDiff)},
            {"from", pointJson(timeDiff)},
            {"m", 0},
            {"timeDiff", timeDiff},
            {"value", 50}};
}

inline Json counterJson(double from, double to)
{
    return {{"to", pointJson(to)},
            {"from", pointJson(from)},
            {"engine_hours", 1.5},
            {"format", {{"mileage", "10 km"}, {"engine_hours", 1.5}}},
            {"mileage", 10}};
}

inline Json speedingJson(double from, double to)
{
    return {{"to", pointJson(to)},
            {"from", pointJson(from)},
            {"f", 0},
            {"m", 0},
            {"limit", 90},
            {"max_speed", 110},
            {"last_speed", 95},
            {"format", {{"limit", "90"}, {"max_speed", "110"}, {"last_speed", "95"}}}};
}

inline HistoryModel decodeOrDie(const Json& json)
{
    // Throwing makes a broken fixture show up as its own error, with the decoder's description,
    // before any expectation is checked.
    auto decoded = HistoryModel::decode(json);
    if (auto* failure = std::get_if<json::DecodingFailure>(&decoded))
        throw std::runtime_error("fixture does not decode: " + failure->description());
    return std::get<HistoryModel>(std::move(decoded));
}

inline HistoryModel::Trip trip(double from, double to, int state = 1, std::int64_t distance = 1000)
{
    // The record is wrapped in a one-element list under a model with id 0, since the decoder takes
    // whole models and requires an id.
    return decodeOrDie({{"id", 0}, {"trips", {tripJson(from, to, state, distance)}}}).trips->front();
}

inline HistoryModel::Ignition ignition(std::int64_t sensor, double from, double to)
{
    return decodeOrDie({{"id", 0}, {"ignition", {ignitionJson(sensor, from, to)}}}).ignition->front();
}

// A zone with a fixed offset and no daylight saving, or one whose offset changes at given
// instants; the week starting on `firstWeekday`.
class FixedCalendar final : public DeviceCalendar {
public:
    explicit FixedCalendar(double offset = 0, int firstWeekday = 2) : firstWeekday_(firstWeekday)
    {
        // This entry lies before any realistic time, so the look-up in gmtOffset has an earlier
        // entry to step back to even when no change was added.
        changes_[-1e300] = offset;
    }
    // From `at` on the offset is `offset`.
    void change(double at, double offset) { changes_[at] = offset; }
    // upper_bound finds the first change after the time, and the one before it is in force. After
    // change(1000, 3600) on a zero calendar, 999 gives 0 and 1000 gives 3600.
    double gmtOffset(double unixTime) const override { return std::prev(changes_.upper_bound(unixTime))->second; }
    int firstWeekday() const override { return firstWeekday_; }

private:
    std::map<double, double> changes_;
    int firstWeekday_;
};

// A constant daylight-saving answer, or one hour inside [start, end].
class FixedDst final : public DstOffsetSource {
public:
    FixedDst(double start, double end) : start_(start), end_(end) {}
    // Both ends are inclusive: FixedDst(0, 2000) gives 3600 at 2000 and 0 at 2001. With start
    // equal to end, the hour applies at that single instant.
    double dstOffset(double unixTime) const override { return start_ <= unixTime && unixTime <= end_ ? 3600 : 0; }

private:
    double start_;
    double end_;
};

inline HistoryContext context(double serverTime, double gmtOffset = 0)
{
    // The daylight-saving source is left as the context creates it; a test that needs one assigns
    // c.dst itself.
    HistoryContext c;
    c.serverTime = serverTime;
    c.gmtOffset = gmtOffset;
    c.unknownName = "Unknown";
    return c;
}

} // namespace fleet::test
