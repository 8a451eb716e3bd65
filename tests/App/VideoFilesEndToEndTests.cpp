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
        const int index = tabIndex(TabContentType::video);
        return index < 0 ? nullptr
                         : std::dynamic_pointer_cast<VideoUnitsListViewController>(
                               mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    template <class Screen>
    std::shared_ptr<Screen> screenOnTop()
    {
        std::shared_ptr<Screen> screen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                screen = std::dynamic_pointer_cast<Screen>(top());
                return screen && screen->view()->isVisible() && !controller->navigation()->isTransitioning();
            },
            longWait));
        return screen;
    }
    // The video tab, the unit's video screen, its saved-files segment: all by clicks.
    std::shared_ptr<ArchiveMainViewController> openFiles(const std::string& name)
    {
        const int index = tabIndex(TabContentType::video);
        EXPECT_GE(index, 0);
        if (index < 0)
            return nullptr;
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)], Qt::LeftButton);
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
        if (row < 0)
            return nullptr;
        auto* table = tab()->tableView.data();
        auto* cell = table->cellForRow({0, row});
        if (!cell)
            return nullptr;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell->geometry().center());
        unit = screenOnTop<MainVideoScreenViewController>();
        if (!unit)
            return nullptr;
        const auto& segments = unit->segments();
        const auto files = std::find(segments.begin(), segments.end(), VideoScreenSegment::files);
        EXPECT_NE(files, segments.end()) << "the saved-files segment is offered";
        if (files == segments.end())
            return nullptr;
        QTest::mouseClick(unit->segmentedControl->buttons()[static_cast<std::size_t>(files - segments.begin())],
                          Qt::LeftButton);
        std::shared_ptr<ArchiveMainViewController> archive;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& child : unit->children())
                    if (auto found = std::dynamic_pointer_cast<ArchiveMainViewController>(child))
                        archive = found;
                return archive && archive->view()->isVisible();
            },
            5000));
        return archive;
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
    // Where a key goes: the focused widget, else the screen's view.
    static QWidget* focused(QWidget& screen)
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &screen || screen.isAncestorOf(focus)) ? focus : &screen;
    }
    // Chooses the menu row of that title in the open menu.
    bool chooseInMenu(const QString& title)
    {
        ChoiceMenu* menu = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    menu = qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget());
                    return menu && menu->isVisible();
                },
                5000))
            return false;
        for (auto* action : menu->rowActions())
            if (action->text() == title) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                // The closed menu leaves the window without the keyboard on this platform.
                window->activateWindow();
                return QTest::qWaitForWindowActive(window.get(), longWait);
            }
        return false;
    }

    // The first event of at least two cameras, opened by Return on its row once the pictures
    // are made.
    std::shared_ptr<UnitVideoFilesViewController> openTwoCameraEvent(ArchiveMainViewController& archive)
    {
        int twoCameras = -1;
        for (std::size_t i = 0; i < archive.model()->rows().size() && twoCameras < 0; ++i)
            if (archive.model()->eventFiles(i).size() >= 2)
                twoCameras = static_cast<int>(i);
        EXPECT_GE(twoCameras, 0) << "some event has two cameras";
        if (twoCameras < 0)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return mediaReady(); }, 180'000))
            << "gst-launch-1.0 with the good, bad and ugly plugins is needed (tools/install-deps.sh)";
        auto* list = archive.tableView.data();
        list->setCurrentIndex(list->model()->index(twoCameras, 0));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        return screenOnTop<UnitVideoFilesViewController>();
    }
    // The clips are seconds long and may end during a wait (then they wait at their start):
    // played again, as a user would, until `done`.
    bool playingUntil(UnitVideoFilesViewController& files, const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                if (!files.fullScreen() && !files.model()->isPlaying())
                    files.playTapped();
                return done();
            },
            longWait);
    }
    bool playingUntil(FullScreenVideoFileViewController& full, const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                if (full.state() == FullScreenVideoFileViewController::State::stop)
                    full.playTapped();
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
    static std::shared_ptr<CameraVisibilityViewController> openCameraPanel(UnitVideoFilesViewController& files)
    {
        QTest::mouseClick(files.headerView->cameraVisibilityButton, Qt::LeftButton);
        std::shared_ptr<CameraVisibilityViewController> panel;
        const bool shown = QTest::qWaitFor(
            [&] {
                panel = std::dynamic_pointer_cast<CameraVisibilityViewController>(files.presentedViewController());
                return panel && panel->view()->isVisible();
            },
            5000);
        return shown ? panel : nullptr;
    }

    std::shared_ptr<MainVideoScreenViewController> unit;
};

TEST_F(VideoFilesEndToEndTest, ListsFiltersLoadsAnOlderDayPlaysSideBySideAndFullScreenAndDeletes)
{
    signIn();
    auto archive = openFiles("Truck 001");
    ASSERT_TRUE(archive);
    auto* list = archive->tableView.data();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*archive) && !list->rows().empty(); }, longWait))
        << static_cast<int>(archive->model()->state());
    const QString placeholder =
        QString::fromStdString(services->texts().text("Tags") + " (" + services->texts().text("ALL") + " 22)");
    EXPECT_EQ(archive->tagsButton->text(), placeholder);
    EXPECT_TRUE(unit->headerView->checklistButton->isVisible());
    // Oldest event first, one row per event.
    const auto& rows = archive->model()->rows();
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
    QTest::mouseClick(archive->tagsButton, Qt::LeftButton);
    ASSERT_TRUE(chooseInMenu(tag));
    ASSERT_TRUE(QTest::qWaitFor([&] { return archive->tagsButton->text() == tag; }, 5000));
    ASSERT_FALSE(list->rows().empty());
    EXPECT_LT(list->rows().size(), allRows);
    for (std::size_t i = 0; i < list->rows().size(); ++i)
        EXPECT_EQ(rowsTag(*list, i), tag);
    shoot("video-files-tag.png", {1280, 800});
    QTest::mouseClick(archive->tagsButton, Qt::LeftButton);
    ASSERT_TRUE(chooseInMenu("None"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return archive->tagsButton->text() == placeholder; }, 5000));
    EXPECT_EQ(list->rows().size(), allRows);

    // A day older than the 30 loaded: one request for it, its events added to the loaded ones.
    auto* strip = dynamic_cast<UnitInfoHistoryDatesScrollView*>(archive->datePickerView.data());
    ASSERT_TRUE(strip);
    const std::size_t loadedBefore = archive->model()->files().size();
    const double windowStart = archive->model()->loadedWindow().start;
    const int olderRow = strip->row({40, 2});
    const QModelIndex older = strip->collectionView()->model()->index(olderRow, 0);
    strip->collectionView()->scrollTo(older, QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    QTest::mouseClick(strip->collectionView()->viewport(), Qt::LeftButton, {},
                      strip->collectionView()->visualRect(older).center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return archive->model()->loadedWindow().start < windowStart && settled(*archive); }, longWait));
    EXPECT_GT(archive->model()->files().size(), loadedBefore) << "the sim keeps events older than 30 days";
    for (const auto& row : archive->model()->rows())
        EXPECT_LT(row.eventTime, windowStart);
    shoot("video-files-older-day.png", {1280, 800});
    // Back to the month: the rows of the 30 days, the older day's files kept.
    const int monthRow = strip->row({0, 0});
    const QModelIndex month = strip->collectionView()->model()->index(monthRow, 0);
    strip->collectionView()->scrollTo(month, QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    QTest::mouseClick(strip->collectionView()->viewport(), Qt::LeftButton, {},
                      strip->collectionView()->visualRect(month).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rows().size() == allRows; }, 5000));

    // An event of two cameras opens side by side.
    auto files = openTwoCameraEvent(*archive);
    ASSERT_TRUE(files);
    auto tiles = files->tiles();
    ASSERT_GE(tiles.size(), 2U);
    EXPECT_EQ(tiles[0]->height(), UnitVideoFilesViewController::rowHeight);
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y()) << "two tiles a row";
    EXPECT_DOUBLE_EQ(files->barOpacity(), 1.0);
    QTest::mouseClick(files->playButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles[0]->framesShown() > 10 && tiles[1]->framesShown() > 10; }, longWait))
        << tiles[0]->framesShown() << " " << tiles[1]->framesShown() << " playing " << files->model()->isPlaying()
        << " file " << files->model()->visibleFiles()[0]->isPlaying << " player "
        << (tiles[0]->player() ? tiles[0]->player()->playbackState() : -1) << " status "
        << (tiles[0]->player() ? tiles[0]->player()->mediaStatus() : -1) << " error "
        << (tiles[0]->player() ? tiles[0]->player()->errorString().toStdString() : "none") << " url "
        << files->model()->visibleFiles()[0]->file.url;
    EXPECT_TRUE(files->model()->isPlaying());
    EXPECT_TRUE(tiles[0]->hasPicture());
    EXPECT_TRUE(tiles[1]->hasPicture());
    // The timeline's length comes from the players once both told theirs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& visible = files->model()->visibleFiles();
            return std::all_of(visible.begin(), visible.end(), [](const auto& file) { return file->durationKnown; });
        },
        longWait));
    ASSERT_TRUE(playingUntil(*files, [&] { return files->model()->playedTime() > 0.5; }));
    shoot("video-files-side-by-side.png", {1280, 800});

    // Return on the second tile opens it full screen with its own player; playing, no restart.
    const QMediaPlayer* handed = tiles[1]->player().get();
    ASSERT_TRUE(handed);
    tiles[1]->setFocus();
    QTest::keyClick(tiles[1], Qt::Key_Return);
    std::shared_ptr<FullScreenVideoFileViewController> full;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (full = files->fullScreen()) && full->view()->isVisible(); }, 5000));
    EXPECT_EQ(full->player().get(), handed);
    EXPECT_FALSE(tiles[1]->player());
    const int before = full->framesShown();
    ASSERT_TRUE(playingUntil(*full, [&] { return full->framesShown() > before + 10; }));
    EXPECT_TRUE(full->isPlaying());
    EXPECT_TRUE(showsAPicture(*full->view()));
    shoot("video-files-full-screen.png", {1280, 800});
    // Escape hands the same player back; the grid plays on from there.
    QTest::keyClick(focused(*full->view()), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->fullScreen(); }, 5000));
    EXPECT_EQ(tiles[1]->player().get(), handed);
    const int back = tiles[1]->framesShown();
    ASSERT_TRUE(playingUntil(*files, [&] { return tiles[1]->framesShown() > back + 5; }));

    // The camera panel: the second camera off, Done; its tile goes, the first keeps its player.
    const QMediaPlayer* first = tiles[0]->player().get();
    const std::size_t shown = files->tiles().size();
    std::shared_ptr<CameraVisibilityViewController> panel = openCameraPanel(*files);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(files->model()->isPlaying()) << "the panel pauses the event";
    ASSERT_EQ(panel->cameraRows().size(), shown);
    QTest::mouseClick(panel->cameraRows()[1].switchView, Qt::LeftButton);
    QTest::mouseClick(panel->doneButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->tiles().size() == shown - 1; }, 5000));
    EXPECT_EQ(files->tiles()[0], tiles[0]);
    EXPECT_EQ(tiles[0]->player().get(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->presentedViewController(); }, 5000));

    // Back: every tile pauses.
    QTest::keyClick(focused(*files->view()), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == unit && !controller->navigation()->isTransitioning(); }, 5000));
    for (auto* tile : files->tiles())
        EXPECT_FALSE(tile->isPlaying());

    // The edit list: the first event checked by keys, deleted; the service lists it no more.
    QTest::mouseClick(unit->headerView->checklistButton, Qt::LeftButton);
    std::shared_ptr<EditVideoFilesListViewController> edit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            edit = std::dynamic_pointer_cast<EditVideoFilesListViewController>(unit->presentedViewController());
            return edit && edit->view()->isVisible() && edit->model()->state() == EditVideoFilesState::success;
        },
        longWait));
    const double deletedEvent = edit->model()->rows()[0].file.eventTime;
    const std::size_t editRows = edit->model()->rows().size();
    edit->tableView->setFocus();
    edit->tableView->setCurrentIndex(edit->tableView->model()->index(0, 0));
    QTest::keyClick(edit->tableView, Qt::Key_Space);
    ASSERT_TRUE(edit->model()->rows()[0].isSelected);
    ASSERT_EQ(edit->tableView->rows()[0].checked, std::optional<bool>(true));
    shoot("video-files-edit.png", {1280, 800});
    QTest::mouseClick(edit->deleteButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return edit->model()->state() == EditVideoFilesState::success && edit->model()->rows().size() < editRows;
        },
        longWait));
    for (const auto& row : edit->model()->rows())
        EXPECT_NE(row.file.eventTime, deletedEvent);
    EXPECT_FALSE(edit->model()->rows()[0].isSelected);
    // Close; the archive's next appearance does not list the event either.
    QTest::mouseClick(edit->headerView->crossButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unit->presentedViewController(); }, 5000));
    const auto segmentButton = [&](VideoScreenSegment segment) {
        const auto& segments = unit->segments();
        return unit->segmentedControl->buttons()[static_cast<std::size_t>(
            std::find(segments.begin(), segments.end(), segment) - segments.begin())];
    };
    QTest::mouseClick(segmentButton(VideoScreenSegment::live), Qt::LeftButton);
    QTest::mouseClick(segmentButton(VideoScreenSegment::files), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& shown = archive->model()->rows();
            return settled(*archive) && std::none_of(shown.begin(), shown.end(), [&](const VideoFile& file) {
                       return file.eventTime == deletedEvent;
                   });
        },
        longWait));
}

TEST_F(VideoFilesEndToEndTest, TheMapFollowsThePlayedMomentAndNoCameraDimsTheBarAndSelectAllToggles)
{
    signIn();
    auto archive = openFiles("Truck 001");
    ASSERT_TRUE(archive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*archive) && !archive->tableView->rows().empty(); }, longWait));
    auto files = openTwoCameraEvent(*archive);
    ASSERT_TRUE(files);

    // The unit's messages came: the strip shows under the header and the grid starts under it.
    ASSERT_TRUE(files->mapFollower());
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->map() && files->map()->view(); }, longWait));
    ASSERT_TRUE(files->mapFollower()->hasMessages());
    QWidget* strip = files->map()->view();
    const int headerBottom = files->headerView->geometry().bottom() + 1;
    EXPECT_EQ(strip->y(), headerBottom);
    EXPECT_EQ(strip->height(), VideoUnitMap::height);
    EXPECT_EQ(files->scrollArea->y(), headerBottom + VideoUnitMap::height + UnitVideoFilesViewController::gap);
    EXPECT_TRUE(strip->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return showsTheMoment(files->map(), *files->mapFollower(), files->model()->playedMoment()); }, 5000));

    // Playing: the map moves with the moment played.
    QTest::mouseClick(files->playButton, Qt::LeftButton);
    ASSERT_TRUE(playingUntil(*files, [&] {
        return files->model()->playedTime() > 2 &&
               showsTheMoment(files->map(), *files->mapFollower(), files->model()->playedMoment());
    }));
    shoot("video-files-map.png", {1280, 800});

    // Full screen: its floating map opens once its messages came and follows its player.
    auto tiles = files->tiles();
    ASSERT_GE(tiles.size(), 2U);
    tiles[0]->setFocus();
    QTest::keyClick(tiles[0], Qt::Key_Return);
    std::shared_ptr<FullScreenVideoFileViewController> full;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (full = files->fullScreen()) && full->view()->isVisible(); }, 5000));
    ASSERT_TRUE(full->mapArea());
    ASSERT_TRUE(QTest::qWaitFor([&] { return full->mapArea()->isMapShown(); }, longWait));
    // A second away from the moment it opened at (on, or back at the start after the end).
    const double from = full->playedMoment();
    ASSERT_TRUE(playingUntil(*full, [&] {
        const double moment = full->playedMoment();
        return std::abs(moment - from) > 1 && showsTheMoment(full->mapArea()->map(), *full->mapFollower(), moment);
    }));
    EXPECT_TRUE(full->mapArea()->map()->view()->isVisible());
    shoot("video-files-full-screen-map.png", {1280, 800});
    // The map button hides it; M shows it again.
    ASSERT_TRUE(full->mapButton);
    QTest::mouseClick(full->mapButton, Qt::LeftButton);
    EXPECT_FALSE(full->mapArea()->isMapShown());
    QTest::keyClick(focused(*full->view()), Qt::Key_M);
    EXPECT_TRUE(full->mapArea()->isMapShown());
    QTest::keyClick(focused(*full->view()), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->fullScreen(); }, 5000));

    // The panel has a map row; the map and every camera off: no strip, no tile, the bar dimmed.
    std::shared_ptr<CameraVisibilityViewController> panel = openCameraPanel(*files);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->mapRow().switchView);
    EXPECT_TRUE(panel->mapRow().switchView->isOn());
    QTest::mouseClick(panel->mapRow().switchView, Qt::LeftButton);
    for (const auto& row : panel->cameraRows())
        QTest::mouseClick(row.switchView, Qt::LeftButton);
    QTest::mouseClick(panel->doneButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->tiles().empty() && !files->presentedViewController(); }, 5000));
    EXPECT_FALSE(files->map());
    EXPECT_EQ(files->scrollArea->y(), headerBottom + UnitVideoFilesViewController::gap);
    EXPECT_DOUBLE_EQ(files->barOpacity(), UnitVideoFilesViewController::dimmedBarOpacity);
    EXPECT_FALSE(files->bottomBar->isEnabled());
    EXPECT_FALSE(files->model()->isPlaying());
    QTest::mouseClick(files->playButton, Qt::LeftButton);
    EXPECT_FALSE(files->model()->isPlaying()) << "the dimmed bar takes no click";
    shoot("video-files-no-camera.png", {1280, 800});

    // The edit list: Select all checks every row and turns to Deselect all, which unchecks them.
    QTest::keyClick(focused(*files->view()), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == unit && !controller->navigation()->isTransitioning(); }, 5000));
    QTest::mouseClick(unit->headerView->checklistButton, Qt::LeftButton);
    std::shared_ptr<EditVideoFilesListViewController> edit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            edit = std::dynamic_pointer_cast<EditVideoFilesListViewController>(unit->presentedViewController());
            return edit && edit->view()->isVisible() && edit->model()->state() == EditVideoFilesState::success;
        },
        longWait));
    const QString selectAll = QString::fromStdString(services->texts().text("SELECT_ALL"));
    const QString deselectAll = QString::fromStdString(services->texts().text("DESELECT_ALL"));
    EXPECT_EQ(edit->selectAllButton->text(), selectAll);
    const auto checkedRows = [&] {
        const auto& shownRows = edit->tableView->rows();
        return std::count_if(shownRows.begin(), shownRows.end(),
                             [](const auto& row) { return row.checked == std::optional<bool>(true); });
    };
    ASSERT_FALSE(edit->tableView->rows().empty());
    QTest::mouseClick(edit->selectAllButton, Qt::LeftButton);
    EXPECT_EQ(checkedRows(), static_cast<std::ptrdiff_t>(edit->tableView->rows().size()));
    EXPECT_EQ(edit->selectAllButton->text(), deselectAll);
    shoot("video-files-edit-all.png", {1280, 800});
    QTest::mouseClick(edit->selectAllButton, Qt::LeftButton);
    EXPECT_EQ(checkedRows(), 0);
    EXPECT_EQ(edit->selectAllButton->text(), selectAll);
    QTest::mouseClick(edit->headerView->crossButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unit->presentedViewController(); }, 5000));
}

} // namespace
} // namespace fleet::test
