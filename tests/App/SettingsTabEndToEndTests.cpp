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

class SettingsTabTest : public AppEndToEndTest {
protected:
    SettingsTabTest() : AppEndToEndTest({"--user-messages", "2"}) {}

    std::shared_ptr<SettingsViewController> openSettings()
    {
        auto screen = openSettingsTab();
        EXPECT_TRUE(screen &&
                    QTest::qWaitFor([&] { return findSettingsRow(screen->table(), "m_ml").has_value(); }, longWait));
        return screen;
    }
    static void press(SettingsViewController& screen, std::string_view key, Qt::Key pressed)
    {
        pressSettingsRow(screen, key, pressed);
    }
    static std::string value(const SettingsViewController& screen, std::string_view key)
    {
        const auto place = findSettingsRow(screen.table(), key);
        return place ? screen.table()[place->section][place->row].currentValue : std::string("(none)");
    }
    QMessageBox* messageBox(const char* name) const
    {
        return window->findChild<QMessageBox*>(QString::fromLatin1(name));
    }
};

TEST_F(SettingsTabTest, AMapTypeAndTwoSwitchesChangedByKeysAreSavedInOneBatchOnLeaving)
{
    ASSERT_TRUE(control("/sim/account", R"({"daysCounter": 10, "minDaysCounter": 5, "flags": 32})"));
    signIn();
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    // The notice, its alert and the tab's badge; the messages with their unread count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return findSettingsRow(screen->table(), "accountInfo").has_value(); }, longWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messageBox("accountNoticeAlert") != nullptr; }, longWait));
    EXPECT_TRUE(messageBox("accountNoticeAlert")->text().contains(QStringLiteral("5")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return findSettingsRow(screen->table(), "infoMessages").has_value(); }, longWait));
    const auto settingsButton =
        mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(tabIndex(TabContentType::settings))];
    EXPECT_TRUE(settingsButton->isBadgeVisible());
    shoot("settings-notice-alert-1280x800.png", {1280, 800});
    messageBox("accountNoticeAlert")->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messageBox("accountNoticeAlert") == nullptr; }, longWait));
    activate();
    shoot("settings-tab-1280x800.png", {1280, 800});

    // The map type from its menu, by keys.
    const std::string before = value(*screen, "m_ml");
    press(*screen, "m_ml", Qt::Key_Return);
    QPointer<ChoiceMenu> menu;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto sheet = std::dynamic_pointer_cast<ActionSheetViewController>(screen->presentedViewController());
            if (sheet && sheet->menu() && sheet->menu()->isVisible())
                menu = sheet->menu();
            return !menu.isNull();
        },
        longWait));
    std::vector<QString> offered;
    for (QAction* row : menu->rowActions())
        offered.push_back(row->text());
    ASSERT_GE(offered.size(), 2u) << "the layers that draw, and no cancel row";
    EXPECT_EQ(offered[1], QStringLiteral("Open Street Map"));
    shoot("settings-map-type-menu-1280x800.png", {1280, 800});
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return value(*screen, "m_ml") == "Open Street Map"; }, longWait)) << before;
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->presentedViewController() == nullptr; }, longWait));
    activate();

    // Two switches by Space.
    const std::string icons = value(*screen, "m_ui");
    const std::string geofences = value(*screen, "m_ge");
    press(*screen, "m_ui", Qt::Key_Space);
    press(*screen, "m_ge", Qt::Key_Space);
    EXPECT_NE(value(*screen, "m_ui"), icons);
    EXPECT_NE(value(*screen, "m_ge"), geofences);

    // Leaving the tab saves: one batch of the three properties.
    const auto batches = batchesWith("item/update_custom_property").size();
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(tabIndex(TabContentType::map))],
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batchesWith("item/update_custom_property").size() > batches; }, longWait));
    const auto sent = batchesWith("item/update_custom_property");
    ASSERT_EQ(sent.size(), batches + 1);
    std::map<std::string, std::string> properties;
    for (const auto& call : sent.back())
        properties[call["params"].value("name", "")] = call["params"].value("value", "");
    EXPECT_EQ(properties,
              (std::map<std::string, std::string>{
                  {"m_ml", "12"}, {"m_ui", icons == "1" ? "0" : "1"}, {"m_ge", geofences == "1" ? "0" : "1"}}));
    // The map follows the stored setting.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto settings = services->dataStorage()->getSettingsSync(services->session().user()->id);
            return settings && settings->mapLayer == MapLayerType::osm;
        },
        longWait));
}

TEST_F(SettingsTabTest, TheMessagesOpenFromTheirRowAndANewOneFromItsAlert)
{
    signIn();
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return findSettingsRow(screen->table(), "infoMessages").has_value(); }, longWait));
    activate();
    press(*screen, "infoMessages", Qt::Key_Return);
    std::shared_ptr<UserInfoMessagesViewController> list;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            list = std::dynamic_pointer_cast<UserInfoMessagesViewController>(top());
            return list && list->rows().size() == 2;
        },
        longWait));
    settle();
    EXPECT_EQ(list->rows()[0].title, "Platform news 2") << "newest first";
    // The session takes the first message it meets as seen: the newest is unread.
    EXPECT_FALSE(list->rows()[0].isRead);
    const auto unread =
        std::count_if(list->rows().begin(), list->rows().end(), [](const auto& row) { return !row.isRead; });
    EXPECT_NE(list->rows()[0].subtitle.find("e-mail"), std::string::npos) << "the mark-up is gone";
    EXPECT_EQ(list->rows()[0].subtitle.find("<b>"), std::string::npos);
    shoot("settings-messages-1280x800.png", {1280, 800});

    list->tableView()->setFocus();
    list->tableView()->setCurrentRow({0, 0});
    QTest::keyClick(list->tableView(), Qt::Key_Return);
    std::shared_ptr<UserInfoMessagesViewController> detail;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            detail = std::dynamic_pointer_cast<UserInfoMessagesViewController>(top());
            return detail && detail != list;
        },
        longWait));
    settle();
    EXPECT_TRUE(detail->detailLabel()->text().contains(QStringLiteral("<a href=\"https://example.org/reports\">")))
        << detail->detailLabel()->text().toStdString();
    shoot("settings-message-detail-1280x800.png", {1280, 800});
    QTest::keyClick(detail->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == list; }, longWait));
    settle();
    EXPECT_TRUE(list->rows()[0].isRead) << "opening a message marks it read";
    QTest::keyClick(list->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait));
    settle();
    // At least one unread less (the session may count another as seen meanwhile).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = value(*screen, "infoMessages");
            return shown != "(none)" && (shown.empty() ? 0 : std::stoi(shown)) < unread;
        },
        longWait))
        << value(*screen, "infoMessages");

    // A new message while another tab is shown: its alert opens it on the settings tab.
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(tabIndex(TabContentType::map))],
                      Qt::LeftButton);
    ASSERT_TRUE(
        control("/sim/user-message", R"({"header": "Depot closed", "body": "The north depot is closed today."})"));
    std::shared_ptr<AlertViewController> alert;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            alert = std::dynamic_pointer_cast<AlertViewController>(top()->presentedViewController());
            return alert != nullptr;
        },
        longWait));
    QTest::qWait(AlertViewController::fadeDurationMs + 100);
    shoot("settings-new-message-alert-1280x800.png", {1280, 800});
    ASSERT_EQ(alert->actions.count(0), 1u);
    ASSERT_EQ(alert->actions[0].count(text(services->texts(), "READ")), 1u);
    alert->actions[0].begin()->second();
    std::shared_ptr<UserInfoMessagesViewController> opened;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            opened = std::dynamic_pointer_cast<UserInfoMessagesViewController>(top());
            return opened && !opened->rows().empty();
        },
        longWait));
    EXPECT_EQ(opened->rows()[0].title, "Depot closed");
    EXPECT_EQ(mainTabs()->selectedViewController(), screen) << "the settings tab first";
}

} // namespace
} // namespace fleet::test
