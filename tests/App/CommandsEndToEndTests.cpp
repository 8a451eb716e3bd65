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

    template <class Screen>
    std::shared_ptr<Screen> waitForTop(const char* what)
    {
        std::shared_ptr<Screen> screen;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (screen = std::dynamic_pointer_cast<Screen>(top())) != nullptr; }, 10000))
            << what << " did not open";
        settle();
        return screen;
    }
    // The list once the server's templates gave its rows their arrows.
    std::shared_ptr<CommandsListViewController> commandsList(const std::string& withArrow)
    {
        auto list = waitForTop<CommandsListViewController>("the commands list");
        if (!list)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& row : list->viewModels())
                    if (row.name == withArrow && row.isTransition)
                        return true;
                return false;
            },
            10000))
            << withArrow << " has no arrow";
        return list;
    }
    static int rowOf(const CommandsListViewController& list, const std::string& name)
    {
        const auto& rows = list.viewModels();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    // A row chosen by a click on it, or by the arrows and Return from the first row.
    void chooseRow(TableView& table, int row, bool byMouse)
    {
        if (byMouse) {
            table.scrollToRow({0, row});
            QApplication::processEvents();
            auto* cell = table.cellForRow({0, row});
            ASSERT_TRUE(cell);
            QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell->geometry().center());
            return;
        }
        table.setFocus();
        table.setCurrentRow({0, 0});
        for (int i = 0; i < row; ++i)
            QTest::keyClick(&table, Qt::Key_Down);
        ASSERT_EQ(table.currentRow()->row, row);
        QTest::keyClick(&table, Qt::Key_Return);
    }
    std::shared_ptr<AlertController> confirmation(const std::shared_ptr<ViewController>& over)
    {
        std::shared_ptr<AlertController> alert;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return (alert = std::dynamic_pointer_cast<AlertController>(over->presentedViewController())) != nullptr;
            },
            5000))
            << "no confirmation was asked";
        QTest::qWait(100);
        return alert;
    }
    // Sends from the confirmation: its send button by mouse, or Tab to it and Space.
    void confirm(const std::shared_ptr<AlertController>& alert, bool byMouse)
    {
        ASSERT_TRUE(alert);
        auto send = alert->preferredAction();
        ASSERT_TRUE(send);
        QAbstractButton* button = alert->button(*send);
        ASSERT_TRUE(button);
        if (byMouse) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        for (int tabs = 0; tabs < 4 && !button->hasFocus(); ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus()) << "Tab does not reach the send button";
        QTest::keyClick(button, Qt::Key_Space);
    }
    // The text of the result banner the screen shows, once it has one.
    QString bannerOf(const std::shared_ptr<ViewController>& screen)
    {
        QString shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (auto* banner : screen->view()->findChildren<ResultView*>())
                    if (banner->isVisible())
                        shown = banner->titleLabel->text();
                return !shown.isEmpty();
            },
            15000))
            << "no banner came";
        return shown;
    }
    void waitForNoBanner(const std::shared_ptr<ViewController>& screen)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->view()->findChildren<ResultView*>().isEmpty(); }, 8000));
    }
    std::shared_ptr<ItemActionListViewController> risenSheet() const
    {
        std::shared_ptr<ItemActionListViewController> sheet;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                return sheet && !sheet->rows().empty() && sheet->menu() && sheet->menu()->isVisible();
            },
            5000))
            << "the action menu did not open";
        return sheet;
    }
    // "Send command" in the sheet's menu, by a click.
    void chooseSendCommand(std::shared_ptr<ItemActionListViewController> sheet)
    {
        ASSERT_TRUE(sheet);
        int row = -1;
        for (std::size_t i = 0; i < sheet->rows().size(); ++i)
            if (sheet->rows()[i].type == ItemActionListType::sendCommand)
                row = static_cast<int>(i);
        ASSERT_GE(row, 0) << "no send-command row";
        ASSERT_TRUE(sheet->rows()[static_cast<std::size_t>(row)].isEnabled);
        QPointer<ChoiceMenu> menu = sheet->menu();
        sheet.reset();
        QAction* action = menu->rowActions()[static_cast<std::size_t>(row)];
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
};

TEST_F(CommandsEndToEndTest, ADirectCommandToAUnitFromItsCardByKeysAndByMouse)
{
    signIn();
    const auto units = storedUnits();
    ASSERT_FALSE(units.empty());
    const Unit unit = units.front();
    controller->unitCards().openUnitCard(unit);
    settle();
    auto card = std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
    ASSERT_TRUE(card);
    QTest::mouseClick(card->headerView->moreButton, Qt::LeftButton);
    chooseSendCommand(risenSheet());

    // Once the server's templates are in: "Query position" has an empty list of parameters, so it
    // shows the arrow and still sends at once.
    auto list = commandsList("Query position");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->headerView->titleLabel->text().toStdString(), "Commands");
    shoot("commands-list-unit.png", {1280, 800});

    // "Query position" needs no confirmation; by keys.
    const int query = rowOf(*list, "Query position");
    ASSERT_GE(query, 0);
    chooseRow(*list->tableView, query, false);
    EXPECT_EQ(bannerOf(list).toStdString(), "Command sent");
    EXPECT_TRUE(list->loadingView->isHidden());
    waitForNoBanner(list);

    // "Block engine" asks first; by mouse, and the confirmation's send button by mouse.
    chooseRow(*list->tableView, rowOf(*list, "Block engine"), true);
    auto alert = confirmation(list);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title().toStdString(), "Send “Block engine”?");
    EXPECT_EQ(alert->message().toStdString(), "Units: 1");
    shoot("commands-confirmation.png", {1280, 800});
    confirm(alert, true);
    EXPECT_EQ(bannerOf(list).toStdString(), "Command sent");

    // Back to the card, by Escape.
    waitForNoBanner(list);
    activate();
    list->tableView->setFocus();
    QTest::keyClick(list->tableView, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == card; }, 5000));
}

TEST_F(CommandsEndToEndTest, AGroupsListNamesTheUnitsThatLackACommandAndSendsToTheOthers)
{
    signIn();
    storedUnits();
    // The user monitors the first depot: chosen on the groups' editing screen.
    const int index = tabIndex(TabContentType::monitoring);
    ASSERT_GE(index, 0);
    QTest::mouseClick(mainTabs()->tabBar()->buttons()[index], Qt::LeftButton);
    auto workList = std::dynamic_pointer_cast<ObjectsListViewController>(
        mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    ASSERT_TRUE(workList);
    workList->segmentedControl()->buttons()[1]->click();
    auto groupsList = [&] { return std::dynamic_pointer_cast<GroupsListViewController>(workList->embedded()); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupsList() != nullptr; }, 5000));
    workList->editButton()->click();
    std::shared_ptr<EditListViewController> edit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            edit = std::dynamic_pointer_cast<EditListViewController>(top());
            return edit && !edit->rows()->empty() && edit->allowsEditing();
        },
        30000));
    edit->tableView()->chooseRow({0, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*edit->rows())[0].isSelected; }, 5000));
    // The save waits for the server and for the monitoring to announce the new list: slow on a
    // busy machine.
    QTest::keyClick(edit->tableView(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return top() != edit && !controller->navigation()->isTransitioning(); }, longWait));
    edit.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupsList() && groupsList()->groups().size() == 1; }, longWait));
    activate();

    // The group's sheet by the menu key on its row, then "Send command".
    auto* groups = groupsList()->tableView();
    groups->setFocus();
    groups->setCurrentRow({0, 0});
    QTest::keyClick(groups, Qt::Key_Menu);
    chooseSendCommand(risenSheet());
    auto list = commandsList("Output on");
    ASSERT_TRUE(list);
    const int output = rowOf(*list, "Output on");
    ASSERT_GE(output, 0);
    const auto& row = list->viewModels()[static_cast<std::size_t>(output)];
    ASSERT_TRUE(row.details);
    EXPECT_EQ(row.details->rfind("Not supported for ", 0), 0u) << *row.details;
    shoot("commands-list-group.png", {1280, 800});

    // Its unsupported units: by the info button, then by Ctrl+I on the current row.
    list->tableView->scrollToRow({0, output});
    QApplication::processEvents();
    auto* cell = dynamic_cast<CommandListTableViewCell*>(list->tableView->cellForRow({0, output}));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->additionalDetailsButton->isVisible());
    QTest::mouseClick(cell->additionalDetailsButton, Qt::LeftButton);
    std::shared_ptr<CommandUnitsPopUpViewController> popUp;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (popUp = std::dynamic_pointer_cast<CommandUnitsPopUpViewController>(
                        list->presentedViewController())) != nullptr;
        },
        5000));
    QTest::qWait(100);
    const int lacking = popUp->tableView->numberOfRows(0);
    EXPECT_GT(lacking, 0);
    EXPECT_EQ(popUp->titleLabel->text().toStdString(), "Not supported for " + std::to_string(lacking) + " units");
    shoot("commands-unsupported-units.png", {1280, 800});
    QTest::keyClick(popUp->closeButton->window(), Qt::Key_Escape);
    popUp.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->presentedViewController() == nullptr; }, 5000));
    activate();

    // "Query position" goes to all 25 units, after the confirmation names them; by keys.
    chooseRow(*list->tableView, rowOf(*list, "Query position"), false);
    auto alert = confirmation(list);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message().toStdString(), "Units: 25");
    confirm(alert, false);
    EXPECT_EQ(bannerOf(list).toStdString(), "Command sent");
}

TEST_F(CommandsEndToEndTest, TheFormIsFilledThroughTheValuePickerByKeys)
{
    signIn();
    const auto offering = unitsOffering("Output on");
    ASSERT_FALSE(offering.empty());
    controller->commandScreens().openCommands({offering.front()});
    auto list = commandsList("Output on");
    ASSERT_TRUE(list);
    chooseRow(*list->tableView, rowOf(*list, "Output on"), false);
    auto form = waitForTop<CommandViewController>("the parameter form");
    ASSERT_TRUE(form);
    ASSERT_EQ(form->cells().size(), 2u);
    EXPECT_FALSE(form->isSendEnabled()) << "the output is required";
    auto* push = qobject_cast<CommandPushTableViewCell*>(form->cells()[0].data());
    ASSERT_TRUE(push);
    EXPECT_EQ(push->titleLabel->text().toStdString(), "No data");
    activate();
    push->setFocus();
    QTest::keyClick(push, Qt::Key_Return);

    auto picker = waitForTop<CommandDetailViewController>("the value picker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->headerView->titleLabel->text().toStdString(), "Output");
    activate();
    picker->tableView->setFocus();
    picker->tableView->setCurrentRow({0, 0});
    QTest::keyClick(picker->tableView, Qt::Key_Down);
    QTest::keyClick(picker->tableView, Qt::Key_Down);
    QTest::keyClick(picker->tableView, Qt::Key_Return);
    EXPECT_EQ(picker->viewModel->currentValue, "Output 3");
    shoot("commands-value-picker.png", {1280, 800});
    QTest::keyClick(picker->tableView, Qt::Key_Escape);
    picker.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == form; }, 5000));
    settle();
    EXPECT_EQ(push->titleLabel->text().toStdString(), "Output 3");
    EXPECT_TRUE(form->isSendEnabled());
    shoot("commands-form.png", {1280, 800});

    // Send by keys: an output command asks first, Return confirms; the form closes after the banner.
    activate();
    form->sendButton->setFocus();
    QTest::keyClick(form->sendButton, Qt::Key_Space);
    auto alert = confirmation(form);
    confirm(alert, false);
    EXPECT_EQ(bannerOf(form).toStdString(), "Command sent");
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == list; }, 10000)) << "the form did not close";
}

TEST_F(CommandsEndToEndTest, AConfigurationFileToTwoUnitsNamesTheOneWhoseUploadFailed)
{
    signIn();
    const auto offering = unitsOffering("Upload configuration");
    ASSERT_GE(offering.size(), 2u);
    const std::vector<Unit> two = {offering[0], offering[1]};
    ASSERT_TRUE(control("/sim/unit-fault", Json{{"unit", two[1].id}, {"op", "file/put"}, {"code", 5}}.dump()));
    controller->commandScreens().openCommands(two);
    auto list = commandsList("Upload configuration");
    ASSERT_TRUE(list);
    chooseRow(*list->tableView, rowOf(*list, "Upload configuration"), true);
    auto form = waitForTop<CommandViewController>("the parameter form");
    ASSERT_TRUE(form);
    auto* area = qobject_cast<CommandTextAreaTableViewCell*>(form->cells().at(0).data());
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->pasteButton->isVisible());
    EXPECT_FALSE(form->isSendEnabled());
    activate();
    area->textView->setFocus();
    QTest::keyClicks(area->textView, "apn=internet");
    EXPECT_TRUE(form->isSendEnabled());

    QTest::mouseClick(form->sendButton, Qt::LeftButton);
    auto alert = confirmation(form);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message().toStdString(), "Units: 2");
    confirm(alert, true);
    const QString banner = bannerOf(form);
    EXPECT_TRUE(banner.startsWith(QStringLiteral("Error"))) << banner.toStdString();
    EXPECT_TRUE(banner.contains(QString::fromStdString(two[1].name))) << banner.toStdString();
    EXPECT_FALSE(banner.contains(QString::fromStdString(two[0].name))) << banner.toStdString();
    // Once the banner is in, the form takes input again, with the text as it was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->rowsView->isEnabled(); }, 5000));
    shoot("commands-upload-failed.png", {1280, 800});
    EXPECT_EQ(area->textView->toPlainText().toStdString(), "apn=internet");
    waitForNoBanner(form);
    EXPECT_EQ(top(), form);
}

} // namespace
} // namespace fleet::test
