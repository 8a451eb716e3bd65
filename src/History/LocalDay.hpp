#pragma once

#include "DstTimeFacade.hpp"

namespace fleet {

// One calendar day of the user's time zone in Unix seconds: from its own local midnight up to
// the next. Most days last 86,400 s; the day the clocks go forward lasts an hour less and the
// day they go back an hour more, so that every instant belongs to exactly one day. Whatever
// lists a day's events (the history, the video archive) asks its bounds here. Pure.
struct LocalDay {
    // The day's local midnight.
    double start = 0;
    // The next day's local midnight, itself no part of the day.
    double end = 0;

    // The day's last whole second: the closed upper bound that the server's calls take.
    double last() const { return end - 1; }
    double length() const { return end - start; }
    friend bool operator==(const LocalDay&, const LocalDay&) = default;

    // The day that holds a Unix time, in a zone `gmtOffset` seconds east of GMT whose
    // daylight-saving shifts `dst` gives (none: the zone keeps no daylight saving).
    static LocalDay containing(double unixTime, double gmtOffset, const DstOffsetSource* dst);
    // The day of a local day start (its midnight written as if the local clock were UTC).
    static LocalDay ofLocalDayStart(double localDayStart, double gmtOffset, const DstOffsetSource* dst);
};

// The Unix time of a local wall time written as if the local clock were UTC. A wall time that
// the clocks repeat gives its earlier instant, so that a day holds every instant that reads as
// one of its times; one that they skip is read on the clock of before the change (02:30 gives
// the instant that reads 03:30).
double unixTimeOfLocalTime(double localTime, double gmtOffset, const DstOffsetSource* dst);

} // namespace fleet
