// The server-drawn geofence layer and the groups after the user changes a zone, against the
// simulated fleet: an edit rebuilds the layer once, whatever maps are open and whatever the poll
// brings back of it; a deleted zone leaves the layer's request and its group's zones.
#include "GeofenceScreensFixture.hpp"

#include "Storage/DataStorage.hpp"

namespace fleet::test {
namespace {

class GeofenceLayerEndToEndTest : public GeofenceScreensTest {
protected:
    std::size_t layerBuilds() { return sentCalls("render/create_zones_layer").size(); }
    std::size_t polls() { return sentCalls("events/check_updates").size(); }
    // Polls pass until `count` more have answered: what they bring back has come.
    void letPollsPass(std::size_t count)
    {
        const std::size_t from = polls();
        ASSERT_TRUE(QTest::qWaitFor([&] { return polls() >= from + count; }, longWait));
    }
    // The zones of the layer's last request, as "resource_zone" keys.
    std::vector<std::string> lastLayerZones()
    {
        std::vector<std::string> keys;
        const auto builds = sentCalls("render/create_zones_layer");
        if (builds.empty())
            return keys;
        for (const auto& entry : builds.back()["zones"])
            for (const auto& zone : entry["zoneId"])
                keys.push_back(std::to_string(entry["resourceId"].get<std::int64_t>()) + "_" +
                               std::to_string(zone.get<std::int64_t>()));
        return keys;
    }
};

// A zone's colour changed in its editor and saved, with the map tab's map and the geofences tab's
// map open under it: one rebuild for it, none for the poll's echo of the saved zone.
TEST_F(GeofenceLayerEndToEndTest, AnEditRebuildsTheLayerOnce)
{
    signIn();
    const int map = tabIndex(TabContentType::map);
    ASSERT_GE(map, 0);
    ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(map)]));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto screen = std::dynamic_pointer_cast<MainMapScreenViewController>(mainTabs()->selectedViewController());
            auto maps = screen ? std::dynamic_pointer_cast<MapsViewController>(screen->mapsController()) : nullptr;
            return maps && maps->mapView() && maps->mapView()->isLoaded();
        },
        longWait))
        << "the map tab's map did not draw";
    openGeofencesTab();
    chooseFromRowMenu(geofenceRow("Zone 04"), "EDIT_GEOFENCE");
    auto editor = waitForTop<AddGeofenceViewController>("the editor");
    letPollsPass(2);
    const std::size_t before = layerBuilds();

    const auto shown = [&] { return editor.lock(); };
    ASSERT_TRUE(shown());
    QString colour = qtext("A11Y_GEOFENCE_COLOR");
    ASSERT_TRUE(click(findByName(colour.replace(QStringLiteral("%@"), QStringLiteral("5")), shown()->view())));
    ASSERT_TRUE(click(shown()->header()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.expired(); }, longWait)) << "the editor did not save and close";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto stored = services->dataStorage()->getGeofenceSync(account, 4);
            return stored && stored->color == 0x80F05A57u;
        },
        longWait));
    letPollsPass(3);
    EXPECT_EQ(layerBuilds() - before, 1u) << "layer rebuilds for one edit";
}

// Zone 02 is in "Customer sites": deleted from its row's menu, it leaves the list, the layer's
// request and the group's zones.
TEST_F(GeofenceLayerEndToEndTest, ADeletedZoneLeavesTheLayerAndItsGroup)
{
    signIn();
    openGeofencesTab();
    const auto hasZone2 = [](const std::vector<std::int64_t>& ids) {
        return std::find(ids.begin(), ids.end(), 2) != ids.end();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto group = services->dataStorage()->getGeofenceGroupSync(account, 1);
            return group && hasZone2(group->geofenceIDs);
        },
        longWait));
    chooseFromRowMenu(geofenceRow("Zone 02"), "DELETE_GEOFENCE");
    auto ok = waitForText(qtext("OK"));
    ASSERT_TRUE(ok) << "no confirmation";
    ASSERT_TRUE(QTest::qWaitFor([&] { return reachable(ok); }, longWait));
    const std::size_t builds = layerBuilds();
    ASSERT_TRUE(click(ok));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !geofenceRow("Zone 02"); }, longWait)) << "the list still shows it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return layerBuilds() > builds; }, longWait)) << "the layer was not rebuilt";
    letPollsPass(2);

    const auto zones = lastLayerZones();
    EXPECT_EQ(std::count(zones.begin(), zones.end(), "1000_2"), 0) << "the layer still names the deleted zone";
    const auto group = services->dataStorage()->getGeofenceGroupSync(account, 1);
    ASSERT_TRUE(group);
    EXPECT_FALSE(hasZone2(group->geofenceIDs)) << "the group still lists the deleted zone";

    showGroups();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto list = groupList();
            return list && !list->groups().empty() && list->groups()[0].geofencesModels.size() == 3;
        },
        longWait))
        << "the groups list still counts the deleted zone";
}

} // namespace
} // namespace fleet::test
