#pragma once

#include "Platform/ConfigManager.hpp"
#include "Base/Signal.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/ManualQueue.hpp"
#include "Session/Session.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "Units/MonitoredListsProvider.hpp"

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

// Stands in for live monitoring's list operations, which the monitored-lists issue builds:
// it holds the type, user and ids, records what the lists ask and announces on request.
class ScriptedMonitoredLists final : public MonitoredListsProvider {
public:
    std::optional<MonitoringListType> type() const override
    {
        std::lock_guard lock(mutex);
        return type_;
    }
    void setType(MonitoringListType type) override
    {
        std::lock_guard lock(mutex);
        type_ = type;
    }
    std::optional<User> user() const override
    {
        std::lock_guard lock(mutex);
        return user_;
    }
    std::set<std::int64_t> monitoredUnitIds() const override
    {
        std::lock_guard lock(mutex);
        return unitIds_;
    }
    std::set<std::int64_t> monitoredGroupIds() const override
    {
        std::lock_guard lock(mutex);
        return groupIds_;
    }
    void switchListType(MonitoringListType type, std::function<void()> completion) override
    {
        {
            std::lock_guard lock(mutex);
            switches.push_back(type);
            if (user_)
                type_ = type;
        }
        completion();
    }
    void setMonitoredItems(std::set<std::int64_t> unitIds, std::set<std::int64_t> groupIds, std::function<void()> completion) override
    {
        {
            std::lock_guard lock(mutex);
            subscriptions.push_back({unitIds, groupIds});
            unitIds_ = std::move(unitIds);
            groupIds_ = std::move(groupIds);
        }
        completion();
    }
    ObservationToken observeUnitsList(std::function<void(const std::vector<std::int64_t>&)> slot) override
    {
        return unitsList.connect(std::move(slot));
    }
    ObservationToken observeGroupsList(std::function<void(const std::vector<std::int64_t>&)> slot) override
    {
        return groupsList.connect(std::move(slot));
    }
    ObservationToken observeStopMonitoring(std::function<void()> slot) override { return stop.connect(std::move(slot)); }

    void set(std::optional<User> user, std::set<std::int64_t> unitIds, std::set<std::int64_t> groupIds = {})
    {
        std::lock_guard lock(mutex);
        user_ = std::move(user);
        unitIds_ = std::move(unitIds);
        groupIds_ = std::move(groupIds);
    }
    void announceUnits(std::set<std::int64_t> ids)
    {
        {
            std::lock_guard lock(mutex);
            unitIds_ = ids;
        }
        unitsList.emit(std::vector<std::int64_t>(ids.begin(), ids.end()));
    }
    void announceGroups(std::set<std::int64_t> ids)
    {
        {
            std::lock_guard lock(mutex);
            groupIds_ = ids;
        }
        groupsList.emit(std::vector<std::int64_t>(ids.begin(), ids.end()));
    }

    mutable std::mutex mutex;
    std::vector<MonitoringListType> switches;
    std::vector<std::pair<std::set<std::int64_t>, std::set<std::int64_t>>> subscriptions;
    Signal<std::vector<std::int64_t>> unitsList;
    Signal<std::vector<std::int64_t>> groupsList;
    Signal<> stop;

private:
    std::optional<MonitoringListType> type_;
    std::optional<User> user_;
    std::set<std::int64_t> unitIds_;
    std::set<std::int64_t> groupIds_;
};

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
          actions(std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid-units"), performer)), lists(std::make_shared<ScriptedMonitoredLists>())
    {
        storage = DataStorage::create(storeFolder.path());
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}, {2, ItemTypes::user}, {3, ItemTypes::resource}, {4, ItemTypes::unitGroup}};
        });
    }

    void storeItems(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    static ItemUpdate unit(std::int64_t id, std::string name) { return {id, Json{{"nm", std::move(name)}, {"cls", 1}}}; }
    static ItemUpdate group(std::int64_t id, std::string name, std::vector<std::int64_t> units = {})
    {
        return {id, Json{{"nm", std::move(name)}, {"cls", 4}, {"u", units}}};
    }
    static ItemUpdate removed(std::int64_t id) { return {id, std::nullopt}; }

    std::shared_ptr<ManualQueue> main;
    TemporaryFolder storeFolder;
    std::shared_ptr<ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<ScriptedMonitoredLists> lists;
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
