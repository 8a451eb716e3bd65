#pragma once

#include "Base/Signal.hpp"
#include "Platform/ConfigManager.hpp"
#include "Session/MainTabsHandle.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class AppInfo;
class DispatchQueue;
class TabLists;

// What a tab screen's module offers the main tabs. The screen owns its module; the main tab
// presenter holds it weakly, so a module lives exactly as long as its tab.
class TabModuleInput {
public:
    virtual ~TabModuleInput() = default;
};

// The notifications tab's module, as the main tabs use it.
class NotificationsModuleInput : public TabModuleInput {
public:
    // Selects the notification (rule) name in the list.
    virtual void setSelectedType(const std::string& name) = 0;
    virtual void setUnreadIndicator(bool visible) = 0;
    virtual bool isLoadedData() const = 0;
    virtual bool isLoadingData() const = 0;
};

// Presenter to container. Main queue only.
class MainTabViewInput {
public:
    virtual ~MainTabViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual int selectedIndex() const = 0;
    virtual void setSelectedIndex(int index) = 0;
    // Opens the address in the desktop's browser.
    virtual void openOutside(const std::string& url) = 0;
    // Whether the container is the screen the user sees (loaded and not covered).
    virtual bool isShownInWindow() const = 0;
};

// Presenter to router: makes the tab screens and hands them to the container in order.
class MainTabRouterInput {
public:
    virtual ~MainTabRouterInput() = default;
    // Creates the tab screen of the kind, keeps it until the next `configure`, and returns its
    // module.
    virtual std::shared_ptr<TabModuleInput> embed(TabContentType kind) = 0;
    // Gives the container one screen per listed kind, in this order: newly made ones first,
    // then its current ones; screens of kinds not listed are released.
    virtual void configure(const std::vector<TabContentType>& tabs) = 0;
};

// Presenter to interactor.
class MainTabInteractorInput {
public:
    virtual ~MainTabInteractorInput() = default;
    virtual std::vector<TabContentType> tabBarItems() const = 0;
    // The configured custom page, when it is an address.
    virtual std::optional<std::string> customFieldURL() const = 0;
    virtual bool isCustomFieldExternalLink() const = 0;
    virtual void subscribeToUnreadNotifications() = 0;
};

// Interactor to presenter; called on the main queue.
class MainTabInteractorOutput {
public:
    virtual ~MainTabInteractorOutput() = default;
    virtual void updateUnreadIndicator(bool hasUnread) = 0;
    virtual void reloadTabs() = 0;
};

// A received push message to open on the notifications tab.
struct NotificationToOpen {
    std::string name; // the notification (rule) name
};

// The main tabs as other modules drive them.
class MainTabModuleInput {
public:
    virtual ~MainTabModuleInput() = default;
    // Opens the message on the notifications tab; from any thread.
    virtual void openNotification(NotificationToOpen notification) = 0;
    virtual void reloadTabs() = 0;
};

// Decides which tab screens exist and in which order, switches between them, sends the
// custom page outside when it is an external link and opens push messages on the
// notifications tab. Main queue only, except `openNotification`.
class MainTabPresenter final : public MainTabModuleInput,
                               public MainTabInteractorOutput,
                               public MainTabsHandle,
                               public std::enable_shared_from_this<MainTabPresenter> {
public:
    MainTabPresenter(std::weak_ptr<MainTabViewInput> view, std::shared_ptr<MainTabInteractorInput> interactor,
                     std::shared_ptr<MainTabRouterInput> router, std::shared_ptr<DispatchQueue> mainQueue,
                     std::optional<NotificationToOpen> notification = std::nullopt);

    // From the container.
    void viewIsReady();
    bool shouldSelectTab(int index);
    void didShowTab();

    void openNotification(NotificationToOpen notification) override;
    void openNotification(const XJNotification& notification) override;
    void reloadTabs() override;
    void updateUnreadIndicator(bool hasUnread) override;

    // The kinds of the tabs as last configured, in bar order.
    const std::vector<TabContentType>& tabs() const { return tabs_; }
    std::shared_ptr<TabModuleInput> module(TabContentType kind) const;
    const std::optional<NotificationToOpen>& notificationToDisplay() const { return notificationToDisplay_; }

    // Each switch of the shown tab.
    Signal<int> didSwitchTab;

private:
    void openNotificationsTab(const std::string& selectedType);
    void openWaitingNotificationIfShown();

    std::weak_ptr<MainTabViewInput> view_;
    std::shared_ptr<MainTabInteractorInput> interactor_;
    std::shared_ptr<MainTabRouterInput> router_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::optional<NotificationToOpen> notificationToDisplay_;
    std::map<TabContentType, std::weak_ptr<TabModuleInput>> modules_;
    std::vector<TabContentType> tabs_;
};

// Where the unread dot of the notifications tab comes from: the received-push store of the
// signed-in user. `onChange` runs with whether any message is unread, first with the current
// state and then on each change, until the token is released.
class UnreadNotificationsSource {
public:
    virtual ~UnreadNotificationsSource() = default;
    [[nodiscard]] virtual ObservationToken observeUnread(std::function<void(bool hasUnread)> onChange) = 0;
};

// The tab lists of the signed-in user, the configured custom page and the app state's
// tab-order announcements, for the main tab presenter.
class MainTabInteractor final : public MainTabInteractorInput {
public:
    MainTabInteractor(TabLists& lists, const ConfigProvider& config, AppInfo& appInfo,
                      std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<UnreadNotificationsSource> unread);

    void setOutput(std::weak_ptr<MainTabInteractorOutput> output);

    std::vector<TabContentType> tabBarItems() const override;
    std::optional<std::string> customFieldURL() const override;
    bool isCustomFieldExternalLink() const override;
    void subscribeToUnreadNotifications() override;

    // A custom page value that names an address the desktop can open (http or https).
    static std::optional<std::string> webAddress(const std::string& value);

private:
    TabLists& lists_;
    const ConfigProvider& config_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<UnreadNotificationsSource> unread_;
    std::shared_ptr<std::weak_ptr<MainTabInteractorOutput>> output_;
    ObservationToken tabOrderToken_;
    ObservationToken unreadToken_;
};

} // namespace fleet
