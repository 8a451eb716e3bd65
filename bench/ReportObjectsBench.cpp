// One delivery to the open report object choice with 10,000 units, as it runs on the reports'
// work queue (off the main queue), in one run so that the ratios hold on a loaded machine:
//   fleet: the monitored units of a live-fleet snapshot become rows (names, icon addresses),
//     in the snapshot's order, which is already the one name order;
//   store: the same units delivered by a store observation (copies, in id order) become rows
//     and are sorted;
// against a natural-order sort of the names on keys folded beforehand (the same keys and
// comparison as the store delivery's sort, without the folding).
// Times are the thread's processor time, medians of rounds.
//
//   report_objects_bench [units]   (10,000 by default)

#include "Monitoring/LiveFleet.hpp"
#include "Reports/ReportObjects.hpp"
#include "Storage/StoredNameOrder.hpp"

#include "BenchClock.hpp"

#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

std::string nameOf(int i)
{
    static const char* const words[] = {"Truck", "van", "Trailer", "car", "Bus", "loader", "Tanker", "unit"};
    const unsigned scrambled = static_cast<unsigned>(i) * 2654435761U;
    return std::string(words[scrambled % 8]) + " " + std::to_string(scrambled % 9973);
}

int run(int count)
{
    std::vector<FleetUnit> units;
    units.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto unit = std::make_shared<Unit>(3001 + i);
        unit->name = nameOf(i);
        unit->imageInfo = ItemImage{"/avl_library_image/" + std::to_string(i % 40) + ".png", std::nullopt};
        units.push_back(std::move(unit));
    }
    const auto snapshot = FleetSnapshot::of(units);
    const ReportIconAddresses icons{"https://fleet.example.com", std::string("0123456789abcdef0123456789abcdef"), 2};

    // A store observation delivers its own copies of the units, in id order.
    std::vector<Unit> stored;
    stored.reserve(units.size());
    for (const auto& unit : units)
        stored.push_back(*unit);

    // The keys and the comparison of the deliveries' own sort, folded beforehand.
    FoldedNames keys(units.size());
    for (const auto& unit : units)
        keys.add(unit->name);

    std::vector<double> fleet, store, sort;
    std::size_t checksum = 0;
    for (int round = 0; round < 15; ++round) {
        double start = threadMilliseconds();
        const auto rows = reportObjectModels(snapshot->units(), icons);
        fleet.push_back(threadMilliseconds() - start);
        checksum += rows.back().name.size();

        start = threadMilliseconds();
        const auto delivered = sortedReportObjectModels(stored, icons);
        store.push_back(threadMilliseconds() - start);
        checksum += delivered.front().name.size();

        start = threadMilliseconds();
        std::vector<std::size_t> order(units.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (int result = keys.compare(a, b))
                return result < 0;
            return units[a]->id < units[b]->id;
        });
        sort.push_back(threadMilliseconds() - start);
        checksum += order.front();
    }
    const double baseline = median(sort);
    std::printf("report objects, %d units (checksum %zu)\n", count, checksum);
    std::printf("  sort on folded keys   %8.2f ms\n", baseline);
    std::printf("  fleet delivery        %8.2f ms  (%.2fx)\n", median(fleet), median(fleet) / baseline);
    std::printf("  store delivery        %8.2f ms  (%.2fx)\n", median(store), median(store) / baseline);
    return 0;
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    return fleet::run(count > 0 ? count : 10000);
}
