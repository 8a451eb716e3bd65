#include "Monitoring/RepeatingTimer.hpp"
#include "Platform/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace fleet;
using namespace std::chrono_literals;

namespace {

class RepeatingTimerTest : public ::testing::Test {
protected:
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("timer tests");
    std::atomic<int> fires = 0;
};

} // namespace

TEST_F(RepeatingTimerTest, ResumeAndSuspendAreIdempotentAndTheFirstFireCountsFromTheFirstResume)
{
    RepeatingTimer timer(0.15, 0.15, queue);
    timer.setEventHandler([this] { ++fires; });
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(fires, 0) << "nothing fires before the first resume";
    timer.resume();
    timer.resume();
    EXPECT_EQ(timer.state(), RepeatingTimer::State::resumed);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fires, 0);
    std::this_thread::sleep_for(420ms);
    EXPECT_GE(fires, 1);
    EXPECT_LE(fires, 4) << "one resume, one source";
    timer.suspend();
    timer.resume();
    timer.suspend();
    timer.suspend();
    EXPECT_EQ(timer.state(), RepeatingTimer::State::suspended);
    const int atSuspend = fires;
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(fires, atSuspend);
}

TEST_F(RepeatingTimerTest, AnInfiniteRepeatFiresOnce)
{
    RepeatingTimer timer(0.05, RepeatingTimer::once, queue);
    timer.setEventHandler([this] { ++fires; });
    timer.resume();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(fires, 1);
}

TEST_F(RepeatingTimerTest, ReleasingInEitherStateStopsItAndAReplacedHandlerRunsNext)
{
    {
        RepeatingTimer never(0.01, 0.01, queue);
        never.setEventHandler([this] { ++fires; });
    }
    {
        auto running = std::make_unique<RepeatingTimer>(0.05, 0.05, queue);
        std::atomic<int> replaced = 0;
        running->setEventHandler([this] { ++fires; });
        running->resume();
        std::this_thread::sleep_for(80ms);
        running->setEventHandler([&] { ++replaced; });
        std::this_thread::sleep_for(120ms);
        EXPECT_GE(replaced, 1);
        running.reset();
        const int atRelease = replaced;
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(replaced, atRelease);
    }
    EXPECT_LE(fires, 2);
}
