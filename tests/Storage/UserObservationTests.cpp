#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/UserObservation.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <future>

namespace fleet {
namespace {

using test::Received;

// The signed-in user in a real store file, observed as the session and the monitoring
// service observe it. A control observer, started after the one under test, receives each
// change after it, so once the control has a change the observer under test has had its
// chance at it too.
class UserObservationTest : public ::testing::Test {
protected:
    UserObservationTest() : storage(DataStorage::create(folder.path()))
    {
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{3, ItemTypes::user}}; });
        EXPECT_TRUE(test::committed([&](WriteCompletion done) {
            storage->applyItemUpdates({{42, Json{{"cls", 3}, {"nm", "dispatcher"}, {"prp", {{"m_gu", "0"}}}}}}, done);
        }));
    }
    ~UserObservationTest() override
    {
        // Observations end on the thread that delivers them.
        DataStorage::resultThread()->sync([&] {
            observer.reset();
            control.reset();
        });
    }

    std::shared_ptr<UserObserver> recording(Received<ItemChange<User>>& events)
    {
        return makeUserObserver([&events](const ItemChange<User>& change) { events.add(change); });
    }
    void observe(const std::shared_ptr<UserObserver>& who, std::int64_t id = 42)
    {
        observeOnDataStorageThread(*storage, id, {User::Observed::customProps}, who);
    }
    // Changes a custom property and waits until the control observer has seen it.
    void changeAndWaitForControl(const std::string& value)
    {
        const auto before = controlEvents.values().size();
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->updateItem(42, {{"m_gu", value}}, done); }));
        ASSERT_EQ(controlEvents.waitFor(before + 1).size(), before + 1);
    }
    void startControl()
    {
        control = recording(controlEvents);
        observe(control);
        ASSERT_EQ(controlEvents.waitFor(1).size(), 1u);
    }
    static std::size_t changes(const std::vector<ItemChange<User>>& events)
    {
        return std::count_if(events.begin(), events.end(),
                             [](const auto& event) { return event.kind == ItemChange<User>::Kind::change; });
    }

    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage;
    Received<ItemChange<User>> events, controlEvents;
    std::shared_ptr<UserObserver> observer, control;
};

TEST_F(UserObservationTest, DeliversTheUserThenItsChangesOnTheResultThread)
{
    std::thread::id resultThread;
    DataStorage::resultThread()->sync([&] { resultThread = std::this_thread::get_id(); });
    std::vector<std::thread::id> threads;
    std::mutex mutex;
    observer = makeUserObserver([&](const ItemChange<User>& change) {
        {
            std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
        }
        events.add(change);
    });
    observe(observer);
    auto first = events.waitFor(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, ItemChange<User>::Kind::initial);
    EXPECT_EQ(first[0].value->name, "dispatcher");
    EXPECT_TRUE(observer->isObservingUser());

    ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->updateItem(42, {{"m_gu", "1"}}, done); }));
    auto all = events.waitFor(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].keys, std::vector<User::Observed>{User::Observed::customProps});
    EXPECT_EQ(all[1].value->customProps.at("m_gu"), "1");
    std::lock_guard lock(mutex);
    EXPECT_EQ(threads, std::vector<std::thread::id>(2, resultThread));
}

TEST_F(UserObservationTest, ASecondCallLeavesOnlyTheSecondObservationRunning)
{
    observer = recording(events);
    observe(observer);
    observe(observer);
    ASSERT_EQ(events.waitFor(2).size(), 2u);
    startControl();

    changeAndWaitForControl("1");
    changeAndWaitForControl("0");
    // Each change once: the first observation ended when the second took its place.
    EXPECT_EQ(changes(events.values()), 2u);

    observer->stopObservingUser();
    EXPECT_FALSE(observer->isObservingUser());
    changeAndWaitForControl("1");
    EXPECT_EQ(changes(events.values()), 2u);
}

TEST_F(UserObservationTest, AnObserverGoneBeforeTheRegistrationGetsNothing)
{
    // The result thread is held up, so the registration waits behind the release.
    std::promise<void> release;
    DataStorage::resultThread()->async([gate = release.get_future().share()] { gate.wait(); });
    {
        auto shortLived = recording(events);
        observe(shortLived);
    }
    release.set_value();
    startControl();
    changeAndWaitForControl("1");
    EXPECT_TRUE(events.values().empty());
}

TEST_F(UserObservationTest, AUserTheStoreDoesNotHoldLeavesNoTokenAndSendsNothing)
{
    observer = recording(events);
    observe(observer);
    ASSERT_EQ(events.waitFor(1).size(), 1u);
    ASSERT_TRUE(observer->isObservingUser());

    // Another user, unknown to the store, replaces the observation with none.
    observe(observer, 99);
    startControl();
    EXPECT_FALSE(observer->isObservingUser());
    changeAndWaitForControl("1");
    EXPECT_EQ(events.values().size(), 1u);
}

} // namespace
} // namespace fleet
