#pragma once

#include <string>

namespace fleet {

// A tag of the video archive: the text shown and the tag itself.
struct TagModel {
    std::string displayName;
    std::string rawValue;

    bool operator==(const TagModel&) const = default;
};

} // namespace fleet
