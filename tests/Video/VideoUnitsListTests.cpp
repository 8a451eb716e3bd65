// The video units list over the live fleet, against the simulated fleet's camera units over real
// HTTP: which units pass the four stages, the search, a load overtaken by a newer one, an
// opened unit kept live, and a camera screen's change read again.
#include "Monitoring/SimulatedFleetSupport.hpp"

#include "Platform/Localization.hpp"
#include "Units/EditList/ItemsManager.hpp"
#include "Video/VideoUnitsList.hpp"
#include "Video/VideoUnitsSelection.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using test::Completion;
using test::eventually;
using test::u0;

const Localization& listTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

sim::ServerOptions cameraFleet()
{
    auto options = test::simulatedFleet();
    options.videoService = true;
    return options;
}

class RecordingView final : public VideoUnitsListViewInput {
public:
    void setupInitialState() override {}
    void showLoading() override { ++loadingShown; }
    void hideLoading() override { ++loadingHidden; }
    void show(const std::vector<VideoUnitRow>& shownRows, const std::string& shownPlaceholder) override
    {
        rows = shownRows;
        placeholder = shownPlaceholder;
        ++shows;
    }
    void showLoadFailure(const std::optional<std::string>& text) override { failure = text; }
    std::vector<VideoUnitRow> rows;
    std::string placeholder;
    std::optional<std::string> failure;
    int shows = 0, loadingShown = 0, loadingHidden = 0;
};

class RecordingRouter final : public VideoUnitsListRouterInput {
public:
    void openVideoScreen(const VideoUnit& unit, bool isEditSettingsAvailable) override
    {
        opened.emplace_back(unit.unit->id, isEditSettingsAvailable);
    }
    std::vector<std::pair<std::int64_t, bool>> opened;
};

class VideoUnitsListTest : public test::SimulatedFleetFixture {
protected:
    VideoUnitsListTest() : SimulatedFleetFixture(cameraFleet())
    {
        makeManager();
        Json monitored = Json::array();
        for (int i = 0; i < 50; ++i)
            monitored.push_back(u0 + i);
        signIn(user({{"m_monu", monitored.dump()}}));
        fleet = LiveFleet::make({manager, storage, main});
        EXPECT_TRUE(main->pumpUntil([&] { return fleet->snapshot()->unitCount() == 50; }, 30s));
        sim.clearRequests();

        VideoUnitsListDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.fleet = fleet;
        dependencies.mainQueue = main;
        auto units = std::make_shared<UnitsEditManager>(
            ItemsManagerDependencies{actions, storage, manager, nullptr, [this] { return manager->user(); }});
        dependencies.searchVideoUnits = [units](std::function<void()> done) {
            units->loadExtendedItems([done = std::move(done)](const auto&) { done(); });
        };
        dependencies.preferredLanguages = [] { return std::vector<std::string>{"en-GB"}; };
        dependencies.keepLive = [this](std::int64_t id, bool opened) {
            kept.emplace_back(id, opened);
            keepOpenedUnitLive(actions, manager)(id, opened);
        };
        dependencies.texts = &listTexts();
        interactor = VideoUnitsListInteractor::make(std::move(dependencies));
    }

    std::vector<VideoUnit> load()
    {
        std::optional<std::vector<VideoUnit>> loaded;
        failure.reset();
        interactor->loadUnits([&](std::vector<VideoUnit> units) { loaded = std::move(units); },
                              [&](const NetworkServiceError& error) { failure = error; });
        EXPECT_TRUE(main->pumpUntil([&] { return loaded.has_value(); }, 30s));
        return loaded.value_or(std::vector<VideoUnit>{});
    }

    std::shared_ptr<VideoUnitsListPresenter> makePresenter(bool camerasSettings = true)
    {
        VideoUnitsListPresenterDependencies dependencies;
        dependencies.mainQueue = main;
        dependencies.texts = &listTexts();
        dependencies.iconAddress = [](const Unit& unit) { return "icon/" + std::to_string(unit.id); };
        dependencies.camerasSettingsSwitch = [camerasSettings](std::function<void(bool)> done) {
            done(camerasSettings);
        };
        auto presenter = std::make_shared<VideoUnitsListPresenter>(interactor, router, std::move(dependencies));
        presenter->view = view;
        return presenter;
    }

    // The calls of an operation, alone or inside batches.
    std::size_t calls(const std::string& op) const
    {
        std::size_t count = sim.requests(op).size();
        for (const auto& batch : sim.requests("core/batch")) {
            const auto& entries =
                batch.params.is_object() && batch.params.contains("params") ? batch.params["params"] : batch.params;
            for (const auto& entry : entries)
                count += entry.is_object() && entry.value("svc", "") == op;
        }
        return count;
    }

    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<VideoUnitsListInteractor> interactor;
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    std::vector<std::pair<std::int64_t, bool>> kept;
    // What the last load told of a failure.
    std::optional<NetworkServiceError> failure;
};

TEST_F(VideoUnitsListTest, TheFourStagesKeepTheUnitsWithCamerasTheUserMayWatch)
{
    const auto units = load();
    // Unit place → the channels offered as cameras. Left out: a status of 1 (place 8), a
    // missing right (10), no video command (12), a mask of "0" (14), every unit without cameras.
    std::map<std::int64_t, std::vector<std::int64_t>> listed;
    for (const auto& unit : units)
        listed[unit.unit->id - u0] = unit.enabledChannels();
    const std::map<std::int64_t, std::vector<std::int64_t>> expected{
        {0, {1, 2, 3, 4}},
        {2, {1, 2}},  // numbered by place
        {4, {1}},     // no settings: mask 5's channels 1 and 3 become 1 and 2, of which mask bit 1 is off
        {6, {1}},     // a status below zero passes
        {16, {1, 3}}, // the user's mask "0" gives way to the device's "5"; channel 2 is no camera
        {18, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    EXPECT_EQ(listed, expected);
    // In the fleet's name order, each the fleet's own unit.
    for (std::size_t i = 1; i < units.size(); ++i)
        EXPECT_LT(*fleet->snapshot()->unitPosition(units[i - 1].unit->id),
                  *fleet->snapshot()->unitPosition(units[i].unit->id));
    for (const auto& unit : units)
        EXPECT_EQ(unit.unit, fleet->snapshot()->sharedUnit(unit.unit->id));
    const auto renumbered = std::find_if(units.begin(), units.end(), [](auto& u) { return u.unit->id == u0 + 2; });
    ASSERT_NE(renumbered, units.end());
    EXPECT_EQ(renumbered->settings.settings.at(0).name, "Left");
    EXPECT_EQ(renumbered->settings.settings.at(1).name, "Camera 2");

    // One search, then one batch per stage: templates for the eight candidates, settings for
    // the seven whose device knows a video command.
    const auto searches = sim.requests("core/search_items");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].params["spec"]["propName"], "whvm");
    EXPECT_EQ(searches[0].params["flags"], 0x400113);
    EXPECT_EQ(calls("core/get_hw_cmds"), 8u);
    EXPECT_EQ(calls("unit/get_video_settings"), 7u);
    EXPECT_EQ(sim.requests("core/batch").size(), 2u);
    EXPECT_EQ(interactor->allUnitsWithVideo().size(), units.size());
}

TEST_F(VideoUnitsListTest, FailingStagesListFewerUnitsAndFailedTemplatesAreTold)
{
    // Templates that fail: no unit is known to have a video command, no settings are asked for,
    // and the load says why it found none.
    sim.addFault({"core/get_hw_cmds", sim::Fault::Kind::error, 0, 500, 5, -1});
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(calls("unit/get_video_settings"), 0u);
    EXPECT_TRUE(failure);
    // Settings that fail: each unit falls back on its mask's channels, so all are listed.
    sim.clearFaults();
    sim.addFault({"unit/get_video_settings", sim::Fault::Kind::error, 0, 500, 5, -1});
    std::map<std::int64_t, std::size_t> cameras;
    for (const auto& unit : load())
        cameras[unit.unit->id - u0] = unit.enabledChannels().size();
    EXPECT_EQ(cameras, (std::map<std::int64_t, std::size_t>{{0, 4}, {2, 2}, {4, 1}, {6, 1}, {16, 1}, {18, 12}}));
    EXPECT_FALSE(failure);
    // The search failing: the load goes on with the fleet as it is.
    sim.clearFaults();
    sim.addFault({"core/search_items", sim::Fault::Kind::fail, 0, 503, 5, -1});
    EXPECT_EQ(load().size(), 6u);
    EXPECT_FALSE(failure);
}

TEST_F(VideoUnitsListTest, ANewerLoadOvertakesAnOlderOneAndALoadUnderATermKeepsTheFullList)
{
    int firstDelivered = 0;
    interactor->loadUnits([&](std::vector<VideoUnit>) { ++firstDelivered; });
    EXPECT_EQ(load().size(), 6u);
    main->pumpFor(200ms);
    EXPECT_EQ(firstDelivered, 0);

    interactor->setCurrentTerm("tr");
    const auto found = load();
    std::vector<std::string> names;
    for (const auto& unit : found)
        names.push_back(unit.unit->name);
    // Letter case is folded: "Truck" and "Tractor" both hold "tr".
    EXPECT_EQ(names, (std::vector<std::string>{"Tractor 005", "Truck 001"}));
    EXPECT_EQ(interactor->allUnitsWithVideo().size(), 6u);
}

TEST_F(VideoUnitsListTest, ThePresenterShowsRowsSearchesWithoutARequestAndOpensAUnit)
{
    auto presenter = makePresenter();
    presenter->viewWillAppear();
    ASSERT_TRUE(main->pumpUntil([&] { return view->shows == 1; }, 30s));
    EXPECT_EQ(view->loadingShown, 1);
    EXPECT_EQ(view->loadingHidden, 1);
    ASSERT_EQ(view->rows.size(), 6u);
    EXPECT_EQ(view->placeholder, "Search through 6 units");
    const auto truck = std::find_if(view->rows.begin(), view->rows.end(), [](auto& row) { return row.unitId == u0; });
    ASSERT_NE(truck, view->rows.end());
    EXPECT_EQ(*truck, (VideoUnitRow{u0, "Truck 001", "icon/" + std::to_string(u0), 4}));

    const auto before = sim.requests().size();
    presenter->didChangeSearchText("TR");
    EXPECT_EQ(view->rows.size(), 2u);
    EXPECT_EQ(view->placeholder, "Search through 2 units");
    presenter->didChangeSearchText("");
    EXPECT_EQ(view->rows.size(), 6u);
    EXPECT_EQ(sim.requests().size(), before);

    // The second appearance loads again without the veil.
    presenter->viewWillAppear();
    ASSERT_TRUE(main->pumpUntil([&] { return view->shows == 4; }, 30s));
    EXPECT_EQ(view->loadingShown, 1);

    const auto row = static_cast<std::size_t>(truck - view->rows.begin());
    presenter->didSelectRow(row);
    main->pump();
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0], std::pair(u0, true)); // the camera settings right is granted
    // A monitored unit is left as the monitoring has it.
    EXPECT_TRUE(kept.empty());
}

TEST_F(VideoUnitsListTest, AnOpenedUnitThatIsNoLongerMonitoredIsKeptLiveUntilTheListShowsAgain)
{
    auto presenter = makePresenter(false);
    presenter->viewWillAppear();
    ASSERT_TRUE(main->pumpUntil([&] { return view->shows == 1; }, 30s));
    const auto row = std::find_if(view->rows.begin(), view->rows.end(), [](auto& r) { return r.unitId == u0 + 18; });
    ASSERT_NE(row, view->rows.end());

    // Another screen takes the unit off the monitored list while the list still shows it.
    std::set<std::int64_t> others = unitRange(0, 50);
    others.erase(u0 + 18);
    std::atomic<bool> applied = false;
    manager->setMonitoredItems(others, {}, [&] { applied = true; });
    ASSERT_TRUE(main->pumpUntil([&] { return applied && !interactor->isMonitored(u0 + 18); }, 30s));

    presenter->didSelectRow(static_cast<std::size_t>(row - view->rows.begin()));
    main->pump();
    EXPECT_EQ(router->opened.at(0), std::pair(u0 + 18, false));
    ASSERT_TRUE(eventually([&] { return (sim.subscribedFlags(sid)[u0 + 18] & 0x200633) == 0x200633; }, 30s));
    EXPECT_TRUE(eventually([&] { return sim.detectedUnits(sid).count(u0 + 18) == 1; }, 30s));

    // A new monitored list while the unit's screens are open keeps it live again.
    others.erase(u0 + 20);
    applied = false;
    const auto sent = sim.requests().size();
    manager->setMonitoredItems(others, {}, [&] { applied = true; });
    ASSERT_TRUE(main->pumpUntil([&] { return applied && !interactor->isMonitored(u0 + 20) && kept.size() == 2; }, 30s));
    EXPECT_EQ(kept.back(), std::pair(u0 + 18, true));
    // The keeping call and the release below travel apart: the release is asked only once the
    // server has the keeping call, as a user returning to the list would.
    ASSERT_TRUE(eventually(
        [&] {
            const auto all = sim.requests();
            return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(sent), all.end(), [&](const auto& r) {
                const auto body = r.params.dump();
                return body.find("update_data_flags") != std::string::npos &&
                       body.find(std::to_string(openedVideoUnitFlags)) != std::string::npos &&
                       body.find(std::to_string(u0 + 18)) != std::string::npos;
            });
        },
        30s));

    presenter->viewWillAppear();
    ASSERT_TRUE(eventually([&] { return sim.subscribedFlags(sid)[u0 + 18] == 0x11; }, 30s));
    EXPECT_TRUE(eventually([&] { return sim.detectedUnits(sid).count(u0 + 18) == 0; }, 30s));
    EXPECT_EQ(kept, (std::vector<std::pair<std::int64_t, bool>>{{u0 + 18, true}, {u0 + 18, true}, {u0 + 18, false}}));
}

TEST_F(VideoUnitsListTest, AnotherUnitOpenedReducesTheOneKeptLiveOnceAndAnotherTabForgetsTheUnit)
{
    auto presenter = makePresenter(false);
    presenter->viewWillAppear();
    ASSERT_TRUE(main->pumpUntil([&] { return view->shows == 1; }, 30s));
    const auto rowOf = [&](std::int64_t id) {
        return static_cast<std::size_t>(
            std::find_if(view->rows.begin(), view->rows.end(), [id](auto& r) { return r.unitId == id; }) -
            view->rows.begin());
    };
    const auto bus = rowOf(u0 + 18), truck = rowOf(u0), car = rowOf(u0 + 2);
    // Another screen takes two units off the monitored list while the list still shows them.
    std::set<std::int64_t> others = unitRange(0, 50);
    others.erase(u0 + 18);
    others.erase(u0);
    std::atomic<bool> applied = false;
    manager->setMonitoredItems(others, {}, [&] { applied = true; });
    ASSERT_TRUE(main->pumpUntil([&] { return applied && !interactor->isMonitored(u0); }, 30s));

    // A second row chosen before the first unit's screen came (a slow remote switch, a quick
    // user): the first is reduced as the second is kept; a monitored third reduces the second.
    presenter->didSelectRow(bus);
    presenter->didSelectRow(truck);
    EXPECT_EQ(kept, (std::vector<std::pair<std::int64_t, bool>>{{u0 + 18, true}, {u0 + 18, false}, {u0, true}}));
    presenter->didSelectRow(car);
    EXPECT_EQ(kept.back(), std::pair(u0, false));
    main->pump();

    // The list shows again twice: nothing is left to reduce.
    kept.clear();
    presenter->didSelectRow(truck);
    presenter->viewWillDisappear(); // its screen opens over the list
    const int shows = view->shows;
    presenter->viewWillAppear();
    presenter->viewWillAppear();
    ASSERT_TRUE(main->pumpUntil([&] { return view->shows == shows + 1; }, 30s)) << "the newer load shows";
    main->pumpFor(300ms);
    EXPECT_EQ(kept, (std::vector<std::pair<std::int64_t, bool>>{{u0, true}, {u0, false}}));
    ASSERT_EQ(presenter->selectedUnitId(), std::optional<std::int64_t>(u0));
    // Another tab: the unit opened last is forgotten, so a camera screen's change reads nothing.
    presenter->viewWillDisappear();
    EXPECT_FALSE(presenter->selectedUnitId());
    sim.clearRequests();
    presenter->didChangeVideoSettings();
    main->pumpFor(300ms);
    EXPECT_EQ(calls("unit/get_video_settings"), 0u);
}

TEST_F(VideoUnitsListTest, AChangedSettingIsReadAgainAndAnnouncedAlsoWhenTheCallFails)
{
    auto presenter = makePresenter();
    int updates = 0;
    presenter->didUpdateVideoSettings = [&](const VideoSettings&) { ++updates; };
    presenter->didChangeVideoSettings(); // nothing opened yet
    main->pumpFor(100ms);
    EXPECT_EQ(updates, 0);

    presenter->viewWillAppear();
    ASSERT_TRUE(main->pumpUntil([&] { return view->shows == 1; }, 30s));
    for (const auto [place, cameras] : {std::pair{0, 1u}, {4, 1u}}) {
        const auto row =
            std::find_if(view->rows.begin(), view->rows.end(), [id = u0 + place](auto& r) { return r.unitId == id; });
        ASSERT_NE(row, view->rows.end());
        presenter->didSelectRow(static_cast<std::size_t>(row - view->rows.begin()));
        main->pump();
        // The camera screen renamed and switched off all cameras but one (place 4's call fails:
        // it keeps the default of its mask, one camera).
        Completion written;
        actions
            ->makeAction("unit/update_video_settings",
                         Json{{"itemId", u0 + place},
                              {"settings", Json::array({{{"channel", 1}, {"flags", 1}, {"name", "Only"}}})}},
                         written.handler())
            ->execute();
        ASSERT_TRUE(written.wait().valueIf());
        sim.clearRequests();
        const int before = updates;
        presenter->didChangeVideoSettings();
        ASSERT_TRUE(main->pumpUntil([&] { return updates == before + 1; }, 30s));
        EXPECT_EQ(calls("unit/get_video_settings"), 1u);
        const auto& shown = presenter->units();
        const auto unit = std::find_if(shown.begin(), shown.end(), [&](auto& u) { return u.unit->id == u0 + place; });
        ASSERT_NE(unit, shown.end());
        EXPECT_EQ(unit->enabledChannels().size(), cameras);
    }
}

} // namespace
} // namespace fleet
