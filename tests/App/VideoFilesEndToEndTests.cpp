// A unit's saved video files as a user reaches them from the video tab, against the simulated
// fleet's video service and its pictures: the archive's list of events, a tag chosen in its
// menu and taken back, an older day loaded from the dates strip, two cameras of one event
// played side by side and one of them full screen and back on its own player, a camera hidden
// in the camera panel, and an event deleted in the edit list and gone from the service's list.
// The event's map strip and the full-screen player's floating map follow the moment played;
// every camera hidden dims the bar; Select all twice in the edit list checks and unchecks all.
#include "AppEndToEndFixture.hpp"

#include "Maps/MapStrategy.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/TableView.hpp"
#include "History/Views/HistoryDatesStripView.hpp"
#include "Maps/MapsPresenter.hpp"
#include "Video/Views/ArchiveMainViewController.hpp"
#include "Video/Views/CameraVisibilityViewController.hpp"
#include "Video/Views/EditVideoFilesListViewController.hpp"
#include "Video/Views/FullScreenVideoFileViewController.hpp"
#include "Video/Views/MainVideoScreenViewController.hpp"
#include "Video/Views/PlaybackTimelineView.hpp"
#include "Video/Views/UnitVideoFilesViewController.hpp"
#include "Video/Views/VideoFileListView.hpp"
#include "Video/Views/VideoFileTile.hpp"
#include "Video/Views/VideoUnitsListViewController.hpp"

#include <QMediaPlayer>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

namespace fleet::test {
namespace {

class VideoFilesEndToEndTest : public AppEndToEndTest {
protected:
    VideoFilesEndToEndTest() : AppEndToEndTest({"--video-service", "--video-media"}) {}

    std::shared_ptr<VideoUnitsListViewController> tab() const
    {
        return tabAs<VideoUnitsListViewController>(TabContentType::video);
    }
    template <class Screen>
    bool waitForScreen()
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                auto screen = topAs<Screen>();
                return screen && screen->view()->isVisible() && !controller->navigation()->isTransitioning();
            },
            longWait);
        EXPECT_TRUE(shown) << typeid(Screen).name() << " is not on top";
        return shown;
    }
    // The unit's video screen, its saved-files segment, the event's files, its full screen, its
    // camera panel and the edit list, each found where it shows.
    std::shared_ptr<MainVideoScreenViewController> unitScreen() const { return unit.lock(); }
    std::shared_ptr<ArchiveMainViewController> archive() const
    {
        if (auto screen = unitScreen())
            for (const auto& child : screen->children())
                if (auto found = std::dynamic_pointer_cast<ArchiveMainViewController>(child))
                    return found;
        return nullptr;
    }
    std::shared_ptr<UnitVideoFilesViewController> files() const { return topAs<UnitVideoFilesViewController>(); }
    std::shared_ptr<FullScreenVideoFileViewController> full() const
    {
        return files() ? files()->fullScreen() : nullptr;
    }
    std::shared_ptr<CameraVisibilityViewController> panel() const
    {
        return files() ? std::dynamic_pointer_cast<CameraVisibilityViewController>(files()->presentedViewController())
                       : nullptr;
    }
    std::shared_ptr<EditVideoFilesListViewController> edit() const
    {
        auto screen = unitScreen();
        return screen ? std::dynamic_pointer_cast<EditVideoFilesListViewController>(screen->presentedViewController())
                      : nullptr;
    }
    // The video tab, the unit's video screen, its saved-files segment: all by clicks.
    bool openFiles(const std::string& name)
    {
        if (!openTab(TabContentType::video))
            return false;
        int row = -1;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto list = tab();
                if (!list || !list->isViewLoaded() || !list->view()->isVisible())
                    return false;
                for (std::size_t i = 0; i < list->rows().size(); ++i)
                    if (list->rows()[i].name == name)
                        row = static_cast<int>(i);
                return row >= 0;
            },
            longWait));
        if (row < 0 || !clickRow(*tab()->tableView, {0, row}) || !waitForScreen<MainVideoScreenViewController>())
            return false;
        unit = topAs<MainVideoScreenViewController>();
        const auto& segments = unitScreen()->segments();
        const auto segment = std::find(segments.begin(), segments.end(), VideoScreenSegment::files);
        EXPECT_NE(segment, segments.end()) << "the saved-files segment is offered";
        if (segment == segments.end() ||
            !click(unitScreen()->segmentedControl->buttons()[static_cast<std::size_t>(segment - segments.begin())]))
            return false;
        const bool shown = QTest::qWaitFor([&] { return archive() && archive()->view()->isVisible(); }, 5000);
        EXPECT_TRUE(shown) << "the saved files did not show";
        return shown;
    }
    bool mediaReady()
    {
        const auto reply = simControl("GET", "/sim/video-media");
        return reply && reply->dump().find("true") != std::string::npos;
    }
    // The rows the archive shows once it settled (not loading).
    static bool settled(const ArchiveMainViewController& archive)
    {
        return archive.model()->state() != ArchiveState::loading && archive.model()->state() != ArchiveState::initial;
    }
    static QString rowsTag(const VideoFileListView& list, std::size_t row)
    {
        return QString::fromStdString(list.rows()[row].tag);
    }
    static bool showsAPicture(QWidget& view)
    {
        const QImage image = view.grab().toImage();
        int light = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (qGray(image.pixel(x, y)) > 160)
                    ++light;
        return light > 20;
    }
    // Chooses the menu row of that title in the open menu, by keys.
    bool chooseInMenu(const QString& title)
    {
        if (!QTest::qWaitFor(
                [&] {
                    auto* menu = qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget());
                    return menu && menu->isVisible();
                },
                5000))
            return false;
        return chooseMenuItem(title, false);
    }

    // The first event of at least two cameras, opened by Return on its row once the pictures
    // are made.
    bool openTwoCameraEvent()
    {
        int twoCameras = -1;
        for (std::size_t i = 0; i < archive()->model()->rows().size() && twoCameras < 0; ++i)
            if (archive()->model()->eventFiles(i).size() >= 2)
                twoCameras = static_cast<int>(i);
        EXPECT_GE(twoCameras, 0) << "some event has two cameras";
        if (twoCameras < 0)
            return false;
        EXPECT_TRUE(QTest::qWaitFor([&] { return mediaReady(); }, 180'000))
            << "gst-launch-1.0 with the good, bad and ugly plugins is needed (tools/install-deps.sh)";
        return keyToItem(*archive()->tableView, twoCameras) && press(Qt::Key_Return) &&
               waitForScreen<UnitVideoFilesViewController>();
    }
    // The clips are seconds long and may end during a wait (then they wait at their start):
    // played again by their play button, as a user would, until `done`.
    bool playingUntil(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                if (files() && !files()->fullScreen() && !files()->model()->isPlaying() &&
                    reachable(files()->playButton))
                    click(files()->playButton);
                return done();
            },
            longWait);
    }
    // The same in the full screen player, whose bars come back with a click on the picture.
    bool playingFullUntil(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                if (full() && full()->state() == FullScreenVideoFileViewController::State::stop) {
                    if (!reachable(full()->playButton))
                        click(full()->view(), Qt::LeftButton, {}, full()->view()->rect().center());
                    if (reachable(full()->playButton))
                        click(full()->playButton);
                }
                return done();
            },
            longWait);
    }
    // The map module shows the follower's unit, moved to `moment` (within a second), with its
    // marker there.
    static bool showsTheMoment(VideoUnitMap* map, const PlaybackMapFollower& follower, double moment)
    {
        const Unit& unit = follower.unit();
        auto presenter = map ? std::dynamic_pointer_cast<MapsPresenter>(map->module()) : nullptr;
        if (!unit.position || !unit.position->time || !presenter || presenter->viewModels().empty())
            return false;
        return std::abs(*unit.position->time - moment) < 1 &&
               presenter->viewModels()[0].latitude == unit.position->latitude;
    }

    // The camera panel, opened by a click on the header's camera button.
    bool openCameraPanel()
    {
        return click(files()->headerView->cameraVisibilityButton) &&
               QTest::qWaitFor([&] { return panel() && panel()->view()->isVisible(); }, 5000);
    }
    bool openEditList()
    {
        return click(unitScreen()->headerView->checklistButton) &&
               QTest::qWaitFor(
                   [&] {
                       return edit() && edit()->view()->isVisible() &&
                              edit()->model()->state() == EditVideoFilesState::success;
                   },
                   longWait);
    }

    std::weak_ptr<MainVideoScreenViewController> unit;
};

TEST_F(VideoFilesEndToEndTest, ListsFiltersLoadsAnOlderDayPlaysSideBySideAndFullScreenAndDeletes)
{
    signIn();
    ASSERT_TRUE(openFiles("Truck 001"));
    auto* list = archive()->tableView.data();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*archive()) && !list->rows().empty(); }, longWait))
        << static_cast<int>(archive()->model()->state());
    const QString placeholder =
        QString::fromStdString(services->texts().text("Tags") + " (" + services->texts().text("ALL") + " 22)");
    EXPECT_EQ(archive()->tagsButton->text(), placeholder);
    EXPECT_TRUE(unitScreen()->headerView->checklistButton->isVisible());
    // Oldest event first, one row per event.
    const auto& rows = archive()->model()->rows();
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].eventTime, rows[i].eventTime);
    const std::size_t allRows = list->rows().size();
    shoot("video-files-archive.png", {1280, 800});

    // A tag from the menu under the button: only its rows stay; "None" brings every row back.
    const QString tag = [&] {
        for (std::size_t i = 0; i < list->rows().size(); ++i)
            if (!list->rows()[i].tag.empty())
                return rowsTag(*list, i);
        return QString();
    }();
    ASSERT_FALSE(tag.isEmpty()) << "some saved file carries a tag";
    ASSERT_TRUE(click(archive()->tagsButton));
    ASSERT_TRUE(chooseInMenu(tag));
    ASSERT_TRUE(QTest::qWaitFor([&] { return archive()->tagsButton->text() == tag; }, 5000));
    ASSERT_FALSE(list->rows().empty());
    EXPECT_LT(list->rows().size(), allRows);
    for (std::size_t i = 0; i < list->rows().size(); ++i)
        EXPECT_EQ(rowsTag(*list, i), tag);
    shoot("video-files-tag.png", {1280, 800});
    ASSERT_TRUE(click(archive()->tagsButton));
    ASSERT_TRUE(chooseInMenu("None"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return archive()->tagsButton->text() == placeholder; }, 5000));
    EXPECT_EQ(list->rows().size(), allRows);

    // A day older than the 30 loaded: one request for it, its events added to the loaded ones.
    auto* strip = dynamic_cast<UnitInfoHistoryDatesScrollView*>(archive()->datePickerView.data());
    ASSERT_TRUE(strip);
    const std::size_t loadedBefore = archive()->model()->files().size();
    const double windowStart = archive()->model()->loadedWindow().start;
    const int olderRow = strip->row({40, 2});
    const QModelIndex older = strip->collectionView()->model()->index(olderRow, 0);
    ASSERT_TRUE(clickItem(*strip->collectionView(), older));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return archive()->model()->loadedWindow().start < windowStart && settled(*archive()); }, longWait));
    EXPECT_GT(archive()->model()->files().size(), loadedBefore) << "the sim keeps events older than 30 days";
    for (const auto& row : archive()->model()->rows())
        EXPECT_LT(row.eventTime, windowStart);
    shoot("video-files-older-day.png", {1280, 800});
    // Back to the month: the rows of the 30 days, the older day's files kept.
    const int monthRow = strip->row({0, 0});
    const QModelIndex month = strip->collectionView()->model()->index(monthRow, 0);
    ASSERT_TRUE(clickItem(*strip->collectionView(), month));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rows().size() == allRows; }, 5000));

    // An event of two cameras opens side by side.
    ASSERT_TRUE(openTwoCameraEvent());
    auto tiles = files()->tiles();
    ASSERT_GE(tiles.size(), 2U);
    EXPECT_EQ(tiles[0]->height(), UnitVideoFilesViewController::rowHeight);
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y()) << "two tiles a row";
    EXPECT_DOUBLE_EQ(files()->barOpacity(), 1.0);
    ASSERT_TRUE(click(files()->playButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles[0]->framesShown() > 10 && tiles[1]->framesShown() > 10; }, longWait))
        << tiles[0]->framesShown() << " " << tiles[1]->framesShown() << " playing " << files()->model()->isPlaying()
        << " file " << files()->model()->visibleFiles()[0]->isPlaying << " player "
        << (tiles[0]->player() ? tiles[0]->player()->playbackState() : -1) << " status "
        << (tiles[0]->player() ? tiles[0]->player()->mediaStatus() : -1) << " error "
        << (tiles[0]->player() ? tiles[0]->player()->errorString().toStdString() : "none") << " url "
        << files()->model()->visibleFiles()[0]->file.url;
    EXPECT_TRUE(files()->model()->isPlaying());
    EXPECT_TRUE(tiles[0]->hasPicture());
    EXPECT_TRUE(tiles[1]->hasPicture());
    // The timeline's length comes from the players once both told theirs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& visible = files()->model()->visibleFiles();
            return std::all_of(visible.begin(), visible.end(), [](const auto& file) { return file->durationKnown; });
        },
        longWait));
    ASSERT_TRUE(playingUntil([&] { return files()->model()->playedTime() > 0.5; }));
    shoot("video-files-side-by-side.png", {1280, 800});

    // Return on the second tile opens it full screen with its own player; playing, no restart.
    const QMediaPlayer* handed = tiles[1]->player().get();
    ASSERT_TRUE(handed);
    ASSERT_TRUE(tabTo(tiles[1]));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return full() && full()->view()->isVisible(); }, 5000));
    EXPECT_EQ(full()->player().get(), handed);
    EXPECT_FALSE(tiles[1]->player());
    const int before = full()->framesShown();
    ASSERT_TRUE(playingFullUntil([&] { return full()->framesShown() > before + 10; }));
    EXPECT_TRUE(full()->isPlaying());
    EXPECT_TRUE(showsAPicture(*full()->view()));
    shoot("video-files-full-screen.png", {1280, 800});
    // Escape hands the same player back; the grid plays on from there.
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files()->fullScreen(); }, 5000));
    EXPECT_EQ(tiles[1]->player().get(), handed);
    const int back = tiles[1]->framesShown();
    ASSERT_TRUE(playingUntil([&] { return tiles[1]->framesShown() > back + 5; }));

    // The camera panel: the second camera off, Done; its tile goes, the first keeps its player.
    const QMediaPlayer* first = tiles[0]->player().get();
    const std::size_t shown = files()->tiles().size();
    ASSERT_TRUE(openCameraPanel());
    EXPECT_FALSE(files()->model()->isPlaying()) << "the panel pauses the event";
    ASSERT_EQ(panel()->cameraRows().size(), shown);
    ASSERT_TRUE(click(panel()->cameraRows()[1].switchView));
    ASSERT_TRUE(click(panel()->doneButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files()->tiles().size() == shown - 1; }, 5000));
    EXPECT_EQ(files()->tiles()[0], tiles[0]);
    EXPECT_EQ(tiles[0]->player().get(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files()->presentedViewController(); }, 5000));

    // Back: every tile pauses (the screen may be gone by then, and its tiles with it).
    std::vector<QPointer<VideoFileTile>> leaving;
    for (auto* tile : files()->tiles())
        leaving.emplace_back(tile);
    press(Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return top() == unitScreen() && !controller->navigation()->isTransitioning(); }, 5000));
    for (const auto& tile : leaving)
        EXPECT_FALSE(tile && tile->isPlaying());

    // The edit list: the first event checked by keys, deleted; the service lists it no more.
    ASSERT_TRUE(openEditList());
    const double deletedEvent = edit()->model()->rows()[0].file.eventTime;
    const std::size_t editRows = edit()->model()->rows().size();
    ASSERT_TRUE(keyToItem(*edit()->tableView, 0));
    press(Qt::Key_Space);
    ASSERT_TRUE(edit()->model()->rows()[0].isSelected);
    ASSERT_EQ(edit()->tableView->rows()[0].checked, std::optional<bool>(true));
    shoot("video-files-edit.png", {1280, 800});
    ASSERT_TRUE(click(edit()->deleteButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return edit()->model()->state() == EditVideoFilesState::success &&
                   edit()->model()->rows().size() < editRows;
        },
        longWait));
    for (const auto& row : edit()->model()->rows())
        EXPECT_NE(row.file.eventTime, deletedEvent);
    EXPECT_FALSE(edit()->model()->rows()[0].isSelected);
    // Close; the archive's next appearance does not list the event either.
    ASSERT_TRUE(click(edit()->headerView->crossButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unitScreen()->presentedViewController(); }, 5000));
    const auto segmentButton = [&](VideoScreenSegment segment) {
        const auto& segments = unitScreen()->segments();
        return unitScreen()->segmentedControl->buttons()[static_cast<std::size_t>(
            std::find(segments.begin(), segments.end(), segment) - segments.begin())];
    };
    ASSERT_TRUE(click(segmentButton(VideoScreenSegment::live)));
    ASSERT_TRUE(click(segmentButton(VideoScreenSegment::files)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& shown = archive()->model()->rows();
            return settled(*archive()) && std::none_of(shown.begin(), shown.end(), [&](const VideoFile& file) {
                       return file.eventTime == deletedEvent;
                   });
        },
        longWait));
}

TEST_F(VideoFilesEndToEndTest, TheMapFollowsThePlayedMomentAndNoCameraDimsTheBarAndSelectAllToggles)
{
    signIn();
    ASSERT_TRUE(openFiles("Truck 001"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return settled(*archive()) && !archive()->tableView->rows().empty(); }, longWait));
    ASSERT_TRUE(openTwoCameraEvent());

    // The unit's messages came: the strip shows under the header and the grid starts under it.
    ASSERT_TRUE(files()->mapFollower());
    ASSERT_TRUE(QTest::qWaitFor([&] { return files()->map() && files()->map()->view(); }, longWait));
    ASSERT_TRUE(files()->mapFollower()->hasMessages());
    QWidget* strip = files()->map()->view();
    const int headerBottom = files()->headerView->geometry().bottom() + 1;
    EXPECT_EQ(strip->y(), headerBottom);
    EXPECT_EQ(strip->height(), VideoUnitMap::height);
    EXPECT_EQ(files()->scrollArea->y(), headerBottom + VideoUnitMap::height + UnitVideoFilesViewController::gap);
    EXPECT_TRUE(strip->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return showsTheMoment(files()->map(), *files()->mapFollower(), files()->model()->playedMoment()); },
        5000));

    // Playing: the map moves with the moment played.
    ASSERT_TRUE(click(files()->playButton));
    ASSERT_TRUE(playingUntil([&] {
        return files()->model()->playedTime() > 2 &&
               showsTheMoment(files()->map(), *files()->mapFollower(), files()->model()->playedMoment());
    }));
    shoot("video-files-map.png", {1280, 800});

    // Full screen: its floating map opens once its messages came and follows its player.
    auto tiles = files()->tiles();
    ASSERT_GE(tiles.size(), 2U);
    ASSERT_TRUE(tabTo(tiles[0]));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return full() && full()->view()->isVisible(); }, 5000));
    ASSERT_TRUE(full()->mapArea());
    ASSERT_TRUE(QTest::qWaitFor([&] { return full()->mapArea()->isMapShown(); }, longWait));
    // A second away from the moment it opened at (on, or back at the start after the end).
    const double from = full()->playedMoment();
    ASSERT_TRUE(playingFullUntil([&] {
        const double moment = full()->playedMoment();
        return std::abs(moment - from) > 1 && showsTheMoment(full()->mapArea()->map(), *full()->mapFollower(), moment);
    }));
    EXPECT_TRUE(full()->mapArea()->map()->view()->isVisible());
    shoot("video-files-full-screen-map.png", {1280, 800});
    // The map button hides it; M shows it again.
    ASSERT_TRUE(full()->mapButton);
    ASSERT_TRUE(click(full()->mapButton));
    EXPECT_FALSE(full()->mapArea()->isMapShown());
    press(Qt::Key_M);
    EXPECT_TRUE(full()->mapArea()->isMapShown());
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files()->fullScreen(); }, 5000));

    // The panel has a map row; the map and every camera off: no strip, no tile, the bar dimmed.
    ASSERT_TRUE(openCameraPanel());
    ASSERT_TRUE(panel()->mapRow().switchView);
    EXPECT_TRUE(panel()->mapRow().switchView->isOn());
    ASSERT_TRUE(click(panel()->mapRow().switchView));
    for (const auto& row : panel()->cameraRows())
        ASSERT_TRUE(click(row.switchView));
    ASSERT_TRUE(click(panel()->doneButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files()->tiles().empty() && !files()->presentedViewController(); }, 5000));
    EXPECT_FALSE(files()->map());
    EXPECT_EQ(files()->scrollArea->y(), headerBottom + UnitVideoFilesViewController::gap);
    EXPECT_DOUBLE_EQ(files()->barOpacity(), UnitVideoFilesViewController::dimmedBarOpacity);
    EXPECT_FALSE(files()->bottomBar->isEnabled());
    EXPECT_FALSE(files()->model()->isPlaying());
    ASSERT_TRUE(click(files()->playButton));
    EXPECT_FALSE(files()->model()->isPlaying()) << "the dimmed bar takes no click";
    shoot("video-files-no-camera.png", {1280, 800});

    // The edit list: Select all checks every row and turns to Deselect all, which unchecks them.
    press(Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return top() == unitScreen() && !controller->navigation()->isTransitioning(); }, 5000));
    ASSERT_TRUE(openEditList());
    const QString selectAll = QString::fromStdString(services->texts().text("SELECT_ALL"));
    const QString deselectAll = QString::fromStdString(services->texts().text("DESELECT_ALL"));
    EXPECT_EQ(edit()->selectAllButton->text(), selectAll);
    const auto checkedRows = [&] {
        const auto& shownRows = edit()->tableView->rows();
        return std::count_if(shownRows.begin(), shownRows.end(),
                             [](const auto& row) { return row.checked == std::optional<bool>(true); });
    };
    ASSERT_FALSE(edit()->tableView->rows().empty());
    ASSERT_TRUE(click(edit()->selectAllButton));
    EXPECT_EQ(checkedRows(), static_cast<std::ptrdiff_t>(edit()->tableView->rows().size()));
    EXPECT_EQ(edit()->selectAllButton->text(), deselectAll);
    shoot("video-files-edit-all.png", {1280, 800});
    ASSERT_TRUE(click(edit()->selectAllButton));
    EXPECT_EQ(checkedRows(), 0);
    EXPECT_EQ(edit()->selectAllButton->text(), selectAll);
    ASSERT_TRUE(click(edit()->headerView->crossButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unitScreen()->presentedViewController(); }, 5000));
}

} // namespace
} // namespace fleet::test
