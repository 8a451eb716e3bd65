/*
 * Reads a unit's item data into a UnitUpdate by two routes that must agree. UnitUpdate::decode
 * reads a whole JSON value at once; MovingStateData takes just the moving-state members, gathers
 * them over one or more pieces of data with read, the setters and merge, and hands them over with
 * applyTo. Its `present` mask records which members were seen, even when a value did not read,
 * which is what lets merge clear an older value. A change to how a shared member is read has to be
 * made in both routes.
 */
#include "Models/UnitUpdate.hpp"

#include "Base/MoveIntoOrder.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace fleet {
namespace {

// None means the member was absent or not an object; an empty list means it was given but held no
// readable field. Entries that do not read are skipped without losing the others, and the object's
// keys are not used.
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
    // The lookup above pairs variables with names by position, so a new member needs the same
    // place in both lists and a higher count than 26. Each variable is a pointer, null when the
    // data lacks that member.
    update.name = json::read(nm, json::text);
    update.image = ItemImage::fromJson(data);
    update.accessRights = json::read(uacl, readAccessRights);
    // The cast keeps the bits of a negative number, so -1 sets all 64 flags.
    if (auto flags = json::read(f, json::int64))
        update.flags = static_cast<std::uint64_t>(*flags);
    // This has to come before "lmsg", whose time wins when both are there: an update record with
    // "t" 100 and a last message with "t" 90 end with 90. Without "tp" being "ud", "t" is ignored.
    if (json::read(tp, json::text) == "ud")
        update.lastUpdateTime = json::read(t, json::number);
    if (lmsg && lmsg->is_object()) {
        if (auto time = json::read(*lmsg, "t", json::number))
            update.lastUpdateTime = time;
        if (const Json* lastPosition = json::member(*lmsg, "pos"); lastPosition && lastPosition->is_object())
            update.lastMessagePosition = Position::fromJson(*lastPosition);
    }
    if (pos && pos->is_object()) {
        // Set before the position is read, so a caller can tell a "pos" that does not read from
        // one that was not sent.
        update.positionGiven = true;
        update.position = Position::fromJson(*pos);
    }
    // One entry that is not an object discards the whole member, while an object that does not
    // read as a command is just skipped. An empty array passes the test and gives an empty list,
    // which is not the same as none.
    if (cmds && cmds->is_array() && std::all_of(cmds->begin(), cmds->end(), json::isObject)) {
        std::vector<Command> commands;
        for (const Json& element : *cmds)
            if (auto command = Command::fromJson(element))
                commands.push_back(std::move(*command));
        update.commands = std::move(commands);
    }
    update.customProps = json::read(prp, readCustomProps);
    // A changed property whose value gives no text is kept with an empty one, so its name still
    // reaches the update.
    if (const Json* changed = json::objectOf(prpu, json::anyValue)) {
        std::vector<CustomProp> props;
        for (const auto& [name, value] : changed->items())
            props.push_back({name, changedPropText(value).value_or("")});
        update.changedCustomProps = std::move(props);
    }
    if (const Json* values = json::objectOf(vp, json::isInteger)) {
        std::vector<VPProp> props;
        // The dereference relies on the integer check in objectOf above; a looser check there
        // would need a test here.
        for (const auto& [name, value] : values->items())
            props.push_back({name, *json::int64(value)});
        update.vpProps = std::move(props);
    }
    // [5, {...}] gives a change for sensor "5", while [5] or [5, null] leaves its sensor none. The
    // number becomes text because sequence numbers are held as text. Without a readable number
    // first, there is no change at all.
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

// Tests the members outside the moving state, so a new one of that kind must be added here, or an
// update that changes it would pass as live state. An update with nothing in it gives true as
// well.
bool UnitUpdate::isLiveStateOnly() const
{
    return !name && !image && !accessRights && !commands && !customProps && !changedCustomProps && !vpProps &&
           !changedSensor && !hw && !phone && !phone2 && !uid && !fields && !adminFields && !profileFields &&
           !measureUnits;
}

} // namespace fleet

namespace fleet {
namespace {

// Both memberOf and merge go through this table: a Member without a row here would be neither
// recognised by name nor merged.
constexpr std::array<std::pair<std::string_view, MovingStateData::Member>, 11> movingMembers{{
    {"pos", MovingStateData::pos},
    {"lmsg", MovingStateData::lmsg},
    {"t", MovingStateData::t},
    {"tp", MovingStateData::tp},
    {"f", MovingStateData::f},
    {"sens", MovingStateData::sens},
    {"prms", MovingStateData::prms},
    {"cnm", MovingStateData::cnm},
    {"cneh", MovingStateData::cneh},
    {"cnkb", MovingStateData::cnkb},
    {"netconn", MovingStateData::netconn},
}};

// Entries in key order, a repeated key keeping its last entry, as a read object holds them;
// then those whose position `dropped` names are left out. A server's numbered keys ("1", "2",
// ..., "10") are out of key order in nearly every poll: the order is found over positions, and
// when every entry stays, the entries move along its cycles in place, each once (a sensor is
// five texts), with no second list to allocate.
template <class Entry, class Key, class Dropped>
void orderAsAnObject(std::vector<Entry>& entries, Key key, Dropped dropped)
{
    const std::size_t count = entries.size();
    bool ordered = true, anyDropped = false;
    for (std::size_t i = 0; i < count; ++i) {
        // The comparison is strict, so two equal keys side by side also count as out of order and
        // go on to the duplicate handling below.
        ordered = ordered && (i == 0 || key(entries[i - 1]) < key(entries[i]));
        anyDropped = anyDropped || dropped(i);
    }
    if (ordered && !anyDropped)
        return;
    // A unit's lists are short: their positions fit on the stack.
    std::array<std::size_t, 64> room;
    std::vector<std::size_t> longer;
    if (count > room.size())
        longer.resize(count);
    // Either buffer is used through this pointer, and only its first `count` slots are filled and
    // read.
    std::size_t* order = count > room.size() ? longer.data() : room.data();
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    // The sort must be stable: equal keys then stay in the order given, so the last of a run is
    // the last one sent. Keys compare as text: "1", "2", "10" at positions 0, 1, 2 give the order
    // 0, 2, 1.
    if (!ordered)
        std::stable_sort(order, order + count,
                         [&](std::size_t a, std::size_t b) { return key(entries[a]) < key(entries[b]); });
    // The positions that stay, in order: of a run of one key, in the order given, the last.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = order[k];
        // The duplicate test looks at the next key before anything is dropped, so a dropped entry
        // still removes an earlier one of its key. Keys "2", "1", "2" have the order 1, 0, 2 and
        // keep positions 1, 2.
        if ((k + 1 < count && key(entries[order[k + 1]]) == key(entries[i])) || dropped(i))
            continue;
        // Writing into the array being read is fine because `kept` never passes k, so no position
        // still to be read is overwritten.
        order[kept++] = i;
    }
    // With entries left out, `order` no longer names every position, so the remaining ones move to
    // a new list instead of being permuted in place.
    if (kept < count) {
        std::vector<Entry> left;
        left.reserve(kept);
        for (std::size_t k = 0; k < kept; ++k)
            left.push_back(std::move(entries[order[k]]));
        entries = std::move(left);
        return;
    }
    moveIntoOrder(entries, std::span(order, count));
}

bool sameParams(const std::optional<std::vector<MessageParam>>& a, const std::optional<std::vector<MessageParam>>& b)
{
    // Two absent lists are equal, but an absent list differs from an empty one.
    if (!a || !b)
        return !a && !b;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const MessageParam& x, const MessageParam& y) {
        return x.name == y.name && x.value == y.value && x.time == y.time;
    });
}

} // namespace

std::optional<MovingStateData::Member> MovingStateData::memberOf(std::string_view name)
{
    for (const auto& [known, member] : movingMembers)
        if (name == known)
            return member;
    return std::nullopt;
}

MovingStateData MovingStateData::take(Json& data)
{
    MovingStateData moving;
    if (!data.is_object())
        return moving;
    // get_ref throws for a value of another type, which the check above rules out.
    auto& members = data.get_ref<Json::object_t&>();
    for (auto it = members.begin(); it != members.end();) {
        if (auto member = memberOf(it->first)) {
            // The value must be read before the erase destroys it. The erase returns the next
            // iterator, so the loop advances by itself only when a member stays in `data`.
            moving.read(*member, it->second);
            it = members.erase(it);
        } else {
            ++it;
        }
    }
    return moving;
}

void MovingStateData::read(Member member, const Json& value)
{
    // Marked even when the value does not read. The cases below then overwrite the old value with
    // none, so a "t" of null after a "t" of 100 leaves no time.
    present |= member;
    switch (member) {
    case pos:
        positionIsObject = value.is_object();
        position = positionIsObject ? Position::fromJson(value) : std::nullopt;
        break;
    case lmsg: {
        // Time and position are replaced together: a last message without "pos" clears the
        // position of an earlier one.
        messageTime = value.is_object() ? json::read(value, "t", json::number) : std::nullopt;
        const Json* lastPosition = json::member(value, "pos");
        messagePosition = lastPosition && lastPosition->is_object() ? Position::fromJson(*lastPosition) : std::nullopt;
        break;
    }
    case t:
        time = json::number(value);
        break;
    case tp:
        isUpdateRecord = json::text(value) == "ud";
        break;
    case f:
        flags = json::int64(value);
        break;
    case sens: {
        // Cleared first, so a value that is not an object of objects leaves none and not the
        // former list.
        sensors.reset();
        if (const Json* entries = json::objectOf(&value, json::isObject)) {
            std::vector<Sensor> read;
            read.reserve(entries->size());
            for (const auto& [key, entry] : entries->items())
                if (auto sensor = Sensor::fromEntry(key, entry))
                    read.push_back(std::move(*sensor));
            // An object's keys are distinct and in order: none is left to replace another.
            setSensors(std::move(read));
        }
        break;
    }
    case prms: {
        messageParams.reset();
        if (const Json* entries = json::objectOf(&value, json::isObject)) {
            std::vector<MessageParam> read;
            read.reserve(entries->size());
            for (const auto& [key, entry] : entries->items())
                read.push_back(MessageParam::fromEntry(key, entry));
            setMessageParams(std::move(read));
        }
        break;
    }
    case cnm:
        counter.distance = json::number(value);
        break;
    case cneh:
        counter.engineHours = json::number(value);
        break;
    case cnkb:
        counter.gprsTrafficKBs = json::number(value);
        break;
    case netconn:
        isConnected = json::boolean(value);
        break;
    }
}

// `unread` must be ascending for the binary search, and its positions are those of `entries` as
// passed in, before any ordering. For two entries of key "3" with position 1 unread, the first is
// replaced, the second left out, and the list ends empty but present.
void MovingStateData::setSensors(std::vector<Sensor> entries, const std::vector<std::size_t>& unread)
{
    present |= sens;
    orderAsAnObject(
        entries, [](const Sensor& sensor) -> const std::string& { return sensor.sequenceNumber; },
        [&](std::size_t position) { return std::binary_search(unread.begin(), unread.end(), position); });
    sensors = std::move(entries);
}

void MovingStateData::setMessageParams(std::vector<MessageParam> entries)
{
    present |= prms;
    orderAsAnObject(
        entries, [](const MessageParam& param) -> const std::string& { return param.name; },
        [](std::size_t) { return false; });
    messageParams = std::move(entries);
}

// Does not touch `present`, which merge updates once at the end. Only the two lists are moved
// from, so merge can pass the same object for one member after another.
void MovingStateData::copy(Member member, MovingStateData&& from)
{
    switch (member) {
    case pos:
        positionIsObject = from.positionIsObject;
        position = from.position;
        break;
    case lmsg:
        messageTime = from.messageTime;
        messagePosition = from.messagePosition;
        break;
    case t:
        time = from.time;
        break;
    case tp:
        isUpdateRecord = from.isUpdateRecord;
        break;
    case f:
        flags = from.flags;
        break;
    case sens:
        sensors = std::move(from.sensors);
        break;
    case prms:
        messageParams = std::move(from.messageParams);
        break;
    case cnm:
        counter.distance = from.counter.distance;
        break;
    case cneh:
        counter.engineHours = from.counter.engineHours;
        break;
    case cnkb:
        counter.gprsTrafficKBs = from.counter.gprsTrafficKBs;
        break;
    case netconn:
        isConnected = from.isConnected;
        break;
    }
}

void MovingStateData::merge(MovingStateData&& later)
{
    // Goes by what the later data held, not by what could be read, so an unreadable later value
    // still replaces an earlier good one. With time 100 and a position here and only time 160 in
    // `later`, the result is time 160 and the same position.
    for (const auto& [name, member] : movingMembers)
        if (later.has(member))
            copy(member, std::move(later));
    present |= later.present;
}

namespace {

// One body serves both applyTo overloads: for a const object the forwards below copy the lists,
// for an rvalue they move them. Values that are absent leave the update's own as they were, apart
// from the record time and the position, which are assigned even when none.
template <class Data>
void applyMovingState(Data&& data, UnitUpdate& update)
{
    if (data.flags)
        update.flags = static_cast<std::uint64_t>(*data.flags);
    if (data.isUpdateRecord)
        update.lastUpdateTime = data.time;
    // Must follow the record's time, to give the last message precedence as decode does.
    if (data.messageTime)
        update.lastUpdateTime = data.messageTime;
    if (data.messagePosition)
        update.lastMessagePosition = data.messagePosition;
    if (data.positionIsObject) {
        update.positionGiven = true;
        update.position = data.position;
    }
    if (data.sensors)
        update.sensors = std::forward<Data>(data).sensors;
    if (data.messageParams)
        update.messageParams = std::forward<Data>(data).messageParams;
    if (data.counter.distance)
        update.counter.distance = data.counter.distance;
    if (data.counter.engineHours)
        update.counter.engineHours = data.counter.engineHours;
    if (data.counter.gprsTrafficKBs)
        update.counter.gprsTrafficKBs = data.counter.gprsTrafficKBs;
    if (data.isConnected)
        update.isConnected = data.isConnected;
}

} // namespace

void MovingStateData::applyTo(UnitUpdate& update) const&
{
    applyMovingState(*this, update);
}

// Afterwards this object's lists are moved from and should not be read.
void MovingStateData::applyTo(UnitUpdate& update) &&
{
    applyMovingState(std::move(*this), update);
}

bool operator==(const MovingStateData& a, const MovingStateData& b)
{
    // `present` is compared too, so a member that was sent but did not read differs from one that
    // was not sent.
    return a.present == b.present && a.positionIsObject == b.positionIsObject && a.position == b.position &&
           a.messageTime == b.messageTime && a.messagePosition == b.messagePosition && a.time == b.time &&
           a.isUpdateRecord == b.isUpdateRecord && a.flags == b.flags && a.sensors == b.sensors &&
           sameParams(a.messageParams, b.messageParams) && a.counter == b.counter && a.isConnected == b.isConnected;
}

} // namespace fleet
