#include "MobileAppsService.hpp"

#include "Network/ActionFactory.hpp"

namespace fleet {

MobileAppsService::MobileAppsService(CurrentUser currentUser, const ActionFactory& actionFactory,
                                     std::weak_ptr<DataStorage> storage, AppInstallation installation)
    : currentUser_(std::move(currentUser)), actionFactory_(actionFactory), storage_(std::move(storage)),
      installation_(std::move(installation))
{
}

std::shared_ptr<NetworkRequestAction> MobileAppsService::action(const MobileAppEntity& entity, PropItemCallMode mode,
                                                                PropItemCompletion completion) const
{
    return makePropItemAction(actionFactory_, entity.propItem(), mode, updateKey, storage_, std::move(completion));
}

std::shared_ptr<NetworkRequestAction> MobileAppsService::mobileAppAction(bool isRegister, PropItemCompletion completion)
{
    const auto user = currentUser_ ? currentUser_() : std::nullopt;
    if (!user)
        return nullptr;
    if (isRegister)
        return action(user->makeMobileAppEntity(installation_, user->name), PropItemCallMode::create,
                      std::move(completion));
    const auto entity = user->currentMobileApp(installation_);
    if (!entity)
        return nullptr;
    return action(*entity, PropItemCallMode::delete_, std::move(completion));
}

std::vector<std::shared_ptr<NetworkRequestAction>> MobileAppsService::removeRegistrationActions()
{
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    const auto user = currentUser_ ? currentUser_() : std::nullopt;
    if (!user)
        return actions;
    for (const auto& entity : user->appMobileApps(installation_))
        actions.push_back(action(entity, PropItemCallMode::delete_, {}));
    return actions;
}

void MobileAppsService::removeRegistrations(BatchAction::Completion completion)
{
    auto actions = removeRegistrationActions();
    if (actions.empty()) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    actionFactory_
        .makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll, std::move(completion))
        ->execute();
}

bool MobileAppsService::isCurrentDeviceRegistered() const
{
    const auto user = currentUser_ ? currentUser_() : std::nullopt;
    return user && !user->appMobileApps(installation_).empty();
}

} // namespace fleet
