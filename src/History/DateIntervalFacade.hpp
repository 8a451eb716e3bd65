#pragma once

#include "HistoryContext.hpp"

#include <optional>
#include <string>
#include <utility>

namespace fleet {

class DeviceCalendar;

// The texts of a chosen period, for the screens that show one.
struct DateIntervalViewModel {
    std::string startDate;
    std::string startTime;
    std::string endDate;
    std::string endTime;
};

// A period preset as its start and end, counted from the server's current time. Both are
// server-local times written as if they were GMT times (offset and daylight-saving shift
// added), so a formatter fixed to GMT+0 shows the user's wall clock; days step by 86,400 s.
class DateIntervalFacade {
public:
    enum class Preset {
        today = 0,
        yesterday = 1,
        previousWeek = 2,
        previousMonth = 3
    };

    // Weeks and months are those of the server-local calendar, weeks starting on the
    // device's first weekday.
    static std::pair<double, double> dateInterval(Preset preset, const HistoryContext& context,
                                                  const DeviceCalendar& device);
    // The preset of a raw value 0 to 3; none otherwise.
    static std::optional<Preset> preset(int rawValue);
};

} // namespace fleet
