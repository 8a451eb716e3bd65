#pragma once

#include "Models/MobileAppEntity.hpp"
#include "Models/User.hpp"
#include "Network/Actions.hpp"
#include "Settings/PropItemActions.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;

// The signed-in user, none before sign-in and after logout (the session's).
using CurrentUser = std::function<std::optional<User>()>;

// This device's push registrations with the signed-in user ("user/update_mobile_app"). It
// keeps no state: each call reads the session's user and the user defaults of that moment.
//
// Threads: actions are built on the caller's thread. A reply arrives on the performer's
// queue; an accepted one ([id, entry]) is written to the stored user's registrations as
// "mappsu" on the store's queue, and the completion runs after that write.
class MobileAppsProvider {
public:
    virtual ~MobileAppsProvider() = default;

    // With true, the call that registers this installation ("create"); with false, the one
    // that removes its registration with the current push token ("delete", which carries only
    // "id", "itemId" and "callMode"). None when nobody is signed in, and for false when there
    // is no such registration.
    virtual std::shared_ptr<NetworkRequestAction> mobileAppAction(bool isRegister,
                                                                  PropItemCompletion completion = {}) = 0;
    // One "delete" for each registration of this app on this device, whatever its token, in
    // the user's order; none without a user.
    virtual std::vector<std::shared_ptr<NetworkRequestAction>> removeRegistrationActions() = 0;
    // Sends those as one batch that runs every call; the completion (which may be empty) gets
    // the batch's failure, or none. With nothing to remove it is told at once, on the caller's
    // thread.
    virtual void removeRegistrations(BatchAction::Completion completion = {}) = 0;
    // Whether the user holds a registration of this app on this device; false without a user.
    virtual bool isCurrentDeviceRegistered() const = 0;
};

class MobileAppsService final : public MobileAppsProvider {
public:
    // Accepted replies go to `storage`; without it they are not kept.
    MobileAppsService(CurrentUser currentUser, const ActionFactory& actionFactory, std::weak_ptr<DataStorage> storage,
                      AppInstallation installation);

    std::shared_ptr<NetworkRequestAction> mobileAppAction(bool isRegister, PropItemCompletion completion = {}) override;
    std::vector<std::shared_ptr<NetworkRequestAction>> removeRegistrationActions() override;
    void removeRegistrations(BatchAction::Completion completion = {}) override;
    bool isCurrentDeviceRegistered() const override;

    static constexpr const char* svc = "user/update_mobile_app";
    // The key under which a reply updates the stored user's registrations.
    static constexpr const char* updateKey = "mappsu";

private:
    std::shared_ptr<NetworkRequestAction> action(const MobileAppEntity& entity, PropItemCallMode mode,
                                                 PropItemCompletion completion) const;

    const CurrentUser currentUser_;
    const ActionFactory& actionFactory_;
    const std::weak_ptr<DataStorage> storage_;
    const AppInstallation installation_;
};

} // namespace fleet
