#pragma once

#include "Base/Json.hpp"
#include "Models/Geofence.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Notifications/AddNotificationTransferModel.hpp"
#include "Notifications/EditNotificationInteractor.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// A geofence as a rule names it: its resource, "_", its id.
std::string geofenceRuleKey(const Geofence& geofence);

// Whether a geofence rule's settings watch the outside of its geofences: "type" as a whole
// number other than 0, written as text ("1") or as a number (1); anything else is the inside.
bool watchesOutside(const Json& settings);

// One geofence of the step: its key and its name folded once per load, for the search.
struct NotificationGeofenceRow {
    Geofence geofence;
    std::string key;
    std::string foldedName;
    bool isSelected = false;
};

// The step as its presenter sees it; main queue.
class NotificationGeofencesViewInput {
public:
    virtual ~NotificationGeofencesViewInput() = default;
    virtual void setupView() = 0;
    // The rows that show, as positions in the presenter's rows, in order.
    virtual void showRows(const std::vector<std::size_t>& shown, bool scrollToTop) = 0;
    // 0 inside, 1 outside.
    virtual void showSegment(int segment) = 0;
    virtual void setSaveButtonHidden(bool hidden) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The name prompt: the confirmed text, or none on cancel.
    virtual void showNamePrompt(const std::string& title, const std::string& confirmTitle,
                                const std::string& cancelTitle,
                                std::function<void(std::optional<std::string>)> completion) = 0;
    // A question with two answers; `completion` gets true for `yesTitle`.
    virtual void showQuestion(const std::string& title, const std::string& message, const std::string& noTitle,
                              const std::string& yesTitle, std::function<void(bool)> completion) = 0;
    virtual void showError(const std::string& text) = 0;
};

class NotificationGeofencesRouterInput {
public:
    virtual ~NotificationGeofencesRouterInput() = default;
    virtual void close() = 0;
    // Back to the rules list after a rule was made (nothing without one on the stack).
    virtual void closeToNotificationSettings() = 0;
};

struct NotificationGeofencesDependencies {
    // Every resource's geofences from the server (its resource search) as the step's rows
    // (prepareRows, off the main queue); the completion runs on the main queue with the rows, or
    // none and the failure.
    std::function<void(
        std::function<void(std::optional<std::vector<NotificationGeofenceRow>>, std::optional<NetworkServiceError>)>)>
        loadGeofences;
    // Makes a new rule (the create use only); its outcome comes back through the presenter's
    // EditNotificationInteractorOutput.
    std::shared_ptr<EditNotificationInteractorInput> interactor;
    const Localization* texts = nullptr;
    std::function<bool()> offersEventRegistration;
    // Who a new rule is made for; none without a signed-in user.
    std::function<std::optional<NotificationRuleOwner>()> owner;
    // The account resource new rules go to; none without a user.
    std::function<std::optional<std::int64_t>()> accountResource;

    void check() const; // loadGeofences and texts are required (std::invalid_argument)
};

// The geofence step of a rule: every resource's geofences with check marks, a search, and inside
// or outside. For an existing rule (its settings given) back hands the changed settings to the
// editor; for a new one (a transfer model) save asks the name and makes the rule.
//
// The rows shown are worked out once per change (a load, a search, the segment), never per table
// request: checked rows first in load order, then the rest; a check changes no order until the
// next change. Leaving after a failed (or unfinished) load hands nothing back, and keys of the
// rule that the list does not hold stay in it. Main queue only.
class NotificationGeofencesPresenter final : public EditNotificationInteractorOutput,
                                             public std::enable_shared_from_this<NotificationGeofencesPresenter> {
public:
    // `settings` and `settingsChanged` for an existing rule; `transferModel` for a new one.
    NotificationGeofencesPresenter(NotificationGeofencesDependencies dependencies,
                                   std::shared_ptr<NotificationGeofencesRouterInput> router,
                                   std::optional<Json> settings, std::function<void(const Json&)> settingsChanged,
                                   std::shared_ptr<AddNotificationTransferModel> transferModel);

    void setView(std::weak_ptr<NotificationGeofencesViewInput> view) { view_ = std::move(view); }

    void viewDidLoad();
    void didSelectSegment(int segment);
    void searchTextDidChange(const std::string& text);
    // A row's check mark, by its position in rows().
    void didToggle(std::size_t row, bool isSelected);
    void didTapBack();
    void didTapSave();

    const std::vector<NotificationGeofenceRow>& rows() const { return rows_; }
    const std::vector<std::size_t>& shown() const { return shown_; }
    bool inGeofence() const { return inGeofence_; }
    // The keys of the checked rows in load order, then the rule's keys the list does not hold.
    std::string chosenKeys() const;

    // EditNotificationInteractorOutput (the create use)
    void notificationSaved() override;
    void notificationRequestFailed(const NetworkServiceError& error) override;

    // The rows of a load: in the store's name order (equal names by id), each name folded once,
    // none checked. Any thread; it costs a sort, so it runs on a work queue.
    static std::vector<NotificationGeofenceRow> prepareRows(std::vector<Geofence> geofences);
    // The rows a search shows, checked first (stable): what a keystroke costs.
    static std::vector<std::size_t> shownRows(const std::vector<NotificationGeofenceRow>& rows,
                                              const std::string& foldedTerm);

private:
    void didLoad(std::optional<std::vector<NotificationGeofenceRow>> rows, std::optional<NetworkServiceError> error);
    void show(bool scrollToTop);
    void create(const std::string& name);

    NotificationGeofencesDependencies dependencies_;
    std::shared_ptr<NotificationGeofencesRouterInput> router_;
    std::optional<Json> settings_;
    std::function<void(const Json&)> settingsChanged_;
    std::shared_ptr<AddNotificationTransferModel> transferModel_;
    std::weak_ptr<NotificationGeofencesViewInput> view_;
    std::vector<NotificationGeofenceRow> rows_;
    std::vector<std::size_t> shown_;
    std::vector<std::string> unlistedKeys_;
    std::string foldedTerm_;
    bool inGeofence_ = true;
    bool loaded_ = false;
    bool creating_ = false;
};

} // namespace fleet
