// The recorded-video request against the simulated fleet over real HTTP: the command sent, the
// device's report arriving through the poll into the real store, and the ways it goes wrong
// (no report, an unreadable one, a failing or slow command, a period that starts after now).
#include "Monitoring/SimulatedFleetSupport.hpp"

#include "Platform/Localization.hpp"
#include "Video/PlaybackRequest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using test::u0;
using ReportKind = VideoTimelineReport::Kind;
using RequestState = PlaybackRequestState;

const Localization& requestTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

TEST(VideoTimelineReportTest, TheReportIsReadForTheRequestedPeriodAndChannel)
{
    // The request: 1000 to 2000, channel 5.
    struct Case {
        const char* name;
        std::string report;
        ReportKind kind;
        std::vector<TimelineInterval> intervals;
    };
    const auto period = [](const std::string& timelines, double from = 1000, double to = 2000) {
        return R"({"start_time":)" + std::to_string(from) + R"(,"end_time":)" + std::to_string(to) +
               R"(,"timelines":)" + timelines + "}";
    };
    const std::vector<Case> cases = {
        {"not JSON", R"({"start_time":1000,)", ReportKind::notJson, {}},
        {"an empty object", "{}", ReportKind::notCovering, {}},
        {"a list", "[1,2]", ReportKind::notCovering, {}},
        {"no end", R"({"start_time":1000,"timelines":{}})", ReportKind::notCovering, {}},
        {"a period as text", R"({"start_time":"1000","end_time":2000,"timelines":{}})", ReportKind::notCovering, {}},
        {"starting after the request", period(R"({"5":[]})", 1001), ReportKind::notCovering, {}},
        {"ending before it", period(R"({"5":[]})", 1000, 1999), ReportKind::notCovering, {}},
        {"no timelines", R"({"start_time":1000,"end_time":2000})", ReportKind::noData, {}},
        {"only another channel", period(R"({"2":[{"start_time":1100,"end_time":1200}]})"), ReportKind::noData, {}},
        {"an empty channel", period(R"({"5":[]})"), ReportKind::noData, {}},
        {"only a second inside",
         period(R"({"5":[{"start_time":990,"end_time":1001},{"start_time":1999,"end_time":2500}]})"),
         ReportKind::noData,
         {}},
        {"clipped, sorted, odd segments skipped",
         period(R"({"5":[{"start_time":1500,"end_time":1600},{"start_time":900,"end_time":1100},)"
                R"({"start_time":"1200","end_time":1300},{"start_time":1400,"end_time":1400},)"
                R"({"start_time":1950,"end_time":2100},{"start_time":1001,"end_time":1002.5}, 7]})",
                900, 2100),
         ReportKind::intervals,
         {{1000, 1100}, {1001, 1002.5}, {1500, 1600}, {1950, 2000}}},
    };
    for (const auto& c : cases) {
        const auto read = readVideoTimeline(c.report, 1000, 2000, 5);
        EXPECT_EQ(read.kind, c.kind) << c.name;
        EXPECT_EQ(read.intervals, c.intervals) << c.name;
    }
}

TEST(VideoTimelineReportTest, ACommandIsTakenOnlyByAnObjectWithoutAnError)
{
    using ErrorKind = NetworkServiceError::Kind;
    struct Case {
        NetworkResult reply;
        std::optional<ErrorKind> error;
    };
    const std::vector<Case> cases = {
        {NetworkResult::success(Json::object()), std::nullopt},
        {NetworkResult::success(Json{{"error", 7}}), ErrorKind::errorInResponse},
        {NetworkResult::success(Json::array()), ErrorKind::unexpectedNetworkResponse},
        {NetworkResult::success(Json("ok")), ErrorKind::unexpectedNetworkResponse},
        {NetworkResult::failure({NetworkRequestError::Kind::networkProblem, "refused", std::nullopt, 0}),
         ErrorKind::networkError},
    };
    for (const auto& c : cases) {
        const auto error = readCommandReply(c.reply);
        EXPECT_EQ(error ? std::optional(error->kind) : std::nullopt, c.error) << c.reply.valueIf();
    }
}

class PlaybackRequestTest : public test::SimulatedFleetFixture {
protected:
    PlaybackRequestTest()
    {
        makeManager();
        signIn(user({{"m_monu", "[" + std::to_string(u0) + "]"}}));
        // The poll must run for the device's report to reach the store.
        EXPECT_TRUE(main->pumpUntil([&] { return storage->getUnitSync(u0).has_value(); }, 30s));
        sim.clearRequests();
    }

    std::shared_ptr<PlaybackRequestModel> makeModel(std::chrono::milliseconds wait = 60s,
                                                    std::vector<CameraModel> cameras = {{2, "Cabin", false, "Cabin"},
                                                                                        {5, "Rear", false, "Rear"}})
    {
        PlaybackRequestDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.mainQueue = main;
        dependencies.now = [this] { return sim.now(); };
        dependencies.zone = [] { return ServerZone{3 * 3600, nullptr}; };
        dependencies.reportResolved = [this](bool resolved) { resolutions.push_back(resolved); };
        dependencies.texts = &requestTexts();
        dependencies.answerWait = wait;
        auto model = PlaybackRequestModel::make(std::move(dependencies), u0, std::move(cameras));
        model->setStateHandler([this](RequestState state) { states.push_back(state); });
        return model;
    }

    // Lets the server's clock run, a second a poll, until the condition holds (a generous deadline).
    bool pollUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            sim.advance(1);
            manager->tick();
            main->pumpFor(50ms);
        }
        return true;
    }
    bool settle(PlaybackRequestModel& model)
    {
        return pollUntil([&] { return model.state() != RequestState::loading; });
    }

    // The device's last report as the store has it.
    std::string storedReport() const
    {
        const auto unit = storage->getUnitSync(u0);
        if (unit && unit->customProps)
            for (const auto& prop : *unit->customProps)
                if (prop.name == "video_timeline")
                    return prop.value;
        return {};
    }

    Json sentParams() const
    {
        const auto sent = sim.requests("unit/send_cmd");
        return sent.empty() ? Json() : sent.back().params;
    }

    std::vector<RequestState> states;
    std::vector<bool> resolutions;
};

TEST_F(PlaybackRequestTest, AFreshRequestAsksTodayUpToNowForEveryCameraAndReadsTheChosenOne)
{
    auto model = makeModel();
    model->selectCamera({5, "Rear", false, "Rear"});
    model->didRequest();
    EXPECT_EQ(model->state(), RequestState::loading);
    ASSERT_TRUE(main->pumpUntil([&] { return !sim.requests("unit/send_cmd").empty(); }, 30s));

    const double now = std::round(sim.now());
    // Today in a zone three hours east of GMT.
    const double midnight = std::floor((now + 3 * 3600) / 86400) * 86400 - 3 * 3600;
    const auto params = sentParams();
    EXPECT_EQ(params.value("itemId", 0), u0);
    EXPECT_EQ(params.value("commandName", ""), "_vt");
    EXPECT_EQ(params.value("commandType", ""), "_video_timeline");
    EXPECT_EQ(params.value("timeout", 0), 60);
    const auto param = Json::parse(params.value("param", "{}"));
    EXPECT_EQ(param, (Json{{"start_time", std::to_string(static_cast<std::int64_t>(midnight))},
                           {"end_time", std::to_string(static_cast<std::int64_t>(now))},
                           {"cha_ns", "2,5"}}));

    ASSERT_TRUE(settle(*model));
    ASSERT_EQ(model->state(), RequestState::success);
    // Channel 5 of the simulated device: five minutes out of six, shifted by 100 s.
    const auto& intervals = model->intervals();
    ASSERT_FALSE(intervals.empty());
    EXPECT_GE(intervals.front().startTime, midnight);
    EXPECT_LE(intervals.back().endTime, now);
    for (std::size_t i = 1; i < intervals.size(); ++i)
        EXPECT_LT(intervals[i - 1].endTime, intervals[i].startTime);
    for (const auto& interval : intervals) {
        if (interval.startTime > midnight && interval.endTime < now)
            EXPECT_EQ(std::fmod(interval.startTime - 100, 360), 0) << interval.startTime;
    }
    EXPECT_EQ(resolutions, std::vector<bool>{true});
}

TEST_F(PlaybackRequestTest, WithoutAReportTheWaitEndsOnceInNoDataAndAButtonTapOnlyReturns)
{
    sim.setVideoTimelineReports(sim::FleetServer::VideoTimelineReports::never);
    auto model = makeModel(1500ms);
    model->didRequest();
    ASSERT_TRUE(main->pumpUntil([&] { return model->state() != RequestState::loading; }, 60s));
    EXPECT_EQ(model->state(), RequestState::emptyList);
    EXPECT_EQ(sim.requests("unit/send_cmd").size(), 1u);
    // No analytics for the wait running out.
    EXPECT_TRUE(resolutions.empty());

    model->didRequest();
    EXPECT_EQ(model->state(), RequestState::initial);
    main->pumpFor(100ms);
    EXPECT_EQ(sim.requests("unit/send_cmd").size(), 1u);

    sim.setVideoTimelineReports(sim::FleetServer::VideoTimelineReports::recorded);
    model->didRequest();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->state(), RequestState::success);
    EXPECT_EQ(sim.requests("unit/send_cmd").size(), 2u);
}

TEST_F(PlaybackRequestTest, APastPeriodAskedAgainIsAnsweredAgain)
{
    auto model = makeModel(3s);
    const double yesterday = model->startDate() - 86400;
    model->setStartDate(yesterday + 3600);
    model->setEndDate(yesterday + 7200);
    const auto asked = [&] {
        const auto param = Json::parse(sentParams().value("param", "{}"));
        return std::pair(param.value("start_time", ""), param.value("end_time", ""));
    };
    const auto whole = [](double time) { return std::to_string(static_cast<std::int64_t>(time)); };
    model->didRequest();
    ASSERT_TRUE(settle(*model));
    ASSERT_EQ(model->state(), RequestState::success);
    const auto first = model->intervals();
    EXPECT_EQ(asked(), std::pair(whole(yesterday + 3600), whole(yesterday + 7200)));

    // The same period again: the device's report of it is in the property already, so the
    // device is asked from a second earlier and its new report is seen.
    model->didRequest();
    ASSERT_TRUE(settle(*model));
    ASSERT_EQ(model->state(), RequestState::success);
    EXPECT_EQ(asked(), std::pair(whole(yesterday + 3599), whole(yesterday + 7200)));
    EXPECT_EQ(model->intervals(), first);
    // Once more: the report held now is of the earlier second, so the period goes as it is.
    model->didRequest();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(asked(), std::pair(whole(yesterday + 3600), whole(yesterday + 7200)));

    // A device that writes nothing new: at the wait's end the report held, which covers the
    // period, answers it.
    sim.setVideoTimelineReports(sim::FleetServer::VideoTimelineReports::never);
    model->didRequest();
    ASSERT_TRUE(main->pumpUntil([&] { return model->state() != RequestState::loading; }, 60s));
    EXPECT_EQ(model->state(), RequestState::success);
    EXPECT_EQ(model->intervals(), first);
    EXPECT_EQ(sim.requests("unit/send_cmd").size(), 4u);
}

TEST_F(PlaybackRequestTest, FailuresShowAnErrorAndLeavingDropsThePendingRequest)
{
    {
        SCOPED_TRACE("an unreadable report");
        sim.setVideoTimelineReports(sim::FleetServer::VideoTimelineReports::unreadable);
        auto model = makeModel();
        model->didRequest();
        ASSERT_TRUE(settle(*model));
        EXPECT_EQ(model->state(), RequestState::error);
        EXPECT_EQ(model->errorText(), requestTexts().text("PLAYBACK_REPORT_UNREADABLE"));
        EXPECT_EQ(resolutions, std::vector<bool>{false});
        sim.setVideoTimelineReports(sim::FleetServer::VideoTimelineReports::recorded);
    }
    {
        SCOPED_TRACE("a command the server refuses");
        sim.addFault({"unit/send_cmd", sim::Fault::Kind::error, 0, 500, 7, 1});
        auto model = makeModel();
        model->didRequest();
        ASSERT_TRUE(main->pumpUntil([&] { return model->state() != RequestState::loading; }, 30s));
        EXPECT_EQ(model->state(), RequestState::error);
        EXPECT_FALSE(model->errorText().empty());
    }
    {
        SCOPED_TRACE("a failing call");
        sim.addFault({"unit/send_cmd", sim::Fault::Kind::fail, 0, 503, 0, 1});
        auto model = makeModel();
        model->didRequest();
        ASSERT_TRUE(main->pumpUntil([&] { return model->state() != RequestState::loading; }, 30s));
        EXPECT_EQ(model->state(), RequestState::error);
    }
    {
        SCOPED_TRACE("leaving while a slow command is under way");
        sim.addFault({"unit/send_cmd", sim::Fault::Kind::slow, 500, 500, 0, 1});
        const auto sent = sim.requests("unit/send_cmd").size();
        auto model = makeModel();
        model->didRequest();
        // The command goes once the observation has read the unit.
        ASSERT_TRUE(main->pumpUntil([&] { return sim.requests("unit/send_cmd").size() > sent; }, 30s));
        model->viewWillDisappear();
        EXPECT_EQ(model->state(), RequestState::stopLoading);
        // The command is taken and its report comes; neither moves the model.
        ASSERT_TRUE(pollUntil([&] { return storedReport().find("timelines") != std::string::npos; }));
        main->pumpFor(300ms);
        EXPECT_EQ(model->state(), RequestState::stopLoading);
    }
}

TEST_F(PlaybackRequestTest, TheNextRequestWaitsForItsOwnReportAfterAnUnreadableOne)
{
    sim.setVideoTimelineReports(sim::FleetServer::VideoTimelineReports::unreadable, 1);
    auto model = makeModel();
    model->didRequest();
    ASSERT_TRUE(settle(*model));
    ASSERT_EQ(model->state(), RequestState::error);
    const auto unreadable = storedReport();

    // While the device takes its time, the unit changes, its custom properties too; the earlier
    // report stays in the store.
    sim.setVideoTimelineReports(sim::FleetServer::VideoTimelineReports::recorded, 8);
    model->didRequest();
    ASSERT_TRUE(main->pumpUntil([&] { return sim.requests("unit/send_cmd").size() == 2; }, 30s));
    for (int change = 0; change < 5; ++change) {
        ASSERT_TRUE(storage->renameUnit(u0, "Renamed " + std::to_string(change)));
        // Once written, the store's observers hear of it on the result thread, which then
        // passes it to the main queue: past this round trip the model has seen the change.
        bool heard = false;
        storage->updateItem(u0, {{"fleet_note", std::to_string(change)}}, [&](bool) {
            DataStorage::resultThread()->async([&] { main->async([&] { heard = true; }); });
        });
        ASSERT_TRUE(main->pumpUntil([&] { return heard; }, 10s));
        ASSERT_EQ(storedReport(), unreadable);
        ASSERT_EQ(model->state(), RequestState::loading) << "change " << change;
    }
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->state(), RequestState::success);
    EXPECT_EQ(resolutions, (std::vector<bool>{false, true}));
}

TEST_F(PlaybackRequestTest, AReportThatComesBeforeTheObservationHasBegunIsStillTheRequestsOwn)
{
    // The store's result thread, which every observation shares, is busy (a large poll's
    // deliveries) for longer than the device takes to answer.
    std::mutex mutex;
    std::condition_variable released;
    bool busy = true;
    DataStorage::resultThread()->async([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !busy; });
    });
    const auto release = [&] {
        {
            std::lock_guard lock(mutex);
            busy = false;
        }
        released.notify_all();
    };
    auto model = makeModel(5s);
    model->didRequest();
    // The server's clock runs past the device's delay, the polls go on.
    for (int turn = 0; turn < 20; ++turn) {
        sim.advance(1);
        manager->tick();
        main->pumpFor(50ms);
    }
    const bool sentWhileBusy = !sim.requests("unit/send_cmd").empty();
    release();
    ASSERT_TRUE(settle(*model));
    EXPECT_FALSE(sentWhileBusy);
    EXPECT_EQ(model->state(), RequestState::success);
    EXPECT_EQ(sim.requests("unit/send_cmd").size(), 1u);
    EXPECT_EQ(resolutions, std::vector<bool>{true});
}

TEST_F(PlaybackRequestTest, APeriodStartingAfterNowIsRefusedWithoutSending)
{
    auto model = makeModel();
    // Today's last minute, which is still to come.
    model->setStartDate(model->todayEndTime() - 60);
    ASSERT_LT(sim.now(), model->startDate());
    model->didRequest();
    EXPECT_EQ(model->state(), RequestState::error);
    EXPECT_EQ(model->errorText(), requestTexts().text("PLAYBACK_PERIOD_IN_FUTURE"));
    main->pumpFor(100ms);
    EXPECT_TRUE(sim.requests("unit/send_cmd").empty());
}

TEST_F(PlaybackRequestTest, ThePeriodStaysOnOneDayAtLeastAMinuteLong)
{
    auto model = makeModel();
    const double today = model->startDate();
    model->setEndDate(today + 10 * 3600);
    // The day before, at 08:00: the end moves to 10:00 of that day.
    model->setStartDate(today - 86400 + 8 * 3600);
    EXPECT_EQ(model->endDate(), today - 86400 + 10 * 3600);
    // An end before the start is held a minute after it.
    model->setEndDate(today - 86400 + 7 * 3600);
    EXPECT_EQ(model->endDate(), model->startDate() + 60);
    // No end after today's last second.
    model->setStartDate(today + 3600);
    model->setEndDate(today + 2 * 86400);
    EXPECT_EQ(model->endDate(), model->todayEndTime());
}

} // namespace
} // namespace fleet
