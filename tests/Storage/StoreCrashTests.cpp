#include "Storage/DataStorage.hpp"
#include "Storage/RlmUnit.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <set>
#include <thread>

namespace fleet {
namespace {

constexpr std::int64_t unitsPerBatch = 50;
constexpr std::int64_t batchMarks = 1000000;

// The writer: units stored once, then poll batches, each in one transaction that also stores
// the batch's mark; after each commit the batch number goes to `channel`. Never returns.
[[noreturn]] void writePolls(const StoreConfiguration& configuration, int channel)
{
    auto store = Store::open(configuration);
    if (!store)
        _exit(2);
    bool stored = store->write([](Transaction& transaction) {
        for (std::int64_t id = 1; id <= unitsPerBatch; ++id)
            transaction.add(RlmUnit::className,
                            {{"id", id}, {"name", "Unit " + std::to_string(id)}, {"sensors", Json::array()}});
    });
    if (!stored)
        _exit(3);
    for (std::int32_t batch = 1;; ++batch) {
        bool committed = store->write([batch](Transaction& transaction) {
            for (std::int64_t id = 1; id <= unitsPerBatch; ++id) {
                Json sensors = Json::object();
                for (int i = 1; i <= 12; ++i)
                    sensors[std::to_string(i)] = {
                        {"id", i}, {"n", "s"}, {"t", "custom"}, {"c", "{}"}, {"v", std::to_string(batch)}};
                RlmUnit::apply(
                    transaction, id,
                    {{"pos", {{"x", 1}, {"y", 2}, {"z", 0}, {"s", batch % 90}, {"c", 0}, {"sc", 9}, {"t", batch}}},
                     {"lmsg", {{"t", batch}}},
                     {"sens", sensors},
                     {"cnm", batch}});
            }
            transaction.add("TypeMap", {{"id", batchMarks + batch}, {"typeCode", batch}});
        });
        if (!committed)
            _exit(4);
        if (write(channel, &batch, sizeof batch) != static_cast<ssize_t>(sizeof batch))
            _exit(5);
    }
}

std::string singleText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return text;
}

TEST(StoreCrashTest, AWriterKilledAtAnyPointOfItsPollWritesLosesNothingCommitted)
{
    test::TemporaryFolder folder;
    std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
    int killedWithCommits = 0;
    for (int run = 0; run < 100; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto configuration = DataStorage::makeConfiguration(folder.path() / std::to_string(run));
        std::filesystem::create_directories(configuration.file.parent_path());
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            close(channel[0]);
            writePolls(configuration, channel[1]);
        }
        close(channel[1]);
        // Killed at a random point once the polls have begun.
        std::set<std::int32_t> reported;
        std::int32_t batch = 0;
        if (read(channel[0], &batch, sizeof batch) == static_cast<ssize_t>(sizeof batch))
            reported.insert(batch);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with " << WEXITSTATUS(status);
        while (read(channel[0], &batch, sizeof batch) == static_cast<ssize_t>(sizeof batch))
            reported.insert(batch);
        close(channel[0]);
        if (!std::filesystem::exists(configuration.file))
            continue;

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(configuration.file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(singleText(db, "PRAGMA integrity_check"), "ok");
        std::set<std::int32_t> marks;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT pk FROM TypeMap WHERE pk > 1000000", -1, &statement, nullptr) != SQLITE_OK) {
            // Killed before the file's tables were committed.
            EXPECT_TRUE(reported.empty());
            sqlite3_close(db);
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
            marks.insert(static_cast<std::int32_t>(sqlite3_column_int64(statement, 0) - batchMarks));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        for (std::int32_t committed : reported)
            EXPECT_TRUE(marks.count(committed)) << "batch " << committed << " was committed and is lost";
        if (!reported.empty()) {
            ++killedWithCommits;
            // The units hold at least the last reported batch, read through the store.
            auto store = Store::open(configuration);
            ASSERT_TRUE(store);
            auto unit = store->object(RlmUnit::className, unitsPerBatch);
            ASSERT_TRUE(unit);
            EXPECT_GE((*unit)["lastUpdateTime"].get<double>(), *reported.rbegin());
            EXPECT_EQ((*unit)["sensors"].size(), 12u);
        }
    }
    EXPECT_EQ(killedWithCommits, 100);
}

} // namespace
} // namespace fleet
