#pragma once

#include "Platform/SerialQueue.hpp"

#include <gtest/gtest.h>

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
        path_ = std::filesystem::path(FLEET_BINARY_DIR) / "test-stores" /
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
    void add(T value)
    {
        std::lock_guard lock(mutex_);
        values_.push_back(std::move(value));
        changed_.notify_all();
    }
    // Waits until at least `count` values arrived (at most two seconds); gives all of them.
    std::vector<T> waitFor(size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(2), [&] { return values_.size() >= count; });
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
inline void drain(SerialQueue& queue)
{
    queue.sync([] {});
}

} // namespace fleet::test
