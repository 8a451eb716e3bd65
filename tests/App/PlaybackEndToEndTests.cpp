// A unit's recorded video as a user reaches it, against the simulated fleet and its cameras'
// pictures: the request from the unit's video screen, the device's report through the poll,
// playback with the burnt-in clock, a drag into a gap, a trimmed clip saved with a tag and
// found in the service's files; and an unreadable report.
#include "AppEndToEndFixture.hpp"

#include "Maps/MapStrategy.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/TableView.hpp"
#include "Maps/MapsPresenter.hpp"
#include "Video/VideoServiceClient.hpp"
#include "Video/Views/ClipSaveViewController.hpp"
#include "Video/Views/MainVideoScreenViewController.hpp"
#include "Video/Views/PlaybackRequestViewController.hpp"
#include "Video/Views/VideoUnitsListViewController.hpp"

#include <QListWidget>
#include <QMediaPlayer>

#include <chrono>
#include <cmath>

namespace fleet::test {
namespace {

class PlaybackEndToEndTest : public AppEndToEndTest {
protected:
    PlaybackEndToEndTest() : AppEndToEndTest({"--video-service", "--video-media"}) {}

    std::shared_ptr<VideoUnitsListViewController> tab() const
    {
        return tabAs<VideoUnitsListViewController>(TabContentType::video);
    }
    std::shared_ptr<PlaybackRequestViewController> request() const { return topAs<PlaybackRequestViewController>(); }
    std::shared_ptr<FullScreenPlaybackViewController> player() const
    {
        return request() ? request()->playbackScreen() : nullptr;
    }
    // The video tab, the unit "Truck 001" (four cameras), its recorded video.
    bool openRequest()
    {
        if (!openTab(TabContentType::video))
            return false;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return tab() && tab()->isViewLoaded() && tab()->view()->isVisible() && tab()->rows().size() == 6; },
            longWait));
        int row = -1;
        for (std::size_t i = 0; i < tab()->rows().size(); ++i)
            if (tab()->rows()[i].name == "Truck 001")
                row = static_cast<int>(i);
        EXPECT_GE(row, 0);
        if (row < 0 || !clickRow(*tab()->tableView, {0, row}))
            return false;
        const auto unit = [&] { return topAs<MainVideoScreenViewController>(); };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return unit() && unit()->view()->isVisible() && !controller->navigation()->isTransitioning(); },
            5000));
        // The playback segment opens the recorded video.
        if (!unit() || unit()->segments().size() < 2 || unit()->segments()[1] != VideoScreenSegment::playback)
            return false;
        if (!click(unit()->segmentedControl->buttons()[1]))
            return false;
        const bool shown = QTest::qWaitFor(
            [&] { return request() && request()->view()->isVisible() && !controller->navigation()->isTransitioning(); },
            5000);
        EXPECT_TRUE(shown) << "the playback request did not open";
        return shown;
    }
    bool mediaReady()
    {
        std::atomic<int> ready{0};
        HttpRequest request;
        request.method = "GET";
        request.url = server.baseUrl() + "/sim/video-media";
        auto call = services->httpClient()->send(request, [&](HttpResult result) {
            ready = result.isSuccess() && result.value().body.find("true") != std::string::npos ? 1 : 2;
        });
        return QTest::qWaitFor([&] { return ready.load() != 0; }, 5000) && ready.load() == 1;
    }
    // Drags the timeline's thumb from where it is to the position (the moves in fractions of a
    // point: a day's timeline holds a minute's gap in about one).
    static bool dragTimeline(PlaybackTimelineView& timeline, double to)
    {
        const QPointF from(timeline.xOfValue(timeline.value()), timeline.stripRect().center().y());
        const QPointF target(timeline.xOfValue(to), from.y());
        return drag(&timeline, {from, QPointF(from.x() + (target.x() > from.x() ? 10 : -10), from.y()), target});
    }
};

TEST_F(PlaybackEndToEndTest, TodaysRecordingPlaysJumpsOverAGapAndATrimmedClipIsSaved)
{
    signIn();
    ASSERT_TRUE(openRequest());
    EXPECT_EQ(request()->cameraButton->text(), "Front");
    shoot("playback-request.png", {1280, 800});

    ASSERT_TRUE(click(request()->requestButton));
    EXPECT_TRUE(request()->loadingView->isVisible());
    // The device answers a few seconds later, through the poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player() && player()->view()->isVisible(); }, longWait));
    const auto opened = std::chrono::steady_clock::now();
    auto* timeline = player()->timeline();
    ASSERT_GE(timeline->stretches().size(), 2u);
    EXPECT_EQ(player()->titleLabel()->text().left(6), "Front,");
    ASSERT_TRUE(QTest::qWaitFor([&] { return mediaReady(); }, longWait)) << "the cameras' pictures are made";

    // Play from the last full stretch, so a gap follows it.
    const auto& stretches = timeline->stretches();
    const auto gapAfter = stretches.size() - 2;
    ASSERT_TRUE(dragTimeline(*timeline, stretches[gapAfter].start));
    ASSERT_TRUE(tabTo(timeline));
    if (player()->model()->state() != PlaybackState::play)
        press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player()->model()->state() == PlaybackState::play && player()->framesShown() > 3; }, longWait))
        << static_cast<int>(player()->model()->state());
    shoot("playback-playing.png", {1280, 800});

    // The unit's messages came: the map opened by itself, with the unit where it was at the
    // played moment and that place's address.
    ASSERT_TRUE(player()->mapArea());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player()->mapArea()->isMapShown(); }, longWait));
    const auto followsThePlayedMoment = [&] {
        const Unit& unit = player()->mapFollower()->unit();
        auto presenter = std::dynamic_pointer_cast<MapsPresenter>(player()->mapArea()->map()->module());
        if (!unit.position || !unit.position->time || !presenter || presenter->viewModels().empty())
            return false;
        return std::abs(*unit.position->time - player()->model()->playedTime()) < 1 &&
               presenter->viewModels()[0].latitude == unit.position->latitude && unit.lastAddress &&
               !unit.lastAddress->empty();
    };
    ASSERT_TRUE(QTest::qWaitFor(followsThePlayedMoment, longWait));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    EXPECT_LE(player()->mapFollower()->addressAsks(), 1 + static_cast<int>(seconds)) << "at most an address a second";
    shoot("playback-map.png", {1280, 800});
    // The map button hides it; M shows it again, still following.
    ASSERT_TRUE(player()->mapButton);
    ASSERT_TRUE(click(player()->mapButton));
    EXPECT_FALSE(player()->mapArea()->isMapShown());
    EXPECT_EQ(player()->mapButton->accessibleName(), "Show map");
    ASSERT_TRUE(tabTo(timeline));
    press(Qt::Key_M);
    ASSERT_TRUE(player()->mapArea()->isMapShown());
    ASSERT_TRUE(QTest::qWaitFor(followsThePlayedMoment, longWait));

    // A drag into the gap plays from the next stretch's start.
    const double gap = (stretches[gapAfter].end + stretches[gapAfter + 1].start) / 2;
    ASSERT_TRUE(dragTimeline(*timeline, gap));
    EXPECT_EQ(player()->model()->position(), stretches[gapAfter + 1].start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player()->model()->state() == PlaybackState::play; }, longWait));

    // Trim mode by key; the clip is a minute round the position.
    ASSERT_TRUE(tabTo(timeline));
    press(Qt::Key_T);
    ASSERT_TRUE(timeline->isTrimMode());
    // Space pauses what still plays (the simulated recording is short and may have ended).
    if (player()->model()->state() == PlaybackState::play)
        press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player()->model()->state() != PlaybackState::play; }, 5000));
    // Inside the last whole recording: the newest one runs only up to the time asked, so a
    // position in it may leave the clip no room after it.
    ASSERT_TRUE(dragTimeline(*timeline, stretches[gapAfter].start + 40));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return timeline->isSavingAvailable() && player()->saveButton->isEnabled(); }, 5000));
    // The end handle dragged left shortens the clip; its label shows only during the drag.
    const QPoint handle(int(timeline->endHandleCenter()), int(timeline->stripRect().center().y()));
    const QPoint shorter = handle - QPoint(int(timeline->stripRect().width() / 6), 0);
    ASSERT_TRUE(pressAt(timeline, handle));
    moveTo(timeline, shorter);
    EXPECT_TRUE(timeline->isHandleLabelShown());
    shoot("playback-trim.png", {1280, 800});
    releaseAt(timeline, shorter);
    EXPECT_FALSE(timeline->isHandleLabelShown());
    const auto clip = timeline->trimRange().clip();
    EXPECT_LT(clip.endTime - clip.startTime, 60);
    EXPECT_GT(clip.endTime - clip.startTime, 30);

    ASSERT_TRUE(click(player()->saveButton));
    const auto save = [&] { return player()->clipSaveScreen(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return save() && save()->view()->isVisible(); }, 5000));
    ASSERT_EQ(save()->tagList->count(), 22);
    auto* alarm = save()->tagList->item(3);
    ASSERT_TRUE(
        click(save()->tagList->viewport(), Qt::LeftButton, {}, save()->tagList->visualItemRect(alarm).center()));
    EXPECT_EQ(save()->model()->selectedIndex(), std::optional<std::size_t>(3));
    saveScreenshot(*save()->view()->window(),
                   QString::fromStdString((screenshotFolder() / "playback-save.png").string()));
    // The save's outcome, read once its screen has closed.
    const std::shared_ptr<ClipSaveModel> saving = save()->model();
    ASSERT_TRUE(click(save()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player()->clipSaveScreen(); }, longWait));
    EXPECT_EQ(saving->state(), ClipSaveState::success);
    shoot("playback-saved.png", {1280, 800});

    // The new file is in the service's list, with its tag and length.
    std::atomic<bool> found{false}, answered{false};
    services->videoClient()->files(player()->model()->unitId(), clip.startTime - 60, clip.endTime + 60,
                                   [&](const Result<std::vector<VideoFile>, VideoServiceError>& files) {
                                       if (files.isSuccess())
                                           for (const auto& file : files.value())
                                               if (file.tagType == UnitNotification::ControlType::alarm &&
                                                   file.startTime == clip.startTime &&
                                                   file.duration == std::lround(clip.endTime - clip.startTime))
                                                   found = true;
                                       answered = true;
                                   });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, longWait));
    EXPECT_TRUE(found.load());

    // Escape leaves the player; the request screen shows again.
    // The dialog gave the window back; Escape goes to the player where the focus is.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    const QPointer<QMediaPlayer> media = player()->player();
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player(); }, 5000));
    EXPECT_TRUE(!media || media->playbackState() == QMediaPlayer::StoppedState);
}

TEST_F(PlaybackEndToEndTest, AnUnreadableReportShowsAnErrorAndTheButtonAsksAgain)
{
    ASSERT_TRUE(control("/sim/video-timeline", R"({"reports":"unreadable","delay":1})"));
    signIn();
    ASSERT_TRUE(openRequest());
    ASSERT_TRUE(click(request()->requestButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return request()->model()->state() == PlaybackRequestState::error; }, longWait));
    EXPECT_FALSE(request()->loadingView->isVisible());
    EXPECT_FALSE(request()->noDataLabel->isVisible());
    EXPECT_FALSE(request()->playbackScreen());
    shoot("playback-error.png", {1280, 800});

    ASSERT_TRUE(control("/sim/video-timeline", R"({"reports":"recorded","delay":1})"));
    ASSERT_TRUE(click(request()->requestButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return request()->playbackScreen() != nullptr; }, longWait));
}

} // namespace
} // namespace fleet::test
