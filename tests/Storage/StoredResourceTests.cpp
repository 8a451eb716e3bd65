/*
 * Stores a resource with its geofences, groups, notifications and report templates in a real store
 * file, changes it with server data and reads it back. Several tests start from one fixed resource
 * with id 7 and compare one-line summaries, so a lost, added or reordered list entry shows in the
 * text. An update edits the stored object and deletes the replaced children in one transaction;
 * afterwards the children in the store are counted against the resource's lists. One test applies
 * the same data to a resource in memory too, because the two ways differ on purpose. Report
 * template bindings are covered last.
 */
#include "Storage/RlmReportTemplate.hpp"
#include "Storage/RlmReportTemplateBinding.hpp"
#include "Storage/RlmResource.hpp"
#include "Storage/RlmUnitNotification.hpp"

#include "StoredRecordTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace fleet {
namespace {

using namespace std::string_literals;

// The store keeps rights as a signed 64-bit integer, so unsigned rights above 9223372036854775807
// are cut down to this value.
constexpr auto largestRights = std::numeric_limits<std::int64_t>::max();

// Builds the data of one readable notification rule. Keys in extra win over the ones set here, so
// a caller can add trigger parameters or swap a single field without repeating the rest.
Json rule(std::int64_t id, const std::string& name, Json extra = Json::object())
{
    // The braced lists after "un" and "act" become JSON arrays, [1,2] and ["mobile_apps"], while
    // each outer pair becomes a member of the object.
    Json object{{"id", id},       {"n", name},    {"ta", 1.5},
                {"td", 0},        {"ma", 3},      {"fl", 1},
                {"ac", 2},        {"un", {1, 2}}, {"act", {"mobile_apps"}},
                {"trg", "speed"}, {"crc", 77}};
    // The merge is shallow: a key present in both takes the whole value from extra.
    object.update(extra);
    return object;
}

// Builds the data of one readable report template. The "c" value follows the id (report(3, ...)
// gives 30), so two templates of different ids never carry the same one.
Json report(std::int64_t id, const std::string& name, const std::string& type = "avl_unit")
{
    return {{"id", id}, {"n", name}, {"ct", type}, {"c", id * 10}};
}

// The item data of the resource every test starts from. Zone 12 is listed twice, as the
// server never does, so that a removal shows which copy it takes.
Json resourceData()
{
    // Members are walked in key order, which gives the zone list its order: "12", "13", "x12"
    // become 12A, 13B, 12C. The expected summaries below are all written from this data, so a
    // change here has to be carried into each of them.
    return {{"id", 7},
            {"nm", "Fleet"},
            {"uacl", 5},
            {"mu", 2},
            {"prp", {{"a", "1"}}},
            {"zl",
             {{"12", {{"id", 12}, {"n", "A"}, {"t", 3}, {"p", {{{"x", 1.5}, {"y", 2.5}, {"r", 100}}}}}},
              {"13", {{"id", 13}, {"n", "B"}}},
              {"x12", {{"id", 12}, {"n", "C"}}}}},
            {"zg", {{"4", {{"id", 4}, {"n", "G"}, {"zns", {12, 13}}}}}},
            {"unf", {{"5", rule(5, "Five")}, {"6", rule(6, "Six")}}},
            {"rep", {{"1", report(1, "One")}, {"3", report(3, "Three", "avl_unit_group")}}}};
}

// A resource in one line: its fields and each list as ids and names, in list order.
std::string summary(const Resource& resource)
{
    // The measure unit is printed as its number, so a value that fell back to the default shows as
    // mu=0.
    std::string text = "nm=" + resource.name + " mu=" + std::to_string(static_cast<int>(resource.measure)) +
                       " uacl=" + std::to_string(resource.uacl) + " prp=";
    // The properties are held in a sorted map, so they print by name whatever order the data had:
    // "n" and "f" come out as f, then n.
    for (const auto& [name, value] : resource.customProps)
        text += name + ":" + value + ",";
    // Id and name stand together without a separator, as in 12A, and each is followed by a comma,
    // so an empty list prints nothing after its equals sign.
    auto idAndName = [](const auto& record) { return std::to_string(record.id) + record.name; };
    text += " zl=" + test::joined(resource.geofences, idAndName);
    text += " zg=" + test::joined(resource.geofenceGroups, idAndName);
    text += " unf=" + test::joined(resource.notifications, idAndName);
    text += " rep=" + test::joined(resource.reportTemplates, idAndName);
    return text;
}

// Adds the resource's own ways to store, read and update to the shared fixture. Updates go to
// resource 7, the id that resourceData gives.
class StoredResourceTest : public test::StoredRecordTest {
protected:
    void storeResource(const Json& data = resourceData()) { storeItem<Resource>(data, RlmResource::init); }
    Resource storedResource(std::int64_t id = 7) { return read(RlmResource::className, id, RlmResource::toResource); }
    // Gives the children the update took out of the resource. A null pointer stands for an update
    // without data.
    ReplacedChildren updateResource(const Json* data)
    {
        // The shared helper finds the object, lets this update function edit it, then writes it
        // and deletes the replaced children before the transaction ends.
        return update(RlmResource::className, 7, data, RlmResource::update);
    }
    // Every stored child of a resource is in one of its lists: none was left behind.
    void expectNoOrphans()
    {
        // Notifications are left out of the count because they are kept inside the resource's own
        // record and not as objects of their own.
        auto opened = open();
        // The links are summed over all stored resources, since the objects counted below are not
        // split by resource either.
        std::size_t linked[3] = {};
        for (const auto& resource : opened->objects(RlmResource::className)) {
            linked[0] += opened->linked(resource, "geofences").size();
            linked[1] += opened->linked(resource, "geofenceGroups").size();
            linked[2] += opened->linked(resource, "reportTemplates").size();
        }
        // More objects than links means that a replaced child was not deleted; fewer means that a
        // list still points to a deleted one, or that two lists share one.
        EXPECT_EQ(opened->objects("RlmGeofence").size(), linked[0]);
        EXPECT_EQ(opened->objects("RlmGeofenceGroup").size(), linked[1]);
        EXPECT_EQ(opened->objects(RlmReportTemplate::className).size(), linked[2]);
    }
};

// Writes a parsed resource through its stored form and compares what comes back part by part, with
// rights as the one value meant to change.
TEST_F(StoredResourceTest, KeepsEveryFieldThroughTheStoreButRightsBeyondTheLargestStoredValue)
{
    auto resource = Resource::fromJson(resourceData());
    ASSERT_TRUE(resource);
    // All 64 bits are set here, the largest value the unsigned field can hold, which a signed
    // column can't take as it is.
    resource->uacl = std::numeric_limits<std::uint64_t>::max();
    // The parsed group 4 has no description, so a second group with one is added to cover both
    // cases.
    resource->geofenceGroups.push_back({"H", 8, 7, makeUniqueId(7, 8), "depot", {13}});
    store(RlmResource::init(*resource));

    Resource back = storedResource();
    // The rights are cut to the largest stored value. A plain cast would have wrapped them to -1.
    EXPECT_EQ(back.uacl, static_cast<std::uint64_t>(largestRights));
    EXPECT_EQ(summary(back), "nm=Fleet mu=2 uacl=9223372036854775807 prp=a:1, zl=12A,13B,12C, zg=4G,8H, "
                             "unf=5Five,6Six, rep=1One,3Three,");
    // The summary shows only ids and names, so the lists are compared again as whole values.
    EXPECT_EQ(back.notifications, resource->notifications);
    EXPECT_EQ(back.reportTemplates, resource->reportTemplates);
    ASSERT_EQ(back.geofences.size(), 3u);
    EXPECT_EQ(back.geofences[0].uniqueId, resource->geofences[0].uniqueId);
    EXPECT_EQ(back.geofences[0].points, resource->geofences[0].points);
    EXPECT_EQ(back.geofences[0].type, resource->geofences[0].type);
    // A group without a description comes back with the empty text.
    ASSERT_EQ(back.geofenceGroups.size(), 2u);
    auto group = resource->geofenceGroups[0];
    group.description = "";
    EXPECT_EQ(back.geofenceGroups[0].encoded(), group.encoded());
    EXPECT_EQ(back.geofenceGroups[1].encoded(), resource->geofenceGroups[1].encoded());

    auto opened = open();
    // The flag marks zones that belong to a resource, as opposed to the copies a unit keeps of the
    // zones it was last in.
    for (const auto& geofence : opened->objects("RlmGeofence"))
        EXPECT_EQ(geofence["isRefersToResource"], true);
    for (const auto& stored : opened->objects("RlmGeofenceGroup"))
        EXPECT_EQ(stored["isRefersToResource"], true);
}

// Parameters hold values of any JSON type, and a number must not come back as text or the other
// way round.
TEST_F(StoredResourceTest, KeepsTheTypesOfNotificationParameters)
{
    auto data = resourceData();
    // The whole "unf" member is replaced, so this resource has a single rule, at index 0.
    data["unf"] = {{"5", rule(5, "Five", {{"trg_p", {{"min_speed", 60}, {"geozone_ids", "5,7"}, {"ratio", 0.25}}}})}};
    storeResource(data);

    auto params = storedResource().notifications.at(0).controlTypeParams;
    EXPECT_EQ(params, (Json{{"min_speed", 60}, {"geozone_ids", "5,7"}, {"ratio", 0.25}}));
    // JSON numbers compare by value, 60 equal to 60.0, so the comparison above would not notice an
    // integer that came back as a floating-point number.
    EXPECT_TRUE(params["min_speed"].is_number_integer());
    EXPECT_TRUE(params["geozone_ids"].is_string());
}

// Puts values into the store that the normal conversion would not write, then checks that each
// reads as a default or is passed over without losing its neighbours.
TEST_F(StoredResourceTest, ReadsOddStoredValuesAsTheirDefaults)
{
    // A valid stored notification is built first and then spoiled field by field, so that only the
    // fields set below are odd.
    Json notification = RlmUnitNotification::init(*UnitNotification::fromEntry("5", rule(5, "Five"), 7));
    notification["actionList"] = {"email", "bogus", "sms"};
    notification["controlType"] = "no such trigger";
    // Each parameter is stored as its key and a JSON text of an object that holds the key again. A
    // null or unparsable text drops that parameter alone, so only "kept" survives.
    notification["controlTypeParams"] = {{{"key", "lost"}, {"value", nullptr}},
                                         {{"key", "broken"}, {"value", "{not json"}},
                                         {{"key", "kept"}, {"value", R"({"kept":[1,2]})"}}};
    // Records are added directly, past the resource's own conversion, which is how a measure unit
    // of 9 or negative rights get into the file.
    ASSERT_TRUE(storage->writeSync([&](Transaction& transaction) {
        // The template goes in first because the resource links to it by the oid that adding it
        // gives.
        auto reportTemplate =
            transaction.add(RlmReportTemplate::className,
                            {{"id", 1}, {"resourceId", 7}, {"name", "One"}, {"type", ""}, {"controlSum", 3}});
        // The two geofence lists are left out altogether and must read as empty. Property "a" is
        // listed twice, and the later value wins.
        transaction.add(RlmResource::className,
                        {{"id", 7},
                         {"name", "Fleet"},
                         {"uacl", -3},
                         {"measureValue", 9},
                         {"customProps", {{{"name", "a"}, {"value", "1"}}, {{"name", "a"}, {"value", "2"}}}},
                         {"notifications", {notification}},
                         {"reportTemplates", {reportTemplate.oid}}});
    }));

    Resource back = storedResource();
    EXPECT_EQ(back.measure, MeasureUnitsType::si);
    // Negative rights read as none at all; a cast to the unsigned field would have turned -3 into
    // nearly all rights.
    EXPECT_EQ(back.uacl, 0u);
    EXPECT_EQ(back.customProps, (std::map<std::string, std::string>{{"a", "2"}}));
    EXPECT_TRUE(back.geofences.empty());
    EXPECT_TRUE(back.geofenceGroups.empty());
    ASSERT_EQ(back.notifications.size(), 1u);
    const auto& read = back.notifications[0];
    // The unknown action is dropped while the known ones around it keep their order.
    EXPECT_EQ(read.actionList, (std::vector{UnitNotification::Action::email, UnitNotification::Action::sms}));
    EXPECT_EQ(read.controlType, UnitNotification::ControlType::unknown);
    EXPECT_EQ(read.controlTypeParams, (Json{{"kept", {1, 2}}}));
    ASSERT_EQ(back.reportTemplates.size(), 1u);
    // An empty type reads as a unit report.
    EXPECT_EQ(back.reportTemplates[0].type, ItemTypes::unit);
}

// Runs one update per row against a fresh copy of the same resource and checks the lists, the
// number of replaced children and that none is left behind.
TEST_F(StoredResourceTest, MergesServerDataIntoTheStoredLists)
{
    const std::string stored = "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,";
    // The keys zlu, zgu, unfu and repu carry one change as an array: [12, null] removes id 12, and
    // [5, {...}] takes out entry 5 and appends the new one. A whole list such as "zl" is merged by
    // id, so naming 12 takes out both 12A and 12C and appends 12D, two children replaced. An "mu"
    // that is an integer out of range gives 0, but 2.5 is not an integer and changes nothing.
    const test::UpdateCase rows[] = {
        {"zlu removes the first zone of the id only",
         {{"zlu", {12, nullptr}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         1},
        {"zl replaces every zone of an id it names",
         {{"zl", {{"12", {{"id", 12}, {"n", "D"}}}}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=13B,12D, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         2},
        {"unfu replaces the rule and appends it",
         {{"unfu", {5, rule(5, "Again")}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=6Six,5Again, rep=1One,3Three,",
         1},
        {"rep adds and replaces, never removes by absence",
         {{"rep", {{"1", report(1, "New")}, {"2", report(2, "Two")}}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=3Three,1New,2Two,",
         1},
        {"zg replaces the group of its id",
         {{"zg", {{"4", {{"id", 4}, {"n", "H"}}}}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4H, unf=5Five,6Six, rep=1One,3Three,",
         1},
        {"rep applies before repu", {{"rep", {{"2", report(2, "Two")}}}, {"repu", {2, nullptr}}}, stored, 1},
        {"zgu with one element does nothing", {{"zgu", {4}}}, stored, 0},
        {"unfu with a text does nothing", {{"unfu", {5, "x"}}}, stored, 0},
        {"zlu with a text id does nothing", {{"zlu", {"12", nullptr}}}, stored, 0},
        {"an unreadable entry keeps the stored one", {{"rep", {{"1", {{"id", 1}, {"n", "no type"}}}}}}, stored, 0},
        {"an unreadable single entry keeps the stored one", {{"unfu", {5, {{"id", 5}}}}}, stored, 0},
        {"an entry that is no object is passed over",
         {{"zl", {{"13", 5}, {"14", {{"id", 14}, {"n", "E"}}}}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C,14E, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         0},
        {"a list of another type is ignored", {{"unf", {1, 2}}, {"zl", "x"}}, stored, 0},
        {"mu out of range",
         {{"mu", 7}},
         "nm=Fleet mu=0 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         0},
        {"mu negative",
         {{"mu", -1}},
         "nm=Fleet mu=0 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         0},
        {"mu in range",
         {{"mu", 3}},
         "nm=Fleet mu=3 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         0},
        {"mu not an integer", {{"mu", 2.5}}, stored, 0},
        {"uacl all rights",
         {{"uacl", -1}},
         "nm=Fleet mu=2 uacl=9223372036854775807 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         0},
        {"uacl as it is",
         {{"uacl", 6}},
         "nm=Fleet mu=2 uacl=6 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         0},
        {"prp empty removes all",
         {{"prp", Json::object()}},
         "nm=Fleet mu=2 uacl=5 prp= zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         1},
        {"prp numbers as decimal text",
         {{"prp", {{"n", 12}, {"f", 2.5}}}},
         "nm=Fleet mu=2 uacl=5 prp=f:2.5,n:12, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         1},
        {"nm of another type", {{"nm", 5}}, stored, 0},
        {"nm",
         {{"nm", "Depot"}},
         "nm=Depot mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs the untouched resource, so the store is emptied and filled again rather
        // than carrying on from the row before.
        ASSERT_TRUE(storage->writeSync([](Transaction& transaction) { transaction.removeAll(); }));
        storeResource();
        // Checked before the update, so that a wrong start is not mistaken for a wrong merge.
        ASSERT_EQ(summary(storedResource()), stored);

        EXPECT_EQ(updateResource(&row.data).size(), row.replaced);
        EXPECT_EQ(summary(storedResource()), row.expected);
        // The summary can be right while a replaced zone still lies in the file; this count finds
        // it.
        expectNoOrphans();
    }
}

// The data is read once for both: the snapshot replaces a list whole, and only from an
// object of objects; the store merges entry by entry and takes the single changes.
TEST_F(StoredResourceTest, SnapshotAndStoreTakeTheSameDataTheirOwnWays)
{
    const std::string stored = "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,";
    // The two texts are the expected summaries of the object in memory and of the record. They
    // part on rights too: -1 keeps all 64 bits in the snapshot, 18446744073709551615, and is cut
    // to 9223372036854775807 in the store.
    const struct Row {
        const char* what;
        Json data;
        std::string snapshot, store;
    } rows[] = {
        {"zl",
         {{"zl", {{"12", {{"id", 12}, {"n", "D"}}}}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12D, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=13B,12D, zg=4G, unf=5Five,6Six, rep=1One,3Three,"},
        {"zl with an entry that is no object",
         {{"zl", {{"13", 5}, {"14", {{"id", 14}, {"n", "E"}}}}}},
         stored,
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C,14E, zg=4G, unf=5Five,6Six, rep=1One,3Three,"},
        {"zlu null",
         {{"zlu", {12, nullptr}}},
         stored,
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,"},
        {"unfu",
         {{"unfu", {5, rule(5, "Again")}}},
         stored,
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=6Six,5Again, rep=1One,3Three,"},
        {"rep with an unreadable entry",
         {{"rep", {{"1", {{"id", 1}, {"n", "no type"}}}, {"2", report(2, "Two")}}}},
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=2Two,",
         "nm=Fleet mu=2 uacl=5 prp=a:1, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,2Two,"},
        {"the same for both",
         {{"nm", "Depot"}, {"mu", 7}, {"uacl", -1}, {"prp", {{"n", 12}}}},
         "nm=Depot mu=0 uacl=18446744073709551615 prp=n:12, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,",
         "nm=Depot mu=0 uacl=9223372036854775807 prp=n:12, zl=12A,13B,12C, zg=4G, unf=5Five,6Six, rep=1One,3Three,"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(storage->writeSync([](Transaction& transaction) { transaction.removeAll(); }));
        storeResource();
        // The snapshot is read from the store, so both sides start from equal values.
        Resource snapshot = storedResource();
        ASSERT_EQ(summary(snapshot), stored);

        // Applied in memory only; the record doesn't change until the next line.
        snapshot.update(row.data);
        updateResource(&row.data);
        EXPECT_EQ(summary(snapshot), row.snapshot);
        EXPECT_EQ(summary(storedResource()), row.store);
        expectNoOrphans();
    }
}

// Looks at which children an update hands back and at the identity of those that stay, which the
// summaries can't show.
TEST_F(StoredResourceTest, ReplacesWhatTheUpdateRemovesAndKeepsTheRest)
{
    storeResource();
    auto before = open()->object(RlmResource::className, 7);
    ASSERT_TRUE(before);
    // The oids in list order, for zones A, B and C.
    const auto geofenceIds = before->ids("geofences");

    // Zone 12 and rule 5 take the place of something stored, while group 9 is new, so only two
    // children are handed back.
    Json data{
        {"zlu", {12, nullptr}}, {"unfu", {5, rule(5, "Again")}}, {"zgu", {9, {{"id", 9}, {"n", "New"}, {"rid", 99}}}}};
    auto replaced = updateResource(&data);

    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0].className, "RlmGeofence");
    EXPECT_EQ(replaced[0].oid, geofenceIds[0]);
    EXPECT_EQ(replaced[1].className, RlmUnitNotification::className);
    // A notification has no object of its own, hence oid 0; it is recognised by its properties.
    EXPECT_EQ(replaced[1].oid, 0);
    EXPECT_EQ(replaced[1].props["name"], "Five");
    auto after = open()->object(RlmResource::className, 7);
    // The two remaining zones keep their oids: they were left alone, not deleted and written
    // again.
    EXPECT_EQ(after->ids("geofences"), (std::vector{geofenceIds[1], geofenceIds[2]}));
    // The rule read from a single change takes the change's id as its sequence number; a
    // group belongs to the resource whatever its data says.
    auto resource = storedResource();
    EXPECT_EQ(resource.notifications.back().sequenceNumber, "5");
    EXPECT_EQ(resource.geofenceGroups.back().resourceId, 7);
    // The unique id is built from resource 7, where the group is kept, and not from the 99 in its
    // data.
    EXPECT_EQ(resource.geofenceGroups.back().uniqueId, makeUniqueId(7, 9));
}

TEST_F(StoredResourceTest, ChangesNothingWithoutData)
{
    storeResource();
    auto before = open()->object(RlmResource::className, 7);
    // Without data nothing is replaced, and the record below must equal its earlier self in every
    // property.
    EXPECT_TRUE(updateResource(nullptr).empty());
    EXPECT_EQ(open()->object(RlmResource::className, 7)->props, before->props);
}

// A binding is keyed by resource and template together: three stores below leave two records,
// since the second has the key of the first and the third differs in its resource.
TEST_F(StoredResourceTest, KeepsOneBindingPerResourceAndTemplate)
{
    ReportTemplateBinding binding{3, 17, {5, 6}, {8}, ItemTypes::unitGroup, "Trips"};
    auto stored = store(RlmReportTemplateBinding::init(binding));
    EXPECT_EQ(stored["uniqueId"], makeUniqueId(17, 3));
    // Only the bound ids change, so the unique id stays the same and the stored binding is
    // overwritten.
    binding.bindedIds = {9};
    store(RlmReportTemplateBinding::init(binding));
    store(RlmReportTemplateBinding::init({3, 18, {}, {}, ItemTypes::unit, "Other resource"}));

    auto opened = open();
    auto bindings = opened->objects(RlmReportTemplateBinding::className);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(RlmReportTemplateBinding::toBinding(bindings[0]), binding);

    // This changes only the object in memory; an empty type reads as a unit report here too.
    bindings[0].props["type"] = "";
    EXPECT_EQ(RlmReportTemplateBinding::toBinding(bindings[0]).type, ItemTypes::unit);
}

} // namespace
} // namespace fleet
