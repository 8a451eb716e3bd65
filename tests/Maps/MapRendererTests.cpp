/*
 * Checks how the geofence layer is rebuilt on the server: one batch removes the old layer and
 * creates the new one from the user's zone list, then the count goes up and observers are told.
 * The replies are scripted on a local test server, and the tests wait for the observer's counter
 * because a rebuild ends after render() has returned. A request made during a rebuild is kept and
 * served once that rebuild ends.
 */
#include "Maps/MapRenderer.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/ConfigManager.hpp"
#include "Session/Session.hpp"
#include "server/Eventually.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace fleet;
using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

class MapRendererTest : public NetworkFixture {
protected:
    MapRendererTest()
    {
        User signedIn(5);
        // The two zones of resource 7 are not neighbours in the list, so the expected request
        // shows that they are gathered: 7 with [1, 2], then 8 with [4].
        signedIn.customProps = {{"zlst", R"(["7_1", "8_4", "7_2"])"}, {"znsn", "1"}};
        user = signedIn;
        renderer = MapRenderer::make(
            std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid-7"), performer),
            [this] { return user; });
        token = renderer->didUpdateRenderer.connect([this] {
            counts.push_back(renderer->rendererCount());
            ++updates;
        });
    }
    std::optional<User> user;
    std::shared_ptr<MapRenderer> renderer;
    std::atomic<int> updates = 0;
    std::vector<std::int64_t> counts; // written before `updates` is raised
    // Declared last and so destroyed first, before the counters its callback writes to.
    ObservationToken token;
};

} // namespace

TEST_F(MapRendererTest, ARebuildRemovesAndCreatesTheLayerThenCountsAndTells)
{
    // The second reply is an error for creating the layer; the rebuild still counts as finished
    // and observers still hear of it.
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json{{"error", 4}}}))});
    EXPECT_EQ(renderer->rendererCount(), 1);
    renderer->render();
    ASSERT_TRUE(eventually([&] { return updates == 1; }));
    EXPECT_EQ(counts, std::vector<std::int64_t>{2}) << "the count is raised before observers hear of it";
    EXPECT_FALSE(renderer->isRenderInUpdate());
    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].params, Json::parse(R"({"params": [
        {"svc": "render/remove_layer", "params": {"layerName": "GeoLayer"}},
        {"svc": "render/create_zones_layer", "params": {"layerName": "GeoLayer", "flags": 1,
            "zones": [{"resourceId": 7, "zoneId": [1, 2]}, {"resourceId": 8, "zoneId": [4]}]}}], "flags": 0})"));
}

TEST_F(MapRendererTest, WithoutAUserNothingIsSentAndTheNextRebuildStillRuns)
{
    // Signed out: the layers ended with the session, which a call would lack.
    user.reset();
    renderer->render();
    // That nothing is sent can only be seen by waiting a while.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(renderer->isRenderInUpdate());

    // The attempt without a user must not leave the renderer marked as busy, or this rebuild would
    // be put off for good.
    user = User(5);
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    renderer->render();
    ASSERT_TRUE(eventually([&] { return updates == 1; }));
}

TEST_F(MapRendererTest, ARequestDuringARebuildRunsOnceMoreAfterIt)
{
    // The first reply is held back for 400 ms, which keeps the first rebuild running while the
    // next two requests are made.
    server.script("core/batch", {ScriptedReply{200, R"([{}, {}])", "application/json", 400ms},
                                 ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    renderer->render();
    // Waits until the server has the first batch, so the calls that follow surely fall within the
    // rebuild.
    ASSERT_TRUE(server.waitForRequests(1, 2s));
    // This user is handed to render() directly, while the callback still returns the old one; the
    // second batch must carry the zones given here.
    User changed(5);
    changed.customProps = {{"zlst", R"(["9_9"])"}, {"zlg", "1"}};
    renderer->render(changed);
    renderer->render(changed);
    EXPECT_EQ(server.requests("core/batch").size(), 1u) << "nothing is sent while the first rebuild runs";
    ASSERT_TRUE(eventually([&] { return updates == 2; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(updates, 2) << "two requests during the rebuild make one more rebuild";
    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].params["params"][1]["params"],
              Json::parse(R"({"layerName": "GeoLayer", "flags": 2, "zones": [{"resourceId": 9, "zoneId": [9]}]})"));
    // The count starts at 1 and goes up by one for each of the two rebuilds.
    EXPECT_EQ(renderer->rendererCount(), 3);
}
