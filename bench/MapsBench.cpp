#include "Maps/ClusterAlgorithm.hpp"
#include "Maps/ClusterCells.hpp"
#include "Maps/MapCamera.hpp"
#include "Maps/WebMercator.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <memory_resource>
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

// The plain grid grouping a map would start with: each unit counted into its 60-pixel
// Web-Mercator cell at the zoom, found in a hash map of cells that keeps the count and the sum
// of the places for the cell's mean. The units' projected places are computed once, before
// any pass, as the grouping's own places are kept between passes: a pass does no logarithm or
// tangent. No list of members is built, so it does less than the grouping it is compared with.
struct GridCell {
    std::size_t count = 0;
    double x = 0, y = 0;
};
std::vector<Point> projected(const std::vector<ClusterItem>& items)
{
    std::vector<Point> points;
    points.reserve(items.size());
    for (const ClusterItem& item : items)
        points.push_back(mercator::project(item.position));
    return points;
}
std::size_t naiveGridPass(const std::vector<Point>& points, double zoom)
{
    const double cellsPerSide = 256 * std::exp2(zoom) / 60;
    std::unordered_map<std::uint64_t, GridCell> cells;
    for (const Point& p : points) {
        const auto cx = static_cast<std::uint32_t>(p.x * cellsPerSide);
        const auto cy = static_cast<std::uint32_t>(p.y * cellsPerSide);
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
    const auto points = projected(fleet(state.range(0)));
    double zoom = 9;
    for (auto _ : state) {
        benchmark::DoNotOptimize(naiveGridPass(points, zoom));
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

// The least any grouping on the algorithm's own cells does, for a fair ratio: each item's cell
// of the zoom's search square, from the degrees the items hold (no projection) and as the
// algorithm finds it (the library's floor is a call where the processor has no rounding
// instruction, which the algorithm does not pay), found in a hash
// map of cells, and the member list of every cell. Its buffers are kept from one pass to the
// next, as the algorithm keeps its own; so are the map's nodes, in a pool of their own, so that
// a pass frees nothing the algorithm's pass does not.
class CellGrid {
public:
    std::size_t pass(const std::vector<ClusterItem>& items, float zoom)
    {
        const double perDegree = 1 / NonHierarchicalDistanceBasedAlgorithm::span(zoom);
        cellOf_.clear();
        counts_.clear();
        itemCell_.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto [column, row] = cellsOf(items[i].position, perDegree);
            const auto cx = static_cast<std::int32_t>(column);
            const auto cy = static_cast<std::int32_t>(row);
            const auto [cell, added] = cellOf_.try_emplace((std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy),
                                                           std::uint32_t(counts_.size()));
            if (added)
                counts_.push_back(0);
            ++counts_[cell->second];
            itemCell_[i] = cell->second;
        }
        start_.assign(counts_.size() + 1, 0);
        for (std::size_t c = 0; c < counts_.size(); ++c)
            start_[c + 1] = start_[c] + counts_[c];
        members_.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            members_[start_[itemCell_[i]]++] = std::uint32_t(i);
        return counts_.size();
    }

private:
    std::pmr::unsynchronized_pool_resource nodes_;
    std::pmr::unordered_map<std::uint64_t, std::uint32_t> cellOf_{&nodes_};
    std::vector<std::uint32_t> counts_, itemCell_, start_, members_;
};

// The fastest plain grid over the algorithm's cells that we know of, the baseline of the
// clustering's goal: each item's cell as CellGrid finds it, looked up in a table of its own
// (open addressing, linear probing, a power of two at least twice the cells of the last pass),
// then the member lists by a counting sort. The table is emptied cell by cell after the pass,
// so that a pass touches only the slots it used.
class OpenGrid {
public:
    std::size_t pass(const std::vector<ClusterItem>& items, float zoom)
    {
        const double perDegree = 1 / NonHierarchicalDistanceBasedAlgorithm::span(zoom);
        reserve(std::max<std::size_t>(cellSlots_.size(), 64));
        counts_.clear();
        cellSlots_.clear();
        itemCell_.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto [column, row] = cellsOf(items[i].position, perDegree);
            const std::uint64_t key = (std::uint64_t(std::uint32_t(column)) << 32) | std::uint32_t(row);
            std::size_t slot = (key * 0x9E3779B97F4A7C15ull) >> shift_;
            while (keys_[slot] != key && keys_[slot] != empty)
                slot = (slot + 1) & mask_;
            if (keys_[slot] == empty) {
                if (2 * (counts_.size() + 1) > keys_.size()) {
                    // Too full: grown, and the pass begun again.
                    clearUsed();
                    reserve(2 * keys_.size());
                    return pass(items, zoom);
                }
                keys_[slot] = key;
                cells_[slot] = std::uint32_t(counts_.size());
                cellSlots_.push_back(std::uint32_t(slot));
                counts_.push_back(0);
            }
            const std::uint32_t cell = cells_[slot];
            ++counts_[cell];
            itemCell_[i] = cell;
        }
        start_.resize(counts_.size() + 1);
        start_[0] = 0;
        for (std::size_t c = 0; c < counts_.size(); ++c)
            start_[c + 1] = start_[c] + counts_[c];
        members_.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            members_[start_[itemCell_[i]]++] = std::uint32_t(i);
        const std::size_t cells = counts_.size();
        clearUsed();
        return cells;
    }

private:
    static constexpr std::uint64_t empty = ~std::uint64_t(0);
    // At least twice `cells` slots.
    void reserve(std::size_t cells)
    {
        std::size_t size = 64;
        while (size < 2 * cells)
            size *= 2;
        if (size <= keys_.size())
            return;
        keys_.assign(size, empty);
        cells_.resize(size);
        mask_ = size - 1;
        shift_ = 64 - static_cast<int>(std::countr_zero(size));
    }
    void clearUsed()
    {
        for (const std::uint32_t slot : cellSlots_)
            keys_[slot] = empty;
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> cells_, cellSlots_, counts_, itemCell_, start_, members_;
    std::size_t mask_ = 0;
    int shift_ = 64;
};

// Grouping, the naive grid pass and the two cell grids in one run, alternating between zoom 9
// and 10 unless a zoom is given, for the ratios to the three (in this thread's processor time):
// `ratio` to the naive grid, `cellRatio` to the cell grid, `gridRatio` to the open-addressing
// grid, the fastest and the one the goal is set against (at most 1.5). `group` is timed
// before each pass; the passes take the fleets in turn, each pass the same fleet for all three.
template <class Group>
void timeAgainstNaiveGrid(benchmark::State& state, const std::vector<std::vector<ClusterItem>>& fleets, Group&& group,
                          float onlyZoom = 0)
{
    CellGrid cells;
    OpenGrid open;
    std::vector<std::vector<Point>> points;
    for (const auto& items : fleets)
        points.push_back(projected(items));
    double ours = 0, naive = 0, grid = 0, openGrid = 0;
    float zoom = onlyZoom > 0 ? onlyZoom : 9;
    std::size_t pass = 0;
    for (auto _ : state) {
        const std::size_t now = pass++ % fleets.size();
        const double a = threadSeconds();
        benchmark::DoNotOptimize(group(fleets[now], zoom).size());
        const double b = threadSeconds();
        benchmark::DoNotOptimize(naiveGridPass(points[now], zoom));
        const double c = threadSeconds();
        const std::size_t cellCount = cells.pass(fleets[now], zoom);
        const double d = threadSeconds();
        const std::size_t openCount = open.pass(fleets[now], zoom);
        const double e = threadSeconds();
        if (cellCount != openCount) {
            state.SkipWithError("the two cell grids found different cells");
            break;
        }
        ours += b - a;
        naive += c - b;
        grid += d - c;
        openGrid += e - d;
        if (onlyZoom == 0)
            zoom = zoom == 9 ? 10 : 9;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / naive;
    state.counters["cellRatio"] = ours / grid;
    state.counters["gridRatio"] = ours / openGrid;
    state.counters["clusteringMs"] = ours * 1000 / runs;
    state.counters["naiveMs"] = naive * 1000 / runs;
    state.counters["cellGridMs"] = grid * 1000 / runs;
    state.counters["openGridMs"] = openGrid * 1000 / runs;
}

// A zoom change: the items are those of the last regrouping.
void ClusteringOverNaiveGrid(benchmark::State& state)
{
    const std::vector<std::vector<ClusterItem>> fleets{fleet(state.range(0))};
    NonHierarchicalDistanceBasedAlgorithm algorithm;
    for (const auto& item : fleets.front())
        algorithm.addItem(item);
    timeAgainstNaiveGrid(state, fleets, [&](const std::vector<ClusterItem>&, float zoom) -> const ClusterResults& {
        return algorithm.clusters(zoom);
    });
}
BENCHMARK(ClusteringOverNaiveGrid)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The fleet and the fleet after the given percentage of its units moved, each by up to 300 m.
std::vector<std::vector<ClusterItem>> fleetAndMoved(std::size_t count, std::int64_t movedPercent)
{
    std::vector<std::vector<ClusterItem>> fleets{fleet(count)};
    fleets.push_back(fleets.front());
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-0.003, 0.003);
    std::uniform_int_distribution<int> percent(0, 99);
    for (ClusterItem& item : fleets.back())
        if (percent(random) < movedPercent)
            item.position = {item.position.latitude + step(random), item.position.longitude + step(random)};
    return fleets;
}

// The items given anew in one list (what the marker layer does after a poll), then grouped.
auto givenAnew(NonHierarchicalDistanceBasedAlgorithm& algorithm)
{
    return [&algorithm](const std::vector<ClusterItem>& items, float zoom) -> const ClusterResults& {
        algorithm.clearItems();
        algorithm.addItems(items);
        return algorithm.clusters(zoom);
    };
}

// A regrouping after a position update: the items are given anew in one list (what the marker
// layer does) and grouped at the other zoom level. Between one pass and the next the given percentage of
// the units moved, each by up to 300 m: none, as a poll in which nobody drove, a tenth, or all.
// As the zoom changes with every pass, each level always sees the same one of the two fleets.
void ClusteringNewPlacesOverNaiveGrid(benchmark::State& state)
{
    NonHierarchicalDistanceBasedAlgorithm algorithm;
    timeAgainstNaiveGrid(state, fleetAndMoved(state.range(0), state.range(1)), givenAnew(algorithm));
}
BENCHMARK(ClusteringNewPlacesOverNaiveGrid)
    ->ArgNames({"units", "movedPercent"})
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 10})
    ->Args({100'000, 100})
    ->Unit(benchmark::kMillisecond);

// A poll as the app mostly sees it: the camera stays, so every pass groups at the same level,
// the units moved since the last pass. This is where a regrouping of only what the moves
// touched could pay; the passes above change the level each time, so that none can.
void ClusteringNewPlacesAtOneZoomOverNaiveGrid(benchmark::State& state)
{
    NonHierarchicalDistanceBasedAlgorithm algorithm;
    timeAgainstNaiveGrid(state, fleetAndMoved(state.range(0), state.range(1)), givenAnew(algorithm),
                         static_cast<float>(state.range(2)));
}
BENCHMARK(ClusteringNewPlacesAtOneZoomOverNaiveGrid)
    ->ArgNames({"units", "movedPercent", "zoom"})
    ->Args({100'000, 10, 9})
    ->Args({100'000, 10, 10})
    ->Unit(benchmark::kMillisecond);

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
