#pragma once

#include "Platform/IconImage.hpp"

#include <optional>
#include <string>

namespace fleet {

// One row of the first step of the notification wizard.
struct CreateNotificationViewModel {
    std::string title;
    std::optional<IconImage> directionArrowIcon;
    bool isEnabled = true;

    friend bool operator==(const CreateNotificationViewModel&, const CreateNotificationViewModel&) = default;
};

} // namespace fleet
