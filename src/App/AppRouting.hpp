#pragma once

#include "App/MainTabModule.hpp"

#include <memory>
#include <optional>

namespace fleet {

// What the login module asks of the shell: the main tabs after a sign-in and the way back.
// Main queue only.
class AppRouting {
public:
    virtual ~AppRouting() = default;
    // Pushes a new main tab module over the login screen (replacing one already shown), and
    // opens the message on its notifications tab when one is given.
    virtual void showMainTabs(std::optional<NotificationToOpen> notification = std::nullopt) = 0;
    // The main tabs when they are on screen.
    virtual std::shared_ptr<MainTabModuleInput> mainTabs() const = 0;
    // Back to the login screen, the root of the navigation.
    virtual void showLogin() = 0;
};

} // namespace fleet
