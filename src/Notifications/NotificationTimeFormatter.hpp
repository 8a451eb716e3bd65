#pragma once

#include "Models/XJNotification.hpp"
#include "Platform/DateFormatting.hpp"

#include <functional>
#include <string>

namespace fleet {

class Localization;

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
