// The full-screen playback's logic: the timeline's stretches and saving rule, the trim range, the
// play position over recorded stretches with its streams from the simulated video service, and
// the clip save (its rounding, the tags, the save found in the service's file list).
#include "Monitoring/SimulatedFleetSupport.hpp"

#include "Platform/SerialQueue.hpp"
#include "Video/PlaybackTimeline.hpp"
#include "Video/VideoToken.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using test::u0;

TEST(PlaybackTimelineTest, StretchesAreCutToThePeriodAndSavingNeedsMoreThanASecondOfRecording)
{
    const PlaybackPeriod period{1000, 2000, {{900, 1100}, {1100, 1100}, {1500, 1600}, {1900, 2500}, {2000, 2100}}};
    const auto stretches = timelineStretches(period);
    EXPECT_EQ(stretches, (std::vector<TimelineStretch>{{0, 100}, {500, 600}, {900, 1000}}));

    struct Case {
        double value, before, after;
        bool available;
    };
    for (const auto& c : std::initializer_list<Case>{
             {50, 30, 30, true},
             {99.5, 0, 30, false}, // half a second left of the first stretch
             {300, 30, 30, false}, // in the gap: judged against the next stretch, out of reach
             {490, 0, 30, true},   // the window reaches 20 s into the next stretch
             {499, 0, 2, false},   // one second of it
             {500, 0, 1.5, true},
             {50, 0, 0, false},     // no length
             {50, 10, -20, false},  // inverted
             {1000, 30, 30, true},  // at the end: the last stretch
             {2500, 30, 30, false}, // long after it, the last one still judges
         })
        EXPECT_EQ(isSavingAvailable(stretches, c.value, c.before, c.after), c.available) << c.value << " " << c.after;
    EXPECT_FALSE(isSavingAvailable({}, 0, 30, 30));

    // A period of no length has no stretches and no saving.
    const PlaybackPeriod empty{1000, 1000, {{900, 1100}}};
    EXPECT_TRUE(timelineStretches(empty).empty());
    EXPECT_EQ(empty.length(), 0);

    // The labels of the visible minute stay inside the period.
    EXPECT_EQ(timelineStartTime(period, true, 10), 1000);
    EXPECT_EQ(timelineStartTime(period, true, 100), 1070);
    EXPECT_EQ(timelineEndTime(period, true, 990), 2000);
    EXPECT_EQ(timelineEndTime(period, false, 10), 2000);
    EXPECT_EQ(timelineStartTime(period, false, 500), 1000);
}

TEST(TrimRangeTest, OffsetsKeepInsideThePeriodShrinkAndStayShrunk)
{
    // At the period's start the start handle is fixed: its limit is 0.
    TrimRange atStart(1000, 2000, 1000);
    EXPECT_EQ(atStart.startOffset(), 0);
    EXPECT_EQ(atStart.endOffset(), 30);
    EXPECT_FALSE(atStart.moveStart(0));
    EXPECT_FALSE(atStart.moveStart(5));
    EXPECT_EQ(atStart.clip(), (TimelineInterval{1000, 1030}));

    TrimRange range(1000, 2000, 1500);
    EXPECT_EQ(range.duration(), 60);
    // Strictly between 0 and the limit.
    EXPECT_FALSE(range.moveEnd(30));
    EXPECT_FALSE(range.moveEnd(-1));
    EXPECT_TRUE(range.moveEnd(10.4));
    EXPECT_TRUE(range.moveStart(10.4));
    // The sum of the rounded offsets, not the rounded sum (20.8 → 21).
    EXPECT_EQ(range.duration(), 20);
    EXPECT_EQ(range.clip(), (TimelineInterval{1490, 1510}));

    // Toward the end: the end offset shrinks to what is left, and moving back leaves it so.
    TrimRange nearEnd(1000, 2000, 1900);
    nearEnd.updateCurrentTime(1990);
    EXPECT_EQ(nearEnd.endOffset(), 10);
    EXPECT_FALSE(nearEnd.moveEnd(12));
    nearEnd.updateCurrentTime(1900);
    EXPECT_EQ(nearEnd.endOffset(), 10);
    EXPECT_EQ(nearEnd.startOffset(), 30);
    // Until the range is reset.
    nearEnd.reset();
    EXPECT_EQ(nearEnd.endOffset(), 30);
}

TEST(ClipSaveTest, TheSaveRoundsTheLengthToAtMostAMinuteAndTagsUnknownWithoutAChoice)
{
    struct Case {
        TimelineInterval clip;
        int duration;
    };
    for (const auto& c :
         std::initializer_list<Case>{{{100, 129.5}, 30}, {{100, 100.4}, 0}, {{100, 175}, 60}, {{100, 100.5}, 1}})
        EXPECT_EQ(clipSave(7, 2, c.clip, 110, std::nullopt).duration, c.duration) << c.clip.endTime;
    const auto save = clipSave(7, 2, {100, 175}, 110, std::nullopt);
    EXPECT_EQ(save.startTime, 100);
    EXPECT_EQ(save.eventTime, 110);
    EXPECT_EQ(save.cameraNumber, 2);
    EXPECT_EQ(save.tag, "unknown");
    EXPECT_EQ(clipSave(7, 2, {100, 120}, 110, 3).tag, "alarm");
    EXPECT_EQ(clipSave(7, 2, {100, 120}, 110, 99).tag, "unknown");

    const auto& tags = clipTags();
    ASSERT_EQ(tags.size(), 22u);
    EXPECT_EQ(tags.front().rawValue, "unknown");
    EXPECT_EQ(tags.front().titleKey, "None");
    EXPECT_EQ(tags.back().rawValue, "idling");
    EXPECT_EQ(tags.back().titleKey, "OFF_TIME");
    for (const auto& tag : tags)
        EXPECT_TRUE(tag.rawValue != "speeding_gis" && tag.rawValue != "downtime") << tag.rawValue;
}

class PlaybackModelTest : public test::SimulatedFleetFixture {
protected:
    PlaybackModelTest()
    {
        token = std::make_shared<VideoTokenSource>(actions, [] { return sim::FleetModel::userId; });
        client = std::make_shared<VideoServiceClient>(http, VideoServiceAddresses{sim.baseUrl(), "https://api.test"},
                                                      token, work, VideoClientTimings{20ms, 30s});
    }

    std::shared_ptr<PlaybackModel> makeModel(std::vector<TimelineInterval> intervals)
    {
        auto model =
            PlaybackModel::make({client, main}, {1000, 2000, std::move(intervals)}, u0, {3, "Rear", false, "Rear"});
        model->setStateHandler([this](PlaybackState state) { states.push_back(state); });
        return model;
    }

    // The channel and time of each stream started.
    std::vector<std::pair<std::string, std::string>> streamStarts() const
    {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& request : sim.requests("video"))
            if (request.params.value("request", "") == "POST /v1/streams/" + std::to_string(u0))
                found.emplace_back(request.params.value("cha_n", ""), request.params.value("time", ""));
        return found;
    }

    std::shared_ptr<SerialQueue> work = std::make_shared<SerialQueue>("video-test");
    std::shared_ptr<VideoTokenSource> token;
    std::shared_ptr<VideoServiceClient> client;
    std::vector<PlaybackState> states;
};

TEST_F(PlaybackModelTest, APositionBelongsToTheNextStretchAndAfterTheLastOnePlaybackStops)
{
    auto model = makeModel({{1100, 1200}, {1300, 1400}});
    struct Case {
        double moveTo, position;
        TimelineInterval interval;
    };
    for (const auto& c : std::initializer_list<Case>{
             {0, 100, {1100, 1200}},   // before the first: its start
             {150, 150, {1100, 1200}}, // inside: stays
             {200, 300, {1300, 1400}}, // at a stretch's end: the next one
             {250, 300, {1300, 1400}}, // in the gap
         }) {
        model->movePosition(c.moveTo);
        EXPECT_EQ(model->position(), c.position) << c.moveTo;
        EXPECT_EQ(model->currentInterval(), c.interval) << c.moveTo;
    }
    EXPECT_TRUE(states.empty());
    model->movePosition(400);
    EXPECT_EQ(model->state(), PlaybackState::stop);
    EXPECT_EQ(model->position(), 1000);

    // A play there rewinds to the first stretch and asks for nothing; the next one plays.
    model->requestStream(450);
    EXPECT_EQ(model->state(), PlaybackState::stop);
    EXPECT_EQ(model->position(), 100);
    main->pumpFor(100ms);
    EXPECT_TRUE(streamStarts().empty());

    model->requestStream(model->position());
    EXPECT_EQ(model->state(), PlaybackState::loading);
    ASSERT_TRUE(main->pumpUntil([&] { return model->state() != PlaybackState::loading; }, 30s));
    EXPECT_EQ(model->state(), PlaybackState::play);
    EXPECT_NE(model->streamAddress().find("/playback.m3u8"), std::string::npos) << model->streamAddress();
    // The camera's channel and the whole second of the position.
    EXPECT_EQ(streamStarts(), (std::vector<std::pair<std::string, std::string>>{{"3", "1100.0"}}));

    // Without recordings every play stops at 0.
    auto none = makeModel({});
    none->requestStream(500);
    EXPECT_EQ(none->state(), PlaybackState::stop);
    EXPECT_EQ(none->position(), 0);
}

TEST_F(PlaybackModelTest, AnAnswerOfAnOutdatedRequestStartsNothing)
{
    auto model = makeModel({{1100, 1200}, {1300, 1400}});
    {
        SCOPED_TRACE("paused before the answer");
        model->requestStream(150);
        model->pause();
        main->pumpFor(1500ms);
        EXPECT_EQ(model->state(), PlaybackState::pause);
        EXPECT_TRUE(model->streamAddress().empty());
    }
    {
        SCOPED_TRACE("overtaken by a drag and a newer request");
        model->requestStream(150);
        model->requestStream(310);
        ASSERT_TRUE(main->pumpUntil([&] { return model->state() == PlaybackState::play; }, 30s));
        main->pumpFor(500ms);
        EXPECT_EQ(std::count(states.begin(), states.end(), PlaybackState::play), 1);
        EXPECT_EQ(model->position(), 310);
    }
    {
        SCOPED_TRACE("a failing service pauses, and says it failed until the next request");
        EXPECT_FALSE(model->streamFailed());
        sim.addFault({"video", sim::Fault::Kind::fail, 0, 500, 0, -1});
        model->requestStream(150);
        ASSERT_TRUE(main->pumpUntil([&] { return model->state() != PlaybackState::loading; }, 30s));
        EXPECT_EQ(model->state(), PlaybackState::pause);
        EXPECT_TRUE(model->streamFailed());
        sim.clearFaults();
        model->requestStream(150);
        EXPECT_FALSE(model->streamFailed());
    }
}

TEST_F(PlaybackModelTest, ASavedClipIsFoundInTheServiceFilesAndAFailedSaveCanBeTriedAgain)
{
    const double now = std::floor(sim.now());
    auto saving = std::make_shared<ClipSaveModel>(PlaybackDependencies{client, main}, u0, 3,
                                                  TimelineInterval{now - 100, now - 80.4}, now - 90);
    std::vector<ClipSaveState> seen;
    std::vector<bool> reported;
    saving->setStateHandler([&](ClipSaveState state) { seen.push_back(state); });
    saving->reportSaved = [&](bool saved) { reported.push_back(saved); };

    sim.addFault({"video", sim::Fault::Kind::fail, 0, 500, 0, -1});
    saving->save();
    ASSERT_TRUE(main->pumpUntil([&] { return saving->state() != ClipSaveState::loading; }, 30s));
    EXPECT_EQ(saving->state(), ClipSaveState::error);
    EXPECT_TRUE(saving->error().has_value());
    sim.clearFaults();

    saving->select(8); // "idle"
    saving->save();
    ASSERT_TRUE(main->pumpUntil([&] { return saving->state() != ClipSaveState::loading; }, 30s));
    EXPECT_EQ(saving->state(), ClipSaveState::success);
    EXPECT_EQ(seen, (std::vector<ClipSaveState>{ClipSaveState::loading, ClipSaveState::error, ClipSaveState::loading,
                                                ClipSaveState::success}));
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));

    std::optional<std::vector<VideoFile>> listed;
    client->files(u0, now - 3600, now, [&](const Result<std::vector<VideoFile>, VideoServiceError>& answer) {
        main->async([&, answer] { listed = answer.isSuccess() ? answer.value() : std::vector<VideoFile>{}; });
    });
    ASSERT_TRUE(main->pumpUntil([&] { return listed.has_value(); }, 30s));
    const auto saved =
        std::find_if(listed->begin(), listed->end(), [&](const VideoFile& file) { return file.eventTime == now - 90; });
    ASSERT_NE(saved, listed->end());
    EXPECT_EQ(saved->cameraNumber, 3);
    EXPECT_EQ(saved->duration, 20);
    EXPECT_EQ(saved->startTime, now - 100);
    EXPECT_EQ(saved->tagType, UnitNotification::ControlType::idle);
    EXPECT_EQ(saved->manual, 1);
}

} // namespace
} // namespace fleet
