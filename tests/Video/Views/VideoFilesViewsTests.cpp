// The saved-file players on real media: a tile reports its own file's length and end (not
// another tile's), the full-screen player plays on the player it is handed without starting
// it again, seeks exactly, waits at the start after the end and hands the same player back;
// the file list checks a row by Space.
#include "MediaFixtures.hpp"

#include "Platform/Localization.hpp"
#include "Video/Views/FullScreenVideoFileViewController.hpp"
#include "Video/Views/PlaybackTimelineView.hpp"
#include "Video/Views/VideoFileListView.hpp"
#include "Video/Views/VideoFileTile.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMediaPlayer>
#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

using namespace media;

const Localization& english()
{
    static const Localization texts(Localization::defaultStringsFolder(), "en");
    return texts;
}

// A short file and a longer one, served as the video service serves saved files.
class SavedFiles {
public:
    SavedFiles()
    {
        made_ = folder_.make(camera(0, 25) + "! mp4mux ! filesink location=short.mp4") &&
                folder_.make(camera(0, 75) + "! mp4mux ! filesink location=long.mp4");
        if (made_)
            server_ = std::make_unique<MediaServer>(folder_.path());
    }
    bool made() const { return made_; }
    std::string url(const char* name) const { return server_->url(name).toString().toStdString(); }

private:
    MediaFolder folder_;
    bool made_ = false;
    std::unique_ptr<MediaServer> server_;
};

constexpr int deadline = 60'000;

// Players are deleted on a later turn of the main queue; they go before the server does.
void releasePlayers()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(200);
}

TEST(VideoFileTile, ReportsItsOwnFilesLengthPositionAndEnd)
{
    SavedFiles files;
    ASSERT_TRUE(files.made()) << "gst-launch-1.0 with the good, bad and ugly plugins is needed";
    struct Reports {
        double duration = 0;
        int ends = 0;
        std::vector<double> positions;
    };
    QWidget grid;
    grid.resize(400, 105);
    VideoFileTile shortTile(english(), &grid), longTile(english(), &grid);
    Reports shortReports, longReports;
    for (auto [tile, reports] : {std::pair{&shortTile, &shortReports}, std::pair{&longTile, &longReports}}) {
        tile->durationKnown = [reports](double seconds) { reports->duration = seconds; };
        tile->ended = [reports] { ++reports->ends; };
        tile->played = [reports](double seconds) { reports->positions.push_back(seconds); };
    }
    shortTile.setGeometry(0, 0, 199, 105);
    longTile.setGeometry(201, 0, 199, 105);
    grid.show();
    shortTile.load(files.url("short.mp4"), "Cabin");
    longTile.load(files.url("long.mp4"), "Road");
    EXPECT_EQ(shortTile.accessibleName(), "Cabin");
    EXPECT_TRUE(shortTile.isPlayImageShown());
    shortTile.play();
    longTile.play();
    EXPECT_FALSE(shortTile.isPlayImageShown());

    ASSERT_TRUE(QTest::qWaitFor([&] { return shortReports.ends == 1; }, deadline));
    EXPECT_NEAR(shortReports.duration, 1.0, 0.1);
    EXPECT_NEAR(longReports.duration, 3.0, 0.1);
    EXPECT_EQ(longReports.ends, 0) << "a tile hears only its own player's end";
    EXPECT_TRUE(shortTile.isPlayImageShown());
    ASSERT_FALSE(shortReports.positions.empty());
    EXPECT_TRUE(std::is_sorted(shortReports.positions.begin(), shortReports.positions.end()));
    EXPECT_LE(shortReports.positions.back(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return longReports.ends == 1; }, deadline));
    EXPECT_EQ(shortReports.ends, 1);
    EXPECT_GT(longTile.framesShown(), 10);
    shortTile.takePlayer().reset();
    longTile.takePlayer().reset();
    releasePlayers();
}

TEST(FullScreenVideoFile, PlaysOnTheHandedPlayerSeeksExactlyWaitsAtTheStartAfterTheEndAndHandsItBack)
{
    SavedFiles files;
    ASSERT_TRUE(files.made()) << "gst-launch-1.0 with the good, bad and ugly plugins is needed";
    VideoFileTile tile(english());
    tile.resize(200, 105);
    tile.load(files.url("long.mp4"), "Road");
    const QMediaPlayer* made = tile.player().get();
    ASSERT_TRUE(made);
    const PlaybackPeriod period{1'000'000, 1'000'003, {{1'000'000, 1'000'003}}};

    // A paused player starts when it goes full screen.
    auto paused =
        std::make_shared<FullScreenVideoFileViewController>(english(), "Road", period, ServerZone{}, tile.takePlayer());
    int handedBack = 0;
    SharedMediaPlayer back;
    paused->closed = [&](SharedMediaPlayer player) {
        ++handedBack;
        back = std::move(player);
    };
    paused->view()->resize(800, 500);
    paused->view()->show();
    EXPECT_TRUE(paused->title().startsWith("Road, "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paused->isPlaying() && paused->framesShown() > 5; }, deadline));
    EXPECT_EQ(paused->playButton->accessibleName(), "Pause");
    paused->close();
    paused->close();
    EXPECT_EQ(handedBack, 1);
    ASSERT_EQ(back.get(), made);
    tile.takeBack(std::move(back));
    EXPECT_TRUE(tile.isPlaying());

    // A playing player plays on from where it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile.position() > 0.5; }, deadline));
    const double before = tile.position();
    auto playing =
        std::make_shared<FullScreenVideoFileViewController>(english(), "Road", period, ServerZone{}, tile.takePlayer());
    playing->closed = [&](SharedMediaPlayer player) { back = std::move(player); };
    playing->view()->resize(800, 500);
    playing->view()->show();
    EXPECT_GE(playing->player()->position() / 1000.0, before - 0.05) << "no restart";
    EXPECT_EQ(playing->state(), FullScreenVideoFileViewController::State::play);

    // A drop on the timeline seeks there within a frame.
    playing->playTapped();
    ASSERT_FALSE(playing->isPlaying());
    playing->timeline()->onStart();
    playing->timeline()->onEnd(2.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(playing->player()->position() - 2200) <= 40; }, deadline))
        << playing->player()->position();
    EXPECT_NEAR(playing->timeline()->value(), 2.2, 1e-9);

    // Played to the end: the play image, the timeline and the player at the start.
    playing->playTapped();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return playing->state() == FullScreenVideoFileViewController::State::stop; }, deadline));
    EXPECT_EQ(playing->playButton->accessibleName(), "Play");
    EXPECT_DOUBLE_EQ(playing->timeline()->value(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return playing->player()->position() < 100; }, deadline));
    // Space plays it again from the start.
    playing->view()->setFocus();
    QTest::keyClick(playing->view(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return playing->isPlaying() && playing->player()->position() > 200; }, deadline));
    // Escape hands the same player back, still playing.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : playing->view(), Qt::Key_Escape);
    ASSERT_EQ(back.get(), made);
    EXPECT_EQ(back->playbackState(), QMediaPlayer::PlayingState);
    // The players go before the files' server does.
    back.reset();
    playing.reset();
    paused.reset();
    releasePlayers();
}

TEST(VideoFileListView, SpaceChecksACheckableRowReturnChoosesEveryRow)
{
    struct Case {
        std::optional<bool> checked;
        Qt::Key key;
        bool chosen;
    };
    const Case cases[] = {
        {std::nullopt, Qt::Key_Return, true}, {std::nullopt, Qt::Key_Space, false}, {false, Qt::Key_Space, true},
        {true, Qt::Key_Space, true},          {false, Qt::Key_Return, true},
    };
    for (const auto& c : cases) {
        VideoFileListView list;
        list.resize(400, 300);
        list.setRows({{"Saved manually", "Dec 1, 2026 10:00", "", c.checked},
                      {"Door", "Dec 2, 2026 11:30", "Alarm (SOS)", c.checked}});
        list.show();
        std::vector<int> chosen;
        list.rowChosen = [&](int row) { chosen.push_back(row); };
        list.setFocus();
        list.setCurrentIndex(list.model()->index(1, 0));
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(chosen, c.chosen ? std::vector<int>{1} : std::vector<int>{}) << c.key;
        // New texts for the same rows keep the current row.
        list.setRows(
            {{"Saved manually", "Dec 1, 2026 10:00", "", c.checked}, {"Door", "Dec 2, 2026 11:30", "", c.checked}});
        EXPECT_EQ(list.currentIndex().row(), 1);
        EXPECT_EQ(list.model()->data(list.model()->index(1, 0), Qt::AccessibleTextRole).toString(),
                  "Door, Dec 2, 2026 11:30");
    }
}

} // namespace
} // namespace fleet
