// Leaving the geofence editor by Escape, against the simulated fleet: an edit left untouched
// closes at once; a change of the geofence (a colour, the circle dragged) or a new geofence with
// its name is not dropped without a question, whose "keep editing" keeps it all and whose
// "discard" leaves, sending nothing.
#include "GeofenceScreensFixture.hpp"

#include "Commons/Views/AlertController.hpp"

namespace fleet::test {
namespace {

class GeofenceEditorLeaveEndToEndTest : public GeofenceScreensTest {
protected:
    std::weak_ptr<AddGeofenceViewController> editZone(const std::string& name)
    {
        signIn();
        openGeofencesTab();
        chooseFromRowMenu(geofenceRow(name), "EDIT_GEOFENCE");
        auto editor = waitForTop<AddGeofenceViewController>("the editor");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto shown = editor.lock();
                auto* maps = shown ? dynamic_cast<MapsViewController*>(shown->map()->controller().get()) : nullptr;
                return maps && maps->mapView() && maps->mapView()->isLoaded();
            },
            longWait));
        settle();
        activate();
        return editor;
    }
    // The question, by its text, once it shows; null when none came.
    QPointer<QWidget> question(int timeoutMs = longWait)
    {
        return waitForText(qtext("GEOFENCE_DISCARD_QUESTION"), timeoutMs);
    }
    void answer(std::string_view key)
    {
        auto button = waitForText(qtext(key));
        ASSERT_TRUE(button) << "no " << key << " in the question";
        // A dialog of its own shows a moment before the window system lets a pointer reach it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reachable(button); }, longWait));
        ASSERT_TRUE(click(button));
        settle();
        activate();
    }
    // Escape, and what follows: the editor gone, or the question.
    void expectAskedOnEscape(const std::weak_ptr<AddGeofenceViewController>& editor)
    {
        ASSERT_TRUE(press(Qt::Key_Escape));
        ASSERT_TRUE(question()) << "Escape dropped the change without asking";
        shoot("geofence-editor-leave-question-1280x800.png", {1280, 800});
        answer("KEEP_EDITING");
        EXPECT_FALSE(editor.expired());
        EXPECT_EQ(top(), editor.lock()) << "keep editing stays in the editor";
        ASSERT_TRUE(press(Qt::Key_Escape));
        ASSERT_TRUE(question());
        answer("DISCARD");
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.expired(); }, longWait)) << "discard leaves";
        EXPECT_TRUE(sentCalls("resource/update_zone").empty()) << "nothing was saved";
    }
};

struct LeaveCase {
    const char* label;
    bool changed;
};

class GeofenceEditorEscapeEndToEndTest : public GeofenceEditorLeaveEndToEndTest,
                                         public ::testing::WithParamInterface<LeaveCase> {};

// An edited circle: untouched, a colour picked, or the map dragged under the ring.
TEST_P(GeofenceEditorEscapeEndToEndTest, EscapeAsksOnlyWhenTheEditHoldsAChange)
{
    const LeaveCase& given = GetParam();
    auto editor = editZone("Zone 04");
    const auto shown = [&] { return editor.lock(); };
    ASSERT_TRUE(shown());
    if (std::string(given.label) == "colour") {
        QString name = qtext("A11Y_GEOFENCE_COLOR");
        ASSERT_TRUE(click(findByName(name.replace(QStringLiteral("%@"), QStringLiteral("5")), shown()->view())));
    } else if (std::string(given.label) == "dragged") {
        auto* maps = dynamic_cast<MapsViewController*>(shown()->map()->controller().get());
        auto* map = maps->mapView();
        const auto before = shown()->ringPlace();
        ASSERT_TRUE(drag(map, map->rect().center() - QPoint(100, 0), map->rect().center() + QPoint(60, 40)));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return shown() && !(shown()->ringPlace()->centre == before->centre); }, longWait));
    }
    if (!given.changed) {
        ASSERT_TRUE(press(Qt::Key_Escape));
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.expired(); }, longWait)) << "an untouched edit closes";
        EXPECT_FALSE(question(500)) << "nothing to lose, nothing to ask";
        return;
    }
    expectAskedOnEscape(editor);
}

INSTANTIATE_TEST_SUITE_P(Edits, GeofenceEditorEscapeEndToEndTest,
                         ::testing::Values(LeaveCase{"untouched", false}, LeaveCase{"colour", true},
                                           LeaveCase{"dragged", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A new geofence is the user's once named: its editor asks too.
TEST_F(GeofenceEditorLeaveEndToEndTest, EscapeOnANamedNewGeofenceAsksBeforeDroppingIt)
{
    signIn();
    openGeofencesTab();
    const auto tab = [&] { return geofencesTab().lock(); };
    ASSERT_TRUE(tab());
    ASSERT_TRUE(click(tab()->addButton()));
    auto editor = waitForTop<AddGeofenceViewController>("the editor");
    answerPrompt(qtext("GEOFENCE_NAME"), QStringLiteral("North gate"),
                 [&] { return editorNamed(editor, "North gate"); });
    ASSERT_FALSE(HasFatalFailure());
    expectAskedOnEscape(editor);
}

} // namespace
} // namespace fleet::test
