#include "Storage/RlmUnit.hpp"

#include "Storage/RlmChildren.hpp"
#include "Storage/RlmGeofence.hpp"

#include <algorithm>

namespace fleet {
namespace {

template <class T, class Convert>
Json storedList(const std::optional<std::vector<T>>& values, Convert convert)
{
    return values ? listOf(*values, convert) : Json::array();
}

template <class Convert>
auto optionalList(const Json& stored, Convert convert) -> std::optional<std::vector<decltype(convert(stored))>>
{
    auto values = valuesOf(stored, convert);
    if (values.empty())
        return std::nullopt;
    return values;
}

template <class T>
Json storedPart(const std::optional<T>& value, Json (*convert)(const T&))
{
    return value ? convert(*value) : Json(nullptr);
}


// Moves every element of a stored list to the replaced children and empties the list.
void replaceAll(Json& list, const char* className, ReplacedChildren& replaced)
{
    if (list.is_array())
        for (Json& element : list)
            replaced.push_back({className, std::move(element)});
    list = Json::array();
}

// Replaces a stored part (position, counter, icon) and lists the old one.
void replacePart(Json& part, Json value, const char* className, ReplacedChildren& replaced)
{
    if (part.is_object())
        replaced.push_back({className, std::move(part)});
    part = std::move(value);
}

void updatePosition(Json& stored, const Json& pos, ReplacedChildren& replaced)
{
    if (!pos.is_object())
        return;
    if (auto position = Position::fromJson(pos))
        replacePart(stored["position"], RlmPosition::init(*position), "RlmPosition", replaced);
}

void updateFields(Json& list, const Json& data, const char* key, ReplacedChildren& replaced)
{
    const Json* fields = json::member(data, key);
    if (!fields || !fields->is_object())
        return;
    replaceAll(list, "RlmCustomField", replaced);
    for (const Json& entry : *fields)
        if (entry.is_object())
            if (auto field = CustomField::fromJson(entry))
                list.push_back(RlmCustomField::init(*field));
}

} // namespace

NewObject RlmUnit::init(const Unit& unit)
{
    std::optional<std::int64_t> flags;
    if (unit.flags)
        flags = storedUnsigned(*unit.flags);
    Json props{
        {"id", unit.id},
        {"name", unit.name},
        {"imageInfo", storedPart(unit.imageInfo, RlmItemImage::init)},
        {"position", storedPart(unit.position, RlmPosition::init)},
        {"counter", storedPart(unit.counter, RlmCounter::init)},
        {"drivers", storedList(unit.drivers, RlmDriver::init)},
        {"trailers", storedList(unit.trailers, RlmTrailer::init)},
        {"sensors", storedList(unit.sensors, RlmSensor::init)},
        {"messageParams", storedList(unit.messageParams, RlmMessageParam::init)},
        {"customProps", unit.customProps ? storedCustomProps(*unit.customProps) : Json::array()},
        {"vpProps", storedList(unit.vpProps, RlmVPProp::init)},
        {"commands", storedList(unit.commands, RlmCommand::init)},
        {"uacl", storedAccessRights(unit.uacl)},
        {"trip", storedPart(unit.trip, RlmTrip::init)},
        {"ignitionState", nullptr},
        {"lastAddress", storedOptional(unit.lastAddress)},
        {"hwType", storedOptional(unit.hw)},
        {"phone", storedOptional(unit.phone)},
        {"phone2", storedOptional(unit.phone2)},
        {"uid", storedOptional(unit.uid)},
        {"fields", Json::array()},
        {"adminFields", Json::array()},
        {"profileFields", Json::array()},
        {"measureUnits", static_cast<int>(unit.measureUnits)},
        {"isConnected", unit.isConnected},
        {"lastUpdateTime", storedOptional(unit.lastUpdateTime)},
        {"flags", storedOptional(flags)},
    };
    std::vector<NewObject> lastGeofences;
    if (unit.lastGeofences)
        for (const auto& geofence : *unit.lastGeofences)
            lastGeofences.push_back(RlmGeofence::init(geofence, false));
    return {className, std::move(props), {{"lastGeofences", std::move(lastGeofences)}}};
}

Unit RlmUnit::toUnit(const Object& object, const Store& store)
{
    const Json& stored = object.props;
    Unit unit(json::read(stored, "id", json::int64).value_or(0));
    unit.name = json::read(stored, "name", json::text).value_or("");
    unit.sensors = optionalList(object["sensors"], RlmSensor::toSensor);
    unit.messageParams = optionalList(object["messageParams"], RlmMessageParam::toParam);
    if (auto props = customPropsList(object["customProps"]); !props.empty())
        unit.customProps = std::move(props);
    unit.vpProps = optionalList(object["vpProps"], RlmVPProp::toProp);
    unit.commands = optionalList(object["commands"], RlmCommand::toCommand);
    if (!object.ids("lastGeofences").empty()) {
        std::vector<Geofence> geofences;
        for (const auto& geofence : store.linked(object, "lastGeofences"))
            geofences.push_back(RlmGeofence::toGeofence(geofence.props));
        if (!geofences.empty())
            unit.lastGeofences = std::move(geofences);
    }
    if (object["imageInfo"].is_object())
        unit.imageInfo = RlmItemImage::toImage(object["imageInfo"]);
    if (object["position"].is_object())
        unit.position = RlmPosition::toPosition(object["position"]);
    if (object["counter"].is_object())
        unit.counter = RlmCounter::toCounter(object["counter"]);
    unit.uacl = accessRights(object["uacl"]);
    unit.measureUnits = measureUnits(object["measureUnits"]);
    unit.isConnected = json::read(stored, "isConnected", json::boolean).value_or(false);
    unit.lastUpdateTime = json::read(stored, "lastUpdateTime", json::number);
    unit.flags = unsignedValue(object["flags"]);
    unit.drivers = valuesOf(object["drivers"], RlmDriver::toDriver);
    unit.trailers = valuesOf(object["trailers"], RlmTrailer::toTrailer);
    if (object["trip"].is_object())
        unit.trip = RlmTrip::toTrip(object["trip"]);
    if (auto ignition = json::read(stored, "ignitionState", json::int64); ignition == 0 || ignition == 1)
        unit.ignitionState = static_cast<IgnitionState>(*ignition);
    unit.lastAddress = json::read(stored, "lastAddress", json::text);
    unit.hw = json::read(stored, "hwType", json::int64);
    unit.phone = json::read(stored, "phone", json::text);
    unit.phone2 = json::read(stored, "phone2", json::text);
    unit.uid = json::read(stored, "uid", json::text);
    unit.fields = optionalList(object["fields"], RlmCustomField::toField);
    unit.adminFields = optionalList(object["adminFields"], RlmCustomField::toField);
    unit.profileFields = optionalList(object["profileFields"], RlmCustomField::toField);
    return unit;
}

ReplacedChildren RlmUnit::update(Object& object, const Json* data)
{
    ReplacedChildren replaced;
    if (!data || !data->is_object())
        return replaced;
    Json& stored = object.props;
    if (json::read(*data, "tp", json::text) == "ud")
        if (auto time = json::read(*data, "t", json::number))
            stored["lastUpdateTime"] = *time;
    if (auto flags = json::read(*data, "f", json::int64))
        stored["flags"] = *flags;
    if (const Json* lmsg = json::member(*data, "lmsg"); lmsg && lmsg->is_object()) {
        if (auto time = json::read(*lmsg, "t", json::number))
            stored["lastUpdateTime"] = *time;
        if (const Json* pos = json::member(*lmsg, "pos"))
            updatePosition(stored, *pos, replaced);
    }
    if (const Json* pos = json::member(*data, "pos"))
        updatePosition(stored, *pos, replaced);
    if (auto rights = json::read(*data, "uacl", storedAccessRightsUpdate))
        stored["uacl"] = *rights;
    // The icon comes as "uri" with its "ugi", as a group's does; the same icon again is kept.
    if (auto image = ItemImage::fromJson(*data)) {
        const Json& current = stored["imageInfo"];
        if (!current.is_object() || RlmItemImage::toImage(current) != *image)
            replacePart(stored["imageInfo"], RlmItemImage::init(*image), "RlmItemImage", replaced);
    }
    if (auto name = json::read(*data, "nm", json::text))
        stored["name"] = *name;
    if (const Json* cmds = json::member(*data, "cmds"); cmds && cmds->is_array() && std::all_of(cmds->begin(), cmds->end(), json::isObject)) {
        replaceAll(stored["commands"], "RlmCommand", replaced);
        for (const Json& element : *cmds)
            if (auto command = Command::fromJson(element))
                stored["commands"].push_back(RlmCommand::init(*command));
    }
    if (const Json* prp = json::objectOf(*data, "prp", json::anyValue)) {
        auto props = replaceCustomProps(stored["customProps"], *prp);
        replaced.insert(replaced.end(), props.begin(), props.end());
    }
    if (const Json* vp = json::objectOf(*data, "vp", json::isInteger)) {
        replaceAll(stored["vpProps"], "RlmVPProp", replaced);
        for (const auto& [name, value] : vp->items())
            stored["vpProps"].push_back(RlmVPProp::init({name, *json::int64(value)}));
    }
    if (const Json* prpu = json::objectOf(*data, "prpu", json::anyValue)) {
        auto props = updateCustomPropsPartially(stored["customProps"], *prpu);
        replaced.insert(replaced.end(), props.begin(), props.end());
    }
    Json& sensors = stored["sensors"];
    if (!sensors.is_array())
        sensors = Json::array();
    if (const Json* sensu = json::member(*data, "sensu"); sensu && sensu->is_array() && !sensu->empty()) {
        if (auto id = json::int64((*sensu)[0])) {
            const std::string sequenceNumber = std::to_string(*id);
            Json kept = Json::array();
            for (Json& sensor : sensors) {
                if (json::read(sensor, "sequenceNumber", json::text) == sequenceNumber)
                    replaced.push_back({"RlmSensor", std::move(sensor)});
                else
                    kept.push_back(std::move(sensor));
            }
            sensors = std::move(kept);
            if (sensu->size() > 1 && (*sensu)[1].is_object())
                if (auto sensor = Sensor::fromEntry(sequenceNumber, (*sensu)[1]))
                    sensors.push_back(RlmSensor::init(*sensor));
        }
    }
    if (const Json* sens = json::objectOf(*data, "sens", json::isObject)) {
        replaceAll(sensors, "RlmSensor", replaced);
        for (const auto& [key, value] : sens->items())
            if (auto sensor = Sensor::fromEntry(key, value))
                sensors.push_back(RlmSensor::init(*sensor));
    }
    if (const Json* prms = json::objectOf(*data, "prms", json::isObject)) {
        replaceAll(stored["messageParams"], "RlmMessageParam", replaced);
        for (const auto& [key, value] : prms->items())
            stored["messageParams"].push_back(RlmMessageParam::init(MessageParam::fromEntry(key, value)));
    }
    Counter counter{json::read(*data, "cnm", json::number), json::read(*data, "cneh", json::number),
                    json::read(*data, "cnkb", json::number)};
    if (counter.distance || counter.engineHours || counter.gprsTrafficKBs) {
        // Counters that the data leaves out keep their stored values.
        if (stored["counter"].is_object()) {
            Counter old = RlmCounter::toCounter(stored["counter"]);
            counter.distance = counter.distance ? counter.distance : old.distance;
            counter.engineHours = counter.engineHours ? counter.engineHours : old.engineHours;
            counter.gprsTrafficKBs = counter.gprsTrafficKBs ? counter.gprsTrafficKBs : old.gprsTrafficKBs;
        }
        replacePart(stored["counter"], RlmCounter::init(counter), "RlmCounter", replaced);
    }
    if (auto hw = json::read(*data, "hw", json::int64))
        stored["hwType"] = *hw;
    for (auto [key, property] : {std::pair{"ph", "phone"}, std::pair{"ph2", "phone2"}, std::pair{"uid", "uid"}})
        if (auto text = json::read(*data, key, json::text))
            stored[property] = *text;
    updateFields(stored["fields"], *data, "flds", replaced);
    updateFields(stored["adminFields"], *data, "aflds", replaced);
    updateFields(stored["profileFields"], *data, "pflds", replaced);
    if (auto mu = json::read(*data, "mu", json::int64))
        stored["measureUnits"] = *mu;
    if (auto connected = json::read(*data, "netconn", json::boolean))
        stored["isConnected"] = *connected;
    return replaced;
}

} // namespace fleet
