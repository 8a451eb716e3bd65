#include "SimulatedFleetSupport.hpp"

#include "FleetModel.hpp"
#include "Storage/RlmUnit.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

class UnitPlaceLookupTest : public SimulatedFleetFixture {
protected:
    UnitPlaceLookupTest() : SimulatedFleetFixture(simulatedFleet(300, 0)), model(simulatedFleet(300, 0).fleet)
    {
        // The account's resource, whose geofences the look-up asks about.
        storeItems({{sim::FleetModel::resourceId, Json{{"nm", "Account"}, {"cls", 3}}}});
    }

    void storeItems(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }

    // Stores `count` units from `from` at the given places, each with an old address and an old geofence.
    std::vector<Unit> storedUnits(int from, int count, std::function<std::pair<double, double>(int)> place)
    {
        std::vector<ItemUpdate> items;
        for (int i = from; i < from + count; ++i) {
            const auto [lat, lon] = place(i);
            items.push_back(
                {u0 + i, Json{{"nm", "Unit " + std::to_string(i)},
                              {"cls", 2},
                              {"pos", {{"y", lat}, {"x", lon}, {"z", 0}, {"s", 10}, {"c", 90}, {"sc", 8}, {"t", 1}}}}});
        }
        storeItems(std::move(items));
        std::vector<std::int64_t> ids;
        std::vector<std::pair<std::int64_t, std::vector<Geofence>>> geofences;
        for (int i = from; i < from + count; ++i) {
            ids.push_back(u0 + i);
            geofences.emplace_back(u0 + i,
                                   std::vector<Geofence>{Geofence("Old zone", 99, sim::FleetModel::resourceId)});
        }
        EXPECT_TRUE(committed([&](WriteCompletion done) {
            storage->setLastAddresses(ids, std::vector<std::string>(ids.size(), "old address"), done);
        }));
        EXPECT_TRUE(committed([&](WriteCompletion done) { storage->setLastGeofences(std::move(geofences), done); }));
        std::vector<Unit> units;
        for (auto id : ids)
            units.push_back(*storage->getUnitSync(id));
        return units;
    }

    void lookUp(UnitPlaceLookup& lookup, std::vector<Unit> units)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        lookup.lookUp(std::move(units), [done] { *done = true; });
        ASSERT_TRUE(eventually([&] { return done->load(); }, 30s));
    }

    // The centre of geofence `zone` of the simulated account.
    std::pair<double, double> centreOf(int zone) const
    {
        const auto& box = model.geofences().at(std::to_string(zone)).at("b");
        return {box.at("cen_y").get<double>(), box.at("cen_x").get<double>()};
    }

    std::vector<std::size_t> batchSizes(const std::string& svc) const
    {
        std::vector<std::size_t> sizes;
        for (const auto& batch : sim.requests("core/batch")) {
            std::size_t count = 0;
            for (const auto& call : batch.params.at("params"))
                count += call.at("svc") == svc;
            if (count)
                sizes.push_back(count);
        }
        return sizes;
    }

    sim::FleetModel model;
};

} // namespace

TEST_F(UnitPlaceLookupTest, TwoHundredFiftyMovedUnitsGoToTheGeocoderInChunksOfAHundredAndAreWrittenInOneChange)
{
    auto units = storedUnits(0, 250, [&](int i) {
        return i % 2 ? centreOf(1 + i % 5) : std::pair{51.0 + i * 0.001, 10.0};
    });
    // Every change of the units the look-up makes, as an observer of the fleet sees them.
    std::mutex mutex;
    std::vector<std::set<std::int64_t>> changes;
    ObservationToken token;
    auto store = std::shared_ptr<Store>(storage->openStore());
    DataStorage::resultThread()->sync([&] {
        token = store->observeChanges(RlmUnit::className, Query().sortedBy("id"), [&](const CollectionChange& change) {
            if (change.kind != CollectionChange::Kind::update || change.modifications.empty())
                return;
            std::set<std::int64_t> ids;
            for (int at : change.modifications)
                ids.insert(
                    json::read(change.objects.at(static_cast<std::size_t>(at)).props, "id", json::int64).value());
            std::lock_guard lock(mutex);
            changes.push_back(std::move(ids));
        });
    });
    auto lookup = makeLookup();
    lookUp(*lookup, units);
    // The whole look-up, the addresses of all three chunks and the geofences, is one change.
    ASSERT_TRUE(eventually(
        [&] {
            std::lock_guard lock(mutex);
            std::set<std::int64_t> seen;
            for (const auto& ids : changes)
                seen.insert(ids.begin(), ids.end());
            return seen.size() == units.size();
        },
        30s));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(changes.size(), 1u);
    }
    DataStorage::resultThread()->sync([&] { token.reset(); });

    std::vector<std::size_t> coordinates;
    for (const auto& request : sim.requests("gis_geocode")) {
        coordinates.push_back(request.params.at("coords").size());
        EXPECT_EQ(request.params.at("uid"), std::to_string(sim::FleetModel::userId));
        EXPECT_EQ(request.params.at("flags"), "1254621184");
    }
    // The chunks leave together; their requests may arrive in any order.
    std::sort(coordinates.begin(), coordinates.end(), std::greater<>());
    EXPECT_EQ(coordinates, (std::vector<std::size_t>{100, 100, 50}));
    // The geofence queries of all the units go in one batch, and the resource is asked once for
    // all of their zones.
    EXPECT_EQ(batchSizes("resource/get_zones_by_point"), (std::vector<std::size_t>{250}));
    EXPECT_EQ(batchSizes("resource/get_zone_data"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(sim.requests().size(), 5u);

    for (int i : {0, 1, 99, 100, 249}) {
        SCOPED_TRACE(i);
        const auto unit = storage->getUnitSync(u0 + i);
        ASSERT_TRUE(unit && unit->lastAddress);
        EXPECT_EQ(*unit->lastAddress, model.addressAt(units[static_cast<std::size_t>(i)].position->latitude,
                                                      units[static_cast<std::size_t>(i)].position->longitude));
        std::set<std::int64_t> zones;
        // No geofences read back as none.
        for (const auto& geofence : unit->lastGeofences.value_or(std::vector<Geofence>{}))
            zones.insert(geofence.id);
        const auto expected = model.zonesContaining(units[static_cast<std::size_t>(i)].position->latitude,
                                                    units[static_cast<std::size_t>(i)].position->longitude);
        EXPECT_EQ(zones, std::set<std::int64_t>(expected.begin(), expected.end()));
        if (i % 2) {
            EXPECT_FALSE(zones.empty()) << "a unit at a zone's centre is inside it";
        }
    }
}

TEST_F(UnitPlaceLookupTest, AnEmptyZonesReplyClearsTheGeofencesAndUnitsWithoutPositionsStayAsTheyWere)
{
    auto units = storedUnits(0, 2, [](int) { return std::pair{-45.0, -170.0}; });
    storeItems({{u0 + 5, Json{{"nm", "Silent"}, {"cls", 2}}}});
    ASSERT_TRUE(committed([&](WriteCompletion done) { storage->setLastAddresses({u0 + 5}, {"kept"}, done); }));
    units.push_back(*storage->getUnitSync(u0 + 5));

    lookUp(*makeLookup(), units);
    const auto outside = storage->getUnitSync(u0);
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->lastGeofences.value_or(std::vector<Geofence>{}).empty()) << "the old geofence went";
    EXPECT_EQ(storage->getUnitSync(u0 + 5)->lastAddress, "kept");
    for (const auto& request : sim.requests("gis_geocode"))
        EXPECT_EQ(request.params.at("coords").size(), 2u) << "only units with a position are looked up";
}

TEST_F(UnitPlaceLookupTest, FailuresKeepWhatWasStored)
{
    auto units = storedUnits(0, 3, [&](int) { return centreOf(2); });
    sim.addFault({"gis_geocode", sim::Fault::Kind::fail, 0, 500, 5, 1});
    sim.addFault({"resource/get_zone_data", sim::Fault::Kind::error, 0, 500, 7, 1});
    lookUp(*makeLookup(), units);

    for (int i = 0; i < 3; ++i) {
        const auto unit = storage->getUnitSync(u0 + i);
        EXPECT_EQ(unit->lastAddress, "old address");
        ASSERT_TRUE(unit->lastGeofences);
        ASSERT_EQ(unit->lastGeofences->size(), 1u);
        EXPECT_EQ(unit->lastGeofences->front().id, 99) << "a resource that did not answer leaves the geofences unknown";
    }
}

TEST_F(UnitPlaceLookupTest, TheDebugLogKeepsTheUnitsPlacesOutOfItsLines)
{
    auto units = storedUnits(0, 3, [](int i) { return std::pair{51.123456 + i, -0.654321}; });
    LogLines log;
    lookUp(*makeLookup(), units);
    ASSERT_FALSE(sim.requests("gis_geocode").empty());
    EXPECT_GT(log.count("debug Sending request"), 0u) << "the calls were logged";
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("0.654321"), std::string::npos) << line;
        EXPECT_EQ(line.find("%22lat%22"), std::string::npos) << line;
        EXPECT_EQ(line.find("\"lat\""), std::string::npos) << line;
    }
}

TEST_F(UnitPlaceLookupTest, ALookUpAskedForWhileOneRunsWaitsAndIsMergedIntoOne)
{
    auto first = storedUnits(0, 3, [](int i) { return std::pair{51.0 + i * 0.01, 10.0}; });
    auto second = storedUnits(3, 2, [](int i) { return std::pair{51.0 + i * 0.01, 10.1}; });
    auto moved = first;
    moved[0].position->latitude = 51.5;
    sim.addFault({"gis_geocode", sim::Fault::Kind::slow, 300, 500, 5, 1});
    auto lookup = makeLookup();

    Received<int> done;
    lookup->lookUp(first, [&] { done.add(1); });
    EXPECT_TRUE(lookup->isRunning());
    lookup->lookUp(second, [&] { done.add(2); });
    lookup->lookUp({moved[0]}, [&] { done.add(3); });
    ASSERT_TRUE(eventually([&] { return done.values().size() == 3; }));
    EXPECT_EQ(done.values(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(lookup->isRunning());

    const auto geocoded = sim.requests("gis_geocode");
    ASSERT_EQ(geocoded.size(), 2u) << "the two asks that waited went as one";
    const auto& coords = geocoded[1].params.at("coords");
    ASSERT_EQ(coords.size(), 3u);
    EXPECT_EQ(coords[0].at("lat"), 51.03);
    EXPECT_EQ(coords[2].at("lat"), 51.5) << "the latest position of a unit asked for twice";
}

// The app closes the look-up before the session and the configuration its dependencies reach
// go; a reply or a waiting look-up coming later must leave them alone.
TEST_F(UnitPlaceLookupTest, AfterTheCloseNothingStartsNothingIsWrittenAndTheDependenciesRest)
{
    auto first = storedUnits(0, 3, [&](int) { return centreOf(2); });
    auto second = storedUnits(3, 2, [](int i) { return std::pair{51.0 + i * 0.01, 10.1}; });
    // The server holds the geofence answers long enough for the close to come first on any
    // machine; it logs the request before it waits.
    constexpr auto replyDelay = 2000ms;
    sim.addFault({"resource/get_zones_by_point", sim::Fault::Kind::slow, int(replyDelay.count()), 500, 5, 1});
    auto settingsRead = std::make_shared<std::atomic<int>>(0);
    UnitPlaceLookupDependencies dependencies;
    dependencies.actions = actions;
    dependencies.storage = storage;
    dependencies.geocoder = [this, settingsRead] {
        ++*settingsRead;
        return GeocoderSettings{sim.baseUrl() + "/gis", sim::FleetModel::userId, std::nullopt};
    };
    auto lookup = UnitPlaceLookup::make(std::move(dependencies));

    Received<int> done;
    lookup->lookUp(first, [&] { done.add(1); });
    lookup->lookUp(second, [&] { done.add(2); }); // waits for the first
    ASSERT_TRUE(eventually([&] { return batchSizes("resource/get_zones_by_point").size() == 1; }, 10s));
    lookup->close();
    lookup->lookUp(second, [&] { done.add(3); });

    // Without the close the geofence answers would ask for the zones' data, and then the
    // waiting look-up would go out.
    EXPECT_FALSE(eventually(
        [&] {
            return !batchSizes("resource/get_zone_data").empty() || sim.requests("gis_geocode").size() > 1 ||
                   !done.values().empty();
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(replyDelay + 2s)));
    EXPECT_EQ(settingsRead->load(), 1);
    for (const auto& unit : first) {
        const auto geofences = storage->getUnitSync(unit.id)->lastGeofences;
        ASSERT_TRUE(geofences && geofences->size() == 1) << unit.id;
        EXPECT_EQ(geofences->front().id, 99) << unit.id;
    }
}

TEST(GeocodeQuery, TheAddressFormatIsReadAsNumbersOrReplacedByTheDefault)
{
    struct Case {
        std::optional<std::string> format;
        std::string parameters;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "flags=1254621184"},
        {"1_2", "flags=1254621184"},
        {"5_10_20", "flags=5&city_radius=10&dist_from_unit=20"},
        {"5_10_20_7", "flags=5&city_radius=10&dist_from_unit=20"},
        {"-3_0_1", "flags=-3&city_radius=0&dist_from_unit=1"},
        {"5_x_20", "flags=1254621184"},
        {"5_10_20&uid=7", "flags=1254621184"},
        {"5__20", "flags=1254621184"},
        {"99999999999999999999_1_1", "flags=1254621184"},
    };
    for (const auto& c : cases) {
        const auto query = geocodeQuery({{51.5, -0.25}}, GeocoderSettings{"https://gis", 42, c.format});
        EXPECT_EQ(query, "coords=%5B%7B%22lat%22:51.5,%22lon%22:-0.25%7D%5D&uid=42&" + c.parameters)
            << c.format.value_or("none");
    }
}
