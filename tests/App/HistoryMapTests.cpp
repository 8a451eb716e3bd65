// The history screen's drawing reaches the card's map module through its current strategy.
#include "App/HistoryMapOnStrategy.hpp"
#include "Maps/FakeMapSurface.hpp"
#include "Maps/MapsModule.hpp"
#include "Maps/PolylineDecoder.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// A map module whose map exists or not; only what the history screen uses does anything.
class ModuleOverStrategy final : public MapsModuleInput {
public:
    explicit ModuleOverStrategy(MapStrategy* strategy) : strategy_(strategy) {}
    void update(std::vector<MarkerViewModel>) override {}
    void show(const Unit&, bool) override {}
    void fitCamera(const Boundary&, double) override {}
    void toggleUserLocationTracking() override {}
    UserMonitoringState userMonitoringState() const override { return UserMonitoringState::off; }
    void setUserMonitoringState(UserMonitoringState) override {}
    void setShouldHideControls(bool) override {}
    void setGeofenceForceVisible(bool) override {}
    void setLongTapAction(LongTapAction) override {}
    void setShouldDisableTrafficJams(bool) override {}
    void setControlsVisible(bool) override {}
    void setAddressVisible(bool) override {}
    void setMapPadding(const MapPadding&) override {}
    void clearDrawnObjects() override
    {
        // A null strategy makes this a no-op, the same state in which withStrategy reports false.
        if (strategy_)
            strategy_->clearDrawnObjects();
    }
    void setLayerSelectionHidden(bool) override {}
    // The body runs before this returns, on a strategy it borrows for that call. The result tells
    // the caller whether it ran at all: false means there was no map and nothing was drawn.
    bool withStrategy(const std::function<void(MapStrategy&)>& body) override
    {
        if (!strategy_)
            return false;
        body(*strategy_);
        return true;
    }

private:
    // Not owned. The strategy has to outlive the module, so the first test declares it earlier and
    // it is destroyed later.
    MapStrategy* strategy_;
};

TEST(HistoryMap, PinsTracksAndIgnitionLinesGoToTheModulesStrategy)
{
    test::FakeMapSurface surface;
    MarkerImageScale scale{1};
    MapStrategy strategy(surface, scale);
    auto module = std::make_shared<ModuleOverStrategy>(&strategy);
    HistoryMapOnModule map(module);
    // While the module is alive the object hands out itself as the current map; the second test
    // checks the null it gives afterwards.
    ASSERT_EQ(map.currentMap(), &map);

    map.showEventMarker({53.9, 27.5, "pin_parking", HistoryPinKind::parking});
    ASSERT_EQ(surface.extras.size(), 1u);
    const auto& pin = surface.extras[0];
    EXPECT_EQ(pin.stateImage, MarkerImage::resource("pin_parking"));
    EXPECT_EQ(pin.stateImageSize, (MarkerSize{49, 53}));
    EXPECT_EQ(pin.type, MarkerType::parking);
    EXPECT_EQ(*pin.latitude, 53.9);
    EXPECT_EQ(*pin.longitude, 27.5);

    // Clearing between the stages matters: the counts that follow must be of the next drawing
    // alone.
    map.clearDrawnObjects();
    EXPECT_TRUE(surface.extras.empty());
    // The first polyline is the track and the second the stretch to highlight, which is recognised
    // among the surface's lines by its colour.
    map.drawTrack(encodePolyline({{53.90, 27.50}, {53.95, 27.60}}), encodePolyline({{53.91, 27.52}, {53.92, 27.55}}));
    EXPECT_TRUE(std::any_of(surface.lines.begin(), surface.lines.end(), [](const MapPolyline& line) {
        return line.argb == TrackColors{}.highlight;
    })) << "the highlighted stretch";
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(surface.extras.size(), 2u);
    EXPECT_EQ(surface.extras[0].stateImage, MarkerImage::resource("pin_start"));

    // An ignition interval: x is the longitude, y the latitude; 60 m or more apart gives a line.
    map.clearDrawnObjects();
    HistoryModel::Ignition ignition;
    ignition.from.x = 27.5;
    ignition.from.y = 53.9;
    // At latitude 53.9 a degree of longitude is about 111.3 km × cos 53.9°, or 65.6 km. The 0.01
    // degree here is therefore some 656 m, well over 60 m, and gives two pins and a line.
    ignition.to.x = 27.51;
    ignition.to.y = 53.9;
    map.drawIgnitionInterval(ignition);
    ASSERT_EQ(surface.extras.size(), 2u);
    EXPECT_EQ(*surface.extras[0].latitude, 53.9);
    EXPECT_EQ(*surface.extras[0].longitude, 27.5);
    EXPECT_FALSE(surface.lines.empty());
    map.clearDrawnObjects();
    ignition.to.x = 27.5003; // about 20 m: the start pin alone
    map.drawIgnitionInterval(ignition);
    EXPECT_EQ(surface.extras.size(), 1u);
    EXPECT_TRUE(surface.lines.empty());
}

TEST(HistoryMap, NothingIsDrawnWithoutAMapOrAfterTheModuleWent)
{
    // The module exists but has no strategy, so withStrategy returns false; the drawing calls
    // below just have to return.
    auto module = std::make_shared<ModuleOverStrategy>(nullptr);
    HistoryMapOnModule map(module);
    map.drawTrack(encodePolyline({{53.90, 27.50}, {53.95, 27.60}}));
    map.showEventMarker({53.9, 27.5, "pin_parking", HistoryPinKind::parking});
    // This drops the test's own pointer. The null expected next shows that the map object does not
    // keep the module alive.
    module.reset();
    EXPECT_EQ(map.currentMap(), nullptr);
    map.clearDrawnObjects();
}

} // namespace
