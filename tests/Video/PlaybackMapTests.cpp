#include "Maps/MapStrategy.hpp"

#include "QuietMapsModule.hpp"

#include "Monitoring/UnitDataMessagesService.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/ManualQueue.hpp"
#include "Video/PlaybackMap.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fleet {
namespace {

using namespace std::chrono_literals;

// The map as the follower drives it: the latitude and address of each unit shown.
class ShownUnits final : public test::QuietMapsModule {
public:
    void update(std::vector<MarkerViewModel> viewModels) override { markers += !viewModels.empty(); }
    void show(const Unit& unit, bool) override
    {
        latitudes.push_back(unit.position ? unit.position->latitude : 0);
        addresses.push_back(unit.lastAddress.value_or(""));
    }

    std::vector<double> latitudes;
    std::vector<std::string> addresses;
    int markers = 0;
};

// A unit's messages over a recording, at 1000, 1010, 1020 … 1090 (Unix seconds), each at its
// own latitude; the geocoder's answers wait until the test hands them out.
class PlaybackMapTest : public test::NetworkFixture {
protected:
    PlaybackMapTest()
    {
        Json messages = Json::array();
        for (int i = 0; i < 10; ++i)
            messages.push_back({{"t", 1000 + 10 * i}, {"pos", {{"x", 13.0}, {"y", 50.0 + i}}}});
        server.script("messages/load_interval", {test::ScriptedReply::json(Json{{"messages", messages}})});
        auto actions =
            std::make_shared<ActionFactory>(test::FixedRequestContext::make(server.baseUrl(), "sid"), performer);
        PlaybackMapDependencies dependencies;
        dependencies.messages = UnitDataMessagesService::make({actions, nullptr, 0}, 7, 1000, 1100);
        dependencies.makeMarker = [](const Unit& unit) {
            MarkerViewModel marker;
            marker.id = unit.id;
            return marker;
        };
        dependencies.lookUpAddress = [this](double latitude, double,
                                            std::function<void(std::optional<std::string>)> done) {
            asked.push_back(latitude);
            pending.push_back(std::move(done));
        };
        dependencies.mainQueue = main;
        dependencies.now = [this] { return now; };
        Unit unit(7);
        unit.position = Position{5000, 60.0, 20.0, 0, 0, 0, 0, std::nullopt};
        unit.lastAddress = "Where it is live";
        follower = PlaybackMapFollower::make(std::move(dependencies), std::move(unit));
    }
    void load()
    {
        std::optional<bool> loaded;
        follower->load([&](bool any) { loaded = any; });
        ASSERT_TRUE(main->pumpUntil([&] { return loaded.has_value(); }, 30s));
        EXPECT_TRUE(*loaded);
    }
    void answer(std::size_t index, std::string address)
    {
        pending.at(index)(std::move(address));
        main->pump();
    }

    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<ShownUnits> map = std::make_shared<ShownUnits>();
    std::shared_ptr<PlaybackMapFollower> follower;
    std::vector<double> asked;
    std::vector<std::function<void(std::optional<std::string>)>> pending;
    double now = 100;
};

TEST_F(PlaybackMapTest, TheMapShowsTheUnitWhereItWasAtThePlayedUnixMoment)
{
    follower->setMap(map, 1035.0);
    follower->moveTo(1040);
    EXPECT_TRUE(map->latitudes.empty()) << "before the messages came the map keeps what it shows";

    load();
    struct Case {
        double time;
        double latitude;
        const char* what;
    };
    const std::vector<Case> cases = {
        {1040, 54.0, "a message at the moment"},
        {1047.5, 54.0, "the last one before it"},
        {1090, 59.0, "the last message"},
        {1200, 59.0, "after the recording"},
        {900, 50.0, "before the first message: the first"},
    };
    for (const auto& c : cases) {
        follower->moveTo(c.time);
        ASSERT_FALSE(map->latitudes.empty()) << c.what;
        EXPECT_EQ(map->latitudes.back(), c.latitude) << c.what;
        EXPECT_EQ(follower->unit().position->latitude, c.latitude) << c.what;
    }
    EXPECT_NE(map->addresses.front(), "Where it is live") << "the live address is not where the unit was";

    // A new map shows the moment it is given at once; without a map nothing is drawn.
    auto other = std::make_shared<ShownUnits>();
    follower->setMap(other, 1020.0);
    ASSERT_EQ(other->latitudes.size(), 1u);
    EXPECT_EQ(other->latitudes.back(), 52.0);
    follower->setMap({});
    follower->moveTo(1030);
    EXPECT_EQ(other->latitudes.size(), 1u);
}

TEST_F(PlaybackMapTest, TheAddressIsAskedAtMostOnceASecondAndAlwaysForTheLatestPlace)
{
    load();
    follower->setMap(map);
    // A second of 50-ms ticks over five places: one ask at once.
    for (int tick = 0; tick < 20; ++tick) {
        follower->moveTo(1000 + tick * 2.5);
        now += 0.05;
    }
    ASSERT_EQ(asked, (std::vector<double>{50.0}));
    // The answer for a place the unit has left is not shown; the latest place is asked once the
    // second since the last ask ended.
    answer(0, "First Street");
    EXPECT_EQ(map->addresses.back(), "");
    ASSERT_TRUE(main->pumpUntil([&] { return asked.size() == 2; }, 5s));
    EXPECT_EQ(asked.back(), 54.0);
    answer(1, "Fifth Street");
    EXPECT_EQ(map->addresses.back(), "Fifth Street");
    EXPECT_EQ(follower->unit().lastAddress, "Fifth Street");

    // Staying at a place asks nothing more.
    now += 5;
    follower->moveTo(1047);
    main->pumpFor(50ms);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(map->addresses.back(), "Fifth Street");
}

} // namespace
} // namespace fleet
