// The push sequence over the real received-push store (an SQLite file), the unread dot's
// source, the bundled sounds and the auto-lock choice, with recording stand-ins for what the
// desktop plays, inhibits and reports.
#include "App/AutoLockService.hpp"
#include "App/PushHandler.hpp"
#include "Notifications/SoundManager.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DesktopSession.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/LoginModule.hpp"
#include "Session/Session.hpp"
#include "Session/SessionTestSupport.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PushStorage.hpp"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

namespace fleet {
namespace {

Json payload(std::int64_t userId, std::int64_t time, std::string text, std::string sound = "chime.mp3")
{
    return {{"aps", {{"alert", {{"body", text}}}, {"sound", sound}}},
            {"p", {{"uid", 42}, {"tm", time}, {"nf", "Speeding"}, {"unm", "Truck 7"}}},
            {"cp", {{"ui", userId}}}};
}

class RecordingPlayer final : public SoundPlayer {
public:
    void play(const std::filesystem::path& file) override { played.push_back(file.filename().string()); }
    void stop() override { ++stops; }
    std::vector<std::string> played;
    int stops = 0;
};

class RecordingLoginModule final : public LoginModuleInput {
public:
    void login(const std::string&) override {}
    void setNotificationAfterLogin(std::optional<XJNotification> notification) override { waiting = notification; }
    std::optional<XJNotification> notificationAfterLogin() const override { return waiting; }
    void openNotificationAfterLogin() override { opened.push_back(waiting ? waiting->name : "(none)"); }
    void mainTabsDidOpen(std::weak_ptr<MainTabsHandle>) override {}
    std::optional<XJNotification> waiting;
    std::vector<std::string> opened;
};

// Polls a condition that another thread makes true.
bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Waits on the calling thread for a flag that another thread sets.
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    void arrive()
    {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    bool waitFor(int expected, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return count >= expected; });
    }
};

class PushDeliveryTest : public ::testing::Test {
protected:
    PushDeliveryTest()
    {
        sounds = folder.path / "bundle";
        std::filesystem::create_directories(sounds);
        for (const char* name : {"arpeggio.wav", "chime.wav", "wet.wav"})
            std::ofstream(sounds / name) << "RIFF";
        config = test::makeConfig(folder, {{"sdk_url", "https://fleet.example.org"}});
        defaults = std::make_shared<UserDefaults>(folder.path / "defaults.json");
        store = std::make_shared<PushStorage>(PushStorage::makeConfiguration(folder.path));
        EXPECT_TRUE(session.fill({{"eid", "e1"}, {"classes", Json::object()}, {"user", {{"id", 7}, {"nm", "anna"}}}}));
        manager = std::make_unique<SoundManager>(sounds, folder.path / "library" / "Sounds", *defaults, player);
        handler = std::make_shared<PushHandler>(PushHandlerServices{store, session, *config, *manager, main});
        handler->setLoginModule(loginModule);
    }

    // Runs the sequence and the main queue until its completion.
    void deliver(const Json& message, bool wasInactive)
    {
        bool done = false;
        handler->handle(message, wasInactive, [&] { done = true; });
        ASSERT_TRUE(main->pumpUntil([&] { return done; }, std::chrono::seconds(5)));
    }

    std::optional<XJNotification> save(const Json& message)
    {
        Latch latch;
        std::optional<XJNotification> stored;
        PushRecordContext context{7, false, config->sdkUrl()};
        store->saveReceivedPush(message, context, [&](std::optional<XJNotification> result) {
            stored = std::move(result);
            latch.arrive();
        });
        EXPECT_TRUE(latch.waitFor(1));
        return stored;
    }

    test::SessionFolder folder;
    std::filesystem::path sounds;
    std::unique_ptr<ConfigManager> config;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<PushStorage> store;
    Session session;
    RecordingPlayer player;
    std::unique_ptr<SoundManager> manager;
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<RecordingLoginModule> loginModule = std::make_shared<RecordingLoginModule>();
    std::shared_ptr<PushHandler> handler;
};

TEST_F(PushDeliveryTest, AReceivedPushIsStoredOnceAndARemovedOneStaysRemoved)
{
    auto first = save(payload(7, 1700000000, "Speed 93 km/h"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Speeding");
    EXPECT_EQ(first->userId, 7);
    EXPECT_EQ(first->unitId, 42);
    EXPECT_EQ(first->text, "Speed 93 km/h");
    EXPECT_FALSE(first->readed);

    // The same message again is the same record, unread again.
    auto store_ = store->openStore();
    ASSERT_TRUE(store_->write([&](Transaction& t) {
        auto object = t.object(RlmXJNotification::className, first->uniqueId);
        object->props["readed"] = true;
        t.update(*object);
    }));
    auto again = save(payload(7, 1700000000, "Speed 93 km/h"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->uniqueId, first->uniqueId);
    EXPECT_FALSE(again->readed);
    EXPECT_EQ(store_->objects(RlmXJNotification::className).size(), 1u);

    // A message the user removed comes back as nothing and stays removed.
    ASSERT_TRUE(store_->write([&](Transaction& t) {
        auto object = t.object(RlmXJNotification::className, first->uniqueId);
        object->props["isRemoved"] = true;
        t.update(*object);
    }));
    EXPECT_FALSE(save(payload(7, 1700000000, "Speed 93 km/h")));
    auto stored = store_->object(RlmXJNotification::className, first->uniqueId);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->props["isRemoved"].get<bool>());

    // A payload without a message stores nothing and still completes.
    for (const Json& other : {Json{{"aps", {{"alert", "hello"}}}}, Json::object(), Json{{"cp", "{broken"}}})
        EXPECT_FALSE(save(other)) << other.dump();
    EXPECT_EQ(store_->objects(RlmXJNotification::className).size(), 1u);
}

TEST_F(PushDeliveryTest, TheUnreadDotFollowsTheSignedInUsersUnreadMessages)
{
    StoredUnreadNotifications unread(store, session, *config);
    std::mutex mutex;
    std::vector<bool> states;
    Latch latch;
    auto token = unread.observeUnread([&](bool hasUnread) {
        {
            std::lock_guard lock(mutex);
            states.push_back(hasUnread);
        }
        latch.arrive();
    });
    ASSERT_TRUE(latch.waitFor(1));
    EXPECT_EQ(states.back(), false);

    // Another user's message does not count; the user's own does.
    save(payload(8, 1700000000, "not ours"));
    save(payload(7, 1700000100, "ours"));
    ASSERT_TRUE(latch.waitFor(2));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return states.back();
    }));

    // Read, it goes; released, nothing more arrives.
    auto connection = store->openStore();
    ASSERT_TRUE(connection->write([&](Transaction& t) {
        for (auto object : t.objects(RlmXJNotification::className)) {
            object.props["readed"] = true;
            t.update(object);
        }
    }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !states.back();
    }));
    token.reset();
    const auto seen = [&] {
        std::lock_guard lock(mutex);
        return states.size();
    }();
    save(payload(7, 1700000200, "later"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard lock(mutex);
    EXPECT_EQ(states.size(), seen);
}

TEST_F(PushDeliveryTest, AnOpenedPushGoesToTheLoginModuleAndAnotherPlaysItsSound)
{
    auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100);
    spdlog::default_logger()->sinks().push_back(lines);
    const auto level = spdlog::get_level();
    spdlog::set_level(spdlog::level::debug);

    deliver(payload(7, 1700000000, "Speed 93 km/h at Main Street"), true);
    ASSERT_EQ(loginModule->opened, std::vector<std::string>{"Speeding"});
    EXPECT_TRUE(player.played.empty()); // an opened message makes no sound

    deliver(payload(7, 1700000300, "Speed 95 km/h", "chime.mp3"), false);
    EXPECT_EQ(player.played, std::vector<std::string>{"chime.wav"});
    EXPECT_EQ(loginModule->opened.size(), 1u);
    deliver(payload(7, 1700000400, "quiet", ""), false);
    EXPECT_EQ(player.played.size(), 1u); // no sound named, none played

    // A message the store does not take still plays its sound when not opened.
    deliver(Json{{"aps", {{"sound", "wet.caf"}}}}, false);
    EXPECT_EQ(player.played.back(), "wet.wav");

    // The log names the keys and ids, never a text of the message.
    const auto logged = lines->last_formatted();
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), lines), sinks.end());
    spdlog::set_level(level);
    bool described = false;
    for (const auto& line : logged) {
        EXPECT_EQ(line.find("Main Street"), std::string::npos) << line;
        EXPECT_EQ(line.find("Speed 9"), std::string::npos) << line;
        described = described || line.find("didReceive push keys aps,cp,p, user 7, unit 42") != std::string::npos;
    }
    EXPECT_TRUE(described);
}

TEST_F(PushDeliveryTest, ASoundIsTakenOnlyByItsBaseNameAmongTheBundledOnes)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"chime.mp3", "chime.wav"},       // the server's file name, bundled as another type
        {"wet.a.b", "wet.wav"},           // only up to the first dot counts
        {"../bundle/wet.wav", "wet.wav"}, // folders are dropped, never followed
        // Not bundled: no sound, none other in its place.
        {"a/b.mp3", std::nullopt},
        {"/etc/passwd.x", std::nullopt},
        {"default.caf", std::nullopt},
        // A file name has a dot and three characters at least: these name no sound.
        {"chime", std::nullopt},
        {"default", std::nullopt},
        {"ab", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        const auto file = manager->soundFile(name);
        ASSERT_EQ(file.has_value(), expected.has_value()) << name;
        if (file) {
            EXPECT_EQ(file->filename().string(), *expected) << name;
            EXPECT_EQ(file->parent_path(), sounds) << name;
        }
    }
    EXPECT_EQ(manager->bundledSounds(), (std::vector<std::string>{"arpeggio", "chime", "wet"}));
    // One sound at a time: every play stops the one before, also one that plays nothing.
    player.played.clear();
    player.stops = 0;
    manager->playSound("chime.mp3");
    manager->playSound("ab");
    manager->playSound("siren.mp3");
    manager->playSound("wet.mp3");
    EXPECT_EQ(player.played, (std::vector<std::string>{"chime.wav", "wet.wav"}));
    EXPECT_EQ(player.stops, 4);
}

TEST_F(PushDeliveryTest, TheSoundsAreCopiedOnceAndAFileAlreadyThereIsKept)
{
    const auto library = manager->libraryFolder();
    std::filesystem::create_directories(library);
    std::ofstream(library / "chime.wav") << "the user's own";
    manager->copySoundsToLibrary();
    EXPECT_TRUE(std::filesystem::exists(library / "arpeggio.wav"));
    EXPECT_TRUE(std::filesystem::exists(library / "wet.wav"));
    std::ifstream kept(library / "chime.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own");
    EXPECT_TRUE(defaults->boolean(SoundManager::copiedKey).value_or(false));

    // Done once: a later start copies nothing, also when files went since.
    std::filesystem::remove(library / "wet.wav");
    manager->copySoundsToLibrary();
    EXPECT_FALSE(std::filesystem::exists(library / "wet.wav"));

    // A library folder that cannot be made leaves the copy to the next start.
    auto blocked = std::make_shared<UserDefaults>(folder.path / "other.json");
    std::ofstream(folder.path / "file") << "x";
    SoundManager another(sounds, folder.path / "file" / "Sounds", *blocked, player);
    another.copySoundsToLibrary();
    EXPECT_FALSE(blocked->boolean(SoundManager::copiedKey).value_or(false));
}

class RecordingInhibitor final : public ScreenSaverInhibitor {
public:
    bool setInhibited(bool value) override
    {
        calls.push_back(value);
        return available;
    }
    bool available = true;
    std::vector<bool> calls;
};

class SwitchablePower final : public PowerSource {
public:
    std::optional<bool> isOnMainsPower() const override { return mains; }
    void observe(std::function<void()> handler) override { onChange = std::move(handler); }
    void set(std::optional<bool> value)
    {
        mains = value;
        if (onChange)
            onChange();
    }
    std::optional<bool> mains = true;
    std::function<void()> onChange;
};

TEST(AutoLockServiceTest, TheChoiceInhibitsTheScreenSaverAndFollowsThePowerWhileCharging)
{
    test::SessionFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    RecordingInhibitor inhibitor;
    SwitchablePower power;
    auto service = std::make_shared<AutoLockService>(defaults, inhibitor, &power);

    // Nothing saved: off while charging, and the machine is on mains power.
    EXPECT_EQ(service->saved(), AutoLockState::disabledWhileCharging);
    service->applySaved();
    EXPECT_TRUE(service->isInhibited());
    power.set(false); // unplugged: the desktop locks as usual again
    EXPECT_FALSE(service->isInhibited());
    power.set(std::nullopt); // unknown counts as not charging
    EXPECT_FALSE(service->isInhibited());
    power.set(true);
    EXPECT_TRUE(service->isInhibited());

    service->apply(AutoLockState::enabled);
    EXPECT_FALSE(service->isInhibited());
    EXPECT_EQ(defaults.string(AutoLockService::savedKey), "on");
    power.set(true); // no longer followed
    EXPECT_FALSE(service->isInhibited());

    service->apply(AutoLockState::disabled);
    EXPECT_TRUE(service->isInhibited());
    EXPECT_EQ(defaults.string(AutoLockService::savedKey), "off");
    EXPECT_EQ(inhibitor.calls, (std::vector<bool>{true, false, true, false, true}));

    // A desktop without the screen saver service: nothing changes, nothing breaks.
    RecordingInhibitor missing;
    missing.available = false;
    defaults.set(AutoLockService::savedKey, "sideways");
    auto without = std::make_shared<AutoLockService>(defaults, missing, nullptr);
    EXPECT_EQ(without->saved(), AutoLockState::disabledWhileCharging);
    without->apply(AutoLockState::disabled);
    EXPECT_FALSE(without->isInhibited());
    EXPECT_EQ(defaults.string(AutoLockService::savedKey), "off");
}

} // namespace
} // namespace fleet
