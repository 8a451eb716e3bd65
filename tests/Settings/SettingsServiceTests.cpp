/*
 * Runs the settings service against a scripted server and a real store, and checks that a change
 * is stored at once, sent as one batch, and undone key by key where the server refuses it. Each
 * setting lives in two places, the display settings record and the user's custom properties, and
 * the tests expect both to agree. The service works in the background, so tests wait for its log
 * lines and for the store's queue before they look. The last group holds back the first answer to
 * check that changes go out one after another.
 */
#include "SettingsTestSupport.hpp"

#include "Settings/SettingsService.hpp"
#include "server/Eventually.hpp"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// The map's settings service over the stored user and its stored display settings, with the
// debug lines kept.
class SettingsServiceTest : public StoredUserFixture {
protected:
    // The buffer keeps the last 64 lines, far more than one test waits for. The _mt sink locks, so
    // lines may be logged and read on different threads.
    SettingsServiceTest() : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64))
    {
        // The default logger is global to the process, so the old one is kept and put back by the
        // destructor.
        previousLogger = spdlog::default_logger();
        auto logger = std::make_shared<spdlog::logger>("settings-service-test", sink);
        // A new spdlog logger starts at info level; without this the debug lines the tests wait
        // for would be dropped.
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
        // The properties and the record below describe the same state: icons on, grouping off, and
        // layer "12", which is MapLayerType::osm. A value given back is recognised by these.
        storeUser({{"nm", "anna"}, {"prp", {{"m_gu", "0"}, {"m_ui", "1"}, {"m_ml", "12"}}}});
        Settings record;
        record.id = userId;
        record.mapLayer = MapLayerType::osm;
        record.isUnitIcons = true;
        EXPECT_TRUE(storage->saveSettings(record));
        // The factory belongs to the fixture, so the shared pointer has an empty deleter. The
        // session user is read at each call, so a test can sign out later by resetting it.
        service = SettingsServiceImplementation::make(
            {std::shared_ptr<const ActionFactory>(&factory, [](const ActionFactory*) {}), storage,
             [this] { return sessionUser; }});
    }
    ~SettingsServiceTest() override { spdlog::set_default_logger(previousLogger); }

    // Lets the store's queue run what was queued so far, and what that queued in turn.
    void flushStore()
    {
        // The first round ends after the work already queued. That work may have queued more,
        // which stands before the second round's marker.
        for (int round = 0; round < 2; ++round) {
            std::promise<void> done;
            storage->performOnIOQueue([&](auto) { done.set_value(); });
            // Waiting here also keeps the promise alive until the queued task, which refers to it,
            // has run.
            done.get_future().wait();
        }
    }
    std::size_t logged(const char* line) const
    {
        const auto lines = sink->last_formatted();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& each) { return each.find(line) != std::string::npos; });
    }
    // Sends and waits for the batch's outcome to be logged and applied.
    void update(std::map<std::string, std::string> settings, const char* outcome)
    {
        // Counted before sending, so an earlier update with the same outcome does not end the wait
        // too soon.
        const auto before = logged(outcome);
        service->updateSettings(std::move(settings));
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // it still run.
        ASSERT_TRUE(eventually([&] { return logged(outcome) > before; }, std::chrono::seconds(10))) << outcome;
        flushStore();
    }
    // The failure is logged before the old values are written back: a test waits for them.
    static bool givenBack(const std::function<bool()>& restored)
    {
        return eventually(restored, std::chrono::seconds(10));
    }
    // A missing property reads as an empty string. Where absence matters, a test has to look at
    // properties() instead.
    std::string property(const std::string& name) const
    {
        const auto all = properties();
        const auto found = all.find(name);
        return found == all.end() ? std::string() : found->second;
    }
    // Dereferences without a check; the constructor stores the record, so it is there.
    Settings record() const { return *storage->getSettingsSync(userId); }
    std::map<std::string, std::string> properties() const { return storedUser()->customProps; }
    // The server's reply for a key it took. A refusal is an object with "error" in its place.
    static Json accepted(const std::string& name, const std::string& value) { return {{"n", name}, {"v", value}}; }

    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
    std::shared_ptr<spdlog::logger> previousLogger;
    std::shared_ptr<SettingsServiceImplementation> service;
};

} // namespace

TEST(SettingsServiceApply, KnownKeysChangeTheirFieldAndOthersNothing)
{
    struct Case {
        const char* key;
        const char* value;
        bool known;
        MapLayerType layer;
        bool icons, grouping;
    };
    // A layer code that is unknown, empty or not a number becomes nexolt instead of leaving the
    // old layer. For switches, a number other than zero is on, so "-3" turns grouping on, and text
    // that is no number reads as off. "m_mt" is not handled here and changes nothing.
    const Case cases[] = {
        {"m_ml", "123321", true, MapLayerType::apple, true, false},
        {"m_ml", "13", true, MapLayerType::yandex, true, false},
        {"m_ml", "7", true, MapLayerType::nexolt, true, false},
        {"m_ml", "", true, MapLayerType::nexolt, true, false},
        {"m_ml", "two", true, MapLayerType::nexolt, true, false},
        {"m_ui", "0", true, MapLayerType::osm, false, false},
        {"m_ui", "abc", true, MapLayerType::osm, false, false},
        {"m_gu", "1", true, MapLayerType::osm, true, true},
        {"m_gu", "-3", true, MapLayerType::osm, true, true},
        {"m_mt", "1", false, MapLayerType::osm, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Settings settings;
        // Each case starts from osm with icons on, so a change and a field left alone can be told
        // apart.
        settings.mapLayer = MapLayerType::osm;
        settings.isUnitIcons = true;
        EXPECT_EQ(SettingsServiceImplementation::apply(c.key, c.value, settings), c.known);
        EXPECT_EQ(settings.mapLayer, c.layer);
        EXPECT_EQ(settings.isUnitIcons, c.icons);
        EXPECT_EQ(settings.isGroupUnits, c.grouping);
    }
}

TEST_F(SettingsServiceTest, TheChangedKeysGoInOneBatchAndTheStoreFollowsAtOnce)
{
    // One reply per batch, used in turn: the first for the two switches, the second for the map
    // layer.
    server.script("core/batch", {ScriptedReply::json(Json::array({accepted("m_gu", "1"), accepted("m_ui", "0")})),
                                 ScriptedReply::json(Json::array({accepted("m_ml", "123321")}))});
    // The builder takes the value first and the key second.
    update(SettingsUpdateBuilder().set("1", "m_gu").set("0", "m_ui").settingsDict(),
           SettingsServiceImplementation::successLine);
    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].rawQuery, "sid=sid-1&svc=core%2Fbatch");
    // The calls follow the order of the map's keys, "m_gu" before "m_ui", whatever order they were
    // set in. Answers are matched to keys by this position.
    EXPECT_EQ(batches[0].params, (Json{{"params",
                                        {{{"svc", "item/update_custom_property"},
                                          {"params", {{"itemId", 42}, {"name", "m_gu"}, {"value", "1"}}}},
                                         {{"svc", "item/update_custom_property"},
                                          {"params", {{"itemId", 42}, {"name", "m_ui"}, {"value", "0"}}}}}},
                                       {"flags", 0}}));
    EXPECT_TRUE(record().isGroupUnits);
    EXPECT_FALSE(record().isUnitIcons);
    EXPECT_EQ(properties().at("m_gu"), "1");
    EXPECT_EQ(properties().at("m_ui"), "0");

    update({{"m_ml", "123321"}}, SettingsServiceImplementation::successLine);
    EXPECT_EQ(server.requests("core/batch").size(), 2u);
    EXPECT_EQ(record().mapLayer, MapLayerType::apple);
    EXPECT_EQ(properties().at("m_ml"), "123321");
}

TEST_F(SettingsServiceTest, ARefusedCallGivesItsKeyBackItsOldValue)
{
    // Two answers for three calls: the last key is left without one and must count as refused.
    server.script("core/batch", {ScriptedReply::json(Json::array({accepted("m_gu", "1"), Json{{"error", 7}}}))});
    // In the batch's order: "m_gu" taken, "m_ui" refused, "m_zz" without an answer.
    update({{"m_gu", "1"}, {"m_ui", "0"}, {"m_zz", "x"}}, SettingsServiceImplementation::failureLine);
    // Waits for both places, the record and the property, since they are written separately.
    ASSERT_TRUE(givenBack([&] { return record().isUnitIcons && property("m_ui") == "1"; }));
    EXPECT_TRUE(record().isGroupUnits) << "the accepted key keeps its new value";
    EXPECT_TRUE(record().isUnitIcons) << "the refused key is back";
    EXPECT_EQ(properties().at("m_gu"), "1");
    EXPECT_EQ(properties().at("m_ui"), "1");
    // Looks for the key itself, because property() would give an empty string both for an absent
    // and for an empty value.
    EXPECT_FALSE(properties().count("m_zz")) << "unanswered, it goes as it was: absent";
    EXPECT_EQ(logged(SettingsServiceImplementation::successLine), 0u);
}

TEST_F(SettingsServiceTest, AFailedBatchGivesEveryKeyBack)
{
    // The request as a whole fails, so there are no single answers and both keys go back.
    server.script("core/batch", {ScriptedReply::text("unavailable", 503)});
    update({{"m_ml", "13"}, {"m_ui", "0"}}, SettingsServiceImplementation::failureLine);
    ASSERT_TRUE(givenBack([&] { return record().mapLayer == MapLayerType::osm && property("m_ml") == "12"; }));
    EXPECT_EQ(record().mapLayer, MapLayerType::osm);
    EXPECT_TRUE(record().isUnitIcons);
    EXPECT_EQ(properties().at("m_ml"), "12");
    EXPECT_EQ(properties().at("m_ui"), "1");
}

TEST_F(SettingsServiceTest, NothingToChangeSendsNothing)
{
    service->updateSettings({});
    // Logged before the call returns, as there is nothing to wait for.
    EXPECT_EQ(logged(SettingsServiceImplementation::successLine), 1u);
    // Without a signed-in user the change is neither sent nor stored.
    sessionUser.reset();
    service->updateSettings({{"m_ui", "0"}});
    // Lets a write that was queued by mistake finish, so that the check below would see it.
    flushStore();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(record().isUnitIcons);
}

namespace {

// The key held "12" (OpenStreetMap); it changes to "3", then to "13" before the server has
// answered the first. Either answer may be a refusal.
struct QuickChanges {
    bool firstTaken, secondTaken;
    // The code the store must hold once both answers are in, with its layer beside it.
    const char* kept;
    MapLayerType layer;
};

// GoogleTest finds this by its name and uses it to describe the parameter in its output.
void PrintTo(const QuickChanges& c, std::ostream* out)
{
    *out << "first " << (c.firstTaken ? "taken" : "refused") << ", second " << (c.secondTaken ? "taken" : "refused");
}

class SettingsServiceOrderTest : public SettingsServiceTest, public testing::WithParamInterface<QuickChanges> {};

} // namespace

TEST_P(SettingsServiceOrderTest, AChangeWaitsForTheOneBeforeItSoThatTheServerKeepsTheLastChoice)
{
    const auto& c = GetParam();
    const auto answer = [](bool taken, const char* value) {
        return Json::array({taken ? accepted("m_ml", value) : Json{{"error", 7}}});
    };
    auto first = ScriptedReply::json(answer(c.firstTaken, "3"));
    // The first reply is held until releaseStalled(), which leaves time for the second change to
    // be made.
    first.stall = true;
    server.script("core/batch", {first, ScriptedReply::json(answer(c.secondTaken, "13"))});
    // Counts both outcomes, since a case may end with either for each change.
    const auto answered = [&] {
        return logged(SettingsServiceImplementation::successLine) + logged(SettingsServiceImplementation::failureLine);
    };

    service->updateSettings({{"m_ml", "3"}});
    service->updateSettings({{"m_ml", "13"}});
    // The store already holds the second value while the server has seen one request, so writing
    // does not wait but sending does.
    ASSERT_TRUE(eventually([&] { return server.requests("core/batch").size() == 1 && property("m_ml") == "13"; },
                           std::chrono::seconds(10)));
    EXPECT_EQ(record().mapLayer, MapLayerType::yandex) << "the store follows at once";
    EXPECT_EQ(server.requests("core/batch").size(), 1u) << "the second change waits for the first's answer";
    server.releaseStalled();
    ASSERT_TRUE(eventually([&] { return answered() == 2; }, std::chrono::seconds(10)));
    // The log line comes before the old value is written back, so the final state is waited for as
    // well.
    ASSERT_TRUE(givenBack([&] { return property("m_ml") == c.kept && record().mapLayer == c.layer; }))
        << property("m_ml");
    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 2u);
    // The order of sending is what makes the last choice win on the server.
    EXPECT_EQ(batches[0].params.at("params").at(0).at("params").at("value"), "3");
    EXPECT_EQ(batches[1].params.at("params").at(0).at("params").at("value"), "13");
}

// A refused second change falls back to what the server last took: "3" if the first was accepted,
// and "12", the value from before both, if it was not. A refused first change must not overwrite
// the newer "13".
INSTANTIATE_TEST_SUITE_P(Answers, SettingsServiceOrderTest,
                         testing::Values(QuickChanges{true, true, "13", MapLayerType::yandex},
                                         QuickChanges{false, true, "13", MapLayerType::yandex},
                                         QuickChanges{true, false, "3", MapLayerType::googleTerrain},
                                         QuickChanges{false, false, "12", MapLayerType::osm}));
