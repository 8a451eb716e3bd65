#include "Models/UnitUpdate.hpp"

#include <algorithm>

namespace fleet {
namespace {

std::optional<std::vector<CustomField>> fieldsOf(const Json& data, const char* key)
{
    const Json* fields = json::member(data, key);
    if (!fields || !fields->is_object())
        return std::nullopt;
    std::vector<CustomField> read;
    for (const Json& entry : *fields)
        if (entry.is_object())
            if (auto field = CustomField::fromJson(entry))
                read.push_back(std::move(*field));
    return read;
}

} // namespace

UnitUpdate UnitUpdate::decode(const Json& data)
{
    UnitUpdate update;
    if (!data.is_object())
        return update;
    update.name = json::read(data, "nm", json::text);
    update.image = ItemImage::fromJson(data);
    update.accessRights = json::read(data, "uacl", readAccessRights);
    if (auto flags = json::read(data, "f", json::int64))
        update.flags = static_cast<std::uint64_t>(*flags);
    if (json::read(data, "tp", json::text) == "ud")
        update.lastUpdateTime = json::read(data, "t", json::number);
    if (const Json* lmsg = json::member(data, "lmsg"); lmsg && lmsg->is_object()) {
        if (auto time = json::read(*lmsg, "t", json::number))
            update.lastUpdateTime = time;
        if (const Json* pos = json::member(*lmsg, "pos"); pos && pos->is_object())
            update.lastMessagePosition = Position::fromJson(*pos);
    }
    if (const Json* pos = json::member(data, "pos"); pos && pos->is_object()) {
        update.positionGiven = true;
        update.position = Position::fromJson(*pos);
    }
    if (const Json* cmds = json::member(data, "cmds");
        cmds && cmds->is_array() && std::all_of(cmds->begin(), cmds->end(), json::isObject)) {
        std::vector<Command> commands;
        for (const Json& element : *cmds)
            if (auto command = Command::fromJson(element))
                commands.push_back(std::move(*command));
        update.commands = std::move(commands);
    }
    update.customProps = json::read(data, "prp", readCustomProps);
    if (const Json* prpu = json::objectOf(data, "prpu", json::anyValue)) {
        std::vector<CustomProp> props;
        for (const auto& [name, value] : prpu->items())
            props.push_back({name, changedPropText(value).value_or("")});
        update.changedCustomProps = std::move(props);
    }
    if (const Json* vp = json::objectOf(data, "vp", json::isInteger)) {
        std::vector<VPProp> props;
        for (const auto& [name, value] : vp->items())
            props.push_back({name, *json::int64(value)});
        update.vpProps = std::move(props);
    }
    if (const Json* sensu = json::member(data, "sensu"); sensu && sensu->is_array() && !sensu->empty()) {
        if (auto id = json::int64((*sensu)[0])) {
            SensorChange change{std::to_string(*id), std::nullopt};
            if (sensu->size() > 1 && (*sensu)[1].is_object())
                change.sensor = Sensor::fromEntry(change.sequenceNumber, (*sensu)[1]);
            update.changedSensor = std::move(change);
        }
    }
    if (const Json* sens = json::objectOf(data, "sens", json::isObject)) {
        std::vector<Sensor> sensors;
        sensors.reserve(sens->size());
        for (const auto& [key, value] : sens->items())
            if (auto sensor = Sensor::fromEntry(key, value))
                sensors.push_back(std::move(*sensor));
        update.sensors = std::move(sensors);
    }
    if (const Json* prms = json::objectOf(data, "prms", json::isObject)) {
        std::vector<MessageParam> params;
        params.reserve(prms->size());
        for (const auto& [key, value] : prms->items())
            params.push_back(MessageParam::fromEntry(key, value));
        update.messageParams = std::move(params);
    }
    update.counter = {json::read(data, "cnm", json::number), json::read(data, "cneh", json::number),
                      json::read(data, "cnkb", json::number)};
    update.hw = json::read(data, "hw", json::int64);
    update.phone = json::read(data, "ph", json::text);
    update.phone2 = json::read(data, "ph2", json::text);
    update.uid = json::read(data, "uid", json::text);
    update.fields = fieldsOf(data, "flds");
    update.adminFields = fieldsOf(data, "aflds");
    update.profileFields = fieldsOf(data, "pflds");
    update.measureUnits = json::read(data, "mu", readMeasureUnits);
    update.isConnected = json::read(data, "netconn", json::boolean);
    return update;
}

bool UnitUpdate::isLiveStateOnly() const
{
    return !name && !image && !accessRights && !commands && !customProps && !changedCustomProps && !vpProps &&
           !changedSensor && !hw && !phone && !phone2 && !uid && !fields && !adminFields && !profileFields &&
           !measureUnits;
}

} // namespace fleet
