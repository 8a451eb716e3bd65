#include "Maps/ClusterAlgorithm.hpp"

#include "Maps/MarkerViewModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fleet {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t emptySlot = std::numeric_limits<std::uint64_t>::max();

// The cell of a coordinate. Clamping keeps the order of cells, so a search over the cells
// of its bounds still finds every item inside them.
std::int64_t cellIndex(double value, double span)
{
    const double cell = std::floor(value / span);
    constexpr double limit = 1 << 30;
    return static_cast<std::int64_t>(std::clamp(cell, -limit, limit));
}

// Cells are clamped within ±2^30, so after the offset no key has all bits set, which marks
// an empty slot of the table.
std::uint64_t cellKey(std::int64_t cx, std::int64_t cy)
{
    constexpr std::int64_t offset = std::int64_t(1) << 31;
    return (std::uint64_t(cx + offset) << 32) | std::uint64_t(cy + offset);
}

std::size_t slotOf(std::uint64_t key, std::size_t mask)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
}

} // namespace

double NonHierarchicalDistanceBasedAlgorithm::span(float zoom)
{
    const int discreteZoom = static_cast<int>(std::trunc(zoom));
    return std::ldexp(static_cast<double>(maxDistance), -discreteZoom) / 256;
}

void NonHierarchicalDistanceBasedAlgorithm::clearItems()
{
    items_.clear();
    unitIds_.clear();
    hasDuplicateIds_ = false;
}

void NonHierarchicalDistanceBasedAlgorithm::addItem(const ClusterItem& item)
{
    if (!std::isfinite(item.position.latitude) || !std::isfinite(item.position.longitude))
        return;
    items_.push_back(item);
    if (!unitIds_.insert(item.unitId).second)
        hasDuplicateIds_ = true;
}

void NonHierarchicalDistanceBasedAlgorithm::addItems(const std::vector<MarkerViewModel>& models)
{
    items_.reserve(items_.size() + models.size());
    for (const MarkerViewModel& model : models)
        if (model.hasCoordinate())
            addItem({{*model.latitude, *model.longitude}, model.id});
}

const ClusterResults& NonHierarchicalDistanceBasedAlgorithm::clusters(float zoom)
{
    const std::size_t n = items_.size();
    results_.entries_.clear();
    results_.members_.clear();
    if (n == 0)
        return results_;
    // Cells as wide as the search square, so that a search reads at most four of them.
    const double cellSpan = span(zoom);
    const double half = cellSpan / 2;

    // The grid: each item's cell in an open-addressed table, then the items of each cell in
    // item order. The table grows with the cells, so that it stays small enough to be read
    // from the processor's cache.
    std::size_t mask = 4095;
    tableKeys_.assign(mask + 1, emptySlot);
    tableCells_.resize(mask + 1);
    cellKeys_.clear();
    auto slotFor = [&](std::uint64_t key) {
        std::size_t slot = slotOf(key, mask);
        while (tableKeys_[slot] != emptySlot && tableKeys_[slot] != key)
            slot = (slot + 1) & mask;
        return slot;
    };
    cellOf_.resize(n);
    cellStart_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = items_[i].position;
        const std::uint64_t key = cellKey(cellIndex(p.longitude, cellSpan), cellIndex(p.latitude, cellSpan));
        std::size_t slot = slotFor(key);
        if (tableKeys_[slot] == emptySlot) {
            if ((cellKeys_.size() + 1) * 2 > mask + 1) {
                mask = mask * 2 + 1;
                tableKeys_.assign(mask + 1, emptySlot);
                tableCells_.resize(mask + 1);
                for (std::uint32_t cell = 0; cell < cellKeys_.size(); ++cell) {
                    const std::size_t moved = slotFor(cellKeys_[cell]);
                    tableKeys_[moved] = cellKeys_[cell];
                    tableCells_[moved] = cell;
                }
                slot = slotFor(key);
            }
            tableKeys_[slot] = key;
            tableCells_[slot] = static_cast<std::uint32_t>(cellKeys_.size());
            cellKeys_.push_back(key);
            cellStart_.push_back(0);
        }
        cellOf_[i] = tableCells_[slot];
        ++cellStart_[cellOf_[i]];
    }
    std::uint32_t total = 0;
    for (std::uint32_t& start : cellStart_) {
        const std::uint32_t count = start;
        start = total;
        total += count;
    }
    cellStart_.push_back(total);
    cellItems_.resize(n);
    // The items again in cell order: a search reads them one after another, and the state of
    // the items of one neighbourhood lies together. `k` below is a place in this order.
    cellFill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    cellPoints_.resize(n);
    cellUnits_.resize(n);
    cellSlot_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t k = cellFill_[cellOf_[i]]++;
        cellItems_[k] = static_cast<std::uint32_t>(i);
        cellSlot_[i] = k;
        cellPoints_[k] = {items_[i].position.longitude, items_[i].position.latitude};
        cellUnits_[k] = items_[i].unitId;
    }
    auto findCell = [&](std::uint64_t key) -> std::uint32_t {
        std::size_t slot = slotOf(key, mask);
        while (tableKeys_[slot] != emptySlot) {
            if (tableKeys_[slot] == key)
                return tableCells_[slot];
            slot = (slot + 1) & mask;
        }
        return none;
    };

    // Per item: visited, its distance to its centre (negative: none yet), its cluster and
    // its place in the flat member list. A cluster's members are added only during its own
    // search, so each cluster owns one run of that list; members that leave become `none`.
    visited_.assign(n, 0);
    distanceOf_.assign(n, -1.0);
    clusterOf_.assign(n, none);
    placeOf_.resize(n);
    members_.clear();
    clusterRuns_.clear();
    singles_.clear();

    auto removeFrom = [&](std::uint32_t cluster, std::uint32_t k) {
        if (!hasDuplicateIds_) {
            members_[placeOf_[k]] = none;
            return;
        }
        const ClusterRun& run = clusterRuns_[cluster];
        for (std::uint32_t m = run.begin; m < run.end; ++m)
            if (members_[m] != none && cellUnits_[members_[m]] == cellUnits_[k]) {
                members_[m] = none;
                return;
            }
    };
    auto addToCurrent = [&](std::uint32_t k) {
        ClusterRun& run = clusterRuns_.back();
        if (hasDuplicateIds_)
            for (std::uint32_t m = run.begin; m < run.end; ++m)
                if (members_[m] != none && cellUnits_[members_[m]] == cellUnits_[k])
                    return;
        placeOf_[k] = static_cast<std::uint32_t>(members_.size());
        members_.push_back(k);
        run.end = static_cast<std::uint32_t>(members_.size());
    };
    auto inItemOrder = [&](std::uint32_t a, std::uint32_t b) { return cellItems_[a] < cellItems_[b]; };

    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t centre = cellSlot_[i];
        if (visited_[centre])
            continue;
        const double x = cellPoints_[centre].x;
        const double y = cellPoints_[centre].y;
        const double minX = x - half, maxX = x + half, minY = y - half, maxY = y + half;
        found_.clear();
        const std::int64_t cx0 = cellIndex(minX, cellSpan), cx1 = cellIndex(maxX, cellSpan);
        const std::int64_t cy0 = cellIndex(minY, cellSpan), cy1 = cellIndex(maxY, cellSpan);
        for (std::int64_t cx = cx0; cx <= cx1; ++cx)
            for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
                const std::uint32_t cell = findCell(cellKey(cx, cy));
                if (cell == none)
                    continue;
                for (std::uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                    const Point& p = cellPoints_[k];
                    if (minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY)
                        found_.push_back(k);
                }
            }
        // With unique ids each found item is placed by its own distances alone, so the
        // order matters only for a cluster's member list, which is sorted at the end. Ids used
        // twice make the order count, as a cluster keeps the first of them.
        if (hasDuplicateIds_)
            std::sort(found_.begin(), found_.end(), inItemOrder);

        if (found_.size() == 1) {
            singles_.push_back(i);
            visited_[centre] = 1;
            distanceOf_[centre] = 0;
            continue;
        }
        const auto clusterIndex = static_cast<std::uint32_t>(clusterRuns_.size());
        const auto begin = static_cast<std::uint32_t>(members_.size());
        clusterRuns_.push_back({i, begin, begin});
        for (std::uint32_t f : found_) {
            const double dx = cellPoints_[f].x - x;
            const double dy = cellPoints_[f].y - y;
            const double d = dx * dx + dy * dy;
            if (distanceOf_[f] >= 0 && distanceOf_[f] < d)
                continue;
            if (clusterOf_[f] != none)
                removeFrom(clusterOf_[f], f);
            distanceOf_[f] = d;
            addToCurrent(f);
            clusterOf_[f] = clusterIndex;
        }
        for (std::uint32_t f : found_)
            visited_[f] = 1;
    }

    results_.entries_.clear();
    results_.entries_.reserve(clusterRuns_.size() + singles_.size());
    results_.members_.resize(n);
    std::size_t written = 0;
    for (const ClusterRun& run : clusterRuns_) {
        auto first = members_.begin() + run.begin;
        auto last = std::remove(first, members_.begin() + run.end, none);
        if (!hasDuplicateIds_)
            std::sort(first, last, inItemOrder);
        ClusterResults::Entry entry;
        entry.unitId = items_[run.centre].unitId;
        entry.position = items_[run.centre].position;
        entry.isCluster = true;
        entry.begin = static_cast<std::uint32_t>(written);
        for (auto it = first; it != last; ++it)
            results_.members_[written++] = {{cellPoints_[*it].y, cellPoints_[*it].x}, cellUnits_[*it]};
        entry.count = static_cast<std::uint32_t>(written) - entry.begin;
        results_.entries_.push_back(entry);
    }
    for (std::uint32_t single : singles_) {
        ClusterResults::Entry entry;
        entry.unitId = items_[single].unitId;
        entry.position = items_[single].position;
        entry.begin = static_cast<std::uint32_t>(written);
        entry.count = 1;
        results_.members_[written++] = items_[single];
        results_.entries_.push_back(entry);
    }
    results_.members_.resize(written);
    return results_;
}

} // namespace fleet
