#pragma once

#include "Models/XJNotification.hpp"
#include "Platform/DateFormatting.hpp"

#include <functional>
#include <string>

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

// The time text of received messages, as the list rows and the details show it: "TODAY",
// "YESTERDAY" or a medium-style date in the app language, ", " and the clock time ("hh:mm a"
// on a device that uses a 12-hour clock, else "HH:mm"), all in the user's server time. One
// formatter serves every row of a list; it is used from one thread at a time.
class NotificationTimeFormatter {
public:
    NotificationTimeFormatter(const Localization& texts, bool uses12HourClock);

    std::string formattedTime(const XJNotification& notification, const NotificationClock& clock) const;
    // The day of a local time (already shifted): "TODAY", "YESTERDAY" or the medium date.
    std::string dayTitle(double localTime, const NotificationClock& clock) const;

private:
    std::string today_;
    std::string yesterday_;
    DateFormatter medium_;
    DateFormatter clock_;
};

} // namespace fleet
