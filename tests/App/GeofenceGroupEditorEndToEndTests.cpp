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

// Drives one group from creation through listing to an update by clicks and keys, and checks each
// stage both on screen and in the simulated server's request log. The lookups go through the
// screens anew on each call and hold no state, so they follow whatever is on top, and waiting for
// one to turn null or non-null is how the test sees a screen close or open. The settings helpers
// dereference the editor unchecked, so it must be the top screen when they run. The log is read
// from the start each time, so the create stays at index 0 and the update follows at 1.
class GeofenceGroupEditorEndToEndTest : public AppEndToEndTest {
protected:
    std::shared_ptr<GeofenceListViewController> tab() const
    {
        return tabAs<GeofenceListViewController>(TabContentType::geofences);
    }
    // Null without a tab, and also while the tab's current list controller is of another type, so
    // a wait on it after the segment click covers the switch itself.
    std::shared_ptr<GeofencesGroupsViewController> groups() const
    {
        return tab() ? std::dynamic_pointer_cast<GeofencesGroupsViewController>(tab()->listController()) : nullptr;
    }
    void openGroupsSegment()
    {
        ASSERT_TRUE(openTab(TabContentType::geofences)) << "no geofences tab";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tab() && tab()->isViewLoaded() && tab()->view()->isVisible(); }, longWait));
        ASSERT_TRUE(click(tab()->segments()->buttons()[1]));
        // The fleet starts with one group; the wait for two after the save counts on this.
        ASSERT_TRUE(QTest::qWaitFor([&] { return groups() && groups()->groups().size() == 1; }, longWait));
    }
    // Null while another screen, such as the description page, is on top.
    std::shared_ptr<AddGeofenceViewController> editor() const { return topAs<AddGeofenceViewController>(); }
    // The title is compared because the same controller class serves a new group and an edited
    // one. A timeout is recorded without ending the test, so callers assert the returned value.
    bool waitForEditor(const std::string& titleKey)
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                return editor() && editor()->isViewLoaded() && editor()->view()->isVisible() &&
                       editor()->header()->titleLabel->text() == textOf(titleKey);
            },
            longWait);
        EXPECT_TRUE(shown) << "the group editor did not open";
        settle();
        return shown;
    }
    // The position of the first row of that kind in the settings becomes the table row in section
    // 0: a kind found at index 2 gives {0, 2}. Nothing comes back when the panel has no such row.
    std::optional<IndexPath> settingsRow(GeofenceRowType type) const
    {
        const auto& rows = editor()->settings()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type)
                return IndexPath{0, static_cast<int>(i)};
        return std::nullopt;
    }
    bool clickSettingsRow(GeofenceRowType type)
    {
        const auto row = settingsRow(type);
        EXPECT_TRUE(row) << "no settings row of kind " << static_cast<int>(type);
        return row && clickRow(*editor()->settings()->table(), *row);
    }
    // Callers read through the pointer at once and don't keep it, since it points at a row the
    // settings panel may replace.
    const GeofenceSettingsRow* settingsValue(GeofenceRowType type) const
    {
        for (const auto& row : editor()->settings()->rows())
            if (row.type == type)
                return &row;
        return nullptr;
    }
    // The params of every group create or update the app sent, in order.
    std::vector<Json> groupCalls()
    {
        // A logged call without "params" is taken whole. An unanswered request or a log without
        // "requests" gives an empty list, which the size checks then report.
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
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The sheet is presented by the top screen and isn't top itself, so it is looked
                // for there; its rows and a visible menu must both be in place before keys are
                // sent.
                auto sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                return sheet && !sheet->rows().empty() && sheet->menu() && sheet->menu()->isVisible();
            },
            longWait))
            << "the action menu did not open";
        ASSERT_TRUE(chooseMenuItem(actionTitle(type), false)) << "the menu does not offer the action";
    }
};

TEST_F(GeofenceGroupEditorEndToEndTest, AGroupOfTwoGeofencesWithADescriptionIsMadeAndKeepsThemWhenEdited)
{
    signIn();
    openGroupsSegment();
    ASSERT_TRUE(tab()->addButton()->isVisible()) << "the group editor is offered";
    ASSERT_TRUE(click(tab()->addButton()));
    ASSERT_TRUE(waitForEditor("NEW_GEOFENCE_GROUP"));

    // The name prompt at once: three letters refused, four taken.
    const QString title = textOf("GEOFENCE_NAME");
    // Looked up on each call and within the field's parent, so that a save button elsewhere on the
    // screen isn't taken for the prompt's. Null once the prompt is gone.
    const auto save = [&] {
        auto* field = find<QLineEdit>(title);
        return field ? findButton(textOf("SAVE"), field->parentWidget()) : nullptr;
    };
    ASSERT_TRUE(waitForPrompt(title, longWait)) << "the name prompt did not open";
    ASSERT_TRUE(typeInto(waitForPrompt(title), QStringLiteral("Dep"), false));
    ASSERT_TRUE(save());
    EXPECT_FALSE(save()->isEnabled());
    // Goes on from the text already in the field: "Dep" and "ots" make the "Depots" checked in the
    // name row below.
    type(QStringLiteral("ots"));
    ASSERT_TRUE(save()->isEnabled());
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find<QLineEdit>(title); }, longWait)) << "the prompt stays";
    activate();
    EXPECT_EQ(std::get<NameValueViewModel>(settingsValue(GeofenceRowType::name)->item).value, "Depots");

    // Two geofences chosen by a click and by Space; the badge counts them; Ctrl+S confirms.
    ASSERT_TRUE(settingsRow(GeofenceRowType::geofences));
    ASSERT_TRUE(clickSettingsRow(GeofenceRowType::geofences));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->choice() && editor()->choice()->isViewLoaded(); }, longWait));
    EXPECT_EQ(editor()->header()->titleLabel->text(), textOf("SELECT_GEOFENCES"));
    auto* list = editor()->choice()->table();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->numberOfRows(0) == 8; }, longWait));
    // A copy, because the choice list is gone after Ctrl+S while the ids and names are still
    // compared with it.
    const std::vector<SelectableItem> offered = editor()->choice()->output->items();
    // Rows 0 and 2 are taken and row 1 is left out, so a save that merely sent the first two
    // geofences would fail the comparison with the chosen ids.
    ASSERT_TRUE(clickRow(*list, {0, 0}));
    ASSERT_TRUE(keyToRow(*list, {0, 2}));
    press(Qt::Key_Space);
    EXPECT_EQ(editor()->header()->countLabel->text(), QStringLiteral("2"));
    shoot("geofence-group-editor-choice-1280x800.png", {1280, 800});
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->choice(); }, longWait)) << "Ctrl+S confirms the choice";
    const std::vector<std::int64_t> chosen{offered[0].geofence()->id, offered[2].geofence()->id};
    EXPECT_EQ(std::get<ItemsListViewModel>(settingsValue(GeofenceRowType::geofences)->item).items,
              (std::vector<std::string>{offered[0].name(), offered[2].name()}));

    // The description page, ready to type; its save puts the text in the panel's row.
    ASSERT_TRUE(clickSettingsRow(GeofenceRowType::description));
    const auto page = [&] { return topAs<GeofenceEditableDescriptionViewController>(); };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page() && page()->isViewLoaded() && page()->view()->isVisible(); }, longWait));
    settle();
    activate();
    // The typing below names no target and goes to the focused widget, so the editor must have the
    // focus first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->editor()->hasFocus(); }, longWait));
    // The mark-up is typed as entities and must stay so in the panel's row and in both server
    // calls. Only the reading page turns it into tags: "&lt;b&gt;Depots&lt;/b&gt;" becomes a bold
    // "Depots", and the plain text read there has neither entities nor tags.
    const std::string description = "&lt;b&gt;Depots&lt;/b&gt; of the north yard";
    type(QString::fromStdString(description));
    press(Qt::Key_S, Qt::ControlModifier);
    // The editor is found again only once the page no longer covers it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, longWait)) << "the page closes on save";
    settle();
    activate();
    EXPECT_EQ(std::get<NameValueViewModel>(settingsValue(GeofenceRowType::description)->item).value, description);
    shoot("geofence-group-editor-settings-1280x800.png", {1280, 800});

    // Saved by the header's save: on the server with both geofences, then listed.
    ASSERT_TRUE(click(editor()->header()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait)) << "the saved editor closes";
    auto calls = groupCalls();
    // Exactly one call also shows that the two earlier Ctrl+S presses, in the choice list and on
    // the description page, sent no group to the server.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value("callMode", ""), "create");
    EXPECT_EQ(calls[0].value("n", ""), "Depots");
    EXPECT_EQ(calls[0].value("d", ""), description);
    // The comparison includes order: the ids go out as the list offered them, row 0 before row 2.
    EXPECT_EQ(calls[0]["zns"], Json(chosen));
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups() && groups()->groups().size() == 2; }, longWait))
        << "the new group is listed";
    std::optional<std::size_t> section;
    // Found by name, so the test doesn't depend on where the list puts a new group.
    for (std::size_t i = 0; i < groups()->groups().size(); ++i)
        if (groups()->groups()[i].group.name == "Depots")
            section = i;
    ASSERT_TRUE(section);
    EXPECT_EQ(groups()->groups()[*section].group.geofenceIDs, chosen);
    activate();
    shoot("geofence-group-editor-listed-1280x800.png", {1280, 800});

    // Its description from the list's menu: the escaped mark-up renders, the word in bold.
    auto* table = groups()->tableView();
    // A group is a section of this table, and the menu of its row 0 acts on the group.
    ASSERT_TRUE(keyToRow(*table, {static_cast<int>(*section), 0}));
    press(Qt::Key_Menu);
    chooseFromMenu(ItemActionListType::descriptionGeofencesGroup);
    // The same controller class as when typing, but here its reading view has to show, not its
    // editor.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page() && page()->isViewLoaded() && page()->page()->isVisible(); }, longWait));
    settle();
    activate();
    EXPECT_EQ(page()->page()->toPlainText(), QStringLiteral("Depots of the north yard"));
    EXPECT_EQ(page()->header()->titleLabel->text(), QStringLiteral("Depots"));
    shoot("geofence-group-description-1280x800.png", {1280, 800});
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait));
    activate();

    // Edited from the menu and saved at once (Ctrl+S): the update keeps both geofences.
    ASSERT_TRUE(keyToRow(*table, {static_cast<int>(*section), 0}));
    press(Qt::Key_Menu);
    chooseFromMenu(ItemActionListType::edit);
    ASSERT_TRUE(waitForEditor("EDIT_GEOFENCE_GROUP"));
    // An open name prompt would also stand between the Ctrl+S below and the editor.
    EXPECT_FALSE(editor()->settings()->prompt()) << "an edited group has its name";
    activate();
    // With no choice list open, the shortcut saves the group itself and closes the editor.
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait));
    calls = groupCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].value("callMode", ""), "update");
    EXPECT_EQ(calls[1]["zns"], Json(chosen)) << "the choice never opened: the group keeps its geofences";
    EXPECT_EQ(calls[1].value("d", ""), description);
}

} // namespace
} // namespace fleet::test
