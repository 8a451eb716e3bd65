#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

namespace fleet {

// Compares two names case-insensitively (Unicode case folding, no locale), with runs of
// digits compared by their value, so "Zone 9" comes before "zone 10". Gives a negative
// number, 0 or a positive number. The store's "name_order" collation is this function.
int compareNames(std::string_view a, std::string_view b);

// A name folded once (Unicode case folding), for sorting many items without folding each
// name at every comparison.
using FoldedName = std::vector<std::int32_t>;
FoldedName foldName(std::string_view name);
// compareNames() of the two names that were folded.
int compareFoldedNames(const FoldedName& a, const FoldedName& b);

// The one name order of stored items sorted in code: by name, then the smaller id first.
bool storedNameOrder(std::string_view nameA, std::int64_t idA, std::string_view nameB, std::int64_t idB);

// Sorts items by storedNameOrder, folding each name once: `item(x)` gives the value whose
// `name` and `id` count.
template <class T, class Item>
void sortInNameOrder(std::vector<T>& items, Item item)
{
    std::vector<FoldedName> keys;
    keys.reserve(items.size());
    for (const auto& each : items)
        keys.push_back(foldName(item(each).name));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (int result = compareFoldedNames(keys[a], keys[b]))
            return result < 0;
        return item(items[a]).id < item(items[b]).id;
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

} // namespace fleet
