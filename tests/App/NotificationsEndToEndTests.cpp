// The received notifications against the simulated fleet server: the notifications tab's first
// load stores the account's messages, and a message that a later poll brings shows on the
// desktop and opens on its type.
#include "AppEndToEndFixture.hpp"

#include "App/Views/NotificationScreens.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Notifications/Views/NotificationDetailsViewController.hpp"
#include "Notifications/Views/NotificationTypesStripView.hpp"
#include "Notifications/Views/NotificationsListView.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Platform/HttpClient.hpp"
#include "Session/AppInfo.hpp"

#include <QLabel>
#include <QTextBrowser>

#include <set>

namespace fleet::test {
namespace {

class NotificationsEndToEndTest : public AppEndToEndTest {
protected:
    std::vector<Object> storedMessages() const
    {
        auto store = services->pushStorage()->openStore();
        return store ? store->objects(RlmXJNotification::className) : std::vector<Object>{};
    }
    // Has the server raise a message of a rule now, for the next poll; with its own text when
    // one is given.
    void raise(int rule, std::int64_t unit, const std::string& text = {})
    {
        std::atomic<bool> raised{false};
        HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl() + "/sim/notify";
        Json body{{"rule", rule}, {"unit", unit}};
        if (!text.empty())
            body["text"] = text;
        request.body = body.dump();
        auto call = services->httpClient()->send(request, [&](HttpResult result) { raised = result.isSuccess(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return raised.load(); }, 5000));
    }
    std::size_t removedMessages() const
    {
        std::size_t removed = 0;
        for (const auto& message : storedMessages())
            removed += message["isRemoved"] == true ? 1 : 0;
        return removed;
    }
    std::shared_ptr<NotificationsViewController> tab() const
    {
        return tabAs<NotificationsViewController>(TabContentType::notifications);
    }
    // Clicks the notifications tab's button and waits for its screen; false without the tab.
    bool openTab()
    {
        return tabIndex(TabContentType::notifications) >= 0 && AppEndToEndTest::openTab(TabContentType::notifications);
    }
    static std::string chosenType(const NotificationsViewController& screen)
    {
        for (const auto& type : screen.collectionView->types())
            if (type.isSelected)
                return type.name;
        return {};
    }
    static int rows(const NotificationsViewController& screen) { return screen.tableView->model()->rowCount(); }
    static const NotificationInfo& row(const NotificationsViewController& screen, int index)
    {
        return (*screen.tableView->list())[static_cast<std::size_t>(index)];
    }
    void clickRow(int index, Qt::KeyboardModifiers modifiers = {})
    {
        auto* list = tab()->tableView.data();
        ASSERT_TRUE(clickItem(*list, list->model()->index(index, 0), modifiers));
    }
    void clickChip(const std::string& name)
    {
        auto* strip = tab()->collectionView.data();
        const auto& types = strip->types();
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i].name == name) {
                ASSERT_TRUE(clickItem(*strip, strip->model()->index(static_cast<int>(i), 0)));
                return;
            }
        ADD_FAILURE() << "no chip " << name;
    }
    std::shared_ptr<NotificationDetailsViewController> details() const
    {
        return std::dynamic_pointer_cast<NotificationDetailsViewController>(top());
    }
};

TEST_F(NotificationsEndToEndTest, TheTabLoadsTheAccountsMessagesAndAPolledOneOpensOnItsType)
{
    signIn();
    const int notifications = tabIndex(TabContentType::notifications);
    if (notifications < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    EXPECT_TRUE(storedMessages().empty()) << "nothing is loaded before the tab is shown";

    // The first showing of the tab loads the last messages of each of the account's three rules.
    ASSERT_TRUE(openTab());
    const std::int64_t userId = services->session().user()->id;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return services->appInfo().lastNotificationsLoadTime(userId).has_value(); }, 20000))
        << "the load did not end";
    // Three rules' last 200 each, trimmed to the newest 200 right after.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedMessages().size() == 200; }, 5000)) << storedMessages().size();
    std::set<std::string> names;
    for (const auto& message : storedMessages()) {
        names.insert(message["name"].get<std::string>());
        EXPECT_EQ(message["userId"], userId);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Alarm 10", "Geofence exit", "Speeding"}));
    EXPECT_TRUE(notifier.shown.empty()) << "loaded messages never show on the desktop";
    activate();
    shoot("notifications-loaded-1280x800.png", {1280, 800});

    // Away on another tab, a new message of the poll shows once on the desktop with the
    // user's ringtone from the app's own sound folder.
    ASSERT_TRUE(AppEndToEndTest::openTab(TabContentType::map));
    const auto before = storedMessages().size();
    raise(2, 3005);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.shown.empty(); }, 10000)) << "no desktop notification";
    QTest::qWait(1500); // a poll or two more
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].rfind("Geofence exit: ", 0), 0u) << notifier.shown[0];
    EXPECT_NE(notifier.shown[0].find("left the depot"), std::string::npos) << notifier.shown[0];
    EXPECT_EQ(notifier.sounds[0], "arpeggio.wav");
    EXPECT_EQ(storedMessages().size(), before + 1);

    // Its click opens the notifications tab on the message's type.
    notifier.activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainTabs()->selectedIndex() == notifications; }, 10000));
    ASSERT_TRUE(tab());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosenType(*tab()) == "Geofence exit"; }, 5000)) << chosenType(*tab());
    activate();
    shoot("notification-opened-1280x800.png", {1280, 800});

    // With the switch off in the settings nothing more shows.
    services->appInfo().setNotificationsEnabledInAppSettings(false);
    raise(1, 3006);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedMessages().size() == before + 2; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST_F(NotificationsEndToEndTest, FilterOpenTheDetailsAndDeleteByKeyboardAndInEditMode)
{
    signIn();
    if (!openTab())
        GTEST_SKIP() << "this configuration has no notifications tab";
    // The first load fills the table with every rule's messages, names on the rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*tab()) == 200; }, 20000)) << rows(*tab());
    EXPECT_EQ(chosenType(*tab()), "") << "no chip is chosen after the first load";
    EXPECT_TRUE(tab()->tableView->shouldDisplayNotificationName());
    ASSERT_EQ(tab()->collectionView->types().size(), 4u);
    EXPECT_TRUE(tab()->collectionView->types()[0].isAll);
    EXPECT_FALSE(tab()->loadingView->isVisible());
    for (int i = 1; i < rows(*tab()); ++i)
        EXPECT_GE(row(*tab(), i - 1).time, row(*tab(), i).time) << "newest first";
    activate();
    shoot("notifications-filled-1280x800.png", {1280, 800});

    // Filter by a rule's chip: only its messages, without the name on each row.
    clickChip("Speeding");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*tab()) > 0 && chosenType(*tab()) == "Speeding"; }, 5000));
    QTest::qWait(200);
    for (int i = 0; i < rows(*tab()); ++i)
        ASSERT_EQ(row(*tab(), i).name, "Speeding");
    EXPECT_FALSE(tab()->tableView->shouldDisplayNotificationName());
    const int speeding = rows(*tab());

    // A message with a position opens its details over the tabs, the map at zoom 15 on it.
    const auto opened = row(*tab(), 0);
    ASSERT_TRUE(opened.position);
    clickRow(0);
    settle();
    const auto shown = [&] { return details(); };
    ASSERT_TRUE(shown()) << "no details screen on top";
    EXPECT_EQ(shown()->headerView->titleLabel->text().toStdString(), "Speeding");
    EXPECT_EQ(shown()->messageLabel->toPlainText().toStdString(), opened.text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown()->nameLabel->text().toStdString() == opened.unitName; }, 5000));
    auto* map = shown()->mapsView ? shown()->mapsView->findChild<TileMapView*>() : nullptr;
    ASSERT_TRUE(map);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto camera = map->cameraPosition();
            return std::abs(camera.zoom - 15) < 0.01 && std::abs(camera.center.latitude - opened.position->y) < 1e-4 &&
                   std::abs(camera.center.longitude - opened.position->x) < 1e-4;
        },
        5000))
        << map->cameraPosition().zoom;
    EXPECT_FALSE(shown()->canExpand()) << "a one-line message has no handle";
    activate();
    press(Qt::Key_Escape);
    settle();
    ASSERT_FALSE(details()) << "Escape goes back";
    EXPECT_EQ(chosenType(*tab()), "Speeding") << "back from the details the list keeps its type";
    EXPECT_EQ(rows(*tab()), speeding);

    // Delete one by keyboard: it goes at once, and the store keeps its tombstone.
    ASSERT_TRUE(tabTo(tab()->tableView));
    press(Qt::Key_Down);
    ASSERT_TRUE(tab()->tableView->currentIndex().isValid());
    const auto deleted = row(*tab(), tab()->tableView->currentIndex().row());
    press(Qt::Key_Delete);
    EXPECT_EQ(rows(*tab()), speeding - 1) << "the row goes before the store confirms";
    EXPECT_TRUE(QTest::qWaitFor([&] { return removedMessages() == 1; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(rows(*tab()), speeding - 1);

    // Two more in edit mode, chosen by mouse; they go when the store confirms.
    ASSERT_TRUE(click(tab()->headerView->trashButton));
    ASSERT_TRUE(tab()->toolbar->isVisible());
    EXPECT_FALSE(tab()->collectionView->isEnabled());
    clickRow(0);
    clickRow(2);
    ASSERT_EQ(tab()->tableView->selectedRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(tab()->selectAllButton->text().toStdString(), "Select all");
    activate();
    shoot("notifications-edit-1280x800.png", {1280, 800});
    ASSERT_TRUE(click(tab()->deleteButton));
    EXPECT_FALSE(tab()->toolbar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return removedMessages() == 3; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(*tab()) == speeding - 3; }, 5000)) << rows(*tab());
    for (int i = 0; i < rows(*tab()); ++i)
        EXPECT_NE(row(*tab(), i).notification.uniqueId, deleted.notification.uniqueId);
}

TEST_F(NotificationsEndToEndTest, ALongMessageRaisesItsPanelAndDetailsReplaceDetails)
{
    signIn();
    if (!openTab())
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*tab()) == 200; }, 20000)) << rows(*tab());
    // A rule's template can make any text: a long one, with links and with mark-up that must
    // stay text.
    std::string text = "Engine check <b>not bold</b>: call the depot at +44 20 7946 0958 or read "
                       "https://fleet.example.org/help before the next trip.";
    for (int i = 0; i < 12; ++i)
        text += " The driver reported a warning light on the dashboard and stopped at the next safe place.";
    raise(1, 3004, text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*tab()) > 0 && row(*tab(), 0).text == text; }, 10000))
        << "the polled message did not reach the top of the list";

    clickRow(0);
    settle();
    const std::weak_ptr<NotificationDetailsViewController> first = details();
    const auto shown = [&] { return details(); };
    ASSERT_TRUE(shown());
    EXPECT_NE(shown()->messageLabel->toPlainText().indexOf(QStringLiteral("<b>not bold</b>")), -1)
        << "the server's mark-up is shown as text";
    EXPECT_TRUE(shown()->canExpand());
    EXPECT_TRUE(shown()->topInfoDecorator->isVisible());
    EXPECT_EQ(shown()->descriptionView->height(), NotificationDetailsViewController::collapsedHeight);
    auto* map = shown()->mapsView ? shown()->mapsView->findChild<TileMapView*>() : nullptr;
    ASSERT_TRUE(map);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return map->isLoaded() && std::abs(map->cameraPosition().zoom - 15) < 0.01; }, 10000));
    activate();
    shoot("notification-details-collapsed-1280x800.png", {1280, 800});

    // Page Up raises the panel over the dimmed map, at most 0.6 of the screen's height.
    press(Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown()->grayView->isVisible(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown()->isMoving(); }, 10000));
    EXPECT_TRUE(shown()->isDescriptionOnTop());
    EXPECT_GT(shown()->descriptionView->height(), NotificationDetailsViewController::collapsedHeight);
    EXPECT_LE(shown()->descriptionView->height(), static_cast<int>(0.6 * shown()->view()->height()) + 1);
    shoot("notification-details-expanded-1280x800.png", {1280, 800});
    // A click on the dimmed map lowers it again.
    ASSERT_TRUE(click(shown()->grayView, Qt::LeftButton, {}, QPoint(shown()->grayView->width() / 2, 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown()->isMoving(); }, 10000));
    EXPECT_FALSE(shown()->isDescriptionOnTop());
    EXPECT_FALSE(shown()->grayView->isVisible());
    EXPECT_EQ(shown()->descriptionView->height(), NotificationDetailsViewController::collapsedHeight);

    // Another message's details take the place of these, not a second screen on the stack.
    const auto depth = controller->navigation()->viewControllers().size();
    controller->notifications().openDetails(row(*tab(), 1).notification);
    settle();
    EXPECT_EQ(controller->navigation()->viewControllers().size(), depth);
    ASSERT_TRUE(details());
    EXPECT_NE(details(), first.lock());
    EXPECT_EQ(details()->messageLabel->toPlainText().toStdString(), row(*tab(), 1).text);
}

TEST_F(NotificationsEndToEndTest, AnAccountWithoutMessagesShowsTheEmptyState)
{
    // Every message load fails: nothing is stored, and the tab says so.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "messages/load_last", "kind": "error", "count": -1})"));
    signIn();
    if (!openTab())
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab()->noMessagesLabel->isVisible(); }, 20000));
    EXPECT_EQ(tab()->noMessagesLabel->text().toStdString(), "No notifications");
    EXPECT_FALSE(tab()->tableView->isVisible());
    EXPECT_FALSE(tab()->collectionView->isVisible());
    EXPECT_FALSE(tab()->loadingView->isVisible());
    activate();
    shoot("notifications-empty-1280x800.png", {1280, 800});
}

} // namespace
} // namespace fleet::test
