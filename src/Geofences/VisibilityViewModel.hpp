#pragma once

#include "Platform/IconImage.hpp"

#include <optional>
#include <string>

namespace fleet {

// The zoom range row of a geofence: from which to which map zoom level it is drawn.
struct VisibilityViewModel {
    std::string title;
    std::optional<IconImage> editIcon;
    std::string fromValueTitle;
    std::string toValueTitle;
    std::string fromValue;
    std::string toValue;
    std::string geofenceName;

    friend bool operator==(const VisibilityViewModel&, const VisibilityViewModel&) = default;
};

} // namespace fleet
