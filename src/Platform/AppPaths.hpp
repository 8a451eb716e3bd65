#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fleet {

// The app's own folders after the XDG base-directory rules, each created with mode 0700.
struct AppPaths {
    std::filesystem::path config;    // user defaults
    std::filesystem::path data;      // the stores
    std::filesystem::path documents; // exported files (reports, the last reply that was not JSON)
    std::filesystem::path cache;     // downloaded images
    std::filesystem::path state;     // log files

    using Environment = std::function<std::optional<std::string>(const std::string&)>;

    // Reads XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and HOME.
    // Relative XDG values are ignored, as the rules ask.
    static AppPaths fromEnvironment(const std::string& appName, const Environment& environment);
    static AppPaths fromProcessEnvironment(const std::string& appName);

    // Creates the folders that are missing and restricts them to their owner.
    // Throws std::filesystem::filesystem_error when a folder cannot be made.
    void create() const;

    static constexpr const char* appName = "nexolt-fleet";
};

} // namespace fleet
