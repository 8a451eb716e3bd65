// One change of the received-push store as the notifications list takes it, with 2,000 messages
// of the user and 10,000 units in the main store: from the write of one more message to the
// strip and the rows the presenter asks for, against one read of those units from the store,
// which a list that reads the units again for every change would add each time. Both are
// measured in one run so that their ratio holds.
//
//   notifications_bench [runs]   (21 by default; medians of wall time and of processor time)

#include "App/StoredNotificationUnits.hpp"
#include "BenchUnitData.hpp"
#include "Network/ItemUpdate.hpp"
#include "Notifications/NotificationMessageLoading.hpp"
#include "Notifications/NotificationsInteractor.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/RecordKeys.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>

namespace fleet {
namespace {

using WallClock = std::chrono::steady_clock;

// Unit ids run from 100000 to 109999, the same block for the stored units and for the messages
// that name them.
constexpr int unitCount = 10000;
constexpr int messageCount = 2000;
constexpr std::int64_t userId = 7;
constexpr std::int64_t firstUnit = 100000;

// Counts the processor time of all threads of the process, so work done on the store's and the
// interactor's queues is included while the main thread only waits. With threads running side by
// side it can exceed the wall time.
double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sorts its own copy, so the caller's samples keep their order. Takes the element at size / 2:
// index 10 of 21 values, and the upper of the middle two for an even count. The list must not be
// empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The search has run already: the units are stored.
class StoredSearch final : public ItemsManagerProtocol {
public:
    void observeStoredItems(std::function<void(std::vector<EditInfo>, bool)>) override {}
    // Completes inside the call, so no wait for a search enters the figures.
    void loadItems(ItemsLoadCompletion completion) override { completion(std::nullopt); }
    void loadExtendedItems(ItemsLoadCompletion) override {}
    void saveMonitoredItems(bool, std::vector<std::int64_t>, ListSaveCompletion) override {}
    std::vector<std::int64_t> savedItemIds(bool) const override { return {}; }
};

// Counts the strips; a round waits for the one its write brings.
class CountingOutput final : public NotificationsInteractorOutput {
public:
    // A first load and a later update count alike, so waitFor depends only on how many strips
    // came, not on which kind.
    void didLoadNotificationTypes(std::vector<NotificationTypeInfo>) override { arrived(); }
    void didUpdateNotificationTypes(std::vector<NotificationTypeInfo>) override { arrived(); }
    void dayDidChange() override {}
    void arrived()
    {
        std::lock_guard lock(mutex);
        ++strips;
        changed.notify_all();
    }
    void waitFor(int count)
    {
        // The count is tested under the lock before sleeping, so a strip that came before the wait
        // began is not missed. There is no time limit: if the strip never comes, the run hangs
        // here.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return strips >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int strips = 0;
};

// The rule's name and its nid both come from unit % 12, so the messages spread over at most twelve
// rules: unit 100000 gives 4 and "Rule 4".
Json message(std::int64_t unit, std::int64_t time)
{
    return {{"t", time},
            {"f", 0x14},
            {"tp", "unm"},
            {"p",
             {{"uid", unit},
              {"tm", time},
              {"nf", "Rule " + std::to_string(unit % 12)},
              {"nid", unit % 12},
              {"text", "Unit " + std::to_string(unit) + " went over the speed limit: 97 km/h"},
              {"x", 37.6},
              {"y", 55.7}}}};
}

// Turns a call with a completion into a blocking one. The completion must run exactly once: a
// second call would throw from set_value, and none would block forever. Since it refers to the
// promise on this stack, don't call this from the queue that has to deliver the completion.
template <class Value>
Value waitFor(std::function<void(std::function<void(Value)>)> start)
{
    std::promise<Value> promise;
    auto future = promise.get_future();
    start([&promise](Value value) { promise.set_value(std::move(value)); });
    return future.get();
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    using namespace fleet;
    // Text that is not a number reads as 0 and becomes 1, so the medians always have a sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const auto folder = std::filesystem::temp_directory_path() / ("notifications-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    auto storage = DataStorage::create(folder);
    // Ties class code 2 to units; each record below carries that code in "cls", so the map is set
    // before they are written.
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{2, ItemTypes::unit}}; });
    std::vector<ItemUpdate> units;
    for (int i = 0; i < unitCount; ++i) {
        Json data = bench::unitPollData(firstUnit + i, 1);
        data["cls"] = 2;
        data["nm"] = "Truck " + std::to_string(i);
        data["uri"] = "/avl_item_image/" + std::to_string(firstUnit + i) + "/64/truck.png";
        data["ugi"] = 1;
        units.push_back({firstUnit + i, std::move(data)});
    }
    waitFor<bool>([&](auto done) { storage->applyItemUpdates(std::move(units), done); });

    auto push = std::make_shared<PushStorage>(PushStorage::makeConfiguration(folder));
    const PushRecordContext context{userId, false, "https://fleet.example.org"};
    std::vector<Json> messages;
    // Steps of 7 share no factor with 10,000, so the 2,000 messages name 2,000 different units:
    // message 1429 wraps to offset 3. Times are a minute apart and end at 1700119940, before any
    // measured message.
    for (int i = 0; i < messageCount; ++i)
        messages.push_back(message(firstUnit + (i * 7) % unitCount, 1700000000 + i * 60));
    waitFor<std::vector<XJNotification>>(
        [&](auto done) { push->saveLoadedMessages(std::move(messages), context, done); });

    auto work = std::make_shared<SerialQueue>("notifications.work");
    NotificationsInteractorDependencies dependencies;
    dependencies.store = push;
    dependencies.units = std::make_shared<StoredNotificationUnits>(storage, std::make_shared<StoredSearch>());
    dependencies.loader = std::make_shared<NotificationMessageLoader>(NotificationMessageLoaderDependencies{
        nullptr, push, [](std::int64_t) { return std::nullopt; }, [](std::int64_t) { return std::nullopt; },
        [](std::int64_t, double) {}, work});
    dependencies.session = [&] { return NotificationsSession{userId, 1, context}; };
    // A fixed clock, equal to the time of the first measured message, so every start of the bench
    // sees the same moment.
    dependencies.serverTime = [] { return 1700200000.0; };
    dependencies.localTime = [](double time) { return time; };
    // Neither observer keeps its callback, so no login or clock event can add a strip to the count
    // the rounds rely on.
    dependencies.observeLogin = [](std::function<void()>) { return ObservationToken(); };
    dependencies.observeServerTime = [](std::function<void()>) { return ObservationToken(); };
    dependencies.allTitle = "All";
    dependencies.workQueue = work;
    auto interactor = NotificationsInteractor::make(std::move(dependencies));
    auto output = std::make_shared<CountingOutput>();
    interactor->setOutput(output);
    interactor->loadNotifications();
    // Waits out the first load, so its cost stays outside the first round and the count stands at
    // 1 when the rounds begin.
    output->waitFor(1);

    std::vector<double> changeWall, changeCpu, readWall, readCpu;
    std::size_t rows = 0, read = 0;
    for (int run = 0; run < runs; ++run) {
        // One more message, as a poll brings it, through the store to the strip and the rows.
        auto cpu = processMilliseconds();
        auto wall = WallClock::now();
        std::vector<EventUpdate> events{
            {firstUnit, EventUpdateType::message, message(firstUnit + run % unitCount, 1700200000 + run)}};
        push->saveEventMessages(std::move(events), context);
        // Round 0 waits for the second strip, round 20 for the twenty-second. This relies on each
        // write bringing one strip; an extra one would let a later round stop waiting too early.
        output->waitFor(2 + run);
        rows = waitFor<std::vector<NotificationInfo>>([&](auto done) {
                   interactor->notifications(std::nullopt, done);
               }).size();
        changeWall.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - wall).count());
        changeCpu.push_back(processMilliseconds() - cpu);

        // The same units read from the store once.
        cpu = processMilliseconds();
        wall = WallClock::now();
        // The time includes the hand-over to the completion and back, as the change's time does.
        read = waitFor<std::vector<Unit>>([&](auto done) { storage->getUnits(done); }).size();
        readWall.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - wall).count());
        readCpu.push_back(processMilliseconds() - cpu);
    }

    const double change = median(changeWall), units10k = median(readWall);
    const double changeProcessor = median(changeCpu), unitsProcessor = median(readCpu);
    std::printf("store change with %d messages to the strip and %zu rows: %.2f ms wall, %.2f ms processor\n",
                messageCount, rows, change, changeProcessor);
    std::printf("one read of the %zu stored units:                        %.2f ms wall, %.2f ms processor\n", read,
                units10k, unitsProcessor);
    // The last figure adds one whole read to the change: 10 ms against a read of 40 ms gives a
    // ratio of 0.25, and 1.25 with the read.
    std::printf("ratio (goal <= 0.5): %.3f wall, %.3f processor; reading the units again for each change would make it "
                "%.3f\n",
                change / units10k, changeProcessor / unitsProcessor, (change + units10k) / units10k);

    // The interactor is let go before its store's folder is deleted. A failed deletion is ignored
    // and leaves the exit code alone.
    interactor.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // Only the wall ratio decides the exit code; the processor ratio is just printed.
    return change / units10k <= 0.5 ? 0 : 1;
}
