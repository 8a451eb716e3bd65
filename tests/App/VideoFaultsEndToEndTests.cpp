// What the video screens do when the video service fails them, against the simulated service's
// fault switches: a live stream, a recording and a saved file that do not play say so and play
// when tried again; a deletion the service refuses is a failure; the same recorded period asked
// for again plays again; the request's loading veil covers its whole screen.
#include "VideoUserSteps.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Video/Views/EditVideoFilesListViewController.hpp"
#include "Video/Views/FullScreenVideoFileViewController.hpp"
#include "Video/Views/LiveCamerasViewController.hpp"
#include "Video/Views/UnitVideoFilesViewController.hpp"
#include "Video/Views/VideoFileListView.hpp"
#include "Video/Views/VideoFileTile.hpp"

#include <QDateEdit>

namespace fleet::test {
namespace {

// Fixture for the video failure tests: it switches faults on and off in the simulated service and
// waits for the screens to answer. The playing tests share one path: set the fault, start playing,
// find the try-again button with failureShown, clear the fault, click that button and count
// frames. The fault has to be in place before playing starts and gone before the retry, or the
// wrong outcome is seen. Screens are held as weak pointers, so the tests do not keep alive a
// screen the app has closed.
class VideoFaultsEndToEndTest : public VideoUserTest {
protected:
    // Both words are looked up by key in the app's own texts, so a reworded text needs no change
    // here.
    QString notPlayed() const { return QString::fromStdString(services->texts().text("VIDEO_NOT_PLAYED")); }
    QString tryAgain() const { return QString::fromStdString(services->texts().text("TRY_AGAIN")); }
    // The failure note over `within` once it shows: its try-again button, else null.
    QPointer<QWidget> failureShown(const QWidget* within)
    {
        // The button is looked up anew at each poll and counts as shown when the failure text is
        // there too. After a timeout the result is null even if the button alone was found. A null
        // `within` waits out the time and gives null as well.
        QPointer<QWidget> button;
        const bool shown = QTest::qWaitFor(
            [&] {
                button = within ? findByName(tryAgain(), within) : nullptr;
                return button && findByText(notPlayed(), within);
            },
            longWait);
        return shown ? button : nullptr;
    }
    bool failMedia(const std::string& op)
    {
        // `op` is pasted into the JSON without escaping, so it must hold no quotes or backslashes.
        // The playing tests end the fault themselves with clearFaults.
        return control("/sim/fault", R"({"op":")" + op + R"(","kind":"fail","status":503,"count":-1})");
    }
    // Names no op, so a test need not repeat which fault it set. True means that the call had a
    // result.
    bool clearFaults() { return simControl("DELETE", "/sim/fault").has_value(); }
    static bool listsFiles(const std::weak_ptr<ArchiveMainViewController>& archive)
    {
        // Waits for success alone: an archive that settles in another state, such as one without
        // files, runs into the timeout and gives false.
        return QTest::qWaitFor(
            [&] {
                auto shown = archive.lock();
                return shown && shown->model()->state() == ArchiveState::success;
            },
            longWait);
    }
    std::weak_ptr<FullScreenPlaybackViewController>
    playerOver(const std::weak_ptr<PlaybackRequestViewController>& request)
    {
        // Assigned again at each poll, because the request has no player until its recording is
        // ready. A timeout is recorded here but does not stop the test, so callers check the
        // returned pointer themselves.
        std::weak_ptr<FullScreenPlaybackViewController> player;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto shown = request.lock();
                player = shown ? shown->playbackScreen() : nullptr;
                return player.lock() && player.lock()->view()->isVisible();
            },
            longWait))
            << "the recording's player";
        return player;
    }
};

TEST_F(VideoFaultsEndToEndTest, ALiveStreamThatFailsSaysSoAndPlaysWhenTriedAgain)
{
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());
    ASSERT_TRUE(waitForMedia());
    // Set once the pictures exist and before the click that starts the stream, so the failure seen
    // comes from the fault and not from media still being made.
    ASSERT_TRUE(failMedia("video-live"));
    QPointer<LiveVideoTile> tile = screen.lock()->liveCameras()->tiles()[0];
    ASSERT_TRUE(click(tile));
    auto again = failureShown(tile);
    ASSERT_TRUE(again) << "the tile says its stream does not play";
    EXPECT_FALSE(tile->camera()->isPlaying);
    shoot("video-live-failed.png", {1280, 800});

    ASSERT_TRUE(clearFaults());
    ASSERT_TRUE(click(again));
    // More than five frames shows a running stream, not one leftover picture. The QPointer is
    // tested first because the tile may be deleted during the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile && tile->framesShown() > 5; }, longWait));
    EXPECT_FALSE(findByName(tryAgain(), tile));
    EXPECT_TRUE(showsAPicture(*tile));
}

TEST_F(VideoFaultsEndToEndTest, ARecordingThatFailsSaysSoAndPlaysWhenTriedAgain)
{
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());
    auto request = openRequest(*screen.lock());
    ASSERT_TRUE(request.lock());
    ASSERT_TRUE(click(request.lock()->requestButton));
    auto player = playerOver(request);
    ASSERT_TRUE(player.lock());
    ASSERT_TRUE(waitForMedia());
    // Set after the player has opened: the request itself has to succeed, and what fails is the
    // playing started by the next click.
    ASSERT_TRUE(failMedia("video-playback"));
    ASSERT_TRUE(click(player.lock()->playButton));
    auto again = failureShown(player.lock()->view());
    ASSERT_TRUE(again) << "the player says the recording does not play";
    shoot("video-playback-failed.png", {1280, 800});

    ASSERT_TRUE(clearFaults());
    ASSERT_TRUE(click(again));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.lock() && player.lock()->framesShown() > 5; }, longWait));
    EXPECT_EQ(player.lock()->model()->state(), PlaybackState::play);
    EXPECT_FALSE(findByName(tryAgain(), player.lock()->view()));
}

TEST_F(VideoFaultsEndToEndTest, ASavedFileThatFailsSaysSoSideBySideAndFullScreenAndPlaysWhenTriedAgain)
{
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());
    auto archive = openFiles(*screen.lock());
    ASSERT_TRUE(listsFiles(archive));
    ASSERT_TRUE(waitForMedia());
    ASSERT_TRUE(failMedia("video-file"));
    auto* list = archive.lock()->tableView.data();
    // The list's rows are painted on its viewport and visualRect is in viewport coordinates, so
    // the click goes to the viewport and not to the list.
    ASSERT_TRUE(click(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center()));
    auto files = waitForTop<UnitVideoFilesViewController>();
    ASSERT_TRUE(files.lock());
    QPointer<VideoFileTile> tile = files.lock()->tiles()[0];
    ASSERT_TRUE(click(files.lock()->playButton));
    ASSERT_TRUE(failureShown(tile)) << "the tile says its file does not play";
    shoot("video-file-failed.png", {1280, 800});

    // Full screen on the failed player: it says so too, and plays once tried again.
    ASSERT_TRUE(doubleClick(tile));
    std::weak_ptr<FullScreenVideoFileViewController> full;
    // The assignment inside the condition keeps the screen found for the steps after the wait. The
    // fault is still set here, so the full-screen player has to report the failure itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (full = files.lock()->fullScreen()).lock() != nullptr; }, 5000));
    auto again = failureShown(full.lock()->view());
    ASSERT_TRUE(again) << "the full-screen player says the file does not play";
    ASSERT_TRUE(clearFaults());
    ASSERT_TRUE(click(again));
    ASSERT_TRUE(QTest::qWaitFor([&] { return full.lock() && full.lock()->framesShown() > 5; }, longWait));
    EXPECT_FALSE(findByName(tryAgain(), full.lock()->view()));
}

TEST_F(VideoFaultsEndToEndTest, ADeletionTheServiceRefusesIsAFailureAndTheFileStays)
{
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());
    auto archive = openFiles(*screen.lock());
    ASSERT_TRUE(listsFiles(archive));
    ASSERT_TRUE(click(screen.lock()->headerView->checklistButton));
    std::weak_ptr<EditVideoFilesListViewController> edit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The edit screen is presented over the video screen, so it is reached through its
            // presenter. The cast gives null while nothing, or another kind of screen, is
            // presented.
            auto shown =
                std::dynamic_pointer_cast<EditVideoFilesListViewController>(screen.lock()->presentedViewController());
            edit = shown;
            return shown && shown->view()->isVisible() && shown->model()->state() == EditVideoFilesState::success;
        },
        longWait));
    // Remembered to recognise the first row after the refused deletion.
    const double event = edit.lock()->model()->rows()[0].file.eventTime;
    std::vector<EditVideoFilesState> states;
    auto listener = edit.lock()->model()->stateChanged;
    // The error state gives way to success again, so polling the state could miss it; the wrapper
    // records each change. It passes the state on to the earlier listener, so the screen still
    // reacts as usual.
    edit.lock()->model()->stateChanged = [&states, listener](EditVideoFilesState state) {
        states.push_back(state);
        listener(state);
    };
    // This fault is of kind "error" and has no status, unlike the 503 that failMedia sets: the
    // service answers with a refusal.
    ASSERT_TRUE(control("/sim/fault", R"({"op":"video-delete","kind":"error","count":-1})"));
    auto* list = edit.lock()->tableView.data();
    ASSERT_TRUE(click(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center()));
    ASSERT_TRUE(edit.lock()->model()->rows()[0].isSelected);
    ASSERT_TRUE(click(edit.lock()->deleteButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::find(states.begin(), states.end(), EditVideoFilesState::error) != states.end(); }, longWait))
        << "the refusal is shown";
    const QString refused = QString::fromStdString(services->texts().text("VIDEO_FILE_NOT_DELETED"));
    EXPECT_TRUE(waitForText(refused, 5000)) << "the banner says why";
    QTest::qWait(500); // it slides in
    // Looked up after the pause, so that reachable tests the banner where it came to rest.
    const auto banner = waitForName(refused, 100);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(reachable(banner)) << "nothing covers the banner";
    shoot("video-delete-refused.png", {1280, 800});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return edit.lock()->model()->state() == EditVideoFilesState::success; }, longWait));
    EXPECT_EQ(edit.lock()->model()->rows()[0].file.eventTime, event) << "the file is still listed";
    // The wrapper refers to the local `states`, so the earlier listener goes back before that goes
    // out of scope.
    edit.lock()->model()->stateChanged = listener;
}

TEST_F(VideoFaultsEndToEndTest, TheSamePeriodAskedForAgainPlaysAgain)
{
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());
    auto request = openRequest(*screen.lock());
    ASSERT_TRUE(request.lock());
    // Yesterday, its whole day: the day field's first part (the weekday) stepped down by a key.
    QDateEdit* day = request.lock()->dayField;
    // Read before the keys change the field, as the date one day back is reckoned from it.
    const QDate today = day->date();
    ASSERT_TRUE(click(day));
    ASSERT_TRUE(press(Qt::Key_Home));
    ASSERT_TRUE(press(Qt::Key_Down));
    ASSERT_TRUE(QTest::qWaitFor([&] { return day->date() == today.addDays(-1); }, 5000)) << day->text().toStdString();
    // Both rounds use the same open request with its day unchanged, so the second asks for exactly
    // the period of the first.
    for (int ask = 1; ask <= 2; ++ask) {
        ASSERT_TRUE(click(request.lock()->requestButton));
        const auto asked = std::chrono::steady_clock::now();
        auto player = playerOver(request);
        ASSERT_TRUE(player.lock()) << "ask " << ask << ": " << static_cast<int>(request.lock()->model()->state());
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30)) << "ask " << ask;
        EXPECT_FALSE(player.lock()->timeline()->stretches().empty());
        ASSERT_TRUE(click(player.lock()->closeButton));
        // The old player has to be gone before the next round, or playerOver would find it and
        // take it for the new one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !request.lock()->playbackScreen(); }, 5000));
        activate();
    }
    // Two asks make two commands: the second is sent to the unit again, not answered from the
    // first.
    EXPECT_EQ(logged("unit/send_cmd").size(), 2U);
}

TEST_F(VideoFaultsEndToEndTest, TheRequestsLoadingVeilCoversItsWholeScreen)
{
    // With no timeline reported the request stays loading, which keeps the veil up while both
    // sizes are measured.
    ASSERT_TRUE(control("/sim/video-timeline", R"({"reports":"never"})"));
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());
    auto request = openRequest(*screen.lock());
    ASSERT_TRUE(request.lock());
    // Enlarged before the request, so the veil first appears on a large screen; the loop then
    // shrinks the window and the veil has to follow.
    window->resize(1600, 1000);
    QTest::qWait(200);
    ASSERT_TRUE(click(request.lock()->requestButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return request.lock()->loadingView->isVisible(); }, 5000));
    for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
        window->resize(size);
        QTest::qWait(200);
        QWidget* root = request.lock()->view();
        EXPECT_EQ(request.lock()->loadingView->geometry(), root->rect()) << size.width() << "x" << size.height();
        // The screen lets no pointer through while it loads; what it shows on top is the veil.
        const QWidget* corner = root->childAt(root->rect().bottomRight() - QPoint(2, 2));
        QWidget* veil = request.lock()->loadingView;
        // childAt gives the deepest child at the point, which may be a part of the veil, hence the
        // ancestor test. For a root of 900 by 700 the point is (897, 697). Were no child there,
        // the null corner would fail the check.
        EXPECT_TRUE(corner == veil || veil->isAncestorOf(corner)) << "the veil is over the screen's far corner";
    }
    shoot("video-request-loading.png", {900, 700});
}

} // namespace
} // namespace fleet::test
