#include "Maps/Views/PoolShare.hpp"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace fleet {
namespace {

using namespace std::chrono_literals;

// Jobs that stay on their threads until let go, counting how many run at once.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0, finished = 0;
    bool open = false;

    void hold()
    {
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        --running;
        ++finished;
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
    void letGo()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(PoolShareTests, LongJobsLeaveOneThreadOfThePoolFreeForItsOtherWork)
{
    for (const int poolThreads : {2, 4}) {
        SCOPED_TRACE(poolThreads);
        Gate gate;
        std::mutex otherMutex;
        std::condition_variable otherRan;
        bool ran = false;
        QThreadPool pool;
        pool.setMaxThreadCount(poolThreads);
        // The jobs are let go before the pool waits for them, whatever the test found.
        const std::unique_ptr<Gate, void (*)(Gate*)> letGo(&gate, [](Gate* held) { held->letGo(); });
        std::optional<PoolShare> share(pool);
        EXPECT_EQ(share->threads(), poolThreads - 1);
        constexpr int jobs = 9;
        for (int i = 0; i < jobs; ++i)
            share->run([&gate] { gate.hold(); });
        ASSERT_TRUE(gate.waitFor([&] { return gate.running == poolThreads - 1; }));
        // What Qt's painting puts on the pool while every job given holds its thread: it
        // runs at once, on the thread left.
        pool.start([&] {
            const std::lock_guard lock(otherMutex);
            ran = true;
            otherRan.notify_all();
        });
        {
            std::unique_lock lock(otherMutex);
            EXPECT_TRUE(otherRan.wait_for(lock, 5s, [&] { return ran; }));
        }
        // No job given takes the free thread meanwhile.
        EXPECT_FALSE(gate.waitFor([&] { return gate.running > poolThreads - 1; }, 50ms));
        // Those not started yet still run once the share is gone.
        share.reset();
        gate.letGo();
        ASSERT_TRUE(pool.waitForDone(5000));
        EXPECT_EQ(gate.finished, jobs);
        EXPECT_EQ(gate.most, poolThreads - 1);
    }
}

TEST(PoolShareTests, RunsTheJobsInTheirOrderOnAPoolOfOneThreadToo)
{
    // One thread of a pool of two, and the only thread of a pool of one: each job waits for
    // the one given before it, jobs given by a job among them.
    for (const int poolThreads : {1, 2}) {
        SCOPED_TRACE(poolThreads);
        QThreadPool pool;
        pool.setMaxThreadCount(poolThreads);
        PoolShare share(pool);
        EXPECT_EQ(share.threads(), 1);
        std::mutex mutex;
        std::vector<int> order;
        auto record = [&](int job) {
            const std::lock_guard lock(mutex);
            order.push_back(job);
        };
        share.run([&] { record(0); });
        share.run([&] { record(1); });
        share.run([&, share]() mutable {
            record(2);
            share.run([&] { record(3); });
        });
        ASSERT_TRUE(pool.waitForDone(5000));
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    }
}

} // namespace
} // namespace fleet
