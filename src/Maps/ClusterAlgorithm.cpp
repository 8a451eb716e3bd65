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

ClusterResults NonHierarchicalDistanceBasedAlgorithm::clusters(float zoom)
{
    ClusterResults results;
    const std::size_t n = items_.size();
    if (n == 0)
        return results;
    const double cellSpan = span(zoom);
    const double half = cellSpan / 2;

    // The grid: each item's cell in an open-addressed table, then the items of each cell in
    // item order.
    std::size_t tableSize = 16;
    while (tableSize < n * 2)
        tableSize <<= 1;
    const std::size_t mask = tableSize - 1;
    tableKeys_.assign(tableSize, emptySlot);
    tableCells_.resize(tableSize);
    cellOf_.resize(n);
    cellStart_.clear();
    std::uint32_t cellCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = items_[i].position;
        const std::uint64_t key = cellKey(cellIndex(p.longitude, cellSpan), cellIndex(p.latitude, cellSpan));
        std::size_t slot = slotOf(key, mask);
        while (tableKeys_[slot] != emptySlot && tableKeys_[slot] != key)
            slot = (slot + 1) & mask;
        if (tableKeys_[slot] == emptySlot) {
            tableKeys_[slot] = key;
            tableCells_[slot] = cellCount++;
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
    {
        std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            cellItems_[fill[cellOf_[i]]++] = static_cast<std::uint32_t>(i);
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

    std::vector<char> visited(n, 0);
    std::vector<double> distanceOf(n, 0);
    std::vector<char> hasDistance(n, 0);
    std::vector<std::uint32_t> clusterOf(n, none);
    std::vector<std::uint32_t> placeInCluster(n, none);
    struct Building {
        std::uint32_t centre;
        std::vector<std::uint32_t> members; // `none` where one left
    };
    std::vector<Building> building;
    std::vector<std::uint32_t> singles;

    auto sameUnit = [&](std::uint32_t a, std::uint32_t b) { return items_[a].unitId == items_[b].unitId; };
    auto removeFrom = [&](Building& cluster, std::uint32_t item) {
        if (!hasDuplicateIds_) {
            cluster.members[placeInCluster[item]] = none;
            return;
        }
        for (std::uint32_t& member : cluster.members)
            if (member != none && sameUnit(member, item)) {
                member = none;
                return;
            }
    };
    auto addTo = [&](Building& cluster, std::uint32_t item) {
        if (hasDuplicateIds_)
            for (std::uint32_t member : cluster.members)
                if (member != none && sameUnit(member, item))
                    return;
        placeInCluster[item] = static_cast<std::uint32_t>(cluster.members.size());
        cluster.members.push_back(item);
    };

    for (std::uint32_t i = 0; i < n; ++i) {
        if (visited[i])
            continue;
        const double x = items_[i].position.longitude;
        const double y = items_[i].position.latitude;
        const double minX = x - half, maxX = x + half, minY = y - half, maxY = y + half;
        found_.clear();
        const std::int64_t cx0 = cellIndex(minX, cellSpan), cx1 = cellIndex(maxX, cellSpan);
        const std::int64_t cy0 = cellIndex(minY, cellSpan), cy1 = cellIndex(maxY, cellSpan);
        int cellsWithItems = 0;
        for (std::int64_t cx = cx0; cx <= cx1; ++cx)
            for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
                const std::uint32_t cell = findCell(cellKey(cx, cy));
                if (cell == none)
                    continue;
                const std::size_t before = found_.size();
                for (std::uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                    const std::uint32_t j = cellItems_[k];
                    const auto& p = items_[j].position;
                    if (minX <= p.longitude && p.longitude <= maxX && minY <= p.latitude && p.latitude <= maxY)
                        found_.push_back(j);
                }
                if (found_.size() > before)
                    ++cellsWithItems;
            }
        if (cellsWithItems > 1)
            std::sort(found_.begin(), found_.end());

        if (found_.size() == 1) {
            singles.push_back(i);
            visited[i] = 1;
            hasDistance[i] = 1;
            distanceOf[i] = 0;
            continue;
        }
        const auto clusterIndex = static_cast<std::uint32_t>(building.size());
        building.push_back({i, {}});
        for (std::uint32_t f : found_) {
            const double dx = items_[f].position.longitude - x;
            const double dy = items_[f].position.latitude - y;
            const double d = dx * dx + dy * dy;
            if (hasDistance[f] && distanceOf[f] < d)
                continue;
            if (clusterOf[f] != none)
                removeFrom(building[clusterOf[f]], f);
            hasDistance[f] = 1;
            distanceOf[f] = d;
            addTo(building[clusterIndex], f);
            clusterOf[f] = clusterIndex;
        }
        for (std::uint32_t f : found_)
            visited[f] = 1;
    }

    results.entries_.reserve(building.size() + singles.size());
    results.members_.reserve(n);
    for (const Building& cluster : building) {
        ClusterResults::Entry entry;
        entry.unitId = items_[cluster.centre].unitId;
        entry.position = items_[cluster.centre].position;
        entry.isCluster = true;
        entry.begin = static_cast<std::uint32_t>(results.members_.size());
        for (std::uint32_t member : cluster.members)
            if (member != none)
                results.members_.push_back(items_[member]);
        entry.count = static_cast<std::uint32_t>(results.members_.size()) - entry.begin;
        results.entries_.push_back(entry);
    }
    for (std::uint32_t single : singles) {
        ClusterResults::Entry entry;
        entry.unitId = items_[single].unitId;
        entry.position = items_[single].position;
        entry.begin = static_cast<std::uint32_t>(results.members_.size());
        entry.count = 1;
        results.members_.push_back(items_[single]);
        results.entries_.push_back(entry);
    }
    return results;
}

} // namespace fleet
