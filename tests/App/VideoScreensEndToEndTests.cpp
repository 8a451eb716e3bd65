// A unit's video screens as a user reaches them from the video tab, against the simulated
// fleet whose video service serves pictures made by GStreamer: the live grid's tiles play
// (the burnt-in camera pictures, not black), one goes full screen and back with its player,
// the visibility panel hides a camera.
#include "VideoEndToEndFixture.hpp"

#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/GradientView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Video/Views/CameraSettingsScreens.hpp"
#include "Video/Views/CameraVisibilityViewController.hpp"
#include "Video/Views/FullScreenLiveViewController.hpp"
#include "Video/Views/LiveCamerasViewController.hpp"

#include <QLineEdit>
#include <QMediaPlayer>

namespace fleet::test {
namespace {

class VideoScreensEndToEndTest : public VideoEndToEndTest {};

TEST_F(VideoScreensEndToEndTest, TilesPlayOneGoesFullScreenAndBackCamerasAreHiddenRenamedAndSwitched)
{
    signIn();
    ASSERT_TRUE(openUnit("Truck 001"));
    const std::weak_ptr<MainVideoScreenViewController> opened = videoScreen();
    const auto screen = [&] { return opened.lock(); };
    const auto grid = [&] { return screen() ? screen()->liveCameras() : nullptr; };
    ASSERT_TRUE(grid());
    EXPECT_EQ(screen()->children().size(), 1U);
    EXPECT_EQ(screen()->headerView->titleLabel->text(), "Truck 001");
    EXPECT_TRUE(screen()->headerView->cameraVisibilityButton->isVisible());
    auto tiles = grid()->tiles();
    ASSERT_EQ(tiles.size(), 4U);
    for (auto* tile : tiles) {
        EXPECT_TRUE(tile->isPlayImageShown());
        EXPECT_FALSE(tile->accessibleName().isEmpty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return mediaReady(); }, 180'000))
        << "gst-launch-1.0 with the good, bad and ugly plugins is needed (tools/install-deps.sh)";

    // Two tiles play: a click each (the click waits out a double click first).
    ASSERT_TRUE(click(tiles[0]));
    ASSERT_TRUE(click(tiles[1]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles[0]->framesShown() > 10 && tiles[1]->framesShown() > 10; }, longWait))
        << tiles[0]->framesShown() << " " << tiles[1]->framesShown();
    EXPECT_FALSE(tiles[0]->isPlayImageShown());
    EXPECT_TRUE(tiles[2]->isPlayImageShown());
    EXPECT_TRUE(showsAPicture(*tiles[0]));
    EXPECT_TRUE(showsAPicture(*tiles[1]));
    shoot("video-live-grid.png", {1280, 800});

    // A double click opens the first full screen with its own player, and stops the second.
    const QMediaPlayer* handed = tiles[0]->player().get();
    ASSERT_TRUE(handed);
    ASSERT_TRUE(doubleClick(tiles[0]));
    const auto full = [&] { return grid()->fullScreen(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return full() && full()->view()->isVisible(); }, 5000));
    EXPECT_EQ(full()->player().get(), handed);
    EXPECT_EQ(full()->state(), FullScreenLiveViewController::State::initial);
    EXPECT_FALSE(grid()->model()->shownCameras()[1]->isPlaying);
    EXPECT_TRUE(tiles[1]->isPlayImageShown());
    EXPECT_FALSE(tiles[0]->player());
    const int before = full()->pictureView->framesShown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return full()->pictureView->framesShown() > before + 10; }, longWait))
        << before << " " << full()->pictureView->framesShown() << " position " << handed->position();
    EXPECT_TRUE(full()->areBarsVisible());
    EXPECT_EQ(full()->topBar->height(), FullScreenLiveViewController::topBarHeight);
    shoot("video-full-screen.png", {1280, 800});
    // The bars hide by themselves; a click shows them again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !full()->areBarsVisible(); }, 10'000));
    ASSERT_TRUE(click(full()->pictureView));
    ASSERT_TRUE(QTest::qWaitFor([&] { return full()->areBarsVisible(); }, 5000));
    EXPECT_TRUE(full()->isHideTimerPending());

    // Escape closes it: the tile plays on with the same player, no new stream asked.
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid()->fullScreen(); }, 5000));
    EXPECT_EQ(tiles[0]->player().get(), handed);
    EXPECT_FALSE(tiles[0]->isPlayImageShown());
    EXPECT_TRUE(grid()->model()->shownCameras()[0]->isPlaying);
    EXPECT_FALSE(grid()->model()->isFullScreenShown());
    const int back = tiles[0]->framesShown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles[0]->framesShown() > back + 5; }, longWait))
        << back << " " << tiles[0]->framesShown() << " state " << handed->playbackState() << " status "
        << handed->mediaStatus() << " position " << handed->position() << " error "
        << handed->errorString().toStdString();

    // The visibility panel: the second camera off, Done; its tile goes, the first keeps its player.
    ASSERT_TRUE(click(screen()->headerView->cameraVisibilityButton));
    const auto panel = [&] {
        return std::dynamic_pointer_cast<CameraVisibilityViewController>(screen()->presentedViewController());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel() && panel()->view()->isVisible(); }, 5000));
    ASSERT_EQ(panel()->cameraRows().size(), 4U);
    ASSERT_TRUE(click(panel()->cameraRows()[1].switchView));
    EXPECT_FALSE(panel()->cameraRows()[1].switchView->isOn());
    QTest::qWait(500); // the panel fades in
    shoot("video-visibility.png", {1280, 800});
    ASSERT_TRUE(click(panel()->doneButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid()->tiles().size() == 3; }, 5000));
    EXPECT_EQ(grid()->tiles()[0], tiles[0]);
    EXPECT_EQ(tiles[0]->player().get(), handed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->presentedViewController(); }, 5000));

    // The camera settings: the first camera renamed by keys; back writes it, the grid shows it.
    ASSERT_TRUE(screen()->headerView->camerasSettingsButton->isVisible());
    ASSERT_TRUE(click(screen()->headerView->camerasSettingsButton));
    const auto settings = [&] { return topAs<CameraSettingsViewController>(); };
    ASSERT_TRUE(waitForScreen<CameraSettingsViewController>());
    for (const auto& camera : grid()->model()->allCameras())
        EXPECT_FALSE(camera->isPlaying) << "a hidden grid plays nothing";
    ASSERT_EQ(settings()->cameraRows().size(), 4U);
    ASSERT_TRUE(typeInto(settings()->cameraRows()[0].nameField, QStringLiteral("Bonnet")));
    shoot("video-camera-settings.png", {1280, 800});
    ASSERT_TRUE(click(settings()->headerView->backButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& all = grid()->model()->allCameras();
            return !all.empty() && all[0]->name == "Bonnet";
        },
        longWait));
    ASSERT_TRUE(waitForScreen<MainVideoScreenViewController>());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !grid()->tiles().empty() && grid()->tiles()[0]->accessibleName() == "Bonnet"; }, 5000));

    // The camera selection: channel 5 becomes a camera, by a click on its switch.
    ASSERT_TRUE(click(screen()->headerView->camerasSettingsButton));
    ASSERT_TRUE(waitForScreen<CameraSettingsViewController>());
    ASSERT_TRUE(click(settings()->setCamerasButton));
    const auto selection = [&] { return topAs<CameraSelectionViewController>(); };
    ASSERT_TRUE(waitForScreen<CameraSelectionViewController>());
    ASSERT_EQ(selection()->switches().size(), 16U);
    EXPECT_EQ(selection()->switchedOn(), (std::vector<bool>{true, true, true, true, false, false, false, false, false,
                                                            false, false, false, false, false, false, false}));
    ASSERT_TRUE(click(selection()->switches()[4]));
    ASSERT_TRUE(click(selection()->headerView->backButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid()->model()->allCameras().size() == 5; }, longWait));
    ASSERT_TRUE(waitForScreen<CameraSettingsViewController>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings()->cameraRows().size() == 5; }, 5000));
    ASSERT_TRUE(click(settings()->headerView->backButton));
    ASSERT_TRUE(waitForScreen<MainVideoScreenViewController>());

    // Back to the list: every camera stops (the screen itself may be gone by then; its cameras'
    // model is looked at).
    const std::shared_ptr<LiveCamerasModel> cameras = grid()->model();
    ASSERT_TRUE(click(screen()->headerView->backButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tab()->view()->isVisible() && !controller->navigation()->isTransitioning(); }, 5000));
    for (const auto& camera : cameras->allCameras())
        EXPECT_FALSE(camera->isPlaying);
}

} // namespace
} // namespace fleet::test
