/*
 * Runs the move of received messages from an older app's store into the push store against real
 * files in a temporary folder. The fixture writes an old store with its companion files, one call
 * of migrate() stands for one launch, and the helpers then read back the copied records, the files
 * still on disk and the flag in the user defaults. The cases pin down one rule: the flag is set
 * and old files go once there is nothing left to copy, while a failed read or copy leaves both for
 * the next launch. Within a case the order matters: the store is written, then broken, then its
 * bytes are recorded, and only then does the migration run.
 */
#include "Storage/MigratorToVersion2.hpp"

#include "Platform/AppPaths.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/RecordKeys.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fleet {
namespace {

using test::execute;
using test::without;

// Cases that need an incomplete message take one property out of this one, so a skipped message
// differs from a copied one in a single point.
const Json complete = {{"name", "Speeding"},
                       {"user_id", 7},
                       {"unit_id", 42},
                       {"time", 1600000000},
                       {"text", "Speed 93 km/h"},
                       {"readed", true},
                       {"unit_name", "Truck 7"},
                       {"params", "{\"a\":1}"},
                       {"custom_params", "{\"ui\":7}"},
                       {"server_url_hash", 506398026}};

// Reads in binary, so that comparing before and after is exact. A file that cannot be opened gives
// an empty string, which is why the cases also check that the files exist.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class MigratorToVersion2Test : public ::testing::Test {
protected:
    MigratorToVersion2Test()
    {
        paths.config = folder.path() / "config";
        paths.data = folder.path() / "data";
        paths.documents = folder.path() / "documents";
        paths.cache = folder.path() / "cache";
        paths.state = folder.path() / "state";
        paths.create();
    }

    std::filesystem::path oldStore() const { return paths.data / "default.realm"; }
    std::vector<std::filesystem::path> modelFiles() const
    {
        return {paths.documents / "Model.sqlite", paths.documents / "Model.sqlite-shm",
                paths.documents / "Model.sqlite-wal"};
    }
    // The order counts: writeOldStore() makes plain files of the first two and a folder of the
    // third.
    std::vector<std::filesystem::path> siblings() const
    {
        auto name = oldStore().string();
        return {name + ".lock", name + ".note", name + ".management"};
    }

    // The older app's store in the object store's own format, with its companion files.
    void writeOldStore(const std::vector<Json>& messages, std::int64_t version = 2, bool withModelFiles = true)
    {
        StoreConfiguration configuration;
        configuration.file = oldStore();
        configuration.schemaVersion = version;
        // The class has no primary key, so writing `complete` twice leaves two rows and the
        // duplicate reaches the migration.
        configuration.schema = {{MigratorToVersion2::oldClassName, std::nullopt, {}, {}}};
        {
            // The block closes this connection before the companion files are written and the
            // migration opens the store.
            std::string error;
            auto store = Store::open(configuration, &error);
            ASSERT_TRUE(store) << error;
            ASSERT_TRUE(store->write([&](Transaction& transaction) {
                for (const auto& message : messages)
                    transaction.add(MigratorToVersion2::oldClassName, message);
            }));
        }
        auto companions = siblings();
        std::ofstream(companions[0]) << "old";
        std::ofstream(companions[1]) << "old";
        // The older app kept a folder there.
        std::filesystem::create_directory(companions[2]);
        std::ofstream(companions[2] / "access_control") << "old";
        if (withModelFiles)
            for (const auto& file : modelFiles())
                std::ofstream(file) << "old";
    }

    void migrate() { MigratorToVersion2::migrate(defaults, paths, pushStorage, context); }
    // A flag that was never written counts as not migrated.
    bool migrated() const { return defaults.boolean(MigratorToVersion2::migratedDefaultsKey).value_or(false); }
    // A push store that cannot be opened reads as an empty list, just as one without messages
    // does.
    std::vector<Object> pushed()
    {
        auto store = pushStorage.openStore();
        return store ? store->objects(RlmXJNotification::className, Query().sortedBy("time")) : std::vector<Object>{};
    }
    // Keeps the order given, so a result equal to the argument means that every file is still
    // there.
    std::vector<std::filesystem::path> remaining(const std::vector<std::filesystem::path>& files) const
    {
        std::vector<std::filesystem::path> there;
        for (const auto& file : files)
            if (std::filesystem::exists(file))
                there.push_back(file);
        return there;
    }
    std::vector<std::filesystem::path> allOldFiles() const
    {
        std::vector<std::filesystem::path> files = {oldStore()};
        for (const auto& list : {siblings(), modelFiles()})
            files.insert(files.end(), list.begin(), list.end());
        return files;
    }

    // Stays the first member: the initialisers of `defaults` and `pushStorage` call folder.path(),
    // and members are built in the order of their declaration.
    test::TemporaryFolder folder;
    AppPaths paths;
    UserDefaults defaults{folder.path() / "config" / "defaults.json"};
    PushStorage pushStorage{PushStorage::makeConfiguration(folder.path() / "data")};
    PushRecordContext context{7, true, "https://fleet.example.org"};
};

// The Model files are there but the old store is not. They must survive, because files of that
// name are removed only along with an old store.
TEST_F(MigratorToVersion2Test, AFreshInstallationSetsTheFlagAndTouchesNoFile)
{
    for (const auto& file : modelFiles())
        std::ofstream(file) << "other";
    migrate();
    EXPECT_TRUE(migrated());
    EXPECT_EQ(remaining(modelFiles()), modelFiles());
    EXPECT_FALSE(std::filesystem::exists(paths.data / PushStorage::storeFileName));
}

TEST_F(MigratorToVersion2Test, CompleteMessagesAreMovedOnceAndTheOldDataDeleted)
{
    Json bare = {{"name", "Ignition"}, {"user_id", 7}, {"unit_id", 43},
                 {"time", 1600000100}, {"text", "On"}, {"readed", 0}};
    // Six messages give two records. The second and third lack a property, the fifth repeats the
    // first and the sixth has a text as its user_id, so `complete` and `bare` remain.
    writeOldStore(
        {complete, without(complete, "readed"), without(complete, "text"), bare, complete,
         Json{{"name", "Ignition"}, {"user_id", "7"}, {"unit_id", 43}, {"time", 1}, {"text", "x"}, {"readed", true}}});
    test::LogLines log;
    migrate();

    auto records = pushed();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].props,
              (Json{{"name", "Speeding"},
                    {"userId", 7},
                    {"unitId", 42},
                    {"unitName", "Truck 7"},
                    {"time", 1600000000},
                    {"params", "{\"a\":1}"},
                    {"customParams", "{\"ui\":7}"},
                    {"text", "Speed 93 km/h"},
                    {"isRemoved", false},
                    {"serverUrlHash", 506398026},
                    {"notificationId", nullptr},
                    {"readed", true},
                    {"uniqueId", receivedMessageUniqueId(1600000000, 42, "Speed 93 km/h", 7, "Speeding")}}));
    EXPECT_EQ(records[1]["name"], "Ignition");
    // The old message held the number 0 here, which has to arrive as a boolean.
    EXPECT_EQ(records[1]["readed"], false);
    for (const char* empty : {"unitName", "params", "customParams", "serverUrlHash"})
        EXPECT_TRUE(records[1][empty].is_null()) << empty;

    EXPECT_TRUE(migrated());
    EXPECT_TRUE(remaining(allOldFiles()).empty());
    // allOldFiles() does not list SQLite's own log files, so they are checked by name.
    EXPECT_FALSE(std::filesystem::exists(oldStore().string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(oldStore().string() + "-shm"));
    EXPECT_EQ(log.count("debug error while removing realm files"), 0u);
}

TEST_F(MigratorToVersion2Test, ASecondLaunchReadsOnlyTheFlag)
{
    writeOldStore({complete});
    migrate();
    ASSERT_TRUE(migrated());
    // Differs from the first store in its version and its missing unit_name, so a second run would
    // show in the files or in the record.
    writeOldStore({without(complete, "unit_name")}, 1);
    auto before = contents(oldStore());
    migrate();
    EXPECT_EQ(remaining(allOldFiles()), allOldFiles());
    // Comparing inside EXPECT_TRUE keeps the binary content out of a failure's output.
    EXPECT_TRUE(contents(oldStore()) == before);
    ASSERT_EQ(pushed().size(), 1u);
    EXPECT_EQ(pushed()[0]["unitName"], "Truck 7");
}

TEST_F(MigratorToVersion2Test, WhenTheCopyFailsNothingIsDeletedAndTheNextLaunchTriesAgain)
{
    const auto pushFile = paths.data / PushStorage::storeFileName;
    const std::vector<std::pair<const char*, std::function<void()>>> failures = {
        {"the push store cannot be opened", [&] { std::filesystem::create_directory(pushFile); }},
        {"the push store is of a newer version", [&] { execute(pushFile, "PRAGMA user_version = 14;"); }},
        {"the write fails",
         [&] {
             // The trigger needs its table, so the store is opened once to create it.
             ASSERT_TRUE(pushStorage.openStore());
             execute(pushFile, "CREATE TRIGGER full BEFORE INSERT ON \"RlmXJNotification\""
                               " BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
         }},
    };
    for (const auto& [label, breakPushStore] : failures) {
        SCOPED_TRACE(label);
        // Takes away what the round before left. The old store lies in this folder too, so it has
        // to be written after this and before the push store is broken.
        std::filesystem::remove_all(paths.data);
        std::filesystem::create_directories(paths.data);
        defaults.remove(MigratorToVersion2::migratedDefaultsKey);
        writeOldStore({complete});
        breakPushStore();
        auto before = contents(oldStore());
        migrate();
        EXPECT_FALSE(migrated());
        EXPECT_EQ(remaining(allOldFiles()), allOldFiles());
        EXPECT_TRUE(contents(oldStore()) == before);

        // remove_all also takes the folder of the first round. The old store is not written again,
        // so the second run succeeds only on what the first one kept.
        std::filesystem::remove_all(pushFile);
        migrate();
        EXPECT_TRUE(migrated());
        EXPECT_EQ(pushed().size(), 1u);
        EXPECT_TRUE(remaining(allOldFiles()).empty());
    }
}

TEST_F(MigratorToVersion2Test, MissingFilesEachPrintOneDebugLineAndTheRestIsStillRemoved)
{
    writeOldStore({complete}, 2, false);
    test::LogLines log;
    migrate();
    // One line for each of the three Model files; the companion files exist and print nothing.
    EXPECT_EQ(log.count("debug error while removing realm files"), 3u);
    EXPECT_TRUE(remaining(allOldFiles()).empty());
    EXPECT_TRUE(migrated());
}

TEST_F(MigratorToVersion2Test, AnOldStoreOfVersion3OrLaterIsRemovedWithoutCopying)
{
    writeOldStore({complete}, 3);
    migrate();
    EXPECT_TRUE(pushed().empty());
    EXPECT_TRUE(remaining(allOldFiles()).empty());
    EXPECT_TRUE(migrated());
}

TEST_F(MigratorToVersion2Test, ADamagedOldStoreIsKeptForTheNextLaunch)
{
    std::vector<Json> messages(300, complete);
    // Distinct times keep the messages from being duplicates of each other.
    for (int i = 0; i < 300; ++i)
        messages[static_cast<size_t>(i)]["time"] = i;
    writeOldStore(messages);
    // Moves everything into the main file and gives up the log, so that no intact page can be read
    // from there instead of the overwritten ones.
    execute(oldStore(), "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE;");
    {
        const auto page = test::pageSize(oldStore());
        std::fstream file(oldStore(), std::ios::in | std::ios::out | std::ios::binary);
        // Pages of the messages, past the schema's first pages.
        file.seekp(page * 9);
        // Fills four pages from byte offset 9 * page on. The file's header stays intact, so it
        // still looks like a store but cannot be read through.
        file << std::string(static_cast<size_t>(page) * 4, '\xff');
    }
    auto before = contents(oldStore());
    test::LogLines log;
    migrate();
    EXPECT_FALSE(migrated());
    EXPECT_EQ(remaining(allOldFiles()), allOldFiles());
    EXPECT_TRUE(contents(oldStore()) == before);
    EXPECT_EQ(log.count("error the older store cannot be read"), 1u);
    EXPECT_TRUE(pushed().empty());
}

TEST_F(MigratorToVersion2Test, AnOldFileThatIsNoStoreIsSetAsideAndTheRestCleanedUp)
{
    writeOldStore({complete});
    // With a log left over, SQLite could take the old pages from it instead of the bytes written
    // below.
    std::filesystem::remove(oldStore().string() + "-wal");
    std::filesystem::remove(oldStore().string() + "-shm");
    std::ofstream(oldStore(), std::ios::trunc) << std::string(8192, 'x');
    migrate();
    EXPECT_TRUE(migrated());
    // Unlike the store with broken pages, a file without a valid header counts as done: it is
    // renamed with its bytes kept, and the flag is set.
    EXPECT_EQ(contents(oldStore().string() + ".damaged"), std::string(8192, 'x'));
    EXPECT_TRUE(remaining(allOldFiles()).empty());
    EXPECT_TRUE(pushed().empty());
}

} // namespace
} // namespace fleet
