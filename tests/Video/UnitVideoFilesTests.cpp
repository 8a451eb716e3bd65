// The side-by-side player of one saved event: its common timeline from the players' lengths,
// its end when every shown file's own player ended, played times, drags and camera choices.
#include "Platform/Localization.hpp"
#include "Video/UnitVideoFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace fleet {
namespace {

using FilesState = UnitVideoFilesState;

const Localization& filesTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

VideoFile cameraFile(std::int64_t camera, std::int64_t duration, double startTime = 1800000000)
{
    VideoFile file;
    file.url = "https://video.test/v1/files/7/event-" + std::to_string(camera) + ".mp4";
    file.eventTime = 1800000010;
    file.startTime = startTime;
    file.duration = duration;
    file.cameraNumber = camera;
    return file;
}

VideoSettings settingsOf(std::vector<VideoSettings::Settings> entries)
{
    return VideoSettings{std::move(entries)};
}

// A model of an event's files with what it told its listeners.
struct Player {
    explicit Player(std::vector<VideoFile> files, std::shared_ptr<CameraVisibilityStore> store = nullptr)
        : visibility(store ? std::move(store) : std::make_shared<CameraVisibilityStore>())
    {
        UnitVideoFilesDependencies dependencies;
        dependencies.visibility = visibility;
        dependencies.reportWatch = [this] { ++watches; };
        dependencies.texts = &filesTexts();
        model = std::make_shared<UnitVideoFilesModel>(std::move(dependencies), 7,
                                                      settingsOf({{1, 1, "Front"}, {2, 1, "Cabin"}, {3, 1, "Rear"}}),
                                                      std::move(files));
        model->stateChanged = [this](FilesState state) { states.push_back(state); };
        model->periodChanged = [this] { ++periods; };
        model->fileChanged = [this](const std::shared_ptr<SavedVideoFile>& file) { changed.push_back(file); };
        model->start();
    }
    std::shared_ptr<SavedVideoFile> file(std::size_t index) const { return model->allFiles().at(index); }
    bool anyPlaying() const
    {
        const auto& files = model->visibleFiles();
        return std::any_of(files.begin(), files.end(), [](const auto& f) { return f->isPlaying; });
    }

    std::shared_ptr<CameraVisibilityStore> visibility;
    std::shared_ptr<UnitVideoFilesModel> model;
    std::vector<FilesState> states;
    std::vector<std::shared_ptr<SavedVideoFile>> changed;
    int watches = 0;
    int periods = 0;
};

TEST(UnitVideoFilesTest, TheTimelineFollowsTheLongestFileThenThePlayersOwnLengths)
{
    // The second camera's clip is the longest by the service's word and starts later.
    Player player({cameraFile(1, 58, 1800000000), cameraFile(2, 61, 1800000003)});
    EXPECT_EQ(player.states, (std::vector{FilesState::initial}));
    EXPECT_EQ(player.model->videoDuration(), 61);
    EXPECT_EQ(player.model->period().startTime, 1800000003);

    // The players first know no length: the service's word still holds.
    player.model->durationChanged(player.file(0), 0);
    player.model->durationChanged(player.file(1), 0);
    EXPECT_EQ(player.model->videoDuration(), 61);
    const int periods = player.periods;
    // Then their own lengths: the longest is the timeline, rebuilt, from the longest file's start.
    player.model->durationChanged(player.file(0), 61.2);
    player.model->durationChanged(player.file(1), 58.9);
    EXPECT_EQ(player.model->videoDuration(), 61.2);
    EXPECT_GT(player.periods, periods);
    EXPECT_NEAR(player.model->period().endTime - player.model->period().startTime, 61.2, 1e-6);
    EXPECT_EQ(player.model->period().startTime, 1800000003);
    EXPECT_EQ(player.states.back(), FilesState::initial);
    EXPECT_EQ(player.model->playedMoment(), 1800000003);
}

TEST(UnitVideoFilesTest, PlaybackEndsWhenEveryShownFilesOwnPlayerEnded)
{
    Player player({cameraFile(1, 20), cameraFile(2, 20), cameraFile(3, 20)});
    player.model->durationChanged(player.file(0), 20);
    player.model->durationChanged(player.file(1), 19.5);
    player.model->durationChanged(player.file(2), 18);
    player.model->setPlaying(true);
    EXPECT_EQ(player.watches, 1);
    ASSERT_TRUE(player.anyPlaying());

    // The reference tile (the one as long as the timeline) moves the common time; a time at
    // or past the end, and the other tiles' times, do not.
    player.model->playerTimeChanged(player.file(0), 12.5);
    player.model->playerTimeChanged(player.file(1), 15);
    player.model->playerTimeChanged(player.file(0), 20);
    EXPECT_EQ(player.model->playedTime(), 12.5);

    player.states.clear();
    player.model->playerEnded(player.file(0));
    player.model->playerEnded(player.file(0)); // the same player again counts once
    // A player that is not a shown file's (another screen's, a stale tile's) counts not at all.
    player.model->playerEnded(std::make_shared<SavedVideoFile>());
    player.model->playerEnded(player.file(1));
    EXPECT_TRUE(player.states.empty());
    EXPECT_TRUE(player.anyPlaying());

    player.model->playerEnded(player.file(2));
    EXPECT_EQ(player.states, (std::vector{FilesState::stop}));
    EXPECT_EQ(player.model->playedTime(), 0);
    for (const auto& file : player.model->visibleFiles()) {
        EXPECT_FALSE(file->isPlaying);
        EXPECT_EQ(file->seekTime, 0);
    }
    // Played again, each file counts afresh.
    player.model->setPlaying(true);
    player.model->playerEnded(player.file(0));
    EXPECT_EQ(player.states, (std::vector{FilesState::stop}));
}

TEST(UnitVideoFilesTest, ADragWhilePlayingPausesSeeksEveryTileAndPlaysOn)
{
    Player player({cameraFile(1, 30), cameraFile(2, 30)});
    player.model->setPlaying(true);
    player.model->beginTimeChange();
    // Ticks during the drag do not move the timeline under the user's hand.
    player.model->playerTimeChanged(player.file(0), 3);
    EXPECT_EQ(player.model->playedTime(), 0);

    player.changed.clear();
    player.model->endTimeChange(17.25);
    EXPECT_EQ(player.model->playedTime(), 17.25);
    // Each tile paused, sought to the value, played on: three calls apiece.
    EXPECT_EQ(player.changed.size(), 6u);
    for (const auto& file : player.model->visibleFiles()) {
        EXPECT_EQ(file->seekTime, 17.25);
        EXPECT_TRUE(file->isPlaying);
    }
    EXPECT_EQ(player.watches, 2);

    // Paused, a drag seeks and stays paused.
    player.model->setPlaying(false);
    player.model->beginTimeChange();
    player.model->endTimeChange(4);
    EXPECT_FALSE(player.anyPlaying());
    EXPECT_EQ(player.file(1)->seekTime, 4);
    EXPECT_EQ(player.watches, 2);

    // The full-screen player hands its player back at 9 s, playing.
    player.model->fullScreenClosed(9, true);
    EXPECT_EQ(player.model->playedTime(), 9);
    EXPECT_EQ(player.file(0)->seekTime, 9);
    EXPECT_TRUE(player.anyPlaying());
}

TEST(UnitVideoFilesTest, CameraChoicesHideFilesFromTheFirstMomentAndAfterThePanel)
{
    auto store = std::make_shared<CameraVisibilityStore>();
    // Every camera hidden for this event: nothing plays, playback has ended at once.
    {
        auto token = store->subscribe(7, 1800000010, {});
        store->save(7, {videoEntity::Files{{}, 1800000010}});
    }
    Player hidden({cameraFile(1, 20), cameraFile(2, 20)}, store);
    EXPECT_EQ(hidden.states, (std::vector{FilesState::initial, FilesState::stop}));
    EXPECT_TRUE(hidden.model->visibleFiles().empty());
    hidden.model->setPlaying(true);
    EXPECT_EQ(hidden.watches, 0);
    EXPECT_TRUE(hidden.changed.empty());

    // Another event of the unit has no choice: every camera shows; the panel then hides one.
    Player player({cameraFile(1, 20), cameraFile(2, 20), cameraFile(3, 20)});
    int shown = 0;
    player.model->visibleFilesChanged = [&] { ++shown; };
    player.model->setPlaying(true);
    player.model->playerTimeChanged(player.file(0), 6);
    player.model->cameraVisibilityPressed();
    EXPECT_EQ(player.states.back(), FilesState::filesVisibility);
    EXPECT_FALSE(player.anyPlaying());
    player.visibility->save(7, {videoEntity::Files{{1, 3}, 1800000010}});
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(player.model->visibleFiles().size(), 2u);
    EXPECT_EQ(player.model->visibleFiles()[1]->file.cameraNumber, 3);
    EXPECT_EQ(player.model->visibleFiles()[1]->seekTime, 6);
    EXPECT_FALSE(player.anyPlaying());
}

TEST(UnitVideoFilesTest, TheMapShowsByTheUsersChoiceElseByTheMessagesThatCame)
{
    // No choice: hidden until the messages came, then shown only when there were any.
    struct Case {
        std::optional<bool> stored;
        bool hasMessages;
        bool shownBefore, shownAfter;
    };
    for (const Case& c : {Case{std::nullopt, true, false, true}, Case{std::nullopt, false, false, false},
                          Case{false, true, false, false}, Case{true, false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.stored.value_or(-1) << " " << c.hasMessages);
        auto store = std::make_shared<CameraVisibilityStore>();
        if (c.stored) {
            auto token = store->subscribe(7, 1800000010, {});
            store->save(7, {videoEntity::Map{*c.stored, 1800000010}});
        }
        Player player({cameraFile(1, 20), cameraFile(2, 20)}, store);
        std::vector<bool> told;
        player.model->mapVisibilityChanged = [&](bool shown) { told.push_back(shown); };
        EXPECT_EQ(player.model->isMapVisible(), c.shownBefore);
        player.model->messagesLoaded(c.hasMessages);
        EXPECT_EQ(player.model->isMapVisible(), c.shownAfter);
        EXPECT_EQ(told, (std::vector{c.shownAfter}));
    }

    // The panel's switch hides a map the messages showed, and its choice outlasts them.
    Player player({cameraFile(1, 20), cameraFile(2, 20)});
    std::vector<bool> told;
    player.model->mapVisibilityChanged = [&](bool shown) { told.push_back(shown); };
    player.model->messagesLoaded(true);
    player.model->cameraVisibilityPressed();
    player.visibility->save(7, {videoEntity::Map{false, 1800000010}});
    EXPECT_FALSE(player.model->isMapVisible());
    player.model->messagesLoaded(true);
    EXPECT_EQ(told, (std::vector{true, false, false}));
    // The moment played is Unix time: the longest file's start plus the played time.
    player.model->setPlaying(true);
    player.model->playerTimeChanged(player.file(0), 4.5);
    EXPECT_DOUBLE_EQ(player.model->playedMoment(), 1800000004.5);
}

TEST(UnitVideoFilesTest, NamesAndTitles)
{
    const auto settings = settingsOf({{2, 0, "Old cabin"}, {2, 1, "Cabin"}, {4, 0, "Off"}});
    struct Case {
        std::int64_t camera;
        const char* name;
    };
    for (const auto& [camera, name] : std::initializer_list<Case>{{2, "Cabin"}, {4, "Camera 4"}, {9, "Camera 9"}})
        EXPECT_EQ(savedFileCameraName(cameraFile(camera, 1), settings, &filesTexts()), name) << camera;

    const ServerZone zone{2 * 3600, nullptr};
    EXPECT_EQ(savedFilePlayerTitle("Cabin", 1800000000, zone, &filesTexts()), "Cabin, Jan 15, 2027");
    Player player({cameraFile(1, 20)});
    EXPECT_EQ(player.model->headerTitle(), "Jan 15, 2027 08:00");
}

} // namespace
} // namespace fleet
