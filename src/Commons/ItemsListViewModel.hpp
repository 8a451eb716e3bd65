#pragma once

#include "Platform/IconImage.hpp"

#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A row that sums up the items chosen for something: its title and the items' names.
struct ItemsListViewModel {
    std::string title;
    std::vector<std::string> items;
    std::optional<IconImage> directionArrowIcon;

    friend bool operator==(const ItemsListViewModel&, const ItemsListViewModel&) = default;
};

} // namespace fleet
