#include "Maps/ClusterAlgorithm.hpp"
#include "Maps/MarkerViewModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <span>

namespace fleet {
namespace {

// The grouping written the plain way: every search scans every item in order. The indexed
// algorithm must give exactly these results.
struct Reference {
    struct Result {
        bool isCluster;
        std::int64_t unitId;
        Coordinate position;
        std::vector<std::int64_t> members;
        friend bool operator==(const Result&, const Result&) = default;
    };

    static std::vector<Result> clusters(std::span<const ClusterItem> items, float zoom)
    {
        const double half = NonHierarchicalDistanceBasedAlgorithm::span(zoom) / 2;
        const std::size_t n = items.size();
        std::vector<bool> visited(n);
        std::map<std::size_t, double> distanceOf;
        std::map<std::size_t, std::size_t> clusterOf;
        std::vector<std::pair<std::size_t, std::vector<std::size_t>>> clusters;
        std::vector<std::size_t> singles;
        for (std::size_t i = 0; i < n; ++i) {
            if (visited[i])
                continue;
            const double x = items[i].position.longitude, y = items[i].position.latitude;
            std::vector<std::size_t> found;
            for (std::size_t j = 0; j < n; ++j) {
                const double px = items[j].position.longitude, py = items[j].position.latitude;
                if (x - half <= px && px <= x + half && y - half <= py && py <= y + half)
                    found.push_back(j);
            }
            if (found.size() == 1) {
                singles.push_back(i);
                visited[i] = true;
                distanceOf[i] = 0;
                continue;
            }
            clusters.push_back({i, {}});
            const std::size_t c = clusters.size() - 1;
            for (std::size_t f : found) {
                const double dx = items[f].position.longitude - x, dy = items[f].position.latitude - y;
                const double d = dx * dx + dy * dy;
                if (distanceOf.count(f) && distanceOf[f] < d)
                    continue;
                if (clusterOf.count(f)) {
                    auto& old = clusters[clusterOf[f]].second;
                    auto it = std::find_if(old.begin(), old.end(),
                                           [&](std::size_t k) { return items[k].unitId == items[f].unitId; });
                    if (it != old.end())
                        old.erase(it);
                }
                distanceOf[f] = d;
                auto& members = clusters[c].second;
                if (std::none_of(members.begin(), members.end(),
                                 [&](std::size_t k) { return items[k].unitId == items[f].unitId; }))
                    members.push_back(f);
                clusterOf[f] = c;
            }
            for (std::size_t f : found)
                visited[f] = true;
        }
        std::vector<Result> results;
        for (const auto& [centre, members] : clusters) {
            Result result{true, items[centre].unitId, items[centre].position, {}};
            for (std::size_t m : members)
                result.members.push_back(items[m].unitId);
            results.push_back(result);
        }
        for (std::size_t s : singles)
            results.push_back({false, items[s].unitId, items[s].position, {items[s].unitId}});
        return results;
    }
};

std::vector<Reference::Result> resultsOf(NonHierarchicalDistanceBasedAlgorithm& algorithm, float zoom)
{
    const ClusterResults results = algorithm.clusters(zoom);
    std::vector<Reference::Result> out;
    for (const auto& entry : results.entries()) {
        Reference::Result result{entry.isCluster, entry.unitId, entry.position, {}};
        for (const ClusterItem& item : results.items(entry))
            result.members.push_back(item.unitId);
        out.push_back(result);
    }
    return out;
}

using Instructions = NonHierarchicalDistanceBasedAlgorithm::Instructions;

NonHierarchicalDistanceBasedAlgorithm filled(const std::vector<ClusterItem>& items,
                                             Instructions instructions = Instructions::widest)
{
    NonHierarchicalDistanceBasedAlgorithm algorithm(instructions);
    for (const auto& item : items)
        algorithm.addItem(item);
    return algorithm;
}

// The items given again after a clearing, in one of three ways that give the same items: one
// by one, as one list with a place-less item amid them, or as view models after one without
// a place. Whatever is left out, each item is written over the one given in its place before.
enum class Giving { oneByOne, asList, asViewModels };
void giveAgain(NonHierarchicalDistanceBasedAlgorithm& algorithm, const std::vector<ClusterItem>& items, Giving giving)
{
    algorithm.clearItems();
    if (giving == Giving::oneByOne) {
        for (const ClusterItem& item : items)
            algorithm.addItem(item);
    } else if (giving == Giving::asList) {
        std::vector<ClusterItem> list = items;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2), {{NAN, 1}, 424242});
        algorithm.addItems(list);
    } else {
        std::vector<MarkerViewModel> models(1);
        for (const ClusterItem& item : items) {
            MarkerViewModel& model = models.emplace_back();
            model.id = item.unitId;
            model.latitude = item.position.latitude;
            model.longitude = item.position.longitude;
        }
        algorithm.addItems(models);
    }
}

TEST(ClusterAlgorithm, SpanHalvesWithEachWholeZoomLevel)
{
    EXPECT_DOUBLE_EQ(NonHierarchicalDistanceBasedAlgorithm::span(0), 85.9375);
    EXPECT_DOUBLE_EQ(NonHierarchicalDistanceBasedAlgorithm::span(5), 2.685546875);
    EXPECT_DOUBLE_EQ(NonHierarchicalDistanceBasedAlgorithm::span(10), 0.08392333984375);
    EXPECT_NEAR(NonHierarchicalDistanceBasedAlgorithm::span(15), 0.0026226, 1e-7);
    EXPECT_EQ(NonHierarchicalDistanceBasedAlgorithm::span(14.99f), NonHierarchicalDistanceBasedAlgorithm::span(14));
}

// The groupings, with the widest instructions the processor has and with the baseline
// ones alone: both must give the full scan's results.
class ClusterGrouping : public testing::TestWithParam<Instructions> {
protected:
    NonHierarchicalDistanceBasedAlgorithm fresh() const { return NonHierarchicalDistanceBasedAlgorithm(GetParam()); }
    NonHierarchicalDistanceBasedAlgorithm filledWith(const std::vector<ClusterItem>& items) const
    {
        return filled(items, GetParam());
    }
};
INSTANTIATE_TEST_SUITE_P(Instructions, ClusterGrouping, testing::Values(Instructions::widest, Instructions::baseline),
                         [](const testing::TestParamInfo<Instructions>& info) {
                             return info.param == Instructions::widest ? "Widest" : "Baseline";
                         });

TEST_P(ClusterGrouping, EmptyAndOneItem)
{
    NonHierarchicalDistanceBasedAlgorithm algorithm = fresh();
    EXPECT_TRUE(algorithm.clusters(10).empty());
    algorithm.addItem({{50, 30}, 7});
    const auto results = resultsOf(algorithm, 10);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].isCluster);
    EXPECT_EQ(results[0].members, std::vector<std::int64_t>{7});
}

TEST_P(ClusterGrouping, TwoUnitsJoinAtZoomTenAndPartAtFourteen)
{
    auto algorithm = filledWith({{{50, 30}, 1}, {{50, 30.01}, 2}});
    const auto near = resultsOf(algorithm, 10);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_TRUE(near[0].isCluster);
    EXPECT_EQ(near[0].unitId, 1);
    EXPECT_EQ(near[0].position, (Coordinate{50, 30}));
    EXPECT_EQ(near[0].members, (std::vector<std::int64_t>{1, 2}));

    const auto apart = resultsOf(algorithm, 14);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_FALSE(apart[0].isCluster);
    EXPECT_FALSE(apart[1].isCluster);
    EXPECT_EQ(resultsOf(algorithm, 14.99f), apart);
}

TEST_P(ClusterGrouping, AUnitOnTheSquaresEdgeIsFound)
{
    const double half = NonHierarchicalDistanceBasedAlgorithm::span(10) / 2;
    auto algorithm = filledWith({{{0, 0}, 1}, {{0, half}, 2}});
    const auto results = resultsOf(algorithm, 10);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].members, (std::vector<std::int64_t>{1, 2}));
}

TEST_P(ClusterGrouping, AMiddleUnitGoesToTheNearerCentreAndATieToTheLaterOne)
{
    // Quarter-degree multiples keep the distances exact, so the tie is a true tie.
    const double half = NonHierarchicalDistanceBasedAlgorithm::span(0) / 2; // 42.96875
    struct Case {
        double b, c;
        std::vector<std::int64_t> atA, atC;
    };
    const Case cases[] = {
        {0.6 * half, 1.5 * half, {1, 2}, {3}},
        {0.9 * half, 1.8 * half, {1}, {2, 3}},
    };
    for (const Case& test : cases) {
        auto algorithm = filledWith({{{0, 0}, 1}, {{0, test.b}, 2}, {{0, test.c}, 3}});
        const auto results = resultsOf(algorithm, 0);
        ASSERT_EQ(results.size(), 2u) << test.b;
        EXPECT_EQ(results[0].unitId, 1);
        EXPECT_EQ(results[0].members, test.atA);
        EXPECT_EQ(results[1].unitId, 3);
        EXPECT_EQ(results[1].members, test.atC);
    }
}

TEST_P(ClusterGrouping, SameIdTwiceNeverShowsTwiceInACluster)
{
    auto algorithm = filledWith({{{10, 10}, 5}, {{10, 10.001}, 5}, {{10, 10.002}, 6}});
    const auto results = resultsOf(algorithm, 12);
    EXPECT_EQ(results, Reference::clusters(algorithm.items(), 12));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].members, (std::vector<std::int64_t>{5, 6}));
}

// A grouping with an id used twice keeps the state of its search its own way: the grouping
// after it, over as many items and with every id used once, must not take that state for its
// own. Rounds of one algorithm turn a shared id on and off, a few units moving between them.
TEST_P(ClusterGrouping, IdsSharedAndThenNotGroupAsTheFullScanDoes)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> place(0, 0.5), near(-0.01, 0.01), unit(0, 1);
    std::vector<ClusterItem> items;
    for (int clump = 0; clump < 30; ++clump) {
        const double lat = 48 + place(random), lon = 11 + place(random);
        for (int u = 0; u < 7; ++u)
            items.push_back({{lat + near(random), lon + near(random)}, static_cast<std::int64_t>(items.size() + 1)});
    }
    auto algorithm = fresh();
    for (int round = 0; round < 8; ++round) {
        std::vector<ClusterItem> given = items;
        for (ClusterItem& item : given)
            if (unit(random) < 0.1)
                item.position.latitude += near(random);
        if (round % 2 == 1)
            given[40].unitId = given[41].unitId;
        giveAgain(algorithm, given, Giving::asList);
        for (float zoom : {10.f, 13.f})
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(given, zoom))
                << "round " << round << ", zoom " << zoom;
    }
}

TEST(ClusterAlgorithm, ViewModelsWithoutACoordinateAndNonFinitePlacesAreLeftOut)
{
    MarkerViewModel placed;
    placed.id = 1;
    placed.latitude = 1;
    placed.longitude = 2;
    MarkerViewModel unplaced;
    unplaced.id = 2;
    NonHierarchicalDistanceBasedAlgorithm algorithm;
    algorithm.addItems({placed, unplaced});
    algorithm.addItem({{NAN, 3}, 3});
    ASSERT_EQ(algorithm.items().size(), 1u);
    EXPECT_EQ(algorithm.items()[0].unitId, 1);
    algorithm.clearItems();
    EXPECT_TRUE(algorithm.items().empty());
}

TEST_P(ClusterGrouping, GivesTheResultsOfAFullScanForRandomFleets)
{
    std::mt19937 random(42);
    for (int round = 0; round < 12; ++round) {
        std::vector<ClusterItem> items;
        // Towns of units, some units on shared places, and a few ids used twice.
        std::uniform_real_distribution<double> townLat(-60, 60), townLon(-179, 179), spread(-0.3, 0.3);
        const int towns = 3 + round;
        for (int t = 0; t < towns; ++t) {
            const double lat = townLat(random), lon = townLon(random);
            for (int u = 0; u < 40; ++u) {
                const double q = 1.0 / 4096; // on a grid, so equal distances happen
                items.push_back(
                    {{std::round((lat + spread(random)) / q) * q, std::round((lon + spread(random)) / q) * q},
                     static_cast<std::int64_t>(items.size() + 1)});
            }
        }
        if (round % 3 == 0)
            items[5].unitId = items[6].unitId;
        auto algorithm = filledWith(items);
        for (float zoom : {0.f, 3.f, 6.5f, 9.f, 11.f, 13.f, 16.f, 20.f})
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(items, zoom))
                << "round " << round << " zoom " << zoom;
    }
}

// A search reads each cell's run of slots four at a time where it can: clumps of one to nine
// units, far enough apart to be runs of their own, give runs of every length against every
// alignment, some ending at the last slot, and units on the squares' edges and at equal
// distances from two centres (places on a grid that the squares' sides fall on).
TEST_P(ClusterGrouping, RunsOfEveryLengthGroupAsTheFullScanDoes)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> place(0, 1), near(-0.002, 0.002);
    for (int round = 0; round < 6; ++round) {
        std::vector<ClusterItem> items;
        const double q = NonHierarchicalDistanceBasedAlgorithm::span(14) / 4; // edges at zoom 14 and below fall on it
        for (int clump = 0; clump < 40 + 7 * round; ++clump) {
            const double lat = 48 + place(random), lon = 11 + place(random);
            for (int u = 0; u <= (clump + round) % 9; ++u)
                items.push_back({{std::round((lat + near(random)) / q) * q, std::round((lon + near(random)) / q) * q},
                                 static_cast<std::int64_t>(items.size() + 1)});
        }
        auto algorithm = filledWith(items);
        for (float zoom : {8.f, 10.f, 12.f, 14.f, 24.f})
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(items, zoom))
                << "round " << round << " zoom " << zoom;
    }
}

// Each search's block of cells is worked out a few items before its own turn, and kept until
// then. Items that start a search of their own come here in runs of every length, each run
// followed by a few units of towns started before (found, so they search nothing), so that
// the searches fall at every distance from one another in the item order: the first items,
// the last ones and long runs of searches one after another included. Each fleet groups over
// the order's cells, over its own block of cells (the first grouping after new items) and,
// with a place far outside the world, over cells found by their keys.
TEST_P(ClusterGrouping, SearchesOneAfterAnotherGroupAsTheFullScanDoes)
{
    std::mt19937 random(23);
    std::uniform_int_distribution<int> runLength(1, 20), foundAfter(0, 9);
    std::uniform_real_distribution<double> near(-0.3, 0.3);
    const double half12 = NonHierarchicalDistanceBasedAlgorithm::span(12) / 2;
    for (const bool farPlace : {false, true}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<ClusterItem> items;
            std::vector<Coordinate> towns;
            auto add = [&](Coordinate place) { items.push_back({place, static_cast<std::int64_t>(items.size() + 1)}); };
            if (farPlace)
                add({3000, -5000});
            while (items.size() < 400) {
                // Towns apart by far more than a square at zoom 12; a new one is a centre there.
                for (int k = runLength(random); k > 0; --k) {
                    const auto t = static_cast<double>(towns.size());
                    towns.push_back({40 + 0.05 * std::fmod(t * 7, 61), 10 + 0.05 * std::floor(t * 7 / 61)});
                    add(towns.back());
                }
                std::uniform_int_distribution<std::size_t> earlier(0, towns.size() - 1);
                for (int k = foundAfter(random); k > 0; --k) {
                    const Coordinate& town = towns[earlier(random)];
                    add({town.latitude + near(random) * half12, town.longitude + near(random) * half12});
                }
            }
            auto algorithm = filledWith(items);
            for (float zoom : {12.f, 13.f, 12.f, 11.f, 14.f})
                EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(items, zoom))
                    << (farPlace ? "with a far place, " : "") << "round " << round << " zoom " << zoom;
        }
    }
}

// The order of the items is kept between regroupings and serves every zoom level up to a
// limit; beyond it, or for places far outside the world, each level sorts the items anew.
// Every way must give the full scan's results, across zoom changes in both directions and
// after the items change.
TEST_P(ClusterGrouping, KeepsTheFullScansResultsAcrossZoomChangesAndNewItems)
{
    struct Fleet {
        const char* name;
        std::vector<ClusterItem> items;
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> spread(-0.05, 0.05), unit(0, 1);
    auto town = [&](double lat, double lon, int count, std::vector<ClusterItem>& items) {
        for (int u = 0; u < count; ++u)
            items.push_back(
                {{lat + spread(random), lon + spread(random)}, static_cast<std::int64_t>(items.size() + 1)});
    };
    std::vector<Fleet> fleets;
    {
        // Units on the edges of the cells of zoom levels 10 and 20 (a cell is half a span),
        // where a product rounded the other way would put a unit in the neighbouring cell.
        Fleet edges{"on the cells' edges", {}};
        const double cell10 = NonHierarchicalDistanceBasedAlgorithm::span(10) / 2;
        const double cell20 = NonHierarchicalDistanceBasedAlgorithm::span(20) / 2;
        for (int a = -6; a <= 6; ++a)
            for (int b = -6; b <= 6; ++b) {
                const double cell = (a + b) % 2 ? cell10 : cell20;
                edges.items.push_back({{1000 * cell20 + a * cell, 2000 * cell10 + b * cell},
                                       static_cast<std::int64_t>(edges.items.size() + 1)});
            }
        // The same edges west and south of zero, where a cell's floor is below the truncation.
        Fleet mirrored{"on the cells' edges, west and south", edges.items};
        for (ClusterItem& item : mirrored.items)
            item.position = {-item.position.latitude, -item.position.longitude};
        fleets.push_back(std::move(edges));
        fleets.push_back(std::move(mirrored));
    }
    {
        Fleet towns{"towns", {}};
        for (int t = 0; t < 6; ++t)
            town(45 + 10 * unit(random), -20 + 40 * unit(random), 50, towns.items);
        fleets.push_back(std::move(towns));
    }
    {
        Fleet far{"places far outside the world", {}};
        town(48, 11, 60, far.items);
        far.items.push_back({{3000, -5000}, 999});
        far.items.push_back({{3000.0001, -5000}, 1000});
        fleets.push_back(std::move(far));
    }
    {
        Fleet wide{"around the world, from pole to pole", {}};
        for (int t = 0; t < 8; ++t)
            town(-89.9 + 179.8 * unit(random), -179.9 + 359.8 * unit(random), 25, wide.items);
        fleets.push_back(std::move(wide));
    }
    const std::vector<float> zooms{9.f, 10.f, 9.f, 20.f, 24.f, 24.9f, 25.f, 3.f, 31.f, -2.f, 14.99f, 14.f, 0.f, 17.f};
    for (Fleet& fleet : fleets) {
        auto algorithm = filledWith(fleet.items);
        for (float zoom : zooms)
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(fleet.items, zoom))
                << fleet.name << " zoom " << zoom;
        // New items: the kept order is stale and must be made again.
        const ClusterItem first = fleet.items.front();
        for (int k = 0; k < 20; ++k) {
            ClusterItem item = first;
            item.position.latitude += spread(random) / 10;
            item.position.longitude += spread(random) / 10;
            item.unitId = 5000 + k;
            fleet.items.push_back(item);
            algorithm.addItem(item);
        }
        for (float zoom : zooms)
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(fleet.items, zoom))
                << fleet.name << " with new items, zoom " << zoom;
    }
}

// The marker layer gives the items anew after each position update; the order kept from the
// last items is mended for those that moved. Whatever moved, the results are the full scan's.
TEST_P(ClusterGrouping, ItemsGivenAgainAfterMovesGroupAsTheFullScanDoes)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> spread(-0.05, 0.05), unit(0, 1);
    std::vector<ClusterItem> items;
    for (int t = 0; t < 8; ++t) {
        const double lat = 45 + 5 * unit(random), lon = 5 + 10 * unit(random);
        for (int u = 0; u < 60; ++u)
            items.push_back(
                {{lat + spread(random), lon + spread(random)}, static_cast<std::int64_t>(items.size() + 1)});
    }
    items[7].unitId = items[8].unitId;
    auto algorithm = filledWith(items);
    // 24 groups over slots of its own, beyond the levels of the kept order.
    const std::vector<float> zooms{9.f, 24.f, 12.f, 9.f};
    for (float zoom : zooms)
        ASSERT_EQ(resultsOf(algorithm, zoom), Reference::clusters(items, zoom));
    struct Step {
        const char* name;
        int movedPercent;
        bool newIds = false;     // every third unit's id changes too
        bool oneMore = false;    // an item added
        bool oneLevel = false;   // grouped at the first level only: no order is sorted for them
        bool oneFewer = false;   // the last item left out
        bool emptyFirst = false; // cleared and grouped with no items before they are given
    };
    const Step steps[] = {{"none moved", 0},
                          {"a tenth moved", 10},
                          {"a tenth moved, ids changed", 10, true},
                          {"all moved", 100},
                          {"one more item", 5, false, true},
                          {"none moved again", 0},
                          {"a fifth moved", 20},
                          {"all moved, one level", 100, false, false, true},
                          {"none moved after one level", 0, false, false, true},
                          {"a tenth moved after one level", 10},
                          {"all moved, one level again", 100, false, false, true},
                          {"a tenth moved after it", 10},
                          {"one item fewer", 10, false, false, false, true},
                          {"the same number again", 10},
                          {"none moved, grouped empty before", 0, false, false, false, false, true},
                          {"a tenth moved, grouped empty before", 10, false, false, false, false, true}};
    int given = 0;
    for (const Step& step : steps) {
        for (ClusterItem& item : items)
            if (unit(random) * 100 < step.movedPercent)
                item.position = {item.position.latitude + spread(random) / 5,
                                 item.position.longitude + spread(random) / 5};
        if (step.newIds)
            for (std::size_t i = 0; i < items.size(); i += 3)
                items[i].unitId += 10000;
        if (step.oneMore)
            items.push_back({{46, 6}, 99999});
        if (step.oneFewer)
            items.pop_back();
        if (step.emptyFirst) {
            algorithm.clearItems();
            EXPECT_TRUE(algorithm.clusters(zooms.front()).empty()) << step.name;
            EXPECT_TRUE(algorithm.items().empty()) << step.name;
        }
        const auto giving = static_cast<Giving>(given++ % 3);
        giveAgain(algorithm, items, giving);
        for (std::size_t z = 0; z < (step.oneLevel ? 1 : zooms.size()); ++z)
            EXPECT_EQ(resultsOf(algorithm, zooms[z]), Reference::clusters(items, zooms[z]))
                << step.name << ", given " << static_cast<int>(giving) << ", zoom " << zooms[z];
    }
}

// Zooming back and forth between moves, over the kept order and its mends: a compact fleet,
// so that the levels here group over the order (a fleet over a country groups its finer
// levels over a hash of cells instead, and would not see a mend that broke the order).
TEST_P(ClusterGrouping, ZoomingBackAfterMovesGroupsAsTheFullScanDoes)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<double> spread(-0.05, 0.05), unit(0, 1);
    std::vector<ClusterItem> items;
    for (int t = 0; t < 8; ++t) {
        const double lat = 48 + unit(random), lon = 10 + unit(random);
        for (int u = 0; u < 60; ++u)
            items.push_back(
                {{lat + spread(random), lon + spread(random)}, static_cast<std::int64_t>(items.size() + 1)});
    }
    NonHierarchicalDistanceBasedAlgorithm algorithm = fresh();
    const std::vector<float> zooms{10.f, 11.f, 10.f, 11.f, 9.f, 10.f};
    const struct {
        const char* name;
        int movedPercent;
        double reach; // of the spread
    } steps[] = {{"first given", 0, 0},
                 {"none moved", 0, 0},
                 {"a tenth moved into other cells", 10, 4},
                 {"a tenth moved a little", 10, 0.2},
                 {"a fifth moved into other cells", 20, 4},
                 {"none moved again", 0, 0}};
    for (const auto& step : steps) {
        for (ClusterItem& item : items)
            if (unit(random) * 100 < step.movedPercent)
                item.position = {item.position.latitude + spread(random) * step.reach,
                                 item.position.longitude + spread(random) * step.reach};
        algorithm.clearItems();
        for (const ClusterItem& item : items)
            algorithm.addItem(item);
        for (float zoom : zooms)
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(items, zoom)) << step.name << ", zoom " << zoom;
    }
}

// The kept order is mended item by item: a moved item leaves its slot and takes a free one
// near its new place, the items between shifting. Many units driving into one place from
// far along the order use up the free slots there; whatever the mend does then, the results
// are the full scan's. A fleet over one degree, so that both levels group over the order.
TEST_P(ClusterGrouping, ManyUnitsDrivingIntoOnePlaceGroupAsTheFullScanDoes)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ClusterItem> items;
    for (int u = 0; u < 6000; ++u)
        items.push_back({{48 + unit(random), 10 + unit(random)}, static_cast<std::int64_t>(u + 1)});
    NonHierarchicalDistanceBasedAlgorithm algorithm = fresh();
    const struct {
        const char* name;
        int intoOnePlace; // of the units in the north
        int movedPercent; // anywhere
    } steps[] = {{"first given", 0, 0},
                 {"a quarter into one place", 1500, 0},
                 {"a tenth anywhere", 0, 10},
                 {"a few more into that place", 200, 0},
                 {"none moved", 0, 0}};
    for (const auto& step : steps) {
        int driven = 0;
        for (ClusterItem& item : items) {
            if (driven < step.intoOnePlace && item.position.latitude > 48.7) {
                item.position = {48.05 + unit(random) / 1000, 10.05 + unit(random) / 1000};
                ++driven;
            } else if (unit(random) * 100 < step.movedPercent) {
                item.position = {48 + unit(random), 10 + unit(random)};
            }
        }
        algorithm.clearItems();
        for (const ClusterItem& item : items)
            algorithm.addItem(item);
        for (float zoom : {10.f, 12.f})
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(items, zoom)) << step.name << ", zoom " << zoom;
    }
}

// Items with a coordinate that is no number or infinite, in either coordinate or both, are
// left out whichever way they are given, round after round as the others move and the number
// left out changes (so that some are written over the ones before and some appended); the
// others keep their order, and the grid's bounds are theirs alone, places of either sign of
// zero among them.
TEST(ClusterAlgorithm, ItemsWithoutAFinitePlaceAreLeftOutHoweverGiven)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> place(-0.03, 0.03), step(-0.004, 0.004), unit(0, 1);
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double notFinite[] = {NAN, inf, -inf};
    std::vector<ClusterItem> fleet;
    for (int i = 0; i < 300; ++i)
        fleet.push_back({{place(random), place(random)}, i + 1});
    fleet[10].position = {0.0, -0.0};
    fleet[11].position = {-0.0, 0.0};
    NonHierarchicalDistanceBasedAlgorithm algorithm;
    for (int round = 0; round < 15; ++round) {
        std::vector<ClusterItem> given, kept;
        for (ClusterItem item : fleet) {
            if (unit(random) < 0.3)
                item.position = {item.position.latitude + step(random), item.position.longitude + step(random)};
            const double share = unit(random);
            if (share < 0.05)
                item.position.latitude = notFinite[round % 3];
            else if (share < 0.1)
                item.position.longitude = notFinite[(round + 1) % 3];
            else if (share < 0.12)
                item.position = {notFinite[round % 3], notFinite[(round + 2) % 3]};
            else
                kept.push_back(item);
            given.push_back(item);
        }
        const auto giving = static_cast<Giving>(round % 3);
        giveAgain(algorithm, given, giving);
        ASSERT_EQ(std::vector<ClusterItem>(algorithm.items().begin(), algorithm.items().end()), kept)
            << "round " << round << ", given " << static_cast<int>(giving);
        for (float zoom : {9.f, 13.f, 17.f})
            EXPECT_EQ(resultsOf(algorithm, zoom), Reference::clusters(kept, zoom))
                << "round " << round << ", given " << static_cast<int>(giving) << ", zoom " << zoom;
    }
}

TEST_P(ClusterGrouping, EveryPlacedUnitIsInExactlyOneResult)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(40, 41), lon(10, 11);
    std::vector<ClusterItem> items;
    for (int i = 0; i < 3000; ++i)
        items.push_back({{lat(random), lon(random)}, i});
    auto algorithm = filledWith(items);
    for (float zoom : {2.f, 8.f, 12.f, 15.f}) {
        const ClusterResults results = algorithm.clusters(zoom);
        std::multiset<std::int64_t> seen;
        for (const auto& entry : results.entries())
            for (const auto& item : results.items(entry))
                seen.insert(item.unitId);
        EXPECT_EQ(seen.size(), items.size());
        EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()).size(), items.size());
    }
}

} // namespace
} // namespace fleet
