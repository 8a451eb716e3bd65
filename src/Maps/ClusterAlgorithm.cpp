#include "Maps/ClusterAlgorithm.hpp"

#include "Maps/ClusterCells.hpp"
#include "Maps/MarkerViewModel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FLEET_CLUSTER_WIDE 1
#endif

namespace fleet {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t emptySlot = std::numeric_limits<std::uint64_t>::max();

// Cells a search square is split into per side when the cells fit in one block: a search
// then reads three short runs instead of four whole cells, a little over half the points.
constexpr int denseCellsPerSpan = 2;
// The most cells a block may hold per item, and in all.
constexpr std::int64_t denseCellsPerItem = 4;
constexpr std::int64_t denseCellsAtMost = std::int64_t(1) << 24;
// The kept order leaves a gap after this many items, and a moved item shifts at most this
// many items on its way into one.
constexpr std::size_t orderGapEvery = 256;
constexpr std::size_t maxGapReach = 1024;
// Slots past the last that the places, distances and clusters hold, so that a search reading
// four slots at a time may read past the end of the last run; their places are nowhere.
constexpr std::size_t slotPadding = 3;
constexpr Point nowhere{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};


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

// The bits of a 31-bit value on the even bits of the result: two such, one shifted by one,
// give the cell's place on a curve that keeps every block of 2^k × 2^k aligned cells together.
std::uint64_t spreadBits(std::uint32_t value)
{
    std::uint64_t x = value;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x << 2)) & 0x3333333333333333ULL;
    x = (x | (x << 1)) & 0x5555555555555555ULL;
    return x;
}

// The place of a coordinate's finest cell on the curve; false far outside the world, where
// the cells would not fit in 31 bits.
bool orderKey(const Coordinate& place, double perDegree, std::uint64_t& key)
{
    const double cx = std::floor(place.longitude * perDegree);
    const double cy = std::floor(place.latitude * perDegree);
    constexpr double limit = 1 << 30;
    constexpr std::int64_t offset = std::int64_t(1) << 30;
    if (!(std::abs(cx) < limit && std::abs(cy) < limit))
        return false;
    key = spreadBits(static_cast<std::uint32_t>(static_cast<std::int64_t>(cx) + offset)) |
          (spreadBits(static_cast<std::uint32_t>(static_cast<std::int64_t>(cy) + offset)) << 1);
    return true;
}

// Sorts the keys with their values by key, least significant digit first, 11 bits a pass, so
// that equal keys keep their order; a pass whose digit is the same for every key is skipped.
// The scratch vectors take the size of the keys, and may end up holding the input's buffers;
// the counts are the caller's too, so that a sort allocates nothing once they have grown.
void sortByKey(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& values,
               std::vector<std::uint64_t>& scratchKeys, std::vector<std::uint32_t>& scratchValues,
               std::vector<std::uint32_t>& counts)
{
    const std::size_t n = keys.size();
    if (n < 2)
        return;
    scratchKeys.resize(n);
    scratchValues.resize(n);
    constexpr int digitBits = 11, passes = 6;
    constexpr std::size_t buckets = std::size_t(1) << digitBits;
    counts.assign(buckets * passes, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (int pass = 0; pass < passes; ++pass)
            ++counts[pass * buckets + ((keys[i] >> (pass * digitBits)) & (buckets - 1))];
    for (int pass = 0; pass < passes; ++pass) {
        std::uint32_t* count = counts.data() + pass * buckets;
        const int shift = pass * digitBits;
        if (count[(keys[0] >> shift) & (buckets - 1)] == n)
            continue;
        std::uint32_t total = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::uint32_t c = count[b];
            count[b] = total;
            total += c;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t to = count[(keys[i] >> shift) & (buckets - 1)]++;
            scratchKeys[to] = keys[i];
            scratchValues[to] = values[i];
        }
        keys.swap(scratchKeys);
        values.swap(scratchValues);
    }
}

// The square a search takes, and the scan of one run of slots for the places inside it: each
// slot is written always and counted only when inside, so that no branch is mispredicted.
// Returns the new count of `found`.
struct Square {
    double minX, maxX, minY, maxY;
};

std::uint32_t scanRun(const Point* points, std::uint32_t begin, std::uint32_t end, const Square& square,
                      std::uint32_t* found, std::uint32_t count)
{
#if defined(__SSE2__)
    // Both coordinates of a place in one compare: the same comparisons, half the instructions.
    const __m128d low = _mm_set_pd(square.minY, square.minX);
    const __m128d high = _mm_set_pd(square.maxY, square.maxX);
    const double* places = &points[0].x;
    for (std::uint32_t k = begin; k < end; ++k) {
        const __m128d p = _mm_loadu_pd(places + 2 * std::size_t(k));
        found[count] = k;
        count +=
            static_cast<std::uint32_t>(_mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(low, p), _mm_cmple_pd(p, high))) == 3);
    }
#else
    for (std::uint32_t k = begin; k < end; ++k) {
        const Point p = points[k];
        found[count] = k;
        count += static_cast<std::uint32_t>((square.minX <= p.x) & (p.x <= square.maxX) & (square.minY <= p.y) &
                                            (p.y <= square.maxY));
    }
#endif
    return count;
}

#if defined(FLEET_CLUSTER_WIDE)
// One run of a search, four slots at a time: each slot inside the square goes to `cluster`
// unless it is nearer to the centre that has it, a tie moving it; returns the new count of
// slots inside. The same comparisons and the same products and sums as the scan and update of
// two places at a time, so the same results; no fused multiply-add (not among the
// instructions asked for), which would round differently. A slot outside, or past the run's
// end, keeps what it has: its distance and cluster are written back as they were read. The
// arrays hold `slotPadding` slots past the last, so the reads past a run's end stay inside.
__attribute__((target("avx2"))) std::uint32_t takeRunWide(const Point* points, std::uint32_t begin, std::uint32_t end,
                                                          const Square& square, double x, double y,
                                                          std::uint32_t cluster, double* distance,
                                                          std::uint32_t* clusterOf, std::uint32_t count)
{
    // Two loads give the places of four slots; unpacked, their lanes hold the slots k, k + 2,
    // k + 1 and k + 3, and so do the lanes of everything computed from them. The distances
    // are taken into that order and back, the clusters' mask into slot order.
    const __m256d minX = _mm256_set1_pd(square.minX), maxX = _mm256_set1_pd(square.maxX);
    const __m256d minY = _mm256_set1_pd(square.minY), maxY = _mm256_set1_pd(square.maxY);
    const __m256d cx = _mm256_set1_pd(x), cy = _mm256_set1_pd(y);
    const __m128i into = _mm_set1_epi32(static_cast<int>(cluster));
    const __m256i toSlotOrder = _mm256_setr_epi32(0, 4, 2, 6, 0, 4, 2, 6);
    const __m256i ends = _mm256_set1_epi64x(end);
    __m256i lanes = _mm256_setr_epi64x(begin, begin + 2, begin + 1, begin + 3);
    const __m256i step = _mm256_set1_epi64x(4);
    const double* places = &points[0].x;
    for (std::uint32_t k = begin; k < end; k += 4) {
        const __m256d p01 = _mm256_loadu_pd(places + 2 * std::size_t(k));
        const __m256d p23 = _mm256_loadu_pd(places + 2 * std::size_t(k) + 4);
        const __m256d px = _mm256_unpacklo_pd(p01, p23);
        const __m256d py = _mm256_unpackhi_pd(p01, p23);
        const __m256d inRun = _mm256_castsi256_pd(_mm256_cmpgt_epi64(ends, lanes));
        lanes = _mm256_add_epi64(lanes, step);
        const __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(minX, px, _CMP_LE_OQ), _mm256_cmp_pd(px, maxX, _CMP_LE_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(minY, py, _CMP_LE_OQ), _mm256_cmp_pd(py, maxY, _CMP_LE_OQ))),
            inRun);
        count += static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(_mm256_movemask_pd(inside))));
        const __m256d dx = _mm256_sub_pd(px, cx);
        const __m256d dy = _mm256_sub_pd(py, cy);
        const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const __m256d had = _mm256_permute4x64_pd(_mm256_loadu_pd(distance + k), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256d take = _mm256_and_pd(inside, _mm256_cmp_pd(had, d, _CMP_NLT_UQ));
        _mm256_storeu_pd(distance + k, _mm256_permute4x64_pd(_mm256_blendv_pd(had, d, take), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m128i takeSlots =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(take), toSlotOrder));
        __m128i* clusters = reinterpret_cast<__m128i*>(clusterOf + k);
        _mm_storeu_si128(clusters, _mm_blendv_epi8(_mm_loadu_si128(clusters), into, takeSlots));
    }
    return count;
}
#endif

} // namespace

NonHierarchicalDistanceBasedAlgorithm::NonHierarchicalDistanceBasedAlgorithm(Instructions instructions)
{
#if defined(FLEET_CLUSTER_WIDE)
    __builtin_cpu_init();
    wide_ = instructions == Instructions::widest && __builtin_cpu_supports("avx2");
#else
    (void)instructions;
#endif
}

double NonHierarchicalDistanceBasedAlgorithm::orderCellsPerDegree()
{
    return denseCellsPerSpan / span(static_cast<float>(orderedZoomLimit));
}

double NonHierarchicalDistanceBasedAlgorithm::span(float zoom)
{
    const int discreteZoom = static_cast<int>(std::trunc(zoom));
    return std::ldexp(static_cast<double>(maxDistance), -discreteZoom) / 256;
}

// What an addition of items makes stale, told once for all of them. Items given before a
// clearing beyond those given since are dropped here.
void NonHierarchicalDistanceBasedAlgorithm::settleItems()
{
    if (items_.size() > given_) {
        items_.resize(given_);
        itemsAdded_ = true;
    }
    if (!itemsAdded_)
        return;
    itemsAdded_ = false;
    resultsValid_ = false;
    orderValid_ = false;
    orderAside_ = false;
    idsChecked_ = false;
    orderWanted_ = false;
}

void NonHierarchicalDistanceBasedAlgorithm::clearItems()
{
    settleItems();
    restoreOrder();
    previousKnown_ = !items_.empty();
    keptOrder_ = previousKnown_ && orderValid_ && orderUsable_;
    if (previousKnown_) {
        previousIdsChecked_ = idsChecked_;
        previousHasDuplicateIds_ = hasDuplicateIds_;
        previousResultsValid_ = resultsValid_;
        previousResultsZoom_ = resultsZoom_;
    }
    // The items stay, for the next ones to be written over them.
    previousCount_ = items_.size();
    given_ = 0;
    if (movedNotes_.size() < items_.size())
        movedNotes_.resize(items_.size());
    movedCount_ = 0;
    sameIds_ = true;
    minPlace_ = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    maxPlace_ = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    idsChecked_ = false;
    resultsValid_ = false;
    orderValid_ = false;
    orderWanted_ = false;
}

// Out of line, so that the addition of an item in the place of one given before stays short
// enough to inline.
void NonHierarchicalDistanceBasedAlgorithm::appendItem(const ClusterItem& item)
{
    items_.push_back(item);
    ++given_;
}

// What addItem does for each of `count` items, `itemAt(k, scratch)` giving the k-th item, or
// null when it is not given (an item made up on the way is written into `scratch`). The bounds,
// counts and the ids' sameness live in locals meanwhile. Both coordinates are taken in one
// register: a place read field by field went through the stack, each half read back from a
// wider write, and that was most of the pass.
template <class Item>
void NonHierarchicalDistanceBasedAlgorithm::addEach(std::size_t count, Item&& itemAt)
{
    std::size_t given = given_, moved = movedCount_;
    bool sameIds = sameIds_, added = false;
    const std::size_t kept = items_.size();
    ClusterItem* items = items_.data();
    std::uint32_t* notes = movedNotes_.data();
    std::size_t k = 0;
    ClusterItem scratch;
#if defined(__SSE2__)
    // The same bounds as std::min and std::max give, which keep the bound when the two compare
    // equal: the place is the first operand, which these take only when it is below (above).
    __m128d low = _mm_loadu_pd(&minPlace_.latitude), high = _mm_loadu_pd(&maxPlace_.latitude);
    for (; k < count && given < kept; ++k) {
        const ClusterItem* item = itemAt(k, scratch);
        if (item == nullptr)
            continue;
        const __m128d place = _mm_loadu_pd(&item->position.latitude);
        // A finite value less itself is zero; an infinite or missing one gives no number.
        if (_mm_movemask_pd(_mm_cmpeq_pd(_mm_sub_pd(place, place), _mm_setzero_pd())) != 3)
            continue;
        added = true;
        low = _mm_min_pd(place, low);
        high = _mm_max_pd(place, high);
        ClusterItem& was = items[given];
        sameIds &= was.unitId == item->unitId;
        notes[moved] = static_cast<std::uint32_t>(given);
        moved +=
            static_cast<std::size_t>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(&was.position.latitude), place)) != 0);
        _mm_storeu_pd(&was.position.latitude, place);
        was.unitId = item->unitId;
        ++given;
    }
    _mm_storeu_pd(&minPlace_.latitude, low);
    _mm_storeu_pd(&maxPlace_.latitude, high);
#else
    Coordinate low = minPlace_, high = maxPlace_;
    for (; k < count && given < kept; ++k) {
        const ClusterItem* item = itemAt(k, scratch);
        if (item == nullptr || !(std::isfinite(item->position.latitude) && std::isfinite(item->position.longitude)))
            continue;
        added = true;
        low = {std::min(low.latitude, item->position.latitude), std::min(low.longitude, item->position.longitude)};
        high = {std::max(high.latitude, item->position.latitude), std::max(high.longitude, item->position.longitude)};
        ClusterItem& was = items[given];
        sameIds &= was.unitId == item->unitId;
        notes[moved] = static_cast<std::uint32_t>(given);
        // Without a branch: which items moved is anyone's guess.
        moved += static_cast<std::size_t>((was.position.latitude != item->position.latitude) |
                                          (was.position.longitude != item->position.longitude));
        was = *item;
        ++given;
    }
    minPlace_ = low;
    maxPlace_ = high;
#endif
    given_ = given;
    movedCount_ = moved;
    sameIds_ = sameIds;
    itemsAdded_ |= added;
    // Past the items given before the clearing, each is appended.
    if (k < count)
        items_.reserve(given_ + (count - k));
    for (; k < count; ++k)
        if (const ClusterItem* item = itemAt(k, scratch))
            addItem(*item);
}

void NonHierarchicalDistanceBasedAlgorithm::addItems(std::span<const ClusterItem> items)
{
    addEach(items.size(), [items](std::size_t k, ClusterItem&) { return &items[k]; });
}

void NonHierarchicalDistanceBasedAlgorithm::addItems(const std::vector<MarkerViewModel>& models)
{
    addEach(models.size(), [&models](std::size_t k, ClusterItem& item) -> const ClusterItem* {
        const MarkerViewModel& model = models[k];
        if (!model.hasCoordinate())
            return nullptr;
        item = {{*model.latitude, *model.longitude}, model.id};
        return &item;
    });
}

// Whether an id is used twice, found once per change of the items in a table of their own.
bool NonHierarchicalDistanceBasedAlgorithm::hasDuplicateIds()
{
    if (idsChecked_)
        return hasDuplicateIds_;
    idsChecked_ = true;
    hasDuplicateIds_ = false;
    std::size_t capacity = 16;
    while (capacity < 2 * items_.size())
        capacity *= 2;
    const std::size_t mask = capacity - 1;
    idKeys_.resize(capacity);
    idUsed_.assign(capacity, 0);
    for (const ClusterItem& item : items_) {
        const auto key = static_cast<std::uint64_t>(item.unitId);
        std::size_t slot = slotOf(key, mask);
        while (idUsed_[slot]) {
            if (idKeys_[slot] == key)
                return hasDuplicateIds_ = true;
            slot = (slot + 1) & mask;
        }
        idUsed_[slot] = 1;
        idKeys_[slot] = key;
    }
    return false;
}

// The cells of the items' bounds at the given cells per degree (the cells keep the order of
// the places); returns the rows of the block, or 0 when the block would be too large.
std::int64_t NonHierarchicalDistanceBasedAlgorithm::setCells(double cellsPerDegree)
{
    cellsPerDegree_ = cellsPerDegree;
    minCx_ = cellIndex(minPlace_.longitude, cellsPerDegree_);
    maxCx_ = cellIndex(maxPlace_.longitude, cellsPerDegree_);
    minCy_ = cellIndex(minPlace_.latitude, cellsPerDegree_);
    maxCy_ = cellIndex(maxPlace_.latitude, cellsPerDegree_);
    columns_ = maxCx_ - minCx_ + 1;
    const std::int64_t rows = maxCy_ - minCy_ + 1;
    const std::int64_t limit =
        std::min<std::int64_t>(denseCellsAtMost, denseCellsPerItem * static_cast<std::int64_t>(items_.size()) + 4096);
    return columns_ <= limit && rows <= limit && columns_ * rows <= limit ? rows : 0;
}

// The cells at the finest ordered level are floor(v · p) for the cells per degree p of that
// level; a level k coarser has p / 2^k cells per degree, which scales the product by a power
// of two, exactly, so its cell is the finest cell shifted right by k: the very cell the search
// of that level computes. Sorting the items once by their finest cells on the curve thus
// puts the items of every cell of every coarser level in one run.
void NonHierarchicalDistanceBasedAlgorithm::buildOrder()
{
    const std::size_t n = items_.size();
    orderValid_ = true;
    orderUsable_ = false;
    const double perDegree = orderCellsPerDegree();
    orderKeys_.resize(n);
    orderScratchKeys_.resize(n);
    orderScratchItems_.resize(n);
    cellItems_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!orderKey(items_[i].position, perDegree, orderKeys_[i]))
            return; // far outside the world: the cells of the zoom's own grid serve
        cellItems_[i] = static_cast<std::uint32_t>(i);
    }
    sortByKey(orderKeys_, cellItems_, orderScratchKeys_, orderScratchItems_, sortCounts_);
    // Spread over more slots, a gap after every so many items: an item that moves is put into a
    // gap near its new place, and only the items between the two shift.
    const std::size_t slots = n + n / orderGapEvery;
    orderScratchKeys_.swap(orderKeys_);
    orderScratchItems_.swap(cellItems_);
    orderKeys_.resize(slots);
    cellItems_.resize(slots);
    cellSlot_.resize(n);
    cellPoints_.resize(slots + slotPadding);
    std::fill(cellPoints_.begin() + static_cast<std::ptrdiff_t>(slots), cellPoints_.end(), nowhere);
    orderCx_.resize(slots);
    orderCy_.resize(slots);
    constexpr std::size_t ahead = 16; // the items are read in no order: ask for them early
    std::size_t k = 0;
    for (std::size_t sorted = 0; sorted < n; ++sorted, ++k) {
        if (sorted + ahead < n)
            __builtin_prefetch(&items_[orderScratchItems_[sorted + ahead]]);
        const std::uint32_t i = orderScratchItems_[sorted];
        const ClusterItem& item = items_[i];
        orderKeys_[k] = orderScratchKeys_[sorted];
        cellItems_[k] = i;
        cellSlot_[i] = static_cast<std::uint32_t>(k);
        cellPoints_[k] = {item.position.longitude, item.position.latitude};
        orderCx_[k] = static_cast<std::int32_t>(std::floor(item.position.longitude * perDegree));
        orderCy_[k] = static_cast<std::int32_t>(std::floor(item.position.latitude * perDegree));
        if ((sorted + 1) % orderGapEvery == 0) {
            ++k;
            makeGap(k, orderKeys_[k - 1], orderCx_[k - 1], orderCy_[k - 1]);
        }
    }
    orderUsable_ = true;
}

// After a clearing and the same number of items again: the ids, when they are the same,
// keep what was found of them, and the order is mended for the items that moved instead of
// being sorted again. With no item moved the results of the last level stay too. Without a
// kept order, the order is sorted at once only when few items moved: then the next regrouping
// can mend it.
void NonHierarchicalDistanceBasedAlgorithm::reuseOrder()
{
    const bool kept = keptOrder_;
    keptOrder_ = previousKnown_ = false;
    const std::size_t n = items_.size();
    if (n == 0 || n != previousCount_)
        return;
    const bool sameIds = sameIds_;
    if (sameIds) {
        idsChecked_ = previousIdsChecked_;
        hasDuplicateIds_ = previousHasDuplicateIds_;
    }
    const std::size_t moved = movedCount_;
    if (!kept) {
        orderWanted_ = moved <= n / 4;
        return;
    }
    if (moved == 0) {
        orderValid_ = orderUsable_ = true;
        if (sameIds) {
            resultsValid_ = previousResultsValid_;
            resultsZoom_ = previousResultsZoom_;
        }
        return;
    }
    // Past a quarter of the items moved, sorting them all costs no more.
    if (moved > n / 4)
        return;
    movedItems_.assign(movedNotes_.begin(), movedNotes_.begin() + static_cast<std::ptrdiff_t>(moved));
    if (wide_ ? mendMovedWide(orderCellsPerDegree()) : mendMoved(orderCellsPerDegree()))
        orderValid_ = orderUsable_ = true;
}

// A gap holds no item and a place that no search finds; it keeps a key between its
// neighbours', so that the keys of all slots stay in order.
void NonHierarchicalDistanceBasedAlgorithm::makeGap(std::size_t slot, std::uint64_t key, std::int32_t cx,
                                                    std::int32_t cy)
{
    orderKeys_[slot] = key;
    cellItems_[slot] = none;
    cellPoints_[slot] = nowhere;
    orderCx_[slot] = cx;
    orderCy_[slot] = cy;
}

// Each moved item leaves a gap at its slot and takes the gap nearest to where its new key
// belongs, the items between shifting by one; the keys of all slots stay in order, so every
// cell of every level is still one run. False when no gap is near enough, or a place is far
// outside the world: the order is then sorted again.
bool NonHierarchicalDistanceBasedAlgorithm::mendMoved(double perDegree)
{
    const std::size_t slots = cellItems_.size();
    std::uint64_t* keys = orderKeys_.data();
    std::uint32_t* itemOf = cellItems_.data();
    Point* points = cellPoints_.data();
    std::int32_t* cxOf = orderCx_.data();
    std::int32_t* cyOf = orderCy_.data();
    std::uint32_t* slotOf = cellSlot_.data();
    auto moveSlot = [&](std::size_t from, std::size_t to) {
        keys[to] = keys[from];
        itemOf[to] = itemOf[from];
        points[to] = points[from];
        cxOf[to] = cxOf[from];
        cyOf[to] = cyOf[from];
        slotOf[itemOf[to]] = static_cast<std::uint32_t>(to);
    };
    // Taken in the order of their slots, so that the order's lists are read in one sweep: each
    // marks its slot in a bit, and the bits are read off in order (less than sorting them).
    movedSlots_.assign((slots + 63) / 64, 0);
    for (const std::uint32_t item : movedItems_)
        movedSlots_[slotOf[item] / 64] |= std::uint64_t(1) << (slotOf[item] % 64);
    std::size_t taken = 0;
    for (std::size_t word = 0; word < movedSlots_.size(); ++word)
        for (std::uint64_t bits = movedSlots_[word]; bits != 0; bits &= bits - 1)
            movedItems_[taken++] = itemOf[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
    constexpr std::size_t ahead = 8; // the items' places are read in no order: ask early
    for (std::size_t m = 0; m < movedItems_.size(); ++m) {
        if (m + ahead < movedItems_.size())
            __builtin_prefetch(&items_[movedItems_[m + ahead]]);
        const std::uint32_t item = movedItems_[m];
        const Coordinate& place = items_[item].position;
        std::uint64_t key = 0;
        if (!orderKey(place, perDegree, key))
            return false;
        const std::size_t was = slotOf[item];
        // Most moves are short: the new key still lies between the neighbours' keys, and the
        // item keeps its slot with nothing sought or shifted.
        if ((was == 0 || keys[was - 1] <= key) && (was + 1 == slots || key <= keys[was + 1])) {
            keys[was] = key;
            points[was] = {place.longitude, place.latitude};
            cxOf[was] = static_cast<std::int32_t>(std::floor(place.longitude * perDegree));
            cyOf[was] = static_cast<std::int32_t>(std::floor(place.latitude * perDegree));
            continue;
        }
        makeGap(was, keys[was], cxOf[was], cyOf[was]);
        // The first slot whose key is not below the new one, sought outwards from the old slot
        // (most moves stay near it) by doubling steps, then halving.
        std::size_t low = 0, high = slots;
        if (keys[was] < key) {
            std::size_t step = 1;
            low = was + 1;
            while (low + step - 1 < slots && keys[low + step - 1] < key) {
                low += step;
                step *= 2;
            }
            high = std::min(slots, low + step - 1);
        } else {
            std::size_t step = 1;
            high = was;
            while (high >= step && !(keys[high - step] < key)) {
                high -= step;
                step *= 2;
            }
            low = high >= step ? high - step + 1 : 0;
        }
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (keys[middle] < key)
                low = middle + 1;
            else
                high = middle;
        }
        // The item goes between slots `low - 1` and `low`: into a gap there, or the items up
        // to the nearest gap on one side shift into it.
        std::size_t left = low, right = low;
        std::size_t gap = none;
        for (std::size_t reach = 0; reach < maxGapReach && gap == none; ++reach) {
            if (left > 0 && itemOf[left - 1] == none)
                gap = left - 1;
            else if (right < slots && itemOf[right] == none)
                gap = right;
            left -= left > 0;
            right += right < slots;
        }
        if (gap == none)
            return false;
        std::size_t at;
        if (gap < low) {
            for (std::size_t k = gap; k + 1 < low; ++k)
                moveSlot(k + 1, k);
            at = low - 1;
        } else {
            for (std::size_t k = gap; k > low; --k)
                moveSlot(k - 1, k);
            at = low;
        }
        keys[at] = key;
        itemOf[at] = item;
        points[at] = {place.longitude, place.latitude};
        cxOf[at] = static_cast<std::int32_t>(std::floor(place.longitude * perDegree));
        cyOf[at] = static_cast<std::int32_t>(std::floor(place.latitude * perDegree));
        slotOf[item] = static_cast<std::uint32_t>(at);
    }
    return true;
}

// The mend compiled for the processors with the wide search: its floors of the finest cells
// are one instruction there (exact either way), where the baseline instructions take a dozen.
#if defined(FLEET_CLUSTER_WIDE)
__attribute__((target("avx2"), flatten))
#endif
bool NonHierarchicalDistanceBasedAlgorithm::mendMovedWide(double perDegree)
{
    return mendMoved(perDegree);
}

void NonHierarchicalDistanceBasedAlgorithm::restoreOrder()
{
    if (!orderAside_)
        return;
    cellItems_.swap(asideItems_);
    cellSlot_.swap(asideSlots_);
    cellPoints_.swap(asidePoints_);
    orderAside_ = false;
}

// The block of the zoom's cells over the kept order: one pass finds each cell's run. False
// when the order cannot serve (items far outside the world, or too many cells for a block).
bool NonHierarchicalDistanceBasedAlgorithm::buildOrderedGrid(int discreteZoom)
{
    restoreOrder();
    if (!orderValid_)
        buildOrder();
    if (!orderUsable_)
        return false;
    const std::size_t slots = cellItems_.size();
    const std::int64_t rows = setCells(denseCellsPerSpan / span(static_cast<float>(discreteZoom)));
    if (rows == 0)
        return false;
    const int shift = orderedZoomLimit - discreteZoom;
    const auto cells = static_cast<std::size_t>(columns_ * rows);
    cellRuns_.assign(cells + 1, {0, 0});
    const std::int32_t* cx = orderCx_.data();
    const std::int32_t* cy = orderCy_.data();
    // One pass: each slot writes its cell's end, the last write winning, and its beginning
    // where the cell differs from the last slot's; else the beginning goes to the cell past
    // the block, so that no branch waits on a cell that changes every few slots at no pattern.
    // The keys are in order, so each cell's slots are one run. A gap keeps the cell of the
    // place its key is of, next to the items of that cell in the order, so it widens no run by
    // more than places no search finds; where that place is now past the items' bounds, it
    // writes to the cell past the block.
    auto cellAt = [&](std::size_t k) {
        const auto column = static_cast<std::uint64_t>((cx[k] >> shift) - minCx_);
        const auto row = static_cast<std::uint64_t>((cy[k] >> shift) - minCy_);
        const bool inside = (column < static_cast<std::uint64_t>(columns_)) & (row < static_cast<std::uint64_t>(rows));
        return inside ? static_cast<std::size_t>(row * columns_ + column) : cells;
    };
    std::size_t last = cells;
    for (std::size_t k = 0; k < slots; ++k) {
        const std::size_t cell = cellAt(k);
        cellRuns_[cell != last ? cell : cells].begin = static_cast<std::uint32_t>(k);
        cellRuns_[cell].end = static_cast<std::uint32_t>(k + 1);
        last = cell;
    }
    dense_ = false;
    ordered_ = true;
    return true;
}

void NonHierarchicalDistanceBasedAlgorithm::buildGrid(double cellSpan, int cellsPerSpan)
{
    const std::size_t n = items_.size();
    // The slots are rewritten in this zoom's own cell order; the kept order is set aside for
    // the levels it serves, so that a zoom back to one of them does not sort the items again.
    if (orderValid_ && orderUsable_ && !orderAside_) {
        cellItems_.swap(asideItems_);
        cellSlot_.swap(asideSlots_);
        cellPoints_.swap(asidePoints_);
        orderAside_ = true;
    }
    ordered_ = false;
    const std::int64_t rows = setCells(cellsPerSpan / cellSpan);
    dense_ = rows != 0;
    cellOf_.resize(n);
    cellStart_.clear();
    if (dense_) {
        cellStart_.assign(static_cast<std::size_t>(columns_ * rows), 0);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [cx, cy] = cellsOf(items_[i].position, cellsPerDegree_);
            cellOf_[i] = static_cast<std::uint32_t>((cy - minCy_) * columns_ + (cx - minCx_));
            ++cellStart_[cellOf_[i]];
        }
    } else {
        // Each item's cell in an open-addressed table, which grows with the cells so that it
        // stays small enough to be read from the processor's cache.
        tableMask_ = 4095;
        tableKeys_.assign(tableMask_ + 1, emptySlot);
        tableCells_.resize(tableMask_ + 1);
        cellKeys_.clear();
        auto slotFor = [&](std::uint64_t key) {
            std::size_t slot = slotOf(key, tableMask_);
            while (tableKeys_[slot] != emptySlot && tableKeys_[slot] != key)
                slot = (slot + 1) & tableMask_;
            return slot;
        };
        for (std::size_t i = 0; i < n; ++i) {
            const auto [cx, cy] = cellsOf(items_[i].position, cellsPerDegree_);
            const std::uint64_t key = cellKey(cx, cy);
            std::size_t slot = slotFor(key);
            if (tableKeys_[slot] == emptySlot) {
                if ((cellKeys_.size() + 1) * 2 > tableMask_ + 1) {
                    tableMask_ = tableMask_ * 2 + 1;
                    tableKeys_.assign(tableMask_ + 1, emptySlot);
                    tableCells_.resize(tableMask_ + 1);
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
    }
    std::uint32_t total = 0;
    for (std::uint32_t& start : cellStart_) {
        const std::uint32_t count = start;
        start = total;
        total += count;
    }
    cellStart_.push_back(total);
    // The items again in cell order: a search reads them one after another, and the state of
    // the items of one neighbourhood lies together.
    cellFill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    cellPoints_.resize(n + slotPadding);
    std::fill(cellPoints_.begin() + static_cast<std::ptrdiff_t>(n), cellPoints_.end(), nowhere);
    cellItems_.resize(n);
    cellSlot_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t k = cellFill_[cellOf_[i]]++;
        cellItems_[k] = static_cast<std::uint32_t>(i);
        cellSlot_[i] = k;
    }
    // The places are then read in slot order rather than written in item order: stores to
    // places spread over the whole array would each wait for their line, while loads asked
    // for early overlap.
    constexpr std::size_t ahead = 16;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + ahead < n)
            __builtin_prefetch(&items_[cellItems_[k + ahead]]);
        const Coordinate& place = items_[cellItems_[k]].position;
        cellPoints_[k] = {place.longitude, place.latitude};
    }
}

NonHierarchicalDistanceBasedAlgorithm::CellBlock
NonHierarchicalDistanceBasedAlgorithm::cellsCovering(double minX, double maxX, double minY, double maxY) const
{
    const PlaceCells lowCells = cellsOf({minY, minX}, cellsPerDegree_);
    const PlaceCells highCells = cellsOf({maxY, maxX}, cellsPerDegree_);
    return {std::max(lowCells.column, minCx_), std::min(highCells.column, maxCx_), std::max(lowCells.row, minCy_),
            std::min(highCells.row, maxCy_)};
}

template <class Visit>
void NonHierarchicalDistanceBasedAlgorithm::forEachRange(double minX, double maxX, double minY, double maxY,
                                                         Visit&& visit) const
{
    forEachRangeIn(cellsCovering(minX, maxX, minY, maxY), visit);
}

template <class Visit>
void NonHierarchicalDistanceBasedAlgorithm::forEachRangeIn(const CellBlock& block, Visit&& visit) const
{
    const auto [cx0, cx1, cy0, cy1] = block;
    if (cx0 > cx1)
        return;
    if (ordered_) {
        // Cells next to each other on the curve are visited as one run.
        std::uint32_t begin = 0, end = 0;
        for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
            const std::int64_t row = (cy - minCy_) * columns_ - minCx_;
            for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
                const auto [b, e] = cellRuns_[row + cx];
                if (b == e)
                    continue;
                if (b != end) {
                    if (begin != end)
                        visit(begin, end);
                    begin = b;
                }
                end = e;
            }
        }
        if (begin != end)
            visit(begin, end);
        return;
    }
    if (dense_) {
        // The cells of a row of the block are one run of the cell order.
        for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
            const std::int64_t row = (cy - minCy_) * columns_;
            visit(cellStart_[row + cx0 - minCx_], cellStart_[row + cx1 - minCx_ + 1]);
        }
        return;
    }
    for (std::int64_t cx = cx0; cx <= cx1; ++cx)
        for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
            const std::uint64_t key = cellKey(cx, cy);
            std::size_t slot = slotOf(key, tableMask_);
            while (tableKeys_[slot] != emptySlot && tableKeys_[slot] != key)
                slot = (slot + 1) & tableMask_;
            if (tableKeys_[slot] == key) {
                const std::uint32_t cell = tableCells_[slot];
                visit(cellStart_[cell], cellStart_[cell + 1]);
            }
        }
}

// The cell runs a search around `place` will read, asked for ahead of it: the items search in
// their order, which is no order of places, so each search's rows of the block are elsewhere.
NonHierarchicalDistanceBasedAlgorithm::CellBlock NonHierarchicalDistanceBasedAlgorithm::askForRuns(const Point& place,
                                                                                                   double half) const
{
    const CellBlock block = cellsCovering(place.x - half, place.x + half, place.y - half, place.y + half);
    if (!ordered_)
        return block;
    const auto [cx0, cx1, cy0, cy1] = block;
    for (std::int64_t cy = cy0; cy <= cy1 && cx0 <= cx1; ++cy) {
        const std::int64_t row = (cy - minCy_) * columns_ - minCx_;
        __builtin_prefetch(&cellRuns_[row + cx0]);
        __builtin_prefetch(&cellRuns_[row + cx1]);
    }
    return block;
}

// The slots of the items in the square around `centre`, into `found_`; returns their number.
std::uint32_t NonHierarchicalDistanceBasedAlgorithm::search(std::uint32_t centre, double half)
{
    const double x = cellPoints_[centre].x;
    const double y = cellPoints_[centre].y;
    const double minX = x - half, maxX = x + half, minY = y - half, maxY = y + half;
    const Square square{minX, maxX, minY, maxY};
    std::uint32_t count = 0;
    forEachRange(minX, maxX, minY, maxY, [&](std::uint32_t begin, std::uint32_t end) {
        if (found_.size() < count + (end - begin))
            found_.resize(std::max<std::size_t>(found_.size() * 2, count + (end - begin)));
        count = scanRun(cellPoints_.data(), begin, end, square, found_.data(), count);
    });
    return count;
}

const ClusterResults& NonHierarchicalDistanceBasedAlgorithm::clusters(float zoom)
{
    const int discreteZoom = static_cast<int>(std::trunc(zoom));
    settleItems();
    if (previousKnown_)
        reuseOrder();
    if (resultsValid_ && resultsZoom_ == discreteZoom)
        return results_;
    results_.entries_.clear();
    results_.items_ = items_.data();
    resultsValid_ = true;
    resultsZoom_ = discreteZoom;
    if (items_.empty()) {
        results_.members_.clear();
        return results_;
    }
    const double cellSpan = span(zoom);
    const bool orderServes = 0 <= discreteZoom && discreteZoom <= orderedZoomLimit;
    // Items that are new, or moved too much for a mend, are first grouped over the zoom's own
    // block of cells, which costs less than sorting them all for the order; the order is
    // sorted when the same items group again, at another level or given once more.
    bool ownBlockTried = false;
    if (orderServes && !orderValid_ && !orderWanted_) {
        orderWanted_ = ownBlockTried = true;
        buildGrid(cellSpan, denseCellsPerSpan);
    }
    if (!(ownBlockTried && dense_) && !(orderServes && buildOrderedGrid(discreteZoom))) {
        if (!ownBlockTried)
            buildGrid(cellSpan, denseCellsPerSpan);
        if (!dense_)
            buildGrid(cellSpan, 1); // cells as wide as the search square: at most four per search
    }
    if (hasDuplicateIds())
        groupSharedIds(cellSpan / 2);
    else
        groupUniqueIds(cellSpan / 2);
    return results_;
}

// Each item not found yet searches its square, in item order: the clusters' centres, and
// each slot's distance to its centre and cluster (none for the singles). With `wide`, a search
// compares and takes four slots at a time in one pass; else it first gathers the slots
// inside, then takes them.
template <bool wide>
void NonHierarchicalDistanceBasedAlgorithm::groupCentres(double half)
{
    const auto n = static_cast<std::uint32_t>(items_.size());
    double* distance = distanceOf_.data();
    std::uint32_t* clusterOf = clusterOf_.data();
    const Point* points = cellPoints_.data();
    const std::uint32_t* slotOf = cellSlot_.data();
    std::uint32_t* found = found_.data();
    // An item is found once its distance is finite: a search never leaves one it found
    // infinitely far. On the wide search, an item not yet passed is found exactly when it is in
    // a cluster, as only a single passed is taken out of its own: its cluster is read, from an
    // array half as large.
    auto isFound = [&](std::uint32_t slot) {
        if constexpr (wide)
            return clusterOf[slot] != none;
        else
            return distance[slot] != std::numeric_limits<double>::infinity();
    };
    // The wide search finds the cells of an item's block as it asks for their runs, eight
    // items ahead, and keeps them until it comes to the item: an item not found then was not
    // found when it was asked for either (only a passed single is ever taken out of its
    // cluster). Twice as many places as items ahead, so that the block noted for the item
    // eight further on, before the item's own search, does not write over it.
    constexpr std::uint32_t blockRing = 16;
    [[maybe_unused]] CellBlock blocks[blockRing]{};
    for (std::uint32_t i = 0; i < n; ++i) {
        // The items are read in no order: ask for them early.
        constexpr std::uint32_t ahead = 16;
        if (i + ahead < n) {
            if constexpr (wide)
                __builtin_prefetch(clusterOf + slotOf[i + ahead]);
            else
                __builtin_prefetch(distance + slotOf[i + ahead]);
            __builtin_prefetch(points + slotOf[i + ahead]);
        }
        // Four places to a compare, the wide search waits more on the block's runs; the narrow
        // one gained nothing from asking for them.
        constexpr std::uint32_t nearer = 8;
        if constexpr (wide)
            if (i + nearer < n && !isFound(slotOf[i + nearer]))
                blocks[(i + nearer) % blockRing] = askForRuns(points[slotOf[i + nearer]], half);
        const std::uint32_t centre = slotOf[i];
        if (isFound(centre))
            continue;
        const auto cluster = static_cast<std::uint32_t>(clusterCentres_.size());
        const double x = points[centre].x, y = points[centre].y;
        const double minX = x - half, maxX = x + half, minY = y - half, maxY = y + half;
        const Square square{minX, maxX, minY, maxY};
        std::uint32_t count = 0;
#if defined(FLEET_CLUSTER_WIDE)
        if constexpr (wide) {
            const CellBlock block = i >= nearer ? blocks[i % blockRing] : cellsCovering(minX, maxX, minY, maxY);
            forEachRangeIn(block, [&](std::uint32_t begin, std::uint32_t end) {
                count = takeRunWide(points, begin, end, square, x, y, cluster, distance, clusterOf, count);
            });
            if (count == 1) {
                // A single, in no cluster: the centre took only itself, at distance 0, and
                // nothing later can be nearer to it than its own place.
                clusterOf[centre] = none;
                continue;
            }
            clusterCentres_.push_back(i);
            continue;
        }
#endif
        // First the slots inside the square, gathered by a scan that only compares places
        // (written always, counted only when inside: no branch to mispredict); then only
        // those go to this centre unless they are nearer to their own, a tie moving them.
        forEachRange(minX, maxX, minY, maxY, [&count, points, found, square](std::uint32_t begin, std::uint32_t end) {
            count = scanRun(points, begin, end, square, found, count);
        });
        if (count == 1) {
            // A single, in no cluster; nothing later can be nearer to it than its own place.
            distance[centre] = 0;
            continue;
        }
#if defined(__SSE2__)
        const __m128d c = _mm_set_pd(y, x);
        const double* places = &points[0].x;
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t k = found[j];
            const __m128d delta = _mm_sub_pd(_mm_loadu_pd(places + 2 * std::size_t(k)), c);
            const __m128d squares = _mm_mul_pd(delta, delta);
            const __m128d d = _mm_add_sd(squares, _mm_unpackhi_pd(squares, squares));
            const __m128d had = _mm_load_sd(distance + k);
            const __m128d take = _mm_cmpnlt_sd(had, d);
            _mm_store_sd(distance + k, _mm_or_pd(_mm_and_pd(take, d), _mm_andnot_pd(take, had)));
            const auto mask = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castpd_si128(take)));
            clusterOf[k] ^= (clusterOf[k] ^ cluster) & mask;
        }
#else
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t k = found[j];
            const double dx = points[k].x - x, dy = points[k].y - y;
            const double d = dx * dx + dy * dy;
            // Selected by masks: the outcome is hard to guess, and a conditional move of a
            // double is a branch to the compiler.
            const std::uint64_t mask = -static_cast<std::uint64_t>(!(distance[k] < d));
            const auto had = std::bit_cast<std::uint64_t>(distance[k]);
            distance[k] = std::bit_cast<double>(had ^ ((had ^ std::bit_cast<std::uint64_t>(d)) & mask));
            clusterOf[k] ^= (clusterOf[k] ^ cluster) & static_cast<std::uint32_t>(mask);
        }
#endif
        clusterCentres_.push_back(i);
    }
}

// The search above with four places to a compare, for processors that have the instructions:
// everything it calls is compiled into it with them.
#if defined(FLEET_CLUSTER_WIDE)
__attribute__((target("avx2"), flatten))
#endif
void NonHierarchicalDistanceBasedAlgorithm::groupCentresWide(double half)
{
    groupCentres<true>(half);
}

// With unique ids an item belongs to the cluster that took it last, and a cluster's items
// are in item order (each was added during the cluster's own search, in item order), so the
// results follow from each item's cluster alone.
void NonHierarchicalDistanceBasedAlgorithm::groupUniqueIds(double half)
{
    const auto n = static_cast<std::uint32_t>(items_.size());
    const auto slots = static_cast<std::uint32_t>(cellItems_.size()); // the items and the order's gaps
    // An item not found yet is infinitely far: any centre that finds it takes it. The padding
    // past the last slot is read and written back as it was by the four-wide search.
    distanceOf_.assign(slots + slotPadding, std::numeric_limits<double>::infinity());
    clusterOf_.assign(slots + slotPadding, none);
    clusterCentres_.clear();
    if (found_.size() < slots)
        found_.resize(slots); // a square finds each slot at most once
    if (wide_)
        groupCentresWide(half);
    else
        groupCentres<false>(half);
    const std::uint32_t* clusterOf = clusterOf_.data();

    // Clusters first, in the order they were started, then the singles in item order. The
    // members are counted in slot order, where neighbours mostly share a cluster: four sets of
    // counts taken in turn keep an increment from waiting for the one before it. A slot counts
    // one past its cluster, so that `none` (singles and gaps) wraps round to the first count.
    // The same pass notes each item's cluster, one past, by item one past (a gap's `none` to
    // the first), so that the member lists are then filled in item order from one array read
    // in order, not from the slots' clusters read in no order.
    const auto clusters = static_cast<std::uint32_t>(clusterCentres_.size());
    const std::uint32_t stride = clusters + 1;
    clusterFill_.assign(4 * std::size_t(stride), 0);
    itemClusters_.resize(std::size_t(n) + 1);
    std::uint32_t* fill = clusterFill_.data();
    std::uint32_t* clusterOfItem = itemClusters_.data();
    const std::uint32_t* itemOf = cellItems_.data();
    std::uint32_t k = 0;
    for (; k + 4 <= slots; k += 4) {
        const std::uint32_t c0 = clusterOf[k] + 1, c1 = clusterOf[k + 1] + 1;
        const std::uint32_t c2 = clusterOf[k + 2] + 1, c3 = clusterOf[k + 3] + 1;
        ++fill[c0];
        ++fill[stride + c1];
        ++fill[2 * stride + c2];
        ++fill[3 * stride + c3];
        clusterOfItem[itemOf[k] + 1] = c0;
        clusterOfItem[itemOf[k + 1] + 1] = c1;
        clusterOfItem[itemOf[k + 2] + 1] = c2;
        clusterOfItem[itemOf[k + 3] + 1] = c3;
    }
    for (; k < slots; ++k) {
        const std::uint32_t c = clusterOf[k] + 1;
        ++fill[c];
        clusterOfItem[itemOf[k] + 1] = c;
    }
    for (std::uint32_t c = 0; c <= clusters; ++c)
        fill[c] += fill[stride + c] + fill[2 * stride + c] + fill[3 * stride + c];
    results_.entries_.resize(clusters + fill[0] - (slots - n));
    results_.members_.resize(n);
    ClusterResults::Entry* entries = results_.entries_.data();
    std::uint32_t written = 0;
    constexpr std::uint32_t ahead = 32; // the centres are far apart in the items: ask early
    for (std::uint32_t c = 0; c < clusters; ++c) {
        if (c + ahead < clusters)
            __builtin_prefetch(&items_[clusterCentres_[c + ahead]]);
        const ClusterItem& centre = items_[clusterCentres_[c]];
        const std::uint32_t count = fill[c + 1];
        entries[c] = {centre.unitId, centre.position, true, written, count};
        fill[c + 1] = written;
        written += count;
    }
    std::uint32_t* members = results_.members_.data();
    ClusterResults::Entry* single = entries + clusters;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (const std::uint32_t c = clusterOfItem[i + 1]; c != 0) {
            members[fill[c]++] = i;
        } else {
            *single++ = {items_[i].unitId, items_[i].position, false, written, 1};
            members[written++] = i;
        }
    }
}

// Ids used twice make the order count, as a cluster keeps the first item of an id and gives
// up the first item of an id that moves: each cluster keeps its own list of members.
void NonHierarchicalDistanceBasedAlgorithm::groupSharedIds(double half)
{
    const auto n = static_cast<std::uint32_t>(items_.size());
    const auto slots = static_cast<std::uint32_t>(cellItems_.size()); // the items and the order's gaps
    cellUnits_.resize(slots);
    for (std::uint32_t k = 0; k < slots; ++k)
        cellUnits_[k] = cellItems_[k] == none ? 0 : items_[cellItems_[k]].unitId;
    visited_.assign(slots, 0);
    distanceOf_.assign(slots, -1.0);
    clusterOf_.assign(slots, none);
    members_.clear();
    clusterRuns_.clear();
    singles_.clear();
    auto sameUnitIn = [&](const ClusterRun& run, std::uint32_t k) {
        for (std::uint32_t m = run.begin; m < run.end; ++m)
            if (members_[m] != none && cellUnits_[members_[m]] == cellUnits_[k])
                return m;
        return none;
    };
    auto inItemOrder = [&](std::uint32_t a, std::uint32_t b) { return cellItems_[a] < cellItems_[b]; };

    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t centre = cellSlot_[i];
        if (visited_[centre])
            continue;
        const std::uint32_t count = search(centre, half);
        std::sort(found_.begin(), found_.begin() + count, inItemOrder);
        if (count == 1) {
            singles_.push_back(i);
            visited_[centre] = 1;
            distanceOf_[centre] = 0;
            continue;
        }
        const auto clusterIndex = static_cast<std::uint32_t>(clusterRuns_.size());
        const auto begin = static_cast<std::uint32_t>(members_.size());
        clusterRuns_.push_back({i, begin, begin});
        const double x = cellPoints_[centre].x;
        const double y = cellPoints_[centre].y;
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t f = found_[j];
            const double dx = cellPoints_[f].x - x;
            const double dy = cellPoints_[f].y - y;
            const double d = dx * dx + dy * dy;
            if (distanceOf_[f] >= 0 && distanceOf_[f] < d)
                continue;
            if (clusterOf_[f] != none)
                if (const std::uint32_t m = sameUnitIn(clusterRuns_[clusterOf_[f]], f); m != none)
                    members_[m] = none;
            distanceOf_[f] = d;
            ClusterRun& run = clusterRuns_.back();
            if (sameUnitIn(run, f) == none) {
                members_.push_back(f);
                run.end = static_cast<std::uint32_t>(members_.size());
            }
            clusterOf_[f] = clusterIndex;
        }
        for (std::uint32_t j = 0; j < count; ++j)
            visited_[found_[j]] = 1;
    }

    results_.entries_.reserve(clusterRuns_.size() + singles_.size());
    results_.members_.resize(n);
    std::uint32_t written = 0;
    for (const ClusterRun& run : clusterRuns_) {
        ClusterResults::Entry entry;
        entry.unitId = items_[run.centre].unitId;
        entry.position = items_[run.centre].position;
        entry.isCluster = true;
        entry.begin = written;
        for (std::uint32_t m = run.begin; m < run.end; ++m)
            if (members_[m] != none)
                results_.members_[written++] = cellItems_[members_[m]];
        entry.count = written - entry.begin;
        results_.entries_.push_back(entry);
    }
    for (std::uint32_t single : singles_) {
        results_.entries_.push_back({items_[single].unitId, items_[single].position, false, written, 1});
        results_.members_[written++] = single;
    }
    results_.members_.resize(written);
}

} // namespace fleet
