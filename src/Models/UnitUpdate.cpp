#include "Models/UnitUpdate.hpp"

#include <algorithm>

namespace fleet {
namespace {

std::optional<std::vector<CustomField>> fieldsOf(const Json* fields)
{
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
    // A poll's data holds a few of these members; they are found in one pass over it.
    const auto [nm, uacl, f, tp, t, lmsg, pos, cmds, prp, prpu, vp, sensu, sens, prms, cnm, cneh, cnkb, hw, ph, ph2,
                uid, flds, aflds, pflds, mu, netconn] =
        json::members<26>(data, {"nm",   "uacl", "f",     "tp",   "t",     "lmsg",  "pos",  "cmds",   "prp",
                                 "prpu", "vp",   "sensu", "sens", "prms",  "cnm",   "cneh", "cnkb",   "hw",
                                 "ph",   "ph2",  "uid",   "flds", "aflds", "pflds", "mu",   "netconn"});
    update.name = json::read(nm, json::text);
    update.image = ItemImage::fromJson(data);
    update.accessRights = json::read(uacl, readAccessRights);
    if (auto flags = json::read(f, json::int64))
        update.flags = static_cast<std::uint64_t>(*flags);
    if (json::read(tp, json::text) == "ud")
        update.lastUpdateTime = json::read(t, json::number);
    if (lmsg && lmsg->is_object()) {
        if (auto time = json::read(*lmsg, "t", json::number))
            update.lastUpdateTime = time;
        if (const Json* lastPosition = json::member(*lmsg, "pos"); lastPosition && lastPosition->is_object())
            update.lastMessagePosition = Position::fromJson(*lastPosition);
    }
    if (pos && pos->is_object()) {
        update.positionGiven = true;
        update.position = Position::fromJson(*pos);
    }
    if (cmds && cmds->is_array() && std::all_of(cmds->begin(), cmds->end(), json::isObject)) {
        std::vector<Command> commands;
        for (const Json& element : *cmds)
            if (auto command = Command::fromJson(element))
                commands.push_back(std::move(*command));
        update.commands = std::move(commands);
    }
    update.customProps = json::read(prp, readCustomProps);
    if (const Json* changed = json::objectOf(prpu, json::anyValue)) {
        std::vector<CustomProp> props;
        for (const auto& [name, value] : changed->items())
            props.push_back({name, changedPropText(value).value_or("")});
        update.changedCustomProps = std::move(props);
    }
    if (const Json* values = json::objectOf(vp, json::isInteger)) {
        std::vector<VPProp> props;
        for (const auto& [name, value] : values->items())
            props.push_back({name, *json::int64(value)});
        update.vpProps = std::move(props);
    }
    if (sensu && sensu->is_array() && !sensu->empty()) {
        if (auto id = json::int64((*sensu)[0])) {
            SensorChange change{std::to_string(*id), std::nullopt};
            if (sensu->size() > 1 && (*sensu)[1].is_object())
                change.sensor = Sensor::fromEntry(change.sequenceNumber, (*sensu)[1]);
            update.changedSensor = std::move(change);
        }
    }
    if (const Json* entries = json::objectOf(sens, json::isObject)) {
        std::vector<Sensor> sensors;
        sensors.reserve(entries->size());
        for (const auto& [key, value] : entries->items())
            if (auto sensor = Sensor::fromEntry(key, value))
                sensors.push_back(std::move(*sensor));
        update.sensors = std::move(sensors);
    }
    if (const Json* entries = json::objectOf(prms, json::isObject)) {
        std::vector<MessageParam> params;
        params.reserve(entries->size());
        for (const auto& [key, value] : entries->items())
            params.push_back(MessageParam::fromEntry(key, value));
        update.messageParams = std::move(params);
    }
    update.counter = {json::read(cnm, json::number), json::read(cneh, json::number), json::read(cnkb, json::number)};
    update.hw = json::read(hw, json::int64);
    update.phone = json::read(ph, json::text);
    update.phone2 = json::read(ph2, json::text);
    update.uid = json::read(uid, json::text);
    update.fields = fieldsOf(flds);
    update.adminFields = fieldsOf(aflds);
    update.profileFields = fieldsOf(pflds);
    update.measureUnits = json::read(mu, readMeasureUnits);
    update.isConnected = json::read(netconn, json::boolean);
    return update;
}

bool UnitUpdate::isLiveStateOnly() const
{
    return !name && !image && !accessRights && !commands && !customProps && !changedCustomProps && !vpProps &&
           !changedSensor && !hw && !phone && !phone2 && !uid && !fields && !adminFields && !profileFields &&
           !measureUnits;
}

} // namespace fleet
