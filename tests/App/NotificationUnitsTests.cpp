// The notifications list's units over a real main store file: one read after the search, and
// changes told only when a name, an icon or the set of units changed.
#include "App/StoredNotificationUnits.hpp"

#include "Network/ItemUpdate.hpp"
#include "Session/SessionTestSupport.hpp"
#include "Storage/DataStorage.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace fleet {
namespace {

// The search, as the units edit manager's load would end after writing what it found.
class StoringSearch final : public ItemsManagerProtocol {
public:
    explicit StoringSearch(std::shared_ptr<DataStorage> storage) : storage_(std::move(storage)) {}
    void observeStoredItems(std::function<void(std::vector<EditInfo>, bool)>) override {}
    void loadItems(ItemsLoadCompletion completion) override
    {
        ++searches;
        // The completion waits for the store's answer to this write, so whoever reads after the
        // search ends can already find unit 12. It ends without an error whether or not the write
        // was committed.
        storage_->applyItemUpdates({{12, Json{{"cls", 2}, {"nm", "Found by the search"}}}},
                                   [completion = std::move(completion)](bool) { completion(std::nullopt); });
    }
    void loadExtendedItems(ItemsLoadCompletion) override {}
    void saveMonitoredItems(bool, std::vector<std::int64_t>, ListSaveCompletion) override {}
    std::vector<std::int64_t> savedItemIds(bool) const override { return {}; }
    int searches = 0;

private:
    std::shared_ptr<DataStorage> storage_;
};

// What a handler was given, waited for on the test's thread.
class UnitsHeard {
public:
    void add(std::string text)
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(std::move(text));
        changed_.notify_all();
    }
    // Returns a copy of everything heard so far once there are at least count texts. After 20
    // seconds it returns what there is, possibly fewer, so a missing call shows up as a failed
    // expectation rather than a hang. A count of 0 is met at once and gives a snapshot.
    std::vector<std::string> waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return texts_.size() >= count; });
        return texts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

std::string describeUnits(const NotificationUnitMap& units)
{
    // Sorting by id keeps the text independent of the map's own order, so the tests can compare
    // whole strings. A unit without an icon address gives just its id and name, as in "11 Truck
    // 11".
    std::vector<std::pair<std::int64_t, NotificationUnit>> sorted(units.begin(), units.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [id, unit] : sorted)
        text += (text.empty() ? "" : ", ") + std::to_string(id) + " " + unit.name +
                (unit.image && unit.image->uri ? " " + *unit.image->uri : "");
    return text;
}

TEST(NotificationUnitsTest, ANameIconOrNewUnitIsToldAndAMoveIsNot)
{
    test::SessionFolder folder;
    auto storage = DataStorage::create(folder.path);
    // Items written with "cls" 2 are units under this map.
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{2, ItemTypes::unit}}; });
    UnitsHeard writes;
    std::size_t written = 0;
    auto apply = [&](std::vector<ItemUpdate> updates) {
        storage->applyItemUpdates(std::move(updates), [&](bool committed) { writes.add(committed ? "ok" : "failed"); });
        // Raising the count first makes this wait for the answer to this very write: the third
        // write waits for three answers, and back() is then its own. A write made outside this
        // helper must raise the same counter, or later waits would end one answer early.
        EXPECT_EQ(writes.waitFor(++written).back(), "ok");
    };
    apply({{10, Json{{"cls", 2}, {"nm", "Truck 10"}, {"uri", "/avl_item_image/10/64/a.png"}, {"ugi", 1}}},
           {11, Json{{"cls", 2}, {"nm", "Truck 11"}}}});
    auto search = std::make_shared<StoringSearch>(storage);
    auto units = std::make_shared<StoredNotificationUnits>(storage, search);

    UnitsHeard refreshed;
    units->refresh([&](auto map) { refreshed.add(describeUnits(*map)); });
    // Unit 12 was never written by the test itself, so its presence shows that the read came after
    // the search's write.
    EXPECT_EQ(refreshed.waitFor(1).front(),
              "10 Truck 10 /avl_item_image/10/64/a.png, 11 Truck 11, 12 Found by the search");
    EXPECT_EQ(search->searches, 1);

    UnitsHeard told;
    auto token = units->observe([&](auto map) { told.add(describeUnits(*map)); });
    // The current units are told on observing, so later changes count from the second text.
    ASSERT_EQ(told.waitFor(1).size(), 1u);
    // Units that move change nothing the list shows.
    const Json position{{"t", 1700000000}, {"x", 30.5}, {"y", 50.4}, {"z", 0}, {"s", 10}, {"c", 0}, {"sc", 9}};
    storage->applyEventUpdates({{10, EventUpdateType::update, Json{{"pos", position}}},
                                {11, EventUpdateType::update, Json{{"pos", position}}}},
                               [&](bool committed) { writes.add(committed ? "ok" : "failed"); });
    // The move is committed before the rename begins. Had it been told, its text would come ahead
    // of the rename's and fail the check of at(1) below.
    EXPECT_EQ(writes.waitFor(++written).back(), "ok");
    apply({{11, Json{{"nm", "Truck eleven"}}}});
    EXPECT_EQ(told.waitFor(2).at(1),
              "10 Truck 10 /avl_item_image/10/64/a.png, 11 Truck eleven, 12 Found by the search");
    apply({{13, Json{{"cls", 2}, {"nm", "New"}}}});
    EXPECT_EQ(told.waitFor(3).size(), 3u);
    EXPECT_EQ(told.waitFor(0).size(), 3u) << "the move was not told";

    // Released, nothing more is told.
    token = {};
    apply({{13, Json{{"nm", "Renamed"}}}});
    // A call that should not come cannot be waited for, so a late one gets 100 ms to arrive before
    // the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(told.waitFor(0).size(), 3u);
}

} // namespace
} // namespace fleet
