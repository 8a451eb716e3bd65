// A unit's saved files as the dates strip reaches them, against the simulated video service:
// the unit whose clips lie 34 and 31 days back, nothing in the last 30 days; each day picked is
// loaded wherever it lies, an empty reload keeps the rows of the day shown, a day without files
// leaves nothing to open, and an event whose files carry two tags opens each file once.
#include "VideoUserSteps.hpp"

#include "Video/Views/UnitVideoFilesViewController.hpp"
#include "Video/Views/VideoFileListView.hpp"
#include "Video/Views/VideoFileTile.hpp"

namespace fleet::test {
namespace {

class VideoArchiveDaysEndToEndTest : public VideoUserTest {
protected:
    static bool settled(const std::weak_ptr<ArchiveMainViewController>& archive)
    {
        auto shown = archive.lock();
        return shown && shown->model()->state() != ArchiveState::loading &&
               shown->model()->state() != ArchiveState::initial && shown->loadingView->isHidden();
    }
    // What the list shows once it settled: its rows' names, or "no recordings" when the note
    // covers it.
    static std::vector<std::string> shown(const std::weak_ptr<ArchiveMainViewController>& archive)
    {
        auto screen = archive.lock();
        if (!screen)
            return {"no screen"};
        std::vector<std::string> seen;
        if (screen->emptyBlankView->isVisible())
            seen.push_back("no recordings");
        for (const auto& row : screen->tableView->rows())
            seen.push_back(row.name);
        return seen;
    }
    bool pickDay(const std::weak_ptr<ArchiveMainViewController>& archive, int daysBack)
    {
        auto screen = archive.lock();
        return screen && clickDayChip(screen->datePickerView, daysBack) &&
               QTest::qWaitFor([&] { return settled(archive); }, longWait);
    }
};

TEST_F(VideoArchiveDaysEndToEndTest, EveryDayPickedIsLoadedWhereverItLiesAndAnEmptyReloadKeepsItsRows)
{
    signIn();
    auto screen = openUnitByClicks("Van 017");
    ASSERT_TRUE(screen.lock());
    auto archive = openFiles(*screen.lock());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(archive); }, longWait));
    EXPECT_EQ(shown(archive), std::vector<std::string>{"no recordings"}) << "nothing in the last 30 days";

    // 34 days back, then 31 (between it and the 30 days), then 32 (nothing), then 34 again.
    const std::vector<std::pair<int, std::vector<std::string>>> days{
        {34, {"34 days back"}}, {31, {"31 days back"}}, {32, {"no recordings"}}, {34, {"34 days back"}}};
    for (const auto& [daysBack, expected] : days) {
        ASSERT_TRUE(pickDay(archive, daysBack));
        EXPECT_EQ(shown(archive), expected) << daysBack << " days back";
        if (daysBack == 31)
            shoot("video-archive-day-31.png", {1280, 800});
    }

    // The files segment shown again reloads the 30 days, which hold nothing: the day's row stays,
    // with no note over it.
    const auto asked = logged("video").size();
    ASSERT_TRUE(clickSegment(*screen.lock(), VideoScreenSegment::live));
    ASSERT_TRUE(clickSegment(*screen.lock(), VideoScreenSegment::files));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged("video").size() > asked && settled(archive); }, longWait));
    QTest::qWait(500);
    EXPECT_EQ(shown(archive), std::vector<std::string>{"34 days back"});
    shoot("video-archive-reloaded.png", {1280, 800});
}

TEST_F(VideoArchiveDaysEndToEndTest, AnEventWhoseFilesCarryTwoTagsOpensEachFileOnce)
{
    signIn();
    auto screen = openUnitByClicks("Van 017");
    ASSERT_TRUE(screen.lock());
    auto archive = openFiles(*screen.lock());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(archive); }, longWait));
    ASSERT_TRUE(pickDay(archive, 34));
    ASSERT_EQ(shown(archive), std::vector<std::string>{"34 days back"});
    // Each of its two files (channels 1 and 3) carries two tags.
    EXPECT_EQ(archive.lock()->model()->files().size(), 4U);

    auto* list = archive.lock()->tableView.data();
    ASSERT_TRUE(click(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center()));
    auto files = waitForTop<UnitVideoFilesViewController>();
    ASSERT_TRUE(files.lock());
    std::vector<QString> tiles;
    for (auto* tile : files.lock()->tiles())
        tiles.push_back(tile->cameraName());
    EXPECT_EQ(tiles, (std::vector<QString>{"Road", "Driver"}));
    shoot("video-archive-two-tags.png", {1280, 800});
}

} // namespace
} // namespace fleet::test
