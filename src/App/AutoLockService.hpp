#pragma once

#include "Models/Settings.hpp"

#include <memory>
#include <mutex>

namespace fleet {

class PowerSource;
class ScreenSaverInhibitor;
class UserDefaults;

// Whether the desktop may blank and lock the screen while the app runs: `enabled` leaves it
// to the desktop, `disabled` inhibits the screen saver, `disabledWhileCharging` inhibits it
// while the machine runs on mains power and follows the power source until another choice.
// A desktop that offers no inhibition changes nothing (the inhibitor logs it). Main queue.
class AutoLockService : public std::enable_shared_from_this<AutoLockService> {
public:
    static constexpr const char* savedKey = "AUTOLOCK_VALUE_KEY";

    // `power` may be null: the machine is then taken as not on mains power.
    AutoLockService(UserDefaults& defaults, ScreenSaverInhibitor& inhibitor, PowerSource* power);
    ~AutoLockService();

    // The saved choice; `disabledWhileCharging` while nothing readable is stored.
    AutoLockState saved() const;
    // Applies the choice, then saves it.
    void apply(AutoLockState state);
    // Applies the saved choice (at launch).
    void applySaved() { apply(saved()); }

    bool isInhibited() const { return inhibited_; }

private:
    void updateFromPower();
    void setInhibited(bool inhibited);

    UserDefaults& defaults_;
    ScreenSaverInhibitor& inhibitor_;
    PowerSource* power_;
    bool followsPower_ = false;
    bool inhibited_ = false;
};

} // namespace fleet
