/*
 * Stores units and keeps their records current as updates arrive. A whole unit goes through `init`
 * and `toUnit`; an update is decoded and then takes one of two paths. Ordinary updates run through
 * `apply`, which edits the stored object and gathers the parts it displaces. Updates of the live
 * state alone are turned by `prepare` into column texts, written without fetching the object
 * first, along with a `MovingStateWritten` holding the same values. `readMovingState` applies
 * those values to a unit already held, or reads the columns when there are none. Both paths must
 * give the same result.
 */
#include "Storage/RlmUnit.hpp"

#include "Base/JsonScan.hpp"
#include "Storage/RlmChildren.hpp"
#include "Storage/RlmGeofence.hpp"
#include "Storage/StoredText.hpp"

#include <algorithm>

namespace fleet {
namespace {

// Of an optional list, shared or not.
template <class List, class Convert>
Json storedList(const List& values, Convert convert)
{
    return values ? listOf(*values, convert) : Json::array();
}

// Counterpart of `storedList`: since no list and an empty list are both stored as an empty array,
// an empty result reads as no list.
template <class Convert>
auto optionalList(const Json& stored, Convert convert) -> std::optional<std::vector<decltype(convert(stored))>>
{
    auto values = valuesOf(stored, convert);
    if (values.empty())
        return std::nullopt;
    return values;
}

// `T` is deduced from the converter, so the same helper serves different optional wrappers as long
// as they dereference to what it takes.
template <class Optional, class T>
Json storedPart(const Optional& value, Json (*convert)(const T&))
{
    return value ? convert(*value) : Json(nullptr);
}

// Moves every element of a stored list to the replaced children and empties the list.
void replaceAll(Json& list, const char* className, ReplacedChildren& replaced)
{
    // The elements are moved from, so the list must be reset afterwards. A value that is no array
    // adds nothing but still ends up as an empty array.
    if (list.is_array())
        for (Json& element : list)
            replaced.push_back({className, std::move(element)});
    list = Json::array();
}

// Replaces a stored part (position, counter, icon) and lists the old one.
void replacePart(Json& part, Json value, const char* className, ReplacedChildren& replaced)
{
    // `value` is a finished object of its own by now, so it may have been worked out from the old
    // part, as the counter's is, before that part is moved away.
    if (part.is_object())
        replaced.push_back({className, std::move(part)});
    part = std::move(value);
}

void updateFields(Json& list, const std::optional<std::vector<CustomField>>& fields, ReplacedChildren& replaced)
{
    // Absent fields leave the list alone, whereas a present but empty list clears it.
    if (!fields)
        return;
    replaceAll(list, "RlmCustomField", replaced);
    for (const auto& field : *fields)
        list.push_back(RlmCustomField::init(field));
}

// Counters that the data leaves out keep their stored values.
Counter withStoredCounters(Counter counter, const Json& stored)
{
    // With stored distance 120 and 5 engine hours, an update carrying only distance 130 gives 130
    // and 5.
    if (stored.is_object()) {
        Counter old = RlmCounter::toCounter(stored);
        counter.distance = counter.distance ? counter.distance : old.distance;
        counter.engineHours = counter.engineHours ? counter.engineHours : old.engineHours;
        counter.gprsTrafficKBs = counter.gprsTrafficKBs ? counter.gprsTrafficKBs : old.gprsTrafficKBs;
    }
    return counter;
}

// The unit field of a property of the moving state, which the store keeps in a column of its
// own, from its stored value (null when the unit has none).
void setMovingState(Unit& unit, std::string_view property, const Json& value)
{
    // A null value clears the field, or sets `isConnected` to false, instead of leaving the old
    // one; a name with no branch here changes nothing.
    if (property == "position") {
        unit.position = value.is_object() ? std::optional(RlmPosition::toPosition(value)) : std::nullopt;
    } else if (property == "counter") {
        unit.counter = value.is_object() ? std::optional(RlmCounter::toCounter(value)) : std::nullopt;
    } else if (property == "sensors") {
        unit.sensors = optionalList(value, RlmSensor::toSensor);
    } else if (property == "messageParams") {
        unit.messageParams = optionalList(value, RlmMessageParam::toParam);
    } else if (property == "trip") {
        unit.trip = value.is_object() ? std::optional(RlmTrip::toTrip(value)) : std::nullopt;
    } else if (property == "ignitionState") {
        // Cleared first, so a number other than 0 or 1 leaves no state rather than an invalid
        // enumerator.
        unit.ignitionState.reset();
        if (auto ignition = json::int64(value); ignition == 0 || ignition == 1)
            unit.ignitionState = static_cast<IgnitionState>(*ignition);
    } else if (property == "isConnected") {
        unit.isConnected = json::boolean(value).value_or(false);
    } else if (property == "lastUpdateTime") {
        unit.lastUpdateTime = json::number(value);
    } else if (property == "flags") {
        unit.flags = unsignedValue(value);
    } else if (property == "lastAddress") {
        unit.lastAddress = json::text(value);
    }
}

// The field of a property of the moving state copied from another unit.
void copyMovingState(Unit& unit, const Unit& from, std::string_view property)
{
    // Needs a branch for each name `setMovingState` handles; a property missing here would be read
    // from its column and then dropped without notice.
    if (property == "position")
        unit.position = from.position;
    else if (property == "counter")
        unit.counter = from.counter;
    else if (property == "sensors")
        unit.sensors = from.sensors;
    else if (property == "messageParams")
        unit.messageParams = from.messageParams;
    else if (property == "trip")
        unit.trip = from.trip;
    else if (property == "ignitionState")
        unit.ignitionState = from.ignitionState;
    else if (property == "isConnected")
        unit.isConnected = from.isConnected;
    else if (property == "lastUpdateTime")
        unit.lastUpdateTime = from.lastUpdateTime;
    else if (property == "flags")
        unit.flags = from.flags;
    else if (property == "lastAddress")
        unit.lastAddress = from.lastAddress;
}

// The same from the property's stored text, read straight from it where its shape allows;
// false, with the unit as it was, when the text is left to be read as a value. `before` is the
// unit as last read, whose lists tell how long the new ones are likely to be.
bool setMovingStateFromText(Unit& unit, std::string_view property, std::string_view text, const Unit& before)
{
    // A list that reads as empty still returns true, with the unit's list unset, so the caller
    // does not parse the same text again.
    if (property == "sensors") {
        auto sensors = RlmSensor::readList(text, before.sensors ? before.sensors->size() : 0);
        if (sensors)
            unit.sensors = sensors->empty() ? std::nullopt : std::move(sensors);
        return sensors.has_value();
    }
    if (property == "messageParams") {
        auto params = RlmMessageParam::readList(text, before.messageParams ? before.messageParams->size() : 0);
        if (params)
            unit.messageParams = params->empty() ? std::nullopt : std::move(params);
        return params.has_value();
    }
    if (property == "position") {
        auto position = RlmPosition::read(text);
        if (position)
            unit.position = position;
        return position.has_value();
    }
    if (property == "counter") {
        auto counter = RlmCounter::read(text);
        if (counter)
            unit.counter = counter;
        return counter.has_value();
    }
    // Every other property has no direct reader and is left to `setMovingState`.
    return false;
}

// The moving state a poll wrote to a unit's columns, as the unit holds it: the deliveries of
// the commit bring the units they hold up to date from it without reading the row again. It
// holds what the stored texts read back as: a list that is empty is none, the counters the
// data left out are those the unit had.
struct MovingStateWritten final : WrittenColumns {
    // An unset value here means the write did not touch that column.
    std::optional<double> lastUpdateTime;
    std::optional<std::uint64_t> flags;
    std::optional<Position> position;
    // Needed beside the list itself: an unset `sensors` may mean not written or written as empty,
    // and only the second must clear the unit's list. `messageParams` works the same way.
    bool hasSensors = false;
    SharedOptional<std::vector<Sensor>> sensors;
    bool hasMessageParams = false;
    SharedOptional<std::vector<MessageParam>> messageParams;
    std::optional<Counter> counter;
    std::optional<bool> isConnected;
    std::optional<std::string> lastAddress;

    void applyTo(Unit& unit) const
    {
        if (lastAddress)
            unit.lastAddress = lastAddress;
        if (lastUpdateTime)
            unit.lastUpdateTime = lastUpdateTime;
        if (flags)
            unit.flags = flags;
        if (position)
            unit.position = position;
        if (hasSensors)
            unit.sensors = sensors;
        if (hasMessageParams)
            unit.messageParams = messageParams;
        if (counter) {
            // Merged counter by counter, matching the stored patch: a write with distance alone
            // leaves the unit's engine hours and traffic as they were, and a unit without counters
            // starts from an empty set.
            Counter merged = unit.counter.value_or(Counter{});
            if (counter->distance)
                merged.distance = counter->distance;
            if (counter->engineHours)
                merged.engineHours = counter->engineHours;
            if (counter->gprsTrafficKBs)
                merged.gprsTrafficKBs = counter->gprsTrafficKBs;
            unit.counter = merged;
        }
        if (isConnected)
            unit.isConnected = *isConnected;
    }
};

} // namespace

NewObject RlmUnit::init(const Unit& unit)
{
    // Converted to the signed form the store uses for unsigned numbers before it is stored as a
    // value or null.
    std::optional<std::int64_t> flags;
    if (unit.flags)
        flags = storedUnsigned(*unit.flags);
    // The ignition state and the three custom field lists start out empty whatever the unit holds;
    // the lists are filled when `apply` gets an update that carries them.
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
    // Stored with `false`, which tells these copies apart from the one in the resource's own list.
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
    for (const auto& property : movingState)
        setMovingState(unit, property, object[property]);
    if (auto props = customPropsList(object["customProps"]); !props.empty())
        unit.customProps = std::move(props);
    unit.vpProps = optionalList(object["vpProps"], RlmVPProp::toProp);
    unit.commands = optionalList(object["commands"], RlmCommand::toCommand);
    // The ids are checked first to spare a store lookup, and the result again, because links that
    // yield no objects should also read as no list.
    if (!object.ids("lastGeofences").empty()) {
        std::vector<Geofence> geofences;
        for (const auto& geofence : store.linked(object, "lastGeofences"))
            geofences.push_back(RlmGeofence::toGeofence(geofence.props));
        if (!geofences.empty())
            unit.lastGeofences = std::move(geofences);
    }
    if (object["imageInfo"].is_object())
        unit.imageInfo = RlmItemImage::toImage(object["imageInfo"]);
    unit.uacl = accessRights(object["uacl"]);
    unit.measureUnits = measureUnits(object["measureUnits"]);
    unit.drivers = valuesOf(object["drivers"], RlmDriver::toDriver);
    unit.trailers = valuesOf(object["trailers"], RlmTrailer::toTrailer);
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

Unit RlmUnit::readUnit(const ObjectRead& read, const Store& store)
{
    // The document holds the moving state only where no column does.
    Unit unit = toUnit(read.document(), store);
    // Has to come second: `toUnit` sets the moving-state fields too, with none or false where the
    // document lacks them, and would undo the column values.
    readMovingState(unit, read);
    return unit;
}

std::optional<Position> RlmUnit::readPosition(std::string_view text)
{
    // The direct reader is tried first; text it cannot take is parsed as JSON, and anything but an
    // object then gives no position.
    if (auto position = RlmPosition::read(text))
        return position;
    Json value = json::readDocument(text);
    if (!value.is_object())
        return std::nullopt;
    return RlmPosition::toPosition(value);
}

void RlmUnit::readMovingState(Unit& unit, const ObjectRead& read)
{
    // After a write that brought its values along they are already in memory, so they are applied
    // directly and no column is read.
    if (const auto* written = dynamic_cast<const MovingStateWritten*>(read.written())) {
        written->applyTo(unit);
        return;
    }
    // Read once for every observation of the object: each takes a copy into its own value, in
    // which the long lists are shared with the reading.
    struct Read {
        Unit unit{0};
        // Tells a column that gave no text from one that holds null: the first leaves the unit's
        // field alone, the second clears it.
        std::array<bool, movingState.size()> present{};
    };
    auto state = read.shared<Read>(reinterpret_cast<void (*)()>(&RlmUnit::readMovingState), [&] {
        // Starts from a blank unit because the result is shared; the caller's `unit` may serve
        // only as a hint for list lengths, not lend any values.
        Read fresh;
        for (std::size_t i = 0; i < movingState.size(); ++i) {
            auto text = read.columnText(movingState[i]);
            if (!text)
                continue;
            fresh.present[i] = true;
            if (!setMovingStateFromText(fresh.unit, movingState[i], *text, unit))
                setMovingState(fresh.unit, movingState[i], read.columnValue(movingState[i]));
        }
        return fresh;
    });
    for (std::size_t i = 0; i < movingState.size(); ++i)
        if (state->present[i])
            copyMovingState(unit, state->unit, movingState[i]);
}

ReplacedChildren RlmUnit::update(Object& object, const Json* data)
{
    if (!data || !data->is_object())
        return {};
    return apply(object, UnitUpdate::decode(*data));
}

void RlmUnit::apply(Transaction& transaction, std::int64_t id, const Json& data)
{
    // `prepare` gives an empty function when there is nothing to write, and that must not be
    // called.
    if (auto write = prepare(id, data))
        write(transaction);
}

PreparedWrite RlmUnit::prepare(std::int64_t id, const Json& data, MovingStateData moving)
{
    if (!data.is_object())
        return {};
    UnitUpdate update = UnitUpdate::decode(data);
    // Merged before the path is chosen, so these values count in `isLiveStateOnly` as well.
    std::move(moving).applyTo(update);
    if (!update.isLiveStateOnly()) {
        // The object is fetched when the write runs, not now, so the update lands on the record as
        // it is then; a unit that is not stored is skipped.
        return [id, update = std::move(update)](Transaction& transaction) {
            if (auto object = transaction.object(className, id))
                commitUpdate(transaction, *object, apply(*object, update));
        };
    }
    // The same values as the whole-record path writes, property by property, written as
    // text straight from the decoded update; the counters the data leaves out keep their
    // stored values inside the same statement.
    // The same values go with the write as the unit holds them, for the deliveries.
    std::vector<ColumnText> values;
    values.reserve(6);
    auto written = std::make_shared<MovingStateWritten>();
    if (update.lastUpdateTime) {
        std::string text;
        JsonText(text).value(*update.lastUpdateTime);
        values.push_back({"lastUpdateTime", std::move(text)});
        written->lastUpdateTime = update.lastUpdateTime;
    }
    if (update.flags) {
        std::string text;
        JsonText(text).value(storedUnsigned(*update.flags));
        values.push_back({"flags", std::move(text)});
        // The column gets the signed form, while the unit keeps the flags unsigned.
        written->flags = update.flags;
    }
    if (update.position || update.lastMessagePosition) {
        // `position` wins over `lastMessagePosition`, just as in `apply`, where it is written
        // second.
        written->position = update.position ? *update.position : *update.lastMessagePosition;
        values.push_back({"position", storedPositionText(*written->position)});
    }
    if (update.sensors) {
        // The text has to be made before the list is moved into `written` below.
        values.push_back({"sensors", storedSensorsText(*update.sensors)});
        written->hasSensors = true;
        // An empty list is not handed over: `hasSensors` with no list already says the unit has
        // none.
        if (!update.sensors->empty())
            written->sensors = std::move(*update.sensors);
    }
    if (update.messageParams) {
        values.push_back({"messageParams", storedMessageParamsText(*update.messageParams)});
        written->hasMessageParams = true;
        if (!update.messageParams->empty())
            written->messageParams = std::move(*update.messageParams);
    }
    if (update.hasCounter()) {
        // The final `true` sets this entry apart as a patch: only the counters present in the
        // update change the stored value, so distance 130 alone leaves the stored engine hours.
        values.push_back({"counter", storedCounterPatchText(update.counter), true});
        written->counter = update.counter;
    }
    if (update.isConnected) {
        values.push_back({"isConnected", *update.isConnected ? "true" : "false"});
        written->isConnected = update.isConnected;
    }
    if (values.empty())
        return {};
    return [id, values = std::move(values), written = std::shared_ptr<const WrittenColumns>(std::move(written))](
               Transaction& transaction) { transaction.writeColumnTexts(className, id, values, written); };
}

void RlmUnit::writeLastAddress(Transaction& transaction, std::int64_t id, const std::string& address)
{
    std::string text;
    JsonText(text).value(address);
    auto written = std::make_shared<MovingStateWritten>();
    // Set even for an empty address, which then replaces the old one rather than being ignored.
    written->lastAddress = address;
    transaction.writeColumnTexts(className, id, {{"lastAddress", std::move(text)}}, std::move(written));
}

ReplacedChildren RlmUnit::apply(Object& object, const UnitUpdate& update)
{
    // Each part that is present in the update is written in place; absent ones stay as stored. The
    // order below matters where two parts concern the same field.
    ReplacedChildren replaced;
    Json& stored = object.props;
    if (update.lastUpdateTime)
        stored["lastUpdateTime"] = *update.lastUpdateTime;
    if (update.flags)
        stored["flags"] = storedUnsigned(*update.flags);
    // The record keeps its last readable position.
    if (update.lastMessagePosition)
        replacePart(stored["position"], RlmPosition::init(*update.lastMessagePosition), "RlmPosition", replaced);
    // Runs after the last message's position, so it wins when both are given.
    if (update.position)
        replacePart(stored["position"], RlmPosition::init(*update.position), "RlmPosition", replaced);
    if (update.accessRights)
        stored["uacl"] = storedAccessRights(*update.accessRights);
    // The same icon again is kept.
    if (update.image) {
        const Json& current = stored["imageInfo"];
        // Compared as decoded images, so an icon equal in content is not rewritten and its stored
        // part is not reported as replaced.
        if (!current.is_object() || RlmItemImage::toImage(current) != *update.image)
            replacePart(stored["imageInfo"], RlmItemImage::init(*update.image), "RlmItemImage", replaced);
    }
    if (update.name)
        stored["name"] = *update.name;
    if (update.commands) {
        replaceAll(stored["commands"], "RlmCommand", replaced);
        for (const auto& command : *update.commands)
            stored["commands"].push_back(RlmCommand::init(command));
    }
    // A full set goes first, so that the partial changes further down are applied on top of it.
    if (update.customProps)
        appendReplaced(replaced, replaceCustomProps(stored["customProps"], *update.customProps));
    if (update.vpProps) {
        replaceAll(stored["vpProps"], "RlmVPProp", replaced);
        for (const auto& prop : *update.vpProps)
            stored["vpProps"].push_back(RlmVPProp::init(prop));
    }
    if (update.changedCustomProps)
        appendReplaced(replaced, updateCustomPropsPartially(stored["customProps"], *update.changedCustomProps));
    Json& sensors = stored["sensors"];
    if (!sensors.is_array())
        sensors = Json::array();
    if (const auto& change = update.changedSensor) {
        // Rebuilds the list without the matching sensor. With numbers 1, 2, 3 and a change to 2,
        // the list becomes 1, 3, 2; a change without a sensor removes it and leaves 1, 3.
        Json kept = Json::array();
        for (Json& sensor : sensors) {
            if (json::read(sensor, "sequenceNumber", json::text) == change->sequenceNumber)
                replaced.push_back({"RlmSensor", std::move(sensor)});
            else
                kept.push_back(std::move(sensor));
        }
        sensors = std::move(kept);
        if (change->sensor)
            sensors.push_back(RlmSensor::init(*change->sensor));
    }
    // A complete list comes last and so overrides a single change; a sensor that change just added
    // then counts as replaced as well.
    if (update.sensors) {
        replaceAll(sensors, "RlmSensor", replaced);
        sensors = listOf(*update.sensors, RlmSensor::init);
    }
    if (update.messageParams) {
        replaceAll(stored["messageParams"], "RlmMessageParam", replaced);
        stored["messageParams"] = listOf(*update.messageParams, RlmMessageParam::init);
    }
    if (update.hasCounter()) {
        // The merge reads the stored counter, so it must be finished before `replacePart` moves
        // that counter out; arguments are evaluated before the call, which ensures it.
        replacePart(stored["counter"], RlmCounter::init(withStoredCounters(update.counter, stored["counter"])),
                    "RlmCounter", replaced);
    }
    if (update.hw)
        stored["hwType"] = *update.hw;
    if (update.phone)
        stored["phone"] = *update.phone;
    if (update.phone2)
        stored["phone2"] = *update.phone2;
    if (update.uid)
        stored["uid"] = *update.uid;
    updateFields(stored["fields"], update.fields, replaced);
    updateFields(stored["adminFields"], update.adminFields, replaced);
    updateFields(stored["profileFields"], update.profileFields, replaced);
    if (update.measureUnits)
        stored["measureUnits"] = static_cast<int>(*update.measureUnits);
    if (update.isConnected)
        stored["isConnected"] = *update.isConnected;
    return replaced;
}

} // namespace fleet
