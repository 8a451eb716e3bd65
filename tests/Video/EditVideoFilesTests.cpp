// The edit list of saved files against the simulated video service over real HTTP: checking rows,
// deleting every file of the checked events with one token fetch, and the deletions that fail,
// hang or cannot be sent.
#include "VideoArchiveFixture.hpp"

#include "Video/EditVideoFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using test::u0;
using EditState = EditVideoFilesState;

const Localization& editTexts()
{
    return test::videoArchiveTexts();
}

TEST(EditVideoFilesNamesTest, EveryFileOfTheCheckedEventsIsNamedOnce)
{
    const auto file = [](double eventTime, std::string url) {
        VideoFile f;
        f.eventTime = eventTime;
        f.url = std::move(url);
        return f;
    };
    const std::vector<VideoFile> files = {file(10, "https://video.test/v1/files/7/a-1.mp4"),
                                          file(10, "https://video.test/v1/files/7/a-2.mp4?sig=x"),
                                          file(10, "https://video.test/v1/files/7/a-1.mp4"), // its second tag
                                          file(20, "bare.mp4"),
                                          file(30, "https://video.test/v1/files/7/"),
                                          file(40, "https://video.test/v1/files/7/.."),
                                          file(50, "https://video.test/v1/files/7/b.mp4")};
    struct Case {
        std::vector<double> eventTimes;
        std::vector<std::optional<std::string>> names;
    };
    const std::vector<Case> cases = {
        {{10}, {"a-1.mp4", "a-2.mp4"}},           // two cameras of one event: two deletions, each once
        {{20}, {"bare.mp4"}},                     // an address without "/" names itself
        {{30, 40}, {std::nullopt, std::nullopt}}, // empty and "..": refused, not sent
        {{50, 10}, {"b.mp4", "a-1.mp4", "a-2.mp4"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoFileNamesToDelete(files, c.eventTimes), c.names) << c.eventTimes.size();
}

class EditVideoFilesTest : public test::VideoArchiveFixture {
protected:
    std::shared_ptr<EditVideoFilesModel> makeModel(std::optional<ArchiveFilter> filter = std::nullopt,
                                                   std::chrono::milliseconds deadline = 60s)
    {
        auto model = std::make_shared<EditVideoFilesModel>(archiveDependencies(), u0, std::move(filter), deadline);
        model->stateChanged = [this](EditState state) { states.push_back(state); };
        return model;
    }
    bool settled(const EditVideoFilesModel& model)
    {
        return main->pumpUntil([&] { return model.state() != EditState::loading; }, 30s);
    }
    // The names the service was asked to delete.
    std::vector<std::string> deletions() const
    {
        const std::string prefix = "DELETE /v1/files/" + std::to_string(u0) + "/";
        std::vector<std::string> names;
        for (const auto& request : sim.requests("video"))
            if (const auto line = request.params.value("request", ""); line.rfind(prefix, 0) == 0)
                names.push_back(line.substr(prefix.size()));
        return names;
    }
    std::size_t rowOfCameras(const EditVideoFilesModel& model, std::size_t cameras) const
    {
        for (std::size_t row = 0; row < model.rows().size(); ++row) {
            const auto event = model.rows()[row].file.eventTime;
            const auto count = std::count_if(model.files().begin(), model.files().end(),
                                             [&](const VideoFile& f) { return f.eventTime == event; });
            std::set<std::int64_t> distinct;
            for (const auto& f : model.files())
                if (f.eventTime == event)
                    distinct.insert(f.cameraNumber);
            if (distinct.size() == cameras && static_cast<std::size_t>(count) == cameras)
                return row;
        }
        ADD_FAILURE() << "no event of " << cameras << " single-tag cameras";
        return 0;
    }

    std::vector<EditState> states;
};

TEST_F(EditVideoFilesTest, CheckedEventsLoseEveryFileWithOneTokenFetch)
{
    auto model = makeModel();
    model->load();
    ASSERT_TRUE(settled(*model));
    ASSERT_EQ(model->state(), EditState::success);
    ASSERT_EQ(model->rows().size(), 51u); // the last 30 days, one row per event

    const auto three = rowOfCameras(*model, 3);
    const auto two = rowOfCameras(*model, 2);
    const std::set<double> gone = {model->rows()[three].file.eventTime, model->rows()[two].file.eventTime};
    model->toggle(three);
    model->toggle(two);
    EXPECT_TRUE(model->rows()[three].isSelected);
    // The batch starts without a token (a new sign-in): its deletions share one fetch.
    token->clear();
    sim.clearRequests();
    model->deleteSelected();
    EXPECT_EQ(model->state(), EditState::loading);
    ASSERT_TRUE(main->pumpUntil([&] { return model->state() == EditState::success; }, 30s));

    // Five files, five deletions, one token fetch for them all and the list again.
    EXPECT_EQ(deletions().size(), 5u);
    EXPECT_EQ(sim.requests("token/list").size(), 1u);
    EXPECT_EQ(model->rows().size(), 49u);
    for (const auto& row : model->rows()) {
        EXPECT_FALSE(gone.count(row.file.eventTime));
        EXPECT_FALSE(row.isSelected);
    }
}

TEST_F(EditVideoFilesTest, SelectAllTogglesAndAnEmptyListDisablesTheActions)
{
    auto model = makeModel();
    model->load();
    ASSERT_TRUE(settled(*model));
    EXPECT_STREQ(model->selectAllTitleKey(), "SELECT_ALL");
    model->toggleSelectAll();
    EXPECT_STREQ(model->selectAllTitleKey(), "DESELECT_ALL");
    EXPECT_TRUE(std::all_of(model->rows().begin(), model->rows().end(), [](const auto& r) { return r.isSelected; }));
    model->toggleSelectAll();
    EXPECT_STREQ(model->selectAllTitleKey(), "SELECT_ALL");
    EXPECT_TRUE(std::none_of(model->rows().begin(), model->rows().end(), [](const auto& r) { return r.isSelected; }));
    // Nothing checked: Delete sends nothing and keeps the state.
    sim.clearRequests();
    model->deleteSelected();
    EXPECT_EQ(model->state(), EditState::success);
    EXPECT_TRUE(deletions().empty());

    // A filter of a tag none of a day's files carries: the empty list, and no action after.
    const auto tags = archiveTags(&editTexts());
    const double day = std::floor(model->rows().back().file.eventTime / 86400) * 86400;
    auto filtered = makeModel(ArchiveFilter{tags.back(), {day, day + 86400, false}});
    filtered->load();
    ASSERT_TRUE(settled(*filtered));
    EXPECT_EQ(filtered->state(), EditState::emptyList);
    EXPECT_FALSE(filtered->areActionsEnabled());
    filtered->toggleSelectAll();
    EXPECT_STREQ(filtered->selectAllTitleKey(), "SELECT_ALL");
}

TEST_F(EditVideoFilesTest, AFailedOrHangingDeletionIsShownWhateverTheReloadBrings)
{
    auto model = makeModel(std::nullopt, 800ms);
    model->load();
    ASSERT_TRUE(settled(*model));
    const auto row = rowOfCameras(*model, 2);
    const auto event = model->rows()[row].file.eventTime;
    std::vector<std::string> names;
    for (const auto& file : model->files())
        if (file.eventTime == event)
            names.push_back(videoFileName(file.url));
    ASSERT_EQ(names.size(), 2u);

    // The first file's deletion fails; the second goes through.
    sim::Fault refused;
    refused.op = "video-delete:" + names[0];
    refused.kind = sim::Fault::Kind::fail;
    refused.remaining = 1;
    sim.addFault(refused);
    model->toggle(row);
    states.clear();
    model->deleteSelected();
    ASSERT_TRUE(main->pumpUntil([&] { return model->state() == EditState::success; }, 30s));
    EXPECT_EQ(states, (std::vector{EditState::loading, EditState::error, EditState::loading, EditState::success}));
    EXPECT_NE(model->errorText().find("Error"), std::string::npos);
    // The event stays listed with the file that was not deleted.
    ASSERT_EQ(std::count_if(model->files().begin(), model->files().end(),
                            [&](const VideoFile& f) { return f.eventTime == event; }),
              1);

    // Now its deletion hangs past the deadline, and the reload after it fails: both are shown.
    sim::Fault hangs;
    hangs.op = "video-delete:" + names[0];
    hangs.kind = sim::Fault::Kind::slow;
    hangs.delayMs = 5000;
    hangs.remaining = 1;
    sim.addFault(hangs);
    const auto again = std::find_if(model->rows().begin(), model->rows().end(),
                                    [&](const auto& r) { return r.file.eventTime == event; });
    ASSERT_NE(again, model->rows().end());
    model->toggle(static_cast<std::size_t>(again - model->rows().begin()));
    states.clear();
    sim.clearRequests();
    model->deleteSelected();
    // The deletion has reached the server (and sleeps there) before the reload is made to fail.
    ASSERT_TRUE(test::eventually([&] { return deletions().size() == 1u; }, 30s));
    sim::Fault reload;
    reload.op = "video";
    reload.kind = sim::Fault::Kind::fail;
    reload.remaining = 1;
    sim.addFault(reload);
    ASSERT_TRUE(main->pumpUntil([&] { return states.size() == 4u; }, 30s));
    EXPECT_EQ(states, (std::vector{EditState::loading, EditState::error, EditState::loading, EditState::error}));
}

} // namespace
} // namespace fleet
