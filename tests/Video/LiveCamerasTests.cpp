/*
 * Checks the live camera model of one unit: which cameras and map it shows, when it asks for
 * streams and which answers it accepts. A fake service records the stream requests, and each case
 * answers them by hand, so late, failed and out-of-order answers need no network or waiting.
 * Settings go in through a reload, which builds the cameras. Playing, full screen and visibility
 * calls then act on those shared camera objects, and the cases read the results from the cameras
 * and from the fake's two lists.
 */
#include "Video/LiveCameras.hpp"

#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// Built on the first call and kept until the program ends, because the dependencies hold its
// address rather than a copy.
const Localization& liveTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

// A video service whose answers the case gives, one per asked stream, in any order.
struct FakeStreams {
    struct Asked {
        std::int64_t unitId;
        int index;
        std::function<void(std::optional<PlayableStream>)> done;
    };
    // One entry per request in the order asked, so the position in this list tells one start from
    // another.
    std::vector<Asked> asked;
    std::vector<bool> answered; // what streamAnswered heard

    // The callbacks capture this object's address, so it has to outlive any model that may still
    // call them. Without a visibility store the model works with no stored choice.
    LiveCamerasDependencies dependencies(std::shared_ptr<CameraVisibilityStore> visibility = nullptr)
    {
        LiveCamerasDependencies made;
        // Nothing is answered here: the callback is kept until the case calls it, possibly after
        // the camera has stopped or started again.
        made.requestStream = [this](std::int64_t unitId, int index, auto done) {
            asked.push_back({unitId, index, std::move(done)});
        };
        made.streamAnswered = [this](bool started) { answered.push_back(started); };
        made.visibility = std::move(visibility);
        made.texts = &liveTexts();
        return made;
    }
};

// An entry is channel, state and name. The states used are 0 and 2 for a disabled channel, 1 for
// an enabled one and 3 for an enabled one that also saves by itself.
VideoSettings settings(std::vector<VideoSettings::Settings> entries)
{
    return {std::move(entries)};
}

TEST(LiveCameras, OnlyEnabledChannelsAreCamerasWithDefaultNames)
{
    const auto cameras =
        liveCamerasOf(7, settings({{1, 1, "Front"}, {2, 2, "Off"}, {3, 3, ""}, {4, 0, "Never"}}), liveTexts());
    ASSERT_EQ(cameras.size(), 2U);
    EXPECT_EQ(cameras[0].number, 1);
    EXPECT_EQ(cameras[0].name, "Front");
    EXPECT_EQ(cameras[1].number, 3);
    EXPECT_EQ(cameras[1].name, "Camera 3");
}

TEST(LiveCameras, TheStoredChoiceHidesCamerasAndTheMapAndAnEmptyChoiceHidesAll)
{
    auto store = std::make_shared<CameraVisibilityStore>();
    FakeStreams streams;
    // The store keeps choices just for the unit subscribed last, so without this the save for unit
    // 7 would be dropped.
    auto token = store->subscribe(7, std::nullopt, {[](const auto&) {}, [] {}});
    // The choice holds channel numbers, not positions: 3 selects Rear, the second of two cameras.
    store->save(7, {videoEntity::Streams{{3}}, videoEntity::Map{false, std::nullopt}});
    auto model = std::make_shared<LiveCamerasModel>(7, streams.dependencies(store));
    model->reload(settings({{1, 1, "Front"}, {3, 1, "Rear"}}));
    EXPECT_FALSE(model->isMapVisible());
    ASSERT_EQ(model->shownCameras().size(), 1U);
    EXPECT_EQ(model->shownCameras()[0]->number, 3);

    auto again = store->subscribe(7, std::nullopt, {[](const auto&) {}, [] {}});
    // An empty list is a choice in itself, unlike having none stored, which shows everything.
    store->save(7, {videoEntity::Streams{{}}});
    auto hidden = std::make_shared<LiveCamerasModel>(7, streams.dependencies(store));
    hidden->reload(settings({{1, 1, "Front"}, {3, 1, "Rear"}}));
    EXPECT_TRUE(hidden->shownCameras().empty());
    // They stay for the visibility panel.
    EXPECT_EQ(hidden->allCameras().size(), 2U);
    // No choice at all: everything shows.
    auto fresh = std::make_shared<LiveCamerasModel>(8, streams.dependencies(store));
    fresh->reload(settings({{1, 1, "Front"}}));
    EXPECT_TRUE(fresh->isMapVisible());
    EXPECT_EQ(fresh->shownCameras().size(), 1U);
}

TEST(LiveCameras, RebuiltSettingsKeepTheCamerasThatStayedSoTheirTilesKeepTheirPlayers)
{
    FakeStreams streams;
    auto model = std::make_shared<LiveCamerasModel>(7, streams.dependencies());
    int changes = 0;
    model->camerasChanged = [&] { ++changes; };
    model->reload(settings({{1, 1, "Front"}, {2, 1, "Cabin"}, {3, 1, "Rear"}}));
    // A copy of the list, which keeps the old camera objects at hand so that identity can be
    // compared after the reload.
    const auto before = model->allCameras();
    model->setPlaying(before[0], true);
    // Cabin is switched off, Rear renamed: Front stays the same object, still playing; Rear is
    // a new camera.
    model->reload(settings({{1, 1, "Front"}, {2, 0, "Cabin"}, {3, 1, "Back"}}));
    const auto after = model->allCameras();
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_TRUE(after[0]->isPlaying);
    EXPECT_NE(after[1], before[2]);
    // One notice per reload; starting Front in between gave none.
    EXPECT_EQ(changes, 2);
}

TEST(LiveCameras, StreamsAreAskedForPlayingCamerasAndLateOrOvertakenAnswersAreDropped)
{
    FakeStreams streams;
    auto model = std::make_shared<LiveCamerasModel>(7, streams.dependencies());
    std::vector<std::pair<std::int64_t, bool>> ready;
    model->streamReady = [&](const auto& camera, bool fresh) { ready.emplace_back(camera->number, fresh); };
    model->reload(settings({{1, 1, "Front"}, {2, 2, "Off"}, {3, 1, "Rear"}}));
    const auto cameras = model->allCameras();

    // Channel 2 is disabled and yields no camera, so position 1 is channel 3.
    model->setPlaying(cameras[1], true);
    ASSERT_EQ(streams.asked.size(), 1U);
    EXPECT_EQ(streams.asked[0].unitId, 7);
    // Channel 3's stream names channel 3, not its place among the cameras.
    EXPECT_EQ(streams.asked[0].index, 3);
    streams.asked[0].done(PlayableStream{"st1", "https://video.example/st1/live.m3u8"});
    EXPECT_EQ(ready, (std::vector<std::pair<std::int64_t, bool>>{{3, true}}));
    EXPECT_EQ(cameras[1]->stream.streamId, "st1");

    // Stopped before the answer: the answer is dropped, and so is one a newer start overtook.
    model->setPlaying(cameras[0], true);
    model->setPlaying(cameras[0], false);
    // Stopping asks for nothing, so entry 1 belongs to the start that was just stopped.
    streams.asked[1].done(PlayableStream{"st2", "https://video.example/st2/live.m3u8"});
    model->setPlaying(cameras[0], true);
    model->setPlaying(cameras[0], false);
    model->setPlaying(cameras[0], true);
    // Channel 1 is playing again by now, so its playing flag alone would let this answer through;
    // it has to be matched to the start that asked for it. Entry 3 belongs to the current start.
    streams.asked[2].done(PlayableStream{"st3", "x"});
    streams.asked[3].done(std::nullopt);
    EXPECT_EQ(ready, (std::vector<std::pair<std::int64_t, bool>>{{3, true}, {1, false}}));
    EXPECT_TRUE(cameras[0]->stream.streamId.empty());
    // Four requests were answered but two are reported: the dropped answers count neither as
    // started nor as failed.
    EXPECT_EQ(streams.answered, (std::vector<bool>{true, false}));
}

TEST(LiveCameras, AFullScreenCameraStopsTheOthersAndTilesAskNothingUntilItCloses)
{
    FakeStreams streams;
    auto model = std::make_shared<LiveCamerasModel>(7, streams.dependencies());
    model->reload(settings({{1, 1, "Front"}, {2, 1, "Cabin"}, {3, 1, "Rear"}}));
    const auto cameras = model->allCameras();
    model->setPlaying(cameras[0], true);
    model->setPlaying(cameras[1], true);
    // Two so far, one for each started camera.
    const auto asked = streams.asked.size();

    model->didOpenFullScreen(cameras[0]);
    EXPECT_TRUE(cameras[0]->isPlaying);
    EXPECT_FALSE(cameras[1]->isPlaying);
    model->setPlaying(cameras[2], true);
    EXPECT_EQ(streams.asked.size(), asked);

    model->didCloseFullScreen();
    // Opening the full screen stopped this camera, so playing it now is a new start with a request
    // of its own.
    model->setPlaying(cameras[1], true);
    EXPECT_EQ(streams.asked.size(), asked + 1);
    model->stopAll();
    for (const auto& camera : cameras)
        EXPECT_FALSE(camera->isPlaying);
}

TEST(LiveCameras, AppliedVisibilityShowsTheFlagsThePanelSetAndStopsHiddenCameras)
{
    FakeStreams streams;
    auto model = std::make_shared<LiveCamerasModel>(7, streams.dependencies());
    model->reload(settings({{1, 1, "Front"}, {2, 1, "Cabin"}}));
    const auto cameras = model->allCameras();
    model->setPlaying(cameras[0], true);
    // The flag is cleared before the call, and the list passed below agrees with it: channel 2
    // alone stays visible.
    cameras[0]->isVisible = false;
    model->applyVisibility({videoEntity::Map{false, std::nullopt}, videoEntity::Streams{{2}}});
    EXPECT_FALSE(model->isMapVisible());
    ASSERT_EQ(model->shownCameras().size(), 1U);
    EXPECT_EQ(model->shownCameras()[0], cameras[1]);
    EXPECT_FALSE(cameras[0]->isPlaying);
    // Files choices are the archive's.
    model->applyVisibility({videoEntity::Files{{1}, 100.0}});
    // The files choice names 1, yet channel 1 stays hidden and channel 2 shown.
    EXPECT_EQ(model->shownCameras().size(), 1U);
}

} // namespace
} // namespace fleet
