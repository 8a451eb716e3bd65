// Painting the trim strip of the playback timeline: a day's request of one-second recordings
// against ten minutes of the same (TrimDay over TrimTenMinutes, at most 2): the strip paints
// only the minute it shows, so the length of the request must not count.
#include "Platform/Localization.hpp"
#include "Video/Views/PlaybackTimelineView.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace fleet {
namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "playback_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

const Localization& texts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

// Recorded two seconds out of four over the period.
PlaybackPeriod period(double length)
{
    PlaybackPeriod made{1'800'000'000, 1'800'000'000 + length, {}};
    for (double start = made.startTime; start < made.endTime; start += 4)
        made.intervals.push_back({start, std::min(start + 2, made.endTime)});
    return made;
}

void paintTrimStrip(benchmark::State& state, double length)
{
    application();
    PlaybackTimelineView view(texts(), period(length), ServerZone{});
    view.resize(1280, PlaybackTimelineView::landscapeHeight);
    view.setLandscape(true);
    view.setValue(length / 2);
    view.setTrimMode(true);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        view.render(&painter);
        benchmark::ClobberMemory();
    }
}

void TrimDay(benchmark::State& state)
{
    paintTrimStrip(state, 86'400);
}
void TrimTenMinutes(benchmark::State& state)
{
    paintTrimStrip(state, 600);
}
BENCHMARK(TrimDay);
BENCHMARK(TrimTenMinutes);

} // namespace
} // namespace fleet
