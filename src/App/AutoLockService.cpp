#include "AutoLockService.hpp"

#include "Platform/DesktopSession.hpp"
#include "Platform/UserDefaults.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

AutoLockService::AutoLockService(UserDefaults& defaults, ScreenSaverInhibitor& inhibitor, PowerSource* power)
    : defaults_(defaults), inhibitor_(inhibitor), power_(power)
{
}

AutoLockService::~AutoLockService()
{
    if (power_)
        power_->observe(nullptr);
}

AutoLockState AutoLockService::saved() const
{
    const auto stored = defaults_.string(savedKey);
    return stored ? fromRawValue<AutoLockState>(*stored).value_or(AutoLockState::disabledWhileCharging)
                  : AutoLockState::disabledWhileCharging;
}

void AutoLockService::apply(AutoLockState state)
{
    followsPower_ = state == AutoLockState::disabledWhileCharging;
    if (power_)
        power_->observe(followsPower_ ? std::function<void()>([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->updateFromPower();
        })
                                      : std::function<void()>());
    switch (state) {
    case AutoLockState::enabled:
        setInhibited(false);
        break;
    case AutoLockState::disabled:
        setInhibited(true);
        break;
    case AutoLockState::disabledWhileCharging:
        updateFromPower();
        break;
    }
    defaults_.set(savedKey, std::string(rawValue(state)));
}

void AutoLockService::updateFromPower()
{
    if (!followsPower_)
        return;
    setInhibited(power_ && power_->isOnMainsPower().value_or(false));
}

void AutoLockService::setInhibited(bool inhibited)
{
    if (inhibited == inhibited_)
        return;
    if (inhibitor_.setInhibited(inhibited))
        inhibited_ = inhibited;
    spdlog::debug("auto-lock: the screen saver is {}", inhibited_ ? "inhibited" : "free");
}

} // namespace fleet
