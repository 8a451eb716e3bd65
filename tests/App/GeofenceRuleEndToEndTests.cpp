// A geofence's rule as a user makes it, against the simulated fleet: from a geofence's or a
// group's row menu on the geofences tab, and from the rule row of the geofence editor and of the
// group editor, which save what they edit first. The rule reaches the server with the key of the
// saved geofence or group, and the app goes back to where the user started.
#include "GeofenceScreensFixture.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Notifications/Views/EditNotificationViewController.hpp"
#include "Notifications/Views/NotificationsItemsListViewController.hpp"

namespace fleet::test {
namespace {

class GeofenceRuleEndToEndTest : public GeofenceScreensTest {
protected:
    // The rule editor that came on top asks for the rule's name at once; then a unit and "out of
    // the geofence". Returns the rule editor and the rule's name.
    std::pair<std::weak_ptr<EditNotificationViewController>, std::string> fillRule()
    {
        auto wizard = waitForTop<EditNotificationViewController>("the rule editor");
        EXPECT_FALSE(wizard.expired());
        if (wizard.expired())
            return {};
        const std::string name = "Gate watch";
        answerPrompt(qtext("NOTIFICATION_INPUT_NAME"), QString::fromStdString(name), [&] {
            auto shown = wizard.lock();
            return shown && !shown->viewModels().empty() && shown->viewModels()[0][0].detail == name;
        });
        if (::testing::Test::HasFatalFailure())
            return {};

        // A unit, by a click in the units step; Escape hands the choice back.
        EXPECT_TRUE(click(wizard.lock()->cell({1, 0})));
        auto step = waitForTop<NotificationsItemsListViewController>("the units step");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto shown = step.lock();
                return shown && !shown->rows()->empty() && !shown->loadingView->isVisible() &&
                       shown->tableView->cellForRow({0, 0});
            },
            longWait));
        const QPointer<QWidget> firstUnit = step.lock() ? step.lock()->tableView->cellForRow({0, 0}) : nullptr;
        EXPECT_TRUE(click(firstUnit));
        EXPECT_TRUE(QTest::qWaitFor([&] { return step.lock() && (*step.lock()->rows())[0].isSelected; }, longWait));
        EXPECT_TRUE(press(Qt::Key_Escape));
        EXPECT_TRUE(QTest::qWaitFor([&] { return top() == wizard.lock(); }, longWait));
        settle();
        const QPointer<QWidget> leaving =
            wizard.lock() ? findByText(qtext("NOTIFICATION_PARAMETER_OUT_GEOFENCE"), wizard.lock()->view()) : nullptr;
        EXPECT_TRUE(click(leaving));
        return {wizard, name};
    }
    // The rule editor's save, and No to the registration question, which comes once the
    // geofence or group is saved.
    void saveRule(const std::weak_ptr<EditNotificationViewController>& wizard, bool asked = true)
    {
        const auto shown = [&] { return wizard.lock(); };
        ASSERT_TRUE(shown());
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && shown()->headerView->saveButton->isVisible(); }, longWait))
            << "the rule has a name and a unit";
        ASSERT_TRUE(click(shown()->headerView->saveButton));
        if (!asked)
            return;
        auto no = waitForText(qtext("NO"));
        ASSERT_TRUE(no) << "the registration question did not come";
        ASSERT_TRUE(QTest::qWaitFor([&] { return reachable(no); }, longWait));
        ASSERT_TRUE(click(no));
    }
    std::string fillAndSaveRule()
    {
        auto [wizard, name] = fillRule();
        if (!::testing::Test::HasFatalFailure())
            saveRule(wizard);
        return name;
    }
    // The editor's rule row, clicked once it is offered.
    void chooseRuleRow(const std::weak_ptr<AddGeofenceViewController>& editor, const std::string& shot)
    {
        TableViewCell* ruleRow = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto shown = editor.lock();
                if (!shown)
                    return false;
                const auto& rows = shown->settings()->rows();
                for (std::size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].type == GeofenceRowType::createNotification && rows[i].isEnabled)
                        ruleRow = shown->settings()->table()->cellForRow({0, static_cast<int>(i)});
                return ruleRow && ruleRow->isVisible();
            },
            longWait))
            << "the editor offers no rule row";
        if (!shot.empty())
            shoot(shot, {1280, 800});
        ASSERT_TRUE(click(ruleRow));
    }
    // The rules the server was asked to create.
    std::vector<Json> createdRules()
    {
        std::vector<Json> created;
        for (auto& call : sentCalls("resource/update_notification"))
            if (call.value("callMode", "") == "create")
                created.push_back(std::move(call));
        return created;
    }
    // Signed in, on the geofences tab, an entry of the menu of a geofence's or a group's row.
    void openRowMenuEntry(bool group, const std::string& row, std::string_view entryKey)
    {
        signIn();
        openGeofencesTab();
        if (group)
            showGroups();
        chooseFromRowMenu(group ? groupRow(row) : geofenceRow(row), entryKey);
    }
    bool backOnTheTabs() const { return std::dynamic_pointer_cast<MainTabViewController>(top()) != nullptr; }
};

struct ListedCase {
    const char* label;
    bool group;
    const char* row;      // the row's geofence or group
    const char* entryKey; // its menu's entry
    const char* key;      // the rule's "geozone_ids"
};

class GeofenceRuleMenuEndToEndTest : public GeofenceRuleEndToEndTest,
                                     public ::testing::WithParamInterface<ListedCase> {};

// The row menu's rule entry opens the rule editor on the geofence or group; the rule is made for
// it and the rule editor goes back to the tab.
TEST_P(GeofenceRuleMenuEndToEndTest, TheRowMenusEntryMakesTheRuleOfThatGeofenceOrGroup)
{
    const ListedCase& given = GetParam();
    openRowMenuEntry(given.group, given.row, given.entryKey);
    const std::string name = fillAndSaveRule();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return backOnTheTabs() && !createdRules().empty(); }, longWait))
        << "the rule editor did not make the rule and go back to the tab";
    EXPECT_EQ(mainTabs()->selectedViewController(), geofencesTab().lock());
    const auto rules = createdRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].value("n", ""), name);
    EXPECT_EQ(rules[0]["trg"]["t"], "geozone");
    EXPECT_EQ(rules[0]["trg"]["p"]["geozone_ids"], given.key);
    EXPECT_EQ(rules[0]["trg"]["p"]["type"], 1) << "out of the geofence";
    EXPECT_EQ(rules[0].value("itemId", 0), account);
}

INSTANTIATE_TEST_SUITE_P(
    Listed, GeofenceRuleMenuEndToEndTest,
    ::testing::Values(ListedCase{"geofence", false, "Zone 02", "CREATE_GEOFENCE_NOTIFICATION", "1000_2"},
                      ListedCase{"group", true, "Customer sites", "CREATE_GEOFENCES_GROUP_NOTIFICATION", "gr1000_1"}),
    [](const auto& info) { return std::string(info.param.label); });

struct EditorCase {
    const char* label;
    bool group;
    const char* row;
    const char* saveOp; // what the editor saves first
    const char* key;
};

class GeofenceRuleEditorEndToEndTest : public GeofenceRuleEndToEndTest,
                                       public ::testing::WithParamInterface<EditorCase> {};

// The editor's rule row opens the rule editor over it; the rule editor's save has the editor save
// the geofence or group first, then makes the rule for what was saved, and the app goes back to
// the main tabs, past the editor.
TEST_P(GeofenceRuleEditorEndToEndTest, TheEditorsRuleRowSavesFirstThenMakesTheRule)
{
    const EditorCase& given = GetParam();
    openRowMenuEntry(given.group, given.row, given.group ? "EDIT" : "EDIT_GEOFENCE");
    auto editor = waitForTop<AddGeofenceViewController>("the editor");
    chooseRuleRow(editor, std::string("geofence-rule-row-") + given.label + "-1280x800.png");

    fillAndSaveRule();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return backOnTheTabs() && !createdRules().empty(); }, longWait))
        << "the rule was not made, or the app did not go back to the tabs";
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.expired(); }, longWait)) << "the editor went with the rule editor";
    const auto saves = sentCalls(given.saveOp);
    ASSERT_FALSE(saves.empty()) << "the editor did not save first";
    const auto rules = createdRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]["trg"]["p"]["geozone_ids"], given.key);
    EXPECT_EQ(rules[0]["trg"]["t"], "geozone");
}

INSTANTIATE_TEST_SUITE_P(Editors, GeofenceRuleEditorEndToEndTest,
                         ::testing::Values(EditorCase{"geofence", false, "Zone 04", "resource/update_zone", "1000_4"},
                                           EditorCase{"group", true, "Customer sites", "resource/update_zones_group",
                                                      "gr1000_1"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The rule editor covers the editor under it: a refused save of the geofence shows there, with
// the rule as the user made it and its save to try again, which then goes through.
TEST_F(GeofenceRuleEndToEndTest, ARefusedSaveOfTheGeofenceShowsOnTheRuleEditorWhichKeepsTheRule)
{
    openRowMenuEntry(false, "Zone 04", "EDIT_GEOFENCE");
    auto editor = waitForTop<AddGeofenceViewController>("the editor");
    chooseRuleRow(editor, {});
    auto [wizard, name] = fillRule();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(control("/sim/fault", R"({"op": "resource/update_zone", "kind": "error", "code": 7, "count": 1})"));
    saveRule(wizard, false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto shown = wizard.lock();
            return shown && shown->errorView && shown->errorView->isVisible() && !shown->loadingView->isVisible();
        },
        longWait))
        << "the refusal did not show on the rule editor";
    EXPECT_EQ(top(), wizard.lock());
    EXPECT_TRUE(createdRules().empty());
    shoot("geofence-rule-refused-1280x800.png", {1280, 800});

    saveRule(wizard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backOnTheTabs() && !createdRules().empty(); }, longWait));
    const auto rules = createdRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].value("n", ""), name);
    EXPECT_EQ(rules[0]["trg"]["p"]["geozone_ids"], "1000_4");
}

} // namespace
} // namespace fleet::test
