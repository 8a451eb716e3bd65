/*
 * Runs the main tabs: the presenter asks the interactor which tabs to show, has the router make
 * the missing screens and steers the container through its view. The interactor reads the tab
 * lists and the custom page's configuration, and passes order changes and the unread state back to
 * the presenter over the main queue. A push message waits in the presenter until the notifications
 * tab can be selected for it. Modules, view and presenter are referred to weakly, so a late
 * callback finds nothing and does no harm.
 */
#include "MainTabModule.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Session/AppInfo.hpp"
#include "Session/TabLists.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace fleet {

namespace {
std::string kindName(TabContentType kind)
{
    return std::string(TabLists::titleKey(kind));
}
} // namespace

MainTabPresenter::MainTabPresenter(std::weak_ptr<MainTabViewInput> view,
                                   std::shared_ptr<MainTabInteractorInput> interactor,
                                   std::shared_ptr<MainTabRouterInput> router, std::shared_ptr<DispatchQueue> mainQueue,
                                   std::optional<NotificationToOpen> notification)
    : view_(std::move(view)), interactor_(std::move(interactor)), router_(std::move(router)),
      mainQueue_(std::move(mainQueue)), notificationToDisplay_(std::move(notification))
{
}

void MainTabPresenter::viewIsReady()
{
    if (auto view = view_.lock())
        view->setupInitialState();
    reloadTabs();
    interactor_->subscribeToUnreadNotifications();
    // This follows `reloadTabs` because opening the message looks for the notifications tab in
    // `tabs_`, which is empty until then.
    if (notificationToDisplay_)
        openNotificationsTab(notificationToDisplay_->name);
}

void MainTabPresenter::reloadTabs()
{
    const auto tabs = interactor_->tabBarItems();
    for (const auto kind : tabs) {
        // A kind seen for the first time gets an empty entry here, which looks the same as a
        // module whose screen is gone; both lead to `embed`.
        auto& module = modules_[kind];
        if (module.lock()) {
            spdlog::debug("Router not embed module for tab bar item {}", kindName(kind));
            continue;
        }
        // Only a weak reference is stored. The router keeps the new screen, and with it the
        // module, until `configure` below hands it over, so the two calls belong together.
        module = router_->embed(kind);
    }
    // Set before `configure`, so that a container asking `shouldSelectTab` while it is rebuilt is
    // answered from the new order.
    tabs_ = tabs;
    router_->configure(tabs);
}

bool MainTabPresenter::shouldSelectTab(int index)
{
    // An index outside the known tabs is not vetoed, and the check keeps the lookup below within
    // bounds.
    if (index < 0 || index >= static_cast<int>(tabs_.size()))
        return true;
    if (tabs_[index] != TabContentType::customField)
        return true;
    if (!interactor_->isCustomFieldExternalLink())
        return true;
    // An external custom page opens in the browser; the tab shown stays selected.
    if (auto url = interactor_->customFieldURL())
        if (auto view = view_.lock())
            view->openOutside(*url);
    return false;
}

void MainTabPresenter::didShowTab()
{
    if (auto view = view_.lock())
        didSwitchTab.emit(view->selectedIndex());
}

std::shared_ptr<TabModuleInput> MainTabPresenter::module(TabContentType kind) const
{
    auto found = modules_.find(kind);
    return found == modules_.end() ? nullptr : found->second.lock();
}

void MainTabPresenter::openNotification(NotificationToOpen notification)
{
    // The queued work holds the presenter weakly, so it neither prolongs its life nor runs after
    // its end. A message that arrives while another waits replaces it.
    auto open = [weak = weak_from_this(), notification = std::move(notification)]() mutable {
        auto self = weak.lock();
        if (!self)
            return;
        self->notificationToDisplay_ = std::move(notification);
        self->openWaitingNotificationIfShown();
    };
    // A caller already on the main queue sees the effect before this returns; other threads only
    // queue it, since the presenter's state belongs to the main queue.
    if (mainQueue_->isCurrent())
        open();
    else
        mainQueue_->async(std::move(open));
}

void MainTabPresenter::openNotification(const XJNotification& notification)
{
    openNotification(NotificationToOpen{notification.name});
}

void MainTabPresenter::openWaitingNotificationIfShown()
{
    auto view = view_.lock();
    if (!view || !view->isShownInWindow() || !notificationToDisplay_)
        return;
    openNotificationsTab(notificationToDisplay_->name);
}

void MainTabPresenter::openNotificationsTab(const std::string& selectedType)
{
    const auto found = std::find(tabs_.begin(), tabs_.end(), TabContentType::notifications);
    if (found == tabs_.end())
        return; // kept until the notifications tab is shown again
    // The position in `tabs_` doubles as the container's index, which holds because `configure`
    // received the same list.
    if (auto view = view_.lock())
        view->setSelectedIndex(static_cast<int>(found - tabs_.begin()));
    if (auto notifications = std::dynamic_pointer_cast<NotificationsModuleInput>(module(TabContentType::notifications)))
        notifications->setSelectedType(selectedType);
    // Must stay last: `selectedType` refers to the name inside `notificationToDisplay_`, so an
    // earlier reset would leave it dangling.
    notificationToDisplay_.reset();
}

void MainTabPresenter::updateUnreadIndicator(bool hasUnread)
{
    // A module that was never made or is already gone gives null here, and the update is dropped.
    auto notifications = std::dynamic_pointer_cast<NotificationsModuleInput>(module(TabContentType::notifications));
    if (!notifications)
        return;
    // While the list makes its first load it shows its own state; a dot would only flicker.
    if (!notifications->isLoadedData() && notifications->isLoadingData() && hasUnread)
        return;
    notifications->setUnreadIndicator(hasUnread);
}

MainTabInteractor::MainTabInteractor(TabLists& lists, const ConfigProvider& config, AppInfo& appInfo,
                                     std::shared_ptr<DispatchQueue> mainQueue,
                                     std::shared_ptr<UnreadNotificationsSource> unread)
    : lists_(lists), config_(config), mainQueue_(std::move(mainQueue)), unread_(std::move(unread)),
      output_(std::make_shared<std::weak_ptr<MainTabInteractorOutput>>())
{
    // The callback holds the shared slot weakly instead of the presenter itself. An output given
    // later through `setOutput` is therefore found, and the two locks stop the call once the
    // interactor or the presenter is gone.
    tabOrderToken_ = appInfo.didChangeTabBarOrder.connect(
        [queue = mainQueue_, output = std::weak_ptr<std::weak_ptr<MainTabInteractorOutput>>(output_)] {
            queue->async([output] {
                if (auto slot = output.lock())
                    if (auto presenter = slot->lock())
                        presenter->reloadTabs();
            });
        });
}

void MainTabInteractor::setOutput(std::weak_ptr<MainTabInteractorOutput> output)
{
    *output_ = std::move(output);
}

std::vector<TabContentType> MainTabInteractor::tabBarItems() const
{
    return lists_.tabBarItems();
}

std::optional<std::string> MainTabInteractor::webAddress(const std::string& value)
{
    const auto lower = [&] {
        std::string text = value.substr(0, 8);
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }();
    const bool web = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
    if (!web || value.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    // The prefix test ensures that the first "//" is the one after the scheme. An empty rest or
    // one that starts with a slash has no host.
    const auto host = value.substr(value.find("//") + 2);
    if (host.empty() || host.front() == '/')
        return std::nullopt;
    return value;
}

std::optional<std::string> MainTabInteractor::customFieldURL() const
{
    const auto custom = config_.customFieldConfiguration();
    if (!custom)
        return std::nullopt;
    return webAddress(custom->value);
}

bool MainTabInteractor::isCustomFieldExternalLink() const
{
    const auto custom = config_.customFieldConfiguration();
    return custom && custom->isExternalLink;
}

void MainTabInteractor::subscribeToUnreadNotifications()
{
    if (!unread_)
        return;
    // Storing the new token replaces an earlier one, so subscribing again does not leave two
    // observations running.
    unreadToken_ = unread_->observeUnread(
        [queue = mainQueue_, output = std::weak_ptr<std::weak_ptr<MainTabInteractorOutput>>(output_)](bool hasUnread) {
            queue->async([output, hasUnread] {
                if (auto slot = output.lock())
                    if (auto presenter = slot->lock())
                        presenter->updateUnreadIndicator(hasUnread);
            });
        });
}

} // namespace fleet
