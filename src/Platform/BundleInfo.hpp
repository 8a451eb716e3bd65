#pragma once

#include <optional>
#include <string>

namespace fleet {

// The app's name and version as the build records them.
struct BundleInfo {
    std::optional<std::string> bundleDisplayName; // the name a white-label build shows
    std::optional<std::string> bundleName;
    std::optional<std::string> shortVersionString; // "1.4.0"

    // This program's.
    static const BundleInfo& main();

    // The display name, else the bundle name.
    std::optional<std::string> displayName() const;
    std::optional<std::string> appVersion() const { return shortVersionString; }
};

} // namespace fleet
