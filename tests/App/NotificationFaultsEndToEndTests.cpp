// The notifications and their rules where the server's data or answers are odd, against the
// simulated fleet server, driven through the window as a user would: a message of a megabyte
// with links and numbers, a sign-in as another user while the first messages load, a rules
// load that fails, and a rule whose unit the store cannot resolve.
#include "AppEndToEndFixture.hpp"
#include "WindowInput.hpp"

#include "Commons/Views/LoadFailureView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/Views/EditNotificationCells.hpp"
#include "Notifications/Views/EditNotificationViewController.hpp"
#include "Notifications/Views/MessageLinks.hpp"
#include "Notifications/Views/NotificationDetailsViewController.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Notifications/Views/NotificationsItemsListViewController.hpp"
#include "Notifications/Views/NotificationsListView.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Session/AppInfo.hpp"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTextBlock>
#include <QTextBrowser>

namespace fleet::test {
namespace {

class NotificationFaultsEndToEndTest : public AppEndToEndTest {
protected:
    // The screen of that type on top, held weakly, once `ready` holds of it.
    template <class Screen>
    std::weak_ptr<Screen> waitForTop(const std::function<bool(Screen&)>& ready = {}, int ms = longWait)
    {
        std::weak_ptr<Screen> found;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto screen = std::dynamic_pointer_cast<Screen>(top());
                found = screen;
                return screen && (!ready || ready(*screen));
            },
            ms))
            << typeid(Screen).name() << " is not on top";
        return found;
    }
    // The notifications tab by its button.
    std::weak_ptr<NotificationsViewController> openNotificationsTab()
    {
        if (!openTab(TabContentType::notifications))
            return {};
        return tabAs<NotificationsViewController>(TabContentType::notifications);
    }
    // The rules screen by the notifications tab's header button.
    std::weak_ptr<NotificationSettingsViewController> openRules()
    {
        const auto opened = openNotificationsTab();
        const auto tab = [&] { return opened.lock(); };
        if (!tab())
            return {};
        // The header shows once the first messages are in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tab() && reachable(tab()->headerView->notificationSettingsButton); },
                                    longWait));
        EXPECT_TRUE(click(tab()->headerView->notificationSettingsButton));
        return waitForTop<NotificationSettingsViewController>(
            [](auto& rules) { return !rules.loadingView->isVisible(); });
    }
    // Has the server raise a message of the rule about the unit now, with this text.
    void raise(int rule, std::int64_t unit, const std::string& text)
    {
        // As JSON: a form body of this size the server refuses.
        ASSERT_TRUE(control("/sim/notify", Json{{"rule", rule}, {"unit", unit}, {"text", text}}.dump()));
    }
    static const std::vector<NotificationInfo>& rows(const NotificationsViewController& tab)
    {
        static const std::vector<NotificationInfo> none;
        return tab.tableView->list() ? *tab.tableView->list() : none;
    }
    // A click on the list's row, at its middle.
    static bool clickRow(NotificationsViewController& tab, int row)
    {
        auto* list = tab.tableView.data();
        const auto index = list->model()->index(row, 0);
        list->scrollTo(index);
        return click(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
    // The params of every call of the operation the app sent, alone or in a batch, in order.
    std::vector<Json> calls(const std::string& op)
    {
        const auto logged = simControl("GET", "/sim/requests?op=" + op);
        std::vector<Json> found;
        if (logged && logged->contains("requests"))
            for (const auto& params : (*logged)["requests"])
                found.push_back(params);
        return found;
    }
};

// The addresses of the document's links, in order.
std::vector<QString> anchorsOf(const QTextDocument& document)
{
    std::vector<QString> found;
    for (auto& [shown, href] : messageLinks(document))
        found.push_back(href);
    return found;
}

TEST_F(NotificationFaultsEndToEndTest, AMessageOfAMegabyteWithLinksAndNumbersOpensItsDetails)
{
    signIn();
    auto tab = openNotificationsTab();
    ASSERT_TRUE(tab.lock());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*tab.lock()).size() == 200; }, longWait));

    // A rule's template can make any text: here a long address, then a megabyte of sentences
    // with a number and an address each, stored as it came.
    const std::string address = "https://fleet.example/" + std::string(40000, 'a');
    std::string text = address + " ";
    std::size_t sentences = 0;
    for (int i = 0; text.size() < 1000000; ++i, ++sentences)
        text += "Call +44 20 7946 " + std::to_string(1000 + i % 9000) +
                " or see https://fleet.example/track?id=" + std::to_string(i) + ". ";
    raise(1, 3004, text);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !rows(*tab.lock()).empty() && rows(*tab.lock())[0].text == text; }, longWait))
        << "the polled message did not reach the top of the list";

    ASSERT_TRUE(clickRow(*tab.lock(), 0));
    auto details = waitForTop<NotificationDetailsViewController>();
    ASSERT_TRUE(details.lock());
    settle();
    QPointer<QTextBrowser> message = details.lock()->messageLabel.data();
    ASSERT_TRUE(message);
    // The lowered panel's three lines show the text's start with its links, and it may rise.
    const auto lowered = anchorsOf(*message->document());
    ASSERT_EQ(lowered.size(), 1u);
    EXPECT_EQ(lowered[0], QString::fromStdString(address));
    EXPECT_TRUE(details.lock()->canExpand());
    activate();
    shoot("notification-details-megabyte-1280x800.png", {1280, 800});

    // Raised, it comes to hold all of it, link after link, while the window goes on answering.
    ASSERT_TRUE(press(Qt::Key_PageUp));
    ASSERT_TRUE(QTest::qWaitFor([&] { return details.lock() && !details.lock()->isMoving(); }, 10000));
    EXPECT_TRUE(details.lock()->isDescriptionOnTop());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return message && message->document()->characterCount() >= static_cast<int>(text.size()); }, longWait))
        << "the raised panel did not come to hold the whole text";
    const auto raised = anchorsOf(*message->document());
    ASSERT_EQ(raised.size(), 1 + 2 * sentences) << "the address, then one number and one link a sentence";
    EXPECT_EQ(raised[0], QString::fromStdString(address));
    EXPECT_EQ(raised[1], QStringLiteral("tel:+442079461000"));
    EXPECT_EQ(raised[2], QStringLiteral("https://fleet.example/track?id=0"));
    EXPECT_EQ(raised.back().left(31), QStringLiteral("https://fleet.example/track?id="));
    shoot("notification-details-megabyte-raised-1280x800.png", {1280, 800});
}

TEST_F(NotificationFaultsEndToEndTest, ASignInAsAnotherUserWhileTheFirstMessagesLoadEndsWithThatUsersOnly)
{
    signIn();
    const std::int64_t first = services->session().user()->id;
    const std::weak_ptr<MainTabViewController> tabs = mainTabs();
    // The first user's first messages are slow to come; meanwhile the session ends, the server
    // refuses its renewal, and on the sign-in page over the same tabs another user signs in.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "messages/load_last", "kind": "slow", "delayMs": 15000, "count": 1})"));
    QElapsedTimer slowSince;
    slowSince.start();
    ASSERT_TRUE(openNotificationsTab().lock());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls("messages/load_last").empty(); }, longWait))
        << "the first load did not start";
    ASSERT_TRUE(control("/sim/fault", R"({"op": "token/login", "kind": "error", "code": 8, "count": 1})"));
    ASSERT_TRUE(control("/sim/expire"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn() && webSignIn()->webView->isVisible(); }, longWait))
        << "the sign-in page did not open";
    submitSignInPage("nolist", "nolist");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return services->session().user() && services->session().user()->name == "nolist"; }, longWait));
    const std::int64_t second = services->session().user()->id;
    ASSERT_NE(first, second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs() && top() == mainTabs(); }, longWait));
    EXPECT_EQ(mainTabs(), tabs.lock()) << "the same tabs take the next user";
    settle();
    activate();

    // Both loads ended (the first one's reply comes after the sign-in, however it reads): the
    // list holds the second user's messages, and only those.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return services->appInfo().lastNotificationsLoadTime(second).has_value(); }, longWait))
        << "the second user's load did not end";
    QTest::qWait(std::max<qint64>(0, 16000 - slowSince.elapsed()));
    auto tab = openNotificationsTab();
    ASSERT_TRUE(tab.lock());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows(*tab.lock()).empty(); }, longWait)) << "the list stayed empty";
    QTest::qWait(1500); // a late delivery of the first user's list would come now
    std::size_t others = 0;
    for (const auto& row : rows(*tab.lock()))
        others += row.notification.userId != second ? 1 : 0;
    EXPECT_EQ(others, 0u) << "of " << rows(*tab.lock()).size() << " rows";
    // And the list follows that user's messages: a new one of the poll shows at its top.
    raise(2, 3005, "A message for the second user");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !rows(*tab.lock()).empty() && rows(*tab.lock())[0].text == "A message for the second user"; },
        20000))
        << "the list does not follow the signed-in user's messages";
    for (const auto& row : rows(*tab.lock()))
        EXPECT_EQ(row.notification.userId, second);
}

// Every character the screen's labels show is in the font they are drawn with.
void expectDrawable(const QWidget& screen)
{
    for (auto* label : screen.findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        const QFontMetrics metrics(label->font());
        const QString shown = label->text();
        for (auto at = shown.begin(); at != shown.end(); ++at) {
            char32_t point = at->unicode();
            if (at->isHighSurrogate() && at + 1 != shown.end()) {
                const QChar high = *at;
                point = QChar::surrogateToUcs4(high, *(++at));
            }
            EXPECT_TRUE(point < 0x20 || metrics.inFontUcs4(point))
                << "U+" << std::hex << static_cast<unsigned>(point) << " of \"" << shown.toStdString()
                << "\" is not in " << label->font().family().toStdString();
        }
    }
}

TEST_F(NotificationFaultsEndToEndTest, AFailedRulesLoadSaysSoAndLoadsAgainOnTryAgain)
{
    signIn();
    auto tab = openNotificationsTab();
    ASSERT_TRUE(tab.lock());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*tab.lock()).size() == 200; }, longWait));
    settle();
    // Every search of the account's items fails while the rules screen opens.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "core/search_items", "kind": "fail", "status": 500, "count": -1})"));
    ASSERT_TRUE(click(tab.lock()->headerView->notificationSettingsButton));
    tab.reset();
    auto rules = waitForTop<NotificationSettingsViewController>(
        [](auto& screen) { return !screen.loadingView->isVisible() && screen.loadFailureView->isVisible(); });
    ASSERT_TRUE(rules.lock()) << "the failed load shows nothing";
    QPointer<LoadFailureView> failure = rules.lock()->loadFailureView.data();
    EXPECT_TRUE(failure->messageLabel->text().startsWith(
        QString::fromStdString(services->texts().text("NOTIFICATION_RULES_NOT_LOADED"))))
        << failure->messageLabel->text().toStdString();
    EXPECT_FALSE(rules.lock()->emptyLabel->isVisible()) << "a failure is not an account without rules";
    EXPECT_TRUE(failure->retryButton->hasFocus());
    shoot("notification-rules-failed-1280x800.png", {1280, 800});

    // The server answers again: "Try again" lists the rules.
    ASSERT_TRUE(simControl("DELETE", "/sim/fault"));
    ASSERT_TRUE(click(failure->retryButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rules.lock() && rules.lock()->notifications().size() == 3 && !rules.lock()->loadingView->isVisible();
        },
        longWait));
    EXPECT_FALSE(failure->isVisible());
    settle();
    shoot("notification-rules-loaded-1280x800.png", {1280, 800});
    // The rows' parameter lines (a geofence's name and its range between them) draw no box.
    expectDrawable(*rules.lock()->view());
}

TEST_F(NotificationFaultsEndToEndTest, AUnitTheStoreCannotResolveIsTakenOffARule)
{
    signIn();
    auto rules = openRules();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules.lock() && rules.lock()->notifications().size() == 3; }, longWait));
    // The geofence rule also watches a unit of another account, found nowhere: "#4999".
    QPointer<QWidget> rule = waitForName(QStringLiteral("Geofence exit"), 10000, rules.lock()->view());
    ASSERT_TRUE(rule);
    rules.reset();
    ASSERT_TRUE(click(rule));
    const auto unitsLine = [](const EditNotificationViewController& editor) {
        auto* cell = dynamic_cast<PushNotificationTableViewCell*>(editor.cell({1, 0}));
        return cell ? cell->subtitleLabel->text() : QString();
    };
    auto editor = waitForTop<EditNotificationViewController>(
        [&](auto& screen) { return unitsLine(screen).endsWith(QStringLiteral("#4999")); });
    ASSERT_TRUE(editor.lock());
    settle();
    ASSERT_TRUE(click(editor.lock()->cell({1, 0})));

    // The units step lists it, chosen; a click takes it off, Escape hands the choice back.
    auto step = waitForTop<NotificationsItemsListViewController>(
        [](auto& screen) { return !screen.rows()->empty() && !screen.loadingView->isVisible(); });
    ASSERT_TRUE(step.lock());
    settle();
    QPointer<QWidget> unresolved = waitForName(QStringLiteral("#4999"), 10000, step.lock()->view());
    ASSERT_TRUE(unresolved) << "the step does not list the unit found nowhere";
    const auto chosen = [&] {
        for (const auto& row : *step.lock()->rows())
            if (row.item.id == 4999)
                return row.isSelected;
        return false;
    };
    EXPECT_TRUE(chosen());
    shoot("notification-rule-unresolved-unit-1280x800.png", {1280, 800});
    ASSERT_TRUE(click(unresolved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen(); }, 5000));
    step.reset();
    ASSERT_TRUE(press(Qt::Key_Escape));
    editor = waitForTop<EditNotificationViewController>();
    ASSERT_TRUE(editor.lock());
    settle();
    EXPECT_FALSE(unitsLine(*editor.lock()).contains(QStringLiteral("#4999")))
        << unitsLine(*editor.lock()).toStdString();

    // Saved, the rule goes without it.
    QPointer<QWidget> save =
        findByName(QString::fromStdString(services->texts().text("A11Y_SAVE")), editor.lock()->view());
    ASSERT_TRUE(save);
    editor.reset();
    ASSERT_TRUE(click(save));
    std::optional<Json> sent;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& params : calls("resource/update_notification"))
                if (params.value("callMode", "") == "update" && params.contains("un"))
                    sent = params["un"];
            return sent.has_value();
        },
        longWait))
        << "the rule was not saved with its units";
    ASSERT_TRUE(sent->is_array());
    EXPECT_FALSE(sent->empty());
    for (const auto& id : *sent)
        EXPECT_NE(id, 4999);
}

} // namespace
} // namespace fleet::test
