/*
 * Drives an object store built on SQLite through real files in a temporary folder, along with the
 * name ordering, the JSON patching and the list comparison it relies on. Writes run as
 * transactions on the calling thread, while observations deliver their changes on one serial
 * result queue. The cases therefore wait for a number of deliveries, or run an empty task on that
 * queue, before they look at what arrived. Copying the log back into the file runs on a further
 * queue, which some cases hold up or wait for in the same way. Plain SQLite connections stand
 * beside the store to prepare files, hold locks and check what is really on disk.
 */
#include "Storage/ObjectStore.hpp"
#include "Storage/StoreFile.hpp"
#include "Storage/StoredNameOrder.hpp"
#include "Storage/StoredText.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <random>
#include <thread>

namespace fleet {
namespace {

using test::execute;
using test::pageSize;
using test::Received;
using test::userVersion;

// The stores deliver on the queue of this label and the cases wait on it. As its tasks run one
// after another, an empty sync() returns only once the deliveries queued before it have ended.
std::shared_ptr<SerialQueue> results()
{
    return SerialQueue::dedicated("object-store-tests.results");
}

class ObjectStoreTest : public ::testing::Test {
protected:
    // Describes a store in this test's own folder; different names give independent files. The
    // version of 4 is what the cases about older (3) and newer (5) files are measured against.
    StoreConfiguration configuration(const std::string& name = "objects.db", std::int64_t version = 4)
    {
        StoreConfiguration configuration;
        configuration.file = folder.path() / name;
        configuration.schemaVersion = version;
        // Thing is used with integer keys and Tag with text keys, while Child has no primary key,
        // so each add makes a new object. The last value of a link tells an owned list (true) from
        // one that only refers to its objects (false).
        configuration.schema = {
            {"Thing", "id", {"id", "name", "size"}, {}},
            {"Tag", "key", {"key"}, {}},
            {"Child", std::nullopt, {"name", "owner"}, {}},
            {"Owner",
             "id",
             {"id", "children", "favourites"},
             {{"children", "Child", true}, {"favourites", "Child", false}}},
        };
        configuration.resultQueue = results();
        return configuration;
    }
    // A failure is recorded and null is returned, since EXPECT does not end the test.
    std::unique_ptr<Store> open(const std::string& name = "objects.db")
    {
        std::string error;
        auto store = Store::open(configuration(name), &error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    // Each object must have a text as its name, because get<std::string>() throws on another type.
    std::vector<std::string> names(const std::vector<Object>& objects)
    {
        std::vector<std::string> names;
        for (const auto& object : objects)
            names.push_back(object["name"].get<std::string>());
        return names;
    }

    test::TemporaryFolder folder;
};

TEST(StoredNameOrderTest, ComparesCaseInsensitivelyWithNumbersByValue)
{
    struct Row {
        const char* a;
        const char* b;
        // Only the sign is fixed. "a2" comes before "A10" because 2 is less than 10, and "x007"
        // equals "x7" because digits count by value. "[x" comes before "Ax" because letters
        // compare as lower case: '[' lies between 'A' and 'a' in ASCII.
        int expected;
    } rows[] = {
        {"a2", "A10", -1},       {"A10", "b", -1},      {"Zone 9", "zone 10", -1}, {"unit 10", "Unit 9", 1},
        {"Depot", "depot", 0},   {"ÄRGER", "ärger", 0}, {"straße", "STRASSE", 0},  {"x007", "x7", 0},
        {"x7a", "x7b", -1},      {"", "a", -1},         {"abc", "ab", 1},          {"Б2", "б10", -1},
        {"Bus 010", "bus 9", 1}, {"[x", "Ax", -1},      {"a_b", "A-B", 1},         {"Zone 9", "Zöne 9", -1},
    };
    for (const auto& row : rows) {
        int result = compareNames(row.a, row.b);
        // Reduces the result to -1, 0 or 1, as a comparison may return any positive or negative
        // number.
        EXPECT_EQ((result > 0) - (result < 0), row.expected) << row.a << " vs " << row.b;
        // The same names folded side by side in one list compare alike.
        FoldedNames list;
        list.add(row.a);
        list.add(row.b);
        result = list.compare(0, 1);
        EXPECT_EQ((result > 0) - (result < 0), row.expected) << row.a << " vs " << row.b << " (folded list)";
    }
    // The names are equal apart from case, so the ids decide, and swapping them turns the answer
    // round.
    EXPECT_TRUE(storedNameOrder("depot", 3, "Depot", 4));
    EXPECT_FALSE(storedNameOrder("depot", 4, "Depot", 3));
}

TEST(StoredNameOrderTest, SortingAListInPlaceGivesTheOrderOfPairwiseComparison)
{
    // Many equal, case-varied, numbered and non-ASCII names in a shuffled order: every item has
    // to reach its place through the cycles of the move, and equal names fall back on the id.
    const char* const names[] = {"Zone 9", "zone 10", "ÄRGER", "ärger",   "straße", "STRASSE", "x007",   "x7",
                                 "",       "Б2",      "б10",   "Bus 010", "bus 9",  "a_b",     "Zöne 9", "Depot"};
    struct Item {
        std::string name;
        std::int64_t id;
    };
    std::vector<Item> items;
    // As 7 and 16 have no common factor, the index runs through all sixteen names, and 400 items
    // hold each of them 25 times. The ids fall from 1000 to 601, so none repeats.
    for (int i = 0; i < 400; ++i)
        items.push_back({names[(i * 7) % 16], 1000 - i});
    // The fixed seed makes a failure repeatable.
    std::mt19937 shuffle(55);
    std::shuffle(items.begin(), items.end(), shuffle);
    auto expected = items;
    // As no two items share an id, exactly one order is right, and the two sorts can be compared
    // item by item.
    std::sort(expected.begin(), expected.end(),
              [](const Item& a, const Item& b) { return storedNameOrder(a.name, a.id, b.name, b.id); });
    sortInNameOrder(items, [](const Item& item) -> const Item& { return item; });
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, expected[i].name) << "at " << i;
        EXPECT_EQ(items[i].id, expected[i].id) << "at " << i;
    }
}

TEST_F(ObjectStoreTest, AddsReadsAndReplacesObjectsByPrimaryKey)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "first"}, {"size", 3}});
        transaction.add("Thing", {{"id", 2}, {"name", "second"}, {"size", 5}});
        transaction.add("Tag", {{"key", "red"}});
    }));
    auto first = store->object("Thing", 1);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["name"], "first");
    EXPECT_TRUE(store->object("Tag", "red"));
    EXPECT_FALSE(store->object("Thing", 3));

    ASSERT_TRUE(store->write([](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "again"}});
    }));
    auto replaced = store->object("Thing", 1);
    ASSERT_TRUE(replaced);
    // Replacing keeps the row: the object id handed out first stays valid for the same primary
    // key.
    EXPECT_EQ(replaced->oid, first->oid);
    // The size of 3 is gone. Adding under an existing key replaces the whole object and does not
    // merge the properties.
    EXPECT_EQ(replaced->props, (Json{{"id", 1}, {"name", "again"}}));
    EXPECT_EQ(store->objects("Thing").size(), 2u);
}

// The poll reads the type codes of all its items in one statement: what it reads must be
// what reading each item's property alone gives, also for a property kept in a column, both
// for a few keys and for keys that cover the table, which read it from end to end.
TEST_F(ObjectStoreTest, APropertyOfManyKeysReadsAsItDoesForEachKeyAlone)
{
    auto config = configuration();
    // The last list names the properties that are kept in a column of their own, so `state` is
    // read from a column while `name` is read from the document.
    config.schema.push_back({"Moving", "id", {"id", "name", "state"}, {}, {"state"}});
    std::string error;
    auto store = Store::open(config, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        transaction.add("Moving", {{"id", 1}, {"name", "one"}, {"state", {{"x", 1}}}});
        transaction.add("Moving", {{"id", 2}, {"name", "two"}});
        // A negative key and a quote inside the text check that neither is bent on its way through
        // SQL or JSON.
        transaction.add("Moving", {{"id", -4}, {"name", "q\"uote"}, {"state", 2.5}});
        // A stored null must stay distinguishable from the object of key 2, which has no `state`,
        // so both are compared with what a single read gives.
        transaction.add("Moving", {{"id", 5}, {"state", nullptr}});
        transaction.add("Tag", {{"key", "7"}});
    }));
    // Key 99 does not exist and key 1 comes twice. The list built from this grows to 306 keys,
    // more than the table has rows.
    std::vector<std::int64_t> many = {1, 2, -4, 5, 99, 1};
    for (std::int64_t absent = 1000; absent < 1300; ++absent)
        many.push_back(absent);
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        for (const auto& keys : {std::vector<std::int64_t>{1, 2, -4, 5, 99, 1}, many}) {
            for (const char* property : {"name", "state", "absent"}) {
                const auto read = transaction.properties("Moving", keys, property);
                // Four of the keys exist, and each of them gets an entry even for the property
                // `absent`, which no object has. The missing key gets none and the repeated one a
                // single entry.
                EXPECT_EQ(read.size(), 4u) << property << ", " << keys.size() << " keys";
                for (std::int64_t key : keys) {
                    auto alone = transaction.property("Moving", key, property);
                    auto found = read.find(key);
                    ASSERT_EQ(found != read.end(), alone.has_value()) << property << " of " << key;
                    if (alone) {
                        EXPECT_EQ(found->second, *alone) << property << " of " << key;
                    }
                }
            }
            // Integer keys never match text keys of the same digits.
            std::vector<std::int64_t> tags = keys;
            // The stored Tag has the text "7" as its key, so this number would find it if the
            // types were mixed up.
            tags.push_back(7);
            EXPECT_TRUE(transaction.properties("Tag", tags, "key").empty()) << keys.size() << " keys";
        }
        EXPECT_TRUE(transaction.properties("Moving", {}, "name").empty());
    }));
}

// A merged column text patches the stored value: the members the patch leaves out keep theirs,
// and a stored value that is no object, not JSON at all or absent counts as an empty object.
TEST_F(ObjectStoreTest, AMergedColumnTextPatchesTheStoredValueWhateverItIs)
{
    auto config = configuration();
    config.schema.push_back({"Moving", "id", {"id", "name", "state"}, {}, {"state"}});
    struct Case {
        const char* what;
        Json stored;            // the value added, none for an object without it
        const char* storedText; // written over the column afterwards, when set
        const char* bodyText;   // written over the document afterwards, when set
        Json expected;
    };
    // A case's index is its primary key. Each row is patched with {"b":2}: {"a":1,"b":1} becomes
    // {"a":1,"b":2}, while the list [1] is dropped and {"b":2} takes its place.
    const std::vector<Case> cases = {
        {"an object", {{"a", 1}, {"b", 1}}, nullptr, nullptr, {{"a", 1}, {"b", 2}}},
        {"the patched values", {{"a", 1}, {"b", 2}}, nullptr, nullptr, {{"a", 1}, {"b", 2}}},
        {"null", nullptr, nullptr, nullptr, {{"b", 2}}},
        {"a number", 5, nullptr, nullptr, {{"b", 2}}},
        {"a list", Json::array({1}), nullptr, nullptr, {{"b", 2}}},
        {"a text", "b", nullptr, nullptr, {{"b", 2}}},
        {"no JSON", {{"a", 1}}, "{\"a\":", nullptr, {{"b", 2}}},
        {"the document's", Json(), nullptr, R"({"id":7,"state":{"a":3}})", {{"a", 3}, {"b", 2}}},
        {"nothing", Json(), nullptr, nullptr, {{"b", 2}}},
    };
    {
        // This store has to be closed before the rows are changed behind its back.
        std::string error;
        auto store = Store::open(config, &error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->write([&](Transaction& transaction) {
            for (std::size_t i = 0; i < cases.size(); ++i) {
                Json props{{"id", static_cast<std::int64_t>(i)}};
                // A Json() is null as well, so the label decides: the case "null" stores a null,
                // while "nothing" and "the document's" are added without the property.
                if (!cases[i].stored.is_null() || std::string(cases[i].what) == "null")
                    props["state"] = cases[i].stored;
                transaction.add("Moving", props);
            }
        }));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string id = std::to_string(i);
        // Goes past the store, as a text cut short cannot be expressed as a Json value.
        if (cases[i].storedText)
            execute(
                config.file,
                ("UPDATE Moving SET c_state = '" + std::string(cases[i].storedText) + "' WHERE pk = " + id).c_str());
        // Empties the column and puts the value into the document, so the patch has to start from
        // there. The body names id 7, which is this case's index, so the case has to keep its
        // place in the list.
        if (cases[i].bodyText)
            execute(config.file, ("UPDATE Moving SET c_state = NULL, body = '" + std::string(cases[i].bodyText) +
                                  "' WHERE pk = " + id)
                                     .c_str());
    }
    std::string error;
    auto store = Store::open(config, &error);
    ASSERT_TRUE(store) << error;
    // One transaction patches all the rows, so a stored value that is not JSON must not fail the
    // write for the others.
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        for (std::size_t i = 0; i < cases.size(); ++i)
            transaction.writeColumnTexts("Moving", static_cast<std::int64_t>(i), {{"state", R"({"b":2})", true}});
    }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto object = store->object("Moving", static_cast<std::int64_t>(i));
        ASSERT_TRUE(object) << cases[i].what;
        EXPECT_EQ((*object)["state"], cases[i].expected) << cases[i].what;
    }
}

// Flat objects merge in code as SQLite's own patch merges them, to the byte, so that a merged
// counter that changes nothing is the very text stored; anything else is left to SQLite.
TEST(StoredTextTest, AFlatPatchIsWrittenAsTheSqlPatchWritesItAndLeavesTheRestToIt)
{
    // The database holds no tables. It is there to run json_patch(), whose result is the measure
    // for the merge in code.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT json_patch(?, ?)", -1, &statement, nullptr), SQLITE_OK);
    auto sqlPatch = [&](const std::string& target, const std::string& patch) {
        // SQLITE_STATIC makes no copy, which is enough here because both strings outlive the step
        // below.
        sqlite3_bind_text(statement, 1, target.data(), static_cast<int>(target.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, patch.data(), static_cast<int>(patch.size()), SQLITE_STATIC);
        std::string merged;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            merged = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Must follow the copy into `merged`: the pointer to the column text is no longer valid
        // after a reset.
        sqlite3_reset(statement);
        return merged;
    };
    // A null in the patch removes a member, so {"a":1,"b":2,"c":3} with {"b":null,"d":null} gives
    // {"a":1,"c":3}; removing the absent "d" changes nothing.
    const std::vector<std::pair<std::string, std::string>> merged = {
        {R"({"engineHours":null,"gprsTrafficKBs":null,"mileage":1200.5})", R"({"mileage":1201.5})"},
        {R"({"engineHours":null,"gprsTrafficKBs":null,"mileage":1200.5})", R"({"mileage":1200.5})"},
        {R"({"engineHours":5,"mileage":1.0})", R"({"gprsTrafficKBs":7.0,"mileage":1e3})"},
        {R"({})", R"({"a":1})"},
        {R"({"a":1,"b":2})", R"({})"},
        {R"({"a":1,"b":2,"c":3})", R"({"b":null,"d":null})"},
        {R"( { "a" : -0.5E+2 , "b" : "x\"y\u00e9\n" } )", R"({ "b" : true , "c" : false })"},
        {R"({"a":"é ☃"})", R"({"a":"☃ é","z":0})"},
    };
    for (const auto& [target, patch] : merged) {
        auto flat = patchedFlatObject(target, patch);
        ASSERT_TRUE(flat) << target << " + " << patch;
        // Compares text and not parsed values, so member order, spacing and the spelling of
        // numbers count too.
        EXPECT_EQ(*flat, sqlPatch(target, patch)) << target << " + " << patch;
    }
    // For these pairs the merge gives no value, which tells the caller to let SQLite do it. An
    // empty result is therefore no error, and it must never be replaced by a guess.
    const std::vector<std::pair<std::string, std::string>> leftToSql = {
        {R"({"a":{"b":1}})", R"({"a":1})"}, // a nested value
        {R"({"a":1})", R"({"a":[1]})"},
        {R"([1])", R"({"a":1})"}, // a target that is no object
        {R"(5)", R"({"a":1})"},
        {R"(null)", R"({"a":1})"},
        {R"({"a":1})", R"(7)"},             // a patch that is no object
        {R"({"a":1,"a":2})", R"({"a":3})"}, // a name twice
        {R"({"\u0061":1})", R"({"a":2})"},  // a name written with an escape
        {R"({"a":01})", R"({"a":1})"},      // text that is not JSON
        {R"({"a":1.})", R"({"a":1})"},
        {R"({"a":1,})", R"({"a":1})"},
        {R"({"a":tru})", R"({"a":1})"},
        {R"({"a":"x)", R"({"a":1})"},
        {R"({"a":"\q"})", R"({"a":1})"},
        {R"({"a":1} x)", R"({"a":1})"},
        {"", R"({"a":1})"},
    };
    for (const auto& [target, patch] : leftToSql)
        EXPECT_FALSE(patchedFlatObject(target, patch)) << target << " + " << patch;
    // The statement goes first, because sqlite3_close() refuses a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(ObjectStoreTest, QueriesBindEveryValueAndSortNamesNaturally)
{
    auto store = open();
    // Holds a quote and SQL of its own, so it is stored and found unchanged only if it travels as
    // a bound value.
    const std::string hostile = "x') OR 1=1; DROP TABLE \"Thing\"; --";
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "b"}, {"size", 1}, {"flag", true}});
        transaction.add("Thing", {{"id", 2}, {"name", "A10"}, {"size", 2}, {"flag", false}});
        transaction.add("Thing", {{"id", 3}, {"name", "a2"}, {"size", 3}, {"flag", true}});
        transaction.add("Thing", {{"id", 4}, {"name", hostile}, {"size", 4}});
    }));
    // Plain text order would put "A10" before "a2"; the natural order compares 2 with 10.
    EXPECT_EQ(names(store->objects("Thing", Query().whereIn("id", {1, 2, 3}).sortedBy("name"))),
              (std::vector<std::string>{"a2", "A10", "b"}));
    // `flag` is not among the declared properties of Thing and can still be asked for. Object 4
    // has no flag and does not match.
    EXPECT_EQ(names(store->objects("Thing", Query().where("flag", Compare::equal, true))),
              (std::vector<std::string>{"b", "a2"}));
    // Conditions are joined by "and": of the sizes 1 to 4 only 2 and 3 lie between the bounds.
    EXPECT_EQ(
        names(store->objects("Thing", Query().where("size", Compare::greater, 1).where("size", Compare::less, 4))),
        (std::vector<std::string>{"A10", "a2"}));
    EXPECT_EQ(names(store->objects("Thing", Query().where("name", Compare::equal, hostile))),
              (std::vector<std::string>{hostile}));
    // An empty list of values matches nothing, as opposed to lifting the condition.
    EXPECT_TRUE(store->objects("Thing", Query().whereIn("id", {})).empty());
    EXPECT_EQ(names(store->objects("Thing", Query().sortedBy("size", false))).front(), hostile);
    auto first = store->first("Thing", Query().where("flag", Compare::equal, true));
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["id"], 1);
    // All four objects are still there after the queries with the SQL text in them.
    EXPECT_EQ(store->objects("Thing").size(), 4u);
}

TEST_F(ObjectStoreTest, ObjectsHandedOneAtATimeAreTheWholeReadsInItsOrder)
{
    auto store = open();
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "b"}, {"size", 1}, {"flag", true}, {"list", {1, 2}}});
        transaction.add("Thing", {{"id", 2}, {"name", "A10"}, {"size", 2}, {"flag", false}});
        // Has no size, so the sort by size below also has to place an object without the property.
        transaction.add("Thing", {{"id", 3}, {"name", "a2"}, {"flag", true}});
    }));
    const Query queries[] = {
        Query(),
        Query().sortedBy("name"),
        Query().sortedBy("size", false),
        Query().where("flag", Compare::equal, true),
        Query().whereIn("id", {}),
    };
    for (const Query& query : queries) {
        std::vector<Object> handed;
        // The result is about the read and not about rows: the query with an empty list hands on
        // nothing and still returns true.
        EXPECT_TRUE(store->eachObject("Thing", query, [&](Object&& object) { handed.push_back(std::move(object)); }));
        const auto whole = store->objects("Thing", query);
        ASSERT_EQ(handed.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(handed[i].className, whole[i].className);
            EXPECT_EQ(handed[i].oid, whole[i].oid);
            // Handing objects over singly must not lose or reorder anything that the read of the
            // whole list gives.
            EXPECT_EQ(handed[i].props, whole[i].props);
        }
    }
    // An unknown class is a failed read: false, nothing handed, and the store reads on.
    int handed = 0;
    EXPECT_FALSE(store->eachObject("Nothing", {}, [&](Object&&) { ++handed; }));
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(store->objects("Thing").size(), 3u);
}

TEST_F(ObjectStoreTest, DeletingAnObjectTakesItOutOfListsAndOwnedListsGoWithTheirOwner)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        auto a = transaction.add("Child", {{"name", "a"}});
        auto b = transaction.add("Child", {{"name", "b"}});
        auto c = transaction.add("Child", {{"name", "c"}});
        // Lists hold object ids. "a" stands in both: in `children`, whose objects belong to the
        // owner, and in `favourites`, whose objects do not.
        transaction.add("Owner", {{"id", 1}, {"children", {a.oid, b.oid}}, {"favourites", {c.oid, a.oid}}});
    }));
    auto owner = store->object("Owner", 1);
    ASSERT_TRUE(owner);
    // linked() keeps the order of the list.
    EXPECT_EQ(names(store->linked(*owner, "children")), (std::vector<std::string>{"a", "b"}));

    ASSERT_TRUE(store->write([](Transaction& transaction) {
        auto b = transaction.first("Child", Query().where("name", Compare::equal, "b"));
        // Only the child is removed here. The owner is not written, so the list has to be put
        // right by the store.
        transaction.remove(*b);
    }));
    // The copy read before still describes the old list, so the owner is read again.
    owner = store->object("Owner", 1);
    EXPECT_EQ(names(store->linked(*owner, "children")), (std::vector<std::string>{"a"}));

    // Removing the owner takes "a" along although `favourites` names it too, because being owned
    // decides.
    ASSERT_TRUE(store->write([&](Transaction& transaction) { transaction.remove(*owner); }));
    // "a" was owned and goes with the owner; "c" was only referred to.
    EXPECT_EQ(names(store->objects("Child")), (std::vector<std::string>{"c"}));
}

TEST_F(ObjectStoreTest, AFailedTransactionChangesNothing)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "kept"}});
    }));
    // The exception does not leave write(): it is turned into false, and the replaced object 1 and
    // the new object 2 are both undone.
    EXPECT_FALSE(store->write([](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "lost"}});
        transaction.add("Thing", {{"id", 2}});
        throw StoreError("stop");
    }));
    // Thing has a primary key, so an object without it fails the whole write, as does a class that
    // the schema does not know.
    EXPECT_FALSE(store->write([](Transaction& transaction) { transaction.add("Thing", {{"name", "no key"}}); }));
    EXPECT_FALSE(store->write([](Transaction& transaction) { transaction.add("Nothing", {{"id", 1}}); }));
    EXPECT_EQ(names(store->objects("Thing")), (std::vector<std::string>{"kept"}));
    // Reading an unknown class gives an empty list, while writing to it fails.
    EXPECT_TRUE(store->objects("Nothing").empty());
}

TEST_F(ObjectStoreTest, AFileOfAnotherVersionOpensAsAnEmptyPrivateStoreOfTheCurrentVersion)
{
    auto file = configuration("old.db").file;
    // Builds the table by hand and marks it as version 3, one below the configuration's. As
    // keepsOlderVersions is not set, the content is dropped and not migrated.
    execute(file, "CREATE TABLE \"Thing\" (oid INTEGER PRIMARY KEY, pk UNIQUE, body TEXT NOT NULL);"
                  "INSERT INTO \"Thing\" (pk, body) VALUES (1, '{\"id\":1,\"name\":\"old\"}');"
                  "PRAGMA user_version = 3;");
    auto store = open("old.db");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->objects("Thing").empty());
    EXPECT_FALSE(store->object("Thing", 1));
    EXPECT_EQ(userVersion(file), 4);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Masks the file type away and leaves the permission bits: the owner may read and write,
    // nobody else may do anything.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A file of schema version 3 with one Thing, as an older version of the app left it.
void writeOlderFile(const std::filesystem::path& file, int version = 3)
{
    execute(file, ("CREATE TABLE \"Thing\" (oid INTEGER PRIMARY KEY AUTOINCREMENT, pk UNIQUE, body TEXT NOT NULL);"
                   "INSERT INTO \"Thing\" (pk, body) VALUES (1, '{\"id\":1,\"name\":\"old\"}');"
                   "PRAGMA user_version = " +
                   std::to_string(version) + ";")
                      .c_str());
}

// A new file gets the store's page size; a file of the current version made with smaller
// pages keeps them, and its objects, and takes writes.
TEST_F(ObjectStoreTest, ANewFileGetsTheStoresPageSizeAndAnOlderOneKeepsItsOwn)
{
    // The store is a temporary and is closed again at the end of this statement.
    ASSERT_TRUE(open("new.db"));
    EXPECT_EQ(pageSize(configuration("new.db").file), StoreFile::pageBytes);

    auto older = configuration("small-pages.db").file;
    execute(older, "PRAGMA page_size = 4096;");
    // Version 4 is the current one, so the file opens as it is. With the default of 3 it would be
    // made anew and lose its page size.
    writeOlderFile(older, 4);
    auto store = open("small-pages.db");
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 2}, {"name", "new"}}); }));
    // "old" can only come from the file written by hand and "new" from the write after opening, so
    // both show that the file was kept.
    EXPECT_EQ(names(store->objects("Thing", Query().sortedBy("name"))), (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(pageSize(older), 4096);
}

TEST_F(ObjectStoreTest, AKeptOlderFileIsMigratedOnceInOneTransactionAndKeepsItsObjects)
{
    auto config = configuration("kept.db");
    writeOlderFile(config.file);
    std::vector<std::int64_t> oldVersions;
    // Without this switch a file of version 3 would be replaced by an empty one.
    config.keepsOlderVersions = true;
    config.migration = [&](Transaction& transaction, std::int64_t oldVersion) {
        // Collects each call, so the list checked below shows the old version and the number of
        // runs at once.
        oldVersions.push_back(oldVersion);
        for (auto thing : transaction.objects("Thing", Query().sortedBy("name"))) {
            // Changes a copy of the object; nothing is stored until update() is called.
            thing.props["size"] = 10;
            transaction.update(thing);
        }
        transaction.add("Tag", {{"key", "migrated"}});
    };
    std::string error;
    // The first opening migrates and closes the store again. The second finds version 4 and must
    // not run the migration once more.
    ASSERT_TRUE(Store::open(config, &error)) << error;
    auto store = Store::open(config);
    ASSERT_TRUE(store);
    EXPECT_EQ(oldVersions, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(userVersion(config.file), 4);
    ASSERT_TRUE(store->object("Thing", 1));
    EXPECT_EQ(store->object("Thing", 1)->props, (Json{{"id", 1}, {"name", "old"}, {"size", 10}}));
    EXPECT_TRUE(store->object("Tag", "migrated"));
}

TEST_F(ObjectStoreTest, AFailedMigrationLeavesTheFileAsItWasAndIsTriedAgain)
{
    auto config = configuration("failing.db");
    writeOlderFile(config.file);
    int runs = 0;
    config.keepsOlderVersions = true;
    config.migration = [&](Transaction& transaction, std::int64_t) {
        ++runs;
        transaction.removeAll("Thing");
        transaction.add("Tag", {{"key", "half done"}});
        // Fails only on the first run, and only after both changes were made, so there is
        // something to undo.
        if (runs == 1)
            throw StoreError("disk full");
    };
    std::string error;
    EXPECT_FALSE(Store::open(config, &error));
    // The text of the exception reaches the caller of open() through `error`.
    EXPECT_NE(error.find("disk full"), std::string::npos) << error;
    EXPECT_EQ(userVersion(config.file), 3);
    // Looks at the file through plain SQLite, because opening it as a store would start the
    // migration again.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(config.file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Thing\"", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(statement, 0), 1);
    sqlite3_finalize(statement);
    // The Tag table itself must be missing, which shows that creating tables belongs to the same
    // transaction. A failed prepare sets the statement to null, and finalizing null does nothing.
    EXPECT_NE(sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Tag\"", -1, &statement, nullptr), SQLITE_OK);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    auto store = Store::open(config, &error);
    ASSERT_TRUE(store) << error;
    // The second run starts from the untouched version 3 and this time gets through.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(store->objects("Thing").empty());
    EXPECT_TRUE(store->object("Tag", "half done"));
}

TEST_F(ObjectStoreTest, AKeptFileOfANewerVersionIsNeitherOpenedNorChanged)
{
    auto config = configuration("newer.db");
    // Version 5 is above the 4 this configuration asks for. There is no way back from it, so the
    // file must be refused.
    writeOlderFile(config.file, 5);
    bool migrated = false;
    config.keepsOlderVersions = true;
    config.migration = [&](Transaction&, std::int64_t) { migrated = true; };
    std::string error;
    EXPECT_FALSE(Store::open(config, &error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_FALSE(migrated);
    // The refusal comes before anything is written: the version in the file is still 5.
    EXPECT_EQ(userVersion(config.file), 5);

    // Without the switch such a file is created anew, as any other version is.
    auto other = configuration("newer-recreated.db");
    // Uses a copy, as opening without the switch replaces the content.
    std::filesystem::copy_file(config.file, other.file);
    auto store = Store::open(other);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->objects("Thing").empty());
    EXPECT_EQ(userVersion(other.file), 4);
}

TEST_F(ObjectStoreTest, ADamagedFileIsSetAsideAndAnEmptyStoreTakesItsPlace)
{
    auto file = configuration("damaged.db").file;
    // 8192 equal bytes have no SQLite header, so the file counts as damaged.
    std::ofstream(file) << std::string(8192, 'x');
    auto store = open("damaged.db");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->objects("Thing").empty());
    // The store in its place has to take writes and not merely look empty.
    EXPECT_TRUE(store->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 1}}); }));
    // The size shows that the old file was set aside whole.
    EXPECT_EQ(std::filesystem::file_size(file.string() + ".damaged"), 8192u);
}

TEST_F(ObjectStoreTest, AFileLockedElsewhereFailsToOpenAndKeepsEveryRow)
{
    {
        // The block closes the store, so the row is on disk before the files are copied.
        auto store = open("kept.db");
        ASSERT_TRUE(store->write([](Transaction& transaction) {
            transaction.add("Thing", {{"id", 1}, {"name", "kept"}});
        }));
    }
    // A copy this process has not opened yet, held by a connection that takes the whole file.
    const auto kept = configuration("kept.db").file;
    auto config = configuration("locked.db");
    std::filesystem::copy_file(kept, config.file);
    // The row may still be in the log alone, in which case a copy of the main file would lack it.
    if (std::filesystem::exists(kept.string() + "-wal"))
        std::filesystem::copy_file(kept.string() + "-wal", config.file.string() + "-wal");
    // Keeps the attempt to open short, since the lock is held for all of it.
    config.busyTimeoutMilliseconds = 50;
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(config.file.c_str(), &holder), SQLITE_OK);
    // The exclusive locking mode keeps even readers out, so the store cannot look into the file at
    // all.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);

    std::string error;
    EXPECT_FALSE(Store::open(config, &error));
    EXPECT_FALSE(error.empty());
    // A busy file must not be mistaken for a damaged one, or its rows would be set aside and an
    // empty store put in their place.
    EXPECT_FALSE(std::filesystem::exists(config.file.string() + ".damaged"));

    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode the lock outlasts the commit. It is the closing of the connection
    // that lets go of it.
    sqlite3_close(holder);
    auto store = Store::open(config, &error);
    ASSERT_TRUE(store) << error;
    auto thing = store->object("Thing", 1);
    ASSERT_TRUE(thing);
    EXPECT_EQ((*thing)["name"], "kept");
}

// A write that finds the file's write lock held waits and lands once the lock is let go,
// however long a write of this process holds it, and for a while when another connection holds
// it past the busy timeout; a lock that is never let go fails the write, which says so.
TEST_F(ObjectStoreTest, AWriteThatFindsTheFileLockedLandsOnceTheLockIsLetGo)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        bool ofThisProcess;
        // How long the holder keeps the lock once the write waits; none: until the write ends.
        std::optional<std::chrono::milliseconds> held;
        bool lands;
    } cases[] = {
        // Longer than every attempt of a write that finds another process's lock.
        {"a long write of this process", true, 3s, true},
        {"another connection past the busy timeout", false, 400ms, true},
        {"another connection that never lets go", false, std::nullopt, false},
    };
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = configuration("locked-" + std::to_string(++file) + ".db");
        config.busyTimeoutMilliseconds = 50;
        // Creates the file and its tables beforehand, so that both sides meet over the write lock
        // and not over setting up the store.
        ASSERT_TRUE(Store::open(config));
        // `holding` tells that the lock is taken, `written` that the competing write has returned.
        // Together they fix the order of the two threads without guessing at times.
        std::promise<void> holding, written;
        auto writeEnded = written.get_future().share();
        std::thread holder([&] {
            // Waits for the end of the write, but no longer than `held` when that is set. A write
            // that gives up early therefore ends the wait early too.
            auto release = [&] {
                if (c.held)
                    writeEnded.wait_for(*c.held);
                else
                    writeEnded.wait();
            };
            if (c.ofThisProcess) {
                auto store = Store::open(config);
                ASSERT_TRUE(store && store->write([&](Transaction& transaction) {
                    transaction.add("Thing", {{"id", 1}, {"name", "first"}});
                    holding.set_value();
                    // Runs inside the transaction, so the store's own write keeps the lock all
                    // this time.
                    release();
                }));
            } else {
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open(config.file.c_str(), &db), SQLITE_OK);
                // Takes the write lock at once. A plain BEGIN would take it only with the first
                // change.
                ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
                holding.set_value();
                release();
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }
        });
        // Without this wait the write could come first and never find the file locked.
        holding.get_future().wait();
        auto store = Store::open(config);
        ASSERT_TRUE(store);
        // The busy timeout is 50 ms. A lock held for 400 ms outlasts it, so the write lands only
        // if it tries again afterwards.
        const bool committed = store->write([](Transaction& transaction) {
            transaction.add("Thing", {{"id", 2}, {"name", "second"}});
        });
        // Has to come before join(): the holder that never lets go waits for exactly this.
        written.set_value();
        holder.join();
        EXPECT_EQ(committed, c.lands);
        EXPECT_EQ(store->object("Thing", 2).has_value(), c.lands);
    }
}

TEST_F(ObjectStoreTest, ASecondDamagedFileIsSetAsideBesideTheFirst)
{
    auto file = configuration("twice.db").file;
    // The name for a file set aside is already taken. The store must pick the next one, ending in
    // "-2", and leave the first file as it is.
    std::ofstream(file.string() + ".damaged") << "first";
    std::ofstream(file) << std::string(8192, 'y');
    auto store = open("twice.db");
    ASSERT_TRUE(store);
    std::ifstream first(file.string() + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "first");
    EXPECT_EQ(std::filesystem::file_size(file.string() + ".damaged-2"), 8192u);
}

TEST_F(ObjectStoreTest, CompactsWhenTheRuleSaysSoWithTheFilesMeasuredBytes)
{
    {
        auto store = open("full.db");
        // 400 names of 4000 characters make a file of at least 1.6 million bytes. Removing the
        // objects then leaves most of its pages free without making it shorter.
        ASSERT_TRUE(store->write([](Transaction& transaction) {
            for (int id = 0; id < 400; ++id)
                transaction.add("Thing", {{"id", id}, {"name", std::string(4000, 'n')}});
        }));
        ASSERT_TRUE(store->write([](Transaction& transaction) { transaction.removeAll("Thing"); }));
    }
    // A copy back of the store's own would keep this one from copying all of the log.
    SerialQueue::dedicated(StoreFile::checkpointQueueLabel)->sync([] {});
    // Brings everything into the main file, so that copying this one file is enough.
    execute(configuration("full.db").file, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::filesystem::copy_file(configuration("full.db").file, configuration("compacted.db").file);
    auto config = configuration("compacted.db");
    std::int64_t total = 0, used = 0;
    // The rule gets the size of the file and the part of it in use, and its answer decides whether
    // the file is compacted. It always agrees here; the measured bytes are checked below.
    config.shouldCompactOnLaunch = [&](std::int64_t totalBytes, std::int64_t usedBytes) {
        total = totalBytes;
        used = usedBytes;
        return true;
    };
    auto before = std::filesystem::file_size(config.file);
    ASSERT_TRUE(Store::open(config));
    EXPECT_EQ(static_cast<std::uintmax_t>(total), before);
    // Nearly every page is free after the removal, so the used bytes must lie far below the total.
    EXPECT_LT(used, total / 4);
    EXPECT_LT(std::filesystem::file_size(config.file), before / 4);
}

// The values a write of columns gives with them go to the observations that take them in place
// of the row read again; the others, a row written twice, and a row written without values are
// read as before, and a value handed unread still reads its row when asked.
TEST_F(ObjectStoreTest, WrittenColumnValuesGoUnreadToTheObservationsThatTakeThemAndRowsToTheRest)
{
    // Values that a writer sends along with its columns. The tag tells which write they came from,
    // and the stored text does not contain it.
    struct Tagged : WrittenColumns {
        explicit Tagged(std::string value) : value(std::move(value)) {}
        std::string value;
    };
    struct Handed {
        std::int64_t oid;
        std::string written; // the tag handed, empty for none
        std::string text;    // the column's stored text as read
        bool unchanged;
    };
    auto config = configuration();
    config.schema.push_back({"Moving", "id", {"id", "name", "state"}, {}, {"state"}});
    std::string error;
    auto store = Store::open(config, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        for (int id = 1; id <= 3; ++id)
            transaction.add("Moving", {{"id", id}, {"name", "m" + std::to_string(id)}, {"state", 0}});
    }));
    Received<std::vector<Handed>> taking, reading;
    std::vector<Handed> handedTaking, handedReading;
    // Makes the function that is called for each row read. The cast gives null when no values came
    // with the row, so the tag stays empty then.
    auto record = [](std::vector<Handed>& into) {
        return [&into](const ObjectRead& read) {
            const auto* tagged = dynamic_cast<const Tagged*>(read.written());
            into.push_back({read.oid(), tagged ? tagged->value : "", std::string(read.columnText("state").value_or("")),
                            read.unchangedDocumentAt().has_value()});
        };
    };
    // The row function fills `handed` before the change arrives, so an update must have handed on
    // one row per modification. The exchange empties the buffer for the next delivery.
    auto deliver = [](std::vector<Handed>& handed, Received<std::vector<Handed>>& received) {
        return [&](const CollectionChange& change) {
            if (change.kind == CollectionChange::Kind::update)
                EXPECT_EQ(change.modifications.size(), handed.size());
            received.add(std::exchange(handed, {}));
        };
    };
    ObservationToken takingToken, readingToken;
    results()->sync([&] {
        // The last argument asks for the written values in place of a new read; the second
        // observation below is the same but for this.
        takingToken = store->observeChanges("Moving", Query().sortedBy("name"), deliver(handedTaking, taking),
                                            record(handedTaking), true);
        readingToken = store->observeChanges("Moving", Query().sortedBy("name"), deliver(handedReading, reading),
                                             record(handedReading), false);
    });
    ASSERT_EQ(taking.waitFor(1).size(), 1u);
    ASSERT_EQ(reading.waitFor(1).size(), 1u);

    auto write = [](Transaction& transaction, int id, const std::string& text, const char* tag) {
        // Without a tag the pointer is null, so the write carries no values and its row has to be
        // read from the store.
        transaction.writeColumnTexts("Moving", id, {{"state", text}},
                                     tag ? std::make_shared<Tagged>(tag) : std::shared_ptr<Tagged>());
    };
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        write(transaction, 1, "11", "one");
        write(transaction, 2, "12", "two");
        write(transaction, 3, "13", nullptr);
    }));
    // Index 0 is the initial delivery, so index 1 belongs to the write above.
    auto takingFirst = taking.waitFor(2).at(1);
    auto readingFirst = reading.waitFor(2).at(1);
    // The rows need not arrive in the order of the result, so they are put in a fixed one before
    // being checked by position.
    std::sort(takingFirst.begin(), takingFirst.end(), [](auto& a, auto& b) { return a.oid < b.oid; });
    ASSERT_EQ(takingFirst.size(), 3u);
    // Asked for its text, a row handed unread is read then.
    EXPECT_EQ(takingFirst[0].written, "one");
    EXPECT_EQ(takingFirst[0].text, "11");
    // Only the `state` column was written, so the rest of the document is reported as unchanged.
    EXPECT_TRUE(takingFirst[0].unchanged);
    EXPECT_EQ(takingFirst[1].written, "two");
    EXPECT_EQ(takingFirst[2].written, "");
    EXPECT_EQ(takingFirst[2].text, "13");
    ASSERT_EQ(readingFirst.size(), 3u);
    // The observation that did not ask for values must not see any, although both watch the same
    // write.
    for (const auto& handed : readingFirst)
        EXPECT_EQ(handed.written, "") << handed.oid;

    // Two writes to one row in one transaction: the row is read.
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        // Neither set of values can stand for the row by itself any more, so they are dropped and
        // the stored "22" is read.
        write(transaction, 1, "21", "first");
        write(transaction, 1, "22", "second");
    }));
    const auto twice = taking.waitFor(3).at(2);
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].written, "");
    EXPECT_EQ(twice[0].text, "22");
    // Released on the result queue, where the handlers run, so neither of them is using the
    // buffers at that moment.
    results()->sync([&] {
        takingToken.reset();
        readingToken.reset();
    });
}

TEST_F(ObjectStoreTest, AChangedOnlyObservationReportsWhatAFullOneDoesReadingOnlyTouchedRows)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        // The sizes are the ids modulo 4, so things 4 and 8 have size 0 and fail the filter. Six
        // of the eight are in the first result.
        for (int id = 1; id <= 8; ++id)
            transaction.add("Thing", {{"id", id}, {"name", "thing " + std::to_string(id)}, {"size", id % 4}});
        transaction.add("Tag", {{"key", "k"}});
    }));
    const Query query = Query().where("size", Compare::greaterOrEqual, 1).sortedBy("name", false);
    Received<CollectionChange> full, changed;
    ObservationToken fullToken, changedToken;
    // Both observations start within one task of the result queue, so their deliveries can be
    // compared one to one.
    results()->sync([&] {
        fullToken = store->observe("Thing", query, [&](const CollectionChange& change) { full.add(change); });
        changedToken =
            store->observeChanges("Thing", query, [&](const CollectionChange& change) { changed.add(change); });
    });
    ASSERT_EQ(changed.waitFor(1).size(), 1u);
    ASSERT_EQ(full.waitFor(1).size(), 1u);
    EXPECT_EQ(changed.values()[0].objects.size(), 6u);

    using Write = std::function<void(Transaction&)>;
    auto thing = [](Transaction& transaction, int id) { return *transaction.object("Thing", id); };
    // Each entry is one commit and must bring exactly one delivery. They build on each other:
    // thing 3 stays out of the filter once it has left, and thing 1 keeps its new name.
    const std::vector<std::pair<const char*, Write>> writes = {
        {"renamed to the end",
         [&](Transaction& t) {
             auto o = thing(t, 7);
             o.props["name"] = "a";
             t.update(o);
         }},
        {"renamed to the front",
         [&](Transaction& t) {
             auto o = thing(t, 1);
             o.props["name"] = "zz 10";
             t.update(o);
         }},
        {"a number sorts before a text",
         [&](Transaction& t) {
             auto o = thing(t, 2);
             o.props["name"] = 5;
             t.update(o);
         }},
        {"out of the filter",
         [&](Transaction& t) {
             auto o = thing(t, 3);
             o.props["size"] = 0;
             t.update(o);
         }},
        {"into the filter",
         [&](Transaction& t) {
             auto o = thing(t, 4);
             o.props["size"] = 9;
             t.update(o);
         }},
        {"same order, new content",
         [&](Transaction& t) {
             auto o = thing(t, 5);
             o.props["note"] = true;
             t.update(o);
         }},
        {"added and deleted",
         [&](Transaction& t) {
             t.add("Thing", {{"id", 20}, {"name", "thing 10"}, {"size", 1}});
             t.remove(thing(t, 6));
         }},
        {"a name the natural order puts between",
         [&](Transaction& t) {
             // "Thing 9" ignores case and sorts by its number, so its place is between names that
             // are already in the list.
             t.add("Thing", {{"id", 21}, {"name", "Thing 9"}, {"size", 3}});
         }},
        {"everything deleted", [&](Transaction& t) { t.removeAll("Thing"); }},
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(writes[i].first);
        ASSERT_TRUE(store->write(writes[i].second));
        // Delivery 1 is the initial one, so after the write with index i there must be i + 2.
        auto fullChanges = full.waitFor(i + 2);
        auto changedChanges = changed.waitFor(i + 2);
        ASSERT_EQ(fullChanges.size(), i + 2);
        ASSERT_EQ(changedChanges.size(), i + 2);
        const auto& expected = fullChanges.back();
        const auto& actual = changedChanges.back();
        EXPECT_EQ(actual.deletions, expected.deletions);
        EXPECT_EQ(actual.insertions, expected.insertions);
        EXPECT_EQ(actual.modifications, expected.modifications);
        std::vector<std::int64_t> ids;
        for (const auto& object : expected.objects)
            ids.push_back(object.oid);
        // The changed-only observation hands over the full order as ids, and objects only for the
        // touched rows. Comparing the ids checks the order without those objects.
        EXPECT_EQ(actual.ids, ids);
        // Only touched rows are read again, each as stored now.
        EXPECT_LE(actual.objects.size(), 2u);
        // The objects are compared with a fresh read, so a row taken from an earlier state would
        // show.
        for (const auto& object : actual.objects)
            EXPECT_EQ(object.props, store->object("Thing", object["id"])->props);
    }
    // A commit of another class reads nothing again.
    ASSERT_TRUE(store->write([](Transaction& transaction) { transaction.add("Tag", {{"key", "other"}}); }));
    results()->sync([] {});
    // The nine writes and the initial result make ten deliveries; the commit to Tag adds none.
    EXPECT_EQ(changed.values().size(), writes.size() + 1);
    results()->sync([&] {
        fullToken.reset();
        changedToken.reset();
    });
}

TEST_F(ObjectStoreTest, ManyRowsMovedInOneCommitLandWhereAFullObservationPutsThem)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        // Every fifth thing has size 0 and starts outside the filter, which leaves 32 of the 40 in
        // the result.
        for (int id = 1; id <= 40; ++id)
            transaction.add("Thing", {{"id", id}, {"name", "thing " + std::to_string(id)}, {"size", id % 5}});
    }));
    const Query query = Query().where("size", Compare::greaterOrEqual, 1).sortedBy("name");
    Received<CollectionChange> full, changed;
    ObservationToken fullToken, changedToken;
    results()->sync([&] {
        fullToken = store->observe("Thing", query, [&](const CollectionChange& change) { full.add(change); });
        changedToken =
            store->observeChanges("Thing", query, [&](const CollectionChange& change) { changed.add(change); });
    });
    ASSERT_EQ(full.waitFor(1).size(), 1u);
    ASSERT_EQ(changed.waitFor(1).size(), 1u);
    // Rows renamed to the front, the back and between others, one that ties on name with a
    // kept row (its id decides), rows leaving and entering the filter, all at once.
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        // "Thing 7" of id 21 ties with the unmoved "thing 7" of id 7. Thing 12 is written with the
        // name it already has, and the number 5 has to sort before the texts.
        const std::vector<std::pair<int, Json>> names = {{3, "a"},        {17, "zz"},       {8, "thing 25"},
                                                         {30, "thing 2"}, {12, "thing 12"}, {21, "Thing 7"},
                                                         {2, 5},          {39, "thing 39b"}};
        for (const auto& [id, name] : names) {
            auto object = *transaction.object("Thing", id);
            object.props["name"] = name;
            transaction.update(object);
        }
        // Things 4, 9 and 33 have sizes above 0 and leave the result.
        for (int id : {4, 9, 33}) {
            auto object = *transaction.object("Thing", id);
            object.props["size"] = 0;
            transaction.update(object);
        }
        // Things 5, 10 and 35 start with size 0 and come in, so deletions, moves and insertions
        // have to be worked out together.
        for (int id : {5, 10, 35}) {
            auto object = *transaction.object("Thing", id);
            object.props["size"] = 1;
            transaction.update(object);
        }
    }));
    const auto expected = full.waitFor(2).at(1);
    const auto actual = changed.waitFor(2).at(1);
    std::vector<std::int64_t> ids;
    for (const auto& object : expected.objects)
        ids.push_back(object.oid);
    EXPECT_EQ(actual.ids, ids);
    EXPECT_EQ(actual.deletions, expected.deletions);
    EXPECT_EQ(actual.insertions, expected.insertions);
    EXPECT_EQ(actual.modifications, expected.modifications);
    results()->sync([&] {
        fullToken.reset();
        changedToken.reset();
    });
}

TEST_F(ObjectStoreTest, AKeptConnectionNeverReadsAFileThatWasReplacedSince)
{
    StoreConnectionPool pool;
    auto config = configuration();
    {
        // The store ends with the block, but the pool keeps its connection to the file for the
        // next opening.
        auto store = pool.open(config);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->write([](Transaction& transaction) {
            transaction.add("Thing", {{"id", 1}, {"name", "old"}});
        }));
    }
    {
        auto other = open("other.db");
        ASSERT_TRUE(other->write([](Transaction& transaction) {
            transaction.add("Thing", {{"id", 1}, {"name", "new"}});
        }));
    }
    // The log belongs to the file that goes away. Left in place, it would be read together with
    // the new file of the same name.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(config.file.string() + suffix);
    // The path stays the same while the file behind it is another one, so the path alone cannot
    // tell the pool whether its connection still fits.
    std::filesystem::rename(configuration("other.db").file, config.file);

    auto store = pool.open(config);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->object("Thing", 1));
    EXPECT_EQ((*store->object("Thing", 1))["name"], "new");
}

TEST_F(ObjectStoreTest, KeptConnectionsLetGoOfTheFileWhenThePoolCloses)
{
    const auto file = configuration().file;
    auto pool = std::make_unique<StoreConnectionPool>();
    for (int round = 0; round < 3; ++round) {
        // Each round gives its store back before the next one asks, so a kept connection can be
        // used again.
        auto store = pool->open(configuration());
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->write([&](Transaction& transaction) { transaction.add("Thing", {{"id", round}}); }));
    }
    // A kept connection holds the file open, as a store in use would.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Leaving the log mode needs the file to itself, so the failure shows that the pool still has
    // it open.
    EXPECT_NE(sqlite3_exec(other, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    pool.reset();
    // The same change goes through once the pool is gone, and SQLite then removes the log file.
    execute(file, "PRAGMA journal_mode = DELETE");
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

TEST_F(ObjectStoreTest, AWritersConnectionLentToTheDeliveryReadsWhatLaterCommitsWrote)
{
    auto other = open();
    ASSERT_TRUE(other->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 1}, {"name", "-"}}); }));
    Received<std::string> read;
    Received<CollectionChange> changes;
    ObservationToken token;
    // The observation is made by a store outside the pool, so it depends on none of the
    // connections that are lent below.
    results()->sync([&] {
        token = other->observeChanges(
            "Thing", Query(), [&](const CollectionChange& change) { changes.add(change); },
            [&](const ObjectRead& object) { read.add(object.object()["name"].get<std::string>()); });
    });
    ASSERT_EQ(changes.waitFor(1).size(), 1u);

    // The deliveries wait until every write below has committed: the first writer's connection
    // is lent, then the second's takes its place, and a commit of another connection follows.
    std::promise<void> writing;
    // The task needs a copyable handle to wait on, which a shared_future is and a plain future is
    // not.
    results()->async([done = writing.get_future().share()] { done.wait(); });
    StoreConnectionPool pool;
    for (const char* name : {"a", "b"}) {
        // The store is handed over to writeAndClose(), so the caller cannot use it after the
        // write.
        ASSERT_TRUE(Store::writeAndClose(pool.open(configuration()), [&](Transaction& transaction) {
            transaction.add("Thing", {{"id", 1}, {"name", name}});
        }));
    }
    ASSERT_TRUE(other->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 1}, {"name", "c"}}); }));
    writing.set_value();

    ASSERT_EQ(changes.waitFor(2).size(), 2u);
    // Three commits came while the queue was held, and one delivery stands for all of them. It
    // reads "c", the state at that time, and neither "a" nor "b".
    EXPECT_EQ(read.values(), (std::vector<std::string>{"-", "c"}));
    EXPECT_EQ(changes.values()[1].modifications, std::vector<int>{0});
    // The kept connections are lent again, one write after another.
    for (const char* name : {"d", "e", "f"}) {
        // Waiting for each delivery before the next write makes every round a commit of its own,
        // so none can be merged with another.
        const std::size_t count = changes.values().size() + 1;
        ASSERT_TRUE(Store::writeAndClose(pool.open(configuration()), [&](Transaction& transaction) {
            transaction.add("Thing", {{"id", 1}, {"name", name}});
        }));
        ASSERT_EQ(changes.waitFor(count).size(), count);
        EXPECT_EQ(read.values().back(), name);
    }
    token.reset();
}

TEST_F(ObjectStoreTest, AConnectionLentToTheDeliveryNeverReadsAFileThatWasReplacedSince)
{
    auto config = configuration();
    StoreConnectionPool pool;
    ASSERT_TRUE(Store::writeAndClose(pool.open(config), [](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "old"}});
    }));
    Received<std::string> read;
    ObservationToken token;
    results()->sync([&] {
        // The store is a temporary that closes at the end of this statement. The observation goes
        // on for as long as its token is held.
        token = pool.open(config)->observeChanges(
            "Thing", Query(), [](const CollectionChange&) {},
            [&](const ObjectRead& object) { read.add(object.object()["name"].get<std::string>()); });
    });
    ASSERT_EQ(read.waitFor(1).size(), 1u);
    {
        auto other = open("other.db");
        ASSERT_TRUE(other->write([](Transaction& transaction) {
            transaction.add("Thing", {{"id", 1}, {"name", "new"}});
        }));
    }
    // The file is replaced after the commit and before its delivery, which reads the new one.
    std::promise<void> replacing;
    // Holds the delivery back, so that the file can be exchanged between the commit and the read
    // that belongs to it.
    results()->async([done = replacing.get_future().share()] { done.wait(); });
    ASSERT_TRUE(Store::writeAndClose(pool.open(config), [](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "written"}});
    }));
    // Takes the old file's log away with it, so that the file renamed into its place is read by
    // itself.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(config.file.string() + suffix);
    std::filesystem::rename(configuration("other.db").file, config.file);
    // An opening after the exchange lets the pool meet the new file before the delivery runs.
    ASSERT_TRUE(pool.open(config));
    replacing.set_value();
    ASSERT_EQ(read.waitFor(2).size(), 2u);
    // A lent connection to the old file would have read "written" here.
    EXPECT_EQ(read.values()[1], "new");
    token.reset();
}

TEST_F(ObjectStoreTest, AfterResetReturnsOnAnotherThreadTheHandlerNeverRunsAgain)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 1}, {"name", "a"}}); }));
    // Atomic because the handler sets and reads them on the result queue while this thread does
    // the same.
    std::atomic<bool> released{false}, ranAfterRelease{false};
    std::atomic<int> deliveries{0};
    ObservationToken token;
    results()->sync([&] {
        token = store->observe("Thing", Query(), [&](const CollectionChange&) {
            // Counted at the start of the run, so waitFor() can return while the handler is still
            // in its sleep.
            ++deliveries;
            // A slow handler, so that the reset below falls into its run.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (released)
                ranAfterRelease = true;
        });
    });
    // Gives up after five seconds, so a delivery that never comes fails the test and does not hang
    // it.
    auto waitFor = [&](int count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (deliveries < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return deliveries >= count;
    };
    ASSERT_TRUE(waitFor(1));
    // The writes come 5 ms apart while each run of the handler takes 20 ms, so deliveries are
    // running or queued when the token is released.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(store->write([i](Transaction& transaction) {
            transaction.add("Thing", {{"id", 1}, {"name", std::to_string(i)}});
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(waitFor(2));
    token.reset();
    // Set only after reset() has returned. A handler that sees it true has run on after the
    // release, which is what must not happen.
    released = true;
    // Lets a delivery that was still queued have its turn before the result is checked.
    results()->sync([] {});
    EXPECT_FALSE(ranAfterRelease);
}

TEST(CollectionDiffTest, ReportsDeletionsInTheOldAndInsertionsAndModificationsInTheNewResult)
{
    using Rows = std::vector<std::pair<std::int64_t, std::size_t>>;
    // Each pair is an object's id and a number that stands for its content. From 1, 2, 3 to 1, 3
    // with a new content for 3, index 1 is deleted in the old list and index 1 is modified in the
    // new one.
    struct Row {
        Rows previous, current;
        std::vector<int> deletions, insertions, modifications;
    } rows[] = {
        {{}, {}, {}, {}, {}},
        {{{1, 0}, {2, 0}}, {}, {0, 1}, {}, {}},
        {{}, {{1, 0}}, {}, {0}, {}},
        {{{1, 0}, {2, 0}, {3, 0}}, {{1, 0}, {3, 9}}, {1}, {}, {1}},
        {{{1, 0}, {2, 0}, {3, 0}}, {{3, 0}, {1, 0}, {2, 0}}, {2}, {0}, {}},
        {{{1, 0}, {2, 0}}, {{0, 0}, {1, 5}, {2, 0}, {4, 0}}, {}, {0, 3}, {1}},
        // The same objects in the same order.
        {{{1, 0}, {2, 0}, {3, 0}}, {{1, 4}, {2, 0}, {3, 6}}, {}, {}, {0, 2}},
        {{{1, 0}, {2, 0}}, {{2, 0}, {1, 0}}, {1}, {0}, {}},
        {{{1, 0}, {2, 0}}, {{1, 0}, {3, 0}}, {1}, {1}, {}},
    };
    // A move counts as a deletion and an insertion: when 3 goes from the end to the front, old
    // index 2 is deleted and new index 0 inserted, and the rows it passed are not reported.
    for (const auto& row : rows) {
        auto diff = diffCollections(row.previous, row.current);
        EXPECT_EQ(diff.deletions, row.deletions);
        EXPECT_EQ(diff.insertions, row.insertions);
        EXPECT_EQ(diff.modifications, row.modifications);
    }
}

// Changed-only observations of one class read each touched row once between them; each still
// gets exactly what a full observation of its own query gets, and hands on only the rows that
// meet its query.
TEST_F(ObjectStoreTest, ChangedOnlyObservationsOfOneClassEachGetTheirOwnResult)
{
    auto store = open();
    ASSERT_TRUE(store->write([](Transaction& transaction) {
        for (int id = 1; id <= 30; ++id)
            transaction.add("Thing", {{"id", id}, {"name", "thing " + std::to_string(id)}, {"size", id % 4}});
    }));
    // The first and third filters divide the things between them, so a size that crosses 2 takes a
    // row out of one result and into the other. The second query has no filter and sorts by two
    // properties.
    const std::vector<Query> queries = {Query().where("size", Compare::greaterOrEqual, 2).sortedBy("name"),
                                        Query().sortedBy("size", false).sortedBy("name"),
                                        Query().where("size", Compare::less, 2)};
    // Kept behind a pointer because the handlers hold references to it and a mutex can be neither
    // copied nor moved.
    struct Watched {
        Received<CollectionChange> full, changed;
        ObservationToken fullToken, changedToken;
        // Guards `handedOn`, which the result queue fills while this thread clears and reads it.
        std::mutex mutex;
        std::vector<std::int64_t> handedOn;
    };
    std::vector<std::unique_ptr<Watched>> watched;
    for (size_t n = 0; n < queries.size(); ++n)
        watched.push_back(std::make_unique<Watched>());
    results()->sync([&] {
        for (size_t n = 0; n < queries.size(); ++n) {
            Watched& w = *watched[n];
            w.fullToken =
                store->observe("Thing", queries[n], [&w](const CollectionChange& change) { w.full.add(change); });
            w.changedToken = store->observeChanges(
                "Thing", queries[n], [&w](const CollectionChange& change) { w.changed.add(change); },
                [&w](const ObjectRead& object) {
                    std::lock_guard lock(w.mutex);
                    w.handedOn.push_back(object.oid());
                });
        }
    });
    for (auto& w : watched) {
        ASSERT_EQ(w->full.waitFor(1).size(), 1u);
        ASSERT_EQ(w->changed.waitFor(1).size(), 1u);
    }
    using Write = std::function<void(Transaction&)>;
    // Reads, changes and stores one property; the others keep their values, which adding the
    // object anew would not do.
    auto change = [](Transaction& t, int id, const char* property, Json value) {
        auto object = *t.object("Thing", id);
        object.props[property] = std::move(value);
        t.update(object);
    };
    const std::vector<std::pair<const char*, Write>> writes = {
        {"sizes moved across every filter",
         [&](Transaction& t) {
             // Thing 3 goes from size 3 to 0 and changes sides, while thing 14 goes from 2 to 3
             // and stays in the first result.
             for (int id : {1, 2, 3, 4, 9, 14, 27})
                 change(t, id, "size", (id + 1) % 4);
         }},
        {"names moved, one row deleted, one added",
         [&](Transaction& t) {
             change(t, 6, "name", "a");
             change(t, 11, "name", "zz");
             t.remove(*t.object("Thing", 20));
             t.add("Thing", {{"id", 40}, {"name", "thing 15b"}, {"size", 2}});
         }},
        {"content only", [&](Transaction& t) { change(t, 7, "note", true); }},
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(writes[i].first);
        for (auto& w : watched) {
            std::lock_guard lock(w->mutex);
            // Cleared before the write, so that what is collected belongs to this commit alone.
            w->handedOn.clear();
        }
        ASSERT_TRUE(store->write(writes[i].second));
        // Delivered on the result queue in one task after the commit, or not at all.
        results()->sync([] {});
        for (size_t n = 0; n < queries.size(); ++n) {
            SCOPED_TRACE(n);
            Watched& w = *watched[n];
            const auto fullChanges = w.full.values();
            const auto changedChanges = w.changed.values();
            // A commit that does not touch a query's result brings no delivery: thing 7 has size
            // 3, so its new note does not concern the third query. Both kinds of observation must
            // then be silent alike.
            ASSERT_EQ(changedChanges.size(), fullChanges.size());
            const auto& expected = fullChanges.back();
            const auto& actual = changedChanges.back();
            std::vector<std::int64_t> ids;
            for (const auto& object : expected.objects)
                ids.push_back(object.oid);
            EXPECT_EQ(actual.ids, ids);
            EXPECT_EQ(actual.deletions, expected.deletions);
            EXPECT_EQ(actual.insertions, expected.insertions);
            EXPECT_EQ(actual.modifications, expected.modifications);
            std::lock_guard lock(w.mutex);
            // A row that has just left a query is read to find that out but must not be handed on
            // to its observer.
            for (std::int64_t oid : w.handedOn)
                EXPECT_NE(std::find(ids.begin(), ids.end(), oid), ids.end()) << oid;
            // Seven is the highest number of rows that one of the writes above touches.
            EXPECT_LE(w.handedOn.size(), 7u);
        }
    }
    results()->sync([&] {
        for (auto& w : watched) {
            w->fullToken.reset();
            w->changedToken.reset();
        }
    });
}

// A write that leaves a long log does not copy it back inside its commit, nor leaves it to
// the next write: it is copied back on its own thread, and nothing committed is lost.
TEST_F(ObjectStoreTest, ALargeWritesLogIsCopiedBackOffTheWritersThread)
{
    auto withShortLog = configuration();
    // The length of the log at which it is to be copied back. The write below makes about 6 MB and
    // so goes past it.
    withShortLog.checkpointBytes = 4'096'000;
    auto store = Store::open(withShortLog);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write([](Transaction& transaction) { transaction.add("Tag", {{"key", "first"}}); }));
    const auto file = configuration().file;
    const auto fileBytes = [&] { return std::filesystem::file_size(file); };
    const auto before = fileBytes();

    // The copying thread is held up until the write has returned.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The copying queue runs its tasks in order, so a copy asked for by the commit waits behind
    // this one.
    SerialQueue::dedicated(StoreFile::checkpointQueueLabel)->async([released] { released.wait(); });
    const std::string filler(1500, 'x');
    ASSERT_TRUE(store->write([&](Transaction& transaction) {
        for (int id = 1; id <= 4000; ++id)
            transaction.add("Thing", {{"id", id}, {"name", filler + std::to_string(id)}, {"size", id}});
    }));
    // Had the commit copied the log itself, the file would have grown by now.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_GT(std::filesystem::file_size(file.string() + "-wal"), 4'000'000u);
    release.set_value();

    // The copy back has ended, and its connection is closed, once its queue has run it: a
    // connection opened while that one closes may find the file busy.
    SerialQueue::dedicated(StoreFile::checkpointQueueLabel)->sync([] {});
    // 4000 names of more than 1500 bytes come to over 6 million, which the file can hold only
    // after the copy back.
    EXPECT_GE(fileBytes(), 6'000'000u);
    EXPECT_EQ(store->objects("Thing").size(), 4000u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr), SQLITE_OK);
    // A sound database answers the integrity check with a single row that says "ok".
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Writes that rewrite the same rows, as polls do, stay in the log until it is long, and are
// then copied back all at once. A log that stays short is copied back at the first commit a
// while after the last copy.
TEST_F(ObjectStoreTest, TheLogIsCopiedBackOnceLongOrAfterAWhile)
{
    // Returns when the copies that were asked for so far have ended.
    const auto copied = [] { SerialQueue::dedicated(StoreFile::checkpointQueueLabel)->sync([] {}); };
    const std::string filler(1500, 'x');
    // Replaces the same rows under a new mark, so the log grows while the number of objects does
    // not, and the mark tells which write a row comes from.
    const auto rewrite = [&](Store& store, int from, int to, const std::string& mark) {
        ASSERT_TRUE(store.write([&](Transaction& transaction) {
            for (int id = from; id <= to; ++id)
                transaction.add("Thing", {{"id", id}, {"name", mark + filler + std::to_string(id)}, {"size", id}});
        }));
    };
    // Whether the file itself, without its log, holds row 7 as written with `mark`: read from a
    // copy of the file alone.
    const auto fileHolds = [&](const std::filesystem::path& file, const std::string& mark) {
        // Under a new name the copy has no log beside it, so SQLite sees just what had already
        // been copied back.
        const auto alone = file.string() + ".alone";
        std::filesystem::copy_file(file, alone, std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        bool holds = false;
        if (sqlite3_open(alone.c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT count(*) FROM Thing WHERE json_extract(body, '$.name') = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            // Only row 7 ends in the filler followed by "7", so the count is 1 or 0.
            const std::string name = mark + filler + "7";
            sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            holds = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
        }
        // Also right when opening or preparing failed, since finalizing a null statement does
        // nothing.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        std::filesystem::remove(alone);
        return holds;
    };
    // The copy runs on another thread, so this looks again every 25 ms for up to about ten
    // seconds.
    const auto comesToHold = [&](const std::filesystem::path& file, const std::string& mark) {
        for (int i = 0; i < 400 && !fileHolds(file, mark); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return fileHolds(file, mark);
    };
    // A file far longer than the logs below, so that only their length or age has them copied.
    const auto filled = [&](const StoreConfiguration& configuration) {
        auto store = Store::open(configuration);
        if (store) {
            // 16000 rows of 1500 bytes make a file of about 24 MB, while one rewrite of 4000 rows
            // gives about 6 MB of log.
            rewrite(*store, 1, 16000, "f");
            copied();
            EXPECT_TRUE(fileHolds(configuration.file, "f"));
        }
        return store;
    };

    auto long8 = configuration("long.db");
    long8.checkpointBytes = 8'000'000;
    // Long enough that age plays no part in this half, which leaves only the length.
    long8.checkpointInterval = std::chrono::minutes(10);
    {
        auto store = filled(long8);
        ASSERT_TRUE(store);
        rewrite(*store, 1, 4000, "a"); // about 6 MB of log
        // Time in which a copy would have happened if one had been started.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(fileHolds(long8.file, "a")) << "a short, young log stays";
        rewrite(*store, 1, 4000, "b"); // the same rows again: the log holds them twice
        // Two rewrites add up to about 12 MB of log, past the limit of 8 million bytes.
        EXPECT_TRUE(comesToHold(long8.file, "b"));
        EXPECT_EQ(store->objects("Thing", Query().where("name", Compare::equal, "b" + filler + "7")).size(), 1u);
    }

    auto often = configuration("often.db");
    // The opposite of the first half: the log stays short, and its age has it copied.
    often.checkpointInterval = std::chrono::seconds(1);
    auto store = filled(often);
    ASSERT_TRUE(store);
    rewrite(*store, 1, 4000, "a");
    copied();
    EXPECT_FALSE(fileHolds(often.file, "a")) << "a short, young log stays";
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Time alone does nothing; it takes a commit to notice that the second has passed. A tiny one
    // to another class is enough and brings the rows marked "a" along.
    ASSERT_TRUE(store->write([](Transaction& transaction) { transaction.add("Tag", {{"key", "later"}}); }));
    EXPECT_TRUE(comesToHold(often.file, "a")) << "a second after the last copy, a commit has the log copied";
}

// Polls that rewrite many rows of a store whose log may grow long before it is copied back:
// the log never grows past the file, whose rows hold every poll's values.
TEST_F(ObjectStoreTest, TheLogNeverGrowsPastTheFile)
{
    const std::string filler(1500, 'x');
    // Uses the configuration as it stands, with no checkpoint limits set here, so the bound by the
    // file's size is what is measured.
    auto store = Store::open(configuration());
    ASSERT_TRUE(store);
    const auto file = configuration().file;
    const auto log = std::filesystem::path(file.string() + "-wal");
    for (int poll = 0; poll < 14; ++poll) {
        ASSERT_TRUE(store->write([&](Transaction& transaction) {
            // The rows of a poll after the first: every other one, by turns.
            for (int id = 1 + (poll > 0 ? poll % 2 : 0); id <= 4000; id += poll > 0 ? 2 : 1)
                transaction.add("Thing", {{"id", id}, {"name", std::to_string(poll) + filler}, {"size", id}});
        }));
        // As between polls: the copy back that the commit asked for has its time.
        SerialQueue::dedicated(StoreFile::checkpointQueueLabel)->sync([] {});
        // The first poll is left out because it is the one that fills the file.
        if (poll > 0)
            EXPECT_LE(std::filesystem::file_size(log), std::filesystem::file_size(file)) << "after poll " << poll;
    }
    // The last polls are 12 with the odd ids and 13 with the even ones, so each mark must be left
    // on 2000 rows. A lost poll would change one of the counts.
    EXPECT_EQ(store->objects("Thing", Query().where("name", Compare::equal, "13" + filler)).size(), 2000u);
    EXPECT_EQ(store->objects("Thing", Query().where("name", Compare::equal, "12" + filler)).size(), 2000u);
}

TEST_F(ObjectStoreTest, CollectionObservationsReceiveTheIndicesOfEachCommit)
{
    auto writer = open();
    ASSERT_TRUE(writer->write([](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "b"}});
        transaction.add("Thing", {{"id", 2}, {"name", "c"}});
    }));
    Received<CollectionChange> changes;
    ObservationToken token;
    results()->sync([&] {
        // This store ends with the task, while the observation lives on in the token.
        auto store = Store::open(configuration());
        token = store->observe("Thing", Query().sortedBy("name"),
                               [&](const CollectionChange& change) { changes.add(change); });
    });
    ASSERT_EQ(changes.waitFor(1).size(), 1u);
    EXPECT_EQ(changes.values()[0].kind, CollectionChange::Kind::initial);
    EXPECT_EQ(names(changes.values()[0].objects), (std::vector<std::string>{"b", "c"}));

    ASSERT_TRUE(writer->write([](Transaction& transaction) {
        // "a" sorts to the front, so its insertion has index 0. Thing 2 gets a size and is found
        // at index 2 of the new list, not at its old index 1.
        transaction.add("Thing", {{"id", 3}, {"name", "a"}});
        transaction.add("Thing", {{"id", 2}, {"name", "c"}, {"size", 1}});
    }));
    changes.waitFor(2);
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.add("Tag", {{"key", "other class"}}); }));
    // Lets the commit to Tag be dealt with by itself; a wrong delivery for it would then not be
    // hidden by the next one.
    test::drain(*results());
    // Without a class name everything goes, and the deletions are the indices of the list before:
    // 0, 1 and 2.
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.removeAll(); }));
    auto all = changes.waitFor(3);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].kind, CollectionChange::Kind::update);
    EXPECT_EQ(names(all[1].objects), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(all[1].insertions, (std::vector<int>{0}));
    EXPECT_EQ(all[1].modifications, (std::vector<int>{2}));
    EXPECT_TRUE(all[1].deletions.empty());
    EXPECT_EQ(all[2].deletions, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(all[2].objects.empty());

    results()->sync([&] { token.reset(); });
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 9}, {"name", "z"}}); }));
    // After the release a commit must bring nothing more, so the count checked next is still 3.
    test::drain(*results());
    EXPECT_EQ(changes.values().size(), 3u);
}

TEST_F(ObjectStoreTest, AnObservationEndsWhenItsTokenIsReleasedInsideTheHandler)
{
    auto writer = open();
    Received<CollectionChange> changes;
    // Shared with the handler, which needs the token to end its own observation from inside a
    // delivery.
    auto token = std::make_shared<ObservationToken>();
    results()->sync([&] {
        auto store = Store::open(configuration());
        *token = store->observe("Thing", {}, [&, token](const CollectionChange& change) {
            changes.add(change);
            // The initial delivery is let through, so the release falls into the first update.
            if (change.kind == CollectionChange::Kind::update)
                token->reset();
        });
    });
    changes.waitFor(1);
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 1}}); }));
    changes.waitFor(2);
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 2}}); }));
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 3}}); }, false));
    test::drain(*results());
    // The initial result and the first update; the two later writes no longer reach the handler.
    EXPECT_EQ(changes.values().size(), 2u);
}

TEST_F(ObjectStoreTest, ObjectObservationsReportChangedPropertiesInDeclaredOrderThenTheDeletion)
{
    auto writer = open();
    ASSERT_TRUE(writer->write([](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "a"}, {"size", 1}});
    }));
    Received<ObjectChange> changes;
    ObservationToken token;
    results()->sync([&] {
        auto store = Store::open(configuration());
        token = store->observe(*store->object("Thing", 1), [&](const ObjectChange& change) { changes.add(change); });
    });
    // Writes the values that are already stored. This must not be reported, or the first change
    // below would be this one.
    ASSERT_TRUE(writer->write([](Transaction& transaction) {
        transaction.add("Thing", {{"id", 1}, {"name", "a"}, {"size", 1}});
    }));
    ASSERT_TRUE(writer->write([](Transaction& transaction) {
        // Given as size, name and extra but reported as name, size and extra: declared properties
        // come in the order of the schema, and the undeclared one follows.
        transaction.add("Thing", {{"id", 1}, {"size", 2}, {"name", "b"}, {"extra", true}});
    }));
    // The change has to arrive before the object is removed, or the delivery might find only the
    // deletion.
    changes.waitFor(1);
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.remove(*transaction.object("Thing", 1)); }));
    // A new object under the same key does not revive the observation, which ended with the
    // deletion.
    ASSERT_TRUE(writer->write([](Transaction& transaction) { transaction.add("Thing", {{"id", 1}}); }));
    test::drain(*results());
    auto all = changes.values();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].kind, ObjectChange::Kind::change);
    EXPECT_EQ(all[0].properties, (std::vector<std::string>{"name", "size", "extra"}));
    EXPECT_EQ(all[0].object["name"], "b");
    EXPECT_EQ(all[1].kind, ObjectChange::Kind::deleted);
}

} // namespace
} // namespace fleet
