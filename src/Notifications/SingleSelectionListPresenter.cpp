/*
 * Offers the trigger kinds of a new rule as localized titles and leads from the chosen one to its
 * next step. The selection is translated back into a kind and written to the shared transfer
 * model, which then travels to the next screen or, for an alarm, straight into the creation.
 * `viewDidLoad` must run first, since it fills the titles that selection looks up.
 */
#include "Notifications/SingleSelectionListModule.hpp"

#include "Platform/Localization.hpp"

#include <stdexcept>

namespace fleet {

namespace {

// Checks the pointer inside the initializer list, because the reference member `texts_` has to be
// bound before the constructor's body runs.
const Localization& requiredTexts(const NotificationCreationDependencies& creation)
{
    if (!creation.texts)
        throw std::invalid_argument("SingleSelectionListPresenter needs texts");
    return *creation.texts;
}

} // namespace

std::vector<UnitNotification::ControlType> offeredControlTypes(bool withGeofences)
{
    using ControlType = UnitNotification::ControlType;
    if (withGeofences)
        return {ControlType::speed, ControlType::msg_param, ControlType::geozone, ControlType::alarm};
    return {ControlType::speed, ControlType::msg_param, ControlType::alarm};
}

SingleSelectionListPresenter::SingleSelectionListPresenter(NotificationCreationDependencies creation,
                                                           std::shared_ptr<SingleSelectionListRouterInput> router,
                                                           std::shared_ptr<AddNotificationTransferModel> transferModel)
    : texts_(requiredTexts(creation)), router_(std::move(router)), transferModel_(std::move(transferModel))
{
    if (!router_ || !transferModel_)
        throw std::invalid_argument("SingleSelectionListPresenter needs a router and a transfer model");
    // The creation's callback must not own the router, so it captures a weak pointer and does
    // nothing once the router is gone.
    std::weak_ptr<SingleSelectionListRouterInput> weakRouter = router_;
    creation_ = std::make_shared<NotificationCreation>(std::move(creation), transferModel_, [weakRouter] {
        if (const auto shown = weakRouter.lock())
            shown->closeToRulesList();
    });
}

void SingleSelectionListPresenter::setView(std::weak_ptr<SingleSelectionListViewInput> view)
{
    view_ = view;
    creation_->setView(std::move(view));
}

void SingleSelectionListPresenter::viewDidLoad()
{
    // Clearing first keeps a repeated load from listing the kinds twice.
    values_.clear();
    for (auto type : offeredControlTypes(router_->canOpenGeofenceStep()))
        values_.push_back(localizedTitle(type, texts_));
    if (const auto view = view_.lock()) {
        view->setupView();
        view->show(texts_.text("NOTIFICATION_TRIGGER_TYPE"), values_);
    }
}

void SingleSelectionListPresenter::didSelectRow(std::size_t index)
{
    using ControlType = UnitNotification::ControlType;
    // While a creation is running the model must not change under it, so taps are ignored.
    if (index >= values_.size() || creation_->isCreating())
        return;
    // The title serves as the key back to the kind, so it must be looked up in the same texts that
    // produced it.
    const auto type = controlTypeFromLocalizedTitle(values_[index], texts_);
    if (!type)
        return;
    // The model is filled before any step opens, because the next screen receives this same
    // object.
    transferModel_->controlType = *type;
    // Each kind's step writes its own settings: none of a kind chosen before stays.
    transferModel_->controlTypeSettings = Json::object();
    switch (*type) {
    case ControlType::speed:
        router_->openSettingsStep(transferModel_);
        break;
    case ControlType::msg_param:
        router_->openParameterMessageStep(transferModel_);
        break;
    case ControlType::geozone:
        router_->openGeofenceStep(transferModel_);
        break;
    case ControlType::alarm:
        creation_->askNameAndCreate();
        break;
    default:
        break;
    }
}

void SingleSelectionListPresenter::didTapBack()
{
    router_->close();
}

} // namespace fleet
