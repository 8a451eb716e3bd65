#include "LocalDay.hpp"

#include <cmath>

namespace fleet {

namespace {

constexpr double daySeconds = 86400;
// The largest daylight-saving shift there is.
constexpr double maxShift = 3600;

double shift(const DstOffsetSource* dst, double unixTime)
{
    return dst ? dst->dstOffset(unixTime) : 0;
}

} // namespace

double unixTimeOfLocalTime(double localTime, double gmtOffset, const DstOffsetSource* dst)
{
    // An instant reads `localTime` under the shift in force at it. The shift of an hour before
    // (the most a clock change moves) is tried first, so that a repeated time gives its earlier
    // instant; then the one in force at the standard reading.
    const double standard = localTime - gmtOffset;
    const double before = shift(dst, standard - maxShift);
    if (shift(dst, standard - before) == before)
        return standard - before;
    const double after = shift(dst, standard);
    if (shift(dst, standard - after) == after)
        return standard - after;
    // Skipped by the change to summer time: read on the clock of before the change.
    return standard - before;
}

LocalDay LocalDay::ofLocalDayStart(double localDayStart, double gmtOffset, const DstOffsetSource* dst)
{
    return {unixTimeOfLocalTime(localDayStart, gmtOffset, dst),
            unixTimeOfLocalTime(localDayStart + daySeconds, gmtOffset, dst)};
}

LocalDay LocalDay::containing(double unixTime, double gmtOffset, const DstOffsetSource* dst)
{
    const double local = unixTime + gmtOffset + shift(dst, unixTime);
    return ofLocalDayStart(std::floor(local / daySeconds) * daySeconds, gmtOffset, dst);
}

} // namespace fleet
