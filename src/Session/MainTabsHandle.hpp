#pragma once

#include "Models/XJNotification.hpp"

namespace fleet {

// The main tabs as the login module reaches them; the app shell's main tab presenter adopts
// it, so a handle lives exactly as long as the tabs it drives. Main queue only.
class MainTabsHandle {
public:
    virtual ~MainTabsHandle() = default;
    virtual void reloadTabs() = 0;
    virtual void openNotification(const XJNotification& notification) = 0;
};

} // namespace fleet
