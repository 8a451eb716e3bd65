/*
 * Tests the task queues and what is built on them: serial queues on threads, the ManualQueue that
 * runs tasks when pumped, groups and timers. Tasks leave their results in captured locals, and a
 * sync, a pump or a bounded wait comes before the checks that read them. Locals that several
 * threads touch at once are atomic or locked, the others plain. Thread counts come from /proc,
 * which ties those tests to Linux.
 */
#include "Platform/DispatchGroup.hpp"
#include "Platform/DispatchTimer.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace fleet;
using namespace std::chrono_literals;

TEST(SerialQueue, RunsTasksInPostingOrderOnItsOwnThread)
{
    SerialQueue queue("test.serial");
    std::vector<int> order;
    std::atomic<bool> allOnQueue{true};
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            allOnQueue = allOnQueue && queue.isCurrent();
            order.push_back(i);
        });
    // An empty sync posted last returns after the 100 tasks before it, which makes it a barrier:
    // order has no lock and may be read from here on.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnQueue);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.label(), "test.serial");
}

TEST(SerialQueue, DelayedTasksRunByDueTimeThenPostingOrder)
{
    SerialQueue queue("test.delays");
    std::mutex mutex;
    std::vector<std::string> order;
    auto note = [&](std::string what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            order.push_back(what);
        };
    };
    queue.asyncAfter(60ms, note("late"));
    queue.asyncAfter(20ms, note("early"));
    queue.async(note("now"));
    std::this_thread::sleep_for(120ms);
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"now", "early", "late"}));
}

TEST(SerialQueue, DestroyingWithPendingWorkDropsItAndReleasesCaptures)
{
    auto captured = std::make_shared<int>(1);
    std::atomic<int> ran{0};
    {
        SerialQueue queue("test.destroy");
        std::atomic<bool> started{false};
        queue.async([&] {
            started = true;
            std::this_thread::sleep_for(30ms);
            ++ran;
        });
        for (int i = 0; i < 10; ++i)
            queue.asyncAfter(10s, [&ran, captured] { ++ran; });
        // The running task must have begun, or it would be dropped with the rest. After this wait
        // it no longer touches started, which is destroyed before the queue.
        while (!started)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(ran.load(), 1);
    // Back to the one local owner: the ten dropped closures have released their copies.
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(SerialQueue, CanBeDestroyedFromItsOwnTask)
{
    auto queue = std::make_shared<SerialQueue>("test.self");
    std::atomic<bool> done{false};
    auto* raw = queue.get();
    // The task now holds the pointer that owns its queue, so the reset destroys the queue on its
    // own thread, where waiting for that thread to end could never finish. The closure must
    // outlive the queue, because done is written afterwards.
    raw->async([queue = std::move(queue), &done]() mutable {
        queue.reset();
        done = true;
    });
    for (int i = 0; i < 200 && !done; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(done);
}

namespace {
int threadsOfThisProcess()
{
    std::ifstream status("/proc/self/status");
    // A line of "Threads:", a tab and 5 gives 5: substr(8) cuts the label and stoi skips the tab.
    // Without such a line the result is -1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}
} // namespace

TEST(SerialQueue, AnIdleQueueHoldsNoThreadAndStartsOneForNewWork)
{
    const int before = threadsOfThisProcess();
    SerialQueue queue("test.idle", 20ms);
    // Constructing the queue starts no thread; the first task does.
    EXPECT_LE(threadsOfThisProcess(), before);
    for (int round = 0; round < 3; ++round) {
        std::atomic<bool> onQueue{false};
        queue.sync([&] { onQueue = queue.isCurrent(); });
        EXPECT_TRUE(onQueue);
        // Waits for the thread to end, not for a time: a loaded machine may take long.
        const auto deadline = Clock::now() + 30s;
        while (threadsOfThisProcess() > before && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_LE(threadsOfThisProcess(), before) << "round " << round;
    }
    // A delayed task keeps the thread until it has run, however long after the idle time.
    std::atomic<bool> late{false};
    queue.asyncAfter(100ms, [&] { late = true; });
    // 60 ms lies past the 20 ms idle limit and before the 100 ms due time, so the queue has been
    // idle long enough to end its thread while the delayed task still waits.
    std::this_thread::sleep_for(60ms);
    queue.sync([] {});
    const auto deadline = Clock::now() + 30s;
    while (!late && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(late);
}

TEST(SerialQueue, DedicatedQueueIsOneForItsLabel)
{
    auto a = SerialQueue::dedicated("test.dedicated");
    auto b = SerialQueue::dedicated("test.dedicated");
    EXPECT_EQ(a.get(), b.get());
    std::atomic<bool> ran{false};
    a->sync([&] { ran = a->isCurrent(); });
    EXPECT_TRUE(ran);
}

namespace {
int threadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // Linux keeps 15 characters of a thread's name, and "test.shared" has 11, so whole names
        // can be compared. A thread that ended since the listing cannot be read and is not
        // counted.
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}
} // namespace

// Many queues over a pool of two threads: each keeps its order and never runs two of its tasks
// at once, the queues move side by side (a task of one waits for a task of another), and the
// process holds no more threads of the pool than it has.
TEST(SerialQueue, QueuesSharingAPoolEachKeepTheirOrderOnItsFewThreads)
{
    auto pool = std::make_shared<WorkerPool>("test.shared", 2, 20ms);
    constexpr int queues = 8;
    constexpr int tasks = 300;
    std::vector<std::shared_ptr<SerialQueue>> serial;
    std::vector<std::vector<int>> order(queues);
    std::vector<std::atomic<int>> inside(queues);
    std::atomic<bool> alone{true}, onQueue{true};
    std::atomic<int> mostThreads{0};
    for (int q = 0; q < queues; ++q)
        serial.push_back(SerialQueue::on(pool, "test.shared." + std::to_string(q)));
    for (int i = 0; i < tasks; ++i)
        for (int q = 0; q < queues; ++q) {
            auto run = [&, q, i] {
                // fetch_add returns the count before adding, so anything but 0 means another task
                // of queue q is still inside.
                alone = alone && inside[q].fetch_add(1) == 0;
                // Although the queues share threads, isCurrent must tell them apart: the
                // neighbour, queue 0 for q = 7, is not current here.
                onQueue = onQueue && serial[q]->isCurrent() && pool->isCurrent() &&
                          !serial[(q + 1) % queues]->isCurrent();
                if (i % 50 == 0)
                    mostThreads = std::max(mostThreads.load(), threadsNamed("test.shared"));
                order[q].push_back(i);
                inside[q].fetch_sub(1);
            };
            // Delayed tasks come in their place among the others.
            if (i % 7 == 0)
                serial[q]->asyncAfter(0ms, run);
            else
                serial[q]->async(run);
        }
    // The first queue's task waits until the second's runs: with one thread they would wait
    // for each other for ever.
    std::atomic<bool> secondRan{false}, firstSaw{false};
    serial[0]->async([&] {
        const auto deadline = Clock::now() + 30s;
        while (!secondRan && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        firstSaw = secondRan.load();
    });
    serial[1]->async([&] { secondRan = true; });
    // Each sync comes after that queue's own tasks, so its order vector is complete and no longer
    // written when the checks read it.
    for (auto& queue : serial)
        queue->sync([] {});
    for (int q = 0; q < queues; ++q) {
        ASSERT_EQ(order[q].size(), std::size_t(tasks)) << "queue " << q;
        for (int i = 0; i < tasks; ++i)
            EXPECT_EQ(order[q][i], i) << "queue " << q;
    }
    EXPECT_TRUE(alone);
    EXPECT_TRUE(onQueue);
    EXPECT_TRUE(firstSaw);
    EXPECT_LE(mostThreads.load(), 2);
    // The samples are taken on pool threads, so a count of 0 would mean that the search by name
    // does not work.
    EXPECT_GE(mostThreads.load(), 1);
    EXPECT_LE(threadsNamed("test.shared"), 2);
    // An idle pool lets its threads go.
    const auto deadline = Clock::now() + 30s;
    while (threadsNamed("test.shared") > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(threadsNamed("test.shared"), 0);
}

// A queue on a shared pool goes as a queue of its own goes: its running task ends first, its
// waiting tasks are dropped with their captures, and the pool serves the other queues on.
TEST(SerialQueue, AQueueOnASharedPoolGoesAloneAndMayGoFromItsOwnTask)
{
    auto pool = std::make_shared<WorkerPool>("test.leave", 2);
    auto other = SerialQueue::on(pool, "test.leave.other");
    auto captured = std::make_shared<int>(1);
    std::atomic<int> ran{0};
    {
        auto queue = SerialQueue::on(pool, "test.leave.one");
        std::atomic<bool> started{false};
        queue->async([&] {
            started = true;
            std::this_thread::sleep_for(30ms);
            ++ran;
        });
        // These wait behind the running task although the pool has a second thread, because a
        // queue runs one task at a time.
        for (int i = 0; i < 10; ++i)
            queue->async([&ran, captured] { ++ran; });
        queue->asyncAfter(10s, [&ran, captured] { ++ran; });
        while (!started)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(captured.use_count(), 1);

    auto self = SerialQueue::on(pool, "test.leave.self");
    std::atomic<bool> done{false};
    auto* raw = self.get();
    raw->async([self = std::move(self), &done]() mutable {
        self.reset();
        done = true;
    });
    std::atomic<bool> otherRan{false};
    other->sync([&] { otherRan = true; });
    for (int i = 0; i < 200 && !done; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(done);
    EXPECT_TRUE(otherRan);
}

// A task of a dedicated queue still running when the process exits ends before the process
// does (and before the logger it may write to is gone): exit does not cut it off.
TEST(SerialQueueDeathTest, AtExitADedicatedQueueFinishesItsRunningTask)
{
    // The threadsafe style starts the test binary afresh for the child instead of carrying on
    // after a bare fork, which copies only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::promise<void> started;
            SerialQueue::dedicated("test.exit")->async([&started] {
                // Lets the main thread call exit while some 500 ms of this task are still ahead.
                // The promise stays valid meanwhile, since exit does not destroy locals.
                started.set_value();
                std::this_thread::sleep_for(500ms);
                std::fprintf(stderr, "the running task ended\n");
            });
            started.get_future().wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the running task ended");
}

TEST(ManualQueue, RunsOnlyWhenPumpedAndOnThePumpingThread)
{
    ManualQueue main;
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            main.async([&, i] { order.push_back(i); });
    });
    poster.join();
    EXPECT_TRUE(order.empty());
    main.async([&] { main.async([&] { order.push_back(99); }); });
    // Three tasks from the thread, the outer one and the one it posts during the pump make 5: work
    // added while pumping runs in the same call.
    EXPECT_EQ(main.pump(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 99}));
    EXPECT_TRUE(main.isCurrent());
}

TEST(ManualQueue, PumpUntilWakesForWorkPostedFromAnotherThread)
{
    ManualQueue main;
    bool delivered = false;
    // Declared after main and delivered, so the worker is destroyed first and its task cannot
    // outlive what it refers to.
    SerialQueue worker("test.worker");
    worker.asyncAfter(30ms, [&] { main.async([&] { delivered = true; }); });
    const auto start = Clock::now();
    EXPECT_TRUE(main.pumpUntil([&] { return delivered; }, 5s));
    // Well under the 5 s limit, so the posted task ended the wait, not the timeout.
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(main.pumpUntil([] { return false; }, 20ms));
}

TEST(DispatchGroup, NotifiesOnceWhenEveryJobHasLeft)
{
    ManualQueue main;
    SerialQueue worker("test.group");
    DispatchGroup group;
    int notified = 0;
    std::atomic<int> finished{0};
    for (int i = 0; i < 5; ++i) {
        // Entering comes before posting, or a fast task could leave a group it had not entered.
        group.enter();
        worker.asyncAfter(std::chrono::milliseconds(5 * i), [&] {
            ++finished;
            group.leave();
        });
    }
    // main lives on the stack, so the shared pointer gets a deleter that does nothing; main has to
    // outlive the group's use of it.
    group.notify(std::shared_ptr<DispatchQueue>(&main, [](DispatchQueue*) {}), [&] {
        EXPECT_EQ(finished.load(), 5);
        ++notified;
    });
    EXPECT_TRUE(main.pumpUntil([&] { return notified > 0; }, 5s));
    // Gives a second notification time to show up before the count is checked.
    main.pumpFor(20ms);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(group.wait(0ms));
}

TEST(DispatchGroup, NotifyOnAnEmptyGroupRunsAtOnceAndWaitTimesOut)
{
    auto main = std::make_shared<ManualQueue>();
    DispatchGroup group;
    bool ran = false;
    group.notify(main, [&] { ran = true; });
    main->pump();
    EXPECT_TRUE(ran);
    group.enter();
    EXPECT_FALSE(group.wait(20ms));
    group.leave();
    EXPECT_TRUE(group.wait(0ms));
}

TEST(DispatchTimer, RepeatsUntilSuspendedAndResumesWhereItStood)
{
    auto main = std::make_shared<ManualQueue>();
    int fired = 0;
    DispatchTimer timer(main, 10ms, 10ms, [&] { ++fired; });
    main->pumpFor(30ms);
    EXPECT_EQ(fired, 0) << "a new timer starts suspended";
    timer.resume();
    EXPECT_TRUE(main->pumpUntil([&] { return fired >= 3; }, 2s));
    timer.suspend();
    const int atSuspend = fired;
    main->pumpFor(50ms);
    EXPECT_EQ(fired, atSuspend);
    timer.resume();
    timer.resume();
    EXPECT_TRUE(main->pumpUntil([&] { return fired >= atSuspend + 2; }, 2s));
}

TEST(DispatchTimer, OneShotFiresOnceAndCancelStopsPostedTicks)
{
    auto main = std::make_shared<ManualQueue>();
    int once = 0;
    // Without a repeat interval the timer fires once; the 60 ms below would hold a dozen ticks of
    // 5 ms.
    DispatchTimer oneShot(main, 5ms, std::nullopt, [&] { ++once; });
    oneShot.resume();
    main->pumpFor(60ms);
    EXPECT_EQ(once, 1);

    int cancelled = 0;
    DispatchTimer timer(main, 0ms, 5ms, [&] { ++cancelled; });
    timer.resume();
    // With a delay of 0 a tick may already be due or posted when cancel runs, and it must still
    // not reach the handler. The resume that follows must not revive the timer.
    timer.cancel();
    timer.resume();
    main->pumpFor(40ms);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(timer.isCancelled());
}

TEST(DispatchTimer, DestroyedTimerNeverFiresAndMayDieInItsHandler)
{
    auto main = std::make_shared<ManualQueue>();
    int fired = 0;
    {
        DispatchTimer timer(main, 0ms, 5ms, [&] { ++fired; });
        timer.resume();
    }
    main->pumpFor(30ms);
    EXPECT_EQ(fired, 0);

    std::unique_ptr<DispatchTimer> self;
    self = std::make_unique<DispatchTimer>(main, 0ms, 5ms, [&] {
        // Counted before the reset, because destroying the timer may destroy this handler and its
        // captures with it.
        ++fired;
        self.reset();
    });
    self->resume();
    main->pumpFor(30ms);
    EXPECT_EQ(fired, 1);
}
