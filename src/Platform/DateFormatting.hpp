#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fleet {

class Localization;

// What a message's time is shown against: the server's time now and the user's time zone.
struct NotificationClock {
    // The session's server time, Unix seconds.
    double serverTime = 0;
    // The user's offset from GMT, seconds.
    double gmtOffset = 0;
    // The daylight-saving shift at a time, seconds; none when empty.
    std::function<double(double unixTime)> dstOffset;

    // A server time as the user's local time, to be written at GMT+0.
    double shifted(double unixTime) const { return unixTime + gmtOffset + (dstOffset ? dstOffset(unixTime) : 0); }
};

// The device's own offset from GMT now, in seconds: the offset times are shown at until the
// user's time zone is known. A time is formatted at GMT+0 after that offset is added to it.
double deviceGmtOffset();

// The time (seconds since 1970-01-01 00:00:00 UTC) written with a date pattern of Unicode
// Technical Standard #35 ("dd.MM.yyyy", "hh:mm a") at GMT+0 in the given locale ("en" or the
// app language code, `Localization::languageCode()`).
std::string dateString(double unixTime, std::string_view format, std::string_view localeIdentifier);

// One date pattern in one locale at GMT+0, made once for many times (dateString makes one
// per call). Used from one thread at a time.
class DateFormatter {
public:
    DateFormatter(std::string_view format, std::string_view localeIdentifier);
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;
    // Empty when the pattern or the locale could not be used.
    std::string string(double unixTime) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The locale's pattern of a medium-style date without a time ("MMM d, y" in "en"), for a
// DateFormatter; "d MMM y" when the locale gives none.
std::string mediumDatePattern(std::string_view localeIdentifier);

// The locale's pattern of the hour alone in its usual 12- or 24-hour form (the skeleton "j":
// "h a" in "en", "HH" in "ru"); empty when the locale gives none.
std::string hourPattern(std::string_view localeIdentifier);

// Whether both times fall on one calendar day at GMT+0.
bool isSameDay(double firstUnixTime, double secondUnixTime);

// Whether the device's locale (not the app language) writes times with a day period.
bool uses12HourClock();

// The unit words of durationString.
struct DurationWords {
    std::string hours;
    std::string minutes;
    std::string seconds;
};

// A duration in hours and minutes ("1h 2min"), minutes alone under an hour ("2min") and
// seconds alone under a minute ("5s"); seconds never show beside minutes. "0" and the
// seconds word when the number cannot be written.
std::string durationString(double seconds, const DurationWords& words);

// The same with the unit words of the texts' language (the keys "h", "min" and "s").
std::string durationString(double seconds, const Localization& texts);

// One leading "0" removed from a text of two or more characters ("05" to "5", "00" to "0").
std::string stripLeadingZero(std::string_view text);

} // namespace fleet
