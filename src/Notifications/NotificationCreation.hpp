#pragma once

#include "Notifications/AddNotificationTransferModel.hpp"
#include "Notifications/EditNotificationInteractor.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class Localization;

// What a step that creates a rule shows while it asks for the name and creates it; main queue.
class NotificationCreationViewInput {
public:
    virtual ~NotificationCreationViewInput() = default;
    // `completion` gets the confirmed text, or nothing on cancel.
    virtual void showNamePrompt(const std::string& title, const std::string& confirmTitle,
                                const std::string& cancelTitle,
                                std::function<void(std::optional<std::string>)> completion) = 0;
    // A question with two answers, `yesTitle` the preferred one; `completion` gets true for it.
    virtual void showQuestion(const std::string& title, const std::string& message, const std::string& noTitle,
                              const std::string& yesTitle, std::function<void(bool)> completion) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The server's reason for a refused creation, in the error banner.
    virtual void showError(const std::string& text) = 0;
};

struct NotificationCreationDependencies {
    std::shared_ptr<EditNotificationInteractorInput> interactor;
    const Localization* texts = nullptr;
    // Whether to ask about registering the rule's messages as unit events.
    std::function<bool()> offersEventRegistration;
    // Who the rule is created for (server time, language, the app's name, the user).
    std::function<NotificationRuleOwner()> owner;
    // The signed-in user's account resource; none without a user.
    std::function<std::optional<std::int64_t>()> accountId;
};

// The last part of creating a rule, shared by the trigger kind choice (an alarm rule) and the
// trigger settings step: the name prompt, the event-registration question where it applies,
// then the create request with the transfer model's parameters. The loading cover shows from
// the answer until the reply, whichever way the rule is created, and a create while one runs
// sends nothing: a second click cannot make a second rule. Main queue only; the prompts hold
// it weakly.
class NotificationCreation final : public EditNotificationInteractorOutput,
                                   public std::enable_shared_from_this<NotificationCreation> {
public:
    // Every dependency is required (std::invalid_argument). `onCreated` runs after a success.
    NotificationCreation(NotificationCreationDependencies dependencies,
                         std::shared_ptr<AddNotificationTransferModel> transferModel, std::function<void()> onCreated);

    void setView(std::weak_ptr<NotificationCreationViewInput> view) { view_ = std::move(view); }

    // Asks for the name; a blank one, or no signed-in user, creates nothing.
    void askNameAndCreate();
    bool isCreating() const { return isCreating_; }

    // EditNotificationInteractorOutput
    void notificationSaved() override;
    void notificationRequestFailed(const NetworkServiceError& error) override;

private:
    void create(std::int64_t accountId, bool registerEvent);

    NotificationCreationDependencies dependencies_;
    std::shared_ptr<AddNotificationTransferModel> transferModel_;
    std::function<void()> onCreated_;
    std::weak_ptr<NotificationCreationViewInput> view_;
    bool isCreating_ = false;
};

} // namespace fleet
