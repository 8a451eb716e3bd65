#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fleet {

// How a settings row is shown.
enum class SettingsCellType {
    switch_,
    push,
    profile,
    accountInfo,
    counterablePush,
    open
};

// One row of the settings list; `currentValue` is "1" or "0" for a Boolean row.
struct SettingsViewModel {
    std::string title;
    std::string currentValue;
    std::optional<std::vector<std::string>> values;
    SettingsCellType type = SettingsCellType::push;
    std::string key;
    bool isEnabled = true;

    friend bool operator==(const SettingsViewModel&, const SettingsViewModel&) = default;
};

} // namespace fleet
