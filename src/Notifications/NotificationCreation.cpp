#include "Notifications/NotificationCreation.hpp"

#include "Platform/Localization.hpp"

#include <stdexcept>

namespace fleet {

NotificationCreation::NotificationCreation(NotificationCreationDependencies dependencies,
                                           std::shared_ptr<AddNotificationTransferModel> transferModel,
                                           std::function<void()> onCreated)
    : dependencies_(std::move(dependencies)), transferModel_(std::move(transferModel)), onCreated_(std::move(onCreated))
{
    const auto& d = dependencies_;
    if (!d.interactor || !d.texts || !d.offersEventRegistration || !d.owner || !d.accountId || !transferModel_)
        throw std::invalid_argument("NotificationCreation needs every dependency and a transfer model");
}

void NotificationCreation::askNameAndCreate()
{
    const auto view = view_.lock();
    if (!view || isCreating_)
        return;
    const auto& texts = *dependencies_.texts;
    std::weak_ptr<NotificationCreation> weak = weak_from_this();
    view->showNamePrompt(texts.text("NOTIFICATION_INPUT_NAME"), texts.text("NOTIFICATION_CREATE"), texts.text("CANCEL"),
                         [weak](std::optional<std::string> text) {
                             const auto self = weak.lock();
                             if (!self || !text || text->find_first_not_of(" \t\n\r\v\f") == std::string::npos)
                                 return;
                             const auto accountId = self->dependencies_.accountId();
                             if (!accountId)
                                 return;
                             // The name as typed, its outer spaces too.
                             self->transferModel_->name = *text;
                             const auto view = self->view_.lock();
                             if (!self->dependencies_.offersEventRegistration() || !view) {
                                 self->create(*accountId, false);
                                 return;
                             }
                             const auto& texts = *self->dependencies_.texts;
                             view->showQuestion(texts.text("ENABLE_REGISTRATION_OF_EVENTS"),
                                                texts.text("ENABLE_REGISTRATION_OF_EVENTS_DESCRIPTION"),
                                                texts.text("NO"), texts.text("YES"),
                                                [weak, accountId = *accountId](bool yes) {
                                                    if (const auto self = weak.lock())
                                                        self->create(accountId, yes);
                                                });
                         });
}

void NotificationCreation::create(std::int64_t accountId, bool registerEvent)
{
    if (isCreating_)
        return;
    isCreating_ = true;
    if (const auto view = view_.lock())
        view->showLoading();
    const auto& model = *transferModel_;
    dependencies_.interactor->createNotification(
        accountId, model.notificationParams(dependencies_.owner(), *dependencies_.texts),
        {{"notification_type", std::string(rawValue(model.controlType))}}, registerEvent);
}

void NotificationCreation::notificationSaved()
{
    isCreating_ = false;
    if (const auto view = view_.lock())
        view->hideLoading();
    if (onCreated_)
        onCreated_();
}

void NotificationCreation::notificationRequestFailed(const NetworkServiceError& error)
{
    isCreating_ = false;
    const auto view = view_.lock();
    if (!view)
        return;
    view->hideLoading();
    // Only the server's own refusal has words for the user; a lost connection shows nothing.
    if (error.underlying && std::holds_alternative<TolvarJsonError>(*error.underlying))
        view->showError(localizedDescription(*error.underlying, *dependencies_.texts));
}

} // namespace fleet
