#pragma once

#include "Maps/MapTypes.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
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
// They name the algorithm's items by their place in its list, so they are valid while the
// algorithm and its items are.
class ClusterResults {
public:
    struct Entry {
        std::int64_t unitId = 0; // the unit the cluster was started from, or the single's
        Coordinate position;     // that unit's place
        bool isCluster = false;  // started from a search that found two or more units
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };

    // The items of an entry, in the item order.
    class Members {
    public:
        class Iterator {
        public:
            using value_type = ClusterItem;
            using difference_type = std::ptrdiff_t;
            const ClusterItem& operator*() const { return items_[*at_]; }
            Iterator& operator++()
            {
                ++at_;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator was = *this;
                ++at_;
                return was;
            }
            friend bool operator==(const Iterator&, const Iterator&) = default;

        private:
            friend class Members;
            Iterator(const ClusterItem* items, const std::uint32_t* at) : items_(items), at_(at) {}
            const ClusterItem* items_ = nullptr;
            const std::uint32_t* at_ = nullptr;
        };
        Iterator begin() const { return {items_, indices_.data()}; }
        Iterator end() const { return {items_, indices_.data() + indices_.size()}; }
        std::size_t size() const { return indices_.size(); }

    private:
        friend class ClusterResults;
        Members(const ClusterItem* items, std::span<const std::uint32_t> indices) : items_(items), indices_(indices) {}
        const ClusterItem* items_;
        std::span<const std::uint32_t> indices_;
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](std::size_t index) const { return entries_[index]; }
    const std::vector<Entry>& entries() const { return entries_; }
    // The units of an entry; a cluster may end with only the unit it started from.
    Members items(const Entry& entry) const { return {items_, {members_.data() + entry.begin, entry.count}}; }

private:
    friend class NonHierarchicalDistanceBasedAlgorithm;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> members_; // places in `items_`
    const ClusterItem* items_ = nullptr;
};

// Groups markers that stand within a distance that halves with every zoom level, on
// longitude and latitude in degrees. Each item is searched for once in a square of `span`
// degrees around every not yet visited item; found items go to the nearest centre, a tie to
// the later one, and an item that formed a single stays alone. A grid over the items finds
// the same items that a scan of every item would, so the results are those of that scan.
// Whole zoom levels group alike, so the results of a level are kept until the items or the
// level change. One thread.
class NonHierarchicalDistanceBasedAlgorithm {
public:
    static constexpr int maxDistance = 22000;

    // The instructions the search may use: the widest this processor has (four places to a
    // compare where it has them), or those every x86-64 processor has. Both give the same
    // results, bit for bit; the tests run both.
    enum class Instructions {
        widest,
        baseline
    };
    explicit NonHierarchicalDistanceBasedAlgorithm(Instructions instructions = Instructions::widest);

    // The side of the search square at a zoom: 22000 / 2^⌊zoom⌋ / 256 degrees.
    static double span(float zoom);

    void clearItems();
    // Items without finite coordinates are left out: they could never be found.
    // Inline: a fleet is given one item at a time, and each only notes what it changed. After
    // a clearing an item is written over the one given in its place before, noting whether it
    // moved, so that a regrouping need not read both lists again to find the moved ones.
    void addItem(const ClusterItem& item)
    {
        if (!(std::isfinite(item.position.latitude) && std::isfinite(item.position.longitude)))
            return;
        itemsAdded_ = true;
        minPlace_ = {std::min(minPlace_.latitude, item.position.latitude),
                     std::min(minPlace_.longitude, item.position.longitude)};
        maxPlace_ = {std::max(maxPlace_.latitude, item.position.latitude),
                     std::max(maxPlace_.longitude, item.position.longitude)};
        if (given_ < items_.size()) {
            ClusterItem& was = items_[given_];
            sameIds_ &= was.unitId == item.unitId;
            // Written always, counted only when moved: which items moved is anyone's guess.
            movedNotes_[movedCount_] = static_cast<std::uint32_t>(given_);
            movedCount_ += static_cast<std::size_t>(was.position != item.position);
            was = item;
            ++given_;
        } else {
            appendItem(item);
        }
    }
    // Each item as addItem takes it, in their order. What an addition notes is held in locals
    // over the whole list: stores to the items could alias the members, so that a loop of
    // addItem reads and writes them again for every item.
    void addItems(std::span<const ClusterItem> items);
    // The view models that have both coordinates, in their order.
    void addItems(const std::vector<MarkerViewModel>& models);
    std::span<const ClusterItem> items() const { return {items_.data(), given_}; }

    // The zoom must be finite; 14.99 groups as 14 does. The results stay valid until the
    // next call or a change of the items (their buffers are reused, so a regrouping
    // allocates nothing new).
    const ClusterResults& clusters(float zoom);

    // Zoom levels up to this one group over an order of the items kept between regroupings.
    static constexpr int orderedZoomLimit = 22;

private:
    void appendItem(const ClusterItem& item);
    template <class Item>
    void addEach(std::size_t count, Item&& itemAt);
    static double orderCellsPerDegree();
    void settleItems();
    bool hasDuplicateIds();
    std::int64_t setCells(double cellsPerDegree);
    void buildOrder();
    void reuseOrder();
    void restoreOrder();
    void makeGap(std::size_t slot, std::uint64_t key, std::int32_t cx, std::int32_t cy);
    bool mendMoved(double perDegree);
    bool mendMovedWide(double perDegree);
    bool buildOrderedGrid(int discreteZoom);
    void buildGrid(double cellSpan, int cellsPerSpan);
    // The grid's cells a box covers, within the grid's bounds: none when cx0 > cx1.
    struct CellBlock {
        std::int64_t cx0, cx1, cy0, cy1;
    };
    CellBlock cellsCovering(double minX, double maxX, double minY, double maxY) const;
    template <class Visit>
    void forEachRange(double minX, double maxX, double minY, double maxY, Visit&& visit) const;
    template <class Visit>
    void forEachRangeIn(const CellBlock& block, Visit&& visit) const;
    CellBlock askForRuns(const Point& place, double half) const;
    std::uint32_t search(std::uint32_t centre, double half);
    template <bool wide>
    void groupCentres(double half);
    void groupCentresWide(double half);
    void groupUniqueIds(double half);
    void groupSharedIds(double half);

    bool wide_ = false; // the search compares four places at a time

    // From a clearing until the next grouping, the items given since the clearing and then
    // those given before it; the first `given_` are the items.
    std::vector<ClusterItem> items_;
    std::size_t given_ = 0;
    // Items were added since the state below was last told: each addition only notes it.
    bool itemsAdded_ = false;
    bool idsChecked_ = false; // `hasDuplicateIds_` holds for the current items
    bool hasDuplicateIds_ = false;
    std::vector<std::uint64_t> idKeys_;
    std::vector<char> idUsed_;
    // The bounds of the places given since the last clearing, which are the items' places.
    Coordinate minPlace_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Coordinate maxPlace_{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    bool resultsValid_ = false;
    int resultsZoom_ = 0;

    // The grid: `cellsPerDegree_` cells to a degree, the items of each cell one run of the cell
    // order (`slot` below is a place in it). A compact block of cells is held row by row, so
    // that the cells of one row of a search are one run; else the cells are found by their key.
    double cellsPerDegree_ = 0;
    bool dense_ = false;
    bool ordered_ = false;
    std::int64_t minCx_ = 0, minCy_ = 0, maxCx_ = 0, maxCy_ = 0, columns_ = 0;
    std::vector<std::uint32_t> cellOf_;
    std::vector<std::uint32_t> cellStart_;
    std::vector<std::uint64_t> cellKeys_;
    std::vector<std::uint64_t> tableKeys_;
    std::vector<std::uint32_t> tableCells_;
    std::size_t tableMask_ = 0;
    std::vector<std::uint32_t> cellFill_;
    std::vector<Point> cellPoints_;        // by slot
    std::vector<std::uint32_t> cellItems_; // slot → item (the largest value for a gap)
    std::vector<std::uint32_t> cellSlot_;  // item → slot
    std::vector<std::uint32_t> found_;

    // The items in the order of their cells at the finest level, the cells of each coarser
    // level nested in them: a cell of any level is one run of this order, so a zoom change
    // finds the runs in one pass instead of sorting the items again. Kept until the items
    // change; the slots above are then places in this order, with a few gaps (no item, a
    // place no search finds) into which moved items are put.
    bool orderValid_ = false;  // `cellItems_` … hold this order for the current items
    bool orderUsable_ = false; // every item's finest cell is within the range of cells
    std::vector<std::uint64_t> orderKeys_;
    std::vector<std::uint64_t> orderScratchKeys_;
    std::vector<std::uint32_t> orderScratchItems_;
    std::vector<std::uint32_t> sortCounts_;
    std::vector<std::int32_t> orderCx_, orderCy_; // the finest cells, by slot (a gap's: of its key)
    struct CellRun {
        std::uint32_t begin;
        std::uint32_t end;
    };
    std::vector<CellRun> cellRuns_; // the block of the zoom's cells, row by row
    // The order's slots while a level beyond it, or with too many cells for a block, groups
    // over slots of its own.
    bool orderAside_ = false;
    std::vector<std::uint32_t> asideItems_, asideSlots_;
    std::vector<Point> asidePoints_;

    // The items before the last clearing and the order kept for them: a regrouping over the
    // same number of items sorts again only the items whose places changed.
    bool keptOrder_ = false;     // the order above is that of the items before the clearing
    bool previousKnown_ = false; // `previousCount_` items were given before the last clearing
    // These items grouped once over a level's own cells: the next grouping sorts the order.
    bool orderWanted_ = false;
    std::size_t previousCount_ = 0;
    bool sameIds_ = true; // every item given since the clearing has the id given before in its place
    bool previousIdsChecked_ = false, previousHasDuplicateIds_ = false;
    bool previousResultsValid_ = false;
    int previousResultsZoom_ = 0;
    // The items given since the clearing at another place: the first `movedCount_` notes,
    // taken into `movedItems_` for a mend.
    std::vector<std::uint32_t> movedNotes_;
    std::size_t movedCount_ = 0;
    std::vector<std::uint32_t> movedItems_;
    std::vector<std::uint64_t> movedSlots_; // a bit for each slot, for taking them by slot

    // The grouping, by slot: the squared distance to the centre (not found yet: infinite, or
    // negative where ids are shared) and the cluster.
    std::vector<double> distanceOf_;
    std::vector<std::uint32_t> clusterOf_;
    std::vector<std::uint32_t> clusterCentres_; // item of each cluster's centre
    std::vector<std::uint32_t> clusterFill_;
    std::vector<std::uint32_t> itemClusters_; // by item one past, the cluster one past (0 for a single)

    // Only for ids used twice, where a cluster keeps the first item of an id.
    struct ClusterRun {
        std::uint32_t centre;
        std::uint32_t begin;
        std::uint32_t end;
    };
    std::vector<char> visited_;
    std::vector<std::uint32_t> members_;
    std::vector<ClusterRun> clusterRuns_;
    std::vector<std::uint32_t> singles_;
    std::vector<std::int64_t> cellUnits_;

    ClusterResults results_;
};

} // namespace fleet
