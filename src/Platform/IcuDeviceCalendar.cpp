/*
 * Settles a time zone, its id and the locale's first weekday once, in the constructor, through
 * ICU; gmtOffset then asks the kept zone for the offset at a given moment. ICU failures are not
 * reported to the caller: they leave the first weekday as it was or give an offset of 0.
 */
#include "DeviceCalendar.hpp"

#include <cmath>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace fleet {

struct IcuDeviceCalendar::Zone {
    std::unique_ptr<icu::TimeZone> zone;
};

IcuDeviceCalendar::IcuDeviceCalendar(const std::string& zoneId, const std::string& localeId)
{
    std::unique_ptr<icu::TimeZone> zone(zoneId.empty()
                                            ? icu::TimeZone::detectHostTimeZone()
                                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    if (!zone)
        zone.reset(icu::TimeZone::getGMT()->clone());
    // Read back from the zone, so an empty zoneId still ends up as a real id, the host's.
    icu::UnicodeString id;
    zone->getID(id);
    id.toUTF8String(zoneId_);

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeId.empty() ? icu::Locale::getDefault() : icu::Locale(localeId.c_str());
    // createInstance takes ownership of the zone it is given, hence the clone; the original moves
    // into zone_ below.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone->clone(), locale, status));
    if (U_SUCCESS(status) && calendar) {
        const int first = calendar->getFirstDayOfWeek(status);
        if (U_SUCCESS(status) && first >= 1 && first <= 7)
            firstWeekday_ = first;
    }
    zone_ = std::make_unique<const Zone>(Zone{std::move(zone)});
}

IcuDeviceCalendar::~IcuDeviceCalendar() = default;

std::unique_ptr<IcuDeviceCalendar> IcuDeviceCalendar::utcCalendar(const std::string& localeId)
{
    return std::make_unique<IcuDeviceCalendar>("Etc/GMT", localeId);
}

double IcuDeviceCalendar::gmtOffset(double unixTime) const
{
    if (!std::isfinite(unixTime))
        return 0;
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // false marks the time as UTC, in milliseconds. A raw offset of 3600000 and a dst of 3600000
    // give 7200 seconds.
    zone_->zone->getOffset(unixTime * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status))
        return 0;
    return (raw + dst) / 1000.0;
}

} // namespace fleet
