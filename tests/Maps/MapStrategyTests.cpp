/*
 * Checks what the map strategy and its marker layer ask of a map, using a fake surface that
 * records lines, pins, tile layers, camera moves and fits. A test calls the strategy or the layer
 * and then reads these records, while taps travel the other way, from the layer to a host that
 * notes the ids. The records build up over a test, so tests that run through several cases clear
 * them in between. Zoom rules depend on the surface's current position and limits, which some
 * tests set directly.
 */
#include "Maps/MapStrategy.hpp"

#include "Maps/FakeMapSurface.hpp"

#include "Maps/PolylineDecoder.hpp"
#include "Maps/WebMercator.hpp"
#include "Models/Geofence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace fleet {
namespace {

std::string encode(const std::vector<Coordinate>& path)
{
    return encodePolyline(path);
}

using FakeSurface = test::FakeMapSurface;

// Keeps the ids alone, in the order they were reported, which is enough to compare taps.
struct Host : MapStrategyDelegate {
    std::vector<std::int64_t> units;
    std::vector<std::vector<std::int64_t>> clusters;
    void didTapUnit(const MarkerViewModel& model) override { units.push_back(model.id); }
    void didTapCluster(const std::vector<MarkerViewModel>& models) override
    {
        std::vector<std::int64_t> ids;
        for (const auto& model : models)
            ids.push_back(model.id);
        clusters.push_back(ids);
    }
};

MarkerViewModel unitAt(std::int64_t id, double latitude, double longitude)
{
    MarkerViewModel model;
    model.id = id;
    model.latitude = latitude;
    model.longitude = longitude;
    model.stateImage = MarkerImage::stopped();
    model.title = "Unit " + std::to_string(id);
    return model;
}

// Metres northward from a place, on the globe the map measures with.
Coordinate north(const Coordinate& from, double metres)
{
    // Metres divided by the radius give an angle in radians, then turned into degrees: 60 m are
    // about 0.00054 degrees. Using the map's own radius lets a test come within a centimetre of a
    // distance limit.
    return {from.latitude + metres / mercator::earthRadius * 180 / 3.141592653589793, from.longitude};
}

class MapStrategyTest : public ::testing::Test {
protected:
    void SetUp() override { strategy_.setDelegate(&host_); }

    // The image is optional, so its presence is checked before its name.
    std::size_t pins(const std::string& name) const
    {
        return static_cast<std::size_t>(
            std::count_if(surface_.extras.begin(), surface_.extras.end(),
                          [&](const MarkerViewModel& m) { return m.stateImage && m.stateImage->name == name; }));
    }

    // The strategy is built from the surface and the scale, so both have to be declared before it.
    FakeSurface surface_;
    MarkerImageScale scale_{2};
    MapStrategy strategy_{surface_, scale_};
    Host host_;
};

TEST_F(MapStrategyTest, EveryTrackLineHasAWhiteTwinOneZBelowAndTheCameraFitsWithPadding45)
{
    const std::vector<Coordinate> path{{52.5, 13.4}, {52.51, 13.42}, {52.52, 13.45}};
    strategy_.drawTrack(encode(path));
    // Each path gives two lines, the coloured one first and its white twin second. The twin is 4
    // wide under a line of 2, so a white edge of 1 shows on either side.
    ASSERT_EQ(surface_.lines.size(), 2u);
    EXPECT_EQ(surface_.lines[0].zIndex, 1000);
    EXPECT_EQ(surface_.lines[0].width, 2);
    EXPECT_EQ(surface_.lines[0].argb, TrackColors{}.track);
    EXPECT_EQ(surface_.lines[1].zIndex, 999);
    EXPECT_EQ(surface_.lines[1].width, 4);
    EXPECT_EQ(surface_.lines[1].argb, 0xFFFFFFFFu);
    EXPECT_EQ(surface_.lines[1].path, surface_.lines[0].path);
    EXPECT_EQ(pins("pin_start"), 1u);
    EXPECT_EQ(pins("pin_finish"), 1u);
    ASSERT_EQ(surface_.fits.size(), 1u);
    EXPECT_EQ(surface_.fits[0].second, 45);
    // The fit spans the whole path: its southernmost latitude is at the first point, its
    // easternmost longitude at the last.
    EXPECT_DOUBLE_EQ(surface_.fits[0].first.southWest.latitude, 52.5);
    EXPECT_DOUBLE_EQ(surface_.fits[0].first.northEast.longitude, 13.45);
    for (const auto& extra : surface_.extras) {
        EXPECT_EQ(extra.type, MarkerType::track);
        EXPECT_EQ(extra.stateImageSize, (MarkerSize{28, 42}));
    }

    // A second track is drawn beside the first; clearing takes away lines and pins alike.
    strategy_.drawHighlightedPath(encode({{52.5, 13.4}, {52.505, 13.41}}));
    ASSERT_EQ(surface_.lines.size(), 4u);
    EXPECT_EQ(surface_.lines[2].zIndex, 1002);
    EXPECT_EQ(surface_.lines[2].argb, TrackColors{}.highlight);
    // The highlighted path brings no pins of its own, so there is still one start.
    EXPECT_EQ(pins("pin_start"), 1u);
    strategy_.clearDrawnObjects();
    EXPECT_TRUE(surface_.lines.empty());
    EXPECT_TRUE(surface_.extras.empty());
}

TEST_F(MapStrategyTest, ADaysTripsGetOneConnectorPerGapAndNoneWhereTheEndsMeet)
{
    // Five separate places, so two trips meet only where they share a letter.
    const Coordinate a{52.50, 13.40}, b{52.51, 13.41}, c{52.52, 13.42}, d{52.53, 13.43}, e{52.54, 13.44};
    struct Case {
        const char* name;
        std::vector<std::vector<Coordinate>> segments;
        std::size_t connectors;
    };
    const Case cases[] = {
        {"ends meet", {{a, b}, {b, c}}, 0},
        {"one gap", {{a, b}, {c, d}}, 1},
        {"gap then meeting", {{a, b}, {c, d}, {d, e}}, 1},
        {"two gaps", {{a, b}, {c, d}, {e, a}}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Drawing adds to what is there, so each case starts from an empty map.
        strategy_.clearDrawnObjects();
        std::vector<std::string> encoded;
        for (const auto& segment : test.segments)
            encoded.push_back(encode(segment));
        // The bad text stands between the first two trips. Skipping it must neither open a gap nor
        // hide one.
        encoded.insert(encoded.begin() + 1, "not a path \x01"); // skipped: it does not decode
        strategy_.drawTrack(encoded);
        // Trips and connectors are both drawn as pairs, so two trips with one gap make 2 × (2 + 1)
        // = 6 lines.
        EXPECT_EQ(surface_.lines.size(), 2 * (test.segments.size() + test.connectors));
        // Steps of two visit the coloured lines and pass over the white twins; connectors have the
        // same colour and height as trips.
        for (std::size_t i = 0; i < surface_.lines.size(); i += 2) {
            EXPECT_EQ(surface_.lines[i].argb, TrackColors{}.track);
            EXPECT_EQ(surface_.lines[i].zIndex, 1000);
        }
        // The first gap's connector runs from the end of the first trip to the start of the next.
        if (test.connectors > 0) {
            const std::vector<Coordinate> connector{surface_.lines[0].path.back(), surface_.lines[4].path.front()};
            EXPECT_EQ(surface_.lines[2].path, connector);
        }
        // One start and one finish serve the whole day, however many trips it has.
        EXPECT_EQ(pins("pin_start"), 1u);
        EXPECT_EQ(pins("pin_finish"), 1u);
        EXPECT_DOUBLE_EQ(surface_.extras.back().latitude.value(), test.segments.back().back().latitude);
    }
}

TEST_F(MapStrategyTest, TextsThatDoNotDecodeDrawNothingAndLeaveTheCamera)
{
    const std::string good = encode({{52.5, 13.4}, {52.51, 13.42}});
    // The trip itself decodes, but a highlight that does not is enough to leave the map untouched.
    strategy_.drawTrack(good, std::string("\x01") + "bad");
    strategy_.drawTrack(std::string());
    strategy_.drawTrack(std::vector<std::string>{"", "\x7f"});
    strategy_.drawHighlightedPath("~");
    EXPECT_TRUE(surface_.lines.empty());
    EXPECT_TRUE(surface_.extras.empty());
    EXPECT_TRUE(surface_.fits.empty());
    EXPECT_TRUE(surface_.moves.empty());

    // A highlight that decodes: the trip under it, the highlight over it, fitted to the highlight.
    const std::vector<Coordinate> highlight{{52.505, 13.41}, {52.506, 13.415}};
    strategy_.drawTrack(good, encode(highlight));
    ASSERT_EQ(surface_.lines.size(), 4u);
    // Under a highlight the trip is drawn at 900 instead of 1000, so the highlight at 902 lies
    // over it.
    EXPECT_EQ(surface_.lines[0].zIndex, 900);
    EXPECT_EQ(surface_.lines[2].zIndex, 902);
    ASSERT_EQ(surface_.fits.size(), 1u);
    // The northern edge is the highlight's 52.506, not the trip's 52.51.
    EXPECT_DOUBLE_EQ(surface_.fits[0].first.northEast.latitude, 52.506);
}

TEST_F(MapStrategyTest, IgnitionPointsCloserThan60MetresShowOnlyTheStartPin)
{
    const Coordinate from{52.5, 13.4};
    struct Case {
        double metres;
        std::size_t finishPins, lines;
    };
    // The values stand just either side of the limit, since turning metres into degrees and back
    // need not give exactly 60.
    for (const Case& test : {Case{59, 0, 0}, Case{59.99, 0, 0}, Case{60.001, 1, 2}, Case{500, 1, 2}}) {
        SCOPED_TRACE(test.metres);
        strategy_.clearDrawnObjects();
        // The record of fits is not part of the drawn objects, so it is emptied separately.
        surface_.fits.clear();
        const Coordinate to = north(from, test.metres);
        // These points take the longitude first, the other way round from a Coordinate.
        strategy_.drawIgnition({from.longitude, from.latitude}, {to.longitude, to.latitude});
        EXPECT_EQ(pins("pin_start"), 1u);
        EXPECT_EQ(pins("pin_finish"), test.finishPins);
        EXPECT_EQ(surface_.lines.size(), test.lines);
        // The camera is fitted in the near cases too, where the start pin stands alone.
        ASSERT_EQ(surface_.fits.size(), 1u);
        EXPECT_EQ(surface_.fits[0].second, 45);
    }
}

TEST_F(MapStrategyTest, LayersSetTheirTilesAndZoomRangeAndProvidersWithoutTilesUseThePlatformsOwn)
{
    struct Case {
        MapLayerType layer;
        MapTileType tiles;
        double maxZoom;
    };
    for (const Case& test :
         {Case{MapLayerType::osm, MapTileType::osm, 19}, Case{MapLayerType::nexolt, MapTileType::nexolt, 17},
          Case{MapLayerType::yandex, MapTileType::nexolt, 17}, Case{MapLayerType::apple, MapTileType::nexolt, 17}}) {
        strategy_.applyLayer(test.layer);
        // Applying a layer replaces the one before, so there is one tile layer after every pass.
        ASSERT_EQ(surface_.tileLayers.size(), 1u);
        EXPECT_EQ(surface_.tileLayers[0].type, test.tiles);
        EXPECT_EQ(surface_.maximum, test.maxZoom);
        EXPECT_EQ(surface_.minimum, 2.0);
    }
    strategy_.setMinLimitZoom(3.0f);
    strategy_.setGeofencesVisible(true);
    // Geofences are a second tile layer, placed after the base map, and hiding them leaves the
    // base map alone.
    ASSERT_EQ(surface_.tileLayers.size(), 2u);
    EXPECT_EQ(surface_.tileLayers[1].type, MapTileType::geofences);
    EXPECT_EQ(surface_.minimum, 3.0);
    strategy_.invalidateGeofences();
    EXPECT_EQ(surface_.geofenceInvalidations, 1);
    strategy_.setGeofencesVisible(false);
    EXPECT_EQ(surface_.tileLayers.size(), 1u);
    strategy_.invalidateGeofences(); // no layer: nothing to fetch again
    EXPECT_EQ(surface_.geofenceInvalidations, 1);
}

TEST_F(MapStrategyTest, CameraOperationsKeepTheirZoomRules)
{
    strategy_.showDefaultLocation();
    ASSERT_EQ(surface_.moves.size(), 1u);
    EXPECT_EQ(surface_.moves[0].target, (Coordinate{51.509865, -0.118092}));
    EXPECT_EQ(surface_.moves[0].zoom, 11.0);
    EXPECT_TRUE(surface_.moves[0].animated);

    surface_.maximum = 11.5;
    // The camera is at zoom 11. One step in would be 12 and is held to the maximum of 11.5; one
    // step out is 10; the last call goes to the minimum of 2.
    strategy_.zoomIn();
    strategy_.zoomOut();
    strategy_.zoomToMinimum();
    EXPECT_EQ(surface_.zoomAnimations, (std::vector<double>{11.5, 10, 2}));

    // The order is west, south, east, north and then the centre's longitude and latitude. A centre
    // of 0, 0 counts as none; otherwise the box would stretch down to that place.
    Boundary box{13.3, 52.4, 13.5, 52.6, 0, 0};
    strategy_.fitCamera(box, 20);
    ASSERT_EQ(surface_.fits.size(), 1u);
    EXPECT_EQ(surface_.fits[0].first.southWest, (Coordinate{52.4, 13.3}));
    EXPECT_EQ(surface_.fits[0].first.northEast, (Coordinate{52.6, 13.5}));
    // A centre that is set belongs to the area, and as it lies outside the box, the north-east
    // corner moves out to it.
    box.cenX = 14;
    box.cenY = 53;
    strategy_.fitCamera(box, 20);
    EXPECT_EQ(surface_.fits[1].first.northEast, (Coordinate{53, 14}));

    // An empty place takes the user's marker away, even though the call also asks for the camera
    // to follow.
    strategy_.updateUserLocation(std::nullopt, true);
    EXPECT_FALSE(surface_.user);
    EXPECT_EQ(surface_.moves.size(), 1u); // no place, no move
    strategy_.updateUserLocation(Coordinate{52, 13}, true);
    EXPECT_EQ(surface_.user, (Coordinate{52, 13}));
    EXPECT_EQ(surface_.moves.size(), 2u);
    EXPECT_DOUBLE_EQ(MapStrategy::distance({52, 13}, {52, 13}), 0);
}

TEST_F(MapStrategyTest, ClustersShowBelowZoom15AndKeepTheirMarkerAtTheSamePlace)
{
    MarkerLayer& layer = strategy_.markers();
    // The first three units stand within some twenty metres of each other and the fourth is in
    // another region, so one cluster of three forms and the fourth unit stays visible.
    std::vector<MarkerViewModel> models{unitAt(1, 52.5, 13.4), unitAt(2, 52.5001, 13.4001), unitAt(3, 52.5002, 13.4),
                                        unitAt(4, 48.0, 2.0)};
    layer.setViewModels(models);
    layer.setGroupingEnabled(true);

    // The zoom is set on the surface directly, so the layer has to be told to regroup.
    surface_.position.zoom = 14.9f;
    layer.regroup();
    ASSERT_EQ(surface_.clustersOnMap(), 1u);
    const ClusterMarker first = surface_.clusters[0];
    EXPECT_EQ(first.unitIds.size(), 3u);
    EXPECT_EQ(surface_.hidden.size(), 3u);

    // A regrouping that finds the cluster at the same place keeps its marker.
    models[3].latitude = 47.0;
    layer.setViewModels(models);
    ASSERT_EQ(surface_.clusters.size(), 1u);
    EXPECT_EQ(surface_.clusters[0].id, first.id);

    // The limit itself belongs to the single units: clusters show at 14.9 and no longer at 15.
    surface_.position.zoom = 15.0f;
    layer.regroup();
    EXPECT_EQ(surface_.clustersOnMap(), 0u);
    EXPECT_TRUE(surface_.hidden.empty());

    surface_.position.zoom = 14.0f;
    layer.regroup();
    EXPECT_EQ(surface_.clustersOnMap(), 1u);
    // Switching grouping off removes the clusters and brings the units back at once, without a
    // regrouping.
    layer.setGroupingEnabled(false);
    EXPECT_TRUE(surface_.clusters.empty());
    EXPECT_TRUE(surface_.hidden.empty());
    EXPECT_FALSE(layer.clusterResults());
}

TEST_F(MapStrategyTest, TapsReportTheUnitsStillListedAndCentreOnACluster)
{
    MarkerLayer& layer = strategy_.markers();
    layer.setViewModels({unitAt(1, 52.5, 13.4), unitAt(2, 52.6, 13.5), unitAt(3, 52.7, 13.6)});
    // A tap carries either a unit's id or the ids of a cluster, along with its place on the map.
    layer.handleMarkerTap({2, std::nullopt, {52.6, 13.5}});
    layer.handleMarkerTap({99, std::nullopt, {52.6, 13.5}}); // left the list: nothing
    // Unit 42 is not in the list and drops out of the report.
    layer.handleMarkerTap({std::nullopt, std::vector<std::int64_t>{3, 42, 1}, {52.6, 13.5}});
    EXPECT_EQ(host_.units, std::vector<std::int64_t>{2});
    ASSERT_EQ(host_.clusters.size(), 1u);
    EXPECT_EQ(host_.clusters[0], (std::vector<std::int64_t>{1, 3})); // in the layer's order
    // Of these taps, the one on the cluster alone moved the camera, and it kept zoom 11.
    ASSERT_EQ(surface_.moves.size(), 1u);
    EXPECT_EQ(surface_.moves[0].target, (Coordinate{52.6, 13.5}));
    EXPECT_EQ(surface_.moves[0].zoom, 11.0);
}

TEST_F(MapStrategyTest, SelectingAMarkerZoomsTo15OnlyWithoutAnimation)
{
    MarkerLayer& layer = strategy_.markers();
    const MarkerViewModel unit = unitAt(7, 52.5, 13.4);
    layer.setViewModels({unit});
    // The user's marker is shown first, so the check after the selection proves that selecting
    // takes it away.
    strategy_.updateUserLocation(Coordinate{52, 13}, false);
    layer.selectMarker(unit, false);
    EXPECT_FALSE(surface_.user);
    EXPECT_EQ(surface_.selected, 7);
    ASSERT_EQ(surface_.moves.size(), 1u);
    EXPECT_EQ(surface_.moves[0].zoom, 15.0);
    EXPECT_FALSE(surface_.moves[0].animated);
    layer.selectMarker(unit, true);
    EXPECT_EQ(surface_.moves[1].zoom, 11.0);
    EXPECT_TRUE(surface_.moves[1].animated);

    // A unit without a latitude has no place to go to: the camera stays and unit 7 remains
    // selected.
    MarkerViewModel nowhere = unitAt(8, 0, 0);
    nowhere.latitude.reset();
    layer.selectMarker(nowhere, false);
    EXPECT_EQ(surface_.moves.size(), 2u);
    EXPECT_EQ(surface_.selected, 7);

    // Showing the user's place ends the selection; a unit that leaves the list ends it too.
    layer.showUserMarker({52, 13});
    EXPECT_FALSE(surface_.selected);
    layer.selectMarker(unit, true);
    EXPECT_EQ(surface_.selected, 7);
    layer.setViewModels({unitAt(9, 52.5, 13.4)});
    EXPECT_FALSE(surface_.selected);
    EXPECT_EQ(surface_.units.size(), 1u); // the unit that left is gone from the map
}

TEST_F(MapStrategyTest, FittingUnitsAndNotificationsFollowTheirPlaces)
{
    MarkerLayer& layer = strategy_.markers();
    // With no units there is nothing to fit, so the camera goes to the default place, at zoom 2
    // and not at the 11 of showDefaultLocation().
    layer.fitCameraToUnits();
    ASSERT_EQ(surface_.moves.size(), 1u);
    EXPECT_EQ(surface_.moves[0].target, (Coordinate{51.509865, -0.118092}));
    EXPECT_EQ(surface_.moves[0].zoom, 2.0);

    layer.setViewModels({unitAt(1, 52.5, 13.4), unitAt(2, 52.6, 13.6)});
    layer.fitCameraToUnits();
    ASSERT_EQ(surface_.fits.size(), 1u);
    EXPECT_EQ(surface_.fits[0].second, 80);

    // A notification without a place neither moves the camera nor leaves a marker.
    layer.showNotificationMarker(std::nullopt);
    EXPECT_EQ(surface_.moves.size(), 1u);
    EXPECT_FALSE(surface_.notification);
    layer.showNotificationMarker(Coordinate{52.1, 13.1});
    EXPECT_EQ(surface_.moves.back().zoom, 15.0);
    EXPECT_EQ(surface_.notification, (Coordinate{52.1, 13.1}));
}

TEST(MarkerImageScale, ALargeFleetLowersTheScaleAndItNeverRisesAgain)
{
    struct Case {
        std::vector<std::size_t> counts;
        double scale;
    };
    // From 800 to 1000 markers the scale is 1.5, and from 1001 it is 1. In the first row 800 would
    // give 1.5 by itself, but the 1200 before it has already brought the scale down to 1, where it
    // stays.
    for (const Case& test : {Case{{1200, 800}, 1.0}, Case{{800}, 1.5}, Case{{700}, 2.0}, Case{{1001}, 1.0},
                             Case{{1000}, 1.5}, Case{{800, 10}, 1.5}}) {
        // A new scale for each row, because one that has gone down would carry over into the next.
        MarkerImageScale scale(2);
        for (std::size_t count : test.counts)
            scale.applyMarkerCount(count);
        EXPECT_EQ(scale.value(), test.scale);
    }
}

} // namespace
} // namespace fleet
