#pragma once

#include "Base/Json.hpp"
#include "Models/Geofence.hpp"
#include "Models/Trip.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fleet {

// One loaded stretch of a unit's history: trips and parkings, fuel-level events, ignition
// intervals, speedings, counter intervals and notifications, with the neighbouring trips
// that the edges of a day need. A plain value; it has one way in, decoding its JSON object,
// and the loading fills the members that the server does not send in memory.
struct HistoryModel {
    struct Address {
        std::optional<std::vector<Geofence>> geofences;
        std::optional<std::string> address;
    };

    // One end of an interval: time in Unix seconds, x the longitude, y the latitude.
    struct TimeAndCoordinate {
        double t = 0;
        double x = 0;
        double y = 0;
        std::optional<Address> address;
    };

    struct Speeding {
        struct Format {
            std::string limit;
            std::string max_speed;
            std::string last_speed;
        };
        TimeAndCoordinate to;
        TimeAndCoordinate from;
        std::int64_t f = 0;
        double m = 0;
        std::int64_t limit = 0;
        std::int64_t max_speed = 0;
        std::int64_t last_speed = 0;
        Format format;
        std::optional<std::string> track;
    };

    struct Ignition {
        enum class State {
            on,
            off
        };
        // The JSON key is "id".
        std::int64_t sensorId = 0;
        TimeAndCoordinate to;
        TimeAndCoordinate from;
        double hours = 0;
        State state = State::on;
        std::optional<std::string> name;
    };

    // A trip or a parking (by `state`).
    struct Trip {
        struct Format {
            std::string avg_speed;
            std::string distance;
        };
        std::int64_t altitude = 0;
        std::int64_t avg_speed = 0;
        std::int64_t course = 0;
        std::int64_t curr_speed = 0;
        std::int64_t distance = 0;
        std::int64_t f = 0;
        Format format;
        std::optional<std::string> track;
        std::optional<double> consumption;
        std::optional<std::vector<Speeding>> speedings;
        std::optional<Ignition> ignition;
        // Not in JSON; every decoded or made trip starts with true.
        bool isShowDuration = true;
        TimeAndCoordinate to;
        TimeAndCoordinate from;
        TripState state = TripState::parking;
        double m = 0;
        std::int64_t max_speed = 0;
        std::uint64_t odometer = 0;
    };

    // A fuel-level event of one fuel sensor.
    struct Lls {
        struct Format {
            std::optional<std::string> custom_value;
            std::string filled;
            std::string theft;
            std::string value;
        };
        std::int64_t id = 0;
        std::int64_t f = 0;
        double filled = 0;
        Format format;
        TimeAndCoordinate to;
        TimeAndCoordinate from;
        std::optional<double> latDiff;
        std::optional<double> lonDiff;
        double m = 0;
        double timeDiff = 0;
        double value = 0;
    };

    struct Counter {
        struct Format {
            std::string mileage;
            // A number, not a text. The JSON key is "engine_hours".
            double engineHours = 0;
        };
        TimeAndCoordinate to;
        TimeAndCoordinate from;
        // The JSON key is "engine_hours".
        double engineHours = 0;
        Format format;
        std::int64_t mileage = 0;
    };

    struct NotificationEvent {
        double timeInterval = 0;
        std::string avlTriggerTypeString;
        std::optional<std::string> text{};
        std::optional<double> longitude{};
        std::optional<double> latitude{};
        std::optional<std::int64_t> registrationTime{};
        std::optional<std::int64_t> mask{};
        std::optional<std::string> messageType{};

        // From one raw message of the unit's message list: needs a numeric "t" and an
        // object "p" with a text "avl_trigger_type"; other keys only fill optional members
        // when they have the right kind.
        static std::optional<NotificationEvent> fromMessage(const Json& message);

        // The images of the event: its row at rest, its row when selected, its map pin. A
        // trigger without images of its own, or whose image `hasImage` does not find, gets
        // the default image of the same form.
        enum class ImageForm {
            normal,
            active,
            pin
        };
        std::string iconName(ImageForm form, const std::function<bool(std::string_view)>& hasImage) const;
    };

    std::uint64_t id = 0;
    std::optional<std::vector<Trip>> trips;
    std::optional<std::vector<Trip>> tripsInDay;
    std::optional<std::vector<Lls>> lls;
    std::optional<std::vector<Ignition>> ignition;
    std::optional<std::vector<Counter>> counters;
    std::optional<Trip> lastTrip;
    std::optional<Trip> lastTripOfPreviousDay;
    std::optional<Ignition> lastIgnitionOfPreviousDay;
    std::optional<Trip> firstTripOfNextDay;
    std::optional<std::vector<Speeding>> speedings;
    std::optional<std::vector<NotificationEvent>> notificationEvents;

    // Strict: members in their declared order, required ones present and not null, no
    // conversion between kinds, integers only from integral numbers in range; the first
    // failure fails the whole record. Keys a type does not list are skipped.
    using Decoded = std::variant<HistoryModel, json::DecodingFailure>;
    static Decoded decode(const Json& value);
    // From the UTF-8 bytes of one JSON object; text that is not JSON is a wrong-type failure.
    static Decoded decode(std::string_view utf8);

    // From the server's type tables as they lie, without gathering them into one object:
    // the record, or the failure, that `decode` gives for {"id": id, name: list, …}, where
    // each list is the name's table flattened (its arrays in member order, each record's
    // "id" replaced by its group's name, or dropped when the name is no decimal integer).
    // A name without a table in `tables` reads as absent.
    static Decoded decodeTables(const Json& tables, const std::vector<std::string>& names, std::uint64_t id);

    // What one interval's record has in place of its trips table: its first trip, given the
    // fuel it used when known and, when `speedings` is set, that table as its speedings.
    struct IntervalTrip {
        std::optional<double> consumption;
        const Json* speedings = nullptr;
    };
    // As decodeTables, with "trips" the one trip `firstTrip` (a record of the trips table).
    static Decoded decodeInterval(const Json& tables, const std::vector<std::string>& names, std::uint64_t id,
                                  const Json& firstTrip, const IntervalTrip& interval);

    // Equal and ordered by `id` alone.
    friend bool operator==(const HistoryModel& a, const HistoryModel& b) { return a.id == b.id; }
    friend bool operator<(const HistoryModel& a, const HistoryModel& b) { return a.id < b.id; }
};

// The record of a decoding, or nothing (the failure goes no further than the reader).
inline const HistoryModel* decodedModel(const HistoryModel::Decoded& decoded)
{
    return std::get_if<HistoryModel>(&decoded);
}

} // namespace fleet
