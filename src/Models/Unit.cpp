#include "Unit.hpp"

#include "Platform/TextHelpers.hpp"
#include "Models/User.hpp"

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

namespace {

std::vector<CustomField> readFields(const Json& object)
{
    std::vector<CustomField> fields;
    for (const Json& entry : object)
        if (auto field = CustomField::fromJson(entry))
            fields.push_back(std::move(*field));
    return fields;
}

} // namespace

void Unit::update(const Json& json)
{
    if (auto image = ItemImage::fromJson(json))
        imageInfo = image;
    if (auto nm = json::read(json, "nm", json::text))
        name = *nm;
    if (auto rights = json::read(json, "uacl", readAccessRights))
        uacl = *rights;
    if (const Json* pos = json::objectOf(json, "pos", json::anyValue))
        position = Position::fromJson(*pos);
    if (const Json* cmds = json::member(json, "cmds");
        cmds && cmds->is_array() && std::all_of(cmds->begin(), cmds->end(), json::isObject)) {
        std::vector<Command> read;
        for (const Json& command : *cmds)
            if (auto c = Command::fromJson(command))
                read.push_back(std::move(*c));
        commands = std::move(read);
    }
    if (const Json* prp = json::objectOf(json, "prp", json::anyValue)) {
        std::vector<CustomProp> props;
        for (const auto& [key, value] : prp->items())
            props.push_back({key, json::textForm(value)});
        customProps = std::move(props);
    }
    if (const Json* vp = json::objectOf(json, "vp", json::isInteger)) {
        std::vector<VPProp> props;
        for (const auto& [key, value] : vp->items())
            props.push_back({key, *json::int64(value)});
        vpProps = std::move(props);
    }
    if (const Json* sens = json::objectOf(json, "sens", json::isObject)) {
        std::vector<Sensor> read;
        for (const auto& [key, value] : sens->items())
            if (auto sensor = Sensor::fromEntry(key, value))
                read.push_back(std::move(*sensor));
        sensors = std::move(read);
    }
    if (const Json* prms = json::objectOf(json, "prms", json::isObject)) {
        std::vector<MessageParam> read;
        for (const auto& [key, value] : prms->items())
            read.push_back(MessageParam::fromEntry(key, value));
        messageParams = std::move(read);
    }
    Counter counters{json::read(json, "cnm", json::number), json::read(json, "cneh", json::number),
                     json::read(json, "cnkb", json::number)};
    if (counters.distance || counters.engineHours || counters.gprsTrafficKBs)
        counter = counters;
    if (auto hardware = json::read(json, "hw", json::int64))
        hw = hardware;
    if (auto ph = json::read(json, "ph", json::text))
        phone = ph;
    if (auto ph2 = json::read(json, "ph2", json::text))
        phone2 = ph2;
    if (auto id = json::read(json, "uid", json::text))
        uid = id;
    if (const Json* flds = json::objectOf(json, "flds", json::anyValue))
        fields = readFields(*flds);
    if (const Json* aflds = json::objectOf(json, "aflds", json::anyValue))
        adminFields = readFields(*aflds);
    if (auto mu = json::read(json, "mu", readMeasureUnits))
        measureUnits = *mu;
    if (auto connected = json::read(json, "netconn", json::boolean))
        isConnected = *connected;
}

std::optional<double> Unit::lastMessageDate() const
{
    double positionTime = position && position->time ? *position->time : 0;
    if (!lastUpdateTime)
        return positionTime > 0 ? std::optional(positionTime) : std::nullopt;
    double latest = std::max(positionTime, *lastUpdateTime);
    return latest == 0 ? std::nullopt : std::optional(latest);
}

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

std::vector<std::int64_t> Unit::enabledVideoChannels() const
{
    std::vector<std::int64_t> channels;
    if (videoSettings)
        for (const auto& entry : videoSettings->settings)
            if (entry.flags & 1)
                channels.push_back(entry.channel);
    return channels;
}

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

bool showsDirection(const Unit& unit, const User* sessionUser, double serverTime)
{
    return sessionUser && sessionUser->isShowDirection() && isMoving(unit) && !unit.isPositionOutdated(serverTime);
}

} // namespace

bool Unit::markerDiffers(const Unit& other, const User* sessionUser, double serverTime) const
{
    auto latitude = [](const Unit& unit) { return unit.position ? unit.position->latitude : 0; };
    auto longitude = [](const Unit& unit) { return unit.position ? unit.position->longitude : 0; };
    return name != other.name || courseInRadians(*this) != courseInRadians(other) ||
           latitude(*this) != latitude(other) || longitude(*this) != longitude(other) ||
           isIconRotated() != other.isIconRotated() || isMoving(*this) != isMoving(other) ||
           showsDirection(*this, sessionUser, serverTime) != showsDirection(other, sessionUser, serverTime);
}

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

bool Unit::hasData() const
{
    return (position && position->time) || (lastAddress && !lastAddress->empty()) ||
           (trip && trip->timeFrom.value_or(0) != 0) || lastUpdateTime;
}

bool Unit::isIconRotated() const
{
    if (customProps)
        for (const CustomProp& prop : *customProps)
            if (prop.name == "img_rot")
                return boolValue(prop.value);
    return false;
}

bool Unit::isPositionOutdated(double serverTime) const
{
    return position && position->time && serverTime - *position->time > 3600;
}

} // namespace fleet
