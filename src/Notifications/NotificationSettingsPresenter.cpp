/*
 * Translates between the rules screen and its data: taps and appearances become calls on the
 * interactor, router and analytics, and the interactor's answers become calls on the view. The
 * view and the module output are held weakly and locked for each call, so an answer that comes
 * after the screen is gone does nothing to it. No rules are kept here; a row is looked up by index
 * in the interactor's current list, and checked against its size first.
 */
#include "Notifications/NotificationSettingsModule.hpp"

#include "Platform/Localization.hpp"

#include <stdexcept>

namespace fleet {

NotificationSettingsPresenter::NotificationSettingsPresenter(NotificationSettingsPresenterDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
    const auto& d = dependencies_;
    // Checked once on the stored member, since the parameter has been moved from; the other
    // methods use these without null checks.
    if (!d.interactor || !d.router || !d.analytics || !d.texts || !d.features || !d.isAuthorizedNotifications)
        throw std::invalid_argument("NotificationSettingsPresenter needs every dependency");
}

void NotificationSettingsPresenter::viewDidLoad()
{
    if (const auto screen = view())
        screen->setupInitialState();
    // Comes after the view's setup, so that a right reported from here on finds a screen ready for
    // it.
    dependencies_.interactor->observeResource();
}

void NotificationSettingsPresenter::viewWillAppear()
{
    if (const auto screen = view())
        screen->showLoading();
    dependencies_.interactor->loadNotifications();
}

void NotificationSettingsPresenter::didTapClose()
{
    if (const auto output = moduleOutput_.lock())
        output->notificationSettingsDidClose();
    dependencies_.router->close();
}

void NotificationSettingsPresenter::didTapAdd()
{
    dependencies_.analytics->log(AnalyticsPathEvent::path_notifications_new);
    dependencies_.router->openNotificationCreation();
}

void NotificationSettingsPresenter::didSelectNotification(std::size_t row)
{
    // Nothing opens until the account's rights are known to allow it.
    const auto resource = dependencies_.interactor->resource();
    // One bit decides: uacl 0x200001 passes, while 0x1 gives 0 and the tap is ignored.
    if (!resource || (resource->uacl & notificationRulesRight) == 0)
        return;
    const auto& rules = dependencies_.interactor->notifications();
    // The range check must stay first, as the next test already reads rules[row].
    if (row >= rules.size() || !rules[row].isEditableInApp(dependencies_.features()) ||
        !dependencies_.router->canOpenNotificationEditor())
        return;
    if (dependencies_.isAuthorizedNotifications()) {
        dependencies_.router->openNotificationEditor(rules[row]);
        return;
    }
    if (const auto screen = view())
        screen->showEnableNotificationsAlert(dependencies_.texts->text("NEED_TO_ENABLE_NOTIFICATIONS_IN_SETTINGS"),
                                             dependencies_.texts->text("OK"));
}

void NotificationSettingsPresenter::didChangeEnabled(std::size_t row, bool isOn)
{
    dependencies_.analytics->log(AnalyticsPathEvent::path_notifications_switch);
    // The outcome comes back later through didUpdateNotification or didFailToSwitchNotification
    // with the same index.
    dependencies_.interactor->setNotificationEnabled(row, isOn);
}

void NotificationSettingsPresenter::didLoadNotifications(std::vector<UnitNotification> notifications)
{
    if (const auto screen = view()) {
        screen->hideLoading();
        screen->showNotifications(std::move(notifications));
    }
}

void NotificationSettingsPresenter::didLoadNoNotifications()
{
    if (const auto screen = view()) {
        screen->hideLoading();
        screen->showNoNotifications();
    }
}

void NotificationSettingsPresenter::didFailRequest(const NetworkServiceError& error)
{
    // An account without rules loads an empty list; this is a load that did not come.
    const auto& texts = *dependencies_.texts;
    if (const auto screen = view()) {
        screen->hideLoading();
        screen->showLoadFailure(texts.text("NOTIFICATION_RULES_NOT_LOADED") + "\n" + error.localizedDescription(texts));
    }
}

void NotificationSettingsPresenter::didTapRetry()
{
    if (const auto screen = view())
        screen->showLoading();
    // Repeats only the load; the resource observation from viewDidLoad is still in place.
    dependencies_.interactor->loadNotifications();
}

void NotificationSettingsPresenter::didChangeAccessibility(bool isAccessible)
{
    if (const auto screen = view())
        screen->setAccessible(isAccessible);
}

void NotificationSettingsPresenter::didUpdateNotification(std::size_t)
{
    if (const auto screen = view())
        screen->hideLoading();
}

void NotificationSettingsPresenter::didFailToSwitchNotification(std::size_t index, const NetworkServiceError& error)
{
    const auto screen = view();
    if (!screen)
        return;
    screen->hideLoading();
    const auto& rules = dependencies_.interactor->notifications();
    // The list may have been replaced since the tap, so the index is checked again. Flags 0x3
    // contain 0x2 and put the switch back to off; flags 0x1 put it back to on. The error text is
    // shown either way.
    if (index < rules.size())
        screen->setNotificationEnabled(index, (rules[index].flags & notificationDisabledFlag) == 0);
    screen->showError(error.localizedDescription(*dependencies_.texts));
}

} // namespace fleet
