#pragma once

#include "FleetServer.hpp"

#include "Monitoring/MonitoringManager.hpp"
#include "Monitoring/UnitPlaceLookup.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "server/Eventually.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fleet::test {

using namespace std::chrono_literals;

// The simulated fleet's first unit.
inline constexpr std::int64_t u0 = sim::FleetModel::firstUnitId;

inline sim::ServerOptions simulatedFleet(int units = 50, int monitored = 50)
{
    sim::ServerOptions options;
    options.fleet.units = units;
    options.fleet.monitored = monitored;
    options.manualClock = true;
    return options;
}

// A session of the simulated platform over real HTTP, a real store in a temporary folder, and
// the services of live monitoring between them, as the app builds them.
class SimulatedFleetFixture : public NetworkFixture {
protected:
    explicit SimulatedFleetFixture(sim::ServerOptions options = simulatedFleet())
        : sim(std::move(options)), main(std::make_shared<ManualQueue>())
    {
        newSession();
        storage = DataStorage::create(storeFolder.path());
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::user}, {2, ItemTypes::unit}, {3, ItemTypes::resource}, {17, ItemTypes::unitGroup}};
        });
    }

    ~SimulatedFleetFixture() override
    {
        if (manager)
            manager->stopMonitoring();
        manager.reset();
        // The client's connections close before the server stops, which then need not wait for them.
        actions.reset();
        performer.reset();
        http.reset();
    }

    // Signs in to the server again: a session with nothing subscribed yet. Make the services after.
    void newSession()
    {
        Completion login;
        ActionFactory(FixedRequestContext::make(sim.baseUrl()), performer)
            .makeAction("token/login", Json{{"token", "fleet-sim-demo-token"}, {"appName", "test"}}, login.handler())
            ->execute();
        const auto reply = login.wait();
        ASSERT_TRUE(reply.valueIf());
        sid = reply.value().value("eid", "");
        ASSERT_FALSE(sid.empty());
        actions = std::make_shared<ActionFactory>(FixedRequestContext::make(sim.baseUrl(), sid), performer);
        sim.clearRequests();
    }

    std::shared_ptr<UnitPlaceLookup> makeLookup(std::optional<std::string> addressFormat = std::nullopt)
    {
        UnitPlaceLookupDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.geocoder = [this, addressFormat] {
            return GeocoderSettings{sim.baseUrl() + "/gis", sim::FleetModel::userId, addressFormat};
        };
        return UnitPlaceLookup::make(std::move(dependencies));
    }

    std::shared_ptr<MonitoringManager> makeManager(std::shared_ptr<MovedUnitsLookup> lookup = nullptr)
    {
        MonitoringDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.timerQueue = std::make_shared<SerialQueue>("poll timer");
        dependencies.preferredLanguages = [] { return std::vector<std::string>{"en-GB"}; };
        dependencies.movedUnitsLookup = std::move(lookup);
        manager = MonitoringManager::make(std::move(dependencies));
        unitsToken = manager->observeUnitsList([this](const std::vector<std::int64_t>& ids) {
            std::lock_guard lock(mutex);
            unitAnnouncements.emplace_back(ids.begin(), ids.end());
        });
        groupsToken = manager->observeGroupsList([this](const std::vector<std::int64_t>& ids) {
            std::lock_guard lock(mutex);
            groupAnnouncements.emplace_back(ids.begin(), ids.end());
        });
        return manager;
    }

    // The user as the server has it, with these custom properties instead of its own.
    static User user(std::map<std::string, std::string> customProps)
    {
        User user(sim::FleetModel::userId);
        user.name = "demo";
        user.bact = sim::FleetModel::resourceId;
        user.customProps = std::move(customProps);
        return user;
    }

    // Signs the session in through the manager: the session batch, then the sign-in batch
    // with the saved list; waits for both. The list kind is left unset with none.
    void signIn(const User& signedIn, std::optional<MonitoringListType> type = MonitoringListType::units)
    {
        manager->setType(type);
        // Flags the completions may still set after a failed wait, so they outlive this call.
        auto started = std::make_shared<std::atomic<bool>>(false);
        manager->startSession(signedIn, [started] { *started = true; });
        ASSERT_TRUE(eventually([&] { return started->load(); }, 30s));
        auto listed = std::make_shared<std::atomic<bool>>(false);
        manager->startInitialMonitoring([listed] { *listed = true; });
        ASSERT_TRUE(eventually([&] { return listed->load(); }, 30s));
    }

    // The units the server subscribes with the monitored flags, and those it detects trips of.
    std::set<std::int64_t> serverMonitored() const
    {
        std::set<std::int64_t> ids;
        for (const auto& [id, flags] : sim.subscribedFlags(sid))
            if (id >= sim::FleetModel::firstUnitId && (flags & 0x200633) == 0x200633)
                ids.insert(id);
        return ids;
    }
    // Waits until the manager's units, the server's subscription and its trip detection agree.
    bool agreeWithServer() const
    {
        return eventually([&] {
            const auto monitored = manager->monitoredUnitIds();
            return serverMonitored() == monitored && sim.detectedUnits(sid) == monitored;
        });
    }

    std::vector<std::set<std::int64_t>> unitsAnnounced()
    {
        std::lock_guard lock(mutex);
        return unitAnnouncements;
    }
    std::vector<std::set<std::int64_t>> groupsAnnounced()
    {
        std::lock_guard lock(mutex);
        return groupAnnouncements;
    }

    static std::set<std::int64_t> unitRange(int from, int count)
    {
        std::set<std::int64_t> ids;
        for (int i = 0; i < count; ++i)
            ids.insert(sim::FleetModel::firstUnitId + from + i);
        return ids;
    }

    sim::FleetServer sim;
    std::shared_ptr<ManualQueue> main;
    std::string sid;
    TemporaryFolder storeFolder;
    std::shared_ptr<ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<MonitoringManager> manager;
    ObservationToken unitsToken, groupsToken;

    std::mutex mutex;
    std::vector<std::set<std::int64_t>> unitAnnouncements;
    std::vector<std::set<std::int64_t>> groupAnnouncements;
};

} // namespace fleet::test
