#pragma once

#include "Monitoring/MonitoringManager.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/ManualQueue.hpp"
#include "Session/Session.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "server/Eventually.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fleet::test {

using namespace std::chrono_literals;

// The real transport against the loopback server, a real store in a temporary folder and the
// monitoring service between them. Item class 1 is a unit, 2 a user, 3 a resource.
class MonitoringFixture : public NetworkFixture {
protected:
    MonitoringFixture()
        : main(std::make_shared<ManualQueue>()),
          actions(std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid-42"), performer)),
          timerQueue(std::make_shared<SerialQueue>("poll timer"))
    {
        session.setSessionId("sid-42");
        session.setServerTime(777);
        storage = DataStorage::create(storeFolder.path());
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::unit}, {2, ItemTypes::user}, {3, ItemTypes::resource}};
        });
        server.script("events/check_updates", {ScriptedReply::json(Json::object())});
    }

    ~MonitoringFixture() override
    {
        if (manager)
            manager->stopMonitoring();
        manager.reset();
    }

    std::shared_ptr<MonitoringManager> makeManager(double pollInterval = 10)
    {
        MonitoringDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.setServerTime = [this](double time) { session.setServerTime(time); };
        dependencies.timerQueue = timerQueue;
        dependencies.pollInterval = pollInterval;
        dependencies.preferredLanguages = [this] { return languages; };
        dependencies.timeZoneValue = [] { return std::int64_t{10800}; };
        dependencies.screenScale = 2;
        dependencies.storeMessageEvents = [this](std::vector<EventUpdate> events) {
            std::lock_guard lock(mutex);
            for (auto& event : events)
                messageEvents.push_back(std::move(event));
        };
        dependencies.movedUnitsLookup = lookup;
        manager = MonitoringManager::make(std::move(dependencies));
        return manager;
    }

    void storeItems(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }

    // Waits until the store's queue ran what was posted to it so far.
    void settleStore()
    {
        Received<bool> done;
        storage->performOnIOQueue([&](auto) { done.add(true); });
        done.waitFor(1);
    }

    // Starts the session of `user` over a batch whose four calls all succeed; waits for its end.
    void startSignedInSession(const User& user)
    {
        server.script("core/batch", {ScriptedReply::json(
                                        Json::array({Json::array(), Json::array(), Json::array(), Json::object()}))});
        Received<bool> started;
        manager->startSession(user, [&] { started.add(true); });
        ASSERT_EQ(started.waitFor(1).size(), 1u);
    }

    std::size_t polls() const { return server.requests("avl_evts").size(); }

    std::shared_ptr<ManualQueue> main;
    Session session;
    TemporaryFolder storeFolder;
    std::shared_ptr<ActionFactory> actions;
    // Where the poll timer fires: a test that drives the ticks itself puts a manual queue here.
    std::shared_ptr<DispatchQueue> timerQueue;
    std::shared_ptr<DataStorage> storage;
    std::vector<std::string> languages{"pt-BR", "en-US"};
    std::shared_ptr<MovedUnitsLookup> lookup;
    std::shared_ptr<MonitoringManager> manager;

    std::mutex mutex;
    std::vector<EventUpdate> messageEvents;
};

} // namespace fleet::test
