/*
 * Exercises the observer list of a subject and its postings: calling order, duplicates, released
 * observers, changes made from inside a callback and postings from several threads. The tests own
 * the observers through shared pointers and the subject does not keep them alive, so dropping the
 * last pointer leaves a dead entry behind. Recorder notes what it receives and can run a callback,
 * while Counting only counts and serves the threaded test.
 */
#include "Models/Subject.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace fleet;

namespace {

class Recorder : public Observer {
public:
    // Several recorders can share one call list, where the tag tells who was called. The list is
    // borrowed and must outlive the recorder; without one, just the count and the last kind are
    // kept.
    explicit Recorder(std::vector<int>* calls = nullptr, int tag = 0) : calls_(calls), tag_(tag) {}
    void update(const ObsNotification& notification) override
    {
        ++count;
        last = notification.type;
        if (calls_)
            calls_->push_back(tag_);
        // The callback runs after the bookkeeping, so a call is counted even if the callback
        // removes this observer.
        if (onUpdate)
            onUpdate(notification);
    }
    int count = 0;
    std::optional<ObsNotificationTypes> last;
    std::function<void(const ObsNotification&)> onUpdate;

private:
    std::vector<int>* calls_;
    int tag_;
};

// Posting threads call this at the same time, which the plain counter in Recorder could not take
// without a data race.
class Counting : public Observer {
public:
    void update(const ObsNotification&) override { ++count; }
    std::atomic<int> count{0};
};

const ObsNotification serverTime{ObsNotificationTypes::didUpdateServerTime, {}};

} // namespace

TEST(Subject, HoldsEachObserverOnceAndCallsInOrder)
{
    Subject subject;
    // Posting to a subject without observers has to pass without effect.
    subject.notifyObservers(serverTime);

    std::vector<int> calls;
    auto first = std::make_shared<Recorder>(&calls, 1);
    auto second = std::make_shared<Recorder>(&calls, 2);
    // The first observer appears twice in one call and the second is added again in the next, yet
    // two entries remain, in the order of their first registration.
    subject.addObservers({first, second, first});
    subject.addObservers({second});
    EXPECT_EQ(subject.observers().size(), 2u);
    subject.notifyObservers(serverTime);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(first->last, ObsNotificationTypes::didUpdateServerTime);

    subject.removeObserver(first.get());
    subject.notifyObservers(serverTime);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
    subject.removeAllObservers();
    subject.notifyObservers(serverTime);
    // The second observer was reached by the posting to both and by the one after the first was
    // removed, but not by the one after the list was cleared.
    EXPECT_EQ(second->count, 2);
}

TEST(Subject, ReleasedObserversAreSkippedThenPruned)
{
    Subject subject;
    auto kept = std::make_shared<Recorder>();
    auto released = std::make_shared<Recorder>();
    subject.addObservers({released, kept});
    // This was the last owner, so the observer is destroyed while its entry is still in the list.
    released.reset();
    subject.notifyObservers(serverTime);
    EXPECT_EQ(kept->count, 1);
    EXPECT_EQ(subject.observers().size(), 2u) << "a posting leaves the dead entry in place";

    // Removing an observer that is not in the list still cleans it, taking the size from 2 to 1.
    Recorder neverRegistered;
    subject.removeObserver(&neverRegistered);
    EXPECT_EQ(subject.observers().size(), 1u) << "any removal prunes released observers";
}

TEST(Subject, PayloadsAndKindsByName)
{
    Subject subject;
    auto observer = std::make_shared<Recorder>();
    // The starting 99 proves that the empty payload really arrived, since the list would otherwise
    // not become empty.
    std::vector<std::int64_t> received{99};
    // The cast throws unless the payload has exactly this type, so sender and receiver must agree
    // on the integer width too.
    observer->onUpdate = [&](const ObsNotification& n) { received = std::any_cast<std::vector<std::int64_t>>(n.data); };
    subject.addObservers({observer});
    subject.notifyObservers({ObsNotificationTypes::didUpdateUnitsList, std::vector<std::int64_t>{}});
    EXPECT_TRUE(received.empty());
    subject.notifyObservers({ObsNotificationTypes::didUpdateUnitsList, std::vector<std::int64_t>{5, 6}});
    EXPECT_EQ(received, (std::vector<std::int64_t>{5, 6}));

    EXPECT_EQ(fromRawValue<ObsNotificationTypes>("didUpdateNotificationPermision"),
              ObsNotificationTypes::didUpdateNotificationPermision);
    EXPECT_EQ(fromRawValue<ObsNotificationTypes>("didUpdateNotificationPermission"), std::nullopt);
    // Pins the number of this kind, so adding or moving a kind ahead of it fails here.
    EXPECT_EQ(static_cast<int>(ObsNotificationTypes::didChangeVideoSettings), 15);
}

TEST(Subject, ObserversMayChangeTheListFromInsideUpdate)
{
    Subject subject;
    auto late = std::make_shared<Recorder>();
    auto changer = std::make_shared<Recorder>();
    // The first posting calls just the changer, which adds the late observer and takes itself out.
    // The second calls just the late one, so each ends with a count of 1. A subject that held a
    // non-recursive lock while calling observers would get stuck here.
    changer->onUpdate = [&](const ObsNotification&) {
        subject.addObservers({late});
        subject.removeObserver(changer.get());
    };
    subject.addObservers({changer});
    subject.notifyObservers(serverTime);
    subject.notifyObservers(serverTime);
    EXPECT_EQ(changer->count, 1);
    EXPECT_EQ(late->count, 1);
}

TEST(Subject, PostingFromManyThreadsLosesNothing)
{
    Subject subject;
    auto observer = std::make_shared<Counting>();
    subject.addObservers({observer});
    constexpr int threads = 8;
    constexpr int postings = 2000;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < postings; ++i)
                subject.notifyObservers(serverTime);
        });
    // Registrations race the postings and must neither block them nor lose the observer.
    std::vector<std::shared_ptr<Counting>> churn;
    for (int i = 0; i < 200; ++i) {
        // The vector keeps these observers alive, so each one leaves the list through its own
        // removal and not by being pruned as released.
        churn.push_back(std::make_shared<Counting>());
        subject.addObservers({churn.back()});
        subject.removeObserver(churn.back().get());
    }
    for (auto& poster : posters)
        poster.join();
    // The count is read after the threads have been joined and must be 8 times 2000, or 16000.
    // Observers that came and went in between must not have cost a single call.
    EXPECT_EQ(observer->count, threads * postings);
    EXPECT_EQ(subject.observers().size(), 1u);
}

TEST(GlobalObserver, IsOneSharedSubject)
{
    EXPECT_EQ(&GlobalObserver::shared(), &GlobalObserver::shared());
    auto observer = std::make_shared<Recorder>();
    GlobalObserver::shared().addObservers({observer});
    GlobalObserver::shared().notifyObservers({ObsNotificationTypes::didChangeVideoSettings, {}});
    EXPECT_EQ(observer->last, ObsNotificationTypes::didChangeVideoSettings);
    // The shared subject outlives this test, so the observer is taken out to leave no entry for
    // later tests.
    GlobalObserver::shared().removeObserver(observer.get());
}
