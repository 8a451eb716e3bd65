#include "MobileAppsService.hpp"

#include "Network/ActionFactory.hpp"

namespace fleet {

namespace {
NetworkCompletionHandler orIgnore(NetworkCompletionHandler completion)
{
    if (completion)
        return completion;
    return [](const NetworkResult&) {};
}
} // namespace

MobileAppsService::MobileAppsService(CurrentUser currentUser, const ActionFactory& actionFactory,
                                     AppInstallation installation)
    : currentUser_(std::move(currentUser)), actionFactory_(actionFactory), installation_(std::move(installation))
{
}

std::shared_ptr<NetworkRequestAction> MobileAppsService::mobileAppAction(bool isRegister,
                                                                         NetworkCompletionHandler completion)
{
    const auto user = currentUser_ ? currentUser_() : std::nullopt;
    if (!user)
        return nullptr;
    if (isRegister) {
        const auto entity = user->makeMobileAppEntity(installation_, user->name);
        return actionFactory_.makeAction(svc, entity.propItem().requestParams(PropItemCallMode::create),
                                         orIgnore(std::move(completion)));
    }
    const auto entity = user->currentMobileApp(installation_);
    if (!entity)
        return nullptr;
    return actionFactory_.makeAction(svc, entity->propItem().requestParams(PropItemCallMode::delete_),
                                     orIgnore(std::move(completion)));
}

std::vector<std::shared_ptr<NetworkRequestAction>> MobileAppsService::deletionActions()
{
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    const auto user = currentUser_ ? currentUser_() : std::nullopt;
    if (!user)
        return actions;
    for (const auto& entity : user->appMobileApps(installation_))
        actions.push_back(
            actionFactory_.makeAction(svc, entity.propItem().requestParams(PropItemCallMode::delete_), orIgnore({})));
    return actions;
}

} // namespace fleet
