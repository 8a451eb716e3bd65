// A unit's cameras as the video screens ask for them, against the simulated video service: a
// unit whose cameras are channels 1 and 3 shows each camera's own picture live and recorded;
// camera settings changed reach the recorded-video request, open or opened next; a unit opened
// from the list is kept live while its screens are open, and reduced again once.
#include "VideoUserSteps.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/CustomSwitch.hpp"
#include "Video/VideoUnitsSelection.hpp"
#include "Video/Views/CameraSettingsScreens.hpp"
#include "Video/Views/LiveCamerasViewController.hpp"

#include <QLineEdit>
#include <QUrl>

namespace fleet::test {
namespace {

class VideoChannelsEndToEndTest : public VideoUserTest {
protected:
    // The "cha_ns" of the recorded-video requests sent, in order.
    std::vector<std::string> requestedChannels()
    {
        std::vector<std::string> sent;
        for (const auto& command : logged("unit/send_cmd")) {
            const auto param = json::parse(command.value("param", ""));
            sent.push_back(param && param->is_object() ? param->value("cha_ns", "") : "");
        }
        return sent;
    }
    static QString cameraOnButton(const std::weak_ptr<PlaybackRequestViewController>& request)
    {
        auto shown = request.lock();
        return shown ? shown->cameraButton->text() : QString();
    }
    // The camera menu of the request: its rows' titles, closed again by Escape.
    std::vector<QString> offeredCameras(PlaybackRequestViewController& request)
    {
        if (!click(request.cameraButton))
            return {};
        auto titles = menuTitles();
        press(Qt::Key_Escape);
        activate();
        return titles;
    }
    // The changes of the camera units' live flags the app asked for: (unit, mode, flags).
    struct FlagsChange {
        std::int64_t unit;
        int mode;
        std::uint64_t flags;
        friend bool operator==(const FlagsChange&, const FlagsChange&) = default;
        friend void PrintTo(const FlagsChange& change, std::ostream* out)
        {
            *out << "{unit " << change.unit << ", mode " << change.mode << ", flags 0x" << std::hex << change.flags
                 << std::dec << "}";
        }
    };
    // A session of the same user on another device: its id.
    std::string otherDeviceSignIn()
    {
        const auto reply = otherDevice("token/login", {{"token", DemoServer::demoToken}}, "");
        return reply && reply->contains("eid") ? (*reply)["eid"].get<std::string>() : std::string();
    }
    // A Remote API call of that device; its reply, none when it failed.
    std::optional<Json> otherDevice(const std::string& svc, const Json& params, const std::string& sid)
    {
        HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl() + "/tolvar/ajax.html?svc=" + svc + "&sid=" + sid;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = "params=" + QUrl::toPercentEncoding(QString::fromStdString(params.dump())).toStdString();
        auto reply = std::make_shared<std::optional<Json>>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto call = services->httpClient()->send(request, [reply, done](HttpResult result) {
            if (result.isSuccess())
                *reply = json::parse(result.value().body);
            *done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done->load(); }, 10000)) << svc;
        return *reply;
    }
    std::vector<FlagsChange> flagsChanges(const std::vector<std::int64_t>& units)
    {
        std::vector<FlagsChange> changes;
        for (const auto& call : logged("core/update_data_flags"))
            for (const auto& spec : call.value("spec", Json::array()))
                if (spec.value("type", "") == "col" && spec["data"].size() == 1 &&
                    std::find(units.begin(), units.end(), spec["data"][0].get<std::int64_t>()) != units.end())
                    changes.push_back({spec["data"][0].get<std::int64_t>(), spec.value("mode", -1),
                                       spec.value("flags", std::uint64_t{0})});
        return changes;
    }
};

TEST_F(VideoChannelsEndToEndTest, ChannelsOneAndThreeShowTheirOwnCamerasLiveAndRecorded)
{
    signIn();
    auto screen = openUnitByClicks("Van 017");
    ASSERT_TRUE(screen.lock());
    const auto van = unitIdOf("Van 017");
    auto grid = screen.lock()->liveCameras();
    ASSERT_TRUE(grid);
    std::vector<QString> names;
    for (auto* tile : grid->tiles())
        names.push_back(tile->accessibleName());
    EXPECT_EQ(names, (std::vector<QString>{"Road", "Driver"})) << "channel 2 is no camera";
    ASSERT_TRUE(waitForMedia());

    // The second tile is channel 3's camera: its stream names channel 3, and it plays.
    QPointer<LiveVideoTile> driver = grid->tiles()[1];
    ASSERT_TRUE(click(driver));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver && driver->framesShown() > 5; }, longWait))
        << "the live picture of channel 3";
    EXPECT_EQ(streamChannels(van), std::vector<std::string>{"3"});
    EXPECT_TRUE(showsAPicture(*driver));
    shoot("video-channels-live.png", {1280, 800});

    // Recorded: the camera menu offers the two cameras; the request names both channels and
    // the player asks for channel 3's recording.
    auto request = openRequest(*screen.lock());
    ASSERT_TRUE(request.lock());
    EXPECT_EQ(offeredCameras(*request.lock()), (std::vector<QString>{"Road", "Driver"}));
    ASSERT_TRUE(click(request.lock()->cameraButton));
    ASSERT_FALSE(menuTitles().empty());
    ASSERT_TRUE(chooseInMenu("Driver"));
    EXPECT_EQ(cameraOnButton(request), "Driver");
    ASSERT_TRUE(click(request.lock()->requestButton));
    std::weak_ptr<FullScreenPlaybackViewController> player;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto shown = request.lock();
            player = shown ? shown->playbackScreen() : nullptr;
            return player.lock() && player.lock()->view()->isVisible();
        },
        longWait));
    EXPECT_EQ(requestedChannels(), std::vector<std::string>{"1,3"});
    ASSERT_TRUE(click(player.lock()->playButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.lock() && player.lock()->framesShown() > 5; }, longWait))
        << "the recording of channel 3";
    EXPECT_EQ(streamChannels(van), (std::vector<std::string>{"3", "3"}));
    shoot("video-channels-recorded.png", {1280, 800});
}

TEST_F(VideoChannelsEndToEndTest, CameraSettingsReachTheRecordedVideoRequestOpenAndOpenedNext)
{
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());

    // A camera renamed; the list reads the settings again slowly, while the request is open.
    ASSERT_TRUE(click(screen.lock()->headerView->camerasSettingsButton));
    auto settings = waitForTop<CameraSettingsViewController>();
    ASSERT_TRUE(settings.lock());
    ASSERT_EQ(settings.lock()->cameraRows().size(), 4U);
    ASSERT_TRUE(click(settings.lock()->cameraRows()[0].nameField));
    ASSERT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
    ASSERT_TRUE(type("Bumper"));
    ASSERT_EQ(settings.lock()->cameraRows()[0].nameField->text(), "Bumper");
    ASSERT_TRUE(control("/sim/fault", R"({"op":"unit/get_video_settings","kind":"slow","delayMs":4000,"count":1})"));
    ASSERT_TRUE(click(settings.lock()->headerView->backButton));
    ASSERT_TRUE(waitForTop<MainVideoScreenViewController>().lock());
    auto request = openRequest(*screen.lock());
    ASSERT_TRUE(request.lock());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameraOnButton(request) == "Bumper"; }, longWait))
        << "the renamed camera reaches the open request: " << cameraOnButton(request).toStdString();
    EXPECT_EQ(offeredCameras(*request.lock()), (std::vector<QString>{"Bumper", "Cabin", "Rear", "Cargo"}));
    ASSERT_TRUE(click(request.lock()->headerView->backButton));
    ASSERT_TRUE(waitForTop<MainVideoScreenViewController>().lock());

    // Channel 1 is no camera any more: the request opened next neither offers nor asks for it.
    ASSERT_TRUE(click(screen.lock()->headerView->camerasSettingsButton));
    settings = waitForTop<CameraSettingsViewController>();
    ASSERT_TRUE(settings.lock());
    ASSERT_TRUE(click(settings.lock()->setCamerasButton));
    auto selection = waitForTop<CameraSelectionViewController>();
    ASSERT_TRUE(selection.lock());
    ASSERT_TRUE(click(selection.lock()->switches()[0]));
    ASSERT_TRUE(click(selection.lock()->headerView->backButton));
    settings = waitForTop<CameraSettingsViewController>();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return settings.lock() && settings.lock()->cameraRows().size() == 3; }, longWait));
    ASSERT_TRUE(click(settings.lock()->headerView->backButton));
    ASSERT_TRUE(waitForTop<MainVideoScreenViewController>().lock());
    request = openRequest(*screen.lock());
    ASSERT_TRUE(request.lock());
    EXPECT_EQ(cameraOnButton(request), "Cabin");
    EXPECT_EQ(offeredCameras(*request.lock()), (std::vector<QString>{"Cabin", "Rear", "Cargo"}));
    ASSERT_TRUE(click(request.lock()->requestButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requestedChannels().empty(); }, longWait));
    EXPECT_EQ(requestedChannels(), std::vector<std::string>{"2,3,4"});
}

TEST_F(VideoChannelsEndToEndTest, AnOpenedUnitNoLongerMonitoredIsKeptLiveAndReducedOnce)
{
    signIn();
    auto screen = openUnitByClicks("Truck 001");
    ASSERT_TRUE(screen.lock());
    const auto truck = unitIdOf("Truck 001");
    EXPECT_TRUE(flagsChanges({truck}).empty()) << "a monitored unit is the monitoring's";

    // Another device of the user saves a monitored list without the unit, while its screen is
    // open: the list keeps it live.
    const auto other = otherDeviceSignIn();
    ASSERT_FALSE(other.empty());
    Json monitored = Json::array();
    for (const auto& unit : services->liveFleet()->snapshot()->units())
        if (unit->id != truck)
            monitored.push_back(unit->id);
    ASSERT_TRUE(otherDevice(
        "item/update_custom_property",
        {{"itemId", services->session().user()->id}, {"name", "m_monu"}, {"value", monitored.dump()}}, other));
    constexpr int add = 1, redefine = 0;
    const FlagsChange kept{truck, add, openedVideoUnitFlags}, reduced{truck, redefine, listedUnitFlags};
    // The monitoring reduces what left the list; the video list's own calls come after it.
    const auto listsCalls = [&] {
        auto changes = flagsChanges({truck});
        const auto first = std::find(changes.begin(), changes.end(), kept);
        return std::vector<FlagsChange>(first, changes.end());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listsCalls().empty(); }, longWait));
    EXPECT_EQ(listsCalls(), std::vector<FlagsChange>{kept});

    // Back to the list: reduced; another tab and back: not again.
    ASSERT_TRUE(click(screen.lock()->headerView->backButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tab()->view()->isVisible() && !controller->navigation()->isTransitioning() &&
                   tab()->rows().size() == 5;
        },
        longWait))
        << "the unit is listed no more";
    for (auto kind : {TabContentType::settings, TabContentType::video})
        ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(tabIndex(kind))]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab()->view()->isVisible(); }, 5000));
    QTest::qWait(3000); // what the list would send goes out at once
    EXPECT_EQ(listsCalls(), (std::vector<FlagsChange>{kept, reduced}));
}

} // namespace
} // namespace fleet::test
