// The writes a user makes, each met by a server that takes the call in and closes the connection
// without an answer: the call arrives once (the app never sends it again unasked), the user reads
// what happened where they acted, what they typed stays, and asking again goes through.
#include "UserSteps.hpp"

#include "Commands/Views/CommandViewController.hpp"
#include "Commands/Views/CommandsListViewController.hpp"
#include "Geofences/Views/GeofenceListViewController.hpp"
#include "Geofences/Views/GeofencesViewController.hpp"
#include "Units/Views/EditListViewController.hpp"
#include "Units/Views/EditUnitViewController.hpp"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace fleet::test {
namespace {

// A fault of the server for the next call (its kind and settings), and what the user then reads.
struct WriteFault {
    const char* kind;
    Json more;
    QString message;
};

class WritesOnceEndToEndTest : public UserStepsTest {
protected:
    // A call waits this long for its answer, so that a time-out comes within the case.
    static constexpr double callSeconds = 5;
    void adjust(AppServicesOptions& options) override { options.maxCallSeconds = callSeconds; }

    QString text(const char* key) const { return QString::fromStdString(services->texts().text(key)); }
    QString lost() const { return text("ERROR_CONNECTION_LOST"); }

    // The command named so in the open commands list, clicked once its row is there.
    bool chooseCommand(const QString& name)
    {
        const auto list = waitForTop<CommandsListViewController>("the commands list");
        const QPointer<QWidget> view = list.lock() ? list.lock()->view() : nullptr;
        const QPointer<QWidget> row = view ? waitForName(name, 15000, view) : nullptr;
        return row && click(row);
    }
};

// The rename meets each fault of the server in turn: every one arrives once, says what happened
// under the field, keeps the typed name and leaves the stored one; then it goes through.
TEST_F(WritesOnceEndToEndTest, ARenameMeetsEachFaultOnceKeepsTheNameAndThenGoesThrough)
{
    signIn();
    const auto unit = openUnitsCard();
    ASSERT_TRUE(unit);
    const std::string before = services->dataStorage()->getUnitSync(*unit)->name;
    ASSERT_TRUE(chooseFromCardsMenu(ItemActionListType::edit));
    const auto rename = waitForShown<EditUnitViewController>("the rename dialog");
    ASSERT_FALSE(rename.expired());
    const QPointer<QWidget> field = findByName(text("A11Y_UNIT_NAME"));
    ASSERT_TRUE(field);
    ASSERT_EQ(focused(), field.data());
    ASSERT_TRUE(pressSequence("Ctrl+A"));
    ASSERT_TRUE(type("Renamed once"));

    const std::vector<WriteFault> cases = {
        {"drop-after-read", Json::object(), lost()},
        {"error", {{"code", 7}}, text("ERROR_CODE_7")},
        {"garbage", Json::object(), text("ERROR_REPLY_UNREADABLE")},
        {"fail", {{"status", 500}}, text("ERROR_SERVER_STATUS").replace("%@", "500")},
        {"slow", {{"delayMs", static_cast<int>(callSeconds * 1000) + 3000}}, text("SERVER_DID_NOT_ANSWER")},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fault("item/update_name", c.kind, 1, c.more);
        ASSERT_TRUE(press(Qt::Key_Return));
        ++sent;
        const QPointer<QWidget> message = waitForText(c.message, longWait);
        ASSERT_TRUE(message) << "the screen shows:\n" << describeShowing();
        EXPECT_EQ(requestsOf("item/update_name"), sent) << "sent once, never again unasked";
        EXPECT_TRUE(rename.lock() && rename.lock()->presentingViewController()) << "the dialog stays";
        EXPECT_EQ(qobject_cast<QLineEdit*>(field.data())->text(), "Renamed once");
        EXPECT_EQ(services->dataStorage()->getUnitSync(*unit)->name, before);
        // Back in the field, as a user clicks into it to look again.
        ASSERT_TRUE(click(field));
    }
    shoot("rename-after-faults.png", {1280, 800});

    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rename.expired() || !rename.lock()->presentingViewController(); }, longWait))
        << "the rename did not go through";
    EXPECT_EQ(requestsOf("item/update_name"), sent + 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return services->dataStorage()->getUnitSync(*unit)->name == "Renamed once"; }, longWait));
}

// A command to a vehicle whose connection drops is sent once: the banner says it may not have
// been delivered and why, and sending again goes through.
TEST_F(WritesOnceEndToEndTest, ACommandWhoseConnectionDropsIsSentOnceAndSaysItWasNotDelivered)
{
    signIn();
    ASSERT_TRUE(openUnitsCard());
    ASSERT_TRUE(chooseFromCardsMenu(ItemActionListType::sendCommand));
    fault("unit/exec_cmd", "drop-after-read");
    ASSERT_TRUE(chooseCommand("Query position"));
    const QString failed = text("ERROR SEND COMMAND") + "\n" + text("COMMAND_NOT_DELIVERED").replace("%@", lost());
    ASSERT_TRUE(waitForText(failed, longWait)) << "the screen shows:\n" << describeShowing();
    EXPECT_EQ(requestsOf("unit/exec_cmd"), 1u);
    QTest::qWait(400); // the banner has slid in
    shoot("command-connection-lost.png", {1280, 800});

    // Once the banner has gone, the same row sends again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findByText(failed); }, 10000));
    ASSERT_TRUE(chooseCommand("Query position"));
    ASSERT_TRUE(waitForText(text("COMMAND SENT"), longWait));
    EXPECT_EQ(requestsOf("unit/exec_cmd"), 2u);
}

// A configuration file whose upload loses its connection is put once and never applied: the
// form keeps the text and says why, and sending again puts and applies it.
TEST_F(WritesOnceEndToEndTest, AnUploadWhoseConnectionDropsIsPutOnceAndTheFormKeepsTheText)
{
    signIn();
    std::optional<std::int64_t> offering;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (std::int64_t id = 3001; id <= 3050 && !offering; ++id)
                if (const auto unit = services->dataStorage()->getUnitSync(id); unit && unit->commands)
                    for (const auto& command : *unit->commands)
                        if (command.name == "Upload configuration")
                            offering = id;
            return offering.has_value();
        },
        longWait));
    ASSERT_TRUE(openUnitsCard(*offering));
    ASSERT_TRUE(chooseFromCardsMenu(ItemActionListType::sendCommand));
    ASSERT_TRUE(chooseCommand("Upload configuration"));
    const auto form = waitForTop<CommandViewController>("the parameter form");
    ASSERT_FALSE(form.expired());
    const QPointer<QWidget> area = find<QPlainTextEdit>() ? static_cast<QWidget*>(find<QPlainTextEdit>())
                                                          : static_cast<QWidget*>(find<QTextEdit>());
    ASSERT_TRUE(area);
    ASSERT_TRUE(click(area));
    ASSERT_TRUE(type("apn=internet"));
    const QPointer<QWidget> send = form.lock()->sendButton.data();
    ASSERT_TRUE(send);

    fault("file/put", "drop-after-read");
    ASSERT_TRUE(click(send));
    const QString failed = text("ERROR SEND COMMAND") + "\n" + text("COMMAND_NOT_DELIVERED").replace("%@", lost());
    ASSERT_TRUE(waitForText(failed, longWait)) << "the screen shows:\n" << describeShowing();
    EXPECT_EQ(requestsOf("file/put"), 1u);
    EXPECT_EQ(requestsOf("unit/exec_cmd"), 0u) << "a file that did not arrive is not applied";
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, 10000));
    EXPECT_EQ(top(), form.lock());
    const auto* plain = qobject_cast<QPlainTextEdit*>(area.data());
    EXPECT_EQ(plain ? plain->toPlainText() : qobject_cast<QTextEdit*>(area.data())->toPlainText(), "apn=internet");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !findByText(failed); }, 10000));
    ASSERT_TRUE(click(send));
    ASSERT_TRUE(waitForText(text("COMMAND SENT"), longWait)) << "the screen shows:\n" << describeShowing();
    EXPECT_EQ(requestsOf("file/put"), 2u);
    EXPECT_EQ(requestsOf("unit/exec_cmd"), 1u);
}

// The monitored list's save is one batch of the user's properties: lost, it arrives once and the
// screen says so and stays with the choice; refused with error 7, it says "Access denied"; then
// it saves.
TEST_F(WritesOnceEndToEndTest, TheMonitoredListsSaveArrivesOnceAndSaysWhatHappened)
{
    signIn();
    ASSERT_TRUE(openUnitsList());
    ASSERT_TRUE(click(findByName(text("A11Y_EDIT_MONITORED_LIST"))));
    const auto edit = waitForTop<EditListViewController>("the list's editing screen");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto screen = edit.lock();
            return screen && screen->allowsEditing() && screen->tableView()->cellForRow({0, 0});
        },
        longWait));
    const QPointer<TableView> table = edit.lock()->tableView();
    const bool wasChosen = (*edit.lock()->rows())[0].isSelected;
    ASSERT_TRUE(click(table->cellForRow({0, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*edit.lock()->rows())[0].isSelected != wasChosen; }, 5000));
    const QPointer<QWidget> save = findByName(text("A11Y_SAVE"), edit.lock()->view());
    ASSERT_TRUE(save);

    const std::vector<WriteFault> cases = {
        {"drop-after-read", Json::object(), lost()},
        {"error", {{"code", 7}}, text("ERROR_CODE_7")},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fault("item/update_custom_property", c.kind, 1, c.more);
        ASSERT_TRUE(click(save));
        ++sent;
        ASSERT_TRUE(waitForName(c.message, longWait)) << "the screen shows:\n" << describeShowing();
        EXPECT_EQ(batchesWith("item/update_custom_property").size(), sent) << "one batch a save";
        EXPECT_EQ(top(), edit.lock()) << "the screen stays";
        EXPECT_NE((*edit.lock()->rows())[0].isSelected, wasChosen) << "the choice stays";
    }
    ASSERT_TRUE(click(save));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.expired() || top() != edit.lock(); }, longWait))
        << "the list was not saved";
    EXPECT_EQ(batchesWith("item/update_custom_property").size(), sent + 1);
}

// A geofence's delete whose connection drops is sent once: the list says what happened and keeps
// the geofence, and deleting again takes it away.
TEST_F(WritesOnceEndToEndTest, AGeofenceDeleteWhoseConnectionDropsIsSentOnceAndKeepsTheGeofence)
{
    signIn();
    ASSERT_TRUE(click(tabButton(TabContentType::geofences)));
    const auto list = [this]() -> std::shared_ptr<GeofencesViewController> {
        const int index = tabIndex(TabContentType::geofences);
        const auto tab = index < 0 ? nullptr
                                   : std::dynamic_pointer_cast<GeofenceListViewController>(
                                         mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
        return tab ? std::dynamic_pointer_cast<GeofencesViewController>(tab->listController()) : nullptr;
    };
    QPointer<TableView> table;
    std::size_t before = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = list();
            table = shown ? shown->tableView() : nullptr;
            before = shown ? shown->rows().size() : 0;
            return before > 0 && table && table->cellForRow({0, 0});
        },
        longWait));
    const std::string name = list()->rows().geofence(0).name;
    const auto deleteFirst = [&] {
        // The row chosen, then the menu key for its actions (the offscreen platform leaves the
        // window inactive once the confirmation went).
        activate();
        ASSERT_TRUE(click(table->cellForRow({0, 0})));
        ASSERT_TRUE(press(Qt::Key_Menu));
        ASSERT_TRUE(waitForActionsMenu());
        ASSERT_TRUE(chooseMenuItem(actionTitle(ItemActionListType::deleteGeofence)));
        // The confirmation's default, OK, from the keyboard: the keyboard starts on it.
        ASSERT_TRUE(QTest::qWaitFor([] { return activePopupOrModal() != nullptr; }, 5000)) << "no confirmation";
        ASSERT_TRUE(press(Qt::Key_Return));
    };

    fault("resource/update_zone", "drop-after-read");
    deleteFirst();
    ASSERT_TRUE(waitForText(lost(), longWait)) << "the screen shows:\n" << describeShowing();
    EXPECT_EQ(requestsOf("resource/update_zone"), 1u);
    EXPECT_EQ(list()->rows().size(), before);
    EXPECT_EQ(list()->rows().geofence(0).name, name);

    // Once the banner has gone from over the list, the same geofence is deleted again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findByText(lost()); }, 10000)) << "the banner stays";
    deleteFirst();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list() && list()->rows().size() == before - 1; }, longWait))
        << "the geofence was not deleted";
    EXPECT_EQ(requestsOf("resource/update_zone"), 2u);
}

} // namespace
} // namespace fleet::test
