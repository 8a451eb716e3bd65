#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fleet {

// The video channels of a unit. Bit 0 of `flags` offers the channel as a camera, bit 1 is
// the camera's automatic-saving switch.
struct VideoSettings {
    struct Settings {
        std::int64_t channel = 0;
        std::uint64_t flags = 0;
        std::string name;
        friend bool operator==(const Settings&, const Settings&) = default;
    };
    std::vector<Settings> settings;
    friend bool operator==(const VideoSettings&, const VideoSettings&) = default;
};

// One camera of a unit; `editingName` is the name while the user edits it.
struct CameraModel {
    std::int64_t id = 0;
    std::string name;
    bool isAutoSave = false;
    std::string editingName;
    friend bool operator==(const CameraModel&, const CameraModel&) = default;
};

} // namespace fleet
