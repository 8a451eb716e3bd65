#include "LoadingSupport.hpp"

#include "FleetServer.hpp"

#include "AppTexts.hpp"
#include <gtest/gtest.h>

#include <cmath>

using namespace fleet;
using namespace fleet::test;

namespace {

// The loading pipeline against the simulated platform: its own day replies, its unit data,
// geofences and geocoder, over real HTTP.
class SimulatedDayTest : public LoadingTest {
protected:
    SimulatedDayTest() : sim(sim::ServerOptions{})
    {
        useApi(sim.baseUrl(), std::nullopt);
        Completion login;
        factory
            ->makeAction("token/login", Json{{"token", "fleet-sim-demo-token"}, {"appName", "test"}}, login.handler())
            ->execute();
        const auto reply = login.wait();
        sid = reply.value().value("eid", "");
        useApi(sim.baseUrl(), sid);
        session->set([&](HistorySessionValues& values) {
            values.context.serverTime = sim.now();
            values.notificationsInHistory = true;
            values.geocoder.baseUrl = sim.baseUrl();
        });
    }
    // The unit and the account in the local store, as the unit list leaves them.
    void store(std::int64_t id)
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        storage->applyItemUpdates({{id, Json{{"cls", 1}, {"nm", "Unit"}}},
                                   {sim::FleetModel::resourceId, Json{{"cls", 2}, {"nm", "Account"}}}},
                                  [&](bool) {
                                      std::lock_guard lock(mutex);
                                      finished = true;
                                      done.notify_all();
                                  });
        std::unique_lock lock(mutex);
        done.wait_for(lock, std::chrono::seconds(5), [&] { return finished; });
    }

    sim::FleetServer sim;
    std::string sid;
};

} // namespace

TEST_F(SimulatedDayTest, YesterdayOfASimulatedUnit)
{
    ASSERT_FALSE(sid.empty());
    const auto id = sim::FleetModel::firstUnitId;
    store(id);
    const double day = std::floor(sim.now() / 86400) * 86400 - 86400;
    const auto result = load(storage->getUnitSync(id).value(), true, day, day + 86399);

    ASSERT_EQ(result.completions.size(), 1u);
    EXPECT_FALSE(result.completions[0].second)
        << result.completions[0].second->error->localizedDescription(test::appTexts());
    ASSERT_EQ(result.models.size(), 1u);
    const auto& model = result.models[0];
    EXPECT_EQ(model.fromTime, day);
    ASSERT_TRUE(model.events);
    ASSERT_FALSE(model.events->empty());
    std::size_t trips = 0, placed = 0;
    for (const auto& event : *model.events) {
        if (const auto* trip = event.as<HistoryModel::Trip>(); trip && trip->state == TripState::trip)
            ++trips;
        if (event.from().address && (event.from().address->address || event.from().address->geofences))
            ++placed;
        EXPECT_GE(event.fromTime(), day - 86400);
    }
    EXPECT_GT(trips, 0u);
    EXPECT_GT(placed, 0u) << "the geocoder named the places";
    EXPECT_GT(model.totalEvent.totalTripDistance, 0);
    // The unit came without sensors: the refresh before naming its ignition intervals stored
    // the sensors the platform knows.
    const auto stored = storage->getUnitSync(id);
    ASSERT_TRUE(stored && stored->sensors);
    EXPECT_FALSE(stored->sensors->empty());
}

TEST_F(SimulatedDayTest, TodaysTotalsAddUpToThePartOfTheDayGoneBy)
{
    // The simulated clock starts at noon: today is half gone, and the units drive and park
    // by their rhythm on either side of now.
    ASSERT_FALSE(sid.empty());
    const double now = sim.now();
    const double day = std::floor(now / 86400) * 86400;
    for (int unit = 0; unit < 4; ++unit) {
        const auto id = sim::FleetModel::firstUnitId + unit;
        store(id);
        const auto result = load(storage->getUnitSync(id).value(), false, day, day + 86399);
        ASSERT_EQ(result.models.size(), 1u) << id;
        const auto& totals = result.models[0].totalEvent;
        EXPECT_GE(totals.totalTripDuration, 0) << id;
        EXPECT_GE(totals.totalParkingDuration, 0) << id;
        // The parking time is rounded up to a whole minute.
        EXPECT_LE(totals.totalTripDuration + totals.totalParkingDuration, now - day + 60) << id;
        EXPECT_GT(totals.totalTripDuration, 0) << id << " drove this morning";
    }
}
