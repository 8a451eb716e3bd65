#include "Maps/ClusterAlgorithm.hpp"
#include "Maps/MapCamera.hpp"
#include "Maps/WebMercator.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>
#include <unordered_map>

namespace fleet {
namespace {

// A country-sized fleet: units gathered in towns, as real fleets are.
std::vector<ClusterItem> fleet(std::size_t count)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> townLat(45, 55), townLon(5, 25), spread(-0.2, 0.2);
    std::vector<Coordinate> towns(200);
    for (auto& town : towns)
        town = {townLat(random), townLon(random)};
    std::uniform_int_distribution<std::size_t> pick(0, towns.size() - 1);
    std::vector<ClusterItem> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Coordinate& town = towns[pick(random)];
        items.push_back({{town.latitude + spread(random), town.longitude + spread(random)}, std::int64_t(i + 1)});
    }
    return items;
}

// The plain grid grouping a map would start with: project each unit to pixels at the zoom
// and count it into a 60-pixel cell with the cell's mean place.
struct GridCell {
    std::size_t count = 0;
    double x = 0, y = 0;
};
std::size_t naiveGridPass(const std::vector<ClusterItem>& items, double zoom)
{
    const double world = 256 * std::exp2(zoom);
    std::unordered_map<std::uint64_t, GridCell> cells;
    for (const ClusterItem& item : items) {
        const Point p = mercator::project(item.position);
        const auto cx = static_cast<std::uint32_t>(p.x * world / 60);
        const auto cy = static_cast<std::uint32_t>(p.y * world / 60);
        GridCell& cell = cells[(std::uint64_t(cx) << 32) | cy];
        ++cell.count;
        cell.x += p.x;
        cell.y += p.y;
    }
    return cells.size();
}

void ClusteringAZoomChange(benchmark::State& state)
{
    NonHierarchicalDistanceBasedAlgorithm algorithm;
    for (const auto& item : fleet(state.range(0)))
        algorithm.addItem(item);
    float zoom = 9;
    for (auto _ : state) {
        const auto& results = algorithm.clusters(zoom);
        benchmark::DoNotOptimize(results.size());
        zoom = zoom == 9 ? 10 : 9;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ClusteringAZoomChange)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void NaiveGrid60px(benchmark::State& state)
{
    const auto items = fleet(state.range(0));
    double zoom = 9;
    for (auto _ : state) {
        benchmark::DoNotOptimize(naiveGridPass(items, zoom));
        zoom = zoom == 9 ? 10 : 9;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NaiveGrid60px)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The processor time of this thread: on a shared machine the wall clock also counts the
// time other programs held the processor.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Both in one run, alternating, for the ratio of clustering to the naive grid pass (in this
// thread's processor time).
void ClusteringOverNaiveGrid(benchmark::State& state)
{
    const auto items = fleet(state.range(0));
    NonHierarchicalDistanceBasedAlgorithm algorithm;
    for (const auto& item : items)
        algorithm.addItem(item);
    double ours = 0, naive = 0;
    float zoom = 9;
    for (auto _ : state) {
        const double a = threadSeconds();
        const auto& results = algorithm.clusters(zoom);
        benchmark::DoNotOptimize(results.size());
        const double b = threadSeconds();
        benchmark::DoNotOptimize(naiveGridPass(items, zoom));
        const double c = threadSeconds();
        ours += b - a;
        naive += c - b;
        zoom = zoom == 9 ? 10 : 9;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / naive;
    state.counters["clusteringMs"] = ours * 1000 / runs;
    state.counters["naiveMs"] = naive * 1000 / runs;
}
BENCHMARK(ClusteringOverNaiveGrid)->Arg(100'000)->Unit(benchmark::kMillisecond);

void VisibleTilesOfACameraMove(benchmark::State& state)
{
    MapCamera camera;
    camera.setViewport(1920, 1080);
    camera.setCenter({52.52, 13.40});
    camera.setZoom(12.4);
    camera.setBearing(state.range(0));
    std::size_t tiles = 0;
    for (auto _ : state) {
        camera.panBy(7, 3);
        const auto visible = camera.visibleTiles(camera.tileZoom(0, 19, 1));
        tiles = visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(VisibleTilesOfACameraMove)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace fleet
