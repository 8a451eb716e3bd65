#include "Maps/TileTestServer.hpp"
#include "Maps/Views/GeofenceCircleView.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/SerialQueue.hpp"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>

namespace fleet {
namespace {

QApplication& application()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "maps_render_bench";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroyed among the other statics at exit, after the
    // platform's own are gone, it would crash the run once its results are printed.
    static QApplication* app = new QApplication(argc, argv);
    static const bool fonts = (loadAppFonts(), true);
    (void)fonts;
    return *app;
}

// The processor time of this thread: on a shared machine the wall clock also counts the
// time other programs held the processor.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A fleet of a city, within one view at zoom 11; or, `wide`, over a band three views wide at
// that zoom (the view 1.32 degrees of longitude), so that a third of it is in view and a pan
// keeps bringing markers into view.
std::vector<MarkerViewModel> units(int count, bool wide = false)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<double> lat(52.40, 52.64), lon(wide ? 11.42 : 13.10, wide ? 15.38 : 13.70);
    std::uniform_int_distribution<int> course(0, 359), speed(0, 2);
    std::vector<MarkerViewModel> models;
    for (int i = 0; i < count; ++i) {
        MarkerViewModel model;
        model.id = i + 1;
        model.latitude = lat(random);
        model.longitude = lon(random);
        const bool moving = speed(random) > 0;
        model.stateImage = moving ? MarkerImage::moving() : MarkerImage::stopped();
        model.stateImageSize = moving ? MarkerSize{32, 32} : MarkerSize{24, 24};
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

// One frame of a pan over 10,000 unit markers (no tiles loaded, so only markers and the
// background cost), at 1920 × 1080. Marker images are built in the first frame and kept.
void PanFrameWithUnitMarkers(benchmark::State& state)
{
    application();
    const IconFontLoader icons;
    const Localization texts(Localization::defaultStringsFolder(), "en");
    TileMapView view(nullptr, {}, icons, texts, TileMapView::Style{});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1920, 1080);
    view.show();
    QCoreApplication::processEvents();
    view.setTileLayers({});
    view.setCameraPosition({{52.52, 13.40}, 11, 0});
    view.setTitlesVisible(state.range(1) != 0);
    if (state.range(3) > 0)
        view.setMarkerPaintThreads(static_cast<int>(state.range(3)));
    const bool wide = state.range(4) != 0;
    view.setViewModels(units(static_cast<int>(state.range(0)) * (wide ? 3 : 1), wide));
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        view.render(painter); // builds the marker images
    }
    const std::size_t built = view.markerImageBuilds();
    const std::size_t layers = view.markerLayerRenders();
    const bool redrawEveryFrame = state.range(2) != 0;
    // The yardstick, timed in the same run between the frames: one full-screen translucent
    // image blended over the frame, the least a compositor does for a layer of that size.
    QImage veil(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    veil.fill(QColor(0x40, 0x87, 0xFE, 0x80));
    double frameSeconds = 0, veilSeconds = 0, worstFrame = 0;
    int step = 0;
    // A drag of 480 points a second at 60 frames: 8 points a frame, east and back west every
    // two seconds, so the fleet stays in view.
    auto panOneFrame = [&] {
        const double dx = (step++ / 120) % 2 ? -8 : 8;
        if (auto next = view.coordinate(QPointF(960 + dx, 540)))
            view.setCameraPosition({*next, 11, 0});
    };
    // One back and forth first, so that every marker the pan shows has its images.
    for (int i = 0; i < 240; ++i) {
        panOneFrame();
        QPainter painter(&frame);
        view.render(painter);
    }
    const std::size_t builtBeforeTiming = view.markerImageBuilds();
    for (auto _ : state) {
        const double a = threadSeconds();
        panOneFrame();
        if (redrawEveryFrame)
            view.setTitlesVisible(state.range(1) != 0); // marks the marker layer for drawing
        {
            QPainter painter(&frame);
            view.render(painter);
        }
        const double b = threadSeconds();
        {
            QPainter painter(&frame);
            painter.drawImage(0, 0, veil);
        }
        veilSeconds += threadSeconds() - b;
        frameSeconds += b - a;
        worstFrame = std::max(worstFrame, b - a);
    }
    const auto frames = static_cast<double>(state.iterations());
    // Processor time of this thread; with one painting thread that is all the frame's work.
    state.counters["frameCpuMs"] = frameSeconds * 1000 / frames;
    state.counters["worstFrameCpuMs"] = worstFrame * 1000;
    state.counters["overFullScreenBlend"] = frameSeconds / veilSeconds;
    state.counters["drawn"] = static_cast<double>(view.drawnMarkerCount());
    state.counters["blendedPixels"] = static_cast<double>(view.markerLayerPixels());
    state.counters["rebuilt"] = static_cast<double>(view.markerImageBuilds() - builtBeforeTiming);
    state.counters["builtFirst"] = static_cast<double>(builtBeforeTiming - built);
    state.counters["layerRenders"] = static_cast<double>(view.markerLayerRenders() - layers);
}
// Arguments: units in view, captions on, marker layer drawn anew on every frame, threads that
// draw the markers (0: the view's default), the wide fleet (three times the units, a third in
// view). Wall-clock time: the frame is what the user waits for.
// A pan: two back-and-forth drags timed.
BENCHMARK(PanFrameWithUnitMarkers)
    ->Args({10'000, 1, 0, 0, 0})
    ->Args({10'000, 0, 0, 0, 0})
    ->Args({10'000, 1, 0, 1, 1})
    ->Args({10'000, 1, 0, 0, 1})
    ->Args({10'000, 0, 0, 1, 1})
    ->Iterations(480)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The layer drawn anew on every frame.
BENCHMARK(PanFrameWithUnitMarkers)
    ->Args({10'000, 1, 1, 1, 0})
    ->Args({10'000, 1, 1, 0, 0})
    ->Args({10'000, 0, 1, 1, 0})
    ->Args({10'000, 0, 1, 0, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A long pan over tiles served on the loopback: 64 points a step eastward across some hundred
// tiles' widths, every step drawn once its tiles have come. The decoded tiles kept must stay
// within the cache's bound (counters: the most held, the bound, and their memory).
void LongPanKeepsDecodedTilesWithinTheBound(benchmark::State& state)
{
    application();
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xE9, 0xEF, 0xE0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    test::TileTestServer server;
    server.setResponder([body = png.toStdString()](const test::TileTestServer::Request&) {
        return test::TileTestServer::Reply{200, body};
    });
    CurlHttpClient http;
    auto disk = std::make_shared<SerialQueue>("bench.tiles.disk");
    TileLoaderOptions options;
    options.userAgent = "nexolt-fleet/bench";
    auto loader = std::make_shared<TileLoader>(http, nullptr, disk, options);
    const IconFontLoader icons;
    const Localization texts(Localization::defaultStringsFolder(), "en");
    const std::string base = server.baseUrl() + "/render";
    TileMapView view(
        loader,
        [&base] {
            TileUrlContext context;
            context.renderBase = base;
            context.userId = 1;
            return context;
        },
        icons, texts, TileMapView::Style{});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1920, 1080);
    view.show();
    view.setCameraPosition({{52.52, 13.40}, 12, 0});
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::size_t most = 0;
    for (auto _ : state) {
        view.setCameraPosition({*view.coordinate(QPointF(960 + 64, 540)), 12, 0});
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QPainter painter(&frame);
            view.render(painter);
        } while (view.pendingTileCount() > 0 && waited.elapsed() < 3000);
        most = std::max(most, view.decodedTileCount());
    }
    const double tileBytes = 256.0 * 256 * 4;
    state.counters["mostTiles"] = static_cast<double>(most);
    state.counters["boundTiles"] = static_cast<double>(TileMapView::decodedTileCapacity);
    state.counters["mostMiB"] = most * tileBytes / (1 << 20);
    state.counters["mostOverBound"] = static_cast<double>(most) / TileMapView::decodedTileCapacity;
    disk->sync([] {});
}
BENCHMARK(LongPanKeepsDecodedTilesWithinTheBound)->Iterations(600)->Unit(benchmark::kMillisecond);

// The geofence editor's panel dragged over a map of loaded tiles: 60 steps of 2 points (the side
// panel's splitter), each giving the map its new padding, placing the ring over the new focus and
// drawing the whole screen, against the 60 plain frames of the map alone in the same camera states,
// in the same run. No tile may be fetched on the way: the map under the panel is drawn already.
void GeofenceEditorPanelDrag(benchmark::State& state)
{
    application();
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xE9, 0xEF, 0xE0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    test::TileTestServer server;
    server.setResponder([body = png.toStdString()](const test::TileTestServer::Request&) {
        return test::TileTestServer::Reply{200, body};
    });
    CurlHttpClient http;
    auto disk = std::make_shared<SerialQueue>("bench.editor.disk");
    TileLoaderOptions options;
    options.userAgent = "nexolt-fleet/bench";
    auto loader = std::make_shared<TileLoader>(http, nullptr, disk, options);
    const IconFontLoader icons;
    const Localization texts(Localization::defaultStringsFolder(), "en");
    const std::string base = server.baseUrl() + "/render";
    QWidget screen;
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.resize(1280, 756);
    TileMapView view(
        loader,
        [&base] {
            TileUrlContext context;
            context.renderBase = base;
            context.userId = 1;
            return context;
        },
        icons, texts, TileMapView::Style{}, &screen);
    view.resize(1280, 756);
    GeofenceCircleView ring(&screen);
    ring.resize(189, 189);
    ring.setAttribute(Qt::WA_TransparentForMouseEvents);
    screen.show();
    QCoreApplication::processEvents();
    view.setZoomsAboutFocus(true);
    view.setCameraPosition({{52.52, 13.40}, 14, 0});
    auto place = [&](double right) {
        view.setMapPadding(MapPadding{0, 0, 0, right});
        const Point focus = view.mapCamera().focus();
        ring.move(qRound(focus.x - 94.5), qRound(focus.y - 94.5));
    };
    QImage frame(1280, 756, QImage::Format_ARGB32_Premultiplied);
    // The screen's repaint: the map's frame, the ring drawn over it where it stands.
    auto draw = [&] {
        QPainter painter(&frame);
        view.render(painter);
        ring.render(&painter, ring.pos(), QRegion(), QWidget::DrawChildren);
    };
    // Every tile of the drag's span loaded first: the panel's two ends, drawn until none is due.
    for (double right : {400.0, 520.0, 400.0}) {
        place(right);
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            draw();
        } while (view.pendingTileCount() > 0 && waited.elapsed() < 5000);
    }
    const std::size_t fetchedBefore = server.requests().size();
    double dragSeconds = 0, plainSeconds = 0;
    bool backwards = false;
    for (auto _ : state) {
        double a = threadSeconds();
        for (int step = 0; step < 60; ++step) {
            place(400 + 2.0 * (backwards ? 60 - step : step));
            draw();
        }
        double b = threadSeconds();
        dragSeconds += b - a;
        // The same 60 camera states of the map alone: its frames, without the ring or the screen.
        for (int step = 0; step < 60; ++step) {
            view.setMapPadding(MapPadding{0, 0, 0, 400 + 2.0 * (backwards ? 60 - step : step)});
            QPainter painter(&frame);
            view.render(painter);
        }
        plainSeconds += threadSeconds() - b;
        backwards = !backwards;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["dragMs"] = dragSeconds * 1000 / runs;
    state.counters["plainMs"] = plainSeconds * 1000 / runs;
    state.counters["dragOverPlain"] = dragSeconds / plainSeconds;
    state.counters["tilesFetched"] = static_cast<double>(server.requests().size() - fetchedBefore);
    disk->sync([] {});
}
BENCHMARK(GeofenceEditorPanelDrag)->Iterations(20)->Unit(benchmark::kMillisecond);

// The images of a fleet shown for the first time (or after a change of density or captions):
// a thousand units, each with its own caption.
void BuildUnitMarkerImages(benchmark::State& state)
{
    application();
    const auto models = units(1'000);
    const IconFontLoader icons;
    for (auto _ : state) {
        MarkerSprites sprites(icons, QColor(0x40, 0x87, 0xFE), QColor(0x2E, 0xB8, 0x5C));
        for (const MarkerViewModel& model : models)
            benchmark::DoNotOptimize(sprites.unitImages(model, state.range(0) != 0, 1).body.get());
    }
}
BENCHMARK(BuildUnitMarkerImages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace fleet
