#pragma once

#include "Base/SharedOptional.hpp"
#include "Models/Geofence.hpp"
#include "Models/Item.hpp"
#include "Models/Trip.hpp"
#include "Models/UnitUpdate.hpp"
#include "Models/VideoSettings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class User;

struct Driver {
    std::string id;
    std::string phone;
    std::string name;

    // "id", "ph" and "nm", each required and a string.
    static std::optional<Driver> fromJson(const Json& json);
    friend bool operator==(const Driver&, const Driver&) = default;
};

struct Trailer {
    std::string id;
    std::string name;

    // "id" and "nm", each required and a string.
    static std::optional<Trailer> fromJson(const Json& json);
    friend bool operator==(const Trailer&, const Trailer&) = default;
};

// A tracked object of the platform, typically a vehicle with a tracking device. Screens hold
// snapshots built from the store; two units are equal when their ids are.
class Unit : public Item {
public:
    // The change keys, the names of the stored unit's properties that observers may watch.
    enum class Observed {
        name,
        imageInfo,
        position,
        sensors,
        counter,
        messageParams,
        customProps,
        commands,
        lastAddress,
        lastGeofences,
        ignitionState,
        trip,
    };

    // Every field at its initial value.
    explicit Unit(std::int64_t id);
    Unit(const Unit&) = default;
    Unit& operator=(const Unit&) = default;
    Unit(Unit&&) = default;
    Unit& operator=(Unit&&) = default;

    // Nothing when "id" does not read.
    static std::optional<Unit> fromJson(const Json& json);

    // Applies a full or partial item JSON in place.
    void update(const Json& json) override;
    void apply(const UnitUpdate& update);

    // The unit's last message time, Unix seconds.
    std::optional<double> lastMessageDate() const;
    // The text of the video channel mask custom property, the user's override first.
    std::string videoChannelMask() const;
    std::vector<std::int64_t> enabledVideoChannels() const;
    std::vector<CameraModel> cameras() const;

    // Whether the map marker drawn for `other` (a snapshot of the same unit) must be
    // redrawn for this one. The direction arrow follows the session's server time (whether
    // arrows show at all is the map's switch).
    bool markerDiffers(const Unit& other, double serverTime) const;

    // A copy of the fields the marker and the video screens use; the others initial.
    Unit copy() const;

    bool hasData() const;
    bool isIconRotated() const;
    // The position is more than an hour older than the server time.
    bool isPositionOutdated(double serverTime) const;

    friend bool operator==(const Unit& a, const Unit& b) { return a.id == b.id; }

    std::string name;
    SharedOptional<ItemImage> imageInfo;
    std::optional<Position> position;
    // Shared by the snapshots of one reading: every screen holds its own copy of a unit.
    SharedOptional<std::vector<Sensor>> sensors;
    std::optional<Counter> counter;
    SharedOptional<std::vector<MessageParam>> messageParams;
    SharedOptional<std::vector<CustomProp>> customProps;
    SharedOptional<std::vector<VPProp>> vpProps;
    SharedOptional<std::vector<Command>> commands;
    MeasureUnitsType measureUnits = MeasureUnitsType::si;
    bool isConnected = false;
    std::optional<double> lastUpdateTime;
    std::optional<std::uint64_t> flags;
    SharedOptional<std::vector<Driver>> drivers;
    SharedOptional<std::vector<Trailer>> trailers;
    std::optional<VideoSettings> videoSettings;
    std::uint64_t uacl = 0;
    std::optional<std::int64_t> hw;
    std::optional<std::string> phone;
    std::optional<std::string> phone2;
    std::optional<std::string> uid;
    SharedOptional<std::vector<CustomField>> fields;
    SharedOptional<std::vector<CustomField>> adminFields;
    SharedOptional<std::vector<CustomField>> profileFields;
    std::optional<std::string> lastAddress;
    SharedOptional<std::vector<Geofence>> lastGeofences;
    std::optional<IgnitionState> ignitionState;
    SharedOptional<Trip> trip;
};

template <>
struct RawValues<Unit::Observed> {
    static constexpr std::array<std::string_view, 12> names{
        "name",        "imageInfo", "position",    "sensors",       "counter",       "messageParams",
        "customProps", "commands",  "lastAddress", "lastGeofences", "ignitionState", "trip",
    };
};

} // namespace fleet
