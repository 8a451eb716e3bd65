/*
 * Checks the map's geometry with round trips and numbers worked out by hand: a camera turns places
 * into screen points and back, a codec turns paths into text and back, and a cache holds tiles
 * within a fixed bound. Many camera tests begin with one shared 800 by 600 camera, change it and
 * ask where a known place now stands. The tracker tests at the end hand a camera to a tracker
 * after each change; the tracker compares it with what it saw before, so the order of those calls
 * is part of what they test.
 */
#include "Maps/CameraChangeTracker.hpp"
#include "Maps/MapCamera.hpp"
#include "Maps/PolylineDecoder.hpp"
#include "Maps/TileMemoryCache.hpp"
#include "Maps/WebMercator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace fleet {
namespace {

// With no padding set, the centre place stands at (400, 300), from which the screen positions
// expected in the tests are worked out.
MapCamera camera(double zoom, double bearing = 0)
{
    MapCamera c;
    c.setViewport(800, 600);
    c.setCenter({52.52, 13.40});
    c.setZoom(zoom);
    c.setBearing(bearing);
    return c;
}

// The default of 1e-9 degrees is about a tenth of a millimetre on the ground; 1e-7 is about a
// centimetre.
void expectNear(const Coordinate& a, const Coordinate& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.latitude, b.latitude, tolerance);
    EXPECT_NEAR(a.longitude, b.longitude, tolerance);
}

TEST(MapCamera, TheTargetStandsAtTheCentreOfThePaddedArea)
{
    auto c = camera(10);
    EXPECT_EQ(c.screenPoint(c.center()), (Point{400, 300}));
    // The first value is taken off the top and the last off the right, so the target moves to x =
    // (800 - 200) / 2 = 300 and y = 100 + (600 - 100) / 2 = 350.
    EXPECT_TRUE(c.setPadding({100, 0, 0, 200}));
    const Point p = c.screenPoint(c.center());
    EXPECT_NEAR(p.x, 300, 1e-9);
    EXPECT_NEAR(p.y, 350, 1e-9);
    // Top and bottom together take all 600 points of the height, so the call is refused and the
    // padding set before stays in force.
    EXPECT_FALSE(c.setPadding({300, 0, 300, 0})); // no room left
    EXPECT_EQ(c.padding(), (MapPadding{100, 0, 0, 200}));
}

TEST(MapCamera, ScreenAndGlobeRoundTripAtAnyBearing)
{
    for (double bearing : {0.0, 33.0, 90.0, 271.5}) {
        auto c = camera(12.3, bearing);
        for (Point p : {Point{0, 0}, Point{800, 0}, Point{123, 456}, Point{800, 600}}) {
            // The result is optional, as a screen point can lie beyond the edge of the world, so
            // it is asserted before it is read.
            const auto coordinate = c.coordinate(p);
            ASSERT_TRUE(coordinate);
            const Point back = c.screenPoint(*coordinate);
            EXPECT_NEAR(back.x, p.x, 1e-6) << bearing;
            EXPECT_NEAR(back.y, p.y, 1e-6) << bearing;
        }
    }
}

TEST(MapCamera, ZoomAndRotationKeepThePlaceUnderTheAnchor)
{
    auto c = camera(8, 20);
    // The anchor stands well away from the centre: a zoom or turn about the centre would carry the
    // place off and fail the check.
    const Point anchor{650, 120};
    const auto before = *c.coordinate(anchor);
    c.zoomAround(11.5, anchor);
    EXPECT_DOUBLE_EQ(c.zoom(), 11.5);
    expectNear(*c.coordinate(anchor), before, 1e-7);
    c.rotateAround(300, anchor);
    expectNear(*c.coordinate(anchor), before, 1e-7);
    EXPECT_DOUBLE_EQ(c.bearing(), 300);
}

TEST(MapCamera, PanMovesTheContentWithThePointer)
{
    // The camera is turned, so the shift has to follow the screen's axes and not north and east:
    // 400 + 30 = 430 and 300 - 20 = 280.
    auto c = camera(10, 45);
    const auto place = *c.coordinate({400, 300});
    c.panBy(30, -20);
    const Point moved = c.screenPoint(place);
    EXPECT_NEAR(moved.x, 430, 1e-6);
    EXPECT_NEAR(moved.y, 280, 1e-6);
}

TEST(MapCamera, ZoomStaysWithinItsLimitsAndThePoleIsAnEdge)
{
    auto c = camera(10);
    c.setZoomLimits(2, 17);
    c.setZoom(25);
    EXPECT_EQ(c.zoom(), 17);
    c.setZoom(-3);
    EXPECT_EQ(c.zoom(), 2);
    // NaN compares false with both limits, so a plain clamp would let it through; the last good
    // zoom has to stay.
    c.setZoom(NAN);
    EXPECT_EQ(c.zoom(), 2);
    // A positive y drags the content down and the centre north. At zoom 2 the world is 256 × 4 =
    // 1024 pixels high, so this pan goes far past the pole and the centre stops at the
    // projection's last latitude.
    c.panBy(0, 1e7);
    EXPECT_NEAR(c.center().latitude, mercator::maxLatitude, 1e-6);
    EXPECT_FALSE(c.coordinate({400, -1e6}));
}

TEST(MapCamera, LongitudeWrapsAcrossTheAntimeridian)
{
    MapCamera c;
    c.setViewport(800, 600);
    c.setCenter({0, 179.9});
    c.setZoom(8);
    // At zoom 8 the world is 65,536 pixels wide, so 100 pixels are about 0.55 degrees: 179.9
    // becomes 180.45, which wraps to about -179.55.
    c.panBy(-100, 0); // past 180° E
    EXPECT_GE(c.center().longitude, -180);
    EXPECT_LE(c.center().longitude, 180);
    EXPECT_LT(c.center().longitude, 0);
    // The view straddles the line, so it needs the last column, 255, as well as column 0; an id
    // outside 0 to 255 would name no tile.
    const auto tiles = c.visibleTiles(8);
    std::set<int> columns;
    for (const auto& tile : tiles) {
        EXPECT_GE(tile.id.x, 0);
        EXPECT_LT(tile.id.x, 256);
        columns.insert(tile.id.x);
    }
    EXPECT_TRUE(columns.count(0) && columns.count(255));
}

TEST(MapCamera, TheProjectorPlacesProjectedPointsAsScreenPointDoes)
{
    struct Case {
        Coordinate centre;
        double zoom, bearing;
    };
    for (const Case& c : {Case{{52.52, 13.40}, 11, 0}, Case{{52.52, 13.40}, 7.4, 30}, Case{{-33.9, 151.2}, 14, 200},
                          Case{{0, 179.9}, 8, 90}}) { // the last across the antimeridian
        MapCamera camera;
        camera.setViewport(1000, 700);
        EXPECT_TRUE(camera.setPadding({20, 40, 0, 0}));
        camera.setCenter(c.centre);
        camera.setZoom(c.zoom);
        camera.setBearing(c.bearing);
        const MapCamera::Projector projector = camera.projector();
        // The place at -179.95 lies nearer to each of these centres going east over the
        // antimeridian, so both ways of placing it must choose the same copy of the world.
        for (const Coordinate& place :
             {c.centre, Coordinate{c.centre.latitude + 0.3, c.centre.longitude - 0.4},
              Coordinate{c.centre.latitude - 1, -179.95}, Coordinate{c.centre.latitude, 179.99}}) {
            const Point expected = camera.screenPoint(place);
            const Point got = projector.screenPoint(mercator::project(place));
            EXPECT_NEAR(got.x, expected.x, 1e-6) << c.zoom << " " << place.longitude;
            EXPECT_NEAR(got.y, expected.y, 1e-6) << c.zoom << " " << place.longitude;
        }
    }
}

TEST(MapCamera, VisibleTilesCoverTheViewportNearestFirst)
{
    auto c = camera(10);
    const auto tiles = c.visibleTiles(10);
    // 800×600 over 256-pixel tiles: 4 or 5 columns, 3 or 4 rows.
    EXPECT_GE(tiles.size(), 12u);
    EXPECT_LE(tiles.size(), 20u);
    const Point centre = mercator::project(c.center());
    // Projected coordinates run from 0 to 1 and zoom 10 has 1024 tiles to a side. For the column,
    // (13.40 + 180) / 360 × 1024 is about 550.1, so the tile under the target is in column 550,
    // and it has to come first.
    EXPECT_EQ(tiles.front().id, (TileId{10, int(centre.x * 1024), int(centre.y * 1024)}));
    for (const auto& tile : tiles)
        EXPECT_EQ(tile.id.z, 10);

    // Turned by 45°, the bounding box has more tiles than show; far corners are left out.
    auto turned = camera(10, 45);
    const auto rotated = turned.visibleTiles(10);
    EXPECT_GE(rotated.size(), tiles.size());
    // The arguments are the lowest and highest tile zoom and an optional offset: 10 stays 10, an
    // offset of 1 gives 11, and 17.6 may not go past 17.
    EXPECT_EQ(c.tileZoom(0, 17), 10);
    EXPECT_EQ(c.tileZoom(0, 17, 1), 11);
    EXPECT_EQ(camera(17.6).tileZoom(0, 17), 17);
}

TEST(TileMemoryCache, KeepsTheMostRecentlyUsedWithinItsBound)
{
    TileMemoryCache<int> cache(3);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    // Finding counts as a use. It moves "a" behind "b" and "c" in the order of removal, so "b" is
    // the one that makes room for "d".
    ASSERT_TRUE(cache.find("a"));
    cache.insert("d", 4);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_EQ(cache.size(), 3u);
    // Inserting a key that is already held replaces its value and takes no further place.
    cache.insert("a", 9);
    EXPECT_EQ(*cache.find("a"), 9);
    EXPECT_EQ(cache.size(), 3u);
}

TEST(TileMemoryCache, ALongPanNeverGoesOverTheBound)
{
    // The bound counts entries, not bytes. The pan covers 2000 × 37 = 74,000 pixels, about 289
    // tile columns, so far more than 300 tiles pass through and the cache must fill to its bound
    // without going over. The key can leave out the zoom because it stays at 14 throughout.
    TileMemoryCache<std::vector<char>> cache(300);
    auto c = camera(14);
    std::size_t largest = 0;
    for (int step = 0; step < 2000; ++step) {
        c.panBy(37, 11);
        for (const auto& tile : c.visibleTiles(14)) {
            const std::string key = std::to_string(tile.id.x) + "/" + std::to_string(tile.id.y);
            if (!cache.find(key))
                cache.insert(key, std::vector<char>(16));
        }
        largest = std::max(largest, cache.size());
    }
    EXPECT_EQ(largest, 300u);
}

TEST(PolylineDecoder, DecodesThePublishedExampleAndRefusesDamage)
{
    const auto points = decodePolyline("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 3u);
    expectNear((*points)[0], {38.5, -120.2}, 1e-9);
    expectNear((*points)[1], {40.7, -120.95}, 1e-9);
    expectNear((*points)[2], {43.252, -126.453}, 1e-9);
    // An empty text is a valid path without points, unlike the damaged texts, which give no path.
    EXPECT_EQ(decodePolyline("")->size(), 0u);
    // A text that breaks off is refused as a whole, even where its first point could be read, so a
    // caller never receives half a path.
    for (const char* damaged : {"_p~iF", "_p~iF~ps|", "_p~iF~ps|U_", " abc", "\x7f\x7f"})
        EXPECT_FALSE(decodePolyline(damaged)) << damaged;
    // Encoding gives the published text back, and a path of negative steps comes back whole.
    EXPECT_EQ(encodePolyline({{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}}), "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    // The format keeps five decimals, which is as many as these places have, so they return
    // unrounded; further digits would be lost.
    const std::vector<Coordinate> path{{-33.86882, 151.20929}, {-33.9, 151.2}, {0, 0}, {89.99999, -179.99999}};
    const auto back = decodePolyline(encodePolyline(path));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i)
        expectNear((*back)[i], path[i], 1e-9);
}

TEST(Mercator, DistanceOnTheGlobe)
{
    EXPECT_EQ(mercator::distance({52, 13}, {52, 13}), 0);
    // One degree of latitude on a sphere of 6,371,009 m.
    EXPECT_NEAR(mercator::distance({0, 0}, {1, 0}), 111'195.08, 0.05);
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

TEST(CameraChangeTracker, AnimatedMovesArriveWithinOnePointAndHoldTheCentreCheck)
{
    MapCamera c;
    c.setViewport(600, 600);
    c.setZoomLimits(2, 17);
    c.setCenter({50, 10});
    c.setZoom(10);
    CameraChangeTracker tracker;
    // The user stands exactly at the camera's centre, so the first check reports nothing.
    tracker.setUserLocation(Coordinate{50, 10});
    EXPECT_FALSE(tracker.cameraDidChange(c).userLocationLeftCenter);

    // 101 points east of the user: more than a sixth of 600.
    c.panBy(-101, 0);
    EXPECT_TRUE(tracker.cameraDidChange(c).userLocationLeftCenter);

    // The target is 200 points right of the centre, so the move has not arrived when it begins.
    const Coordinate target = *c.coordinate({300 + 200, 300});
    tracker.beginAnimatedMove(target);
    auto change = tracker.cameraDidChange(c);
    EXPECT_FALSE(change.arrived);
    EXPECT_FALSE(change.userLocationLeftCenter); // not checked while moving
    c.panBy(-199.5, 0);                          // half a point short
    change = tracker.cameraDidChange(c);
    EXPECT_TRUE(change.arrived);
    // Arriving ends the animated move by itself, with no call from the owner.
    EXPECT_FALSE(tracker.isAnimating());
}

TEST(CameraChangeTracker, ZoomAndBearingChangesAreReportedOnce)
{
    MapCamera c;
    c.setViewport(600, 600);
    c.setZoomLimits(2, 17);
    c.setZoom(10);
    CameraChangeTracker tracker;
    // A new tracker has no earlier zoom to compare with, so its first look counts as a change.
    EXPECT_TRUE(tracker.cameraDidChange(c).zoomChanged);
    EXPECT_FALSE(tracker.cameraDidChange(c).zoomChanged);
    c.panBy(10, 10);
    EXPECT_FALSE(tracker.cameraDidChange(c).zoomChanged);
    c.setBearing(30);
    EXPECT_EQ(tracker.cameraDidChange(c).newBearing, 30.0);
    // The bearing is optional: a value means it changed since the last call, empty means it did
    // not.
    EXPECT_FALSE(tracker.cameraDidChange(c).newBearing);

    // At either limit only the way back remains open: at 17 the camera can zoom out, at 2 it can
    // zoom in.
    c.setZoom(17);
    auto top = tracker.cameraDidChange(c);
    EXPECT_FALSE(top.canZoomIn);
    EXPECT_TRUE(top.canZoomOut);
    c.setZoom(2);
    auto bottom = tracker.cameraDidChange(c);
    EXPECT_TRUE(bottom.canZoomIn);
    EXPECT_FALSE(bottom.canZoomOut);
}

} // namespace
} // namespace fleet
