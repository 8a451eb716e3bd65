/*
 * Writes units, groups, geofences, geofence groups and settings to a real store file and checks
 * what comes back after conversions, server updates, polls and observations. Many tests run the
 * same data along two ways and require equal results: the record against the snapshot in memory,
 * the short path for moving state against the whole record, and text written directly against the
 * dump of the JSON tree. The writes go through transactions of the storage, and tests with
 * completions or observers wait for them before they compare. Observers end their tokens on the
 * result thread while the variables their callbacks fill still exist.
 */
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PreparedWrites.hpp"
#include "Storage/RlmChildren.hpp"
#include "Storage/RlmGeofence.hpp"
#include "Storage/RlmGeofenceGroup.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmSettings.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/StoredText.hpp"

#include "Storage/StoreSchema.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "StoreTestSupport.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

namespace fleet {
namespace {

using test::Received;

// Stored records written and read back through a real store file.
class StoredRecordTest : public ::testing::Test {
protected:
    // The folder is declared before the storage, so it exists when its path is used here, and it
    // is removed only after the storage is gone.
    StoredRecordTest() : storage(DataStorage::create(folder.path())) {}

    // Gives the object as a fresh read finds it, not as the insert returned it, so callers see
    // what the file holds. The object needs an "id" property, since it is looked up by it.
    Object store(NewObject object)
    {
        Object stored;
        EXPECT_TRUE(
            storage->writeSync([&](Transaction& transaction) { stored = insert(transaction, std::move(object)); }));
        // The store opened here lives until the end of the statement, long enough for the object
        // to be copied out.
        return *storage->openStore()->object(stored.className, stored["id"]);
    }
    // Applies item data to a stored unit as the service does: the update, the write and the
    // deletion of what it replaced, in one transaction.
    ReplacedChildren updateUnit(std::int64_t id, const Json& data)
    {
        // Filled inside the transaction and handed back, so that a test can check what the update
        // removed.
        ReplacedChildren replaced;
        EXPECT_TRUE(storage->writeSync([&](Transaction& transaction) {
            // The unit has to be stored already, because the result is used without a check.
            auto object = transaction.object(RlmUnit::className, id);
            // The update edits the object in memory and gives the children it took out; nothing
            // reaches the file until the commit step on the next line.
            replaced = RlmUnit::update(*object, &data);
            commitUpdate(transaction, *object, replaced);
        }));
        return replaced;
    }
    // Opens the store anew on each call, so it sees the latest commit.
    Object storedUnit(std::int64_t id) { return *storage->openStore()->object(RlmUnit::className, id); }
    Unit readUnit(std::int64_t id) { return RlmUnit::toUnit(storedUnit(id), *storage->openStore()); }

    // Keep this member above the storage: members are built in this order and destroyed in the
    // reverse one.
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage;
};

// The list's entries as the projection gives them; none without a list.
template <class List, class Project>
auto projected(const List& list, Project project)
{
    using T = typename List::value_type::value_type;
    // The result stays optional, so that a missing list and an empty one do not compare equal.
    std::optional<std::vector<decltype(project(std::declval<const T&>()))>> values;
    if (list) {
        // Makes an empty list first, which is what remains when the source list is present but has
        // no entries.
        values.emplace();
        for (const T& entry : *list)
            values->push_back(project(entry));
    }
    return values;
}

// Builds a polygon zone; unless told otherwise it belongs to resource 5, which the geofence tests
// below ask for.
Geofence zone(std::string name, std::int64_t id, std::int64_t resourceId = 5)
{
    Geofence geofence(std::move(name), id, resourceId);
    geofence.type = GeofenceType::polygon;
    return geofence;
}

// Fills nearly every field, with values picked at the limits: integers with the top bit set,
// optional parts that are partly missing, and more than one entry where order counts.
Unit fullUnit()
{
    Unit unit(7);
    unit.name = "Truck";
    unit.imageInfo = ItemImage{"/icon.png", std::nullopt};
    // The flags have the highest and the lowest bit set, so a path through a signed or a
    // floating-point number that lost either would show.
    unit.position = Position{1700000000, 55.7, 37.6, 140, 60, 90, 9, 0x8000000000000001ull};
    unit.sensors = std::vector<Sensor>{{"3", 3, "Fuel", "fuel level", "{}", "40 l"}};
    // The engine hours are missing while the other two counters are set, so one absent value has
    // to stay absent between present ones.
    unit.counter = Counter{1200.5, std::nullopt, 12};
    // The second parameter has neither value nor time and must not come back with an empty text or
    // a zero.
    unit.messageParams = std::vector<MessageParam>{{"pwr", "12.5", 1700000001}, {"io", std::nullopt, std::nullopt}};
    unit.customProps = std::vector<CustomProp>{{"a", "1"}, {"b", "x"}};
    unit.vpProps = std::vector<VPProp>{{"width", 3}};
    // The access level has all 64 bits set. Unlike the unit's rights it must come back unchanged.
    unit.commands = std::vector<Command>{{"Block", 0xFFFFFFFFFFFFFFFFull, "gsm", "custom", "p"}};
    unit.measureUnits = MeasureUnitsType::us;
    unit.isConnected = true;
    unit.lastUpdateTime = 1700000002.5;
    unit.flags = 0xFFFFFFFFFFFFFFF0ull;
    unit.drivers = std::vector<Driver>{{"d1", "+1", "Ann"}};
    unit.trailers = std::vector<Trailer>{{"t1", "Box"}};
    // More rights than the store can hold as a signed integer; they come back as
    // 9223372036854775807.
    unit.uacl = 18446744073709551615ull;
    unit.hw = 42;
    unit.phone = "+100";
    unit.phone2 = "+200";
    unit.uid = "imei";
    unit.fields = std::vector<CustomField>{{"f", "v"}};
    unit.adminFields = std::vector<CustomField>{{"af", "v"}};
    unit.profileFields = std::vector<CustomField>{{"pf", "v"}};
    unit.lastAddress = "Main street";
    Geofence last = zone("Depot", 12);
    last.points = {{{1, 2}, 0}, {{3, 4}, 0}};
    unit.lastGeofences = std::vector<Geofence>{last};
    unit.ignitionState = IgnitionState::on;
    Trip trip;
    trip.unitId = 7;
    trip.state = TripState::trip;
    trip.distance = 1500;
    trip.formatDistance = "1.5 km";
    unit.trip = trip;
    return unit;
}

// Stores the full unit and compares it field by field, since comparing two units as a whole looks
// at their ids only.
TEST_F(StoredRecordTest, AUnitKeepsEveryFieldButTheFieldListsAndTheIgnitionThroughTheStore)
{
    const Unit unit = fullUnit();
    store(RlmUnit::init(unit));
    // Rights are cut to the largest signed value at the time of writing, so the raw record already
    // holds the smaller number.
    EXPECT_EQ(storedUnit(7)["uacl"], 9223372036854775807);
    Unit read = readUnit(7);
    EXPECT_EQ(read.name, unit.name);
    EXPECT_EQ(read.imageInfo, unit.imageInfo);
    EXPECT_EQ(read.position, unit.position);
    EXPECT_EQ(read.sensors, unit.sensors);
    EXPECT_EQ(read.counter, unit.counter);
    // Parameters compare equal by name alone, so value and time are looked at one by one. The same
    // goes for the commands further down.
    ASSERT_TRUE(read.messageParams);
    EXPECT_EQ(read.messageParams->at(0).value, "12.5");
    EXPECT_EQ(read.messageParams->at(0).time, 1700000001);
    EXPECT_EQ(read.messageParams->at(1).value, std::nullopt);
    EXPECT_EQ(read.customProps, unit.customProps);
    EXPECT_EQ(read.vpProps, unit.vpProps);
    ASSERT_TRUE(read.commands);
    EXPECT_EQ(read.commands->at(0).accessLevel, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(read.commands->at(0).linkType, "gsm");
    EXPECT_EQ(read.measureUnits, MeasureUnitsType::us);
    EXPECT_TRUE(read.isConnected);
    EXPECT_EQ(read.lastUpdateTime, unit.lastUpdateTime);
    // The flags were 0xFFFFFFFFFFFFFFF0 and come back whole: they are not cut the way rights are.
    EXPECT_EQ(read.flags, unit.flags);
    EXPECT_EQ(read.drivers, unit.drivers);
    EXPECT_EQ(read.trailers, unit.trailers);
    // The rights come back as stored, no longer with all bits set.
    EXPECT_EQ(read.uacl, 9223372036854775807u);
    EXPECT_EQ(read.hw, 42);
    EXPECT_EQ(read.phone, "+100");
    EXPECT_EQ(read.phone2, "+200");
    EXPECT_EQ(read.uid, "imei");
    EXPECT_EQ(read.lastAddress, "Main street");
    ASSERT_TRUE(read.lastGeofences);
    ASSERT_EQ(read.lastGeofences->size(), 1u);
    EXPECT_EQ(read.lastGeofences->at(0).name, "Depot");
    EXPECT_EQ(read.lastGeofences->at(0).points, unit.lastGeofences->at(0).points);
    EXPECT_EQ(read.trip, unit.trip);
    EXPECT_FALSE(read.videoSettings);
    // Only later server data and state writes set these.
    EXPECT_FALSE(read.fields);
    // The first write leaves out the custom field lists and the ignition state, although the unit
    // in memory had them.
    EXPECT_FALSE(read.adminFields);
    EXPECT_FALSE(read.profileFields);
    EXPECT_FALSE(read.ignitionState);
    // The unit's last zone is stored as a copy without the resource mark, so a search for zones
    // that belong to resources must find none.
    EXPECT_TRUE(storage->openStore()
                    ->objects(RlmGeofence::className, Query().where("isRefersToResource", Compare::equal, true))
                    .empty());
}

// Every field that the moving state sets, written out in full, so that two units compare
// field by field (units compare by id, parameters by name).
std::string movingStateOf(const Unit& unit)
{
    // The parts are separated by bars, so a value that moved from one part to the next changes the
    // text.
    std::string out;
    // Writes one value followed by a blank, in a form chosen by its type at compile time.
    auto add = [&](const auto& value) {
        using V = std::decay_t<decltype(value)>;
        // Texts are put in quotes so that an empty one is visible and can't be taken for a missing
        // value, which is a dash. Seventeen digits are enough to tell any two different doubles
        // apart.
        if constexpr (std::is_same_v<V, std::string>)
            out += "'" + value + "'";
        else if constexpr (std::is_same_v<V, double>)
            out += fmt::format("{:.17g}", value);
        else
            out += fmt::format("{}", value);
        out += ' ';
    };
    // A missing value still leaves a mark, so the values after it keep their place.
    auto optional = [&](const auto& value) {
        if (value)
            add(*value);
        else
            out += "- ";
    };
    // A missing position leaves its part empty, while one that is present but holds only defaults
    // prints its zeros.
    if (unit.position) {
        const Position& p = *unit.position;
        optional(p.time);
        add(p.latitude), add(p.longitude), add(p.altitude), add(p.speed), add(p.course), add(p.satellitesCount);
        optional(p.flags);
    }
    out += "| ";
    if (unit.counter)
        optional(unit.counter->distance), optional(unit.counter->engineHours), optional(unit.counter->gprsTrafficKBs);
    out += "| ";
    // A missing list and an empty one both print nothing here, so this text doesn't tell them
    // apart.
    if (unit.sensors)
        for (const auto& sensor : *unit.sensors)
            add(sensor.sequenceNumber), add(sensor.id), add(sensor.name), add(sensor.type), add(sensor.configuration),
                add(sensor.value);
    out += "| ";
    if (unit.messageParams)
        for (const auto& param : *unit.messageParams)
            add(param.name), optional(param.value), optional(param.time);
    out += "| ";
    // Only these three fields of the trip are compared.
    if (unit.trip)
        add(static_cast<int>(unit.trip->state)), optional(unit.trip->timeFrom), add(unit.trip->maxSpeed);
    out += "| ";
    // The enum is turned into its number first, because the formatter has no form for the enum
    // itself.
    optional(unit.ignitionState ? std::optional<int>(static_cast<int>(*unit.ignitionState)) : std::nullopt);
    add(unit.isConnected);
    optional(unit.lastUpdateTime);
    optional(unit.flags);
    add(unit.name);
    return out;
}

// A delivery reads a unit's moving state straight from the stored texts of its columns; it
// must read every text as the tree of its value reads, whatever the text holds.
TEST_F(StoredRecordTest, AUnitReadFromItsStoredTextsEqualsTheUnitOfItsValues)
{
    // One stored JSON text and the property whose column holds it.
    struct Case {
        const char* property;
        const char* text;
    };
    // The texts cover repeated keys, wrong types, numbers that are whole but written as 3.0,
    // numbers too large for the field, escapes and raw UTF-8, as well as values that are not the
    // expected array or object at all. The first entry also serves as the document's own value
    // further down, so it must remain a readable list of sensors.
    const std::vector<Case> cases = {
        {"sensors",
         R"([{"configuration":"{}","id":1,"name":"sensor 0","sequenceNumber":"1","type":"custom","value":"0"},)"
         R"({"configuration":"","id":2,"name":"b","sequenceNumber":"2","type":"t","value":"12.5"}])"},
        {"sensors", "[]"},
        {"sensors", "null"},
        {"sensors", "{}"},
        {"sensors", R"([{"id":1,"id":2,"name":"first","name":"second"}])"},
        {"sensors", R"([{"id":"7","name":5,"type":null,"value":true,"sequenceNumber":3}])"},
        {"sensors", R"([{"id":3.0},{"id":3.5},{"id":-4},{"id":18446744073709551615},{"id":1e300}])"},
        {"sensors", R"([{"name":{"nested":1}},{"id":2}])"},
        {"sensors", R"([1,{"id":2},"three",null,[]])"},
        {"sensors", R"([{"name":"\u00e9t\u00e9","value":"a\"b\\c\nd\/e"}])"},
        {"sensors", "[{\"name\":\"\xd0\x93\xd1\x80\xd1\x83\xd0\xb7\xd0\xbe\xd0\xb2\xd0\xb8\xd0\xba\"}]"},
        {"sensors", R"([{},{"unknown":1,"id":9}] )"},
        // The form the store writes, with what that form's own reader leaves to the others.
        {"sensors", "[{\"configuration\":\"{\",\"id\":-3,\"name\":\"\xd0\x93\xd1\x80\",\"sequenceNumber\":\"\","
                    "\"type\":\"t\",\"value\":\"v\"}]"},
        {"sensors",
         R"([{"configuration":"","id":18446744073709551615,"name":"a","sequenceNumber":"1","type":"t","value":"v"}])"},
        {"sensors", R"([{"configuration":"","id":2.0,"name":"a","sequenceNumber":"1","type":"t","value":"a\"b"}])"},
        {"sensors", R"([{"configuration":"","id":2,"name":"a","sequenceNumber":"1","type":"t","value":"v"},)"
                    R"({"configuration":"","id":3,"name":"b","sequenceNumber":"2","type":"t","value":"w","more":1}])"},
        {"messageParams", R"([{"name":"b","time":-0,"value":"2"}])"},
        {"messageParams",
         R"([{"name":"a","time":9007199254740993,"value":"1"},{"name":"b","time":-1.5e-3,"value":""}])"},
        {"messageParams",
         R"([{"name":"a","time":1700000001.0,"value":"1"},{"name":"b","time":-0.0,"value":"2"},)"
         R"({"name":"c","time":-12.000,"value":"3"},{"name":"d","time":123456789012345.0,"value":"4"},)"
         R"({"name":"e","time":1234567890123456789.0,"value":"5"},{"name":"f","time":0.0,"value":"6"},)"
         R"({"name":"g","time":2.50,"value":"7"}])"},
        {"messageParams", R"([{"name":"a","time":1700000000,"value":"1"},{"name":"b","time":null,"value":null}])"},
        {"messageParams", R"([{"name":"c","time":"soon","value":5},{"time":1.5},{"name":"d","name":"e"}])"},
        {"messageParams", R"([{"name":"f","value":[1]}])"},
        {"position", R"({"altitude":140,"course":90,"flags":null,"latitude":55.7,"longitude":37.6,)"
                     R"("positionChangeTime":1700000000,"satellitesCount":9,"speed":12})"},
        {"position", R"({"latitude":55,"speed":5.0,"course":5.5,"flags":-1,"positionChangeTime":null})"},
        {"position", R"({"altitude":1.5,"course":-90,"flags":-1,"latitude":-55.25,"longitude":0,)"
                     R"("positionChangeTime":null,"satellitesCount":0,"speed":0})"},
        {"position", R"({"altitude":1.5,"course":90.5,"flags":7,"latitude":1,"longitude":2,)"
                     R"("positionChangeTime":3,"satellitesCount":4,"speed":5})"},
        {"position", R"({"flags":18446744073709551615,"satellitesCount":"9","latitude":"55"})"},
        {"position", R"({"latitude":1,"latitude":2,"extra":{"a":[1]}})"},
        {"position", "{}"},
        {"position", "null"},
        {"position", "[1,2]"},
        {"position", "12"},
        {"counter", R"({"engineHours":3.25,"gprsTrafficKBs":7,"mileage":1200.5})"},
        {"counter", R"({"mileage":"far","engineHours":null})"},
        {"counter", "\"text\""},
        {"trip", R"({"state":1,"timeFrom":5,"maxSpeed":90})"},
        {"ignitionState", "1"},
        {"ignitionState", "2"},
        {"isConnected", "true"},
        {"isConnected", "1"},
        {"lastUpdateTime", "1700000000.5"},
        {"flags", "-1"},
        {"flags", "\"7\""},
    };
    // The schema entry gives the order of the columns, which the list of texts has to follow.
    const ObjectClass& cls = *std::find_if(storeSchema().begin(), storeSchema().end(),
                                           [](const ObjectClass& c) { return c.name == RlmUnit::className; });
    auto store = storage->openStore();
    // A unit with every part of its moving state, from which a delivery that read only a
    // column brings the value up to date.
    const Json moving = {{"position", Json::parse(R"({"latitude":1,"longitude":2,"speed":3})")},
                         {"counter", {{"mileage", 9}}},
                         {"sensors", Json::parse(R"([{"id":5,"name":"old"}])")},
                         {"messageParams", Json::parse(R"([{"name":"old","value":"v"}])")},
                         {"trip", {{"state", 2}}},
                         {"ignitionState", 0},
                         {"isConnected", true},
                         {"lastUpdateTime", 5},
                         {"flags", 3}};
    // Each case alone, then every case of a property's column over a document that holds the
    // property too: the column's text wins.
    for (bool documentHoldsIt : {false, true}) {
        // Each case is checked twice: as a whole read against the tree, and as a change of the
        // moving state on a unit that already has one.
        for (const auto& [property, text] : cases) {
            SCOPED_TRACE(std::string(property) + " " + text + (documentHoldsIt ? " over the document's" : ""));
            // The document starts with only the id and the name, so whatever the moving state
            // shows comes from the column.
            Json document{{"id", 7}, {"name", "Truck"}};
            if (documentHoldsIt)
                document[property] = Json::parse(cases.front().text);
            // The reference: the same document with the text parsed into its tree and read in the
            // ordinary way.
            Object whole{RlmUnit::className, 1, document};
            whole.props[property] = Json::parse(text);
            const std::string body = document.dump();
            // One text per column in schema order. An empty view means that the column holds
            // nothing.
            std::vector<std::string_view> texts(cls.columns.size());
            auto column = std::find(cls.columns.begin(), cls.columns.end(), property);
            // Without this check an unknown property would make the index below point past the end
            // of the texts.
            ASSERT_NE(column, cls.columns.end());
            texts[static_cast<std::size_t>(column - cls.columns.begin())] = text;
            const ObjectRead read(cls, 1, body, texts);
            // The unit read from texts and the unit read from the tree must print alike, whatever
            // odd value the text holds.
            EXPECT_EQ(movingStateOf(RlmUnit::readUnit(read, *store)), movingStateOf(RlmUnit::toUnit(whole, *store)));

            // Second check: a unit that already has every part of its moving state receives only
            // the one column.
            Object before{RlmUnit::className, 1, document};
            before.props.update(moving);
            Unit updated = RlmUnit::toUnit(before, *store);
            // The other columns are empty here, so the parts they stand for have to stay as they
            // were. For a "flags" text only the flags may change, and the position keeps its
            // latitude of 1.
            RlmUnit::readMovingState(updated, read);
            // The expected unit is made by changing that one property in the tree and reading the
            // whole again.
            before.props[property] = Json::parse(text);
            EXPECT_EQ(movingStateOf(updated), movingStateOf(RlmUnit::toUnit(before, *store)));
        }
    }
    // An empty column leaves the document's value; an unreadable text fails as a read of the
    // whole object does.
    Json document{{"id", 7}, {"name", "Truck"}, {"sensors", Json::parse(cases.front().text)}};
    const std::string body = document.dump();
    std::vector<std::string_view> texts(cls.columns.size());
    // No column has a text, so the sensors must come from the document.
    EXPECT_EQ(movingStateOf(RlmUnit::readUnit(ObjectRead(cls, 1, body, texts), *store)),
              movingStateOf(RlmUnit::toUnit(Object{RlmUnit::className, 1, document}, *store)));
    // Each text breaks JSON in its own way: cut short, a number with a leading zero, bytes that
    // are not UTF-8, a point without digits after it, a number too large for a double, or extra
    // characters within the array. Several have the very layout the store writes, so the quick
    // reader for that layout has to refuse them too.
    const std::vector<std::pair<const char*, const char*>> broken = {
        {"position", R"({"latitude":)"},
        {"position", R"({"altitude":01,"course":90,"flags":null,"latitude":1,"longitude":2,)"
                     R"("positionChangeTime":3,"satellitesCount":4,"speed":5})"},
        {"sensors", R"([{"id":1)"},
        {"sensors", "[{\"name\":\"\xff\"}]"},
        {"sensors", R"([{"configuration":"","id":01,"name":"a","sequenceNumber":"1","type":"t","value":"v"}])"},
        {"sensors", "[{\"configuration\":\"\",\"id\":1,\"name\":\"\xc3\",\"sequenceNumber\":\"1\",\"type\":\"t\","
                    "\"value\":\"v\"}]"},
        {"messageParams", R"([{"name":"a","time":1.,"value":"1"}])"},
        {"messageParams", R"([{"name":"a","time":1e400,"value":"1"}])"},
        {"messageParams", R"([{"name":"a","time":1,"value":"1"}]x)"},
    };
    for (const auto& [property, text] : broken) {
        SCOPED_TRACE(text);
        // All columns are emptied first, so the text of the row before doesn't stay behind in
        // another column.
        texts.assign(cls.columns.size(), std::string_view());
        texts[static_cast<std::size_t>(std::find(cls.columns.begin(), cls.columns.end(), property) -
                                       cls.columns.begin())] = text;
        // Building the reader must not fail on a broken text; the error belongs to the reads
        // below.
        const ObjectRead unreadable(cls, 1, body, texts);
        EXPECT_THROW(RlmUnit::readUnit(unreadable, *store), StoreError);
        EXPECT_THROW(unreadable.object(), StoreError);
    }
    const ObjectRead unreadableDocument(cls, 1, R"({"id":7,"name":)", texts);
    EXPECT_THROW(RlmUnit::readUnit(unreadableDocument, *store), StoreError);
}

// Stores a unit with hardly anything set, to see which absent parts stay absent, then puts values
// out of range into its record.
TEST_F(StoredRecordTest, AnEmptyUnitReadsBackWithNoListsButEmptyDriversAndTrailers)
{
    Unit unit(8);
    // Only the second half of the icon is set.
    unit.imageInfo = ItemImage{std::nullopt, 5};
    store(RlmUnit::init(unit));
    // The missing address of the icon is written as null, not left out of the stored object.
    EXPECT_EQ(storedUnit(8)["imageInfo"], (Json{{"uri", nullptr}, {"ugi", 5}}));
    Unit read = readUnit(8);
    EXPECT_FALSE(read.sensors);
    EXPECT_FALSE(read.messageParams);
    EXPECT_FALSE(read.customProps);
    EXPECT_FALSE(read.vpProps);
    EXPECT_FALSE(read.commands);
    EXPECT_FALSE(read.lastGeofences);
    EXPECT_FALSE(read.position);
    EXPECT_FALSE(read.counter);
    // Drivers and trailers are the exception: they were never set, yet they come back as empty
    // lists and not as missing ones.
    EXPECT_EQ(read.drivers, std::vector<Driver>{});
    EXPECT_EQ(read.trailers, std::vector<Trailer>{});

    // Stored values no unit has read as the defaults.
    ASSERT_TRUE(storage->writeSync([](Transaction& transaction) {
        // The record is edited directly, since the unit's own types have no such values to convert
        // from.
        auto object = transaction.object(RlmUnit::className, 8);
        object->props["measureUnits"] = 4;
        object->props["ignitionState"] = 2;
        object->props["trip"] = {{"state", 3}};
        transaction.update(*object);
    }));
    read = readUnit(8);
    // A unit system outside the known ones reads as the default, an unknown ignition state as
    // none, and an unknown trip state as a stop.
    EXPECT_EQ(read.measureUnits, MeasureUnitsType::si);
    EXPECT_FALSE(read.ignitionState);
    EXPECT_EQ(read.trip->state, TripState::stop);
}

// Walks one unit through a series of updates. Each step builds on the record the previous one
// left, so the order of the steps matters.
TEST_F(StoredRecordTest, UnitUpdatesFollowTheServerKeys)
{
    Unit unit(7);
    unit.imageInfo = ItemImage{"/a.png", 1};
    // The sequence numbers "7" and "8" are the keys by which the sensor changes below find their
    // entries.
    unit.sensors = std::vector<Sensor>{{"7", 7, "s7", "t", "c", "1"}, {"8", 8, "s8", "t", "c", "2"}};
    unit.customProps = std::vector<CustomProp>{{"keep", "1"}, {"m_ml", "5"}};
    unit.commands = std::vector<Command>{{"Old", 0, "", "", ""}};
    store(RlmUnit::init(unit));

    // A "t" counts as the unit's time only in data whose "tp" is "ud". With "m" the time stays
    // null.
    EXPECT_TRUE(updateUnit(7, {{"tp", "m"}, {"t", 5}}).empty());
    EXPECT_EQ(storedUnit(7)["lastUpdateTime"], nullptr);
    updateUnit(7, {{"tp", "ud"}, {"t", 5}});
    EXPECT_EQ(storedUnit(7)["lastUpdateTime"], 5);

    // Data with two positions: the one inside the last message, at y 2, and the one of its own, at
    // y 4.
    Json lmsgPos{{"x", 1}, {"y", 2}, {"z", 0}, {"s", 0}, {"c", 0}, {"sc", 1}};
    Json pos{{"x", 3}, {"y", 4}, {"z", 0}, {"s", 10}, {"c", 90}, {"sc", 7}};
    // The message's position is applied first and then gives way to the other, so it is handed
    // back as replaced although it was never read by anyone. The time still comes from the
    // message.
    auto replaced = updateUnit(7, {{"lmsg", {{"t", 9}, {"pos", lmsgPos}}}, {"pos", pos}});
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].className, "RlmPosition");
    EXPECT_EQ(replaced[0].props["latitude"], 2);
    // Latitude comes from "y" and longitude from "x".
    EXPECT_EQ(readUnit(7).position->latitude, 4);
    EXPECT_EQ(readUnit(7).lastUpdateTime, 9);

    // The icon is the same as the stored one, so no child is replaced; the next update changes it
    // and replaces one.
    EXPECT_TRUE(updateUnit(7, {{"uri", "/a.png"}, {"ugi", 1}}).empty());
    replaced = updateUnit(7, {{"uri", "/b.png"}, {"ugi", 2}});
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(readUnit(7).imageInfo, (ItemImage{"/b.png", 2}));

    // Rights of -1 mean all rights and are stored as the largest value. The command list has a
    // number among its entries, and the stored commands stay.
    updateUnit(7, {{"uacl", -1}, {"cmds", Json::array({Json{{"n", "x"}}, 5})}});
    EXPECT_EQ(storedUnit(7)["uacl"], 9223372036854775807);
    EXPECT_EQ(readUnit(7).commands->at(0).name, "Old");

    // Only the named properties change. "keep" stays in front, while the named ones are taken out
    // and appended in key order, which moves "m_ml" behind "flag". The number 12 becomes the text
    // "12", and a boolean becomes an empty text.
    updateUnit(7, {{"prpu", {{"m_ml", 12}, {"new", "v"}, {"flag", true}}}});
    EXPECT_EQ(readUnit(7).customProps,
              (std::vector<CustomProp>{{"keep", "1"}, {"flag", ""}, {"m_ml", "12"}, {"new", "v"}}));

    // A single change with just an id removes that sensor.
    replaced = updateUnit(7, {{"sensu", {7}}});
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].props["sequenceNumber"], "7");
    ASSERT_EQ(readUnit(7).sensors->size(), 1u);
    EXPECT_EQ(readUnit(7).sensors->at(0).sequenceNumber, "8");

    Json sensor{{"id", 9}, {"n", "s9"}, {"t", "t"}, {"c", "c"}, {"v", "3"}};
    // The single change is applied before the whole list. It puts a new sensor in the place of
    // "8", and then "sens" replaces everything, leaving only the entry keyed "10".
    replaced = updateUnit(7, {{"sensu", {8, sensor}}, {"sens", {{"10", sensor}}}});
    EXPECT_EQ(replaced.size(), 2u); // the sensor listed again by "sens" is deleted once
    ASSERT_EQ(readUnit(7).sensors->size(), 1u);
    // The sequence number is the key in the list, "10", and not the 9 in the sensor's data.
    EXPECT_EQ(readUnit(7).sensors->at(0).sequenceNumber, "10");

    updateUnit(7, {{"prp", Json::object()}});
    // An empty property object clears the list, and it then reads as missing, not as empty.
    EXPECT_FALSE(readUnit(7).customProps);
}

// Server data is decoded once, into the model's update value; the snapshot and the stored
// record both apply that value. Applied step by step, the record reads back as the snapshot
// wherever the two are meant to agree (the record keeps counters left out and its last
// readable position; the snapshot takes both as sent).
TEST_F(StoredRecordTest, ServerDataAppliedToTheRecordReadsBackAsTheSnapshotApplyingIt)
{
    // The same sensor data is used under several keys below, so the entries differ by sequence
    // number only.
    const Json sensor{{"id", 9}, {"n", "s9"}, {"t", "t"}, {"c", "c"}, {"v", "3"}};
    const Json position{{"x", 3.5}, {"y", 4.25}, {"z", 120}, {"s", 10}, {"c", 90}, {"sc", 7}};
    // The name is shown when a comparison fails, which tells which step parted the two sides.
    struct Step {
        const char* name;
        Json data;
    };
    // The steps build on each other: sensor 9 is set, 10 is added beside it, then 9 is removed and
    // 10 remains. The counters are sent all at once because a partial set is where record and
    // snapshot differ on purpose. The rights are small enough not to be cut by the store.
    const std::vector<Step> steps = {
        {"name and icon", {{"nm", "Van"}, {"uri", "/v.png"}, {"ugi", 3}}},
        {"the same icon again", {{"uri", "/v.png"}, {"ugi", 3}}},
        {"rights and flags", {{"uacl", 0x7FF}, {"f", 0x11}}},
        {"last message", {{"lmsg", {{"t", 1700000000}, {"pos", position}}}}},
        {"update record time", {{"tp", "ud"}, {"t", 1700000100}}},
        {"position", {{"pos", position}}},
        {"commands", {{"cmds", Json::array({{{"n", "Block"}, {"a", 16}, {"c", "block"}, {"t", "gsm"}, {"p", ""}}})}}},
        {"custom props", {{"prp", {{"a", "1"}, {"m_ml", "5"}}}}},
        {"changed props", {{"prpu", {{"m_ml", 12}, {"new", "v"}}}}},
        {"vehicle props", {{"vp", {{"width", 3}, {"height", 4}}}}},
        {"sensors", {{"sens", {{"9", sensor}}}}},
        {"a changed sensor", {{"sensu", {10, sensor}}}},
        {"a removed sensor", {{"sensu", {9}}}},
        {"message params", {{"prms", {{"pwr", {{"v", 12.5}, {"ct", 1700000001}, {"at", 1700000001}}}}}}},
        {"every counter", {{"cnm", 100.5}, {"cneh", 5}, {"cnkb", 7.5}}},
        {"contacts", {{"hw", 42}, {"ph", "+100"}, {"ph2", "+200"}, {"uid", "imei"}}},
        {"measure units and connection", {{"mu", 1}, {"netconn", 1}}},
        {"data of other kinds", {{"cmds", 5}, {"prp", "x"}, {"sens", Json::array()}, {"mu", "x"}}},
    };
    // Commands and message parameters compare by name alone; these compare every field.
    const auto commandFields = [](const Command& c) {
        return std::tuple(c.name, c.accessLevel, c.linkType, c.commandType);
    };
    const auto paramFields = [](const MessageParam& p) { return std::tuple(p.name, p.value, p.time); };
    Unit snapshot(7);
    // Both sides begin as the same unit without any data.
    store(RlmUnit::init(snapshot));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        snapshot.update(step.data);
        // The record takes the very data the snapshot took the line before, and is then read again
        // from the file.
        updateUnit(7, step.data);
        const Unit read = readUnit(7);
        EXPECT_EQ(read.name, snapshot.name);
        EXPECT_EQ(read.imageInfo, snapshot.imageInfo);
        EXPECT_EQ(read.uacl, snapshot.uacl);
        EXPECT_EQ(read.flags, snapshot.flags);
        EXPECT_EQ(read.lastUpdateTime, snapshot.lastUpdateTime);
        EXPECT_EQ(read.position, snapshot.position);
        // The projected fields are compared inside an optional, so a missing command list on one
        // side only is still a difference.
        EXPECT_EQ(projected(read.commands, commandFields), projected(snapshot.commands, commandFields));
        EXPECT_EQ(read.customProps, snapshot.customProps);
        EXPECT_EQ(read.vpProps, snapshot.vpProps);
        // A missing list and an empty one count as equal here: the two sides may differ in how
        // they keep a sensor list without entries.
        EXPECT_EQ(read.sensors.value_or(std::vector<Sensor>{}), snapshot.sensors.value_or(std::vector<Sensor>{}));
        EXPECT_EQ(projected(read.messageParams, paramFields), projected(snapshot.messageParams, paramFields));
        EXPECT_EQ(read.counter, snapshot.counter);
        EXPECT_EQ(read.hw, snapshot.hw);
        EXPECT_EQ(read.phone, snapshot.phone);
        EXPECT_EQ(read.phone2, snapshot.phone2);
        EXPECT_EQ(read.uid, snapshot.uid);
        EXPECT_EQ(read.measureUnits, snapshot.measureUnits);
        EXPECT_EQ(read.isConnected, snapshot.isConnected);
    }
}

// Sends the counters in parts and checks after each update that the ones not named keep their
// values, including those that were never set.
TEST_F(StoredRecordTest, CountersLeftOutOfAnUpdateKeepTheirStoredValues)
{
    store(RlmUnit::init(Unit(1)));
    updateUnit(1, {{"cneh", 5}});
    // The order is distance, engine hours, traffic. Only the hours were sent, so the other two
    // remain absent and do not become zero.
    EXPECT_EQ(readUnit(1).counter, (Counter{std::nullopt, 5, std::nullopt}));
    updateUnit(1, {{"cnm", 100}, {"cnkb", 7.5}});
    EXPECT_EQ(readUnit(1).counter, (Counter{100, 5, 7.5}));
    updateUnit(1, {{"cneh", 6}});
    // Only the hours go from 5 to 6; 100 and 7.5 are from the update before.
    EXPECT_EQ(readUnit(1).counter, (Counter{100, 6, 7.5}));
}

// A poll's unit writes are built on helper threads ahead of the writer, chunk by chunk; over
// several chunks, with awkward data, repeated and deleted items, what they store is what the
// whole-record path stores for the same events applied one after the other.
TEST_F(StoredRecordTest, APollBuiltAheadOfTheWriterStoresWhatTheWholeRecordPathStores)
{
    // The twin needs a folder of its own, since both storages use the same file name.
    test::TemporaryFolder twinFolder;
    auto twin = DataStorage::create(twinFolder.path());
    StoredItemKinds kinds = defaultStoredItemKinds();
    // With the preparing step taken away, the twin has to apply the same events by the
    // whole-record path, which makes it the reference.
    kinds[ItemTypes::unit].prepare = {};
    twin->setStoredItemKinds(std::move(kinds));

    // Three full chunks and ten units more, so the work is split in several places and ends in a
    // partial chunk.
    const std::int64_t units = 3 * static_cast<std::int64_t>(PreparedWrites::chunkSize) + 10;
    for (auto* service : {storage.get(), twin.get()}) {
        // Tells the storage that class code 1 means a unit; the type records written below carry
        // that code.
        service->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
        ASSERT_TRUE(service->writeSync([&](Transaction& transaction) {
            for (std::int64_t id = 1; id <= units; ++id) {
                Unit unit(id);
                unit.name = "Unit " + std::to_string(id);
                // The starting counters vary: every third unit has none, and of the others only
                // those with an even id have engine hours. This way partial counter data meets
                // absent, partial and complete records.
                if (id % 3 != 0)
                    unit.counter = Counter{10, id % 2 == 0 ? std::optional<double>(20) : std::nullopt, 30};
                insert(transaction, RlmUnit::init(unit));
                // Events carry an id but no class, so each id needs this record for the storage to
                // know that it is a unit.
                insert(transaction, {"TypeMap", Json{{"id", id}, {"typeCode", 1}}, {}});
            }
        }));
    }

    // The name contains quotes, which have to be escaped when the text is written directly.
    const Json sensor{{"id", 3}, {"n", "fuel \"tank\""}, {"t", "fuel level"}, {"c", "{}"}, {"v", "41.5"}};
    // The entries mix moving state, data that does not read, a name change that needs the whole
    // record, an empty object and a value that is no object at all.
    const std::vector<Json> data = {
        {{"pos", {{"x", 37.6}, {"y", 55.7}, {"z", 140}, {"s", 60}, {"c", 90}, {"sc", 9}, {"t", 1700000000}, {"f", 3}}},
         {"lmsg", {{"t", 1700000001}, {"pos", {{"x", 1.5}, {"y", 2.5}, {"t", 1700000001}}}}},
         {"sens", {{"1", sensor}, {"2", "no sensor"}}},
         {"prms", {{"pwr", {{"v", 12.5}, {"at", 1700000000}}}, {"din", 1}}},
         {"cnm", 1200.5},
         {"netconn", 1},
         {"f", 5}},
        {{"cneh", 7}},                     // the other counters keep their values
        {{"cnm", 1}, {"cnkb", 2.5}},       // and so does this one's
        {{"cnm", "far"}, {"netconn", 0}},  // a counter that does not read
        {{"tp", "ud"}, {"t", 1700000100}}, // an update record's time
        {{"pos", {{"x", 1}}}},             // a position that does not read
        {{"sens", Json::object()}, {"prms", Json::object()}},
        {{"nm", "renamed"}, {"cneh", 3}}, // not moving state only: the whole record
        Json::object(),
        Json("not an object"),
    };
    std::vector<EventUpdate> events;
    for (std::int64_t id = 1; id <= units; ++id) {
        // The id picks the data: unit 70 takes entry 0 with a distance of 1200.5. As a multiple of
        // 5 it also gets traffic of 0.5, and as a multiple of 7 a separate entry with a distance
        // of 99. It began with 10, 20 and 30, so it ends with 99, 20 and 0.5.
        events.push_back({id, EventUpdateType::update, data[static_cast<std::size_t>(id) % data.size()]});
        // Later data of an item merges into its entry; data with "mappsu" is an entry of its own,
        // applied after the ones before it.
        if (id % 5 == 0)
            events.push_back({id, EventUpdateType::update, Json{{"cnkb", 0.5}, {"netconn", 1}}});
        if (id % 7 == 0)
            events.push_back({id, EventUpdateType::update, Json{{"mappsu", Json::array()}, {"cnm", 99}}});
    }
    events.push_back({3, EventUpdateType::delete_, std::nullopt});
    // Unit 4 is renamed and deleted in the same poll. The deletion comes last and decides.
    events.push_back({4, EventUpdateType::update, Json{{"nm", "after a deletion"}}});
    events.push_back({4, EventUpdateType::delete_, std::nullopt});
    // This id has no type record. Whatever becomes of it, both storages must agree, so the
    // comparison below goes one past the last unit.
    events.push_back({units + 1, EventUpdateType::update, data[0]}); // an item the store does not know

    for (auto* service : {storage.get(), twin.get()}) {
        // The call takes its events over, so each storage gets a copy.
        auto copy = events;
        // Waits for the commit, so the reads below see the finished write.
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { service->applyEventUpdates(std::move(copy), done); }));
    }
    const auto paramFields = [](const MessageParam& param) { return std::tuple(param.name, param.value, param.time); };
    // Gives nothing when the unit isn't stored, so that a deletion can be compared between the two
    // as well.
    auto storedOf = [](DataStorage& service, std::int64_t id) -> std::optional<Unit> {
        auto opened = service.openStore();
        auto object = opened->object(RlmUnit::className, id);
        if (!object)
            return std::nullopt;
        return RlmUnit::toUnit(*object, *opened);
    };
    for (std::int64_t id = 1; id <= units + 1; ++id) {
        const auto built = storedOf(*storage, id), whole = storedOf(*twin, id);
        // Both must hold the unit or neither; only then are the fields worth comparing.
        ASSERT_EQ(built.has_value(), whole.has_value()) << id;
        if (!built)
            continue;
        EXPECT_EQ(built->name, whole->name) << id;
        EXPECT_EQ(built->position, whole->position) << id;
        EXPECT_EQ(built->counter, whole->counter) << id;
        EXPECT_EQ(built->sensors, whole->sensors) << id;
        EXPECT_EQ(projected(built->messageParams, paramFields), projected(whole->messageParams, paramFields)) << id;
        EXPECT_EQ(built->lastUpdateTime, whole->lastUpdateTime) << id;
        EXPECT_EQ(built->flags, whole->flags) << id;
        EXPECT_EQ(built->isConnected, whole->isConnected) << id;
    }
    // Agreement alone would also hold if both storages had kept the units, so the deletions are
    // checked on their own.
    EXPECT_FALSE(storedOf(*storage, 3));
    EXPECT_FALSE(storedOf(*storage, 4));
    // Unit 70's moving state took its merged counters, then those of its entry of its own.
    EXPECT_EQ(storedOf(*storage, 70)->counter, (Counter{99, 20, 0.5}));
}

// The poll writes a unit's moving state as text without building the stored parts; the
// text must be the very one the whole record gets, or every poll would count as a change.
TEST(StoredTextTest, MovingStateTextIsTheDumpOfTheStoredParts)
{
    // The numbers include exponents, negative zero and values that are not finite. JSON has no
    // form for the last, and the dump writes null for them.
    const std::vector<Position> positions = {
        {std::nullopt, 0, 0, 0, 0, 0, 0, std::nullopt},
        {1700000001.0, 55.751244, -37.618423, 140.5, 90, 359, 12, 3},
        {1e21, -0.0, 1e-7, 123456789.125, -5, 400, 0, 18446744073709551615ull},
        {0.1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 2.5e-300, 9, 0, 1, 0},
    };
    for (const auto& position : positions)
        EXPECT_EQ(storedPositionText(position), RlmPosition::init(position).dump());

    // The texts hold each kind of character that JSON escapes, control characters without a short
    // escape, and UTF-8 of two, three and four bytes.
    const std::vector<Sensor> sensors = {
        {"1", 1, "plain", "custom", "{}", "12.5"},
        {"2", -9, "quote \" backslash \\ slash /", "tab\tnew\nline\rform\fback\b", "\x01\x1f\x7f", "ünïcödé ☃ 𝄞"},
        {"", 0, "", "", "", ""},
    };
    EXPECT_EQ(storedSensorsText(sensors), listOf(sensors, RlmSensor::init).dump());
    // An empty list still has a text of its own, an empty array.
    EXPECT_EQ(storedSensorsText({}), "[]");

    const std::vector<MessageParam> params = {
        {"pwr_ext", "12.8", 1700000000}, {"din", std::nullopt, std::nullopt}, {"x\"y", "", 0.5}};
    EXPECT_EQ(storedMessageParamsText(params), listOf(params, RlmMessageParam::init).dump());

    // The counters' text is a patch: a missing counter is left out rather than written as null, so
    // a stored value isn't overwritten. The keys are in sorted order, and the whole number 7 is
    // written as 7.0, as a dump writes a double.
    EXPECT_EQ(storedCounterPatchText({1200.5, std::nullopt, 7}), R"({"gprsTrafficKBs":7.0,"mileage":1200.5})");
    EXPECT_EQ(storedCounterPatchText({}), "{}");
}

// Lists whose texts need no escape, nearly every poll's, are put together piece by piece: each
// comes out as dumped, whatever its numbers, its missing values or its length, and a list too
// long for that way takes the writer's.
TEST(StoredTextTest, ListsWithoutEscapesAreTheDumpOfTheStoredParts)
{
    // The lists hold the smallest and the largest 64-bit id, non-ASCII text that needs no escape,
    // and a name of 5000 characters for the case of a list that is too long. The smallest id is
    // written as a subtraction because its digits alone do not fit the signed type.
    const std::vector<std::vector<Sensor>> sensorLists = {
        {},
        {{"1", 1, "sensor 0", "custom", "{}", "0"}},
        {{"", 0, "", "", "", ""}, {"12", -9223372036854775807 - 1, "ünïcödé", "t", "[1,2]", "1e5"}},
        {{"7", 9223372036854775807, std::string(5000, 'n'), "custom", "", "12.5"}, {"8", -1, "b", "c", "d", "e"}},
    };
    for (const auto& sensors : sensorLists)
        EXPECT_EQ(storedSensorsText(sensors), listOf(sensors, RlmSensor::init).dump()) << sensors.size();

    // A time that is not a number has to come out as null, just like a missing one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Length is reached in two ways here: by one parameter with very long texts and by 64 short
    // ones. The times range from the smallest double above zero to 1e300.
    const std::vector<std::vector<MessageParam>> paramLists = {
        {},
        {{"pwr_ext", "12.8", 1700000000}},
        {{"", "", 0.0}, {"din", std::nullopt, std::nullopt}, {"t", "x", -0.0}, {"n", "y", nan}},
        {{"a", "1", 0.1}, {"b", std::nullopt, 1e300}, {"c", "", -1e15}, {"d", "z", 4.9e-324}},
        {{std::string(3000, 'p'), std::string(1100, 'v'), 1.5}},
        std::vector<MessageParam>(64, MessageParam{"param10", "123456", 1700000000.25}),
    };
    for (const auto& params : paramLists)
        EXPECT_EQ(storedMessageParamsText(params), listOf(params, RlmMessageParam::init).dump()) << params.size();
}

// Whole numbers take a shorter way than the shortest-digits search; every number, whole or not,
// near the 1e15 where the writer leaves plain notation and around zero, is written as it writes it.
TEST(StoredTextTest, NumbersAreWrittenAsTheJsonWriterWritesThem)
{
    // Picked by hand around the places where the notation changes: 1e15 with its neighbours,
    // negative zero, 9007199254740992, up to which doubles hold every whole number, and the
    // extremes of the type.
    std::vector<double> numbers = {0.0,   -0.0, 1.0,   -1.0,     0.5,         -0.5,     1700000001.0,       1e14,
                                   -1e14, 1e15, -1e15, 1e15 - 1, -(1e15 - 1), 1e15 + 1, 9007199254740992.0, 1e21,
                                   1e-7,  12.0, 100.0, 1e300,    -1e300,      4.9e-324};
    // The powers of seven below 1e17 give 21 starting values. Each is tried with its neighbours, a
    // quarter above it and both signs, 168 more numbers. With base 1, step -1 and a negative sign
    // this also gives negative zero.
    for (double base = 1; base < 1e17; base *= 7)
        for (double step : {-1.0, 0.0, 1.0, 0.25})
            for (double sign : {1.0, -1.0})
                numbers.push_back(sign * (std::floor(base) + step));
    for (double number : numbers) {
        std::string text;
        // The writer appends to the string it was given, so a new one is needed for each number.
        JsonText(text).value(number);
        EXPECT_EQ(text, Json(number).dump()) << number;
    }
}

// The writer gathers small pieces before handing them on: whatever the length of a text, and
// wherever a piece, a number or an escape falls against that, the whole text comes out as dumped.
TEST(StoredTextTest, TextsOfEveryLengthAreWrittenWhole)
{
    // Going up one character at a time moves every later piece by one, so each kind of piece comes
    // to lie across a limit of the gathered text at some length.
    for (std::size_t length = 0; length <= 1100; ++length) {
        const std::string plain(length, 'x');
        std::string quoted = plain;
        // The escapes stand in the middle, so they wander through the text as it grows. At length
        // 10 they follow the fifth character.
        quoted.insert(length / 2, "\"\n");
        // The long texts take turns in different members, which makes the plain and the escaped
        // ones start at different places.
        const std::vector<Sensor> sensors = {{"1", 7, plain, "custom", "{}", "12.5"},
                                             {"2", -1, "n", quoted, "{}", plain},
                                             {"3", 1234567890123, plain, quoted, plain, ""}};
        // Stops at the first length that differs; the following ones would mostly repeat the same
        // failure.
        ASSERT_EQ(storedSensorsText(sensors), listOf(sensors, RlmSensor::init).dump()) << length;
        const std::vector<MessageParam> params = {{plain, plain, 1700000000.0 + static_cast<double>(length)},
                                                  {"p", quoted, 0.1},
                                                  {quoted, std::nullopt, 1e300}};
        ASSERT_EQ(storedMessageParamsText(params), listOf(params, RlmMessageParam::init).dump()) << length;
    }
}

// Texts are searched for bytes to escape several at a time: a byte that needs an escape, or
// one that only looks close to it, is written as the JSON writer writes it wherever it stands.
TEST(StoredTextTest, EveryByteIsWrittenAsTheJsonWriterWritesItAtAnyPlaceInAText)
{
    // Each byte that needs an escape comes with its neighbours in the code table: the quote with
    // "!" and "#", the backslash with the two brackets, and the last control character with the
    // blank. The zero byte is built by count, since a literal would end at it.
    const std::vector<std::string> bytes = {
        "\"", "\\", std::string(1, '\0'), "\x1f", "\n", " ", "!", "#", "[", "]", "\x7f", "é", "☃"};
    for (const auto& byte : bytes) {
        // Eighteen places in a text of seventeen characters, from before the first to after the
        // last, so the byte falls on each position within a group searched at once and into the
        // remainder.
        for (std::size_t place = 0; place <= 17; ++place) {
            std::string text(17, 'a');
            text.insert(place, byte);
            std::string value, member;
            JsonText(value).value(text);
            // The key is tried as well as the value. The writer keeps the order of the calls while
            // the JSON object sorts its keys, so the empty key has to be written first for the two
            // to match.
            JsonText(member).beginObject().key("").value(text).key(text).value(std::int64_t{1}).endObject();
            EXPECT_EQ(value, Json(text).dump()) << "byte " << static_cast<int>(byte[0]) << " at " << place;
            EXPECT_EQ(member, (Json{{"", text}, {text, 1}}).dump()) << "byte " << static_cast<int>(byte[0]);
        }
    }
}

// Poll data that changes only the moving state takes the short path; what it stores reads
// back as the whole record path stores it, and data that changes nothing notifies nobody.
TEST_F(StoredRecordTest, MovingStateFromThePollIsStoredAsTheWholeRecordAndUnchangedDataNotifiesNobody)
{
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    // Both units start alike. Unit 7 gets its data through the poll, and unit 8 gets the same data
    // through the whole record.
    for (std::int64_t id : {7, 8}) {
        Unit unit(id);
        unit.counter = Counter{10, 20, 30};
        store(RlmUnit::init(unit));
        store({"TypeMap", Json{{"id", id}, {"typeCode", 1}}, {}});
    }
    const Json sensor{{"id", 3}, {"n", "fuel \"tank\""}, {"t", "fuel level"}, {"c", "{}"}, {"v", "41.5"}};
    // The counters start at 10, 20 and 30. The entries turn them into 1200.5, 20, 30, then 1200.5,
    // 7, 30, then 1, 7, 2.5, and the last two leave them alone.
    const std::vector<Json> updates = {
        {{"pos", {{"x", 37.6}, {"y", 55.7}, {"z", 140}, {"s", 60}, {"c", 90}, {"sc", 9}, {"t", 1700000000}, {"f", 3}}},
         {"lmsg", {{"t", 1700000001}}},
         {"sens", {{"1", sensor}}},
         {"prms", {{"pwr", {{"v", 12.5}, {"at", 1700000000}}}, {"din", 1}}},
         {"cnm", 1200.5},
         {"netconn", 1},
         {"f", 5}},
        {{"cneh", 7}}, // the other counters keep their values
        {{"cnm", 1}, {"cnkb", 2.5}},
        {{"tp", "ud"}, {"t", 1700000100}},
        {{"pos", {{"x", 1}}}}, // a position that does not read leaves the stored one
    };
    for (const auto& data : updates) {
        std::vector<EventUpdate> events{{7, EventUpdateType::update, data}};
        // The poll is committed before unit 8 is written and both are read.
        ASSERT_TRUE(
            test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(events), done); }));
        updateUnit(8, data);
        Unit live = readUnit(7), whole = readUnit(8);
        EXPECT_EQ(live.position, whole.position) << data.dump();
        EXPECT_EQ(live.counter, whole.counter) << data.dump();
        EXPECT_EQ(live.sensors, whole.sensors) << data.dump();
        EXPECT_EQ(live.messageParams, whole.messageParams) << data.dump();
        EXPECT_EQ(live.lastUpdateTime, whole.lastUpdateTime) << data.dump();
        EXPECT_EQ(live.flags, whole.flags) << data.dump();
        EXPECT_EQ(live.isConnected, whole.isConnected) << data.dump();
    }
    // Equal results could both be wrong, so the final counters are checked against values worked
    // out by hand.
    EXPECT_EQ(readUnit(7).counter, (Counter{1, 7, 2.5}));

    // The twin's record written whole, then the same data through the poll: nothing changes.
    updateUnit(8, updates[0]);
    // Collects what the observer is told, from whichever thread it is told on.
    Received<ItemChange<Unit>> changes;
    DataStorageUpdateToken token;
    Received<bool> registered;
    // The empty key list asks for every change of the unit.
    storage->observeUnitObject(
        8, {}, [&](const ItemChange<Unit>& change) { changes.add(change); },
        [&](DataStorageUpdateToken given) {
            token = std::move(given);
            registered.add(true);
        });
    // Registration and the first delivery of the unit are awaited before any write, so what
    // follows can only come from the polls below.
    ASSERT_EQ(registered.waitFor(1).size(), 1u);
    ASSERT_EQ(changes.waitFor(1).size(), 1u);
    // This data is what the record already holds, so it must not lead to a delivery.
    std::vector<EventUpdate> same{{8, EventUpdateType::update, updates[0]}};
    ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(same), done); }));
    // A real change sent right after. If the poll before had been reported, it would arrive in
    // second place and the distance below would not be 99.
    std::vector<EventUpdate> moved{{8, EventUpdateType::update, Json{{"cnm", 99}}}};
    ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(moved), done); }));
    auto received = changes.waitFor(2);
    // Ends the observation while the list its callback writes to still exists.
    DataStorage::resultThread()->sync([&] { token.reset(); });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].value->counter->distance, 99);
}

// Units observed as the app observes them, through polls that move them, rename some and
// delete one: after each write the delivered units are those a fresh read gives, whether a
// unit's value was brought up to date from its moving state or read again whole.
TEST_F(StoredRecordTest, ObservedUnitsEqualAFreshReadAcrossPollsRenamesAndDeletions)
{
    // The unit tests share one class code, 1; without this map the items below could not be told
    // to be units.
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    const int count = 60;
    // Data that changes the moving state and nothing else. The round goes into position, time,
    // sensors, parameters and distance, so two rounds never give a unit the same state. For unit 9
    // in round 2, sensor 1 has the value 9 * 2 + 1 = 19.
    auto moving = [](int id, int round) {
        Json sensors = Json::object();
        for (int i = 1; i <= 3; ++i)
            sensors[std::to_string(i)] = {{"id", i},
                                          {"n", "s" + std::to_string(i)},
                                          {"t", "t"},
                                          {"c", "{}"},
                                          {"v", std::to_string(id * round + i)}};
        return Json{{"pos", {{"x", id + round * 0.5}, {"y", 55}, {"z", 1}, {"s", round}, {"c", 2}, {"sc", 3}}},
                    {"lmsg", {{"t", 1700000000 + round}}},
                    {"sens", sensors},
                    {"prms", {{"p", {{"v", round}, {"at", 1700000000 + round}}}}},
                    {"cnm", round * 10}};
    };
    std::vector<ItemUpdate> items;
    for (int id = 1; id <= count; ++id) {
        Json info = moving(id, 0);
        // The first write needs what a poll doesn't carry: the name and the class code that makes
        // the item a unit.
        info.update({{"id", id}, {"nm", "u" + std::to_string(id)}, {"cls", 1}, {"uacl", 1}});
        items.push_back({id, info});
    }
    ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));

    // What one observation has delivered last. The callback and the test run on different threads,
    // so the values are read and written under the mutex.
    struct Observer {
        std::mutex mutex;
        std::vector<Unit> values;
        int deliveries = 0;
        DataStorageUpdateToken token;
    };
    // `late` is made once the units have been written again: it must not take the values the
    // first two were made from.
    Observer byId, byName, late;
    // Until the third observation exists, its values are empty and must not be compared.
    bool lateObserves = false;
    // Makes a callback that keeps only the latest delivery. Several commits may be joined into
    // one, so the number of deliveries is not something to rely on.
    auto record = [](Observer& observer) {
        return [&observer](const QueryCollectionChange<Unit>& change) {
            std::lock_guard lock(observer.mutex);
            observer.values = change.values;
            ++observer.deliveries;
        };
    };
    // Stores the token, without which the observation would end, and notes whether one was given.
    auto keep = [](Observer& observer, Received<bool>& registered) {
        return [&observer, &registered](DataStorageUpdateToken given) {
            observer.token = std::move(given);
            registered.add(static_cast<bool>(observer.token));
        };
    };
    Received<bool> registered;
    // Without limits this observes all units, compared below in the order of their ids.
    observeUnitsOnStorageQueue(storage, std::nullopt, std::nullopt, record(byId), keep(byId, registered));
    // The two functions are the two ways to a value: one reads a unit whole, the other brings an
    // existing one up to date from its moving state. Sorting by name makes a rename move a unit
    // within the result.
    storage->observeCollection<Unit>(RlmUnit::className, Query().sortedBy("name"), RlmUnit::readUnit,
                                     RlmUnit::readMovingState, record(byName), keep(byName, registered));
    ASSERT_EQ(registered.waitFor(2), (std::vector<bool>{true, true}));

    // The reference: each unit read from the store at this moment through the ordinary conversion,
    // in the observer's order.
    auto fresh = [&](bool byNameOrder) {
        std::vector<std::string> states;
        auto store = storage->openStore();
        for (const auto& object :
             store->objects(RlmUnit::className, byNameOrder ? Query().sortedBy("name") : Query().sortedBy("id")))
            states.push_back(movingStateOf(RlmUnit::toUnit(object, *store)));
        return states;
    };
    // Compares the observers with a fresh read, allowing for deliveries that arrive after the
    // commit. It tries up to 500 times with 10 milliseconds between, about five seconds, and
    // leaves at the first match.
    auto expectFresh = [&](const char* after) {
        std::vector<Observer*> observers{&byId, &byName};
        if (lateObserves)
            observers.push_back(&late);
        for (Observer* observer : observers) {
            const auto expected = fresh(observer == &byName);
            std::vector<std::string> delivered;
            for (int attempt = 0; attempt < 500; ++attempt) {
                {
                    // The lock is held only while the values are copied out, so a delivery can
                    // come in during the sleep.
                    std::lock_guard lock(observer->mutex);
                    delivered.clear();
                    for (const auto& unit : observer->values)
                        delivered.push_back(movingStateOf(unit));
                }
                if (delivered == expected)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Reached after a match as well as after the last attempt, so a late or wrong delivery
            // is reported with both lists.
            EXPECT_EQ(delivered, expected) << after << (observer == &byName ? ", by name" : ", by id");
        }
    };
    expectFresh("the start");
    {
        // Made one after the other with no commit between, the two hold one reading of each
        // unit's lists, not one each.
        std::scoped_lock lock(byId.mutex, byName.mutex);
        // The search below relies on both lists holding the same units.
        ASSERT_EQ(byId.values.size(), byName.values.size());
        for (const Unit& unit : byName.values) {
            // Units compare by id, so this finds the same unit in the other list whatever its
            // order.
            auto same = std::find(byId.values.begin(), byId.values.end(), unit);
            ASSERT_NE(same, byId.values.end());
            // Looks at shared storage and not at equal content: equal but separate lists would
            // fail here.
            EXPECT_TRUE(unit.sensors && unit.sensors.sharesWith(same->sensors)) << unit.id;
            EXPECT_TRUE(unit.messageParams && unit.messageParams.sharesWith(same->messageParams)) << unit.id;
        }
    }
    // Waits for the commit only; the deliveries that follow are awaited by the comparison.
    auto poll = [&](std::vector<EventUpdate> events) {
        ASSERT_TRUE(
            test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(events), done); }));
    };
    std::vector<EventUpdate> events;
    for (int id = 1; id <= count; ++id)
        events.push_back({id, EventUpdateType::update, moving(id, 1)});
    poll(std::move(events));
    expectFresh("moving every unit");

    // Moved and renamed in one poll, the renames turning the name order round for some.
    events.clear();
    // Every third unit gets a name that counts down: unit 3 becomes a57 and unit 6 becomes a54.
    // Unit 6 now comes before unit 3, where u3 stood before u6, and both pass ahead of the units
    // still named with u.
    for (int id = 1; id <= count; ++id) {
        Json data = moving(id, 2);
        if (id % 3 == 0)
            data["nm"] = "a" + std::to_string(count - id);
        events.push_back({id, EventUpdateType::update, data});
    }
    poll(std::move(events));
    expectFresh("moving every unit and renaming some");

    // Written back to back, so that one delivery may follow both: a rename and a move of the
    // same units, in either order.
    for (int round = 3; round <= 6; ++round) {
        std::vector<EventUpdate> renames, moves;
        // Each round takes every seventh unit starting from its own number, so round 3 touches
        // units 3, 10, 17 and so on.
        for (int id = round; id <= count; id += 7) {
            renames.push_back({id, EventUpdateType::update, Json{{"nm", "b" + std::to_string(round * 100 + id)}}});
            moves.push_back({id, EventUpdateType::update, moving(id, round)});
        }
        // The first write isn't waited for, so the second is handed over while the first may still
        // be under way. Even rounds rename first, odd rounds move first.
        if (round % 2 == 0) {
            storage->applyEventUpdates(std::move(renames));
            poll(std::move(moves));
        } else {
            storage->applyEventUpdates(std::move(moves));
            poll(std::move(renames));
        }
    }
    expectFresh("renames and moves back to back");

    // Moved, then renamed by data applied on its own, in one transaction.
    poll({{9, EventUpdateType::update, moving(9, 8)},
          {9, EventUpdateType::update, Json{{"mappsu", 1}, {"nm", "a renamed one"}}}});
    // The unit's value must show both changes: bringing it up to date from its moving state alone
    // would leave the old name.
    expectFresh("a move and a rename in one transaction");

    // Trips and ignition states written by key, the units' documents left unread, then
    // written again alike (nothing changes) and otherwise.
    for (int round = 0; round < 3; ++round) {
        // Rounds 0 and 1 write the same values, because round / 2 is 0 in both; round 2 writes
        // different ones.
        std::vector<Trip> trips;
        std::vector<Ignition> ignitions;
        for (int id = 2; id <= count; id += 5) {
            Trip trip;
            trip.unitId = id;
            // For unit 2 this gives a stop with a top speed of 2 in the first two rounds, and a
            // trip with 3 in the last.
            trip.state = (id + round / 2) % 2 ? TripState::trip : TripState::stop;
            trip.maxSpeed = id + round / 2;
            trips.push_back(trip);
            // The ignition goes to the neighbouring unit, so one write touches some units by trip
            // only and others by ignition only. The last round removes the state again.
            ignitions.push_back({id + 1, round == 2 ? std::nullopt : std::optional(IgnitionState::on)});
        }
        ASSERT_TRUE(
            test::committed([&](WriteCompletion done) { storage->updateTripsAndIgnition(trips, ignitions, done); }));
        expectFresh("trips and ignition states");
    }
    // This observer starts after many writes, so it has to show the current values and not those
    // the first two began with.
    observeUnitsOnStorageQueue(storage, std::nullopt, std::nullopt, record(late), keep(late, registered));
    ASSERT_EQ(registered.waitFor(3), (std::vector<bool>{true, true, true}));
    // Set once the registration is confirmed; from here on all three observers are compared.
    lateObserves = true;
    expectFresh("a later observation");

    // One unit leaves the result and another changes in the same write.
    poll({{5, EventUpdateType::delete_, std::nullopt}, {6, EventUpdateType::update, moving(6, 9)}});
    expectFresh("a deletion and a move");
    // All three tokens are released before the observers they write to go out of scope.
    DataStorage::resultThread()->sync([&] {
        byId.token.reset();
        byName.token.reset();
        late.token.reset();
    });
}

// A file written before the address had a column of its own: opened, it gets the column, each
// unit keeps the address its document holds, and a new one is written to the column.
TEST(StoredUnitFileTest, AFileFromBeforeTheAddressColumnKeepsTheAddressesAndTakesNewOnes)
{
    test::TemporaryFolder folder;
    // A folder within the temporary one, so it is removed along with it.
    const auto oldFile = folder.path() / "old";
    std::filesystem::create_directories(oldFile);
    {
        // The storage lives only in this block, so it has let go of the file before the statements
        // below change it from outside.
        auto storage = DataStorage::create(folder.path());
        Unit unit(7);
        unit.name = "Van";
        unit.lastAddress = "Old Street 1";
        ASSERT_TRUE(storage->writeSync([&](Transaction& transaction) { insert(transaction, RlmUnit::init(unit)); }));
        // A unit without an address, to see that opening the file doesn't invent one.
        Unit other(8);
        other.name = "Cab";
        ASSERT_TRUE(storage->writeSync([&](Transaction& transaction) { insert(transaction, RlmUnit::init(other)); }));
    }
    // The file as the app wrote it before: the address inside the document, no column.
    const auto file = folder.path() / DataStorage::storeFileName;
    // The column holds JSON text, so it is put into the document as JSON; taken as plain text it
    // would end up quoted twice. This has to happen before the column is dropped.
    test::execute(file, "UPDATE RlmUnit SET body = json_set(body, '$.lastAddress', json(c_lastAddress))");
    test::execute(file, "ALTER TABLE RlmUnit DROP COLUMN c_lastAddress");
    // Moves the write-ahead log into the main file, since only that one file is copied.
    test::execute(file, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::filesystem::copy_file(file, oldFile / DataStorage::storeFileName);

    const auto configuration = DataStorage::makeConfiguration(oldFile);
    std::string error;
    // Opening is the step under test: it has to add the missing column to the old file.
    auto store = Store::open(configuration, &error);
    ASSERT_TRUE(store) << error;
    // Reads through the same open store, so it also sees the addresses written further down.
    auto read = [&](std::int64_t id) { return RlmUnit::toUnit(*store->object(RlmUnit::className, id), *store); };
    // No address was written since the file was opened, so this one still comes from the document.
    EXPECT_EQ(read(7).lastAddress, "Old Street 1");
    EXPECT_EQ(read(8).lastAddress, std::nullopt);
    // One unit has an address in its document and the other has none; the column's value must win
    // in both cases.
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        RlmUnit::writeLastAddress(transaction, 7, "New Street 2");
        RlmUnit::writeLastAddress(transaction, 8, "Corner 3");
    }));
    EXPECT_EQ(read(7).lastAddress, "New Street 2");
    EXPECT_EQ(read(8).lastAddress, "Corner 3");
    // Writing the address by key must leave the rest of the record as it was.
    EXPECT_EQ(read(7).name, "Van");
}

// Sends the three kinds of custom fields together with some plain values, then clears one of the
// lists.
TEST_F(StoredRecordTest, FieldListsAreReplacedByTheirKeysAndSkipEntriesThatAreNoObjects)
{
    store(RlmUnit::init(Unit(1)));
    // The second entry of "flds" is a text. It is skipped alone, and the readable entry next to it
    // is still taken.
    updateUnit(1, {{"flds", {{"1", {{"n", "a"}, {"v", "1"}}}, {"2", "not a field"}}},
                   {"aflds", {{"1", {{"n", "b"}, {"v", "2"}}}}},
                   {"pflds", {{"1", {{"n", "c"}, {"v", "3"}}}}},
                   {"mu", 2},
                   {"netconn", 1},
                   {"hw", 77},
                   {"ph", "+1"}});
    Unit read = readUnit(1);
    EXPECT_EQ(read.fields, (std::vector<CustomField>{{"a", "1"}}));
    EXPECT_EQ(read.adminFields, (std::vector<CustomField>{{"b", "2"}}));
    EXPECT_EQ(read.profileFields, (std::vector<CustomField>{{"c", "3"}}));
    EXPECT_EQ(read.measureUnits, MeasureUnitsType::ip);
    EXPECT_TRUE(read.isConnected);
    EXPECT_EQ(read.hw, 77);
    EXPECT_EQ(read.phone, "+1");
    // An empty object clears the list it names, which then reads as missing. The lists that are
    // not named stay.
    updateUnit(1, {{"flds", Json::object()}});
    EXPECT_FALSE(readUnit(1).fields);
    EXPECT_TRUE(readUnit(1).adminFields);
}

// Takes one group through storing, icon changes and field updates, reading it afresh after each.
TEST_F(StoredRecordTest, GroupsKeepTheirFieldsAndReplaceTheIconOnEveryIconKey)
{
    Group group(3);
    group.name = "Fleet";
    group.unitIds = {1, 2};
    // All bits are set, which the store cuts to its largest signed value, as it does for units.
    group.uacl = ~std::uint64_t{0};
    store(RlmGroup::init(group));
    auto read = [&] { return RlmGroup::toGroup(*storage->openStore()->object(RlmGroup::className, 3)); };
    EXPECT_EQ(read().uacl, 9223372036854775807u);
    EXPECT_FALSE(read().customProps);
    EXPECT_FALSE(read().imageInfo);

    // Does for a group what the fixture's helper does for a unit: edit, write and delete the
    // replaced children in one transaction.
    auto update = [&](const Json& data) {
        ReplacedChildren replaced;
        storage->writeSync([&](Transaction& transaction) {
            auto object = transaction.object(RlmGroup::className, 3);
            replaced = RlmGroup::update(*object, &data);
            commitUpdate(transaction, *object, replaced);
        });
        return replaced;
    };
    // With only one icon key the other half is absent.
    update({{"ugi", 4}});
    EXPECT_EQ(read().imageInfo, (ItemImage{std::nullopt, 4}));
    // An icon key builds a new icon from this data alone, so the 4 of the update before is gone.
    update({{"uri", "/g.png"}});
    // The same icon again still replaces the stored one. A unit, in contrast, leaves an equal icon
    // in place.
    EXPECT_EQ(update({{"uri", "/g.png"}}).size(), 1u);
    EXPECT_EQ(read().imageInfo, (ItemImage{"/g.png", std::nullopt}));

    // One text among the unit ids makes the whole list unreadable, and the stored ids stay. The
    // other keys of the same data are applied all the same.
    update({{"u", {5, "6"}}, {"uacl", 12}, {"nm", "Renamed"}, {"prp", {{"a", 1}}}});
    EXPECT_EQ(read().unitIds, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(read().uacl, 12u);
    EXPECT_EQ(read().name, "Renamed");
    EXPECT_EQ(read().customProps, (std::vector<CustomProp>{{"a", "1"}}));
    // An empty list is readable and does clear the ids, unlike the unreadable one above.
    update({{"u", Json::array()}, {"uacl", -1}});
    EXPECT_TRUE(read().unitIds.empty());
    EXPECT_EQ(read().uacl, 9223372036854775807u);
}

// Stores one zone with its shape and one with hardly any values, to see what is kept and what
// absent values become.
TEST_F(StoredRecordTest, GeofencesKeepTheirShapeAndReadBackWithColourBoxAndTexts)
{
    Geofence shaped = zone("Yard", 4);
    shaped.points = {{{37.5, 55.1}, 10}, {{37.6, 55.2}, 0}};
    // The highest bit is set, so the colour would turn negative if it were read as a signed 32-bit
    // number.
    shaped.color = 0x80FF0000;
    shaped.area = 12.5;
    shaped.libId = 3;
    Geofence bare("Bare", 5, 5);
    bare.type = GeofenceType::line;
    Object stored;
    storage->writeSync([&](Transaction& transaction) {
        insert(transaction, RlmGeofence::init(shaped, true));
        insert(transaction, RlmGeofence::init(bare, true));
    });
    auto all = storage->openStore()->objects(RlmGeofence::className);
    ASSERT_EQ(all.size(), 2u);
    // The first stored zone is the shaped one and the second the bare one.
    Geofence readShaped = RlmGeofence::toGeofence(all[0].props);
    EXPECT_EQ(readShaped.points, shaped.points);
    EXPECT_EQ(readShaped.color, 0x80FF0000u);
    EXPECT_EQ(readShaped.area, 12.5);
    EXPECT_EQ(readShaped.libId, 3);
    EXPECT_EQ(readShaped.type, GeofenceType::polygon);
    EXPECT_EQ(readShaped.uniqueId, shaped.uniqueId);
    Geofence readBare = RlmGeofence::toGeofence(all[1].props);
    // What was never set reads back as zero, empty texts and an empty box rather than as missing.
    EXPECT_EQ(readBare.color, 0u);
    EXPECT_EQ(readBare.description, "");
    EXPECT_EQ(readBare.imagePath, "");
    EXPECT_EQ(readBare.boundary, Boundary{});
    EXPECT_EQ(readBare.type, GeofenceType::line);
    // Without an image path there is no address to build, whatever host is given.
    EXPECT_FALSE(readBare.imageURLString("https://host", "sid"));

    // A stored zone without any type reads as a circle.
    Json never{{"name", "n"}};
    EXPECT_EQ(RlmGeofence::toGeofence(never).type, GeofenceType::circle);
    Json copy = all[1].props;
    // The other zone has a different id and resource, yet the unique id and the resource mark of
    // the stored one stay: an update must not change which record it is.
    RlmGeofence::update(copy, zone("Other", 9, 6));
    EXPECT_EQ(copy["uniqueId"], all[1]["uniqueId"]);
    EXPECT_EQ(copy["isRefersToResource"], true);
}

// Works on the stored JSON alone, without a store file, and compares replacing ids with appending
// them.
TEST(StoredGeofenceGroupTest, IdsAreReplacedOrAppendedAndTheUniqueIdIsComputedAnew)
{
    GeofenceGroup group;
    group.name = "Depots";
    group.id = 2;
    group.resourceId = 5;
    // Deliberately not the value that resource 5 and group 2 would give, so that a stored id can
    // be told from a computed one.
    group.uniqueId = 1;
    group.geofenceIDs = {1, 2};
    Json stored = RlmGeofenceGroup::init(group, true).props;
    // A missing description is stored as an empty text.
    EXPECT_EQ(stored["depiction"], "");
    GeofenceGroup changed = group;
    changed.geofenceIDs = {2, 3};
    Json replaced = stored, appended = stored;
    // The last argument chooses between the two ways: false puts 2, 3 in the place of 1, 2, and
    // true appends them. Appending doesn't remove repeats, so the result is 1, 2, 2, 3.
    RlmGeofenceGroup::update(replaced, changed, false);
    RlmGeofenceGroup::update(appended, changed, true);
    EXPECT_EQ(RlmGeofenceGroup::toGroup(replaced).geofenceIDs, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(RlmGeofenceGroup::toGroup(appended).geofenceIDs, (std::vector<std::int64_t>{1, 2, 2, 3}));
    EXPECT_EQ(appended["isRefersToResource"], true);
    // The update leaves the stored unique id alone.
    EXPECT_EQ(appended["uniqueId"], 1);
    GeofenceGroup read = RlmGeofenceGroup::toGroup(stored);
    // Reading ignores the stored 1 and computes the id from the resource and the group.
    EXPECT_EQ(read.uniqueId, makeUniqueId(5, 2));
    EXPECT_EQ(read.description, "");
}

// Converts position, counter and trip to their stored form and back, without a store file.
TEST(StoredPartsTest, PartsConvertBothWaysKeepingAbsentValuesAbsent)
{
    Position position{std::nullopt, 1, 2, 3, 4, 5, 6, std::nullopt};
    // An absent value is written as a null member, so the key is there all the same.
    EXPECT_EQ(RlmPosition::init(position)["flags"], nullptr);
    EXPECT_EQ(RlmPosition::toPosition(RlmPosition::init(position)), position);
    Counter hours{std::nullopt, 5, std::nullopt};
    EXPECT_EQ(RlmCounter::toCounter(RlmCounter::init(hours)), hours);
    // One number just above the known states and one below; both read as a stop.
    for (int state : {3, -1})
        EXPECT_EQ(RlmTrip::toTrip({{"state", state}}).state, TripState::stop) << state;
    Trip far;
    // A distance with all bits set is cut to the largest signed value, like rights are.
    far.distance = ~std::uint64_t{0};
    EXPECT_EQ(RlmTrip::toTrip(RlmTrip::init(far)).distance, 9223372036854775807u);
}

// Builds a unit and a group from server items, then observes the unit with and without a list of
// keys and changes two of its fields at once.
TEST_F(StoredRecordTest, ServerItemDataBuildsRealRecordsAndObserversSeeTheirAskedKeys)
{
    // The class code in each item decides which kind of record is built from it.
    storage->setClassCodeMap([] {
        return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}, {2, ItemTypes::unitGroup}};
    });
    Received<bool> done;
    storage->applyItemUpdates(
        {{7, Json{{"cls", 1}, {"nm", "Truck"}, {"pos", {{"x", 1}, {"y", 2}, {"z", 0}, {"s", 0}, {"c", 0}, {"sc", 1}}}}},
         {9, Json{{"cls", 2}, {"nm", "Group"}, {"u", {7}}}}},
        [&](bool committed) { done.add(committed); });
    // The results pile up in one list, so the next wait asks for two.
    ASSERT_EQ(done.waitFor(1), std::vector<bool>{true});
    EXPECT_EQ(readUnit(7).name, "Truck");
    EXPECT_EQ(storage->getGroupsSync().at(0).unitIds, std::vector<std::int64_t>{7});

    Received<ItemChange<Unit>> named, unkeyed;
    DataStorageUpdateToken namedToken, unkeyedToken;
    Received<bool> registered;
    // Asks for the name only. The second observer gives no keys, which means all changes.
    storage->observeUnitObject(
        7, {Unit::Observed::name}, [&](const ItemChange<Unit>& change) { named.add(change); },
        [&](DataStorageUpdateToken token) {
            registered.add(static_cast<bool>(token));
            namedToken = std::move(token);
        });
    storage->observeUnitObject(
        7, {}, [&](const ItemChange<Unit>& change) { unkeyed.add(change); },
        [&](DataStorageUpdateToken token) {
            registered.add(static_cast<bool>(token));
            unkeyedToken = std::move(token);
        });
    // Starts as false and must stay so: no unit 99 is stored, so its callback has nothing to
    // report.
    bool unknownCalled = false;
    storage->observeUnitObject(
        99, {Unit::Observed::name}, [&](const ItemChange<Unit>&) { unknownCalled = true; },
        [&](DataStorageUpdateToken token) { registered.add(static_cast<bool>(token)); });
    // The registrations answer in the order they were made. The one for the unknown unit is
    // answered too, with an empty token.
    EXPECT_EQ(registered.waitFor(3), (std::vector<bool>{true, true, false}));

    // Name and position change in one write, although the first observer asked for the name alone.
    storage->applyEventUpdates(
        {{7, EventUpdateType::update,
          Json{{"nm", "Van"}, {"pos", {{"x", 5}, {"y", 6}, {"z", 0}, {"s", 9}, {"c", 0}, {"sc", 1}}}}}},
        [&](bool committed) { done.add(committed); });
    EXPECT_EQ(done.waitFor(2), (std::vector<bool>{true, true}));
    // The first entry is the unit as it was at registration, so the change is the second.
    auto changes = named.waitFor(2);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].kind, ItemChange<Unit>::Kind::change);
    // The keys list only what was asked for and has changed, so the position isn't named. The
    // value is still the complete new unit, with latitude 6.
    EXPECT_EQ(changes[1].keys, std::vector<Unit::Observed>{Unit::Observed::name});
    EXPECT_EQ(changes[1].value->name, "Van");
    EXPECT_EQ(changes[1].value->position->latitude, 6);
    ASSERT_EQ(unkeyed.waitFor(2).size(), 2u);
    // An observer without keys gets none named either.
    EXPECT_TRUE(unkeyed.values()[1].keys.empty());
    DataStorage::resultThread()->sync([&] {
        namedToken.reset();
        unkeyedToken.reset();
    });
    // Read after the result thread has finished the work above, so a callback still waiting there
    // would have run.
    EXPECT_FALSE(unknownCalled);
}

// Asks for the zones of resource 5 while the store also holds a zone of another resource and a
// unit's copy of one.
TEST_F(StoredRecordTest, GeofencesOfAResourceComeInNameOrderWithoutTheUnitsCopies)
{
    storage->writeSync([&](Transaction& transaction) {
        // The names show the order: letter case is ignored, and digits count as numbers, so a2
        // comes before A10. The two depots are stored with 5 before 4, so their order in the
        // result isn't simply that of writing.
        for (auto [name, id] : {std::pair{"b", 1}, {"A10", 2}, {"a2", 3}, {"depot", 5}, {"Depot", 4}})
            insert(transaction, RlmGeofence::init(zone(name, id), true));
        insert(transaction, RlmGeofence::init(zone("other resource", 6, 9), true));
    });
    Unit unit(1);
    // This zone also has resource 5 but is only the unit's copy, so lists of the resource's zones
    // must pass over it.
    unit.lastGeofences = std::vector<Geofence>{zone("a1", 7)};
    store(RlmUnit::init(unit));

    // Turns the answer, which comes through a callback, into a list of names with ids that can be
    // compared at once.
    auto names = [&](std::optional<std::vector<std::int64_t>> zoneIds) {
        Received<std::vector<Geofence>> read;
        storage->getGeofences(5, std::move(zoneIds),
                              [&](std::vector<Geofence> geofences) { read.add(std::move(geofences)); });
        std::vector<std::string> names;
        auto results = read.waitFor(1);
        for (const auto& geofence : results.at(0))
            names.push_back(geofence.name + "/" + std::to_string(geofence.id));
        return names;
    };
    EXPECT_EQ(names(std::nullopt), (std::vector<std::string>{"a2/3", "A10/2", "b/1", "Depot/4", "depot/5"}));
    // Zone 7 exists only as the unit's copy, so asking for it by id doesn't bring it into the
    // list.
    EXPECT_EQ(names(std::vector<std::int64_t>{1, 7}), (std::vector<std::string>{"b/1"}));
    // An empty list of ids asks for nothing, while no list at all asks for every zone.
    EXPECT_TRUE(names(std::vector<std::int64_t>{}).empty());
    EXPECT_EQ(storage->getGeofenceSync(zone("x", 7).uniqueId)->name, "a1"); // by unique id, any copy
    EXPECT_EQ(storage->getGeofenceSync(5, 2)->name, "A10");
    // A zone that isn't there gives an empty result.
    EXPECT_FALSE(storage->getGeofenceSync(5, 99));
}

// Saves one zone that is stored and one that is not, and does the same for groups, then checks
// what the completions and the store show.
TEST_F(StoredRecordTest, GeofenceSavesUpdateInPlaceOnlyAndCompleteAfterTheirCommit)
{
    GeofenceGroup group;
    group.name = "g";
    group.id = 3;
    group.resourceId = 5;
    group.uniqueId = makeUniqueId(5, 3);
    storage->writeSync([&](Transaction& transaction) {
        insert(transaction, RlmGeofence::init(zone("old", 1), true));
        insert(transaction, RlmGeofenceGroup::init(group, true));
    });
    Received<bool> done;
    Received<std::optional<std::string>> seen;
    // The same id and resource as the stored zone, with a new name and a first point.
    Geofence renamed = zone("new", 1);
    renamed.points = {{{1, 1}, 0}};
    // The second zone has no stored record. The save still succeeds, but it must not create one.
    storage->saveGeofences({renamed, zone("never stored", 2)}, [&](bool committed) {
        done.add(committed);
        // Another thread's read sees the commit as soon as the completion runs.
        std::thread([&] {
            // The thread is joined within the completion, so the read takes place while the
            // completion runs. It must neither block nor see the old name.
            auto geofence = storage->getGeofenceSync(5, 1);
            seen.add(geofence ? std::optional(geofence->name) : std::nullopt);
        }).join();
    });
    group.name = "renamed";
    GeofenceGroup unknown = group;
    unknown.id = 4;
    storage->saveGeofenceGroups({group, unknown}, false, [&](bool committed) { done.add(committed); });
    EXPECT_EQ(done.waitFor(2), (std::vector<bool>{true, true}));
    EXPECT_EQ(seen.waitFor(1).at(0), "new");
    // The points were saved along with the name.
    EXPECT_EQ(storage->getGeofenceSync(5, 1)->points.size(), 1u);
    EXPECT_FALSE(storage->getGeofenceSync(5, 2));
    auto groups = storage->openStore()->objects(RlmGeofenceGroup::className);
    // Two groups were handed in and one is stored: the unknown one was passed over.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["name"], "renamed");
    // The group was inserted with the mark set, and the save has rewritten it.
    EXPECT_EQ(groups[0]["isRefersToResource"], false);
}

// Reads settings from stored values, known and unknown, and checks the stored form of one layer
// and of the auto lock.
TEST(StoredSettingsTest, UnknownStoredValuesReadAsThePlatformsLayerAndTheDefaultSound)
{
    // One stored pair and what it should read as. The stored values are JSON so that a row can
    // hold the wrong type.
    struct Row {
        Json mapLayer;
        Json ringtone;
        MapLayerType layer;
        Ringtone sound;
    } rows[] = {
        {0, "", MapLayerType::nexolt, Ringtone::arpeggio},
        {5, "Chime", MapLayerType::nexolt, Ringtone::chime},
        {14, "Not chosen", MapLayerType::nexolt, Ringtone::notChosen},
        {123321, "Arpeggio", MapLayerType::apple, Ringtone::arpeggio},
        {12, "chime", MapLayerType::osm, Ringtone::arpeggio},
        {"1", nullptr, MapLayerType::nexolt, Ringtone::arpeggio},
    };
    // A layer given as the text "1" isn't accepted as a number. Sound names must match exactly:
    // "Chime" is known, while "chime" gives the default sound, as an empty text and null do.
    for (const auto& row : rows) {
        Settings read = RlmSettings::toSettings({{"id", 5}, {"mapLayer", row.mapLayer}, {"ringtone", row.ringtone}});
        EXPECT_EQ(read.mapLayer, row.layer) << row.mapLayer;
        EXPECT_EQ(read.ringtone, row.sound) << row.ringtone;
    }
    Settings apple;
    apple.mapLayer = MapLayerType::apple;
    // The way back: the stored number must be one that reads as the same layer again.
    Json stored = RlmSettings::init(apple);
    EXPECT_EQ(stored["mapLayer"], 123321);
    EXPECT_EQ(RlmSettings::toSettings(stored).mapLayer, MapLayerType::apple);
    // The auto lock was never set here, so this is the text stored for its default.
    EXPECT_EQ(stored["autoLock"], "disabledWhileCharging");
}

} // namespace
} // namespace fleet
