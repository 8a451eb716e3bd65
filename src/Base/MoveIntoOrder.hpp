#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace fleet {

// Puts the items in the order given: the item at place i takes the one at order[i], which
// frees the place of that one, and so on round the cycle. Each item moves about once, in the
// list's own memory, which pays over a sort of the items themselves when they are costly to
// move. `order` holds every place once and ends with each place marked done as its own.
template <class T>
void moveIntoOrder(std::vector<T>& items, std::span<std::size_t> order)
{
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        T held = std::move(items[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            items[at] = std::move(items[from]);
            order[at] = at;
            at = from;
        }
        items[at] = std::move(held);
        order[at] = at;
    }
}

} // namespace fleet
