/*
 * Runs the timer on a real serial queue and checks when its handler fires, through resume,
 * suspend, a replaced handler and release. Time can only be tested one way on a busy machine: a
 * fire may come late but not early, so the tests wait generously for fires and check lower bounds.
 * To show that nothing fires, a test drains the queue, notes the counter, sleeps for several
 * intervals, drains again and compares.
 */
#include "Monitoring/RepeatingTimer.hpp"
#include "Platform/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace fleet;
using namespace std::chrono_literals;

namespace {

// The handlers run on the queue's thread while the test reads the counter from its own, so the
// counter is atomic.
class RepeatingTimerTest : public ::testing::Test {
protected:
    // Waits for what a fire does, however late a loaded machine lets the timer's queue run.
    static bool eventually(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // Lets a fire already under way end: the queue runs one task at a time.
    void drain()
    {
        // The empty task returns only after the tasks queued before it, so a counter read
        // afterwards includes them.
        queue->sync([] {});
    }

    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("timer tests");
    std::atomic<int> fires = 0;
};

} // namespace

TEST_F(RepeatingTimerTest, ResumeAndSuspendAreIdempotentAndTheFirstFireCountsFromTheFirstResume)
{
    RepeatingTimer timer(0.15, 0.15, queue);
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> fired;
    timer.setEventHandler([&] {
        std::lock_guard lock(mutex);
        // The time is stored before the counter goes up, so once three fires are counted the list
        // holds at least three entries.
        fired.push_back(std::chrono::steady_clock::now());
        ++fires;
    });
    // 200 ms is longer than the 150 ms interval, so a timer counting from its construction would
    // have fired by now.
    std::this_thread::sleep_for(200ms);
    drain();
    EXPECT_EQ(fires, 0) << "nothing fires before the first resume";
    // Taken before the resume, so the measured gap can't come out shorter than the real one.
    const auto resumed = std::chrono::steady_clock::now();
    timer.resume();
    timer.resume();
    EXPECT_EQ(timer.state(), RepeatingTimer::State::resumed);
    // Never early: the first fire a whole interval after the first resume, the third two more
    // later (a second source would have fired three times in two intervals).
    ASSERT_TRUE(eventually([&] { return fires >= 3; }));
    {
        std::lock_guard lock(mutex);
        EXPECT_GE(fired[0] - resumed, 150ms);
        EXPECT_GE(fired[2] - resumed, 450ms) << "one resume, one source";
    }
    // The calls don't nest: one suspend is enough after two resumes, and a second suspend changes
    // nothing.
    timer.suspend();
    timer.resume();
    timer.suspend();
    timer.suspend();
    EXPECT_EQ(timer.state(), RepeatingTimer::State::suspended);
    drain();
    const int atSuspend = fires;
    std::this_thread::sleep_for(400ms);
    drain();
    EXPECT_EQ(fires, atSuspend);
}

TEST_F(RepeatingTimerTest, AnInfiniteRepeatFiresOnce)
{
    RepeatingTimer timer(0.05, RepeatingTimer::once, queue);
    timer.setEventHandler([this] { ++fires; });
    timer.resume();
    ASSERT_TRUE(eventually([&] { return fires >= 1; }));
    // Six times the 50 ms delay, enough for a wrong repeat to show.
    std::this_thread::sleep_for(300ms);
    drain();
    EXPECT_EQ(fires, 1);
}

TEST_F(RepeatingTimerTest, ReleasingInEitherStateStopsItAndAReplacedHandlerRunsNext)
{
    {
        // The inner scope destroys the timer before it was ever resumed.
        RepeatingTimer never(0.01, 0.01, queue);
        never.setEventHandler([this] { ++fires; });
    }
    std::this_thread::sleep_for(50ms);
    drain();
    EXPECT_EQ(fires, 0) << "a timer released before its first resume fired";

    auto running = std::make_unique<RepeatingTimer>(0.05, 0.05, queue);
    std::atomic<int> replaced = 0;
    running->setEventHandler([this] { ++fires; });
    running->resume();
    ASSERT_TRUE(eventually([&] { return fires >= 1; }));
    running->setEventHandler([&] { ++replaced; });
    // A fire that began with the old handler may still be counting, so the old counter is read
    // only after it has ended.
    drain();
    const int atReplace = fires;
    ASSERT_TRUE(eventually([&] { return replaced >= 1; }));
    EXPECT_EQ(fires, atReplace) << "the replaced handler ran again";
    // Releases a running timer without suspending it first; the drain then lets a last fire finish
    // before the count is noted.
    running.reset();
    drain();
    const int atRelease = replaced;
    std::this_thread::sleep_for(150ms);
    drain();
    EXPECT_EQ(replaced, atRelease) << "a released timer fired";
}
