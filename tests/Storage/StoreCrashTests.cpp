#include "Storage/DataStorage.hpp"
#include "Storage/RlmUnit.hpp"

#include "StoreTestSupport.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace fleet {
namespace {

constexpr std::int64_t unitsPerBatch = 50; // as store_crash_writer writes them
constexpr std::int64_t batchMarks = 1000000;
constexpr auto deadline = std::chrono::seconds(60);

// Starts the writer program beside this test's; its end of the channel is `channel`. Between
// fork and exec the child makes only calls that are safe in a copy of a process with threads.
pid_t startWriter(const std::filesystem::path& folder, int channel)
{
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "store_crash_writer").string();
    const std::string folderArgument = folder.string();
    const std::string channelArgument = std::to_string(channel);
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folderArgument.c_str()),
                               const_cast<char*>(channelArgument.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        fcntl(channel, F_SETFD, 0); // kept across exec
        execv(program.c_str(), arguments);
        _exit(127);
    }
    return child;
}

// The next batch number the writer reported, or none once it closed its end or when nothing
// came before the deadline.
std::optional<std::int32_t> nextBatch(int channel, std::chrono::steady_clock::time_point until)
{
    std::int32_t batch = 0;
    std::size_t got = 0;
    while (got < sizeof batch) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{channel, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        const ssize_t n = read(channel, reinterpret_cast<char*>(&batch) + got, sizeof batch - got);
        if (n <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return batch;
}

// The writer's status once it has ended, or none if it was still running at the deadline.
std::optional<int> exitStatus(pid_t child, std::chrono::steady_clock::time_point until)
{
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        if (ended < 0 || std::chrono::steady_clock::now() > until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    // A hundred kills; on a machine so loaded that a writer takes seconds to start, as many as
    // 45 seconds hold, and never fewer than five: twenty slow starts outlasted the test's time.
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    int runs = 0;
    for (int run = 0; run < 100 && (run < 5 || std::chrono::steady_clock::now() < budget); ++run) {
        ++runs;
        SCOPED_TRACE("run " + std::to_string(run));
        const auto runFolder = folder.path() / std::to_string(run);
        auto configuration = DataStorage::makeConfiguration(runFolder);
        std::filesystem::create_directories(configuration.file.parent_path());
        int channel[2];
        ASSERT_EQ(pipe2(channel, O_CLOEXEC), 0);
        const pid_t writer = startWriter(runFolder, channel[1]);
        ASSERT_GE(writer, 0);
        close(channel[1]);
        // Killed at a random point once the polls have begun.
        std::set<std::int32_t> reported;
        const auto until = std::chrono::steady_clock::now() + deadline;
        if (auto batch = nextBatch(channel[0], until))
            reported.insert(*batch);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        kill(writer, SIGKILL);
        const std::optional<int> status = exitStatus(writer, until);
        ASSERT_TRUE(status) << "the writer outlived its kill";
        ASSERT_TRUE(WIFSIGNALED(*status)) << "the writer ended on its own with " << WEXITSTATUS(*status);
        while (auto batch = nextBatch(channel[0], until))
            reported.insert(*batch);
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
    EXPECT_EQ(killedWithCommits, runs);
}

} // namespace
} // namespace fleet
