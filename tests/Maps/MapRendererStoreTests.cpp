// The geofence layer following the store: one rebuild for a change of what it draws, none for a
// write that brings back what is stored, and no key of a zone its stored resource no longer has.
#include "Maps/MapRenderer.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/ItemUpdate.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"
#include "server/Eventually.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

Json zone(std::int64_t id, const std::string& name, std::uint32_t color = 0x80FF0000)
{
    return {{"id", id}, {"n", name}, {"c", color}, {"t", 3}, {"p", {{{"x", 10.0 + id}, {"y", 51.0}, {"r", 100}}}}};
}

class MapRendererStoreTest : public NetworkFixture {
protected:
    MapRendererStoreTest()
    {
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{2, ItemTypes::resource}}; });
        User signedIn(5);
        signedIn.customProps = {{"zlst", R"(["7_1", "7_2", "9_3"])"}, {"znsn", "1"}};
        user = signedIn;
        server.script("core/batch", std::vector<ScriptedReply>(10, ScriptedReply::json(Json::array({{}, {}}))));
        renderer = MapRenderer::make(
            std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid-7"), performer),
            [this] { return user; });
        token = renderer->didUpdateRenderer.connect([this] { ++rebuilds; });
        store({{7, Json{{"cls", 2}, {"nm", "Fleet"}, {"zl", {{"1", zone(1, "Yard")}, {"2", zone(2, "Gate")}}}}}});
        renderer->followStoredGeofences(storage);
        // The first delivery is what the sign-in drew: nothing to rebuild.
        pause();
    }
    void store(std::vector<ItemUpdate> updates)
    {
        ASSERT_TRUE(committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(updates), done); }));
    }
    void change(Json data) { store({{7, std::move(data)}}); }
    // Long enough for the store's delivery and a rebuild it asked for.
    void pause() { std::this_thread::sleep_for(300ms); }
    // The zones of the last rebuild's request.
    Json lastZones() const
    {
        const auto batches = server.requests("core/batch");
        return batches.empty() ? Json() : batches.back().params["params"][1]["params"]["zones"];
    }

    TemporaryFolder stored;
    std::shared_ptr<DataStorage> storage = DataStorage::create(stored.path());
    std::optional<User> user;
    std::shared_ptr<MapRenderer> renderer;
    std::atomic<int> rebuilds = 0;
    ObservationToken token;
};

} // namespace

TEST_F(MapRendererStoreTest, AChangeOfWhatTheLayerDrawsRebuildsItOnceAndItsEchoNot)
{
    EXPECT_EQ(rebuilds, 0);
    change({{"zlu", {2, zone(2, "Gate", 0x8000FF00)}}});
    ASSERT_TRUE(eventually([&] { return rebuilds == 1; }));
    // The poll's echo of the saved zone, then a second echo: what is stored already.
    change({{"zlu", {2, zone(2, "Gate", 0x8000FF00)}}});
    change({{"zl", {{"1", zone(1, "Yard")}, {"2", zone(2, "Gate", 0x8000FF00)}}}});
    pause();
    EXPECT_EQ(rebuilds, 1);
    change({{"zlu", {1, zone(1, "Yard <b>north</b>")}}});
    ASSERT_TRUE(eventually([&] { return rebuilds == 2; }));
}

TEST_F(MapRendererStoreTest, ADeletedZoneLeavesTheLayerButAZoneOfAnUnstoredResourceStays)
{
    change({{"zlu", {2, nullptr}}});
    ASSERT_TRUE(eventually([&] { return rebuilds == 1; }));
    // 7_2 is gone from its stored resource; resource 9 is not stored, so 9_3 may well exist.
    EXPECT_EQ(lastZones(), Json::parse(R"([{"resourceId": 7, "zoneId": [1]}, {"resourceId": 9, "zoneId": [3]}])"));
}
