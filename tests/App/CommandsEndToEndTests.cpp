// The command screens as a user reaches them against the simulated fleet server: the commands
// list from a unit's card and from a group of the work list, a direct command to each, the form
// filled through the value picker, and a configuration file to two units of which one cannot
// take it. Rows are chosen by mouse and by keys; the screenshots land in screenshots/.
#include "AppEndToEndFixture.hpp"

#include "App/Views/CommandScreens.hpp"
#include "App/Views/UnitCardScreens.hpp"
#include "Commands/Views/CommandDetailViewController.hpp"
#include "Commands/Views/CommandParameterCells.hpp"
#include "Commands/Views/CommandViewController.hpp"
#include "Commands/Views/CommandsListViewController.hpp"
#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Units/Views/EditListViewController.hpp"
#include "Units/Views/GroupsListViewController.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"

namespace fleet::test {
namespace {

class CommandsEndToEndTest : public AppEndToEndTest {
protected:
    // The stored units of the monitored list, once their commands are in.
    std::vector<Unit> storedUnits()
    {
        std::vector<Unit> units;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                units.clear();
                for (std::int64_t id = 3001; id <= 3050; ++id)
                    if (auto unit = services->dataStorage()->getUnitSync(id); unit && unit->commands)
                        units.push_back(*unit);
                return units.size() == 50;
            },
            20000));
        return units;
    }
    static bool offers(const Unit& unit, const std::string& name)
    {
        return std::any_of(unit.commands->begin(), unit.commands->end(),
                           [&](const Command& command) { return command.name == name; });
    }
    std::vector<Unit> unitsOffering(const std::string& name)
    {
        std::vector<Unit> found;
        for (const auto& unit : storedUnits())
            if (offers(unit, name))
                found.push_back(unit);
        return found;
    }

    std::shared_ptr<CommandsListViewController> list() const { return topAs<CommandsListViewController>(); }
    std::shared_ptr<CommandViewController> form() const { return topAs<CommandViewController>(); }
    bool waitForScreen(const std::function<bool()>& shown, const char* what)
    {
        const bool came = QTest::qWaitFor(shown, 10000);
        EXPECT_TRUE(came) << what << " did not open";
        settle();
        return came;
    }
    // The list once the server's templates gave its rows their arrows.
    bool waitForCommandsList(const std::string& withArrow)
    {
        if (!waitForScreen([&] { return list() != nullptr; }, "the commands list"))
            return false;
        const bool arrowed = QTest::qWaitFor(
            [&] {
                for (const auto& row : list()->viewModels())
                    if (row.name == withArrow && row.isTransition)
                        return true;
                return false;
            },
            10000);
        EXPECT_TRUE(arrowed) << withArrow << " has no arrow";
        return arrowed;
    }
    int rowOf(const std::string& name) const
    {
        const auto& rows = list()->viewModels();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    // A row chosen by a click on it, or by Tab, the arrows and Return.
    static void pickRow(TableView& table, int row, bool byMouse)
    {
        if (byMouse) {
            ASSERT_TRUE(clickRow(table, {0, row}));
            return;
        }
        ASSERT_TRUE(keyToRow(table, {0, row}));
        press(Qt::Key_Return);
    }
    // The confirmation over the top screen.
    std::shared_ptr<AlertController> alert() const
    {
        return std::dynamic_pointer_cast<AlertController>(top()->presentedViewController());
    }
    bool waitForConfirmation()
    {
        const bool asked = QTest::qWaitFor([&] { return alert() != nullptr; }, 5000);
        EXPECT_TRUE(asked) << "no confirmation was asked";
        QTest::qWait(100);
        return asked;
    }
    // Sends from the confirmation: its send button by mouse, or Tab to it and Space.
    void confirm(bool byMouse)
    {
        ASSERT_TRUE(alert());
        auto send = alert()->preferredAction();
        ASSERT_TRUE(send);
        QPointer<QAbstractButton> button = alert()->button(*send);
        send.reset();
        ASSERT_TRUE(button);
        if (byMouse) {
            ASSERT_TRUE(click(button));
            return;
        }
        for (int tabs = 0; tabs < 4 && button && !button->hasFocus(); ++tabs)
            press(Qt::Key_Tab);
        ASSERT_TRUE(button && button->hasFocus()) << "Tab does not reach the send button";
        press(Qt::Key_Space);
    }
    // The text of the result banner the screen shows, once it has one.
    static QString bannerOf(QPointer<QWidget> screen)
    {
        QString shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (screen)
                    for (auto* banner : screen->findChildren<ResultView*>())
                        if (banner->isVisible())
                            shown = banner->titleLabel->text();
                return !shown.isEmpty();
            },
            15000))
            << "no banner came";
        return shown;
    }
    static void waitForNoBanner(QPointer<QWidget> screen)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen || screen->findChildren<ResultView*>().isEmpty(); }, 8000));
    }
    // "Send command" in the item actions' menu, by a click.
    void chooseSendCommand()
    {
        ASSERT_TRUE(waitForActionsMenu());
        ASSERT_TRUE(chooseMenuItem(actionTitle(ItemActionListType::sendCommand)));
    }
};

TEST_F(CommandsEndToEndTest, ADirectCommandToAUnitFromItsCardByKeysAndByMouse)
{
    signIn();
    const auto units = storedUnits();
    ASSERT_FALSE(units.empty());
    const Unit unit = units.front();
    ASSERT_TRUE(openUnitCard(unit.name));
    settle();
    const std::weak_ptr<UnitInfoContainerViewController> opened = card();
    ASSERT_TRUE(click(card()->headerView->moreButton));
    chooseSendCommand();

    // Once the server's templates are in: "Query position" has an empty list of parameters, so it
    // shows the arrow and still sends at once.
    ASSERT_TRUE(waitForCommandsList("Query position"));
    EXPECT_EQ(list()->headerView->titleLabel->text().toStdString(), "Commands");
    shoot("commands-list-unit.png", {1280, 800});

    // "Query position" needs no confirmation; by keys.
    const int query = rowOf("Query position");
    ASSERT_GE(query, 0);
    pickRow(*list()->tableView, query, false);
    EXPECT_EQ(bannerOf(list()->view()).toStdString(), "Command sent");
    EXPECT_TRUE(list()->loadingView->isHidden());
    waitForNoBanner(list()->view());

    // "Block engine" asks first; by mouse, and the confirmation's send button by mouse.
    pickRow(*list()->tableView, rowOf("Block engine"), true);
    ASSERT_TRUE(waitForConfirmation());
    EXPECT_EQ(alert()->title().toStdString(), "Send “Block engine”?");
    EXPECT_EQ(alert()->message().toStdString(), "Units: 1");
    shoot("commands-confirmation.png", {1280, 800});
    confirm(true);
    EXPECT_EQ(bannerOf(list()->view()).toStdString(), "Command sent");

    // Back to the card, by Escape.
    waitForNoBanner(list()->view());
    activate();
    ASSERT_TRUE(tabTo(list()->tableView));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.lock() && top() == opened.lock(); }, 5000));
}

TEST_F(CommandsEndToEndTest, AGroupsListNamesTheUnitsThatLackACommandAndSendsToTheOthers)
{
    signIn();
    storedUnits();
    // The user monitors the first depot: chosen on the groups' editing screen.
    ASSERT_TRUE(openTab(TabContentType::monitoring));
    const auto workList = [&] { return tabAs<ObjectsListViewController>(TabContentType::monitoring); };
    ASSERT_TRUE(workList());
    ASSERT_TRUE(click(workList()->segmentedControl()->buttons()[1]));
    auto groupsList = [&] { return std::dynamic_pointer_cast<GroupsListViewController>(workList()->embedded()); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupsList() != nullptr; }, 5000));
    ASSERT_TRUE(click(workList()->editButton()));
    const auto edit = [&] { return topAs<EditListViewController>(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit() && !edit()->rows()->empty() && edit()->allowsEditing(); }, 30000));
    ASSERT_TRUE(clickRow(*edit()->tableView(), {0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*edit()->rows())[0].isSelected; }, 5000));
    // The save waits for the server and for the monitoring to announce the new list: slow on a
    // busy machine.
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit() && !controller->navigation()->isTransitioning(); }, longWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupsList() && groupsList()->groups().size() == 1; }, longWait));
    activate();

    // The group's sheet by the menu key on its row, then "Send command".
    ASSERT_TRUE(keyToRow(*groupsList()->tableView(), {0, 0}));
    press(Qt::Key_Menu);
    chooseSendCommand();
    ASSERT_TRUE(waitForCommandsList("Output on"));
    const int output = rowOf("Output on");
    ASSERT_GE(output, 0);
    const auto& row = list()->viewModels()[static_cast<std::size_t>(output)];
    ASSERT_TRUE(row.details);
    EXPECT_EQ(row.details->rfind("Not supported for ", 0), 0u) << *row.details;
    shoot("commands-list-group.png", {1280, 800});

    // Its unsupported units: by the info button, then by Ctrl+I on the current row.
    auto* cell = dynamic_cast<CommandListTableViewCell*>(showRow(*list()->tableView, {0, output}));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->additionalDetailsButton->isVisible());
    ASSERT_TRUE(click(cell->additionalDetailsButton));
    const auto popUp = [&] {
        return std::dynamic_pointer_cast<CommandUnitsPopUpViewController>(list()->presentedViewController());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return popUp() != nullptr; }, 5000));
    QTest::qWait(100);
    const int lacking = popUp()->tableView->numberOfRows(0);
    EXPECT_GT(lacking, 0);
    EXPECT_EQ(popUp()->titleLabel->text().toStdString(), "Not supported for " + std::to_string(lacking) + " units");
    shoot("commands-unsupported-units.png", {1280, 800});
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->presentedViewController() == nullptr; }, 5000));
    activate();

    // "Query position" goes to all 25 units, after the confirmation names them; by keys.
    pickRow(*list()->tableView, rowOf("Query position"), false);
    ASSERT_TRUE(waitForConfirmation());
    EXPECT_EQ(alert()->message().toStdString(), "Units: 25");
    confirm(false);
    EXPECT_EQ(bannerOf(list()->view()).toStdString(), "Command sent");
}

TEST_F(CommandsEndToEndTest, TheFormIsFilledThroughTheValuePickerByKeys)
{
    signIn();
    const auto offering = unitsOffering("Output on");
    ASSERT_FALSE(offering.empty());
    ASSERT_TRUE(openUnitCard(offering.front().name));
    settle();
    ASSERT_TRUE(click(card()->headerView->moreButton));
    chooseSendCommand();
    ASSERT_TRUE(waitForCommandsList("Output on"));
    const std::weak_ptr<CommandsListViewController> commands = list();
    pickRow(*list()->tableView, rowOf("Output on"), false);
    ASSERT_TRUE(waitForScreen([&] { return form() != nullptr; }, "the parameter form"));
    ASSERT_EQ(form()->cells().size(), 2u);
    EXPECT_FALSE(form()->isSendEnabled()) << "the output is required";
    QPointer<CommandPushTableViewCell> push = qobject_cast<CommandPushTableViewCell*>(form()->cells()[0].data());
    ASSERT_TRUE(push);
    EXPECT_EQ(push->titleLabel->text().toStdString(), "No data");
    activate();
    ASSERT_TRUE(tabTo(push));
    press(Qt::Key_Return);

    const auto picker = [&] { return topAs<CommandDetailViewController>(); };
    ASSERT_TRUE(waitForScreen([&] { return picker() != nullptr; }, "the value picker"));
    EXPECT_EQ(picker()->headerView->titleLabel->text().toStdString(), "Output");
    activate();
    ASSERT_TRUE(keyToRow(*picker()->tableView, {0, 0}));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(picker()->viewModel->currentValue, "Output 3");
    shoot("commands-value-picker.png", {1280, 800});
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() != nullptr; }, 5000));
    settle();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->titleLabel->text().toStdString(), "Output 3");
    EXPECT_TRUE(form()->isSendEnabled());
    shoot("commands-form.png", {1280, 800});

    // Send by keys: an output command asks first, Return confirms; the form closes after the banner.
    activate();
    ASSERT_TRUE(tabTo(form()->sendButton));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitForConfirmation());
    const QPointer<QWidget> formView = form()->view();
    confirm(false);
    EXPECT_EQ(bannerOf(formView).toStdString(), "Command sent");
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands.lock() && top() == commands.lock(); }, 10000))
        << "the form did not close";
}

// Two chosen units of which one cannot take the file: the commands open for them through the
// router, as no screen offers exactly two units of the account.
TEST_F(CommandsEndToEndTest, AConfigurationFileToTwoUnitsNamesTheOneWhoseUploadFailed)
{
    signIn();
    const auto offering = unitsOffering("Upload configuration");
    ASSERT_GE(offering.size(), 2u);
    const std::vector<Unit> two = {offering[0], offering[1]};
    ASSERT_TRUE(control("/sim/unit-fault", Json{{"unit", two[1].id}, {"op", "file/put"}, {"code", 5}}.dump()));
    controller->commandScreens().openCommands(two);
    ASSERT_TRUE(waitForCommandsList("Upload configuration"));
    pickRow(*list()->tableView, rowOf("Upload configuration"), true);
    ASSERT_TRUE(waitForScreen([&] { return form() != nullptr; }, "the parameter form"));
    const std::weak_ptr<CommandViewController> opened = form();
    QPointer<CommandTextAreaTableViewCell> area =
        qobject_cast<CommandTextAreaTableViewCell*>(form()->cells().at(0).data());
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->pasteButton->isVisible());
    EXPECT_FALSE(form()->isSendEnabled());
    activate();
    ASSERT_TRUE(click(area->textView));
    type(QStringLiteral("apn=internet"));
    EXPECT_TRUE(form()->isSendEnabled());

    ASSERT_TRUE(click(form()->sendButton));
    ASSERT_TRUE(waitForConfirmation());
    EXPECT_EQ(alert()->message().toStdString(), "Units: 2");
    confirm(true);
    const QString banner = bannerOf(form()->view());
    EXPECT_TRUE(banner.startsWith(QStringLiteral("Error"))) << banner.toStdString();
    EXPECT_TRUE(banner.contains(QString::fromStdString(two[1].name))) << banner.toStdString();
    EXPECT_FALSE(banner.contains(QString::fromStdString(two[0].name))) << banner.toStdString();
    // Once the banner is in, the form takes input again, with the text as it was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form()->rowsView->isEnabled(); }, 5000));
    shoot("commands-upload-failed.png", {1280, 800});
    ASSERT_TRUE(area);
    EXPECT_EQ(area->textView->toPlainText().toStdString(), "apn=internet");
    waitForNoBanner(form()->view());
    EXPECT_EQ(top(), opened.lock());
}

} // namespace
} // namespace fleet::test
