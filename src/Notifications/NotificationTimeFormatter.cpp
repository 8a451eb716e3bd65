/*
 * Builds a message's time text from a day title and a clock time, with the words and patterns
 * prepared once in the constructor.
 */
#include "Notifications/NotificationTimeFormatter.hpp"

#include "Platform/Localization.hpp"

namespace fleet {

NotificationTimeFormatter::NotificationTimeFormatter(const Localization& texts, bool uses12HourClock)
    : today_(texts.text("TODAY")), yesterday_(texts.text("YESTERDAY")),
      medium_(mediumDatePattern(texts.languageCode()), texts.languageCode()),
      clock_(uses12HourClock ? "hh:mm a" : "HH:mm", texts.languageCode())
{
}

std::string NotificationTimeFormatter::dayTitle(double localTime, const NotificationClock& clock) const
{
    const double now = clock.shifted(clock.serverTime);
    if (isSameDay(localTime, now))
        return today_;
    // Steps back one day in seconds: a now of 180000 (day 2, 02:00) gives 93600 (day 1, 02:00).
    if (isSameDay(localTime, now - 86400))
        return yesterday_;
    return medium_.string(localTime);
}

std::string NotificationTimeFormatter::formattedTime(const XJNotification& notification,
                                                     const NotificationClock& clock) const
{
    // Shifted once for both parts, because dayTitle expects a local time and must not shift it
    // again.
    const double local = clock.shifted(static_cast<double>(notification.time));
    return dayTitle(local, clock) + ", " + clock_.string(local);
}

} // namespace fleet
