#pragma once

#include "Settings/SettingsModule.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace fleet {

class DispatchQueue;
class Localization;
class UserDefaults;

// The settings tab's presenter: builds the table from what the interactor reports, keeps the
// shown one in step, routes taps, keeps the push switch's rules, shows the account-blocking
// notice and its alert, keeps the tab's badge, and saves the changed rows when the screen
// goes away (the only moment settings are saved). Main queue, but for
// `didReceiveNewUserNotifications`, which hops there.
class SettingsPresenter final : public SettingsViewOutput,
                                public SettingsInteractorOutput,
                                public SettingsDetailModuleOutput,
                                public std::enable_shared_from_this<SettingsPresenter> {
public:
    struct Dependencies {
        const Localization* texts = nullptr;
        // Keeps the earliest time of the next blocking alert.
        UserDefaults* defaults = nullptr;
        std::shared_ptr<DispatchQueue> mainQueue;
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
        // The app's name, the title of its alerts.
        std::string displayName;
        bool isWhitelabel = false;
    };

    static constexpr const char* noticeAlertTimeKey = "timeToDisplayBlockNoticeAlert";
    static constexpr std::chrono::seconds noticeAlertPause{28'800};

    explicit SettingsPresenter(Dependencies dependencies);

    void setView(std::weak_ptr<SettingsViewInput> view) { view_ = std::move(view); }
    void setInteractor(std::shared_ptr<SettingsInteractorInput> interactor) { interactor_ = std::move(interactor); }
    void setRouter(std::shared_ptr<SettingsRouterInput> router) { router_ = std::move(router); }

    // SettingsViewOutput
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear(const SettingsTable& shown) override;
    void didSelectRow(const SettingsViewModel& row) override;
    void didCloseAccountInfo(const SettingsViewModel& row) override;
    bool shouldChangeSwitch(const SettingsViewModel& row) override;
    void didChangeSwitch(const SettingsViewModel& row) override;
    std::optional<std::string> headerTitle(int section) const override;
    std::optional<std::string> footerText(int section) const override;
    SettingsSectionKind sectionKind(int section) const override;

    // SettingsInteractorOutput
    void didUpdateSettings(const Settings& settings, bool isNotificationsInHistoryEnabled) override;
    void didUpdateUserNotifications(const std::vector<UserNotification>& notifications) override;
    void didReceiveNewUserNotifications(const std::vector<UserNotification>& notifications) override;
    void didLoadAccountInfo(const AccountInfo& info) override;
    void didChangeNotificationTabVisibility() override;
    void askToRemoveDeviceRegistrations(std::function<void()> then) override;
    void didFailToSaveSettings(const std::vector<std::pair<std::string, std::string>>& changes) override;
    void showWhatIsNew() override;

    // SettingsDetailModuleOutput
    void settingsDetailDidSelect(const SettingsViewModel& row) override;
    void settingsDetailDidFinish(const SettingsViewModel& row) override;

    // The table as last built, with the rows inserted or removed since.
    const std::optional<SettingsTable>& initialViewModel() const { return initialViewModel_; }
    bool isAccountInfoHidden() const { return isAccountInfoHidden_; }

    // The days left before the account is blocked, when the notice applies.
    static std::optional<std::int64_t> blockingDaysLeft(const AccountInfo& info);

private:
    std::string text(std::string_view key) const;
    bool hasRow(std::string_view key) const;
    void removeAccountInfoRow();
    void showBlockingNoticeInProfile(const std::string& notice);
    void updateBadge(bool shown);
    bool hasUnreadOrMultiple() const;

    Dependencies dependencies_;
    std::weak_ptr<SettingsViewInput> view_;
    std::shared_ptr<SettingsInteractorInput> interactor_;
    std::shared_ptr<SettingsRouterInput> router_;
    bool isAccountInfoHidden_ = false;
    std::optional<Settings> currentSettings_;
    std::optional<SettingsTable> initialViewModel_;
};

} // namespace fleet
