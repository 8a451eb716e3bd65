#pragma once

#include "Models/Unit.hpp"
#include "Units/UnitDetails/UnitDetailsModule.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// What the card's time-dependent values are computed against.
struct UnitCardClock {
    double serverTime = 0;
    double gmtOffset = 0;
    std::function<double(double)> dstOffset; // 0 when empty

    // The server's wall-clock time of a Unix time, as a GMT+0 instant.
    double local(double unixTime) const;
};

// The values the small card shows, each derived from one snapshot of the unit, the signed-in
// user's measurement system (none without a user) and the clock. Pure functions; the texts
// use the app language.
namespace unitCard {

bool isImperial(std::optional<MeasureUnitsType> userUnits);

// The position's speed (0 without one), in mph for a US or imperial user (truncated).
std::int64_t speed(const Unit& unit, std::optional<MeasureUnitsType> userUnits);
// The trip's start as the server's wall-clock time; none without a start other than 0.
std::optional<double> tripStartDate(const Unit& unit, const UnitCardClock& clock);
// Whole seconds from the trip's start to the server time; none without a start other than 0.
// A start later than the server time (clocks apart) counts as 0, never as a negative span.
std::optional<std::int64_t> tripDuration(const Unit& unit, const UnitCardClock& clock);
// The number of the trip's formatted distance ("12.3 km" gives "12.3"), in the app language.
std::string tripDistance(const Unit& unit, const Localization& texts);
// The trip's state when it has a start (0 allowed).
std::optional<TripState> tripState(const Unit& unit);
bool isTripStartToday(const Unit& unit, const UnitCardClock& clock);

// Seconds from the last message to the server time; a message later than the server time
// (clocks apart) is 0 seconds old.
std::optional<std::int64_t> lastMessageAge(const Unit& unit, const UnitCardClock& clock);
// "59 SEC", "4 min", "23 h", "1 d" (the words localized).
std::optional<std::string> lastMessageAgeText(std::optional<std::int64_t> age, const Localization& texts);
// The badge colour's name: green under 5 minutes, orange under an hour, red under a day,
// grey from a day; empty (clear) without an age.
std::string lastMessageAgeColorName(std::optional<std::int64_t> age);
// Parking older than a week shows as no state at all.
std::optional<TripState> displayTripState(std::optional<TripState> state, std::optional<std::int64_t> age);

std::optional<std::string> speedText(const Unit& unit, std::int64_t speed, const Localization& texts);
std::string speedMeasure(std::optional<MeasureUnitsType> userUnits, const Localization& texts);
std::optional<std::string> distanceText(std::optional<TripState> displayState, const std::string& tripDistance);
std::string distanceMeasure(std::optional<MeasureUnitsType> userUnits, const Localization& texts);
std::optional<std::vector<UnitCardGeofence>> geofencesInfo(const Unit& unit);

// "2h 5min" under a day, "1d 1h" from a day; digits highlighted.
UnitCardText durationText(std::int64_t seconds, const Localization& texts);
// The distance directly followed by its measure; digits highlighted.
UnitCardText distanceDisplayText(const std::string& distance, const std::string& measure);
// Today's start as its time ("HH:mm", or "hh:mm a" on a 12-hour device), another day's as the
// day of the month (large) and the month's abbreviation (small), at GMT+0 in the language.
UnitCardText startText(double localDate, bool isToday, bool uses12HourClock, const std::string& languageCode);

// Whether two snapshots' geofence lists are the same places in the same order (by id and
// resource; names are not compared). A list and no list differ.
bool sameGeofences(const SharedOptional<std::vector<Geofence>>& a, const SharedOptional<std::vector<Geofence>>& b);

} // namespace unitCard
} // namespace fleet
