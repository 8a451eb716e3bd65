#include "Storage/PreparedWrites.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fleet {
namespace {

std::vector<std::shared_ptr<SerialQueue>> helperQueues(std::size_t count)
{
    std::vector<std::shared_ptr<SerialQueue>> queues;
    for (std::size_t helper = 0; helper < count; ++helper)
        queues.push_back(std::make_shared<SerialQueue>("test.preparation." + std::to_string(helper)));
    return queues;
}

// A write that tells the entry it was built for.
struct EntryWrite {
    std::size_t index;
    void operator()(Transaction&) const {}
};

// Builds such writes and counts how often each entry was built.
struct Builds {
    explicit Builds(std::size_t count) : calls(count) {}

    std::function<PreparedWrite(std::size_t)> builder()
    {
        return [this](std::size_t index) -> PreparedWrite {
            ++calls[index];
            return EntryWrite{index};
        };
    }
    static std::size_t entryOf(const PreparedWrite& write)
    {
        const auto* entry = write.target<EntryWrite>();
        return entry ? entry->index : static_cast<std::size_t>(-1);
    }

    std::vector<std::atomic<int>> calls;
};

// Whatever the helpers do, the writer gets each entry's own write, built once, in entry order.
TEST(PreparedWritesTest, EveryEntryIsBuiltOnceAndTakenInOrderWithAnyNumberOfHelpers)
{
    const std::size_t chunk = PreparedWrites::chunkSize;
    for (std::size_t helpers : {0u, 1u, 3u}) {
        auto queues = helperQueues(helpers);
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1, 10 * chunk + 3}) {
            Builds builds(count);
            {
                PreparedWrites writes(count, builds.builder(), queues);
                for (std::size_t index = 0; index < count; ++index)
                    ASSERT_EQ(Builds::entryOf(writes.take(index)), index) << helpers << " helpers, " << count;
            }
            for (std::size_t index = 0; index < count; ++index)
                EXPECT_EQ(builds.calls[index].load(), 1) << helpers << " helpers, " << count << " entries, " << index;
        }
    }
}

// A helper stuck on other work never holds the writer up: the writer builds what nobody took.
TEST(PreparedWritesTest, TheWriterBuildsTheChunksThatABusyHelperNeverTook)
{
    auto queues = helperQueues(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    queues[0]->async([released] { released.wait(); });

    const std::size_t count = 5 * PreparedWrites::chunkSize;
    Builds builds(count);
    {
        PreparedWrites writes(count, builds.builder(), queues);
        for (std::size_t index = 0; index < count; ++index)
            ASSERT_EQ(Builds::entryOf(writes.take(index)), index);
    }
    release.set_value();
    queues[0]->sync([] {});
    for (std::size_t index = 0; index < count; ++index)
        EXPECT_EQ(builds.calls[index].load(), 1) << index;
}

// A build that throws fails the take of its chunk, not those before it; once the writes are
// destroyed nothing is built any more, so that a failed transaction leaves no helper reading
// its entries.
TEST(PreparedWritesTest, AFailedBuildFailsItsChunkAndNothingIsBuiltAfterTheWritesAreGone)
{
    const std::size_t chunk = PreparedWrites::chunkSize;
    for (std::size_t helpers : {0u, 3u}) {
        auto queues = helperQueues(helpers);
        const std::size_t count = 20 * chunk;
        std::vector<std::atomic<int>> calls(count);
        std::atomic<bool> gone{false};
        std::atomic<int> builtAfter{0};
        auto build = [&](std::size_t index) -> PreparedWrite {
            if (gone)
                ++builtAfter;
            ++calls[index];
            if (index == chunk + 5)
                throw std::runtime_error("unreadable");
            return [](Transaction&) {};
        };
        {
            PreparedWrites writes(count, build, queues);
            for (std::size_t index = 0; index < chunk; ++index)
                EXPECT_TRUE(writes.take(index)) << index;
            EXPECT_THROW(writes.take(chunk), std::runtime_error);
        }
        gone = true;
        for (auto& queue : queues)
            queue->sync([] {});
        EXPECT_EQ(builtAfter.load(), 0) << helpers << " helpers";
        for (std::size_t index = 0; index < count; ++index)
            EXPECT_LE(calls[index].load(), 1) << index;
    }
}

TEST(PreparedWritesTest, AMachineKeepsACoreForTheWriterAndHasAtMostThreeHelpers)
{
    const std::vector<std::pair<unsigned, std::size_t>> cases = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {15, 3}};
    for (const auto& [cores, helpers] : cases)
        EXPECT_EQ(PreparedWrites::helpersFor(cores), helpers) << cores << " cores";

    // A thread pinned to one processor counts only that one, whatever the machine has.
    std::thread([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
        EXPECT_EQ(PreparedWrites::availableCores(), 1u);
    }).join();
    EXPECT_GE(PreparedWrites::availableCores(), 1u);
}

} // namespace
} // namespace fleet
