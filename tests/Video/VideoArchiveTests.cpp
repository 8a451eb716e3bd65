// The saved-files list of a unit against the simulated video service over real HTTP (60 days of
// events of two or three cameras), and its filter and row texts as tables.
#include "VideoArchiveFixture.hpp"

#include "History/LocalDay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using test::u0;

const Localization& archiveTexts()
{
    return test::videoArchiveTexts();
}

// Daylight saving (one hour more) from a moment on.
class DstFrom final : public DstOffsetSource {
public:
    explicit DstFrom(double start) : start_(start) {}
    double dstOffset(double unixTime) const override { return unixTime >= start_ ? 3600 : 0; }

private:
    double start_;
};

VideoFile fileAt(double eventTime, UnitNotification::ControlType tag = UnitNotification::ControlType::alarm,
                 std::int64_t camera = 1)
{
    VideoFile file;
    file.url = "https://video.test/v1/files/7/" + std::to_string(static_cast<long long>(eventTime)) + "-" +
               std::to_string(camera) + ".mp4";
    file.eventTime = eventTime;
    file.startTime = eventTime - 10;
    file.duration = 20;
    file.tagType = tag;
    file.cameraNumber = camera;
    return file;
}

TEST(ArchiveFilterTest, APeriodTagAndEventDecideTheRows)
{
    using Type = UnitNotification::ControlType;
    const auto tags = archiveTags(&archiveTexts());
    ASSERT_EQ(tags.size(), 22u);
    EXPECT_EQ(tags.front(), (TagModel{"None", "unknown"}));
    const TagModel alarm =
        *std::find_if(tags.begin(), tags.end(), [](const TagModel& t) { return t.rawValue == "alarm"; });

    // A day from 1000 to its next midnight at 87400 (no part of it).
    const ArchivePeriod day{1000, 87400, false};
    const std::vector<VideoFile> files = {
        fileAt(999),     fileAt(1000), fileAt(1000, Type::speed, 2), fileAt(5000, Type::speed), fileAt(87399),
        fileAt(87399.5), fileAt(87400)};
    struct Case {
        const char* name;
        ArchiveFilter filter;
        std::vector<double> eventTimes;
    };
    const std::vector<Case> cases = {
        {"every tag: one row per event, the day's last second in, the next day's first out",
         {tags.front(), day},
         {1000, 5000, 87399, 87399.5}},
        {"one tag", {alarm, day}, {1000, 87399, 87399.5}},
        {"a period of the strip includes its end",
         {tags.front(), {1000, 87400, true}},
         {1000, 5000, 87399, 87399.5, 87400}},
        {"nothing in it", {tags.front(), {100, 200, true}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<double> times;
        for (const auto& file : filterArchiveFiles(files, c.filter))
            times.push_back(file.eventTime);
        EXPECT_EQ(times, c.eventTimes) << c.name;
    }
    // The first file of an event stands for it: the tag it carries decides alone.
    EXPECT_EQ(filterArchiveFiles(files, {tags.front(), day})[0].cameraNumber, 1);
}

TEST(ArchiveFilterTest, RowsShowNameDateInTheUsersZoneAndTag)
{
    using Type = UnitNotification::ControlType;
    // 29 March 2026 01:00 UTC: the zone (GMT+1) moves to summer time.
    const double change = 1774746000;
    const ServerZone zone{3600, std::make_shared<DstFrom>(change)};
    struct Case {
        const char* name;
        VideoFile file;
        VideoFileRowText text;
    };
    auto named = fileAt(change - 1800, Type::speed);
    named.name = "Harsh braking";
    auto empty = fileAt(change + 1800, Type::unknown);
    empty.name = "";
    const std::vector<Case> cases = {
        {"a name, a tag, winter time", named, {"Harsh braking", "Mar 29, 2026 01:30", "Speed"}},
        {"no name, no tag, summer time",
         fileAt(change + 1800, Type::unknown),
         {"Saved manually", "Mar 29, 2026 03:30", std::nullopt}},
        {"an empty name", empty, {"Saved manually", "Mar 29, 2026 03:30", std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoFileRowText(c.file, zone, &archiveTexts()), c.text) << c.name;
}

class ArchiveFilesModelTest : public test::VideoArchiveFixture {
protected:
    std::shared_ptr<ArchiveFilesModel> makeModel(ServerZone zone = {})
    {
        auto model = std::make_shared<ArchiveFilesModel>(archiveDependencies(zone), u0);
        model->stateChanged = [this](ArchiveState state) { states.push_back(state); };
        return model;
    }
    // The file lists asked of the video service: "time_from".."time_to" of each.
    std::vector<std::pair<double, double>> listRequests() const
    {
        std::vector<std::pair<double, double>> asked;
        for (const auto& request : sim.requests("video"))
            if (request.params.value("request", "") == "GET /v1/files/" + std::to_string(u0))
                asked.emplace_back(std::stod(request.params.value("time_from", "0")),
                                   std::stod(request.params.value("time_to", "0")));
        return asked;
    }
    bool settled(const ArchiveFilesModel& model)
    {
        return main->pumpUntil([&] { return model.state() != ArchiveState::loading; }, 30s);
    }

    std::vector<ArchiveState> states;
};

TEST_F(ArchiveFilesModelTest, ThirtyDaysOldestFirstOneRowPerEventFilteredByTag)
{
    auto model = makeModel();
    model->loadFiles();
    EXPECT_EQ(model->state(), ArchiveState::loading);
    ASSERT_TRUE(settled(*model));
    ASSERT_EQ(model->state(), ArchiveState::success);
    const double now = sim.now();
    const auto& rows = model->rows();
    // Events every 14 hours: 51 of them in the last 30 days, each one row, the oldest first.
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const VideoFile& a, const VideoFile& b) { return a.eventTime < b.eventTime; }));
    EXPECT_GE(rows.front().eventTime, now - 30 * 86400);
    std::set<double> events;
    for (const auto& row : rows)
        events.insert(row.eventTime);
    EXPECT_EQ(events.size(), rows.size());
    ASSERT_EQ(listRequests().size(), 1u);
    EXPECT_NEAR(listRequests()[0].second - listRequests()[0].first, 30 * 86400, 1);

    EXPECT_EQ(model->tagButtonTitle(), "Tags (All 22)");
    EXPECT_TRUE(model->isTagButtonPlaceholder());
    const auto alarm = model->tags()[3];
    ASSERT_EQ(alarm.rawValue, "alarm");
    model->selectTag(alarm);
    EXPECT_EQ(model->tagButtonTitle(), alarm.displayName);
    EXPECT_FALSE(model->isTagButtonPlaceholder());
    EXPECT_EQ(model->selectedTagIndex(), 3);
    ASSERT_FALSE(model->rows().empty());
    for (const auto& row : model->rows())
        EXPECT_EQ(row.tagType, UnitNotification::ControlType::alarm);

    // An event of three cameras whose third is filed under another kind opens with all three.
    const auto three = std::find_if(model->rows().begin(), model->rows().end(), [&](const VideoFile& row) {
        return model->eventFiles(static_cast<std::size_t>(&row - model->rows().data())).size() == 3;
    });
    ASSERT_NE(three, model->rows().end());
    std::vector<VideoFile> opened;
    model->openEventFiles = [&](const std::vector<VideoFile>& files) { opened = files; };
    model->openRow(static_cast<std::size_t>(three - model->rows().begin()));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].cameraNumber, 1);
    EXPECT_EQ(opened[2].cameraNumber, 3);
    EXPECT_NE(opened[2].tagType, UnitNotification::ControlType::alarm);

    model->selectTag(model->tags().front());
    EXPECT_TRUE(model->isTagButtonPlaceholder());
    EXPECT_EQ(model->rows().size(), 51u);
    // Tags and their rows need no request.
    EXPECT_EQ(listRequests().size(), 1u);
}

TEST_F(ArchiveFilesModelTest, DaysInTheWindowAreFilteredOlderOnesLoadedAndKeptThroughReloads)
{
    auto model = makeModel();
    model->loadFiles();
    ASSERT_TRUE(settled(*model));
    const auto loaded = model->rows();
    ASSERT_FALSE(loaded.empty());

    // The strip's periods and a day in the window: no request.
    model->selectPeriod(std::floor(sim.now()) - 7 * 86400, sim.now());
    EXPECT_EQ(model->rows().size(), 12u); // 168 hours, an event each 14
    const double day = std::floor(loaded[5].eventTime / 86400) * 86400;
    model->selectDay(day);
    EXPECT_EQ(model->state(), ArchiveState::success);
    for (const auto& row : model->rows()) {
        EXPECT_GE(row.eventTime, day);
        EXPECT_LT(row.eventTime, day + 86400);
    }
    EXPECT_EQ(listRequests().size(), 1u);

    // A day older than the window: one request for it alone, its files added.
    const double oldDay = std::floor((sim.now() - 33 * 86400) / 86400) * 86400;
    const auto before = model->files().size();
    model->selectDay(oldDay);
    EXPECT_EQ(model->state(), ArchiveState::loading);
    ASSERT_TRUE(settled(*model));
    ASSERT_EQ(model->state(), ArchiveState::success);
    ASSERT_EQ(listRequests().size(), 2u);
    EXPECT_EQ(listRequests()[1], std::make_pair(oldDay, oldDay + 86399));
    EXPECT_GT(model->files().size(), before);
    const auto oldRows = model->rows();
    EXPECT_EQ(model->loadedWindow().start, oldDay);
    // A day between it and the 30 days was never loaded: it is asked for too.
    const double between = oldDay + 2 * 86400;
    EXPECT_FALSE(model->isLoaded({between, between + 86400, false}));
    model->selectDay(between);
    ASSERT_TRUE(settled(*model));
    ASSERT_EQ(listRequests().size(), 3u);
    EXPECT_EQ(listRequests()[2], std::make_pair(between, between + 86399));
    ASSERT_FALSE(model->rows().empty());

    // The screen appears again: the 30 days anew, the older day still there and still filtered
    // without a request.
    states.clear();
    model->loadFiles();
    EXPECT_TRUE(states.empty()); // no veil once files were shown
    ASSERT_TRUE(main->pumpUntil([&] { return listRequests().size() == 4u && !states.empty(); }, 30s));
    model->selectDay(oldDay);
    EXPECT_EQ(listRequests().size(), 4u);
    ASSERT_EQ(model->rows().size(), oldRows.size());
    EXPECT_EQ(model->rows().front().url, oldRows.front().url);
}

TEST_F(ArchiveFilesModelTest, ADayRunsFromLocalMidnightToTheNextAcrossDaylightSaving)
{
    // The zone (in summer time then) puts a local midnight on an event: that event opens its
    // day and belongs to no part of the day before.
    const double now = sim.now();
    const double event = std::floor(now) - 10 * 14 * 3600;
    const double offset = std::fmod(86400 - std::fmod(event + 3600, 86400), 86400);
    const ServerZone zone{offset, std::make_shared<DstFrom>(event - 86400 * 3)};
    auto model = makeModel(zone);
    model->loadFiles();
    ASSERT_TRUE(settled(*model));
    const double dayStart = LocalDay::containing(event, zone.gmtOffset, zone.dst.get()).start;
    ASSERT_EQ(dayStart, event);
    const auto eventsOn = [&](double start) {
        model->selectDay(start);
        std::vector<double> times;
        for (const auto& row : model->rows())
            times.push_back(row.eventTime);
        return times;
    };
    const auto day = eventsOn(dayStart);
    EXPECT_EQ(model->filter().period, (ArchivePeriod{dayStart, dayStart + 86400, false}));
    EXPECT_NE(std::find(day.begin(), day.end(), event), day.end());
    const auto dayBefore = eventsOn(LocalDay::containing(event - 1, zone.gmtOffset, zone.dst.get()).start);
    EXPECT_EQ(model->filter().period.end, event);
    EXPECT_EQ(std::find(dayBefore.begin(), dayBefore.end(), event), dayBefore.end());
    // The day whose last hour the clocks skipped lasts 23 hours.
    const double changeDay = LocalDay::containing(event - 86400 * 3 - 1, zone.gmtOffset, zone.dst.get()).start;
    model->selectDay(changeDay);
    EXPECT_EQ(model->filter().period.end - changeDay, 23 * 3600);
}

TEST_F(ArchiveFilesModelTest, FailuresKeepWhatWasShownAndAnEmptyDayLeavesNoRow)
{
    auto model = makeModel();
    sim::Fault once;
    once.op = "video";
    once.kind = sim::Fault::Kind::fail;
    once.remaining = 1;
    sim.addFault(once);
    model->loadFiles();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->state(), ArchiveState::error);
    EXPECT_NE(model->errorText().find("Error"), std::string::npos) << model->errorText();

    // The next appearance shows the veil again, then the files.
    states.clear();
    model->loadFiles();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(states, (std::vector{ArchiveState::loading, ArchiveState::success}));
    const auto shown = model->rows();

    // A day long before anything was saved: the empty view, and no row behind it to open.
    model->selectDay(std::floor((sim.now() - 400 * 86400) / 86400) * 86400);
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->state(), ArchiveState::emptyList);
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(shown.empty());
}

} // namespace
} // namespace fleet
