#pragma once

#include "DstTimeFacade.hpp"
#include "LocalDay.hpp"
#include "Models/Item.hpp"

#include <memory>
#include <optional>
#include <string>

namespace fleet {

// The session's values that the history computations read, taken by the caller once per
// computation and passed in: nothing here reads a global.
struct HistoryContext {
    // The server's current time, Unix seconds.
    double serverTime = 0;
    // The user's time-zone offset from GMT, seconds.
    double gmtOffset = 0;
    // The signed-in user's measurement system; none when no user is signed in.
    std::optional<MeasureUnitsType> measureUnits;
    // The session's daylight-saving answers; none means no shift.
    std::shared_ptr<const DstOffsetSource> dst;
    // The localised text of "UNKNOWN", the name of a sensor without one.
    std::string unknownName = "UNKNOWN";

    double dstOffset(double unixTime) const { return dst ? dst->dstOffset(unixTime) : 0; }
    // The server-local wall time of a Unix time: each time shifted by its own shift.
    double localTime(double unixTime) const { return unixTime + gmtOffset + dstOffset(unixTime); }
    // The server-local calendar day that holds a Unix time.
    LocalDay dayOf(double unixTime) const { return LocalDay::containing(unixTime, gmtOffset, dst.get()); }
    // Whether two Unix times fall on one server-local calendar day.
    bool isSameLocalDay(double first, double second) const;
};

} // namespace fleet
