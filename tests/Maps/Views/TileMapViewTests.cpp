#include "Maps/Views/TileMapView.hpp"

#include "Commons/Views/ViewsTestSupport.hpp"
#include "Maps/PixelBlend.hpp"
#include "Maps/PolylineDecoder.hpp"
#include "Maps/TileTestServer.hpp"
#include "Maps/Views/FloatingMapView.hpp"
#include "Maps/Views/GeofenceCircleView.hpp"
#include "Maps/Views/MapAccessibility.hpp"
#include "Maps/Views/MapScaleLine.hpp"
#include "Maps/Views/MarkerSprites.hpp"
#include "Models/Geofence.hpp"
#include "Network/ImageManager.hpp"
#include "Platform/AppPaths.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Platform/SerialQueue.hpp"

#include <QAccessible>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGestureEvent>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#undef emit

namespace fleet {
namespace {

// A tile as the server renders it: a pale land colour, a block grid of streets and, for
// high-density requests, twice the pixels.
std::string pngTile(QColor land, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(land);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), side / 64.0));
    for (int i = 1; i < 4; ++i) {
        painter.drawLine(QPointF(i * side / 4.0, 0), QPointF(i * side / 4.0, side));
        painter.drawLine(QPointF(0, i * side / 4.0), QPointF(side, i * side / 4.0));
    }
    painter.setPen(QPen(QColor(0xE8, 0xB0, 0x4A), side / 40.0));
    painter.drawLine(QPointF(0, side * 0.8), QPointF(side, side * 0.3));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A tile of a layer over the map with nothing on it.
std::string transparentTile()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class TileMapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::setUpViews();
        light_ = pngTile(QColor(0xE9, 0xEF, 0xE0), 256);
        dark_ = pngTile(QColor(0xD8, 0xE4, 0xCC), 256);
        sharp_ = pngTile(QColor(0xE9, 0xEF, 0xE0), 512);
        clear_ = transparentTile();
        server_.setResponder([this](const test::TileTestServer::Request& request) {
            if (request.path.find("broken") != std::string::npos)
                return test::TileTestServer::Reply{500, "down"};
            if (request.path.find("avl_render") != std::string::npos)
                return test::TileTestServer::Reply{200, clear_};
            const bool dense = request.query.find("density=3") != std::string::npos;
            // The column and row stand first in the tile's name: "x_y_z".
            int x = 0, y = 0;
            std::sscanf(request.path.c_str(), "/render/gis_render/%d_%d_", &x, &y);
            return test::TileTestServer::Reply{200, dense ? sharp_ : ((x + y) % 2 ? dark_ : light_)};
        });
        // The app's own cache folder (a throw-away one under tools/headless.sh).
        folder_ = TileLoader::cacheFolder(AppPaths::fromProcessEnvironment(AppPaths::appName)) /
                  std::to_string(QCoreApplication::applicationPid());
        std::filesystem::remove_all(folder_);
        TileLoaderOptions options;
        options.userAgent = "nexolt-fleet/test";
        loader_ = std::make_shared<TileLoader>(http_, std::make_shared<ImageCache>(folder_), disk_, options);
        view_ = std::make_unique<TileMapView>(
            loader_,
            [this] {
                TileUrlContext c;
                c.renderBase = renderBase_;
                c.serverAddress = server_.baseUrl();
                c.userId = 5;
                c.sessionId = "s+1";
                return c;
            },
            icons_, texts_, TileMapView::Style{});
        view_->resize(900, 600);
        strategy_ = std::make_unique<MapStrategy>(*view_, imageScale_);
        strategy_->setDelegate(&delegate_);
        view_->setCameraPosition({{52.52, 13.40}, 11, 0});
    }
    void TearDown() override
    {
        strategy_.reset();
        view_.reset();
        loader_.reset();
        static_cast<SerialQueue&>(*disk_).sync([] {}); // the last tile writes
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool waitForTiles()
    {
        return test::waitFor(
            [this] {
                view_->repaint();
                return view_->isLoaded() && view_->pendingTileCount() == 0;
            },
            8000);
    }

    // The whole map drawn offscreen at a density.
    QImage rendered(qreal scale)
    {
        QImage image(view_->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        QPainter painter(&image);
        view_->render(painter);
        return image;
    }

    static std::vector<MarkerViewModel> fleetAround(Coordinate centre, int count, double spread, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> offset(-spread, spread);
        std::uniform_int_distribution<int> course(0, 359), speed(0, 2);
        std::vector<MarkerViewModel> models;
        for (int i = 0; i < count; ++i) {
            MarkerViewModel model;
            model.id = i + 1;
            model.latitude = centre.latitude + offset(random) * 0.6;
            model.longitude = centre.longitude + offset(random);
            const bool moving = speed(random) > 0;
            model.stateImage = moving ? MarkerImage::moving() : MarkerImage::stopped();
            model.stateImageSize = moving ? MarkerSize{32, 32} : MarkerSize{24, 24};
            model.isStayIcon = !moving;
            if (moving) {
                model.rotationStateIconAngle = course(random) * 3.141592653589793 / 180;
                model.rotationDirectionIconAngle = model.rotationStateIconAngle;
                model.directionImage = MarkerImage::direction();
            }
            model.title = "Unit " + std::to_string(i + 1);
            models.push_back(model);
        }
        return models;
    }

    // The server answers from these tiles on its own threads until it stops: they outlive it.
    std::string light_, dark_, sharp_;
    test::TileTestServer server_;
    CurlHttpClient http_;
    std::shared_ptr<DispatchQueue> disk_ = std::make_shared<SerialQueue>("map-view.disk");
    std::filesystem::path folder_;
    std::string renderBase_ = server_.baseUrl() + "/render";
    std::string clear_; // the geofences layer's tiles: nothing on them
    std::shared_ptr<TileLoader> loader_;
    const IconFontLoader icons_;
    const Localization texts_ = test::appTexts();
    std::unique_ptr<TileMapView> view_;
    MarkerImageScale imageScale_{1};
    std::unique_ptr<MapStrategy> strategy_;
    // What the map told its host.
    struct Delegate : MapStrategyDelegate {
        std::vector<std::int64_t> tappedUnits;
        std::vector<std::size_t> clusterSizes;
        std::vector<double> bearings;
        void didTapUnit(const MarkerViewModel& model) override { tappedUnits.push_back(model.id); }
        void didTapCluster(const std::vector<MarkerViewModel>& models) override
        {
            clusterSizes.push_back(models.size());
        }
        void bearingDidChange(double bearing) override { bearings.push_back(bearing); }
    } delegate_;
};

TEST_F(TileMapViewTest, ShowsServerTilesWithMarkersClustersAndTheScaleLine)
{
    view_->setAttribution("© Map data contributors");
    std::vector<MarkerViewModel> models = fleetAround({52.52, 13.40}, 60, 0.15, 1);
    auto outer = fleetAround({52.45, 13.10}, 3, 0.002, 2);
    for (auto& model : outer)
        model.id += 1000;
    models.insert(models.end(), outer.begin(), outer.end());
    strategy_->markers().setViewModels(models);
    strategy_->markers().setGroupingEnabled(true);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    ASSERT_TRUE(waitForTiles());

    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].path.rfind("/render/gis_render/", 0), 0u);
    EXPECT_NE(requests[0].path.find("_6/5/tile.png"), std::string::npos); // 17 − 11, user 5
    EXPECT_EQ(requests[0].query, "density=1&sid=s+1");
    EXPECT_EQ(requests[0].userAgent, "nexolt-fleet/test");

    const ClusterResults* clusters = strategy_->markers().clusterResults();
    ASSERT_TRUE(clusters);
    std::size_t inClusters = 0;
    for (const auto& entry : clusters->entries())
        if (entry.count > 1)
            inClusters += entry.count;
    EXPECT_GT(inClusters, 0u);
    EXPECT_FALSE(view_->scaleLine().metersText().isEmpty());
    EXPECT_GT(view_->scaleLine().opacity(), 0);

    ASSERT_TRUE(saveScreenshot(*view_, test::screenshotPath("map_view")));
    // A pixel away from markers shows the served land colour, not the background.
    const QImage shot = view_->grab().toImage();
    const QColor corner = shot.pixelColor(shot.width() - 30, 30);
    EXPECT_TRUE(corner == QColor(0xE9, 0xEF, 0xE0) || corner == QColor(0xD8, 0xE4, 0xCC) || corner == Qt::white ||
                corner.red() > 0xD0)
        << corner.name().toStdString();
    EXPECT_NE(corner, QColor(0xEE, 0xEC, 0xE6));
}

// The ruler keeps its drawing between frames: whatever changed since, it shows what a ruler
// made anew for the same lengths and font shows.
TEST(MapScaleLineTest, DrawsAsANewRulerAfterItsLengthsOrFontChange)
{
    test::setUpViews();
    const Localization texts = test::appTexts();
    // Its labels keep their own size: a bolder font is what shows.
    QFont bold;
    bold.setBold(true);
    struct Case {
        const char* name;
        double distance;
        std::optional<QFont> font;
    };
    for (const Case& c : {Case{"longer", 35000, std::nullopt}, Case{"font", 1200, bold}}) {
        MapScaleLine kept(texts), fresh(texts);
        kept.update(1200);
        const QImage before = kept.grab().toImage();
        kept.update(c.distance);
        fresh.update(c.distance);
        if (c.font) {
            kept.setFont(*c.font);
            fresh.setFont(*c.font);
        }
        const QImage after = kept.grab().toImage();
        EXPECT_FALSE(after == before) << c.name;
        EXPECT_TRUE(after == fresh.grab().toImage()) << c.name;
    }
}

TEST_F(TileMapViewTest, KeyboardPansZoomsAndRotates)
{
    EXPECT_EQ(view_->accessibleName(), "Map");
    EXPECT_EQ(view_->focusPolicy(), Qt::StrongFocus);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    const Coordinate start = view_->mapCamera().center();

    QTest::keyClick(view_.get(), Qt::Key_Right);
    EXPECT_GT(view_->mapCamera().center().longitude, start.longitude);
    QTest::keyClick(view_.get(), Qt::Key_Left);
    EXPECT_NEAR(view_->mapCamera().center().longitude, start.longitude, 1e-9);
    QTest::keyClick(view_.get(), Qt::Key_Up);
    EXPECT_GT(view_->mapCamera().center().latitude, start.latitude);
    QTest::keyClick(view_.get(), Qt::Key_Down);

    QTest::keyClick(view_.get(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(view_->mapCamera().zoom(), 12);
    QTest::keyClick(view_.get(), Qt::Key_Minus);
    QTest::keyClick(view_.get(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(view_->mapCamera().zoom(), 10);

    QTest::keyClick(view_.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view_->mapCamera().bearing(), 15);
    QTest::keyClick(view_.get(), Qt::Key_N);
    EXPECT_DOUBLE_EQ(view_->mapCamera().bearing(), 0);
    EXPECT_EQ(delegate_.bearings, (std::vector<double>{15, 0}));

    // Zoom stops at the platform tiles' maximum.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(view_.get(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(view_->mapCamera().zoom(), 17);
}

TEST_F(TileMapViewTest, AHighDensityScreenAsksForDenseTiles)
{
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    QImage image(view_->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    ASSERT_TRUE(test::waitFor(
        [&] {
            QPainter painter(&image);
            view_->render(painter);
            const auto requests = server_.requests();
            return view_->pendingTileCount() == 0 &&
                   std::any_of(requests.begin(), requests.end(), [](const test::TileTestServer::Request& request) {
                       return request.query.find("density=3") != std::string::npos;
                   });
        },
        30000)); // a bound for a loaded machine: the wait ends as soon as the tiles are in
    QPainter painter(&image);
    view_->render(painter);
    painter.end();
    image.save(test::screenshotPath("map_view_2x"));
    // Sources that do not render for the density are drawn one level finer.
    MapCamera camera = view_->mapCamera();
    EXPECT_EQ(camera.tileZoom(0, 19, 1), 12);
}

TEST_F(TileMapViewTest, AFailingServerNeverLeavesTheViewWaiting)
{
    renderBase_ = server_.baseUrl() + "/broken";
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    ASSERT_TRUE(test::waitFor(
        [&] {
            view_->repaint();
            return !server_.requests().empty() && view_->pendingTileCount() == 0;
        },
        8000));
    const std::size_t asked = server_.requests().size();
    for (int i = 0; i < 5; ++i)
        view_->repaint();
    test::spin(50);
    EXPECT_EQ(server_.requests().size(), asked); // asked again only after the retry delay
    EXPECT_EQ(view_->decodedTileCount(), 0u);
}

TEST_F(TileMapViewTest, TilesDroppedWhileOutOfViewLoadAsSoonAsTheViewIsBack)
{
    // The server holds its replies until the gate opens, so the loader's queue fills: six tiles
    // go out and the rest of the view's tiles wait to be sent.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    server_.setResponder([gate, tile = light_](const test::TileTestServer::Request&) {
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return test::TileTestServer::Reply{200, tile};
    });
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->repaint();
    // Away and back: the waiting tiles leave the view and are dropped, then are wanted again.
    view_->setCameraPosition({{-33.92, 18.42}, 11, 0});
    view_->repaint();
    view_->setCameraPosition({{52.52, 13.40}, 11, 0});
    view_->repaint();
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    // Well inside the 20 s a failed tile waits before it is asked again.
    EXPECT_TRUE(waitForTiles());
}

// A hidden map keeps no decoded tile that the disk cache holds. Shown again where it was, its
// first paint shows the map as it was, with no blank tile, and the tiles come back from the
// disk, not the server. Moved or rebuilt while hidden, it draws the new frame, never the old
// picture.
TEST_F(TileMapViewTest, AHiddenMapGivesBackItsTilesAndShowsAgainWhatItShowed)
{
    struct Case {
        const char* what;
        std::function<void()> whileHidden;
        bool showsWhatItShowed;
    };
    const std::vector<Case> cases{
        {"nothing", [] {}, true},
        {"a pan", [&] { view_->setCameraPosition({{52.60, 13.40}, 11, 0}); }, false},
        {"a rebuild of the tiles", [&] { view_->invalidateTiles(); }, false},
    };
    for (const Case& c : cases) {
        view_->setCameraPosition({{52.52, 13.40}, 11, 0});
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        ASSERT_TRUE(test::waitFor(
            [&] {
                rendered(1);
                return view_->pendingTileCount() == 0 && view_->decodedTilesOnDisk() > 0;
            },
            8000))
            << c.what;
        const QImage before = rendered(1);
        const std::size_t decoded = view_->decodedTilesOnDisk();
        ASSERT_GT(decoded, 0u) << c.what;
        view_->hide();
        EXPECT_EQ(view_->decodedTilesOnDisk(), 0u) << c.what;
        c.whileHidden();
        const std::size_t asked = server_.requests().size();
        view_->show();
        EXPECT_EQ(rendered(1) == before, c.showsWhatItShowed) << c.what;
        ASSERT_TRUE(test::waitFor(
            [&] {
                rendered(1);
                return view_->pendingTileCount() == 0;
            },
            8000))
            << c.what;
        if (c.showsWhatItShowed) {
            EXPECT_TRUE(rendered(1) == before) << c.what;
            EXPECT_EQ(view_->decodedTilesOnDisk(), decoded) << c.what;
            EXPECT_EQ(server_.requests().size(), asked) << c.what << ": the tiles were asked of the server again";
        }
        view_->hide();
    }
}

// The geofences layer is empty on most of its tiles: those draw exactly as no layer at all,
// and keep one pixel each.
TEST_F(TileMapViewTest, WhollyTransparentTilesDrawAsNothingAndKeepNoPixels)
{
    auto loaded = [&] {
        return test::waitFor(
            [&] {
                rendered(1);
                return view_->isLoaded() && view_->pendingTileCount() == 0;
            },
            8000);
    };
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    ASSERT_TRUE(loaded());
    const QImage base = rendered(1);
    const std::size_t tiles = view_->decodedTileCount();
    const std::size_t bytes = view_->decodedTileBytes();
    strategy_->setGeofencesVisible(true);
    ASSERT_TRUE(loaded());
    const std::size_t layerTiles = view_->decodedTileCount() - tiles;
    ASSERT_GT(layerTiles, 0u) << "no tile of the geofences layer came";
    EXPECT_EQ(view_->decodedTileBytes() - bytes, layerTiles * 4);
    EXPECT_TRUE(rendered(1) == base);
    // Scaled and turned, the layer's pixels still draw as nothing.
    view_->setCameraPosition({{52.52, 13.40}, 11.5f, 20});
    ASSERT_TRUE(loaded());
    const QImage turned = rendered(1);
    strategy_->setGeofencesVisible(false);
    EXPECT_TRUE(rendered(1) == turned);
}

TEST_F(TileMapViewTest, MarkerImagesAreRedrawnOnlyWhenTheyDiffer)
{
    auto models = fleetAround({52.52, 13.40}, 40, 0.05, 3);
    view_->setViewModels(models);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    // A paint that ran past its share of the turn, as on a loaded machine, leaves the images
    // it had no time for to the turns after it: the count is read once those have come.
    auto paint = [&] {
        view_->repaint();
        return test::waitFor([&] { return view_->captionlessTileCount() == 0; }, 30000);
    };
    ASSERT_TRUE(paint());
    const std::size_t built = view_->markerImageBuilds();
    EXPECT_EQ(built, view_->drawnMarkerCount());

    for (auto& model : models) {
        *model.latitude += 0.001; // moved, same look
        model.rotationUnitIconAngle = std::nullopt;
    }
    view_->setViewModels(models);
    ASSERT_TRUE(paint());
    EXPECT_EQ(view_->markerImageBuilds(), built);

    models[0].stateImage =
        models[0].stateImage == MarkerImage::moving() ? MarkerImage::stopped() : MarkerImage::moving();
    models[1].title = "Renamed";
    view_->setViewModels(models);
    ASSERT_TRUE(paint());
    EXPECT_EQ(view_->markerImageBuilds(), built + 2);

    view_->updateUnitMarker(models[2], true);
    ASSERT_TRUE(paint());
    EXPECT_EQ(view_->markerImageBuilds(), built + 3);
}

TEST_F(TileMapViewTest, ClicksReportTheUnitOrTheClusterUnderThePointer)
{
    std::vector<MarkerViewModel> models = fleetAround({52.52, 13.40}, 1, 0, 4);
    auto group = fleetAround({52.60, 13.60}, 5, 0.0005, 5);
    for (auto& model : group)
        model.id += 100;
    models.insert(models.end(), group.begin(), group.end());
    strategy_->markers().setViewModels(models);
    strategy_->markers().setGroupingEnabled(true);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->repaint();

    std::vector<std::int64_t>& tappedUnits = delegate_.tappedUnits;
    std::vector<std::size_t>& clusterSizes = delegate_.clusterSizes;
    QTest::mouseClick(view_.get(), Qt::LeftButton, {},
                      view_->point({*models[0].latitude, *models[0].longitude}).toPoint());
    QTest::mouseClick(view_.get(), Qt::LeftButton, {},
                      view_->point({*group[0].latitude, *group[0].longitude}).toPoint());
    EXPECT_EQ(tappedUnits, std::vector<std::int64_t>{1});
    EXPECT_EQ(clusterSizes, std::vector<std::size_t>{5});

    // A pan moves the drawn markers without drawing them again; they still answer clicks.
    const std::size_t layers = view_->markerLayerRenders();
    QTest::keyClick(view_.get(), Qt::Key_Right);
    view_->repaint();
    EXPECT_EQ(view_->markerLayerRenders(), layers);
    QTest::mouseClick(view_.get(), Qt::LeftButton, {},
                      view_->point({*models[0].latitude, *models[0].longitude}).toPoint());
    EXPECT_EQ(tappedUnits, (std::vector<std::int64_t>{1, 1}));

    std::vector<Coordinate> pressed;
    auto pressToken = view_->didLongPress.connect([&](const Coordinate& place) { pressed.push_back(place); });
    QTest::mouseClick(view_.get(), Qt::RightButton, {}, QPoint(450, 300));
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_NEAR(pressed[0].latitude, 52.52, 0.01);
}

// A poll hands the map new models (turned, in another order, one unit gone) and the click
// comes before the map is painted again: it finds the unit whose marker the screen shows under
// the pointer, and nothing where a unit left.
TEST_F(TileMapViewTest, AClickFindsTheUnitUnderThePointerWhateverThePollChangedSinceTheLayout)
{
    std::vector<MarkerViewModel> models;
    for (int i = 0; i < 3; ++i) {
        MarkerViewModel model = fleetAround({52.52, 13.30 + 0.1 * i}, 1, 0, 4)[0];
        model.id = 10 + i;
        model.stateImage = MarkerImage::moving();
        model.stateImageSize = MarkerSize{32, 32};
        model.rotationStateIconAngle = 0.2;
        models.push_back(model);
    }
    view_->setViewModels(models);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->repaint();
    std::vector<std::int64_t> tapped;
    auto token = view_->didTapMarker.connect([&](const MarkerTap& tap) {
        if (tap.unitId)
            tapped.push_back(*tap.unitId);
    });
    auto click = [&](const MarkerViewModel& model) {
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, view_->point({*model.latitude, *model.longitude}).toPoint());
    };
    std::vector<MarkerViewModel> polled(models.rbegin(), models.rend());
    for (auto& model : polled)
        model.rotationStateIconAngle = 1.2;
    view_->setViewModels(polled);
    click(models[0]);
    click(models[2]);
    EXPECT_EQ(tapped, (std::vector<std::int64_t>{10, 12}));
    view_->setViewModels({polled[0], polled[2]});
    click(models[1]);
    click(models[0]);
    EXPECT_EQ(tapped, (std::vector<std::int64_t>{10, 12, 10}));
}

// A reader walks the units and clusters in view, presses them as clicks do, and hears what
// comes into view and what leaves it.
TEST_F(TileMapViewTest, AReaderMeetsTheUnitsAndClustersInViewAndHearsWhatChanges)
{
    std::vector<MarkerViewModel> models = fleetAround({52.52, 13.40}, 1, 0, 4);
    auto group = fleetAround({52.60, 13.60}, 5, 0.0005, 5);
    for (auto& model : group)
        model.id += 100;
    models.insert(models.end(), group.begin(), group.end());
    strategy_->markers().setViewModels(models);
    strategy_->markers().setGroupingEnabled(true);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->repaint();

    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(view_.get());
    ASSERT_TRUE(map);
    auto items = [&] {
        std::map<std::string, QAccessibleInterface*> named;
        for (int i = 0; i < map->childCount(); ++i)
            if (QAccessibleInterface* child = map->child(i); child && child->role() == QAccessible::ListItem)
                named[child->text(QAccessible::Name).toStdString()] = child;
        return named;
    };
    auto shown = items();
    const std::string single = "Unit 1, " + texts_.text(models[0].isStayIcon ? "A11Y_PARKING" : "A11Y_MOVING");
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_TRUE(shown.count(single));
    ASSERT_TRUE(shown.count("Cluster of units, 5"));
    EXPECT_TRUE(shown[single]->state().selectable);
    EXPECT_FALSE(shown["Cluster of units, 5"]->state().selectable);
    for (const auto& [name, item] : shown)
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(delegate_.tappedUnits, std::vector<std::int64_t>{1});
    EXPECT_EQ(delegate_.clusterSizes, std::vector<std::size_t>{5});

    // Close in on the cluster: the single unit leaves the view and the cluster's units come.
    // (The view tells a reader itself only while one is connected, which this test has not.)
    std::vector<std::pair<QAccessible::Event, QString>> readerHeard;
    auto hear = [&](QAccessibleEvent& news) {
        const QAccessibleInterface* item = news.accessibleInterface();
        readerHeard.emplace_back(news.type(), item ? item->text(QAccessible::Name) : QString());
    };
    view_->setCameraPosition({{*group[0].latitude, *group[0].longitude}, 19, 0});
    view_->repaint();
    tellReadersWhatTheMapShows(*view_, hear);
    const auto afterMove = readerHeard;
    tellReadersWhatTheMapShows(*view_, hear);
    EXPECT_EQ(readerHeard.size(), afterMove.size()) << "nothing new, nothing told";
    std::set<std::string> came, gone;
    for (const auto& [type, name] : readerHeard)
        (type == QAccessible::ObjectCreated ? came : gone).insert(name.toStdString());
    for (const auto& unit : group)
        EXPECT_EQ(came.count(unit.title.value() + ", " + texts_.text(unit.isStayIcon ? "A11Y_PARKING" : "A11Y_MOVING")),
                  1u)
            << *unit.title;
    EXPECT_EQ(std::count_if(readerHeard.begin(), readerHeard.end(),
                            [](const auto& news) { return news.first == QAccessible::ObjectDestroyed; }),
              2)
        << "the single unit and the cluster left";
    EXPECT_EQ(items().size(), 5u);
}

// A large fleet is drawn in bands on several threads; the picture must be the one a single
// thread draws, at both densities. The fleet of 10,000 is kept as screenshots to look at.
TEST_F(TileMapViewTest, ALargeFleetLooksTheSameDrawnOnOneThreadOrMany)
{
    view_->resize(1280, 800);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    ASSERT_TRUE(waitForTiles());
    auto draw = [&](int threads, qreal scale) {
        view_->setMarkerPaintThreads(threads);
        return rendered(scale);
    };
    struct Case {
        int units;
        qreal scale;
    };
    for (const Case& c : {Case{1'500, 2.0}, Case{10'000, 1.0}}) {
        view_->setViewModels(fleetAround({52.52, 13.40}, c.units, 0.25, 6));
        const QImage many = draw(4, c.scale);
        const std::size_t renders = view_->markerLayerRenders();
        const QImage one = draw(1, c.scale);
        EXPECT_EQ(view_->markerLayerRenders(), renders + 1); // drawn anew with the other count
        EXPECT_TRUE(many == one) << c.units << " units at scale " << c.scale;
        EXPECT_EQ(view_->drawnMarkerCount(), std::size_t(c.units));
        if (c.units == 10'000)
            many.save(test::screenshotPath("map_view_10000_units"));
    }
    // With grouping on, the same fleet shows as clusters.
    strategy_->markers().setViewModels(fleetAround({52.52, 13.40}, 10'000, 0.25, 6));
    strategy_->markers().setGroupingEnabled(true);
    ASSERT_TRUE(strategy_->markers().clusterResults());
    view_->repaint();
    ASSERT_TRUE(test::waitFor([&] { return view_->captionlessTileCount() == 0; }, 30000)); // a worker's tiles
    EXPECT_LT(view_->drawnMarkerCount(), 2'000u);
    ASSERT_TRUE(saveScreenshot(*view_, test::screenshotPath("map_view_10000_units_grouped")));
}

// A fleet in view at once, a body and an arrow for each of its headings: one turn draws the
// images of a few milliseconds and a few dozen captions, the turns after it the rest, and the
// map then shows what it shows laid out afresh.
TEST_F(TileMapViewTest, AFleetInViewDrawsAFewCaptionsATurnAndThenWhatAFreshLayoutShows)
{
    view_->setTileLayers({});
    view_->resize(1280, 800);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    auto fleet = fleetAround({52.52, 13.40}, 3'000, 0.25, 9);
    view_->setViewModels(fleet);
    QElapsedTimer turn;
    turn.start();
    view_->repaint();
    const qint64 firstTurn = turn.elapsed();
    EXPECT_LT(view_->drawnMarkerCount(), 3'000u)
        << "every image of the fleet drawn in one turn of " << firstTurn << " ms";
    EXPECT_GT(view_->captionlessTileCount(), 0u);
    // Polls move units (one in three turning) while captions are still missing: the tiles
    // drawn again keep the other markers' images, and every caption still comes.
    for (int poll = 0; poll < 3; ++poll) {
        for (std::size_t i = std::size_t(poll); i < fleet.size(); i += 10) {
            fleet[i].latitude = *fleet[i].latitude + 0.002;
            if (i % 3 == 0 && fleet[i].rotationStateIconAngle)
                fleet[i].rotationStateIconAngle = fleet[i].rotationDirectionIconAngle =
                    *fleet[i].rotationStateIconAngle + 1;
            view_->updateUnitMarker(fleet[i], false);
        }
        view_->repaint();
        QTest::qWait(20);
    }
    ASSERT_TRUE(test::waitFor([&] { return view_->captionlessTileCount() == 0; }, 60000));
    const QImage shown = view_->grab().toImage();
    view_->setTitlesVisible(true); // lays the markers out again, their captions kept
    view_->repaint();
    ASSERT_TRUE(test::waitFor([&] { return view_->captionlessTileCount() == 0; }, 30000)); // a worker's tiles
    const QImage fresh = view_->grab().toImage();
    EXPECT_EQ(view_->captionlessTileCount(), 0u);
    EXPECT_TRUE(shown == fresh);
    EXPECT_EQ(view_->drawnMarkerCount(), 3'000u);
}

// A large fleet's marker tiles are blended on a worker while the paint's turn goes on: the
// screen shows the layer it showed until the new one's tiles in view have come, and a click
// finds what it shows; a drawing that a later move or zoom made out of date never shows, and
// the map then shows what the layer drawn at once shows.
TEST_F(TileMapViewTest, MarkerTilesDrawnOnAWorkerSwapInWhenAllHaveCome)
{
    view_->setTileLayers({});
    view_->resize(1280, 800);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    auto fleet = fleetAround({52.52, 13.40}, 5'000, 0.25, 12);
    fleet[0].longitude = 13.75; // alone right of the fleet
    view_->setViewModels(fleet);
    auto settle = [&] { return test::waitFor([&] { return view_->captionlessTileCount() == 0; }, 30000); };
    // Laid out afresh and drawn at once, as a screenshot draws it, then shown by a paint.
    auto drawnAtOnce = [&] {
        view_->setTitlesVisible(true);
        rendered(1);
        return view_->grab().toImage();
    };
    std::vector<std::int64_t> tapped;
    auto token = view_->didTapMarker.connect([&](const MarkerTap& tap) { tapped.push_back(tap.unitId.value_or(0)); });
    const QPoint alone = view_->point({*fleet[0].latitude, *fleet[0].longitude}).toPoint();
    const QImage before = drawnAtOnce();

    view_->setHiddenUnits({fleet[0].id}); // a regrouping: laid out anew
    view_->repaint();
    EXPECT_GT(view_->captionlessTileCount(), 0u) << "the layer was blended in the paint's turn";
    EXPECT_TRUE(view_->grab().toImage() == before) << "the layer shown before left before the new one came";
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, alone);
    EXPECT_EQ(tapped, std::vector<std::int64_t>{fleet[0].id});
    ASSERT_TRUE(settle());
    const QImage regrouped = view_->grab().toImage();
    EXPECT_FALSE(regrouped == before);
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, alone);
    EXPECT_EQ(tapped, std::vector<std::int64_t>{fleet[0].id});
    EXPECT_TRUE(regrouped == drawnAtOnce());

    // Units move while their tiles are on a worker's way, then a zoom and back lays the
    // layer out twice before any drawing came.
    view_->setHiddenUnits({});
    view_->repaint();
    for (std::size_t i = 1; i < fleet.size(); i += 7) {
        fleet[i].latitude = *fleet[i].latitude + 0.003;
        view_->updateUnitMarker(fleet[i], false);
    }
    view_->repaint();
    ASSERT_TRUE(settle());
    const QImage moved = view_->grab().toImage();
    EXPECT_TRUE(moved == drawnAtOnce()) << "a drawing from before the move showed";
    const CameraPosition camera = view_->cameraPosition();
    view_->setCameraPosition({camera.center, camera.zoom + 0.5f, camera.bearing});
    view_->repaint();
    view_->setCameraPosition(camera);
    view_->repaint();
    ASSERT_TRUE(settle());
    const QImage zoomed = view_->grab().toImage();
    EXPECT_TRUE(zoomed == drawnAtOnce()) << "a drawing from before the zoom showed";
}

// A pan moves the drawn marker tiles and draws only those it brings into view; what it shows
// must be what the layer laid out afresh at the new place shows, markers coming into view
// from beyond the edge among them, at both densities, on a turned map and with a unit selected.
TEST_F(TileMapViewTest, APanShowsWhatTheMarkersDrawnAfreshShow)
{
    view_->setTileLayers({});
    view_->resize(900, 600);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    auto draw = [&](qreal scale) { return rendered(scale); };
    struct Case {
        qreal scale;
        double dx, dy; // points a frame
        int frames;
        double bearing;
    };
    for (const Case& c :
         {Case{1.0, 8, 0, 60, 0}, Case{2.0, -6, 5, 70, 0}, Case{1.0, 0, -40, 12, 0}, Case{1.0, 7, 3, 40, 30}}) {
        view_->setCameraPosition({{52.52, 13.40}, 12, c.bearing});
        view_->setViewModels(fleetAround({52.52, 13.40}, 3'000, 0.4, 8));
        view_->setSelectedUnit(7);
        draw(c.scale);
        const std::size_t layouts = view_->markerLayerRenders();
        for (int frame = 0; frame < c.frames; ++frame) {
            const auto next = view_->coordinate(QPointF(450 + c.dx, 300 + c.dy));
            ASSERT_TRUE(next);
            view_->setCameraPosition({*next, 12, c.bearing});
            draw(c.scale);
        }
        EXPECT_EQ(view_->markerLayerRenders(), layouts) << "the pan laid the markers out again";
        const QImage panned = draw(c.scale);
        view_->setTitlesVisible(true); // lays the markers out again where the camera stands
        const QImage fresh = draw(c.scale);
        EXPECT_EQ(view_->markerLayerRenders(), layouts + 1);
        EXPECT_TRUE(panned == fresh) << "scale " << c.scale << ", " << c.dx << " × " << c.dy << " a frame, bearing "
                                     << c.bearing;
    }
}

// A poll moves units on the layer as it stands: only the tiles they left or reach into now
// are drawn again, and the map shows what the layer laid out afresh shows, after a pan and on
// a turned map too; a unit behind its cluster draws nothing until the regrouping shows it.
// A click finds a moved unit where it is drawn.
TEST_F(TileMapViewTest, MovedUnitsShowWhereTheMarkersDrawnAfreshShowThem)
{
    view_->setTileLayers({});
    view_->resize(900, 600);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(-0.004, 0.004);
    std::uniform_int_distribution<int> course(0, 359);
    for (const qreal scale : {1.0, 2.0})
        for (const double bearing : {0.0, 30.0}) {
            view_->setCameraPosition({{52.52, 13.40}, 12, bearing});
            auto fleet = fleetAround({52.52, 13.40}, 3'000, 0.4, 8);
            view_->setViewModels(fleet);
            view_->setHiddenUnits({1, 2, 3});
            rendered(scale);
            const auto panned = view_->coordinate(QPointF(470, 290));
            ASSERT_TRUE(panned);
            view_->setCameraPosition({*panned, 12, bearing});
            rendered(scale);
            const std::size_t layouts = view_->markerLayerRenders();
            std::set<std::int64_t> movedIds;
            for (int poll = 0; poll < 3; ++poll) {
                // Units 1–3 are behind a cluster; one in five turns as it moves.
                for (std::size_t i = 0; i < 300; ++i) {
                    MarkerViewModel& unit = fleet[(i * 7 + std::size_t(poll)) % fleet.size()];
                    unit.latitude = *unit.latitude + step(random);
                    unit.longitude = *unit.longitude + step(random);
                    if (i % 5 == 0 && unit.rotationStateIconAngle)
                        unit.rotationStateIconAngle = unit.rotationDirectionIconAngle =
                            course(random) * 3.141592653589793 / 180;
                    view_->updateUnitMarker(unit, false);
                    movedIds.insert(unit.id);
                }
                for (std::size_t i = 0; i < 3; ++i) {
                    fleet[i].latitude = *fleet[i].latitude + 0.01;
                    view_->updateUnitMarker(fleet[i], false);
                }
                rendered(scale);
            }
            EXPECT_EQ(view_->markerLayerRenders(), layouts) << "the moves laid the markers out again";
            const QImage moved = rendered(scale);
            // A click on a moved unit finds what it finds on the markers laid out afresh.
            std::optional<TileMapView::ShownUnit> unit;
            for (const auto& shown : view_->shownUnits())
                if (movedIds.contains(shown.id))
                    unit = shown;
            ASSERT_TRUE(unit);
            std::optional<std::int64_t> tapped;
            auto token = view_->didTapMarker.connect([&](const MarkerTap& tap) { tapped = tap.unitId; });
            QTest::mouseClick(view_.get(), Qt::LeftButton, {}, unit->rect.center().toPoint());
            const auto tappedMoved = tapped;
            view_->setTitlesVisible(true); // lays the markers out again where they stand now
            const QImage fresh = rendered(scale);
            EXPECT_EQ(view_->markerLayerRenders(), layouts + 1);
            EXPECT_TRUE(moved == fresh) << "scale " << scale << ", bearing " << bearing;
            tapped.reset();
            QTest::mouseClick(view_.get(), Qt::LeftButton, {}, unit->rect.center().toPoint());
            EXPECT_TRUE(tappedMoved && tappedMoved == tapped) << "scale " << scale << ", bearing " << bearing;
        }
}

// Each poll's tiles take the images of the units that did not move from the tiles drawn
// before, and only the moved units' images are copied anew: after a long run of polls, each
// moving other units (so that the images of every poll are still read), and after the
// oldest copies were gathered, the map shows what the markers laid out afresh show.
TEST_F(TileMapViewTest, ALongRunOfPollsShowsWhatTheMarkersDrawnAfreshShow)
{
    view_->setTileLayers({});
    view_->resize(900, 600);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->setCameraPosition({{52.52, 13.40}, 12, 0});
    auto fleet = fleetAround({52.52, 13.40}, 2'000, 0.3, 13);
    view_->setViewModels(fleet);
    rendered(1);
    const std::size_t layouts = view_->markerLayerRenders();
    constexpr int polls = 20;
    for (int poll = 0; poll < polls; ++poll) {
        for (std::size_t i = std::size_t(poll); i < fleet.size(); i += polls) {
            MarkerViewModel& unit = fleet[i];
            unit.latitude = *unit.latitude + 0.001;
            if (unit.rotationStateIconAngle)
                unit.rotationStateIconAngle = unit.rotationDirectionIconAngle = *unit.rotationStateIconAngle + 0.3;
            view_->updateUnitMarker(unit, false);
        }
        rendered(1);
    }
    EXPECT_EQ(view_->markerLayerRenders(), layouts) << "the moves laid the markers out again";
    const QImage moved = rendered(1);
    view_->setTitlesVisible(true); // lays the markers out again where they stand now
    const QImage fresh = rendered(1);
    EXPECT_EQ(view_->markerLayerRenders(), layouts + 1);
    EXPECT_TRUE(moved == fresh);
}

// Between two polls only the markers change, so the tiles are kept in an image and copied.
// Whatever changed, the map shows what it shows with its tiles drawn afresh, at both densities.
TEST_F(TileMapViewTest, TheKeptTilesShowWhatTheTilesDrawnAfreshShow)
{
    qreal scale = 1;
    auto fresh = [&] {
        view_->setBackdropKept(false);
        const QImage image = rendered(scale);
        view_->setBackdropKept(true);
        return image;
    };
    // Shown once for its size, then hidden: the window paints nothing of its own, and only
    // these drawings ask for tiles.
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->hide();
    auto tilesArrived = [&] { return test::waitFor([&] { return view_->pendingTileCount() == 0; }, 8000); };
    auto settle = [&] {
        return test::waitFor(
            [&] {
                rendered(scale);
                return view_->pendingTileCount() == 0;
            },
            8000);
    };
    auto fleet = fleetAround({52.52, 13.40}, 400, 0.2, 3);
    auto zoomTo = [&](float zoom, double bearing) {
        view_->setCameraPosition({view_->cameraPosition().center, zoom, bearing});
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool drawsAnew;
    };
    const std::vector<Step> steps{
        {"a zoom between levels on a turned map", [&] { zoomTo(11.4f, 20); }, true},
        {"the fleet comes", [&] { view_->setViewModels(fleet); }, false},
        {"a unit moves",
         [&] {
             fleet[7].latitude = *fleet[7].latitude + 0.01;
             view_->updateUnitMarker(fleet[7], false);
         },
         false},
        {"a pan by one point",
         [&] {
             const auto next = view_->coordinate(QPointF(451, 300));
             ASSERT_TRUE(next);
             view_->setCameraPosition({*next, 11.4f, 20});
         },
         true},
        {"a turn back north", [&] { zoomTo(11.4f, 0); }, true},
        {"a zoom to a level whose tiles are still on their way", [&] { zoomTo(12.6f, 0); }, true},
        {"those tiles arrived", [&] { ASSERT_TRUE(tilesArrived()); }, true},
    };
    for (const qreal density : {1.0, 2.0}) {
        scale = density;
        view_->setCameraPosition({{52.52, 13.40}, 11, 0});
        ASSERT_TRUE(settle());
        for (const Step& step : steps) {
            step.act();
            const std::size_t renders = view_->backdropRenders();
            const QImage kept = rendered(scale);
            EXPECT_EQ(view_->backdropRenders() - renders, step.drawsAnew ? 1u : 0u) << step.what << ", scale " << scale;
            EXPECT_TRUE(kept == fresh()) << step.what << ", scale " << scale;
        }
    }
    // The window's own paints copy the kept tiles too.
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->repaint();
    const std::size_t renders = view_->backdropRenders();
    view_->setViewModels(fleetAround({52.52, 13.40}, 400, 0.2, 4));
    view_->repaint();
    EXPECT_EQ(view_->backdropRenders(), renders);
}

TEST_F(TileMapViewTest, DraggingPansAndTheWheelAndAPinchZoomAboutThePointer)
{
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    const QPointF anchor(700, 150);
    const Coordinate under = *view_->coordinate(anchor);
    QWheelEvent wheel(anchor, view_->mapToGlobal(anchor), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view_.get(), &wheel);
    EXPECT_DOUBLE_EQ(view_->mapCamera().zoom(), 12);
    const Coordinate after = *view_->coordinate(anchor);
    EXPECT_NEAR(after.latitude, under.latitude, 1e-6);
    EXPECT_NEAR(after.longitude, under.longitude, 1e-6);

    // A pinch on a touch screen to twice the size: a level in, about the fingers' middle.
    const QPointF fingers(200, 400);
    const Coordinate pinched = *view_->coordinate(fingers);
    QPinchGesture pinch;
    pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
    pinch.setScaleFactor(2);
    pinch.setCenterPoint(view_->mapToGlobal(fingers));
    QGestureEvent gesture({&pinch});
    QCoreApplication::sendEvent(view_.get(), &gesture);
    EXPECT_DOUBLE_EQ(view_->mapCamera().zoom(), 13);
    EXPECT_NEAR(view_->coordinate(fingers)->latitude, pinched.latitude, 1e-6);
    EXPECT_NEAR(view_->coordinate(fingers)->longitude, pinched.longitude, 1e-6);

    const Coordinate before = view_->mapCamera().center();
    QTest::mousePress(view_.get(), Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(view_.get(), QPoint(420, 300));
    QTest::mouseMove(view_.get(), QPoint(500, 300));
    QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, QPoint(500, 300), 500);
    EXPECT_LT(view_->mapCamera().center().longitude, before.longitude); // content followed the pointer east
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// The layer's own blend must give what the painter gives, or a marker drawn through the one
// would differ from the other: every alpha over every kind of background, runs of every
// length the fast path splits.
TEST(PixelBlend, MatchesThePaintersSourceOverToTheBit)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int width : {1, 3, 4, 5, 17, 64}) {
        QImage source(width, 64, QImage::Format_ARGB32_Premultiplied);
        QImage background(width, 64, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < width; ++x) {
                // Clear, opaque and everything between, premultiplied.
                const int kind = byte(random) % 4;
                const int a = kind == 0 ? 0 : kind == 1 ? 255 : byte(random);
                auto channel = [&] { return a == 0 ? 0 : byte(random) * a / 255; };
                source.setPixel(x, y, qRgba(channel(), channel(), channel(), a));
                const int b = byte(random) % 3 == 0 ? 255 : byte(random);
                background.setPixel(x, y,
                                    qRgba(byte(random) * b / 255, byte(random) * b / 255, byte(random) * b / 255, b));
            }
        QImage painted = background.copy();
        {
            QPainter painter(&painted);
            painter.drawImage(0, 0, source);
        }
        QImage blended = background.copy();
        for (int y = 0; y < 64; ++y)
            blendSourceOver(reinterpret_cast<std::uint32_t*>(blended.scanLine(y)),
                            reinterpret_cast<const std::uint32_t*>(source.constScanLine(y)), width);
        EXPECT_EQ(blended, painted) << "width " << width;
    }
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// Tracks, their pins and an ignition, a circle geofence over the map, and units with and
// without names and direction, one of them selected, beside a cluster. The dot in the
// circle's middle is white in a ring of the colour.
TEST_F(TileMapViewTest, TracksPinsAndACircleGeofenceAreDrawnOverTheTiles)
{
    view_->setAttribution("© Map data contributors");
    const std::vector<Coordinate> first{{52.50, 13.30}, {52.52, 13.33}, {52.515, 13.37}, {52.53, 13.40}};
    const std::vector<Coordinate> second{{52.545, 13.42}, {52.56, 13.46}, {52.55, 13.50}};
    strategy_->drawTrack(std::vector<std::string>{encodePolyline(first), encodePolyline(second)});
    strategy_->drawIgnition({13.45, 52.47}, {13.48, 52.48});

    std::vector<MarkerViewModel> units = fleetAround({52.51, 13.40}, 6, 0.12, 3);
    units[0].title.reset(); // one without a name
    units[1].directionImage.reset();
    auto crowd = fleetAround({52.56, 13.28}, 5, 0.004, 4);
    for (auto& model : crowd)
        model.id += 100;
    units.insert(units.end(), crowd.begin(), crowd.end());
    strategy_->markers().setViewModels(units);
    strategy_->markers().setGroupingEnabled(true);
    strategy_->markers().selectMarker(units[2], true);
    strategy_->fitCamera({13.25, 52.44, 13.52, 52.58, 0, 0}, 30);

    GeofenceCircleView circle(view_.get());
    circle.configure(0x00E5484D); // no alpha in the code: the ring is opaque all the same
    circle.setAppearance({{6, 6}, {120, 120}});
    circle.resize(124, 124);
    const QPointF circleCentre = view_->point({52.47, 13.34});
    circle.move((circleCentre - QPointF(62, 62)).toPoint());
    circle.show();

    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    ASSERT_TRUE(waitForTiles());
    const QImage shot = view_->grab().toImage();
    shot.save(test::screenshotPath("map_tracks_pins_circle"));

    // The line runs under its points in the track colour; the circle's middle is its white dot.
    const QPointF onTrack = view_->point({52.52, 13.33});
    EXPECT_EQ(QColor(shot.pixel(onTrack.toPoint())).rgb() & 0xFFFFFF, TrackColors{}.track & 0xFFFFFF);
    // Inside the circle the tiles show through a tint of its colour.
    const QColor inside = shot.pixel((circleCentre + QPointF(30, 12)).toPoint());
    EXPECT_GT(inside.red(), inside.green() + 20);
    EXPECT_GT(view_->cameraPosition().zoom, 10); // fitted before the map was first shown
    EXPECT_EQ(circle.color().alpha(), 255);
    EXPECT_TRUE(circle.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Two trips joined by one connector, each line with its twin; an ignition line and pins.
    EXPECT_EQ(strategy_->polylines().size(), 2u * 3 + 2);
    EXPECT_EQ(strategy_->markers().extraMarkers().size(), 4u);
    EXPECT_GE(view_->drawnClusterCount(), 1u);
}

TEST(FloatingMapView, TheMapFillsTheWindowAndEveryCloseClickTellsTheOwner)
{
    test::setUpViews();
    auto* map = new QWidget;
    const IconFontLoader icons;
    FloatingMapView window(map, icons);
    int closes = 0;
    QObject::connect(&window, &FloatingMapView::closeRequested, [&] { ++closes; });
    for (QSize size : {QSize(320, 200), QSize(640, 360)}) {
        window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(map->geometry(), QRect(QPoint(0, 0), size));
        EXPECT_EQ(window.closeButton()->geometry(), QRect(size.width() - 36, 6, 30, 30));
    }
    QTest::mouseClick(window.closeButton(), Qt::LeftButton);
    QTest::mouseClick(window.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(window.isVisible()); // the owner decides
    EXPECT_FALSE(window.closeButton()->accessibleName().isEmpty());
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closes, 3);
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// With icons on, a unit shows its own icon once the image cache has it, and the default car
// when the icon cannot be had; until then its state image.
TEST_F(TileMapViewTest, UnitIconsComeThroughTheImageCacheAndAFailedOneShowsTheDefaultCar)
{
    QImage icon(36, 36, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(0xFF, 0x00, 0xFF));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    server_.setResponder([body = png.toStdString()](const test::TileTestServer::Request& request) {
        if (request.path == "/icons/car.png")
            return test::TileTestServer::Reply{200, body};
        return test::TileTestServer::Reply{404, "none"};
    });
    const std::filesystem::path folder = folder_.parent_path() / (folder_.filename().string() + "-icons");
    auto http = std::make_shared<CurlHttpClient>();
    ImageManager images(folder, http);
    auto main = std::make_shared<QtMainQueue>();
    view_->setIconLoader(TileMapView::iconLoaderOver(images, main));
    view_->setTileLayers({});

    auto models = fleetAround({52.52, 13.40}, 2, 0.05, 9);
    models[0].unitIconImagePath = server_.baseUrl() + "/icons/car.png";
    models[1].unitIconImagePath = server_.baseUrl() + "/icons/missing.png";
    for (auto& model : models) {
        model.directionImage.reset();
        model.title.reset();
    }
    strategy_->markers().setViewModels(models);
    strategy_->markers().setIconsVisible(true);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    // Until both addresses were asked and the icon shows: a paint leaves the images it has no
    // time for to later turns, so a count of images drawn says nothing of which ones.
    const QPoint ownPoint = view_->point({*models[0].latitude, *models[0].longitude}).toPoint();
    ASSERT_TRUE(test::waitFor(
        [&] {
            view_->repaint();
            return server_.requests().size() >= 2 && view_->captionlessTileCount() == 0 &&
                   view_->grab().toImage().pixel(ownPoint) == QColor(0xFF, 0x00, 0xFF).rgb();
        },
        8000));
    const QImage shot = view_->grab().toImage();
    shot.save(test::screenshotPath("map_unit_icons"));
    const QColor own = shot.pixel(view_->point({*models[0].latitude, *models[0].longitude}).toPoint());
    const QColor fallback = shot.pixel(view_->point({*models[1].latitude, *models[1].longitude}).toPoint());
    EXPECT_EQ(own, QColor(0xFF, 0x00, 0xFF));
    EXPECT_NE(fallback, QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(server_.requests().size(), 2u); // each address once

    // Icons off again: the state images come back without another download.
    strategy_->markers().setIconsVisible(false);
    view_->repaint();
    EXPECT_NE(
        QColor(view_->grab().toImage().pixel(view_->point({*models[0].latitude, *models[0].longitude}).toPoint())),
        QColor(0xFF, 0x00, 0xFF));
    strategy_.reset();
    view_.reset(); // before the manager it loads through
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// Units that look alike share one body and one arrow image; a caption is kept per text.
TEST(MarkerSprites, UnitsThatLookAlikeShareTheirImages)
{
    test::setUpViews();
    const IconFontLoader icons;
    MarkerSprites sprites(icons, QColor(0x40, 0x87, 0xFE), QColor(0x2E, 0xB8, 0x5C));
    std::vector<UnitMarkerImages> kept;
    std::set<const MarkerSprite*> bodies, arrows, captions;
    for (int i = 0; i < 400; ++i) {
        MarkerViewModel model;
        model.id = i + 1;
        model.latitude = 52;
        model.longitude = 13;
        model.stateImage = MarkerImage::moving();
        model.stateImageSize = MarkerSize{32, 32};
        model.rotationStateIconAngle = (i % 4) * 3.141592653589793 / 2; // four headings
        model.rotationDirectionIconAngle = model.rotationStateIconAngle;
        model.directionImage = MarkerImage::direction();
        model.title = "Unit " + std::to_string(i % 10);
        kept.push_back(sprites.unitImages(model, true, 1));
        bodies.insert(kept.back().body.get());
        arrows.insert(kept.back().arrow.get());
        captions.insert(kept.back().caption.get());
    }
    EXPECT_EQ(bodies.size(), 4u);
    EXPECT_EQ(arrows.size(), 4u);
    EXPECT_EQ(captions.size(), 10u);
    EXPECT_EQ(sprites.imagesDrawn(), 18u);
    // Headings of any fraction share the image of their whole degree.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> heading(0, 2 * 3.141592653589793);
    std::set<const MarkerSprite*> turned;
    for (int i = 0; i < 2'000; ++i) {
        MarkerViewModel model;
        model.stateImage = MarkerImage::moving();
        model.stateImageSize = MarkerSize{32, 32};
        model.rotationStateIconAngle = heading(random);
        kept.push_back(sprites.unitImages(model, false, 1));
        turned.insert(kept.back().body.get());
    }
    EXPECT_LE(turned.size(), 361u);
    EXPECT_GT(turned.size(), 300u);
    // An image is kept while a marker holds it, and after that until the table is swept.
    kept.clear();
    MarkerViewModel stopped;
    stopped.stateImage = MarkerImage::stopped();
    const std::size_t drawn = sprites.imagesDrawn();
    const auto images = sprites.unitImages(stopped, false, 1);
    EXPECT_TRUE(images.body);
    EXPECT_FALSE(images.arrow);
    EXPECT_FALSE(images.caption);
    EXPECT_EQ(sprites.imagesDrawn(), drawn + 1);
}

TEST(MarkerSprites, EachEventPinShowsItsOwnImageStandingOnItsTip)
{
    test::setUpViews();
    const IconFontLoader icons;
    MarkerSprites sprites(icons, QColor(0x40, 0x87, 0xFE), QColor(0x43, 0xA0, 0x47));
    struct Case {
        const char* name;
        MarkerSize size;
        QPointF inHead; // a point of the pin's coloured head, off its glyph
        QColor colour;
    };
    const Case cases[] = {
        {"pin_parking", {49, 53}, {10, 21}, QColor(0x40, 0x87, 0xFE)},
        {"pin_fuel_filling", {49, 53}, {10, 21}, QColor(0x43, 0xA0, 0x47)},
        {"pin_fuel_theft", {49, 53}, {10, 21}, QColor(0xE5, 0x39, 0x35)},
        {"pin_default_notification", {49, 53}, {10, 21}, QColor(0xFB, 0x8C, 0x00)},
        {"pin_start", {28, 42}, {6, 14}, QColor(0x43, 0xA0, 0x47)},
        {"pin_finish", {28, 42}, {6, 14}, QColor(0xE5, 0x48, 0x4D)},
    };
    for (const qreal scale : {1.0, 2.0}) {
        for (const auto& c : cases) {
            const auto model =
                MarkerViewModel::atCoordinate(52, 13, MarkerImage::resource(c.name), c.size, MarkerType::parking);
            const auto& sprite = sprites.pinSprite(model, scale);
            EXPECT_EQ(sprite.image.size(),
                      QSize(static_cast<int>(c.size.width * scale), static_cast<int>(c.size.height * scale)))
                << c.name << " at " << scale << "x";
            EXPECT_EQ(sprite.anchor, QPointF(c.size.width / 2, c.size.height - 1)) << c.name;
            const QColor seen =
                sprite.image.pixelColor(static_cast<int>(c.inHead.x() * scale), static_cast<int>(c.inHead.y() * scale));
            EXPECT_LT(std::abs(seen.red() - c.colour.red()) + std::abs(seen.green() - c.colour.green()) +
                          std::abs(seen.blue() - c.colour.blue()),
                      40)
                << c.name << " at " << scale << "x shows " << seen.name().toStdString();
        }
    }
    // A name the app has no image for keeps the stopped unit's marker.
    const auto unknown = MarkerViewModel::atCoordinate(52, 13, MarkerImage::resource("pin_nowhere"), MarkerSize{49, 53},
                                                       MarkerType::fuel);
    MarkerViewModel stopped;
    stopped.stateImage = MarkerImage::stopped();
    stopped.stateImageSize = MarkerSize{49, 53};
    EXPECT_EQ(sprites.pinSprite(unknown, 1).image, sprites.unitImages(stopped, false, 1).body->image);
}

} // namespace
} // namespace fleet
