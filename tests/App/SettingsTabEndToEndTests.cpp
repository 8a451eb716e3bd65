// The settings tab as a user meets it, against the simulated fleet server: the rows, a map
// type and two switches changed by keys and saved on leaving in one batch, the account's
// blocking notice with its alert and badge, and the platform's messages.
#include "AppEndToEndFixture.hpp"

#include "App/Views/SwipableTabBar.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/AlertViewController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TableView.hpp"
#include "Settings/Views/SettingsViewController.hpp"
#include "Settings/Views/UserInfoMessagesViewController.hpp"

namespace fleet::test {
namespace {

// Both tests start from two platform messages, which the options passed to the fixture ask for and
// the messages test counts as two rows. The helpers below find rows by key on the live settings
// screen. hasRow() and value() use settingsScreen() without a null check, so openSettings() has to
// succeed before either is called.
class SettingsTabTest : public AppEndToEndTest {
protected:
    SettingsTabTest() : AppEndToEndTest({"--user-messages", "2"}) {}

    // The "m_ml" row serves as the sign that the table is filled, because the tab can be selected
    // before its rows exist. The result is returned as well as recorded, so that a caller's
    // ASSERT_TRUE ends the test instead of going on without rows.
    bool openSettings()
    {
        const bool shown =
            openSettingsTab() &&
            QTest::qWaitFor([&] { return findSettingsRow(settingsScreen()->table(), "m_ml").has_value(); }, longWait);
        EXPECT_TRUE(shown);
        return shown;
    }
    bool hasRow(std::string_view key) const { return findSettingsRow(settingsScreen()->table(), key).has_value(); }
    // A missing row gives "(none)" and not an empty string, since a row that is there may itself
    // have an empty value. The wait on the unread count further down needs that difference.
    std::string value(std::string_view key) const
    {
        const auto place = findSettingsRow(settingsScreen()->table(), key);
        return place ? settingsScreen()->table()[place->section][place->row].currentValue : std::string("(none)");
    }
    // Searches all descendants of the window by object name and gives null when there is none.
    // Nothing is cached, so the same call can wait for a box to come and to go.
    QMessageBox* messageBox(const char* name) const
    {
        return window->findChild<QMessageBox*>(QString::fromLatin1(name));
    }
};

TEST_F(SettingsTabTest, AMapTypeAndTwoSwitchesChangedByKeysAreSavedInOneBatchOnLeaving)
{
    ASSERT_TRUE(control("/sim/account", R"({"daysCounter": 10, "minDaysCounter": 5, "flags": 32})"));
    signIn();
    // The notice's alert, which stands over the tabs until it is answered, and the tab's badge;
    // then the notice and the messages with their unread count in the tab.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messageBox("accountNoticeAlert") != nullptr; }, longWait));
    EXPECT_TRUE(messageBox("accountNoticeAlert")->text().contains(QStringLiteral("5")));
    const auto settingsButton =
        mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(tabIndex(TabContentType::settings))];
    EXPECT_TRUE(QTest::qWaitFor([&] { return settingsButton->isBadgeVisible(); }, longWait));
    shoot("settings-notice-alert-1280x800.png", {1280, 800});
    ASSERT_TRUE(clickButton(textOf("OK"), messageBox("accountNoticeAlert")));
    // findChild also finds hidden widgets, so this passes once the box is no longer in the
    // window's object tree, not as soon as it is merely hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messageBox("accountNoticeAlert") == nullptr; }, longWait));
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow("accountInfo"); }, longWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow("infoMessages"); }, longWait));
    shoot("settings-tab-1280x800.png", {1280, 800});

    // The map type from its menu, by keys.
    const std::string before = value("m_ml");
    ASSERT_TRUE(pressSettingsRow("m_ml", Qt::Key_Return));
    // A QPointer turns null if the menu is deleted when it closes, where a plain pointer would
    // dangle.
    const QPointer<QMenu> menu = waitForMenu(longWait);
    // Must be an ASSERT: the loop below uses the result of the same cast without looking at it
    // again.
    ASSERT_TRUE(qobject_cast<ChoiceMenu*>(menu.data()));
    std::vector<QString> offered;
    for (QAction* row : qobject_cast<ChoiceMenu*>(menu.data())->rowActions())
        offered.push_back(row->text());
    ASSERT_GE(offered.size(), 2u) << "the layers that draw, and no cancel row";
    EXPECT_EQ(offered[1], QStringLiteral("Open Street Map"));
    shoot("settings-map-type-menu-1280x800.png", {1280, 800});
    ASSERT_TRUE(chooseMenuItem(QStringLiteral("Open Street Map"), false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return value("m_ml") == "Open Street Map"; }, longWait)) << before;
    // The row can show its new value before the menu's controller is dismissed. The key presses
    // below are meant for the settings rows, so they wait until nothing is presented over the
    // screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsScreen()->presentedViewController() == nullptr; }, longWait));
    activate();

    // Two switches by Space.
    const std::string icons = value("m_ui");
    const std::string geofences = value("m_ge");
    ASSERT_TRUE(pressSettingsRow("m_ui", Qt::Key_Space));
    ASSERT_TRUE(pressSettingsRow("m_ge", Qt::Key_Space));
    // The old values are unknown to the test, which checks only that each one changed. The rows
    // have to show the change while the tab is still open, ahead of the save.
    EXPECT_NE(value("m_ui"), icons);
    EXPECT_NE(value("m_ge"), geofences);

    // Leaving the tab saves: one batch of the three properties.
    const auto batches = batchesWith("item/update_custom_property").size();
    // The number of batches is taken just before leaving, so whatever was sent earlier, at sign-in
    // for instance, does not count as this save.
    ASSERT_TRUE(openTab(TabContentType::map));
    ASSERT_TRUE(QTest::qWaitFor([&] { return batchesWith("item/update_custom_property").size() > batches; }, longWait));
    const auto sent = batchesWith("item/update_custom_property");
    // The wait above ends at any growth; this line demands exactly one more. Three changes sent as
    // separate batches would fail here or in the comparison of the properties.
    ASSERT_EQ(sent.size(), batches + 1);
    std::map<std::string, std::string> properties;
    // Keyed by name, so the order of the calls within the batch does not matter. If a name came
    // twice, the later value would stay.
    for (const auto& call : sent.back())
        properties[call["params"].value("name", "")] = call["params"].value("value", "");
    // The map type is sent as "12", not as the text its row shows. The switches are sent as the
    // opposite of what was read before: an m_ui of "1" is expected as "0", and any other value as
    // "1".
    EXPECT_EQ(properties,
              (std::map<std::string, std::string>{
                  {"m_ml", "12"}, {"m_ui", icons == "1" ? "0" : "1"}, {"m_ge", geofences == "1" ? "0" : "1"}}));
    // The map follows the stored setting.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The storage is read anew on each pass, and a result without settings counts as not
            // yet, so the wait also covers the time before the change has been written.
            const auto settings = services->dataStorage()->getSettingsSync(services->session().user()->id);
            return settings && settings->mapLayer == MapLayerType::osm;
        },
        longWait));
}

TEST_F(SettingsTabTest, TheMessagesOpenFromTheirRowAndANewOneFromItsAlert)
{
    signIn();
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow("infoMessages"); }, longWait));
    activate();
    ASSERT_TRUE(pressSettingsRow("infoMessages", Qt::Key_Return));
    ASSERT_TRUE(waitForTop<UserInfoMessagesViewController>([](auto& list) { return list.rows().size() == 2; }));
    settle();
    // Held weakly so that the test does not keep the screen alive after the navigation lets go of
    // it. list() locks it anew on each use and gives null once the screen is gone.
    std::weak_ptr<UserInfoMessagesViewController> messages = topAs<UserInfoMessagesViewController>();
    const auto list = [&] { return messages.lock(); };
    EXPECT_EQ(list()->rows()[0].title, "Platform news 2") << "newest first";
    // The session takes the first message it meets as seen: the newest is unread.
    EXPECT_FALSE(list()->rows()[0].isRead);
    // Counted before any message is opened, as the figure the settings row has to fall below
    // later. With the newest of the two unread it is 1 or 2.
    const auto unread =
        std::count_if(list()->rows().begin(), list()->rows().end(), [](const auto& row) { return !row.isRead; });
    // The words of the body have to survive while its tags are dropped: a subtitle left empty
    // would pass the second check but not this one.
    EXPECT_NE(list()->rows()[0].subtitle.find("e-mail"), std::string::npos) << "the mark-up is gone";
    EXPECT_EQ(list()->rows()[0].subtitle.find("<b>"), std::string::npos);
    shoot("settings-messages-1280x800.png", {1280, 800});

    ASSERT_TRUE(keyToRow(*list()->tableView(), {0, 0}));
    press(Qt::Key_Return);
    // A single message is shown by the same class as the list, so the type cannot tell them apart.
    // The detail is whatever screen of that class is on top and is not the list itself.
    const auto detail = [&] {
        auto shown = topAs<UserInfoMessagesViewController>();
        return shown != list() ? shown : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail() != nullptr; }, longWait));
    settle();
    // Unlike the subtitle in the list, the detail keeps the link as mark-up, so the label's text
    // has to hold the whole opening tag.
    EXPECT_TRUE(detail()->detailLabel()->text().contains(QStringLiteral("<a href=\"https://example.org/reports\">")))
        << detail()->detailLabel()->text().toStdString();
    shoot("settings-message-detail-1280x800.png", {1280, 800});
    press(Qt::Key_Escape);
    // list() is tested first, so that an expired pointer cannot pass by equalling a null top().
    ASSERT_TRUE(QTest::qWaitFor([&] { return list() && top() == list(); }, longWait));
    settle();
    EXPECT_TRUE(list()->rows()[0].isRead) << "opening a message marks it read";
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait));
    settle();
    // At least one unread less (the session may count another as seen meanwhile).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = value("infoMessages");
            // "(none)" is ruled out first because std::stoi throws on text without a number, and
            // an empty value is read as zero. With one unread at the start, only zero passes: 0 <
            // 1.
            return shown != "(none)" && (shown.empty() ? 0 : std::stoi(shown)) < unread;
        },
        longWait))
        << value("infoMessages");

    // A new message while another tab is shown: its alert opens it on the settings tab.
    ASSERT_TRUE(openTab(TabContentType::map));
    ASSERT_TRUE(
        control("/sim/user-message", R"({"header": "Depot closed", "body": "The north depot is closed today."})"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::dynamic_pointer_cast<AlertViewController>(top()->presentedViewController()) != nullptr; },
        longWait));
    // Lets the alert's fade run out, with 100 ms to spare, so that the picture shows it fully
    // drawn.
    QTest::qWait(AlertViewController::fadeDurationMs + 100);
    shoot("settings-new-message-alert-1280x800.png", {1280, 800});
    ASSERT_TRUE(clickButton(textOf("READ")));
    // Waiting for a row as well as for the screen keeps rows()[0] below within bounds.
    ASSERT_TRUE(waitForTop<UserInfoMessagesViewController>([](auto& opened) { return !opened.rows().empty(); }));
    EXPECT_EQ(topAs<UserInfoMessagesViewController>()->rows()[0].title, "Depot closed");
    EXPECT_EQ(mainTabs()->selectedViewController(), settingsScreen()) << "the settings tab first";
}

} // namespace
} // namespace fleet::test
