/*
 * Computes the values of a unit's card from the unit, a clock and the user's measure units, then
 * turns them into display texts and colour names. The functions keep no state, and a missing input
 * mostly travels on as nullopt or an empty text, so that the card can leave that part out. Ages
 * and durations are differences of plain Unix times; only dates to be shown or compared by day go
 * through the clock's local time. Speed, age and trip state are computed first and handed to the
 * functions that format them.
 */
#include "Units/UnitDetails/UnitCardValues.hpp"

#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"

#include <cmath>

namespace fleet {

// The daylight offset is looked up for the given time and not for now, so a date from another
// season gets its own offset. Without a dstOffset function it counts as 0.
double UnitCardClock::local(double unixTime) const
{
    return unixTime + gmtOffset + (dstOffset ? dstOffset(unixTime) : 0.0);
}

namespace unitCard {
namespace {

constexpr double kilometresPerMile = 1.609344;
constexpr std::int64_t secondsPerDay = 86400;

// Cuts a local time to its midnight: 100000 - 13600 = 86400. This holds for times from 1970 on, as
// fmod keeps the sign of a negative one.
double dayStart(double t)
{
    return t - std::fmod(t, static_cast<double>(secondsPerDay));
}

// A start of 0 counts as no start. The callers rely on this check before they dereference the trip
// and its timeFrom.
bool hasStart(const Unit& unit)
{
    return unit.trip && unit.trip->timeFrom && *unit.trip->timeFrom != 0;
}

std::string trimmed(std::string text)
{
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

// Unknown units count as metric here, though speedMeasure and distanceMeasure then show no label.
bool isImperial(std::optional<MeasureUnitsType> userUnits)
{
    return userUnits == MeasureUnitsType::us || userUnits == MeasureUnitsType::ip;
}

// The position's speed is taken as km/h, and 0 stands in for a missing position. Miles are cut and
// not rounded: 100 / 1.609344 = 62.1 gives 62, and 1 gives 0.
std::int64_t speed(const Unit& unit, std::optional<MeasureUnitsType> userUnits)
{
    const std::int64_t speed = unit.position ? unit.position->speed : 0;
    if (isImperial(userUnits))
        return static_cast<std::int64_t>(std::trunc(static_cast<double>(speed) / kilometresPerMile));
    return speed;
}

std::optional<double> tripStartDate(const Unit& unit, const UnitCardClock& clock)
{
    if (!hasStart(unit))
        return std::nullopt;
    return clock.local(static_cast<double>(*unit.trip->timeFrom));
}

std::optional<std::int64_t> tripDuration(const Unit& unit, const UnitCardClock& clock)
{
    if (!hasStart(unit))
        return std::nullopt;
    const std::int64_t now = static_cast<std::int64_t>(std::trunc(clock.serverTime));
    // The start can lie ahead of the server time, so a negative duration is raised to 0.
    return std::max<std::int64_t>(0, now - *unit.trip->timeFrom);
}

// Keeps the first word of the formatted distance, without its unit: " 12.5 km" gives "12.5". The
// unit shown comes from distanceMeasure instead.
std::string tripDistance(const Unit& unit, const Localization& texts)
{
    if (!unit.trip || !unit.trip->formatDistance)
        return {};
    const std::string& text = *unit.trip->formatDistance;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto end = text.find(' ', first);
    return localizedNumber(text.substr(first, end == std::string::npos ? std::string::npos : end - first),
                           texts.languageCode());
}

// Needs only a timeFrom that is present, so a start of 0, which hasStart refuses, still gives a
// state.
std::optional<TripState> tripState(const Unit& unit)
{
    if (!unit.trip || !unit.trip->timeFrom)
        return std::nullopt;
    return unit.trip->state;
}

bool isTripStartToday(const Unit& unit, const UnitCardClock& clock)
{
    const auto start = tripStartDate(unit, clock);
    if (!start)
        return false;
    // Both sides must be local before the cut. With an offset of 10800, a start at 72000 and a
    // server time of 82800 share a UTC day, but become 82800 and 93600, which fall on different
    // local days.
    return dayStart(*start) == dayStart(clock.local(clock.serverTime));
}

std::optional<std::int64_t> lastMessageAge(const Unit& unit, const UnitCardClock& clock)
{
    const auto date = unit.lastMessageDate();
    if (!date)
        return std::nullopt;
    const double age = std::trunc(clock.serverTime - *date);
    // A message dated ahead of the server time has age 0, not a negative one.
    return age > 0 ? static_cast<std::int64_t>(age) : 0;
}

std::optional<std::string> lastMessageAgeText(std::optional<std::int64_t> age, const Localization& texts)
{
    if (!age)
        return std::nullopt;
    const std::int64_t seconds = std::max<std::int64_t>(0, *age);
    // Divisions below round down, so 7199 seconds read as 1 hour and 90000 as 1 day.
    auto text = [&texts](std::int64_t number, const char* key) {
        return localizedString(number, texts.languageCode()) + " " + texts.text(key);
    };
    if (seconds < 60)
        return text(seconds, "SEC");
    if (seconds < 3600)
        return text(seconds / 60, "min");
    if (seconds < secondsPerDay)
        return text(seconds / 3600, "h");
    return text(seconds / secondsPerDay, "d");
}

// Each bound belongs to the older colour: 299 is green, 300 orange, 3600 red and 86400 gray.
std::string lastMessageAgeColorName(std::optional<std::int64_t> age)
{
    if (!age)
        return {};
    if (*age < 300)
        return "light_green_1";
    if (*age < 3600)
        return "light_orange_1";
    if (*age < secondsPerDay)
        return "light_red_1";
    return "light_gray_1";
}

std::optional<TripState> displayTripState(std::optional<TripState> state, std::optional<std::int64_t> age)
{
    // From 604800 seconds without a message, parking is no longer shown as a state. With no known
    // age the state stays.
    if (state == TripState::parking && age && *age >= 7 * secondsPerDay)
        return std::nullopt;
    return state;
}

std::optional<std::string> speedText(const Unit& unit, std::int64_t speed, const Localization& texts)
{
    // A unit without a trip shows a speed only from 1 up; with a trip a 0 is shown too, unless it
    // is parking. The number is not converted here.
    if (!unit.trip)
        return speed < 1 ? std::nullopt : std::optional(localizedString(speed, texts.languageCode()));
    if (unit.trip->state == TripState::parking)
        return std::nullopt;
    return localizedString(speed, texts.languageCode());
}

std::string speedMeasure(std::optional<MeasureUnitsType> userUnits, const Localization& texts)
{
    if (!userUnits)
        return {};
    return texts.text(isImperial(userUnits) ? "MPH" : "KMH");
}

// An empty tripDistance is passed on as an empty text, which differs from the nullopt of the other
// states.
std::optional<std::string> distanceText(std::optional<TripState> displayState, const std::string& tripDistance)
{
    if (displayState == TripState::trip || displayState == TripState::stop)
        return tripDistance;
    return std::nullopt;
}

std::string distanceMeasure(std::optional<MeasureUnitsType> userUnits, const Localization& texts)
{
    if (!userUnits)
        return {};
    return texts.text(isImperial(userUnits) ? "MP" : "km");
}

std::optional<std::vector<UnitCardGeofence>> geofencesInfo(const Unit& unit)
{
    // Geofences that are not known give nullopt, while a known empty list gives an empty vector.
    if (!unit.lastGeofences)
        return std::nullopt;
    std::vector<UnitCardGeofence> info;
    info.reserve(unit.lastGeofences->size());
    for (const Geofence& geofence : *unit.lastGeofences)
        info.push_back({geofence.name, geofence.color});
    return info;
}

UnitCardText durationText(std::int64_t seconds, const Localization& texts)
{
    seconds = std::max<std::int64_t>(0, seconds);
    std::string text;
    // Two units are shown and the rest is cut: 9000 gives 2 hours and 9000 % 3600 / 60 = 30
    // minutes, 90000 gives 1 day and 1 hour, and 59 gives zeros.
    if (seconds < secondsPerDay)
        text = std::to_string(seconds / 3600) + texts.text("h") + " " + std::to_string(seconds % 3600 / 60) +
               texts.text("min");
    else
        text = std::to_string(seconds / secondsPerDay) + texts.text("d") + " " +
               std::to_string(seconds % secondsPerDay / 3600) + texts.text("h");
    return highlightedPieces(text, {HighlightElement::number});
}

UnitCardText distanceDisplayText(const std::string& distance, const std::string& measure)
{
    return highlightedPieces(distance + measure, {HighlightElement::number});
}

// `localDate` is already shifted to local time, as tripStartDate returns it. A start today shows
// its time, any other its day and month.
UnitCardText startText(double localDate, bool isToday, bool uses12HourClock, const std::string& languageCode)
{
    const std::string language = languageCode.empty() ? "en" : languageCode;
    if (isToday) {
        const std::string time = dateString(localDate, uses12HourClock ? "hh:mm a" : "HH:mm", language);
        return highlightedPieces(time, {HighlightElement::number, HighlightElement::symbol});
    }
    std::string day = dateString(localDate, "dd", language);
    const std::string month = dateString(localDate, "MMM", language);
    // Takes the month's name out of the day text, should it be there, so that it does not appear
    // twice. The check for an empty month is vital: find would match an empty text each time,
    // erase would remove nothing and the loop would never end.
    if (!month.empty())
        for (auto at = day.find(month); at != std::string::npos; at = day.find(month))
            day.erase(at, month.size());
    day = trimmed(std::move(day));
    UnitCardText text{{day, true}};
    if (!month.empty())
        text.push_back({" " + month, false});
    return text;
}

// Compares identity only, by id together with resourceId and in order: a new name or colour goes
// unnoticed, while the same geofences in another order count as different. Two missing lists are
// equal, but a missing and an empty one are not.
bool sameGeofences(const SharedOptional<std::vector<Geofence>>& a, const SharedOptional<std::vector<Geofence>>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->size() != b->size())
        return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if ((*a)[i].id != (*b)[i].id || (*a)[i].resourceId != (*b)[i].resourceId)
            return false;
    return true;
}

} // namespace unitCard
} // namespace fleet
