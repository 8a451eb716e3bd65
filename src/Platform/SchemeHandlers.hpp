#pragma once

#include "Platform/AppPaths.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// Which address schemes the desktop has an application for ("x-scheme-handler/<scheme>"),
// found where the desktop's own look-up (xdg-mime) finds them: the default and added
// associations of every mimeapps.list and defaults.list, and the mimeinfo.cache of every
// applications folder. An application counts only while its desktop file is installed.
//
// Reads a handful of small files on the caller's thread, each time it is asked.
class SchemeHandlers {
public:
    struct Folders {
        // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS: where mimeapps.list is kept.
        std::vector<std::filesystem::path> config;
        // $XDG_DATA_HOME, then $XDG_DATA_DIRS: their applications/ hold the desktop files.
        std::vector<std::filesystem::path> data;
    };

    explicit SchemeHandlers(Folders folders);
    // The folders of the XDG base-directory rules (relative values are ignored).
    static SchemeHandlers fromEnvironment(const AppPaths::Environment& environment);
    static SchemeHandlers fromProcessEnvironment();

    // The schemes (lower case) that some installed application handles.
    std::set<std::string> handledSchemes() const;
    bool hasHandler(std::string_view scheme) const;

private:
    Folders folders_;
};

} // namespace fleet
