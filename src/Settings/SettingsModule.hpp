#pragma once

#include "Models/AccountInfo.hpp"
#include "Models/Settings.hpp"
#include "Models/User.hpp"
#include "Models/UserNotification.hpp"
#include "Settings/SettingsRows.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

// The settings tab's screen as its presenter drives it. Main queue.
class SettingsViewInput {
public:
    virtual ~SettingsViewInput() = default;
    // Shows a whole new table.
    virtual void showTable(const SettingsTable& table) = 0;
    // Edits of the shown table by key (see the functions of SettingsRows.hpp).
    virtual void updateSection(const std::map<int, std::vector<SettingsViewModel>>& section) = 0;
    virtual void updateRow(const SettingsViewModel& row) = 0;
    virtual void removeRow(const SettingsViewModel& row) = 0;
    virtual void insertRow(const SettingsViewModel& row, SettingsRowPlace place) = 0;
    // The notifications are off for the app on this desktop.
    virtual void showNotificationsDisabledAlert() = 0;
    // Whether to remove this device's earlier registrations; `answer` gets true for OK.
    virtual void showRemoveRemoteAppsAlert(std::function<void(bool)> answer) = 0;
    // The server did not save the settings (the rows show again what it keeps); `retry` sends
    // them once more.
    virtual void showSaveFailedAlert(std::function<void()> retry) = 0;
};

// Where the settings lead. Main queue.
class SettingsRouterInput {
public:
    virtual ~SettingsRouterInput() = default;
    virtual void openChangeAccount() = 0;
    virtual void openNavigationMenu() = 0;
    virtual void openInfoMessages() = 0;
    // A choice list of the row; its choices and its end go to `output`.
    virtual void openSettingsDetail(const SettingsViewModel& row,
                                    std::weak_ptr<class SettingsDetailModuleOutput> output) = 0;
    virtual void openFAQ() = 0;
    virtual void openFeedbackMail(const User& user) = 0;
    virtual void openHelp() = 0;
    virtual void openWhatIsNew() = 0;
    virtual void showAlert(const std::string& title, const std::string& message) = 0;
    // New server messages to the user: never empty.
    virtual void showUserNotificationsAlert(const std::vector<UserNotification>& notifications) = 0;
    // The dot on the settings tab's button.
    virtual void setSettingsTabBadge(bool shown) = 0;
};

// What a choice list reports to the one that opened it. Main queue.
class SettingsDetailModuleOutput {
public:
    virtual ~SettingsDetailModuleOutput() = default;
    // After every choice: the row with the chosen title as its value.
    virtual void settingsDetailDidSelect(const SettingsViewModel& row) = 0;
    // When the list closes, with the last choice.
    virtual void settingsDetailDidFinish(const SettingsViewModel& row) = 0;
};

// The settings tab's data and what it changes. Called on the main queue.
class SettingsInteractorInput {
public:
    virtual ~SettingsInteractorInput() = default;
    virtual void loadSettings() = 0;
    virtual void reloadUserNotifications() = 0;
    virtual void loadAccountInfo() = 0;
    // The changed (key, value) pairs of the rows.
    virtual void saveSettings(const std::vector<std::pair<std::string, std::string>>& changes) = 0;
    // Keeps the sound for the user and plays it; an empty name is no sound.
    virtual void previewRingtone(const std::string& fileName) = 0;
    virtual void stopRingtonePreview() = 0;
    // Starts removing this device's registrations, without waiting.
    virtual void removeRegistrations() = 0;

    virtual std::optional<User> user() const = 0;
    virtual std::vector<UserNotification> userNotifications() const = 0;
    virtual std::optional<Settings> settings() const = 0;
    virtual bool hasMultipleUserNotification() const = 0;
    virtual bool isNotificationsAvailable() const = 0;
    virtual bool isCurrentDeviceRegistered() const = 0;
    virtual bool isAuthorizedNotifications() const = 0;
    virtual void setNotificationsEnabledInAppSettings(bool enabled) = 0;
    // What decides the rows besides the record, read at each build.
    virtual SettingsRowsContext rowsContext() const = 0;
};

// What the interactor reports. `didReceiveNewUserNotifications` may come on any thread; the
// others on the main queue.
class SettingsInteractorOutput {
public:
    virtual ~SettingsInteractorOutput() = default;
    virtual void didUpdateSettings(const Settings& settings, bool isNotificationsInHistoryEnabled) = 0;
    virtual void didUpdateUserNotifications(const std::vector<UserNotification>& notifications) = 0;
    virtual void didReceiveNewUserNotifications(const std::vector<UserNotification>& notifications) = 0;
    virtual void didLoadAccountInfo(const AccountInfo& info) = 0;
    virtual void didChangeNotificationTabVisibility() = 0;
    // The user is to confirm removing this device's earlier registrations; `then` runs after
    // either answer.
    virtual void askToRemoveDeviceRegistrations(std::function<void()> then) = 0;
    // The server refused these (key, value) changes, or their batch failed; the store holds the
    // old values again.
    virtual void didFailToSaveSettings(const std::vector<std::pair<std::string, std::string>>& changes) = 0;
    virtual void showWhatIsNew() = 0;
};

// The screen's calls on its presenter. Main queue.
class SettingsViewOutput {
public:
    virtual ~SettingsViewOutput() = default;
    virtual void viewDidLoad() = 0;
    virtual void viewWillAppear() = 0;
    // The table as it stands on screen.
    virtual void viewDidDisappear(const SettingsTable& shown) = 0;
    virtual void didSelectRow(const SettingsViewModel& row) = 0;
    virtual void didCloseAccountInfo(const SettingsViewModel& row) = 0;
    // The row as it was before the toggle.
    virtual bool shouldChangeSwitch(const SettingsViewModel& row) = 0;
    // The row with its new value, already stored by the screen.
    virtual void didChangeSwitch(const SettingsViewModel& row) = 0;
    // A section's header title (localised, upper-cased), none without one.
    virtual std::optional<std::string> headerTitle(int section) const = 0;
    // The footer text of a section, none for a plain line.
    virtual std::optional<std::string> footerText(int section) const = 0;
    virtual SettingsSectionKind sectionKind(int section) const = 0;
};

} // namespace fleet
