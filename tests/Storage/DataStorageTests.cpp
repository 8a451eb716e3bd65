/*
 * Tests the data store against real files in temporary folders: opening, compacting, observing,
 * applying server updates, and the reads and writes of units, geofences and settings. Writes and
 * reads with a completion run on the input/output queue, and observers are told on the result
 * thread, so the tests collect answers in Received objects and wait for them before they compare.
 * The results are then mostly checked through openStore, which reads the stored objects directly.
 * Tests that observe keep a token and reset it on the result thread before the local objects their
 * callbacks refer to go away.
 */
#include "Models/Settings.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGeofence.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/StoreSchema.hpp"
#include "Storage/StoredRecord.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <set>

namespace fleet {
namespace {

using test::Received;

// A model with change keys, as the unit's: the observer asks for some of them.
struct ObservedUnit {
    // The keys an observer may ask for. Their texts are given by the RawValues specialization
    // below and must match the stored property names, or a change to a property could not be told
    // as its key.
    enum class Observed {
        name,
        lastAddress
    };
    std::string name;
};

} // namespace

// A specialization has to stand in the namespace of its template, so the unnamed namespace is
// closed before it and opened again after it. The names follow the order of the enumerators.
template <>
struct RawValues<ObservedUnit::Observed> {
    static constexpr std::array<std::string_view, 2> names{"name", "lastAddress"};
};

namespace {

// Gives a test its own folder and store file, with helpers to fill and await the store. The folder
// outlives the storages a test makes, so a second makeStorage opens the file that the first one
// left.
class DataStorageTest : public ::testing::Test {
protected:
    std::shared_ptr<DataStorage> makeStorage() { return DataStorage::create(folder.path()); }
    std::filesystem::path file() const { return folder.path() / DataStorage::storeFileName; }

    // Writes objects in their stored form, as the server updates leave them.
    void put(DataStorage& storage, const std::string& className, std::vector<Json> objects)
    {
        // The write is finished when put returns, so a read that follows finds the objects. An
        // object whose key is already stored is replaced, which the tests use to make changes.
        // ASSERT_TRUE leaves only this helper on failure, not the test that called it.
        ASSERT_TRUE(storage.writeSync([&](Transaction& transaction) {
            for (auto& props : objects)
                transaction.add(className, props);
        }));
    }
    // Waits until the input/output queue has run what was posted before.
    void settle(DataStorage& storage)
    {
        // Two steps in this order: the marker returns once the earlier work on the input/output
        // queue is done, and draining the result thread then lets the deliveries of that work
        // arrive. After both, a test can claim that nothing more came.
        Received<bool> done;
        storage.performOnIOQueue([&](auto) { done.add(true); });
        done.waitFor(1);
        test::drain(*DataStorage::resultThread());
    }

    test::TemporaryFolder folder;
};

TEST(DataStorageRulesTest, CompactsFilesOverOneHundredMebibytesLessThanHalfUsed)
{
    constexpr std::int64_t MiB = 1024 * 1024;
    // A file is compacted when it is larger than 100 MiB and less than half used, both limits
    // being strict. Exactly 104857600 bytes stay as they are even with nothing used, one byte more
    // is compacted; 200 MiB with exactly 100 MiB used stays, one used byte less is compacted.
    struct Row {
        std::int64_t total, used;
        bool compact;
    } rows[] = {
        {150 * MiB, 70 * MiB, true},      {104857600, 0, false},
        {104857600 + 1, 0, true},         {200 * MiB, 100 * MiB, false},
        {200 * MiB, 100 * MiB - 1, true}, {0, 0, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DataStorage::shouldCompactOnLaunch(row.total, row.used), row.compact) << row.total << " " << row.used;
}

TEST(DataStorageRulesTest, TheSchemaDeclaresEveryStoredClassOnce)
{
    // The set drops duplicates and the schema list does not, so the same size for both proves that
    // no name occurs twice. Adding or removing a stored class means changing both numbers.
    std::set<std::string> names;
    for (const auto& cls : storeSchema())
        names.insert(cls.name);
    EXPECT_EQ(names.size(), 36u);
    EXPECT_EQ(storeSchema().size(), 36u);
    // The configuration is only computed here, and the path need not exist. The version, 13, is
    // also the user_version that the next test writes into its file.
    auto configuration = DataStorage::makeConfiguration("/folder");
    EXPECT_EQ(configuration.file, "/folder/DataStorageProvider.realm");
    EXPECT_EQ(configuration.schemaVersion, 13);
}

// Fills a file by hand with 150 blobs of just under 1 MiB and deletes those after row 70. SQLite
// keeps freed pages in the file, so it stays at about 149.7 MiB with about 69.9 MiB in use, which
// meets the rule for compacting. The user_version of 13 matters: a file of an older version would
// be opened as an empty store instead.
TEST_F(DataStorageTest, AFileOfOneHundredFiftyMebibytesWithSeventyUsedIsCompactedOnOpening)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA user_version = 13;"
                           "CREATE TABLE filler (data BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)"
                           " INSERT INTO filler SELECT zeroblob(1048576 - 2048) FROM n;"
                           "DELETE FROM filler WHERE rowid > 70;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The connection is closed before the size is taken and the storage opens the file, so no
    // other connection holds it during compaction.
    sqlite3_close(db);
    auto before = std::filesystem::file_size(file());
    ASSERT_GT(before, 148u * 1024 * 1024);
    auto storage = makeStorage();
    auto after = std::filesystem::file_size(file());
    // Compaction is done by the time create returns. The bounds on both sides show that the free
    // pages went and the 70 remaining blobs stayed.
    EXPECT_LT(after, 72u * 1024 * 1024);
    EXPECT_GT(after, 68u * 1024 * 1024);
}

TEST_F(DataStorageTest, AFileOfSchemaVersionTwelveOrADamagedFileOpensAsAnEmptyStore)
{
    // The first round makes a file of version 12 with one unit in it, the second a text file that
    // is no database. Neither may keep the store from opening: both end as an empty store.
    for (int damaged = 0; damaged < 2; ++damaged) {
        test::TemporaryFolder other;
        auto path = other.path() / DataStorage::storeFileName;
        if (damaged) {
            std::ofstream(path) << "not a store at all, and long enough to be read as a header";
        } else {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db,
                                   "CREATE TABLE \"RlmUnit\" (oid INTEGER PRIMARY KEY, pk UNIQUE, body TEXT NOT NULL);"
                                   "INSERT INTO \"RlmUnit\" (pk, body) VALUES (5, '{\"id\":5,\"name\":\"old\"}');"
                                   "PRAGMA user_version = 12;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        auto storage = DataStorage::create(other.path());
        auto store = storage->openStore();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->objects("RlmUnit").empty());
        // An empty result alone could also come from a store that does not work, so an object is
        // written and read back as well.
        EXPECT_TRUE(storage->writeSync([](Transaction& transaction) { transaction.add("RlmUnit", {{"id", 1}}); }));
        EXPECT_TRUE(storage->openStore()->object("RlmUnit", 1));
    }
}

TEST_F(DataStorageTest, CreationAndDeleteAllEmptyTheStoreAndObserversSeeEveryDeletion)
{
    {
        auto storage = makeStorage();
        // This storage goes at the end of the block. The next one opens the same file with the
        // same version and still finds no objects, so it is the creation that empties the store.
        put(*storage, "RlmUnit", {{{"id", 1}, {"name", "a"}}});
        put(*storage, "TypeMap", {{{"id", 1}, {"typeCode", 3}}});
    }
    auto storage = makeStorage();
    EXPECT_TRUE(storage->openStore()->objects("RlmUnit").empty());
    EXPECT_TRUE(storage->openStore()->objects("TypeMap").empty());

    put(*storage, "RlmUnit", {{{"id", 1}, {"name", "a"}}, {{"id", 2}, {"name", "b"}}, {{"id", 3}, {"name", "c"}}});
    Received<QueryCollectionChange<Json>> changes;
    // Declared before the observation starts, because the registration callback fills it from
    // another thread. Waiting for registered makes sure the token is in place before the test goes
    // on.
    DataStorageUpdateToken token;
    Received<bool> registered;
    storage->observeCollection<Json>(
        "RlmUnit", {}, [](const Object& object, const Store&) { return object.props; },
        [&](const QueryCollectionChange<Json>& change) { changes.add(change); },
        [&](DataStorageUpdateToken given) {
            token = std::move(given);
            registered.add(static_cast<bool>(token));
        });
    ASSERT_EQ(registered.waitFor(1), std::vector<bool>{true});
    ASSERT_EQ(changes.waitFor(1).size(), 1u);
    EXPECT_EQ(changes.values()[0].values.size(), 3u);

    Received<bool> deleted;
    storage->deleteAll([&](bool committed) { deleted.add(committed); });
    EXPECT_EQ(deleted.waitFor(1), std::vector<bool>{true});
    auto all = changes.waitFor(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].kind, QueryCollectionChange<Json>::Kind::update);
    // Deletions are positions in the previous result, not ids: units 1, 2 and 3 stood at 0, 1 and
    // 2. They arrive together in one update after the initial delivery.
    EXPECT_EQ(all[1].deletions, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(all[1].values.empty());
    for (const auto& cls : storeSchema())
        EXPECT_TRUE(storage->openStore()->objects(cls.name).empty()) << cls.name;
    // The change callback refers to local objects of this test, so the observation has to end
    // before they go. Resetting on the result thread, and waiting for it, means no delivery is
    // running at that moment.
    DataStorage::resultThread()->sync([&] { token.reset(); });
}

// Commits that touch thousands of rows, then a few: each observation's values stay those of
// a fresh read, in its order, whichever way they came in.
TEST_F(DataStorageTest, CollectionObservationsKeepTheValuesOfAFreshReadAcrossLargeAndSmallCommits)
{
    auto storage = makeStorage();
    const int count = 2100;
    // Builds the 2100 units with their names given by a function of the id, so that a commit can
    // change the names, the positions or both. The x of a unit starts as its id.
    auto units = [&](auto name) {
        std::vector<Json> objects;
        for (int id = 1; id <= count; ++id)
            objects.push_back({{"id", id}, {"name", name(id)}, {"position", {{"x", id}}}});
        return objects;
    };
    put(*storage, "RlmUnit", units([](int id) { return "u" + std::to_string(id); }));

    struct Observer {
        Query query;
        Received<std::vector<Json>> values;
        DataStorageUpdateToken token;
    };
    // One observer needs its values sorted by name and the other takes the default order, so the
    // same commits are followed in two different orders.
    Observer byName{Query().sortedBy("name")}, byId{Query()};
    for (Observer* observer : {&byName, &byId}) {
        Received<bool> registered;
        storage->observeCollection<Json>(
            "RlmUnit", observer->query, [](const Object& object, const Store&) { return object.props; },
            [observer](const QueryCollectionChange<Json>& change) { observer->values.add(change.values); },
            [&](DataStorageUpdateToken given) {
                observer->token = std::move(given);
                registered.add(static_cast<bool>(observer->token));
            });
        ASSERT_EQ(registered.waitFor(1), std::vector<bool>{true});
    }
    // Waits for the given number of deliveries, then compares the last one with a fresh read by
    // the same query. The number must match exactly: the initial delivery and one for each commit
    // so far. Checking after every commit also keeps two commits from being joined into one
    // delivery.
    auto expectFresh = [&](size_t deliveries, const char* after) {
        for (Observer* observer : {&byName, &byId}) {
            auto delivered = observer->values.waitFor(deliveries);
            ASSERT_EQ(delivered.size(), deliveries) << after;
            std::vector<Json> fresh;
            for (const auto& object : storage->openStore()->objects("RlmUnit", observer->query))
                fresh.push_back(object.props);
            // The first difference only: the whole results run to thousands of values.
            const auto& values = delivered.back();
            // Equal sizes are needed for more than the check itself: std::mismatch as called here
            // takes the length from the first range and would read past the end of a shorter
            // second one.
            ASSERT_EQ(values.size(), fresh.size()) << after;
            auto differ = std::mismatch(values.begin(), values.end(), fresh.begin());
            EXPECT_TRUE(differ.first == values.end())
                << after << ", at " << (differ.first - values.begin()) << ": " << differ.first->dump() << " delivered, "
                << differ.second->dump() << " read";
        }
    };
    expectFresh(1, "the start");

    // Every unit renamed so that the name order turns round.
    put(*storage, "RlmUnit", units([&](int id) { return "u" + std::to_string(count + 1 - id); }));
    expectFresh(2, "renaming every unit");
    // Every unit moved, the order kept.
    auto moved = units([&](int id) { return "u" + std::to_string(count + 1 - id); });
    // The names repeat the last renaming, for example "u2100" for unit 1, so this commit changes
    // positions only. Turning x into its negative changes it for each unit, as no id is 0.
    for (auto& unit : moved)
        unit["position"]["x"] = -unit["id"].get<int>();
    put(*storage, "RlmUnit", moved);
    expectFresh(3, "moving every unit");
    // A few moved.
    put(*storage, "RlmUnit",
        {{{"id", 1}, {"name", "u" + std::to_string(count)}, {"position", {{"x", 0.5}}}},
         {{"id", count}, {"name", "u1"}, {"position", {{"x", 7}}}}});
    // The two names are again the stored ones: 2100 + 1 - 1 = 2100 for unit 1, and 2100 + 1 - 2100
    // = 1 for the last. Just the positions differ, now in two rows out of 2100.
    expectFresh(4, "moving two units");
    DataStorage::resultThread()->sync([&] {
        byName.token.reset();
        byId.token.reset();
    });
}

// A poll that only moves a unit leaves the value its observer holds; a rename written right
// after it must still reach the observer, however the two commits and the delivery interleave.
TEST_F(DataStorageTest, ARenameCommittedRightAfterAMoveReachesAnObserverThatKeepsValuesOverMoves)
{
    auto storage = makeStorage();
    // Class code 2 stands for units here. Without the map the first update could not be matched to
    // a kind of item, and no unit would be inserted.
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{2, ItemTypes::unit}}; });
    ASSERT_TRUE(test::committed([&](WriteCompletion done) {
        storage->applyItemUpdates({{10, Json{{"cls", 2}, {"nm", "Truck 0"}}}}, done);
    }));
    // The change callback runs on the result thread while the test waits on its own, so named is
    // read and written under this mutex.
    std::mutex mutex;
    std::condition_variable changed;
    std::string named;
    DataStorageUpdateToken token;
    Received<bool> registered;
    storage->observeCollection<std::string>(
        RlmUnit::className, Query(),
        [](const ObjectRead& read, const Store&) { return read.document().props.value("name", std::string()); },
        // A move changes no name: the value stays as it was.
        [](std::string&, const ObjectRead&) {},
        [&](const QueryCollectionChange<std::string>& change) {
            std::lock_guard lock(mutex);
            named = change.values.empty() ? std::string() : change.values.front();
            changed.notify_all();
        },
        [&](DataStorageUpdateToken given) {
            token = std::move(given);
            registered.add(static_cast<bool>(token));
        });
    ASSERT_EQ(registered.waitFor(1), std::vector<bool>{true});
    // Waits for the value and not for a number of deliveries, because a move and a rename may
    // reach the observer in one delivery or in two. It gives up at the deadline and returns false.
    auto nameReaches = [&](const std::string& name) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Received<bool>::deadline, [&] { return named == name; });
    };
    ASSERT_TRUE(nameReaches("Truck 0"));
    const Json position{{"t", 1700000000}, {"x", 30.5}, {"y", 50.4}, {"z", 0}, {"s", 10}, {"c", 0}, {"sc", 9}};
    // The window between a commit and the delivery that reads it is short: many rounds find it.
    for (int round = 1; round <= 300; ++round) {
        // The time grows with the round, so no move repeats the one before it.
        Json moved = position;
        moved["t"] = 1700000000 + round;
        // The completion is ignored on purpose: waiting here would let the move be delivered
        // before the rename is written, and the two commits would no longer meet.
        storage->applyEventUpdates({{10, EventUpdateType::update, Json{{"pos", moved}}}}, [](bool) {});
        const std::string name = "Truck " + std::to_string(round);
        ASSERT_TRUE(test::committed([&](WriteCompletion done) {
            storage->applyItemUpdates({{10, Json{{"nm", name}}}}, done);
        }));
        // The observer's update function leaves the name alone on a move. If the rename were taken
        // for part of the move, the old name would stay and this wait would run out.
        ASSERT_TRUE(nameReaches(name)) << "round " << round << ": the observer still holds " << named;
    }
    DataStorage::resultThread()->sync([&] { token.reset(); });
}

TEST_F(DataStorageTest, AnObjectObservationReportsTheAskedKeysThatChanged)
{
    auto storage = makeStorage();
    put(*storage, "RlmUnit", {{{"id", 7}, {"name", "a"}, {"position", {{"x", 1}}}, {"uacl", 1}}});
    struct Observer {
        Received<ItemChange<ObservedUnit>> changes;
        DataStorageUpdateToken token;
    };
    // Starts an observation and returns whether a valid token came back. An object that is not
    // stored gives an empty token, which is how the observation of unit 8 is told apart from the
    // others.
    auto observe = [&](Observer& observer, std::int64_t id, std::vector<ObservedUnit::Observed> keys) -> bool {
        Received<bool> registered;
        storage->observeObject<ObservedUnit>(
            [id](const Store& store) { return store.object("RlmUnit", id); }, std::move(keys),
            [](const Object& object, const Store&) { return ObservedUnit{object["name"].get<std::string>()}; },
            [&observer](const ItemChange<ObservedUnit>& change) { observer.changes.add(change); },
            [&](DataStorageUpdateToken token) {
                registered.add(static_cast<bool>(token));
                observer.token = std::move(token);
            });
        return registered.waitFor(1).at(0);
    };
    Observer named, unkeyed, unknown;
    ASSERT_TRUE(observe(named, 7, {ObservedUnit::Observed::name, ObservedUnit::Observed::lastAddress}));
    ASSERT_TRUE(observe(unkeyed, 7, {}));
    EXPECT_FALSE(observe(unknown, 8, {ObservedUnit::Observed::name}));

    // Name and position change, but the position is not among the keys asked for and must not be
    // reported. Waiting for both observers before the next write keeps the two commits in separate
    // deliveries.
    put(*storage, "RlmUnit", {{{"id", 7}, {"name", "b"}, {"position", {{"x", 2}}}, {"uacl", 1}}});
    named.changes.waitFor(2);
    unkeyed.changes.waitFor(2);
    // Changes just uacl, which nobody asked for. The observer is still told of the change, with an
    // empty list of keys, so an empty list does not mean that nothing was written.
    put(*storage, "RlmUnit", {{{"id", 7}, {"name", "b"}, {"position", {{"x", 2}}}, {"uacl", 2}}});
    named.changes.waitFor(3);
    // Lets late deliveries arrive first, so the count of three also proves that no fourth came.
    settle(*storage);

    auto changes = named.changes.values();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, ItemChange<ObservedUnit>::Kind::initial);
    EXPECT_EQ(changes[0].value->name, "a");
    EXPECT_EQ(changes[1].kind, ItemChange<ObservedUnit>::Kind::change);
    EXPECT_EQ(changes[1].keys, std::vector<ObservedUnit::Observed>{ObservedUnit::Observed::name});
    EXPECT_EQ(changes[1].value->name, "b");
    EXPECT_TRUE(changes[2].keys.empty());
    // An observer that asked for no keys hears of the renaming too, but without being told what
    // changed.
    ASSERT_GE(unkeyed.changes.values().size(), 2u);
    EXPECT_TRUE(unkeyed.changes.values()[1].keys.empty());
    EXPECT_TRUE(unknown.changes.values().empty());
    DataStorage::resultThread()->sync([&] {
        named.token.reset();
        unkeyed.token.reset();
    });
}

TEST_F(DataStorageTest, CompletionsAreCalledOnceAlsoWhenTheServiceIsGoneOrTheStoreCannotBeOpened)
{
    Received<bool> results;
    {
        auto storage = makeStorage();
        // Keeps the input/output queue busy for 50 milliseconds, so deleteAll is still waiting
        // when the block ends and the test gives up its storage. Its completion must then be told
        // false rather than be dropped.
        storage->performOnIOQueue([](auto) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        storage->deleteAll([&](bool committed) { results.add(committed); });
    }
    EXPECT_EQ(results.waitFor(1), std::vector<bool>{false});

    auto storage = makeStorage();
    // With the folder gone the store file cannot be opened. Reads then answer with an empty value
    // instead of the {1} their function would return, writes answer false, and the direct read
    // returns an empty list.
    std::filesystem::remove_all(folder.path());
    Received<std::vector<std::int64_t>> reads;
    storage->read<std::vector<std::int64_t>>([](const Store&) { return std::vector<std::int64_t>{1}; },
                                             [&](std::vector<std::int64_t> ids) { reads.add(ids); });
    storage->setLastAddresses({1}, {"street"}, [&](bool committed) { results.add(committed); });
    EXPECT_EQ(reads.waitFor(1), std::vector<std::vector<std::int64_t>>{{}});
    // The first false is the one from the block above, as results keeps collecting through the
    // whole test.
    EXPECT_EQ(results.waitFor(2), (std::vector<bool>{false, false}));
    EXPECT_TRUE(storage->getReportObjectIds(1, 2).empty());
}

TEST_F(DataStorageTest, LastAddressesGoToTheUnitsAtTheSamePositionAndRenamingWritesTheName)
{
    auto storage = makeStorage();
    put(*storage, "RlmUnit", {{{"id", 3}, {"name", "three"}}, {{"id", 7}, {"name", "seven"}}});
    Received<bool> done;
    // Ids and addresses are paired by position: 7 gets "A" and 3 gets "B". Id 9 has neither an
    // address nor a stored unit, and the write still counts as committed.
    storage->setLastAddresses({7, 3, 9}, {"A", "B"}, [&](bool committed) { done.add(committed); });
    ASSERT_EQ(done.waitFor(1), std::vector<bool>{true});
    EXPECT_TRUE(storage->renameUnit(3, "renamed"));
    // Renaming a unit that is not stored is no failure. The result tells that the write was
    // committed, and no unit 42 comes into being.
    EXPECT_TRUE(storage->renameUnit(42, "nobody"));
    auto store = storage->openStore();
    EXPECT_EQ((*store->object("RlmUnit", 7))["lastAddress"], "A");
    EXPECT_EQ((*store->object("RlmUnit", 3))["lastAddress"], "B");
    EXPECT_EQ((*store->object("RlmUnit", 3))["name"], "renamed");
    EXPECT_FALSE(store->object("RlmUnit", 42));
}

TEST_F(DataStorageTest, ReportObjectIdsExpandTheBindingByItsKind)
{
    auto storage = makeStorage();
    put(*storage, "RlmGroup",
        {{{"id", 9}, {"name", "g"}, {"unitIds", {7, 8}}}, {{"id", 10}, {"name", "empty"}, {"unitIds", Json::array()}}});
    // Makes a binding of resource 1 in its stored form: bound holds the ids bound directly, groups
    // the ids of bound groups. The type decides how the two lists are read.
    auto binding = [](std::int64_t id, const char* type, std::vector<std::int64_t> bound,
                      std::vector<std::int64_t> groups) {
        return Json{{"uniqueId", id},     {"id", id},         {"resourceId", 1}, {"type", type},
                    {"bindedIds", bound}, {"bindGr", groups}, {"name", ""}};
    };
    put(*storage, "RlmReportTemplateBinding",
        {binding(1, "avl_unit", {5}, {9}), binding(2, "avl_unit", {5, 3}, {10}), binding(3, "avl_unit_group", {9}, {}),
         binding(4, "avl_geozone", {11}, {}), binding(5, "avl_geozones_group", {}, {12}),
         binding(6, "user", {1}, {2})});
    // Template 1 binds unit 5 and group 9, and the group brings in its units 7 and 8. The set is
    // compared because the order is left open here, and the separate size check rules out
    // duplicates.
    auto ids = storage->getReportObjectIds(1, 1);
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()), (std::set<std::int64_t>{5, 7, 8}));
    EXPECT_EQ(ids.size(), 3u);
    // Group 10 has no units, so just the directly bound ones remain, in the order of the binding
    // and not sorted.
    EXPECT_EQ(storage->getReportObjectIds(1, 2), (std::vector<std::int64_t>{5, 3}));
    EXPECT_EQ(storage->getReportObjectIds(1, 3), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(storage->getReportObjectIds(1, 4), (std::vector<std::int64_t>{11}));
    // For unit groups and geofences the bound ids come back as they are. Here the id comes from
    // the list of groups. The user kind in the next check gives nothing, though both its lists are
    // filled.
    EXPECT_EQ(storage->getReportObjectIds(1, 5), (std::vector<std::int64_t>{12}));
    EXPECT_TRUE(storage->getReportObjectIds(1, 6).empty());
    EXPECT_TRUE(storage->getReportObjectIds(2, 1).empty());
}

TEST_F(DataStorageTest, TheBoundItemIsTheChosenCoveredOneOrTheFirstInNameOrder)
{
    auto storage = makeStorage();
    auto unit = [](std::int64_t id, std::string name) {
        Unit value(id);
        value.name = std::move(name);
        return value;
    };
    ASSERT_TRUE(storage->writeSync([&](Transaction& transaction) {
        // The names run against the ids, so unit 7 with "c" comes first by name and unit 5 with
        // "e" would come first by id. A result chosen by id would show at once.
        for (const auto& value : {unit(5, "e"), unit(6, "d"), unit(7, "c"), unit(10, "unit 10"), unit(11, "Unit 9")})
            insert(transaction, RlmUnit::init(value));
        Group group(9);
        group.unitIds = {6, 7};
        insert(transaction, RlmGroup::init(group));
    }));
    auto binding = [](std::int64_t id, const char* type, std::vector<std::int64_t> bound,
                      std::vector<std::int64_t> groups) {
        return Json{{"uniqueId", id},     {"id", id},         {"resourceId", 1}, {"type", type},
                    {"bindedIds", bound}, {"bindGr", groups}, {"name", ""}};
    };
    put(*storage, "RlmReportTemplateBinding",
        {binding(1, "avl_unit", {5}, {9}), binding(2, "avl_unit", {}, {}), binding(3, "user", {5}, {})});
    // Turns an answer into a name that can be compared. An object of another kind than Unit would
    // make std::get throw and so fail the test.
    auto name = [](const std::optional<ReportObject>& object) {
        return object ? std::get<Unit>(*object).name : std::string("none");
    };
    // Template 1 covers unit 5 and, through group 9, units 6 and 7. The chosen unit 6 is covered
    // and comes back as "d".
    EXPECT_EQ(name(storage->getBoundItem(1, 1, 6, ItemTypes::unit)), "d");
    EXPECT_EQ(name(storage->getBoundItem(1, 1, 6, std::nullopt)), "c"); // no kind: the first covered
    // Unit 8 is not covered, so the choice falls back to the first covered one by name, "c".
    EXPECT_EQ(name(storage->getBoundItem(1, 1, 8, ItemTypes::unit)), "c");
    // Template 2 binds nothing itself, so the ids given with the call decide, and the chosen unit
    // 5 is among them.
    EXPECT_EQ(name(storage->getBoundItem(1, 2, 5, ItemTypes::unit, {{10, 5}, {}})), "e");
    // With no ids from either side nothing covers the choice, even though unit 5 is stored. The
    // answer is the first stored unit by name.
    EXPECT_EQ(name(storage->getBoundItem(1, 2, 5, ItemTypes::unit)), "c");
    // A binding of the user kind gives no object although it holds unit 5. Neither does template
    // 4, which has no binding stored.
    EXPECT_EQ(name(storage->getBoundItem(1, 3, 5, ItemTypes::unit)), "none");
    EXPECT_EQ(name(storage->getBoundItem(1, 4, 5, ItemTypes::unit)), "none");
    ASSERT_TRUE(storage->writeSync([](Transaction& transaction) {
        for (std::int64_t id : {5, 6, 7})
            transaction.remove(*transaction.object(RlmUnit::className, id));
    }));
    // Two units are left, "unit 10" and "Unit 9". An order that ignored case but compared digit by
    // digit would put "unit 10" first.
    EXPECT_EQ(name(storage->getBoundItem(1, 2, 5, ItemTypes::unit)), "Unit 9");
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// Stand-ins for the stored records' own server updates: a unit keeps "nm" as its name and
// "pos" as its position, and every update is recorded.
class ServerUpdatesTest : public DataStorageTest {
protected:
    void SetUp() override
    {
        storage = makeStorage();
        // A kind is the stored class, a function that makes a new object and one that updates a
        // stored object. Without "nm" the first returns nothing, and the item is then not
        // inserted.
        StoredItemKind unit{"RlmUnit",
                            [](std::int64_t id, const Json& info) -> std::optional<NewObject> {
                                if (!info.contains("nm"))
                                    return std::nullopt;
                                return NewObject{"RlmUnit", Json{{"id", id}, {"name", info["nm"]}}, {}};
                            },
                            [this](Object& object, const Json& data, Transaction&) {
                                updates.push_back(data);
                                if (data.contains("nm"))
                                    object.props["name"] = data["nm"];
                                if (data.contains("pos"))
                                    object.props["position"] = data["pos"];
                                return ReplacedChildren{};
                            }};
        // Has no update function: a geofence can be made from item data but is not changed by it
        // afterwards.
        StoredItemKind geofence{
            "RlmGeofence",
            [](std::int64_t id, const Json& info) -> std::optional<NewObject> {
                return NewObject{"RlmGeofence",
                                 Json{{"uniqueId", id}, {"name", info.value("n", "")}, {"isRefersToResource", true}},
                                 {}};
            },
            {}};
        // Both maps are needed before the first update. The class code in an item leads to its
        // kind, as 3 to unit, and the kind leads to the functions above.
        storage->setStoredItemKinds({{ItemTypes::unit, unit}, {ItemTypes::geofence, geofence}});
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{{3, ItemTypes::unit}, {8, ItemTypes::geofence}};
        });
    }
    void applyItems(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    void applyEvents(std::vector<EventUpdate> events)
    {
        ASSERT_TRUE(
            test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(events), done); }));
    }
    std::optional<Object> unit(std::int64_t id) { return storage->openStore()->object("RlmUnit", id); }
    bool typeMapped(std::int64_t id) { return storage->openStore()->object("TypeMap", id).has_value(); }

    std::shared_ptr<DataStorage> storage;
    std::vector<Json> updates; // touched on the input/output queue only, read after it settled
};

// Alike whether the items' data comes as trees or, as a reply read from its bytes gives it, as
// JSON text.
TEST_F(ServerUpdatesTest, UnknownItemsAreInsertedOnlyWithAKnownClassAndKnownOnesAreUpdatedOrDeleted)
{
    for (const bool asText : {false, true}) {
        SCOPED_TRACE(asText ? "text" : "tree");
        // Both rounds use the same store, so the second shifts its ids by 100. Otherwise its items
        // would already be known from the first round.
        const std::int64_t base = asText ? 100 : 0;
        const auto item = [&](std::int64_t id, std::optional<Json> info) {
            ItemUpdate update{base + id, std::nullopt, {}};
            // Item data travels either as a tree or as text, not both. A deletion has no data, so
            // it takes the same form in both rounds.
            if (info && asText)
                update.infoText = info->dump();
            else
                update.info = std::move(info);
            return update;
        };
        updates.clear();
        // Four of the five must leave no unit: item 1 has no class, 2 a class that is not in the
        // map, 3 is a deletion of something unknown, and 5 has no "nm" to make an object of. Item
        // 4 goes in.
        applyItems({item(1, Json{{"nm", "no class"}}), item(2, Json{{"nm", "unknown class"}, {"cls", 99}}),
                    item(3, std::nullopt), item(4, Json{{"nm", "unit"}, {"cls", 3}}), item(5, Json{{"cls", 3}})});
        EXPECT_FALSE(unit(base + 1));
        EXPECT_FALSE(unit(base + 2));
        EXPECT_FALSE(unit(base + 5));
        ASSERT_TRUE(unit(base + 4));
        EXPECT_EQ((*unit(base + 4))["name"], "unit");
        EXPECT_EQ((*storage->openStore()->object("TypeMap", base + 4))["typeCode"], 3);
        // A new item is stored as its maker returns it; the update function is not called for it.
        EXPECT_TRUE(updates.empty());

        // Two entries for one item in the same load are applied as two updates in turn, unlike
        // events, which are merged. Both the new name and the position remain.
        applyItems({item(4, Json{{"nm", "renamed"}, {"cls", 3}}), item(4, Json{{"pos", {{"x", 1}}}})});
        EXPECT_EQ(updates.size(), 2u);
        EXPECT_EQ((*unit(base + 4))["name"], "renamed");
        EXPECT_EQ((*unit(base + 4))["position"], (Json{{"x", 1}}));

        // A deletion also removes the item's entry in TypeMap. The item is then unknown again, and
        // the next data for it inserts it as new.
        applyItems({item(4, std::nullopt)});
        EXPECT_FALSE(unit(base + 4));
        EXPECT_FALSE(typeMapped(base + 4));
        applyItems({item(4, Json{{"nm", "again"}, {"cls", 3}})});
        EXPECT_EQ((*unit(base + 4))["name"], "again");
    }
}

// A fleet's loads are applied as they come in, the new items' objects made one by one as they
// are inserted and the applied data freed in batches while the rest are applied: each update
// still sees its own data, in the load's order, and every item ends as the load says.
TEST_F(ServerUpdatesTest, ALargeLoadAppliesEveryItemInItsOrderWhileItsAppliedDataIsFreed)
{
    constexpr std::int64_t fleet = 1200;
    std::vector<ItemUpdate> first;
    for (std::int64_t id = 1; id <= fleet; ++id)
        first.push_back({id, Json{{"nm", "unit " + std::to_string(id)}, {"cls", 3}}});
    first.push_back({fleet + 1, Json{{"cls", 3}}}); // no object made of it
    first.push_back({fleet + 2, Json{{"nm", "unknown class"}, {"cls", 99}}});
    applyItems(std::move(first));
    ASSERT_TRUE(unit(1) && unit(fleet));
    EXPECT_EQ((*unit(fleet))["name"], "unit " + std::to_string(fleet));
    EXPECT_FALSE(unit(fleet + 1) || typeMapped(fleet + 1) || typeMapped(fleet + 2));
    EXPECT_TRUE(updates.empty());

    // Unit 7 is renamed again every 499 items, across the batches of freed data; new items
    // come between the updates, one twice, and unit 5 is deleted.
    std::vector<ItemUpdate> second;
    std::vector<Json> expected;
    // Adds an update to the load and a copy of its data to the list the recorded updates are
    // compared with. Deletions and new items are pushed directly, since the update function is not
    // expected to see them.
    auto update = [&](std::int64_t id, Json data) {
        second.push_back({id, data});
        expected.push_back(std::move(data));
    };
    int renames = 0;
    for (std::int64_t id = 1; id <= fleet; ++id) {
        if (id == 5) {
            second.push_back({5, std::nullopt});
            continue;
        }
        update(id, Json{{"nm", "renamed " + std::to_string(id)}, {"pos", {{"x", id}}}});
        // The size counts the entries added so far. The extra renaming comes after unit 499 and,
        // since the deletion, the first renaming and the three new items count as well, after unit
        // 994: two in total, which is what the check below asks for.
        if (second.size() % 499 == 0)
            update(7, Json{{"nm", "seven " + std::to_string(++renames)}});
        if (id == 600) {
            second.push_back({2000, Json{{"nm", "new"}, {"cls", 3}}});
            second.push_back({2001, Json{{"nm", "new twice, first"}, {"cls", 3}}});
            second.push_back({2002, Json{{"cls", 3}}});
        }
    }
    // Unit 2001 was not stored before this load, so its second entry counts as an insertion too.
    // It replaces the name from the first one but does not show up in the recorded updates.
    second.push_back({2001, Json{{"nm", "new twice, second"}, {"cls", 3}}});
    applyItems(std::move(second));

    ASSERT_GE(renames, 2);
    // One comparison covers order, number and content: data freed too early, a skipped entry or a
    // changed order would make the lists differ.
    EXPECT_EQ(updates, expected);
    for (std::int64_t id = 1; id <= fleet; ++id) {
        if (id == 5 || id == 7)
            continue;
        ASSERT_TRUE(unit(id)) << id;
        EXPECT_EQ((*unit(id))["name"], "renamed " + std::to_string(id));
        EXPECT_EQ((*unit(id))["position"], (Json{{"x", id}}));
    }
    EXPECT_FALSE(unit(5) || typeMapped(5));
    EXPECT_EQ((*unit(7))["name"], "seven " + std::to_string(renames));
    EXPECT_EQ((*unit(2000))["name"], "new");
    EXPECT_EQ((*unit(2001))["name"], "new twice, second");
    EXPECT_EQ((*storage->openStore()->object("TypeMap", 2001))["typeCode"], 3);
    // Unit 2002 has a known class but no "nm". With no object made, no TypeMap entry may be left
    // behind either.
    EXPECT_FALSE(unit(2002) || typeMapped(2002));
}

TEST_F(ServerUpdatesTest, GeofencesComeInFromItemDataButServerDataNeverUpdatesThem)
{
    applyItems({{40, Json{{"n", "zone"}, {"cls", 8}}}});
    auto stored = storage->openStore()->objects("RlmGeofence");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["isRefersToResource"], true);
    // The geofence is now known, so a new name, a deletion in item data and a deletion by event
    // are tried in turn. The commits succeed, yet the stored geofence keeps the name "zone".
    applyItems({{40, Json{{"n", "renamed"}, {"cls", 8}}}, {40, std::nullopt}});
    applyEvents({{40, EventUpdateType::delete_, std::nullopt}});
    stored = storage->openStore()->objects("RlmGeofence");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["name"], "zone");
}

TEST_F(ServerUpdatesTest, EventsOfOneItemAreMergedAndADeletionWins)
{
    applyItems({{4, Json{{"nm", "unit"}, {"cls", 3}}}, {6, Json{{"nm", "other"}, {"cls", 3}}}});
    // The three events for unit 4 end as one update in which later values win: "pos" is "A" and
    // then "B", and "nm" joins from the second event. The message carries no data and adds
    // nothing. Unit 77 is not stored, and events do not insert units.
    applyEvents({{4, EventUpdateType::update, Json{{"pos", "A"}}},
                 {4, EventUpdateType::update, Json{{"pos", "B"}, {"nm", "C"}}},
                 {4, EventUpdateType::message, std::nullopt},
                 {77, EventUpdateType::update, Json{{"nm", "never seen"}}}});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], (Json{{"pos", "B"}, {"nm", "C"}}));
    EXPECT_EQ((*unit(4))["name"], "C");
    EXPECT_FALSE(unit(77));

    updates.clear();
    // Updates with "mappsu" are the exception to merging: both are applied, in their order.
    applyEvents({{4, EventUpdateType::update, Json{{"mappsu", 1}}}, {4, EventUpdateType::update, Json{{"mappsu", 2}}}});
    EXPECT_EQ(updates, (std::vector<Json>{{{"mappsu", 1}}, {{"mappsu", 2}}}));

    updates.clear();
    // The deletion stands between two other events, which shows that it wins over what comes
    // before and after it. The unit and its TypeMap entry go without a single call of the update
    // function.
    applyEvents({{6, EventUpdateType::update, Json{{"nm", "late"}}},
                 {6, EventUpdateType::delete_, std::nullopt},
                 {6, EventUpdateType::message, Json{{"nm", "later"}}}});
    EXPECT_TRUE(updates.empty());
    EXPECT_FALSE(unit(6));
    EXPECT_FALSE(typeMapped(6));
}

TEST_F(ServerUpdatesTest, CustomPropertiesAreSetReplacedInPlaceAndRemovedByAnEmptyValue)
{
    applyItems({{4, Json{{"nm", "unit"}, {"cls", 3}}}});
    Received<bool> done;
    storage->updateItem(4, {{"a", "1"}, {"b", "2"}}, [&](bool committed) { done.add(committed); });
    // "a" gets its new value in its old place, "b" is removed by the empty value, and "c" is added
    // at the end. The stored list is therefore "a" with 3 and "c" with 4.
    storage->updateItem(4, {{"a", "3"}, {"b", ""}, {"c", "4"}}, [&](bool committed) { done.add(committed); });
    // No unit 99 is stored. The completion still tells true, as the write itself was committed.
    storage->updateItem(99, {{"a", "1"}}, [&](bool committed) { done.add(committed); });
    EXPECT_EQ(done.waitFor(3), (std::vector<bool>{true, true, true}));
    EXPECT_EQ((*unit(4))["customProps"], (Json{{{"name", "a"}, {"value", "3"}}, {{"name", "c"}, {"value", "4"}}}));
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

class UnitStateTest : public DataStorageTest {
protected:
    void SetUp() override
    {
        storage = makeStorage();
        // Unit 1 starts with an ignition state and a trip, unit 2 with neither, so the tests can
        // show both replacing and first setting a state.
        put(*storage, "RlmUnit",
            {{{"id", 1}, {"name", "one"}, {"ignitionState", 1}, {"trip", {{"state", 1}}}},
             {{"id", 2}, {"name", "two"}}});
    }
    bool wait(const std::function<void(WriteCompletion)>& operation) { return test::committed(operation); }
    // Meant for units known to be stored: the result of the lookup is used without a check. Tests
    // for a missing unit ask the store directly.
    Object unit(std::int64_t id) { return *storage->openStore()->object("RlmUnit", id); }

    std::shared_ptr<DataStorage> storage;
};

TEST_F(UnitStateTest, TripsAndIgnitionReplaceTheStoredStateAndTheCompletionFollowsTheWrite)
{
    ASSERT_TRUE(wait([&](WriteCompletion done) {
        // The trip replaces the stored one as a whole: the state goes from 1 to 2, the distance
        // comes in, and the start time, which is not set here, reads as null. The trip of unit 9
        // is left out because no such unit is stored.
        Trip trip;
        trip.unitId = 1;
        trip.state = TripState::stop;
        trip.distance = 1200;
        Trip unknown;
        unknown.unitId = 9;
        storage->updateTripsAndIgnition({trip, unknown},
                                        {{1, std::nullopt}, {2, IgnitionState::off}, {9, IgnitionState::on}}, done);
    }));
    EXPECT_EQ(unit(1)["trip"]["state"], 2);
    EXPECT_EQ(unit(1)["trip"]["distance"], 1200);
    EXPECT_EQ(unit(1)["trip"]["timeFrom"], nullptr);
    // An unknown ignition state is stored as null and "off" as 0. The two must stay distinct, so a
    // missing state clears the old value instead of counting as off.
    EXPECT_EQ(unit(1)["ignitionState"], nullptr);
    EXPECT_EQ(unit(2)["ignitionState"], 0);
    EXPECT_FALSE(storage->openStore()->object("RlmUnit", 9));
    ASSERT_TRUE(wait([&](WriteCompletion done) {
        storage->updateTripsAndIgnition({}, {{2, IgnitionState::on}}, done);
    }));
    EXPECT_EQ(unit(2)["ignitionState"], 1);
}

// An app that quits waits for the write that runs, not for what the polls queued behind it;
// every completion is still told, and reads still answer.
TEST_F(UnitStateTest, AQuittingAppDropsTheWritesNotBegunAndWaitsOnlyForTheRunningOne)
{
    // Two signals fix the order of events: started tells the test that the first write is running,
    // and gate holds that write until the test lets it go on. The shared future is copied into the
    // write.
    std::promise<void> started, gate;
    auto opened = gate.get_future().share();
    Received<bool> results;
    storage->write(
        [&, opened](Transaction& transaction) {
            started.set_value();
            opened.wait();
            auto two = transaction.object("RlmUnit", 2);
            two->props["name"] = "running";
            transaction.update(*two);
        },
        [&](bool committed) { results.add(committed); });
    // Without this wait the first write might not have begun when the pending ones are dropped,
    // and it would be dropped with them.
    started.get_future().wait();
    for (int poll = 0; poll < 3; ++poll)
        storage->updateTripsAndIgnition({}, {{2, IgnitionState::on}}, [&](bool committed) { results.add(committed); });
    storage->setLastAddresses({1}, {"street"}, [&](bool committed) { results.add(committed); });
    // Called while the first write is still held, so the three polls and the address are certainly
    // waiting behind it. The gate opens only afterwards.
    storage->dropPendingWrites();
    gate.set_value();
    storage->deleteAll([&](bool committed) { results.add(committed); });
    // Six answers: true for the running write, false for the four dropped ones, and false for
    // deleteAll, which came after the drop and is not carried out. The two units read below
    // confirm that.
    EXPECT_EQ(results.waitFor(6), (std::vector<bool>{true, false, false, false, false, false}));
    Received<int> reads;
    storage->read<int>([](const Store& store) { return static_cast<int>(store.objects("RlmUnit").size()); },
                       [&](int count) { reads.add(count); });
    EXPECT_EQ(reads.waitFor(1), std::vector<int>{2});
    EXPECT_EQ(unit(2)["name"], "running");
    EXPECT_EQ(unit(2)["ignitionState"], nullptr);
    EXPECT_EQ(unit(1)["lastAddress"], nullptr);
}

TEST_F(UnitStateTest, LastGeofencesAreReplacedAndTheirOldCopiesDeleted)
{
    auto zone = [](std::int64_t zoneId, std::string name = "z") {
        Geofence geofence(std::move(name), zoneId, 5);
        return geofence;
    };
    // The stored copies keep the order of the list. They carry isRefersToResource as false, so a
    // query for the geofences of a resource does not find them.
    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->setLastGeofences(1, {zone(1), zone(2), zone(3)}, done); }));
    auto store = storage->openStore();
    auto copies = store->linked(unit(1), "lastGeofences");
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[2]["zoneId"], 3);
    EXPECT_EQ(copies[0]["isRefersToResource"], false);
    EXPECT_TRUE(store->objects("RlmGeofence", Query().where("isRefersToResource", Compare::equal, true)).empty());
    // Collects the row ids of the copies. They tell kept copies from rewritten ones, even where
    // the content is the same.
    auto oids = [&] {
        std::vector<std::int64_t> kept;
        for (const auto& copy : store->linked(unit(1), "lastGeofences"))
            kept.push_back(copy.oid);
        return kept;
    };
    const auto first = oids();
    // A stored geofence after them: copies written again could not take the same row ids.
    storage->writeSync([&](Transaction& transaction) { insert(transaction, RlmGeofence::init(zone(9), true)); });

    // The same geofences again keep their copies; a renamed one, or another order, replaces them.
    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->setLastGeofences(1, {zone(1), zone(2), zone(3)}, done); }));
    EXPECT_EQ(oids(), first);
    ASSERT_TRUE(wait([&](WriteCompletion done) {
        storage->setLastGeofences(1, {zone(1), zone(2, "y"), zone(3)}, done);
    }));
    EXPECT_NE(oids(), first);
    EXPECT_EQ(store->linked(unit(1), "lastGeofences").at(1)["name"], "y");
    // Three copies and the separate geofence 9 make four. A replaced copy left in the store would
    // raise the number.
    EXPECT_EQ(store->objects("RlmGeofence").size(), 4u);
    const auto renamed = oids();
    ASSERT_TRUE(wait([&](WriteCompletion done) {
        storage->setLastGeofences(1, {zone(3), zone(2, "y"), zone(1)}, done);
    }));
    EXPECT_NE(oids(), renamed);
    EXPECT_EQ(store->linked(unit(1), "lastGeofences").at(0)["zoneId"], 3);
    // Geofence 9 has done its part in keeping the row ids apart. It is removed so that the last
    // check can ask for a store with no geofences at all.
    storage->writeSync([&](Transaction& transaction) {
        for (const auto& geofence : transaction.objects("RlmGeofence", Query().where("zoneId", Compare::equal, 9)))
            transaction.remove(geofence);
    });

    // An empty list is a replacement like the others: the links go, and so do the copies they led
    // to.
    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->setLastGeofences(1, {}, done); }));
    EXPECT_TRUE(store->linked(unit(1), "lastGeofences").empty());
    EXPECT_TRUE(store->objects("RlmGeofence").empty());
}

TEST_F(UnitStateTest, DriversTrailersAndNamesAreWrittenOnlyToStoredUnits)
{
    EXPECT_TRUE(storage->setDrivers(1, {{"d1", "+1", "Ann"}}));
    EXPECT_TRUE(storage->setTrailers(1, {{"t1", "Box"}}));
    // The second call replaces the list instead of adding to it, so "Ann" is gone afterwards. The
    // empty phone is stored as an empty text.
    EXPECT_TRUE(storage->setDrivers(1, {{"d2", "", "Bob"}}));
    // True means that the write was committed, not that a unit was found: unit 9 is neither
    // changed nor created.
    EXPECT_TRUE(storage->setDrivers(9, {{"d3", "", "Nobody"}}));
    EXPECT_EQ(unit(1)["drivers"], (Json{{{"id", "d2"}, {"name", "Bob"}, {"phone", ""}}}));
    EXPECT_EQ(unit(1)["trailers"], (Json{{{"id", "t1"}, {"name", "Box"}}}));
    EXPECT_FALSE(storage->openStore()->object("RlmUnit", 9));
}

TEST_F(UnitStateTest, GeofenceDeletionsMatchTheirResourceAndZoneOrGroup)
{
    // The first two differ only in isRefersToResource. Deleting zone 5 of resource 1 takes both,
    // the resource's own geofence and the copy, while zone 5 of resource 2 stays.
    put(*storage, "RlmGeofence",
        {{{"resourceId", 1}, {"zoneId", 5}, {"isRefersToResource", true}},
         {{"resourceId", 1}, {"zoneId", 5}, {"isRefersToResource", false}},
         {{"resourceId", 2}, {"zoneId", 5}, {"isRefersToResource", true}}});
    put(*storage, "RlmGeofenceGroup",
        {{{"resourceId", 1}, {"groupId", 5}},
         {{"resourceId", 2}, {"groupId", 6}},
         {{"resourceId", 1}, {"groupId", 6}}});
    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->deleteGeofence(Geofence("z", 5, 1), done); }));
    // The pairs deleted are resource 1 with group 5 and resource 2 with group 6. The stored group
    // 6 of resource 1 matches one half of each pair and has to remain, so resource and group must
    // be compared together.
    GeofenceGroup first, second;
    first.resourceId = 1;
    first.id = 5;
    second.resourceId = 2;
    second.id = 6;
    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->deleteGeofenceGroups({first, second}, done); }));
    auto store = storage->openStore();
    auto geofences = store->objects("RlmGeofence");
    ASSERT_EQ(geofences.size(), 1u);
    EXPECT_EQ(geofences[0]["resourceId"], 2);
    auto groups = store->objects("RlmGeofenceGroup");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].props, (Json{{"resourceId", 1}, {"groupId", 6}}));
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

TEST_F(DataStorageTest, SettingsAreSavedOncePerIdReadBackAndObservedByTheirKeys)
{
    auto storage = makeStorage();
    EXPECT_FALSE(storage->getSettingsSync(5));
    Settings settings;
    settings.id = 5;
    settings.name = "ann";
    settings.mapLayer = MapLayerType::osm;
    settings.ringtone = Ringtone::chime;
    settings.isUnitNames = true;
    settings.isClearCache = true;
    ASSERT_TRUE(storage->saveSettings(settings));

    Received<ItemChange<Settings>> changes;
    DataStorageUpdateToken token;
    Received<bool> registered;
    // Asks for two keys, of which the next save changes one. That save also changes isUnitNames,
    // which was not asked for and must not appear among the reported keys.
    storage->observeSettingsObject(
        5, {Settings::Observed::mapLayer, Settings::Observed::ringtone},
        [&](const ItemChange<Settings>& change) { changes.add(change); },
        [&](DataStorageUpdateToken given) {
            registered.add(static_cast<bool>(given));
            token = std::move(given);
        });
    ASSERT_EQ(registered.waitFor(1), std::vector<bool>{true});
    settings.mapLayer = MapLayerType::yandex;
    settings.isUnitNames = false;
    ASSERT_TRUE(storage->saveSettings(settings));
    auto all = changes.waitFor(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].keys, std::vector<Settings::Observed>{Settings::Observed::mapLayer});
    EXPECT_EQ(all[1].value->mapLayer, MapLayerType::yandex);

    auto stored = storage->getSettingsSync(5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->mapLayer, MapLayerType::yandex);
    EXPECT_EQ(stored->ringtone, Ringtone::chime);
    EXPECT_FALSE(stored->isUnitNames);
    // This was saved as true and reads back as false, unlike the other values: the store does not
    // bring the flag back.
    EXPECT_FALSE(stored->isClearCache);
    EXPECT_EQ(stored->email, "Here will be an email");
    // Two saves under id 5 leave one object, so the second replaced the first.
    EXPECT_EQ(storage->openStore()->objects("RlmSettings").size(), 1u);
    DataStorage::resultThread()->sync([&] { token.reset(); });
}

// A user's first start stores the settings after the screens that follow them have opened.
TEST_F(DataStorageTest, AWaitForSettingsHearsTheirFirstSavingOnlyAndAtOnceWhenStored)
{
    auto storage = makeStorage();
    Received<bool> heard;
    DataStorageUpdateToken waiting, stored;
    Received<bool> registered;
    // Makes a registration callback that puts the token into the given variable. Both waits use
    // it, and both variables must outlive the callback.
    const auto keep = [&](DataStorageUpdateToken& into) {
        return [&](DataStorageUpdateToken given) {
            into = std::move(given);
            registered.add(true);
        };
    };
    // The callback looks the settings up again: had the saving of id 6 set it off, it would record
    // false, as nothing is stored for id 5 at that time.
    storage->whenSettingsStored(
        5, [&] { heard.add(storage->getSettingsSync(5).has_value()); }, keep(waiting));
    ASSERT_EQ(registered.waitFor(1).size(), 1u);
    Settings other;
    other.id = 6;
    ASSERT_TRUE(storage->saveSettings(other));
    Settings settings;
    settings.id = 5;
    ASSERT_TRUE(storage->saveSettings(settings));
    // A second saving of the same settings, with a changed value. The wait has already been
    // answered and must not call back again.
    settings.isUnitNames = !settings.isUnitNames;
    ASSERT_TRUE(storage->saveSettings(settings));
    // Heard once, and only when the user's own settings were there.
    storage->whenSettingsStored(
        5, [&] { heard.add(true); }, keep(stored));
    // The first answer comes from the wait that was there before the settings, the second from the
    // one started after them, which is answered without a further save.
    EXPECT_EQ(heard.waitFor(2), (std::vector<bool>{true, true}));
    DataStorage::resultThread()->sync([&] {
        waiting.reset();
        stored.reset();
    });
}

} // namespace
} // namespace fleet
