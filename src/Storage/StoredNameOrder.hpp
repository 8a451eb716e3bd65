#pragma once

#include "Base/MoveIntoOrder.hpp"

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

// The names of a whole list folded once into one buffer, for sorting it: one allocation for
// the list, not one for each name, and the names a sort compares lie side by side.
class FoldedNames {
public:
    explicit FoldedNames(std::size_t count = 0);
    // Folds the next name; names are numbered from 0 in the order added.
    void add(std::string_view name);
    std::size_t size() const { return starts_.size() - 1; }
    // compareNames() of the names numbered `a` and `b`.
    int compare(std::size_t a, std::size_t b) const;

private:
    std::vector<std::int32_t> points_;
    std::vector<std::size_t> starts_{0};
};

// The one name order of stored items sorted in code: by name, then the smaller id first.
bool storedNameOrder(std::string_view nameA, std::int64_t idA, std::string_view nameB, std::int64_t idB);

// The positions of `items` in storedNameOrder, folding each name once: `item(x)` gives the
// value whose `name` and `id` count. For lists that build something else from each item in
// that order, without moving the items themselves.
template <class T, class Item>
std::vector<std::size_t> nameOrderOf(const std::vector<T>& items, Item item)
{
    FoldedNames keys(items.size());
    for (const auto& each : items)
        keys.add(item(each).name);
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (int result = keys.compare(a, b))
            return result < 0;
        return item(items[a]).id < item(items[b]).id;
    });
    return order;
}

// Sorts items by storedNameOrder, folding each name once: `item(x)` gives the value whose
// `name` and `id` count.
template <class T, class Item>
void sortInNameOrder(std::vector<T>& items, Item item)
{
    std::vector<std::size_t> order = nameOrderOf(items, item);
    moveIntoOrder(items, order);
}

} // namespace fleet
