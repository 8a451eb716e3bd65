/*
 * Merges decoded item data into a unit and derives from its fields what the map marker and the
 * video screens need. JSON goes through UnitUpdate::decode to apply, which overwrites only what
 * the update carries. Drivers, trailers, video settings, last address and geofences, ignition and
 * trip are not touched there and must be set by other code. The derived answers are computed
 * afresh on each call, and nothing here locks.
 */
#include "Unit.hpp"

#include "Models/User.hpp"
#include "Platform/TextHelpers.hpp"

#include <algorithm>
#include <numbers>

namespace fleet {

std::optional<Driver> Driver::fromJson(const Json& json)
{
    auto id = json::read(json, "id", json::text);
    auto phone = json::read(json, "ph", json::text);
    auto name = json::read(json, "nm", json::text);
    if (!id || !phone || !name)
        return std::nullopt;
    return Driver{*id, *phone, *name};
}

std::optional<Trailer> Trailer::fromJson(const Json& json)
{
    auto id = json::read(json, "id", json::text);
    auto name = json::read(json, "nm", json::text);
    if (!id || !name)
        return std::nullopt;
    return Trailer{*id, *name};
}

Unit::Unit(std::int64_t id) : Item(id) {}

std::optional<Unit> Unit::fromJson(const Json& json)
{
    return build<Unit>(json);
}

void Unit::update(const Json& json)
{
    apply(UnitUpdate::decode(json));
}

// A part the update leaves empty keeps its current value, so partial updates can be applied one
// after another. The order of the steps matters where a full list and a single change concern the
// same field.
void Unit::apply(const UnitUpdate& update)
{
    if (update.image)
        imageInfo = update.image;
    if (update.name)
        name = *update.name;
    if (update.accessRights)
        uacl = *update.accessRights;
    if (update.flags)
        flags = update.flags;
    if (update.lastUpdateTime)
        lastUpdateTime = update.lastUpdateTime;
    // A snapshot shows no position rather than one that the data says is no longer valid.
    if (update.positionGiven)
        position = update.position;
    else if (update.lastMessagePosition)
        position = update.lastMessagePosition;
    if (update.commands)
        commands = update.commands;
    if (update.customProps)
        customProps = update.customProps;
    // Merges by name after any full list has been taken, so the changes win over it. Changed
    // properties move to the end: a=1, b=2 with the change a=5 becomes b=2, a=5.
    if (update.changedCustomProps) {
        std::vector<CustomProp> props;
        for (auto& prop : customProps.value_or(std::vector<CustomProp>{}))
            if (std::none_of(update.changedCustomProps->begin(), update.changedCustomProps->end(),
                             [&](const CustomProp& changed) { return changed.name == prop.name; }))
                props.push_back(std::move(prop));
        props.insert(props.end(), update.changedCustomProps->begin(), update.changedCustomProps->end());
        customProps = std::move(props);
    }
    if (update.vpProps)
        vpProps = update.vpProps;
    // Removes the sensor with this sequence number, then appends the new one if there is one; a
    // change without a sensor is a deletion. A unit without sensors ends up with a list, possibly
    // empty.
    if (const auto& change = update.changedSensor) {
        std::vector<Sensor> kept;
        for (auto& sensor : sensors.value_or(std::vector<Sensor>{}))
            if (sensor.sequenceNumber != change->sequenceNumber)
                kept.push_back(std::move(sensor));
        if (change->sensor)
            kept.push_back(*change->sensor);
        sensors = std::move(kept);
    }
    // Comes after the single change, so a full sensor list in the same update replaces its result.
    if (update.sensors)
        sensors = update.sensors;
    if (update.messageParams)
        messageParams = update.messageParams;
    // A snapshot takes the counters as sent; the stored record keeps those left out.
    if (update.hasCounter())
        counter = update.counter;
    if (update.hw)
        hw = update.hw;
    if (update.phone)
        phone = update.phone;
    if (update.phone2)
        phone2 = update.phone2;
    if (update.uid)
        uid = update.uid;
    if (update.fields)
        fields = update.fields;
    if (update.adminFields)
        adminFields = update.adminFields;
    if (update.profileFields)
        profileFields = update.profileFields;
    if (update.measureUnits)
        measureUnits = *update.measureUnits;
    if (update.isConnected)
        isConnected = *update.isConnected;
}

// Takes the later of the position's time and the last update time, and treats 0 as no time. A
// position at 500 with an update at 400 gives 500; with both at 0 there is no date.
std::optional<double> Unit::lastMessageDate() const
{
    double positionTime = position && position->time ? *position->time : 0;
    if (!lastUpdateTime)
        return positionTime > 0 ? std::optional(positionTime) : std::nullopt;
    double latest = std::max(positionTime, *lastUpdateTime);
    return latest == 0 ? std::nullopt : std::optional(latest);
}

// A property whose value reads as zero is passed over, so an override of 0 does not hide the
// general mask: with a mask of 5 the result is 5.
std::string Unit::videoChannelMask() const
{
    if (!customProps)
        return "";
    for (const char* key : {"video_channel_mask_user_override", "video_channel_mask"})
        for (const CustomProp& prop : *customProps)
            if (prop.name == key && intValue(prop.value) != 0)
                return prop.value;
    return "";
}

// Bit 1 of the flags marks a channel as enabled, so flags 1 and 3 are listed and flags 2 is not.
// Without video settings the list is empty.
std::vector<std::int64_t> Unit::enabledVideoChannels() const
{
    std::vector<std::int64_t> channels;
    if (videoSettings)
        for (const auto& entry : videoSettings->settings)
            if (entry.flags & 1)
                channels.push_back(entry.channel);
    return channels;
}

// Selects the same channels as enabledVideoChannels; bit 2 is only passed on to the model and does
// not affect the selection.
std::vector<CameraModel> Unit::cameras() const
{
    std::vector<CameraModel> cameras;
    if (videoSettings)
        for (const auto& entry : videoSettings->settings)
            if (entry.flags & 1)
                cameras.push_back({entry.channel, entry.name, (entry.flags & 2) != 0, entry.name});
    return cameras;
}

namespace {

// A missing position or a negative course counts as 0, the same as a course of 0 degrees; 90
// degrees gives pi/2.
double courseInRadians(const Unit& unit)
{
    if (!unit.position || unit.position->course < 0)
        return 0;
    return static_cast<double>(unit.position->course) * std::numbers::pi / 180;
}

bool isMoving(const Unit& unit)
{
    return unit.position && unit.position->speed > 0;
}

// Depends on the server time as well as the speed, so the answer for an unchanged snapshot can
// turn false as time passes.
bool showsDirection(const Unit& unit, double serverTime)
{
    return isMoving(unit) && !unit.isPositionOutdated(serverTime);
}

} // namespace

// Both units are judged at the same server time. A missing position compares as latitude and
// longitude 0, so two units without one do not differ by place.
bool Unit::markerDiffers(const Unit& other, double serverTime) const
{
    auto latitude = [](const Unit& unit) { return unit.position ? unit.position->latitude : 0; };
    auto longitude = [](const Unit& unit) { return unit.position ? unit.position->longitude : 0; };
    return name != other.name || courseInRadians(*this) != courseInRadians(other) ||
           latitude(*this) != latitude(other) || longitude(*this) != longitude(other) ||
           isIconRotated() != other.isIconRotated() || isMoving(*this) != isMoving(other) ||
           showsDirection(*this, serverTime) != showsDirection(other, serverTime);
}

// Fields are listed by hand: a new field stays at its initial value in the copy until it is added
// here. Use the copy constructor for a complete copy.
Unit Unit::copy() const
{
    Unit copy(id);
    copy.name = name;
    copy.imageInfo = imageInfo;
    copy.position = position;
    copy.sensors = sensors;
    copy.counter = counter;
    copy.messageParams = messageParams;
    copy.customProps = customProps;
    copy.vpProps = vpProps;
    copy.commands = commands;
    copy.uacl = uacl;
    copy.measureUnits = measureUnits;
    copy.isConnected = isConnected;
    copy.lastUpdateTime = lastUpdateTime;
    copy.flags = flags;
    copy.drivers = drivers;
    copy.trailers = trailers;
    return copy;
}

// Any one source is enough: a timed position, a non-empty address, a trip with a nonzero start, or
// a last update time.
bool Unit::hasData() const
{
    return (position && position->time) || (lastAddress && !lastAddress->empty()) ||
           (trip && trip->timeFrom.value_or(0) != 0) || lastUpdateTime;
}

// The first "img_rot" property decides, and later ones of that name are not read.
bool Unit::isIconRotated() const
{
    if (customProps)
        for (const CustomProp& prop : *customProps)
            if (prop.name == "img_rot")
                return boolValue(prop.value);
    return false;
}

// Exactly 3600 seconds is not yet outdated. Without a position or its time the answer is false, so
// a moving unit whose position has no time still shows its direction.
bool Unit::isPositionOutdated(double serverTime) const
{
    return position && position->time && serverTime - *position->time > 3600;
}

} // namespace fleet
