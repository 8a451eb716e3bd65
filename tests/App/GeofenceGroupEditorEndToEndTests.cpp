// The geofence group editor as a user reaches it, against the simulated fleet: the geofences
// tab's add button in the groups segment, the name prompt, two geofences chosen in the panel's
// choice list, a description with mark-up on the description page, saved on the server and listed;
// then the group opened again from the groups list's menu and saved without touching its
// geofences, which keeps them.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Geofences/Views/AddGeofenceViewController.hpp"
#include "Geofences/Views/GeofenceDescriptionViewController.hpp"
#include "Geofences/Views/GeofenceListViewController.hpp"
#include "Geofences/Views/GeofencesGroupsViewController.hpp"
#include "Units/Views/ItemActionListViewController.hpp"

#include <QAbstractButton>

namespace fleet::test {
namespace {

class GeofenceGroupEditorEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<GeofenceListViewController> tab() const
    {
        const int index = tabIndex(TabContentType::geofences);
        return index < 0 ? nullptr
                         : std::dynamic_pointer_cast<GeofenceListViewController>(
                               mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    std::shared_ptr<GeofencesGroupsViewController> groups() const
    {
        return tab() ? std::dynamic_pointer_cast<GeofencesGroupsViewController>(tab()->listController()) : nullptr;
    }
    void openGroupsSegment()
    {
        const int index = tabIndex(TabContentType::geofences);
        ASSERT_GE(index, 0) << "no geofences tab";
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)], Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tab() && tab()->isViewLoaded() && tab()->view()->isVisible(); }, longWait));
        QTest::mouseClick(tab()->segments()->buttons()[1], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return groups() && groups()->groups().size() == 1; }, longWait));
    }
    std::shared_ptr<AddGeofenceViewController> waitForEditor(const std::string& titleKey)
    {
        std::shared_ptr<AddGeofenceViewController> shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = std::dynamic_pointer_cast<AddGeofenceViewController>(top());
                return shown && shown->isViewLoaded() && shown->view()->isVisible() &&
                       shown->header()->titleLabel->text() == QString::fromStdString(services->texts().text(titleKey));
            },
            longWait))
            << "the group editor did not open";
        settle();
        return shown;
    }
    TableViewCell* settingsRow(AddGeofenceViewController& screen, GeofenceRowType type)
    {
        const auto& rows = screen.settings()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type)
                return screen.settings()->table()->cellForRow({0, static_cast<int>(i)});
        return nullptr;
    }
    const GeofenceSettingsRow* settingsValue(AddGeofenceViewController& screen, GeofenceRowType type)
    {
        for (const auto& row : screen.settings()->rows())
            if (row.type == type)
                return &row;
        return nullptr;
    }
    // The params of every group create or update the app sent, in order.
    std::vector<Json> groupCalls()
    {
        std::vector<Json> found;
        const auto logged = simControl("GET", "/sim/requests?op=resource/update_zones_group");
        if (logged && logged->contains("requests"))
            for (const auto& call : (*logged)["requests"])
                found.push_back(call.contains("params") ? call["params"] : call);
        return found;
    }
    // Chooses a row of the item action menu over the top screen, by the arrows and Return.
    void chooseFromMenu(ItemActionListType type)
    {
        std::shared_ptr<ItemActionListViewController> sheet;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                return sheet && !sheet->rows().empty() && sheet->menu() && sheet->menu()->isVisible();
            },
            longWait))
            << "the action menu did not open";
        int row = -1;
        for (std::size_t i = 0; i < sheet->rows().size(); ++i)
            if (sheet->rows()[i].type == type)
                row = static_cast<int>(i);
        ASSERT_GE(row, 0) << "the menu does not offer the action";
        QPointer<ChoiceMenu> menu = sheet->menu();
        sheet.reset();
        QAction* action = menu->rowActions()[static_cast<std::size_t>(row)];
        for (std::size_t i = 0; i < menu->rowActions().size() && menu->activeAction() != action; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), action);
        QTest::keyClick(menu, Qt::Key_Return);
    }
};

TEST_F(GeofenceGroupEditorEndToEndTest, AGroupOfTwoGeofencesWithADescriptionIsMadeAndKeepsThemWhenEdited)
{
    signIn();
    openGroupsSegment();
    ASSERT_TRUE(tab()->addButton()->isVisible()) << "the group editor is offered";
    QTest::mouseClick(tab()->addButton(), Qt::LeftButton);
    auto editor = waitForEditor("NEW_GEOFENCE_GROUP");
    ASSERT_TRUE(editor);

    // The name prompt at once: three letters refused, four taken.
    std::shared_ptr<TextInputAlertController> prompt;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            prompt = std::dynamic_pointer_cast<TextInputAlertController>(editor->settings()->prompt());
            return prompt && prompt->isViewLoaded() && prompt->textField()->isVisible();
        },
        longWait))
        << "the name prompt did not open";
    prompt->textField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(prompt->textField(), QStringLiteral("Dep"));
    EXPECT_FALSE(prompt->confirmAction()->isEnabled());
    QTest::keyClicks(prompt->textField(), QStringLiteral("ots"));
    ASSERT_TRUE(prompt->confirmAction()->isEnabled());
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    prompt.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->settings()->prompt(); }, longWait));
    activate();
    EXPECT_EQ(std::get<NameValueViewModel>(settingsValue(*editor, GeofenceRowType::name)->item).value, "Depots");

    // Two geofences chosen by a click and by Space; the badge counts them; Ctrl+S confirms.
    auto* members = settingsRow(*editor, GeofenceRowType::geofences);
    ASSERT_TRUE(members);
    QTest::mouseClick(members, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->choice() && editor->choice()->isViewLoaded(); }, longWait));
    EXPECT_EQ(editor->header()->titleLabel->text(), QString::fromStdString(services->texts().text("SELECT_GEOFENCES")));
    auto* list = editor->choice()->table();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->numberOfRows(0) == 8; }, longWait));
    const std::vector<SelectableItem> offered = editor->choice()->output->items();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cellForRow({0, 0})->geometry().center());
    list->setFocus(Qt::OtherFocusReason);
    list->setCurrentRow({0, 2});
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(editor->header()->countLabel->text(), QStringLiteral("2"));
    shoot("geofence-group-editor-choice-1280x800.png", {1280, 800});
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->choice(); }, longWait)) << "Ctrl+S confirms the choice";
    const std::vector<std::int64_t> chosen{offered[0].geofence()->id, offered[2].geofence()->id};
    EXPECT_EQ(std::get<ItemsListViewModel>(settingsValue(*editor, GeofenceRowType::geofences)->item).items,
              (std::vector<std::string>{offered[0].name(), offered[2].name()}));

    // The description page, ready to type; its save puts the text in the panel's row.
    QTest::mouseClick(settingsRow(*editor, GeofenceRowType::description), Qt::LeftButton);
    std::shared_ptr<GeofenceEditableDescriptionViewController> page;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            page = std::dynamic_pointer_cast<GeofenceEditableDescriptionViewController>(top());
            return page && page->isViewLoaded() && page->view()->isVisible();
        },
        longWait));
    settle();
    activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->editor()->hasFocus(); }, longWait));
    const std::string description = "&lt;b&gt;Depots&lt;/b&gt; of the north yard";
    QTest::keyClicks(page->editor(), QString::fromStdString(description));
    QTest::keyClick(page->editor(), Qt::Key_S, Qt::ControlModifier);
    page.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == editor; }, longWait)) << "the page closes on save";
    settle();
    activate();
    EXPECT_EQ(std::get<NameValueViewModel>(settingsValue(*editor, GeofenceRowType::description)->item).value,
              description);
    shoot("geofence-group-editor-settings-1280x800.png", {1280, 800});

    // Saved by the header's save: on the server with both geofences, then listed.
    QTest::mouseClick(editor->header()->saveButton, Qt::LeftButton);
    editor.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait)) << "the saved editor closes";
    auto calls = groupCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value("callMode", ""), "create");
    EXPECT_EQ(calls[0].value("n", ""), "Depots");
    EXPECT_EQ(calls[0].value("d", ""), description);
    EXPECT_EQ(calls[0]["zns"], Json(chosen));
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups() && groups()->groups().size() == 2; }, longWait))
        << "the new group is listed";
    std::optional<std::size_t> section;
    for (std::size_t i = 0; i < groups()->groups().size(); ++i)
        if (groups()->groups()[i].group.name == "Depots")
            section = i;
    ASSERT_TRUE(section);
    EXPECT_EQ(groups()->groups()[*section].group.geofenceIDs, chosen);
    activate();
    shoot("geofence-group-editor-listed-1280x800.png", {1280, 800});

    // Its description from the list's menu: the escaped mark-up renders, the word in bold.
    auto* table = groups()->tableView();
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentRow({static_cast<int>(*section), 0});
    QTest::keyClick(table, Qt::Key_Menu);
    chooseFromMenu(ItemActionListType::descriptionGeofencesGroup);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            page = std::dynamic_pointer_cast<GeofenceEditableDescriptionViewController>(top());
            return page && page->isViewLoaded() && page->page()->isVisible();
        },
        longWait));
    settle();
    activate();
    EXPECT_EQ(page->page()->toPlainText(), QStringLiteral("Depots of the north yard"));
    EXPECT_EQ(page->header()->titleLabel->text(), QStringLiteral("Depots"));
    shoot("geofence-group-description-1280x800.png", {1280, 800});
    QTest::keyClick(page->page(), Qt::Key_Escape);
    page.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait));
    activate();

    // Edited from the menu and saved at once (Ctrl+S): the update keeps both geofences.
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentRow({static_cast<int>(*section), 0});
    QTest::keyClick(table, Qt::Key_Menu);
    chooseFromMenu(ItemActionListType::edit);
    editor = waitForEditor("EDIT_GEOFENCE_GROUP");
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->settings()->prompt()) << "an edited group has its name";
    activate();
    QTest::keyClick(editor->view(), Qt::Key_S, Qt::ControlModifier);
    editor.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait));
    calls = groupCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].value("callMode", ""), "update");
    EXPECT_EQ(calls[1]["zns"], Json(chosen)) << "the choice never opened: the group keeps its geofences";
    EXPECT_EQ(calls[1].value("d", ""), description);
}

} // namespace
} // namespace fleet::test
