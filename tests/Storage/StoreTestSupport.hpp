#pragma once

#include "Base/Json.hpp"
#include "BuildPaths.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/StoreChanges.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace fleet::test {

// A fresh folder under the build tree, removed with the fixture.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::random_device random;
        path_ = fleet::build::binaryFolder() / "test-stores" /
                (std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Collects values handed over on another thread and waits for them.
template <class T>
class Received {
public:
    // Long enough for a machine loaded many times over; a wait that ends well returns at once.
    static constexpr std::chrono::seconds deadline{20};

    void add(T value)
    {
        std::lock_guard lock(mutex_);
        values_.push_back(std::move(value));
        changed_.notify_all();
    }
    // Waits until at least `count` values arrived (at most the deadline); gives all of them.
    std::vector<T> waitFor(size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, deadline, [&] { return values_.size() >= count; });
        return values_;
    }
    std::vector<T> values()
    {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;
};

// Lets the given queue run every task posted to it so far.
// Runs an operation that reports its write and waits for the report: whether it committed,
// false also when no report came within the deadline of Received.
inline bool committed(const std::function<void(WriteCompletion)>& operation)
{
    Received<bool> done;
    operation([&](bool result) { done.add(result); });
    auto results = done.waitFor(1);
    return results.size() == 1 && results[0];
}

inline void drain(SerialQueue& queue)
{
    queue.sync([] {});
}

// An integer a statement gives on the file, -1 when it gives none.
inline std::int64_t fileInteger(const std::filesystem::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

inline std::int64_t userVersion(const std::filesystem::path& file)
{
    return fileInteger(file, "PRAGMA user_version");
}

inline std::int64_t pageSize(const std::filesystem::path& file)
{
    return fileInteger(file, "PRAGMA page_size");
}

// The object with one key taken out.
inline Json without(Json object, const char* key)
{
    object.erase(key);
    return object;
}

inline void execute(const std::filesystem::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The log lines written while it lives, with their levels, at debug level and above.
class LogLines {
public:
    LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)), previous_(spdlog::default_logger())
    {
        auto logger = std::make_shared<spdlog::logger>("test", sink_);
        logger->set_level(spdlog::level::debug);
        sink_->set_pattern("%l %v");
        spdlog::set_default_logger(logger);
    }
    ~LogLines() { spdlog::set_default_logger(previous_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Each line as "<level> <message>", for example "debug did launch".
    std::vector<std::string> lines() const { return sink_->last_formatted(); }
    size_t count(const std::string& line) const
    {
        auto all = lines();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; }));
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

} // namespace fleet::test
