#pragma once

#include "Maps/MapTypes.hpp"

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace fleet {

struct MarkerViewModel;

// One clusterable thing: a marker's place and its unit id.
struct ClusterItem {
    Coordinate position;
    std::int64_t unitId = 0;
    friend bool operator==(const ClusterItem&, const ClusterItem&) = default;
};

// The results of one grouping: each a single unit or a cluster started at one unit, the
// clusters first (in the order they were started), then the singles (in the item order).
class ClusterResults {
public:
    struct Entry {
        std::int64_t unitId = 0; // the unit the cluster was started from, or the single's
        Coordinate position;     // that unit's place
        bool isCluster = false;  // started from a search that found two or more units
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](std::size_t index) const { return entries_[index]; }
    const std::vector<Entry>& entries() const { return entries_; }
    // The units of an entry; a cluster may end with only the unit it started from.
    std::span<const ClusterItem> items(const Entry& entry) const
    {
        return {members_.data() + entry.begin, entry.count};
    }

private:
    friend class NonHierarchicalDistanceBasedAlgorithm;
    std::vector<Entry> entries_;
    std::vector<ClusterItem> members_;
};

// Groups markers that stand within a distance that halves with every zoom level, on
// longitude and latitude in degrees. Each item is searched for once in a square of `span`
// degrees around every not yet visited item; found items go to the nearest centre, a tie to
// the later one, and an item that formed a single stays alone. A grid of `span`-sized cells
// finds the same items in the same order that a scan of every item would. One thread.
class NonHierarchicalDistanceBasedAlgorithm {
public:
    static constexpr int maxDistance = 22000;

    // The side of the search square at a zoom: 22000 / 2^⌊zoom⌋ / 256 degrees.
    static double span(float zoom);

    void clearItems();
    // Items without finite coordinates are left out: they could never be found.
    void addItem(const ClusterItem& item);
    // The view models that have both coordinates, in their order.
    void addItems(const std::vector<MarkerViewModel>& models);
    const std::vector<ClusterItem>& items() const { return items_; }

    // The zoom must be finite; 14.99 groups as 14 does. The results stay valid until the
    // next call (their buffers are reused, so a regrouping allocates nothing new).
    const ClusterResults& clusters(float zoom);

private:
    std::vector<ClusterItem> items_;
    std::unordered_set<std::int64_t> unitIds_;
    bool hasDuplicateIds_ = false;

    // Working buffers, kept between calls.
    std::vector<std::uint64_t> cellKeys_;
    std::vector<std::uint32_t> cellOf_;
    std::vector<std::uint32_t> cellStart_;
    std::vector<std::uint32_t> cellItems_;
    std::vector<std::uint64_t> tableKeys_;
    std::vector<std::uint32_t> tableCells_;
    std::vector<std::uint32_t> cellFill_;
    std::vector<Point> cellPoints_;
    std::vector<std::int64_t> cellUnits_;
    std::vector<std::uint32_t> cellSlot_;
    std::vector<std::uint32_t> found_;
    struct ClusterRun {
        std::uint32_t centre;
        std::uint32_t begin;
        std::uint32_t end;
    };
    std::vector<char> visited_;
    std::vector<double> distanceOf_;
    std::vector<std::uint32_t> clusterOf_;
    std::vector<std::uint32_t> placeOf_;
    std::vector<std::uint32_t> members_;
    std::vector<ClusterRun> clusterRuns_;
    std::vector<std::uint32_t> singles_;
    ClusterResults results_;
};

} // namespace fleet
