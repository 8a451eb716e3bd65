#pragma once

#include "Base/Signal.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Monitoring/MonitoringManager.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/SerialQueue.hpp"
#include "Session/Session.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "server/Eventually.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#pragma push_macro("emit")
#undef emit

namespace fleet::test {

using namespace std::chrono_literals;

// What the platform answers to the calls the monitored list sends, for any ids: every unit of
// a "col" subscription is accepted (with no data of its own), registrations and property
// writes succeed. Calls a test scripts itself are answered by the script.
inline Json platformReply(const std::string& svc, const Json& params)
{
    if (svc == "core/batch") {
        Json replies = Json::array();
        for (const auto& call : params.value("params", Json::array()))
            replies.push_back(platformReply(call.value("svc", ""), call.value("params", Json::object())));
        return replies;
    }
    if (svc == "core/update_data_flags") {
        Json items = Json::array();
        for (const auto& spec : params.value("spec", Json::array()))
            if (spec.value("type", "") == "col")
                for (const auto& id : spec.at("data"))
                    items.push_back({{"i", id}, {"d", Json::object()}, {"f", spec.at("flags")}});
        return items;
    }
    if (svc == "events/update_units")
        return {{"units", params.value("units", Json::array())}};
    if (svc == "item/update_custom_property")
        return {{"n", params.value("name", "")}, {"v", params.value("value", "")}};
    return Json::object();
}

inline User userWith(std::int64_t id, std::map<std::string, std::string> customProps)
{
    User user(id);
    user.name = "operator";
    user.customProps = std::move(customProps);
    return user;
}

// A real store in a temporary folder, the real transport against the loopback server, a
// main queue the test pumps. Item class 1 is a unit, 2 a user, 3 a resource, 4 a unit group.
class UnitsFixture : public NetworkFixture {
protected:
    UnitsFixture()
        : main(std::make_shared<ManualQueue>()),
          actions(std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid-units"), performer))
    {
        storage = DataStorage::create(storeFolder.path());
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::unit}, {2, ItemTypes::user}, {3, ItemTypes::resource}, {4, ItemTypes::unitGroup}};
        });
        server.setFallback([](const RecordedRequest& request) {
            return ScriptedReply::json(platformReply(request.svc(), request.params));
        });
        MonitoringDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.timerQueue = std::make_shared<SerialQueue>("units poll timer");
        lists = MonitoringManager::make(std::move(dependencies));
        fleet = LiveFleet::make({lists, storage, main});
    }

    ~UnitsFixture() override { lists->stopMonitoring(); }

    void storeItems(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    static ItemUpdate unit(std::int64_t id, std::string name)
    {
        return {id, Json{{"nm", std::move(name)}, {"cls", 1}}};
    }
    static ItemUpdate group(std::int64_t id, std::string name, std::vector<std::int64_t> units = {})
    {
        return {id, Json{{"nm", std::move(name)}, {"cls", 4}, {"u", units}}};
    }
    static ItemUpdate removed(std::int64_t id) { return {id, std::nullopt}; }

    // Signs `user` in to monitoring (the session batch) and makes the server and the manager
    // monitor these units and groups; waits until they do and the live fleet has published them.
    void monitor(const User& user, std::set<std::int64_t> unitIds, std::set<std::int64_t> groupIds = {})
    {
        if (!lists->user() || lists->user()->customProps != user.customProps) {
            Received<bool> started;
            lists->startSession(user, [&] { started.add(true); });
            ASSERT_EQ(started.waitFor(1).size(), 1u);
        }
        const std::vector<std::int64_t> units(unitIds.begin(), unitIds.end());
        const std::vector<std::int64_t> groups(groupIds.begin(), groupIds.end());
        Received<bool> applied;
        lists->setMonitoredItems(std::move(unitIds), std::move(groupIds), [&] { applied.add(true); });
        ASSERT_EQ(applied.waitFor(1).size(), 1u);
        // The fleet reads a new list on the store's thread: a test that starts before it is
        // published would see the list before.
        ASSERT_TRUE(main->pumpUntil(
            [&] {
                const auto snapshot = fleet->snapshot();
                return snapshot->isLoaded() && snapshot->monitoredUnitIds() == units &&
                       snapshot->monitoredGroupIds() == groups;
            },
            Received<bool>::deadline))
            << "the live fleet never published the monitored lists";
        settleFleet();
    }
    // Lets the live fleet read what the store and the monitored lists hold now and publish it.
    void settleFleet()
    {
        for (int hop = 0; hop < 3; ++hop) {
            drain(*DataStorage::resultThread());
            main->pump();
        }
    }
    // The "col" specs of the subscriptions sent with the monitored flags.
    std::vector<std::set<std::int64_t>> subscribed() const
    {
        std::vector<std::set<std::int64_t>> sets;
        for (const auto& batch : server.requests("core/batch"))
            for (const auto& call : batch.params.at("params"))
                if (call.at("svc") == "core/update_data_flags")
                    for (const auto& spec : call.at("params").at("spec"))
                        if (spec.at("flags") == 0x200633 && spec.at("type") == "col")
                            sets.push_back(spec.at("data").get<std::set<std::int64_t>>());
        return sets;
    }

    std::shared_ptr<ManualQueue> main;
    TemporaryFolder storeFolder;
    std::shared_ptr<ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // The real monitored lists, over the loopback server, and the live fleet that follows them.
    std::shared_ptr<MonitoringManager> lists;
    std::shared_ptr<LiveFleet> fleet;
};

template <class T>
std::vector<std::int64_t> idsOf(const std::vector<T>& items)
{
    std::vector<std::int64_t> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

} // namespace fleet::test

#pragma pop_macro("emit")
