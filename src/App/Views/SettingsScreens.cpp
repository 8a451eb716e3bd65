/*
 * Builds the settings tab and the message screens and carries out the navigation they ask for.
 * makeTab joins the settings screen, presenter, interactor and SettingsRouter; the router then
 * calls the shell's routes, opens menus, alerts and desktop links, or pushes a screen from
 * makeMessages. That screen shows either one message or the whole list and closes through its own
 * MessagesRouter. Both routers hold SettingsScreens weakly and lock it at each call, so a request
 * that comes after it is gone does nothing.
 */
#include "SettingsScreens.hpp"

#include "App/AppServices.hpp"
#include "App/SettingsInteractor.hpp"
#include "App/Views/SwipableTabBar.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/AlertViewController.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "History/DstTimeFacade.hpp"
#include "Platform/BundleInfo.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtText.hpp"
#include "Platform/SchemeHandlers.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/LoginManager.hpp"
#include "Session/Session.hpp"
#include "Settings/SettingsDetail.hpp"
#include "Settings/SettingsPresenter.hpp"
#include "Settings/SettingsRoutes.hpp"
#include "Settings/UserInfoMessages.hpp"
#include "Settings/Views/SettingsViewController.hpp"
#include "Settings/Views/UserInfoMessagesViewController.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <cstdlib>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// The tab's handle: with it a reload of the tabs keeps this screen.
class SettingsTabModule final : public TabModuleInput {
public:
    explicit SettingsTabModule(std::shared_ptr<SettingsPresenter> presenter) : presenter_(std::move(presenter)) {}

private:
    std::shared_ptr<SettingsPresenter> presenter_;
};

// Returns at once, without waiting for an answer: open() shows the box and goes back to the event
// loop. The box therefore lives on the heap and deletes itself when closed.
void showMessage(QWidget* parent, const QString& title, const QString& message, const QString& button,
                 const QString& name)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, parent);
    // Otherwise Qt guesses the format from the text, and a message holding <b> would be drawn as
    // markup instead of as typed.
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Ok)->setText(button);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The settings presenter and the feedback mail both take the name from here, so they agree even
// when the bundle has none.
std::string displayName()
{
    return BundleInfo::main().displayName().value_or("Nexolt Fleet");
}

class MessagesRouter final : public UserInfoMessagesRouterInput {
public:
    MessagesRouter(std::weak_ptr<SettingsScreens> screens, std::weak_ptr<ViewController> screen)
        : screens_(std::move(screens)), screen_(std::move(screen))
    {
    }
    void close(bool toMainTabs) override
    {
        auto screens = screens_.lock();
        auto navigation = screens ? screens->navigation() : nullptr;
        // Only the screen on top may close itself. A second close, or one that comes after another
        // screen was pushed over it, would otherwise pop the wrong screen.
        if (!navigation || navigation->topViewController() != screen_.lock())
            return;
        if (!toMainTabs) {
            navigation->popViewController(true);
            return;
        }
        // Back to the tabs, past the screens over them.
        const auto tabs = screens->mainTabs();
        // With tabs, list and message on the stack, message and then list are popped and the loop
        // stops at the tabs. The size check keeps the root when the tabs are missing from the
        // stack.
        while (navigation->topViewController() && navigation->topViewController() != tabs &&
               navigation->viewControllers().size() > 1)
            navigation->popViewController(false);
    }
    void openMessage(const UserNotification& message) override
    {
        auto screens = screens_.lock();
        auto navigation = screens ? screens->navigation() : nullptr;
        // Pushed over the list, so that closing the message by one step comes back to it.
        if (navigation)
            navigation->pushViewController(screens->makeMessages(message), true);
    }

private:
    std::weak_ptr<SettingsScreens> screens_;
    std::weak_ptr<ViewController> screen_;
};

// Stateless apart from the weak pointer. The routes are optional functions supplied by the shell,
// and a request whose route is unset is ignored.
class SettingsRouter final : public SettingsRouterInput {
public:
    explicit SettingsRouter(std::weak_ptr<SettingsScreens> screens) : screens_(std::move(screens)) {}

    void openChangeAccount() override
    {
        if (auto screens = screens_.lock(); screens && screens->routes().openAccount)
            screens->routes().openAccount();
    }
    void openNavigationMenu() override
    {
        if (auto screens = screens_.lock(); screens && screens->routes().openTabEditor)
            screens->routes().openTabEditor();
    }
    void openInfoMessages() override
    {
        auto screens = screens_.lock();
        // No message given means the list of all of them.
        if (auto navigation = screens ? screens->navigation() : nullptr)
            navigation->pushViewController(screens->makeMessages(std::nullopt), true);
    }
    void openSettingsDetail(const SettingsViewModel& row, std::weak_ptr<SettingsDetailModuleOutput> output) override
    {
        auto screens = screens_.lock();
        auto screen = screens ? screens->screen() : nullptr;
        if (!screen)
            return;
        // At desktop width the choice list is a menu where the row was asked for; its one
        // choice is the list's last.
        auto list = std::make_shared<SettingsDetailPresenter>(row, std::move(output));
        std::vector<ChoiceRow> choices;
        const auto checked = list->checkedIndex();
        for (std::size_t index = 0; index < list->count(); ++index) {
            ChoiceRow choice;
            choice.title = QString::fromStdString(list->value(index));
            choice.isChecked = checked == index;
            // Each row's action shares ownership of the list presenter, which is how it survives
            // this method: nothing else here holds it while the menu is open. The index is copied,
            // so each row keeps its own.
            choice.action = [list, index] {
                list->select(index);
                list->finish({});
            };
            choices.push_back(std::move(choice));
        }
        if (auto sheet =
                ActionSheetViewController::showChoices(*screen, screens->services().texts(), std::move(choices),
                                                       std::nullopt, QString::fromStdString(row.title)))
            sheet->view()->setAccessibleName(QString::fromStdString(row.title));
    }
    void openFAQ() override
    {
        if (auto screens = screens_.lock(); screens && screens->routes().openQuestionsAndAnswers)
            screens->routes().openQuestionsAndAnswers();
    }
    void openFeedbackMail(const User& user) override
    {
        auto screens = screens_.lock();
        if (!screens)
            return;
        const auto& texts = screens->services().texts();
        // Null when the settings screen is gone; the message box then opens as a window of its
        // own.
        QWidget* parent = screens->screen() ? screens->screen()->view() : nullptr;
        // Checked before the mail is put together, so that a desktop without a mail program gets
        // its own message. The alert further down covers the other case, where a handler exists
        // but opening the address fails.
        if (!SchemeHandlers::fromProcessEnvironment().hasHandler("mailto")) {
            showMessage(parent, text(texts, "NO_EMAIL_FOUND_TITLE"), text(texts, "NO_EMAIL_FOUND"), text(texts, "Ok"),
                        QStringLiteral("noMailAlert"));
            return;
        }
        const auto mail =
            feedbackMail(screens->services().config().feedbackEmail(), displayName(), LoginManager::systemVersion(),
                         screens->services().options().appVersion, user.name);
        if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(mailtoAddress(mail)))))
            showMessage(parent, text(texts, "ERROR"), text(texts, "CANT_SEND_EMAIL"), text(texts, "Ok"),
                        QStringLiteral("mailFailedAlert"));
    }
    void openHelp() override
    {
        auto screens = screens_.lock();
        if (!screens)
            return;
        const auto languages =
            AppServices::preferredLanguages([](const std::string& name) -> std::optional<std::string> {
                if (const char* value = std::getenv(name.c_str()))
                    return std::string(value);
                return std::nullopt;
            });
        const QUrl address(QString::fromStdString(userGuideAddress(screens->services().config().helpUrl(), languages)));
        // An address without a scheme can still be a valid relative QUrl: help/en passes isValid
        // but names nothing the desktop could open, so both tests are needed.
        if (address.isValid() && !address.scheme().isEmpty())
            QDesktopServices::openUrl(address);
    }
    void openWhatIsNew() override
    {
        if (auto screens = screens_.lock(); screens && screens->routes().openWhatIsNew)
            screens->routes().openWhatIsNew();
    }
    void showAlert(const std::string& title, const std::string& message) override
    {
        auto screens = screens_.lock();
        auto tabs = screens ? screens->mainTabs() : nullptr;
        // The box needs the tabs' view as its parent; while that isn't loaded, the notice is
        // dropped rather than kept for later.
        if (!tabs || !tabs->isViewLoaded())
            return;
        showMessage(tabs->view(), QString::fromStdString(title), QString::fromStdString(message),
                    text(screens->services().texts(), "OK"), QStringLiteral("accountNoticeAlert"));
    }
    void showUserNotificationsAlert(const std::vector<UserNotification>& notifications) override
    {
        auto screens = screens_.lock();
        auto tabs = screens ? screens->mainTabs() : nullptr;
        auto navigation = screens ? screens->navigation() : nullptr;
        auto top = navigation ? navigation->topViewController() : nullptr;
        // The check for an empty list has to come before front() below.
        if (!tabs || !top || notifications.empty())
            return;
        const auto& texts = screens->services().texts();
        const auto& first = notifications.front();
        // Stays unset for a message without text, so the alert shows its header alone. If the
        // markup can't be stripped, the text is shown as it came.
        std::optional<QString> body;
        if (!first.body().empty())
            body = QString::fromStdString(htmlStrippedText(first.body()).value_or(first.body()));
        auto alert = std::make_shared<AlertViewController>(QString::fromStdString(first.header), body);
        // The alert stores the button's action, so a strong pointer to the alert inside that
        // action would keep it alive for good.
        std::weak_ptr<AlertViewController> weakAlert = alert;
        // One notification gives READ and opens that message; three give SHOW_ALL and open the
        // list. The vector is captured by copy because the caller's reference may be gone by the
        // time the button is pressed.
        alert->setButton(text(texts, notifications.size() == 1 ? "READ" : "SHOW_ALL"), [weakScreens = screens_,
                                                                                        weakAlert, notifications] {
            // Hidden first, so the alert goes away whichever of the returns below is taken.
            if (auto shown = weakAlert.lock())
                shown->hideAlert();
            auto screens = weakScreens.lock();
            auto navigation = screens ? screens->navigation() : nullptr;
            auto tabs = screens ? screens->mainTabs() : nullptr;
            if (!navigation || !tabs)
                return;
            // The messages on top already: the alert only closes.
            if (std::dynamic_pointer_cast<UserInfoMessagesViewController>(navigation->topViewController()))
                return;
            // The settings tab is chosen before the push, so closing the messages ends there. If
            // there is no such tab, the messages open over the current one.
            const auto& shownTabs = tabs->tabScreens();
            for (std::size_t i = 0; i < shownTabs.size(); ++i)
                if (shownTabs[i].kind == TabContentType::settings) {
                    tabs->tabSelected(static_cast<int>(i));
                    break;
                }
            navigation->pushViewController(
                screens->makeMessages(notifications.size() == 1 ? std::optional(notifications.front()) : std::nullopt),
                true);
        });
        alert->setButton(text(texts, "OK"));
        top->present(alert);
    }
    void setSettingsTabBadge(bool shown) override
    {
        auto screens = screens_.lock();
        if (auto tabs = screens ? screens->mainTabs() : nullptr)
            tabs->setTabBadgeVisible(TabContentType::settings, shown);
    }

private:
    std::weak_ptr<SettingsScreens> screens_;
};

} // namespace

SettingsScreens::SettingsScreens(AppServices& services,
                                 std::function<std::shared_ptr<NavigationController>()> navigation,
                                 std::function<std::shared_ptr<MainTabViewController>()> mainTabs, Routes routes)
    : services_(services), navigation_(std::move(navigation)), mainTabs_(std::move(mainTabs)),
      routes_(std::move(routes))
{
}

TabScreen SettingsScreens::makeTab(TabContentType kind, TabBarItem item)
{
    auto screen = std::make_shared<SettingsViewController>(services_.texts());
    SettingsPresenter::Dependencies dependencies;
    dependencies.texts = &services_.texts();
    // The presenter is given plain pointers to the texts and the defaults, so the services have to
    // outlive it.
    dependencies.defaults = &services_.userDefaults();
    dependencies.mainQueue = services_.mainQueue();
    dependencies.displayName = displayName();
    dependencies.isWhitelabel = services_.config().isWhitelabel();
    auto presenter = std::make_shared<SettingsPresenter>(dependencies);
    // Tells the interactor which optional routes the shell has set, by the same test the router
    // makes before it calls them.
    auto interactor = services_.makeSettingsInteractor(static_cast<bool>(routes_.openWhatIsNew),
                                                       static_cast<bool>(routes_.openQuestionsAndAnswers));
    interactor->setOutput(presenter);
    presenter->setInteractor(interactor);
    presenter->setRouter(std::make_shared<SettingsRouter>(weak_from_this()));
    presenter->setView(screen->weakAs<SettingsViewInput>());
    // Comes after the presenter has its interactor, router and view, so the screen can't call into
    // one that is half connected.
    screen->setOutput(presenter);
    // Has to be stored before the move into the tab below, which leaves the local pointer empty.
    // It is a weak pointer: the tab owns the screen.
    screen_ = screen;

    TabScreen tab;
    tab.kind = kind;
    tab.item = std::move(item);
    tab.controller = std::move(screen);
    tab.module = std::make_shared<SettingsTabModule>(std::move(presenter));
    return tab;
}

// A given message makes a detail screen, none makes the list. Whether there is one is read here at
// the start, before the message is moved into the presenter.
std::shared_ptr<ViewController> SettingsScreens::makeMessages(std::optional<UserNotification> message)
{
    auto& texts = services_.texts();
    auto screen = std::make_shared<UserInfoMessagesViewController>(texts, message.has_value());
    // Text that can't be stripped becomes empty here, unlike in the alert, which falls back to the
    // raw text.
    auto formatter = std::make_shared<UserNotificationFormatter>(
        texts, [](const std::string& html) { return htmlStrippedText(html).value_or(std::string()); });
    auto* session = &services_.session();
    auto dst = services_.dstTimeFacade();
    // A function rather than a fixed value, so each call gets the present server time and zone
    // offset. It captures the session and the daylight-saving facade, not this object, and the
    // session has to outlive it.
    auto clock = [session, dst] {
        NotificationClock clock;
        clock.serverTime = session->serverTimeNow();
        clock.gmtOffset = session->timeZoneOffset();
        // Without a facade, dstOffset keeps whatever NotificationClock starts with.
        if (dst)
            clock.dstOffset = [dst](double time) { return dst->dstOffset(time); };
        return clock;
    };
    auto presenter = std::make_shared<UserInfoMessagesPresenter>(texts, formatter, clock, std::move(message));
    // The detail screen already has its message, so it gets no interactor and leaves the storage
    // alone.
    if (!presenter->isDetail()) {
        // With nobody signed in, the interactor is created with user id 0.
        const auto user = session->user();
        auto interactor = std::make_shared<UserInfoMessagesInteractor>(services_.dataStorage(), services_.pushStorage(),
                                                                       services_.mainQueue(), user ? user->id : 0);
        interactor->setOutput(presenter);
        presenter->setInteractor(std::move(interactor));
    }
    // The router is told which screen it serves, so that its close can check that this very screen
    // is on top.
    presenter->setRouter(std::make_shared<MessagesRouter>(weak_from_this(), screen));
    presenter->setView(screen->weakAs<UserInfoMessagesViewInput>());
    screen->setOutput(presenter);
    return screen;
}

void SettingsScreens::leave()
{
    // Before makeTab has run, or once the tab has released the screen, there is nothing to leave.
    if (auto screen = screen_.lock())
        screen->leave();
}

} // namespace fleet
