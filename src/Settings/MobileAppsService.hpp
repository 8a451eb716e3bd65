#pragma once

#include "Models/MobileAppEntity.hpp"
#include "Models/User.hpp"
#include "Network/Actions.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class ActionFactory;

// The signed-in user, none before sign-in and after logout (the session's).
using CurrentUser = std::function<std::optional<User>()>;

// This device's push registrations with the signed-in user.
class MobileAppsProvider {
public:
    virtual ~MobileAppsProvider() = default;

    // With true, the call that registers this installation ("create"); with
    // false, the one that removes this installation's entry ("delete"). None when
    // nobody is signed in or there is no such entry. The reply goes to
    // `completion` when one is given.
    virtual std::shared_ptr<NetworkRequestAction> mobileAppAction(bool isRegister,
                                                                  NetworkCompletionHandler completion = {}) = 0;
    // One "delete" per registration of this app on this device.
    virtual std::vector<std::shared_ptr<NetworkRequestAction>> deletionActions() = 0;
};

class MobileAppsService final : public MobileAppsProvider {
public:
    MobileAppsService(CurrentUser currentUser, const ActionFactory& actionFactory, AppInstallation installation);

    std::shared_ptr<NetworkRequestAction> mobileAppAction(bool isRegister,
                                                          NetworkCompletionHandler completion = {}) override;
    std::vector<std::shared_ptr<NetworkRequestAction>> deletionActions() override;

    static constexpr const char* svc = "user/update_mobile_app";

private:
    const CurrentUser currentUser_;
    const ActionFactory& actionFactory_;
    const AppInstallation installation_;
};

} // namespace fleet
