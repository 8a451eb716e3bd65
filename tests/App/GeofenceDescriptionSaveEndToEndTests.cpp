// A description typed on its page and refused by the server, against the simulated fleet: the
// page stays with the text as typed and says why; its save tries again, and then the page goes.
#include "GeofenceScreensFixture.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Geofences/Views/GeofenceDescriptionViewController.hpp"

#include <QPlainTextEdit>

namespace fleet::test {
namespace {

// Runs one scenario twice, for a geofence and for a geofence group, with the differences held in
// the case: the list to show, the row, the text key of its menu entry and the server operation.
// That operation name both arms the fault and picks out the recorded calls, so it must be the one
// the page's save sends.
struct DescriptionCase {
    const char* label;
    bool group;
    const char* row;
    const char* entryKey;
    const char* saveOp;
};

class GeofenceDescriptionSaveEndToEndTest : public GeofenceScreensTest,
                                            public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(GeofenceDescriptionSaveEndToEndTest, ARefusedSaveKeepsThePageAndTheTextAndSaveTriesAgain)
{
    const DescriptionCase& given = GetParam();
    signIn();
    openGeofencesTab();
    if (given.group)
        showGroups();
    chooseFromRowMenu(given.group ? groupRow(given.row) : geofenceRow(given.row), given.entryKey);
    auto page = waitForTop<GeofenceEditableDescriptionViewController>("the description page");
    // Locked afresh at each use: a shared pointer kept here would hold the page alive, and the
    // wait for it to expire at the end would time out.
    const auto shown = [&] { return page.lock(); };
    ASSERT_TRUE(shown());
    // With the edit button hidden there is nothing to click; either way the editor must then show
    // and take the focus.
    if (!shown()->header()->editButton->isHidden()) {
        ASSERT_TRUE(click(shown()->header()->editButton));
    }
    // The keys below go to whatever has the focus, so typing waits for the editor to have it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown() && shown()->editor()->isVisible() && focused() == shown()->editor(); }, longWait));
    ASSERT_TRUE(pressSequence(QStringLiteral("Ctrl+A")));
    const QString typed = QStringLiteral("Opens at 6, call 555 0100 first");
    ASSERT_TRUE(type(typed));

    // A count of 1 spends the fault on the first save, so the second one gets through.
    ASSERT_TRUE(control("/sim/fault", Json{{"op", given.saveOp}, {"kind", "error"}, {"code", 7}, {"count", 1}}.dump()));
    ASSERT_TRUE(click(shown()->header()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shown() && shown()->failure() && shown()->failure()->isVisible() &&
                   !shown()->loadingView->isVisible();
        },
        longWait))
        << "the refusal did not show on the page";
    EXPECT_EQ(top(), shown()) << "the page stays";
    EXPECT_EQ(shown()->editor()->toPlainText(), typed) << "the text stays as typed";
    EXPECT_FALSE(shown()->header()->saveButton->isHidden()) << "save is there to try again";
    shoot(std::string("geofence-description-refused-") + given.label + "-1280x800.png", {1280, 800});

    ASSERT_TRUE(click(shown()->header()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.expired(); }, longWait)) << "the second save did not close the page";
    // The last call is the retry; a call without the text reads as "" and fails the comparison.
    const auto saves = sentCalls(given.saveOp);
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.back().value("d", ""), typed.toStdString());
}

// The label becomes the test's name suffix and part of the screenshot's file name, so keep it
// unique, with letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Lists, GeofenceDescriptionSaveEndToEndTest,
                         ::testing::Values(DescriptionCase{"geofence", false, "Zone 04", "DESCRIPTION",
                                                           "resource/update_zone"},
                                           DescriptionCase{"group", true, "Customer sites", "SET_DESCRIPTION",
                                                           "resource/update_zones_group"}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace fleet::test
