/*
 * Runs the monitoring manager against a simulated fleet server and checks that the ids the manager
 * reports, the flags the server holds for the session and the lists in the user's custom
 * properties agree. A typical test makes a manager, signs in a user whose properties carry the
 * lists, changes something, then reads the manager's sets and the requests the simulator recorded.
 * Where a test counts later traffic, it clears those requests after the sign-in. Results arrive
 * asynchronously, so the tests wait for a callback or a state before they compare. The table of
 * geofence settings needs no server: it calls a static comparison of two users.
 */
#include "SimulatedFleetSupport.hpp"

#include "Maps/MapRenderer.hpp"
#include "Units/EditList/MonitoredListSaver.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

// Compared as a whole number, not bit by bit: the base flags 0x11 that a released unit falls back
// to are contained in this value, so a test for shared bits would also match unmonitored units.
constexpr std::uint64_t monitoredFlags = 0x200633;

std::string idText(std::int64_t id)
{
    return std::to_string(id);
}

// A saved unit list, as the server keeps it.
std::string listOf(const std::set<std::int64_t>& ids)
{
    // The set gives ascending ids without duplicates, and dump() without an indent adds no spaces.
    // With u0 at 3001, unitRange(0, 2) becomes "[3001,3002]".
    return Json(std::vector<std::int64_t>(ids.begin(), ids.end())).dump();
}

class MonitoredListTest : public SimulatedFleetFixture {
protected:
    // Derived fixtures pass other options here, so the same helpers work on a larger fleet or on a
    // server that escapes its names.
    explicit MonitoredListTest(sim::ServerOptions options = simulatedFleet())
        : SimulatedFleetFixture(std::move(options))
    {
    }

    // The "core/update_data_flags" specs the client sent with the monitored flags, in order.
    std::vector<Json> monitoredSpecs() const
    {
        // Looks inside batches alone; a flags call sent by itself would not show up. at() throws
        // on a missing key, so a batch of an unexpected form fails the test instead of being
        // passed over.
        std::vector<Json> specs;
        for (const auto& batch : sim.requests("core/batch"))
            for (const auto& call : batch.params.at("params"))
                if (call.at("svc") == "core/update_data_flags")
                    for (const auto& spec : call.at("params").at("spec"))
                        if (spec.at("flags") == monitoredFlags)
                            specs.push_back(spec);
        return specs;
    }
    // The batches that change the subscription.
    std::size_t listBatches() const
    {
        // A batch counts once however many subscription calls it holds: with two flag calls and
        // one events/update_units it still adds 1, because the bool adds 0 or 1.
        std::size_t count = 0;
        for (const auto& batch : sim.requests("core/batch")) {
            bool list = false;
            for (const auto& call : batch.params.at("params"))
                list = list || call.at("svc") == "core/update_data_flags" || call.at("svc") == "events/update_units";
            count += list;
        }
        // A unit update that was sent by itself, outside a batch, is also a change of the
        // subscription.
        return count + sim.requests("events/update_units").size();
    }
    std::vector<Json> propertyWrites() const
    {
        // A write may travel by itself or inside a batch. Both give the same params object here,
        // so the callers can count and compare writes without knowing how they were sent.
        std::vector<Json> writes;
        for (const auto& request : sim.requests())
            if (request.op == "item/update_custom_property")
                writes.push_back(request.params);
            else if (request.op == "core/batch")
                for (const auto& call : request.params.at("params"))
                    if (call.at("svc") == "item/update_custom_property")
                        writes.push_back(call.at("params"));
        return writes;
    }
    // Saves `ids` as the user's own list, as the list editor does; gives the save's result.
    std::optional<EditListError> saveOwnList(std::vector<std::int64_t> ids)
    {
        // The saver gets the main queue, which the test has to run itself: the wait pumps it on
        // every check, since work queued there moves on no other way. An empty optional from the
        // callback means that the save succeeded.
        MonitoredListSaver saver(actions, storage, main);
        Received<std::optional<EditListError>> saved;
        saver.saveMonitoredUnits(user({{"m_mm", "0"}}), ids, true, [&](const auto& error) { saved.add(error); });
        EXPECT_TRUE(eventually([&] {
            main->pump();
            return !saved.values().empty();
        }));
        // Without an answer in time the expectation above has already failed. Returning a network
        // error keeps the caller from reading an empty vector and from taking the timeout for a
        // success.
        return saved.values().empty() ? std::optional(EditListError::of(EditListError::Kind::network))
                                      : saved.values()[0];
    }
    // Runs a change of the user's lists and waits until it was applied.
    void change(const User& from, const User& to)
    {
        // The wait relies on userDidChange setting the loading state before it returns. It accepts
        // every state but loading, because a change that needs no request can leave the manager at
        // notLoaded. A failed assertion here leaves just this helper; the calling test goes on.
        manager->userDidChange(from, to);
        ASSERT_TRUE(eventually([&] { return manager->loadingState() != MonitoringManager::LoadingState::loading; }));
    }
};

class LargeFleetListTest : public MonitoredListTest {
protected:
    // More units than the 100 a first sign-in asks for, so that a result of exactly 100 shows the
    // limit at work and not the size of the fleet.
    LargeFleetListTest() : MonitoredListTest(simulatedFleet(150, 0)) {}
};

// One sign-in: the properties the user brings, the ids that must end up monitored and the text
// that must be written back. An empty `adopted` expects no write, which differs from "[]", where
// an empty list has to be written.
struct ListChoice {
    const char* name;
    std::map<std::string, std::string> props;
    std::set<std::int64_t> monitored;
    std::optional<std::string> adopted; // the "m_monu" written back
};

} // namespace

TEST_F(MonitoredListTest, TheSignInListFollowsTheSwitchAndAdoptsWhatTheServerAccepted)
{
    const auto list = [](std::initializer_list<std::int64_t> ids) {
        return Json(std::vector<std::int64_t>(ids)).dump();
    };
    // "m_mm" at "1" takes "monu", which is not written back; "0" or no switch takes "m_monu". In
    // that list numbers and decimal texts both count and "a" is dropped. The id 99, which the
    // server does not know, falls out of the monitored set and of the written list.
    const std::vector<ListChoice> cases = {
        {"the service's list",
         {{"m_mm", "1"}, {"monu", list({u0 + 3, u0 + 4})}, {"m_monu", list({u0 + 5})}},
         {u0 + 3, u0 + 4},
         std::nullopt},
        {"the own list",
         {{"m_mm", "0"}, {"monu", list({u0 + 3, u0 + 4})}, {"m_monu", list({u0 + 5})}},
         {u0 + 5},
         list({u0 + 5})},
        {"no switch", {{"monu", list({u0 + 3, u0 + 4})}, {"m_monu", list({u0 + 5})}}, {u0 + 5}, list({u0 + 5})},
        {"numbers and texts",
         {{"m_monu", "[" + idText(u0 + 7) + ",\"" + idText(u0 + 8) + "\",\"a\"]"}},
         {u0 + 7, u0 + 8},
         list({u0 + 7, u0 + 8})},
        {"an unknown id", {{"m_monu", list({u0 + 1, 99})}}, {u0 + 1}, list({u0 + 1})},
        {"an empty own list", {{"m_monu", "[]"}}, {}, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts of one write and one spec below hold only if a case starts without the
        // requests of the case before it.
        newSession();
        makeManager();
        signIn(user(c.props));
        EXPECT_EQ(manager->monitoredUnitIds(), c.monitored);
        EXPECT_TRUE(agreeWithServer());
        // Asserted, not expected, because back() on an empty vector is undefined.
        ASSERT_FALSE(unitsAnnounced().empty());
        EXPECT_EQ(unitsAnnounced().back(), c.monitored);
        EXPECT_EQ(groupsAnnounced().back(), std::set<std::int64_t>{});
        const auto writes = propertyWrites();
        if (c.adopted) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0],
                      (Json{{"itemId", sim::FleetModel::userId}, {"name", "m_monu"}, {"value", *c.adopted}}));
        } else {
            EXPECT_TRUE(writes.empty());
        }
        const auto specs = monitoredSpecs();
        // Even the empty own list sends one spec. A list of ids goes out as "col" with the largest
        // possible maxItems, so that no limit cuts it short, unlike the first sign-in without
        // lists.
        ASSERT_EQ(specs.size(), 1u);
        EXPECT_EQ(specs[0].at("mode"), 0);
        EXPECT_EQ(specs[0].at("type"), "col");
        EXPECT_EQ(specs[0].at("maxItems"), std::numeric_limits<std::uint64_t>::max());
        // Stops before the records are cleared: a stop announces empty lists, and if these were
        // left over, the next case could pass its check that something was announced without
        // having announced anything.
        manager->stopMonitoring();
        std::lock_guard lock(mutex);
        unitAnnouncements.clear();
        groupAnnouncements.clear();
    }
}

TEST_F(LargeFleetListTest, AFirstSignInWithoutListsTakesAHundredUnitsAndWritesThemAsTheOwnList)
{
    makeManager();
    signIn(user({}));

    const auto specs = monitoredSpecs();
    ASSERT_EQ(specs.size(), 1u);
    // Without a saved list there are no ids to name, so the spec asks by item type and caps the
    // answer at 100.
    EXPECT_EQ(
        specs[0],
        (Json{{"type", "type"}, {"data", "avl_unit"}, {"mode", 0}, {"flags", monitoredFlags}, {"maxItems", 100}}));
    const auto monitored = manager->monitoredUnitIds();
    EXPECT_EQ(monitored.size(), 100u);
    EXPECT_TRUE(agreeWithServer());
    const auto writes = propertyWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].at("name"), "m_monu");
    const auto written = writes[0].at("value").get<std::string>();
    // The stored text has to be compact, "[1,2]" and not "[1, 2]".
    EXPECT_EQ(written.find(' '), std::string::npos) << written;
    const auto ids = Json::parse(written).get<std::vector<std::int64_t>>();
    // Compared as sets, since the order of the ids in the written text is not part of the rule.
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()), monitored);
}

TEST_F(LargeFleetListTest, TheAdoptedListOutlastsTheFirstSwitchOfTheListKindAndTheEchoOfItsWrite)
{
    makeManager();
    // Signs in with no list kind chosen, so that the switch below is the first choice of one.
    signIn(user({}), std::nullopt);
    const auto monitored = manager->monitoredUnitIds();
    ASSERT_EQ(monitored.size(), 100u);
    const auto writes = propertyWrites();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_TRUE(manager->user());
    // The manager's own copy of the user must hold the written text at once. Then the same value
    // coming back from the server is no difference, and the hundred units stay.
    EXPECT_EQ(manager->user()->customProps["m_monu"], writes[0].at("value").get<std::string>());

    // The units list opens and asks for its kind, which no one chose yet.
    std::atomic<bool> switched = false;
    manager->switchListType(MonitoringListType::units, [&] { switched = true; });
    ASSERT_TRUE(eventually([&] { return switched.load(); }));
    // Then the polls bring the write back as a change of the user.
    for (int poll = 0; poll < 3; ++poll) {
        manager->tick();
        ASSERT_TRUE(eventually([&] { return manager->loadingState() != MonitoringManager::LoadingState::loading; }));
    }
    EXPECT_EQ(manager->monitoredUnitIds(), monitored);
    EXPECT_TRUE(agreeWithServer());
}

TEST_F(MonitoredListTest, TheSavedGroupsReadOnlyDecimalKeysAndArrayValues)
{
    struct GroupCase {
        const char* name;
        std::string groups;
        std::set<std::int64_t> groupIds;
        std::set<std::int64_t> units;
    };
    // With u0 at 3001 the first text is {"0": [3001], "12": [3003,3004], "ab": [3005]}: key 0 and
    // the letters are passed over, which leaves group 12 with units 3003 and 3004. In the second,
    // the 5 under key 13 voids the whole property, so the sound group 12 is lost too.
    const std::vector<GroupCase> cases = {
        {"keys 0, 12 and letters",
         R"({"0": [)" + idText(u0) + R"(], "12": [)" + idText(u0 + 2) + "," + idText(u0 + 3) + R"(], "ab": [)" +
             idText(u0 + 4) + "]}",
         {12},
         {u0 + 2, u0 + 3}},
        {"one value is no array", R"({"12": [)" + idText(u0 + 2) + R"(], "13": 5})", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newSession();
        makeManager();
        signIn(user({{"m_mongr", c.groups}}), MonitoringListType::groups);
        // The member units may be subscribed after the sign-in has returned, hence the wait. In
        // the case without units it passes at once.
        EXPECT_TRUE(eventually([&] { return manager->monitoredUnitIds() == c.units; }));
        EXPECT_EQ(manager->monitoredGroupIds(), c.groupIds);
        EXPECT_TRUE(agreeWithServer());
        if (c.units.empty()) {
            EXPECT_TRUE(monitoredSpecs().empty()) << "no member units: nothing to subscribe";
        }
        manager->stopMonitoring();
    }
}

TEST_F(MonitoredListTest, SwitchingToGroupsOfTheMonitoredUnitsSendsNothingAndAnnouncesTheGroups)
{
    // Unit u0 + 11 is in both groups. The union of the members is exactly the two units already
    // monitored, so the switch has nothing to subscribe or release.
    const std::string groups =
        R"({"1": [)" + idText(u0 + 10) + "," + idText(u0 + 11) + R"(], "2": [)" + idText(u0 + 11) + "]}";
    makeManager();
    signIn(user({{"m_monu", Json(std::vector<std::int64_t>{u0 + 10, u0 + 11}).dump()}, {"m_mongr", groups}}));
    ASSERT_EQ(manager->monitoredUnitIds(), (std::set<std::int64_t>{u0 + 10, u0 + 11}));
    // Drops the sign-in's own batches, so that the counts below show the switches alone.
    sim.clearRequests();

    Received<bool> switched;
    manager->switchListType(MonitoringListType::groups, [&] { switched.add(true); });
    // The collector keeps what it has received, so the waits of this test ask for growing totals:
    // 1, 2, then 3.
    ASSERT_EQ(switched.waitFor(1).size(), 1u);
    EXPECT_EQ(listBatches(), 0u);
    EXPECT_EQ(manager->monitoredGroupIds(), (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(groupsAnnounced().back(), (std::set<std::int64_t>{1, 2}));
    // A switch that sends nothing starts no load, so the state does not move on to loaded.
    EXPECT_EQ(manager->loadingState(), MonitoringManager::LoadingState::notLoaded);

    // The callback has to come even when there is nothing to do; a caller waiting for it would
    // otherwise hang.
    manager->switchListType(MonitoringListType::groups, [&] { switched.add(true); });
    ASSERT_EQ(switched.waitFor(2).size(), 2u);
    EXPECT_EQ(listBatches(), 0u) << "the current kind again changes nothing";

    // Back to the units list: the groups go, the units stay.
    manager->switchListType(MonitoringListType::units, [&] { switched.add(true); });
    ASSERT_EQ(switched.waitFor(3).size(), 3u);
    EXPECT_EQ(manager->monitoredGroupIds(), std::set<std::int64_t>{});
    EXPECT_TRUE(agreeWithServer());
}

TEST_F(MonitoredListTest, AUserChangeAddsAndReleasesUnitsAndTheServerFollows)
{
    makeManager();
    const auto before = user({{"m_monu", listOf(unitRange(0, 5))}});
    signIn(before);
    ASSERT_TRUE(agreeWithServer());
    const auto announced = unitsAnnounced().size();

    // From units 0 to 4 to units 3 to 7, counted from u0: the first three are released, 3 and 4
    // stay, 5 to 7 are added.
    const auto after = user({{"m_monu", listOf(unitRange(3, 5))}});
    change(before, after);
    EXPECT_EQ(manager->loadingState(), MonitoringManager::LoadingState::loaded);
    EXPECT_EQ(manager->monitoredUnitIds(), unitRange(3, 5));
    EXPECT_TRUE(agreeWithServer());
    EXPECT_EQ(sim.subscribedFlags(sid).at(u0), 0x11u) << "a released unit goes back to the base flags";
    // Exactly one more announcement: releasing and adding are reported together, and observers see
    // no list in between.
    ASSERT_EQ(unitsAnnounced().size(), announced + 1);
    EXPECT_EQ(unitsAnnounced().back(), unitRange(3, 5));
}

TEST_F(MonitoredListTest, AChangeOfGroupMembersAloneIsAppliedAndReannouncesTheGroups)
{
    // Group 7 keeps its id and swaps one member. A comparison of group ids alone would find {7} on
    // both sides and miss the change.
    const auto groups = [](std::int64_t a, std::int64_t b) {
        return R"({"7": [)" + idText(a) + "," + idText(b) + "]}";
    };
    makeManager();
    const auto before = user({{"m_mongr", groups(u0 + 1, u0 + 2)}});
    signIn(before, MonitoringListType::groups);
    ASSERT_TRUE(eventually([&] { return manager->monitoredUnitIds() == std::set<std::int64_t>{u0 + 1, u0 + 2}; }));
    const auto announced = groupsAnnounced().size();

    change(before, user({{"m_mongr", groups(u0 + 1, u0 + 3)}}));
    EXPECT_EQ(manager->monitoredUnitIds(), (std::set<std::int64_t>{u0 + 1, u0 + 3}));
    EXPECT_EQ(manager->monitoredGroupIds(), std::set<std::int64_t>{7});
    EXPECT_TRUE(agreeWithServer());
    // Announced again although the set of ids is the same, so that observers learn of the new
    // members.
    ASSERT_EQ(groupsAnnounced().size(), announced + 1);
}

TEST_F(MonitoredListTest, ChangesDuringALoadWaitAndTheLatestIsApplied)
{
    makeManager();
    const auto first = user({{"m_monu", listOf(unitRange(0, 2))}});
    signIn(first);
    sim.clearRequests();
    // Slows the next batch, so that the first change is still loading when the other two arrive.
    sim.addFault({"core/batch", sim::Fault::Kind::slow, 400, 500, 5, 1});

    manager->userDidChange(first, user({{"m_monu", listOf(unitRange(2, 2))}}));
    EXPECT_EQ(manager->loadingState(), MonitoringManager::LoadingState::loading);
    manager->userDidChange(first, user({{"m_monu", listOf(unitRange(4, 2))}}));
    manager->userDidChange(first, user({{"m_monu", listOf(unitRange(6, 2))}}));

    // Waits for the final ids before it looks at the state: loaded by itself could be read before
    // the waiting change has begun its own load.
    ASSERT_TRUE(eventually([&] { return manager->monitoredUnitIds() == unitRange(6, 2); }));
    EXPECT_TRUE(eventually([&] { return manager->loadingState() == MonitoringManager::LoadingState::loaded; }));
    EXPECT_TRUE(agreeWithServer());
    // The first change, then only the latest of the two that waited.
    EXPECT_EQ(listBatches(), 2u);
}

TEST_F(MonitoredListTest, OnlyUnitsWhoseSubscriptionSucceededCountAsMonitored)
{
    makeManager();
    const auto first = user({{"m_monu", listOf(unitRange(0, 2))}});
    signIn(first);

    // The adding call of the next batch is refused; the release and registrations pass.
    sim.addFault({"core/update_data_flags", sim::Fault::Kind::error, 0, 500, 7, 1});
    // The list goes from units 0 and 1 to units 1, 2 and 3. Unit 0 is released, 2 and 3 are
    // refused, so unit 1 alone remains, for the manager and for the server.
    change(first, user({{"m_monu", listOf(unitRange(1, 3))}}));
    EXPECT_EQ(manager->monitoredUnitIds(), unitRange(1, 1));
    EXPECT_EQ(serverMonitored(), unitRange(1, 1));

    // A batch that fails as a whole changes nothing and is worked out again next time.
    sim.addFault({"core/batch", sim::Fault::Kind::fail, 0, 500, 5, 1});
    Received<bool> failed;
    manager->setMonitoredItems(std::nullopt, {}, std::nullopt, unitRange(5, 2),
                               [&](const auto& error) { failed.add(error.has_value()); });
    ASSERT_EQ(failed.waitFor(1), std::vector<bool>{true});
    EXPECT_EQ(manager->monitoredUnitIds(), unitRange(1, 1));
    // A failed load ends in loaded and does not stay in loading, where later changes would wait
    // behind it.
    EXPECT_EQ(manager->loadingState(), MonitoringManager::LoadingState::loaded);
    Received<bool> retried;
    // The same call again must send a new batch. Had the manager noted units 5 and 6 as monitored
    // when the batch failed, it would find no difference here and report success without
    // subscribing them.
    manager->setMonitoredItems(std::nullopt, {}, std::nullopt, unitRange(5, 2),
                               [&](const auto& error) { retried.add(error.has_value()); });
    ASSERT_EQ(retried.waitFor(1), std::vector<bool>{false});
    EXPECT_EQ(manager->monitoredUnitIds(), unitRange(5, 2));
    EXPECT_TRUE(agreeWithServer());
}

TEST_F(MonitoredListTest, SavingAnOwnListIsOneWriteThatTheSubscriptionFollows)
{
    makeManager();
    signIn(user({{"m_mm", "0"}, {"m_monu", "[]"}}));
    // The stored user is the one the session batch brought; the saver writes over it.
    sim.clearRequests();
    EXPECT_FALSE(saveOwnList({u0 + 1, u0 + 2}));
    std::vector<Json> writes;
    for (const auto& batch : sim.requests("core/batch"))
        if (batch.params.at("params").at(0).at("svc") == "item/update_custom_property")
            writes.push_back(batch.params.at("params"));
    ASSERT_EQ(writes.size(), 1u);
    // The value is a text that holds JSON, not a JSON array: the property is stored as a string.
    EXPECT_EQ(writes[0], Json::parse(R"([{"svc": "item/update_custom_property", "params":
        {"itemId": 1001, "name": "m_monu", "value": "[3002,3003]"}}])"));
    // The save's callback does not wait for the subscription, so the new ids are waited for
    // separately.
    EXPECT_TRUE(eventually([&] { return manager->monitoredUnitIds() == std::set<std::int64_t>{u0 + 1, u0 + 2}; }));
    EXPECT_TRUE(agreeWithServer());
}

TEST_F(MonitoredListTest, AFailedListWriteFailsTheSaveAndKeepsTheLists)
{
    makeManager();
    signIn(user({{"m_mm", "0"}, {"m_monu", Json(std::vector<std::int64_t>{u0}).dump()}}));
    sim.clearRequests();
    // The batch itself gets through and the write inside it is refused, which is why the save must
    // report a server error and not a network one.
    sim.addFault({"item/update_custom_property", sim::Fault::Kind::error, 0, 500, 7, 1});
    const auto error = saveOwnList({u0 + 1, u0 + 2});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, EditListError::Kind::server);
    // That nothing happens cannot be waited for; the pause gives a wrong follow-up time to show
    // before the checks.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(manager->monitoredUnitIds(), std::set<std::int64_t>{u0});
    EXPECT_EQ(listBatches(), 0u) << "no subscription change followed";
}

TEST(ZonesLayerSettings, OnlyTheDisplaySettingsOfGeofencesAskForARebuild)
{
    const auto with = [](std::map<std::string, std::string> props) {
        User user(1);
        user.customProps = std::move(props);
        return user;
    };
    struct Case {
        const char* name;
        std::optional<User> from;
        User to;
        bool rebuilds;
    };
    // An absent "znsn" counts as "0", so going from one to the other rebuilds nothing. The m value
    // has no such default: {"m": 0} against no value at all is a change. "zlst" does not count,
    // with or without an old user.
    const std::vector<Case> cases = {
        {"znsn 1 to 0", with({{"znsn", "1"}}), with({{"znsn", "0"}}), true},
        {"znsn 0 to absent", with({{"znsn", "0"}}), with({}), false},
        {"zlg on", with({}), with({{"zlg", "1"}}), true},
        {"zlst alone", with({{"zlst", "[\"1_2\"]"}}), with({{"zlst", "[\"1_3\"]"}}), false},
        {"the e map", with({{"znsvlist", R"({"e": {"1_5": 1}})"}}), with({{"znsvlist", R"({"e": {"1_5": 2}})"}}), true},
        {"the m value", with({{"znsvlist", R"({"m": 0})"}}), with({{"znsvlist", R"({"m": 1})"}}), true},
        {"no old user, nothing shown", std::nullopt, with({{"zlst", "[]"}}), false},
        {"no old user, names on", std::nullopt, with({{"znsn", "1"}}), true},
        {"no old user, an m value", std::nullopt, with({{"znsvlist", R"({"m": 0})"}}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitoringManager::zonesLayerSettingsChanged(c.from, c.to), c.rebuilds) << c.name;
}

TEST_F(MonitoredListTest, ARebuildOfTheGeofenceLayerFollowsAChangeOfItsSettings)
{
    // Puts the manager together by hand, because the test needs its own renderZonesLayer callback,
    // one that renders for real and so leaves requests to look at.
    MonitoringDependencies dependencies;
    dependencies.actions = actions;
    dependencies.storage = storage;
    dependencies.timerQueue = std::make_shared<SerialQueue>("poll timer");
    auto renderer = MapRenderer::make(actions, [] { return std::optional<User>(); });
    // The capture by value lets the callback keep its own copy of the renderer's handle after this
    // scope ends.
    dependencies.renderZonesLayer = [renderer](const User& user) { renderer->render(user); };
    manager = MonitoringManager::make(std::move(dependencies));
    const auto before = user({{"znsn", "1"}, {"zlst", "[]"}});

    change(before, user({{"znsn", "1"}, {"zlst", "[\"1000_1\"]"}}));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(sim.requests("core/batch").empty()) << "zlst alone";
    // Starts from `before` again, not from the user of the last change. The list is gone as well,
    // but by the table of settings it is the step of "znsn" from 1 to 0 that asks for the rebuild.
    change(before, user({{"znsn", "0"}}));
    ASSERT_TRUE(eventually([&] { return !sim.requests("core/batch").empty(); }));
    const auto calls = sim.requests("core/batch")[0].params.at("params");
    // The removal is the first call of the batch, ahead of whatever follows it.
    EXPECT_EQ(calls[0].at("svc"), "render/remove_layer");
}

namespace {

// Needs both options: local names bring in the characters outside ASCII, and the second one makes
// the server write them as escapes. The fixture and the test's own model are built from the same
// options, so that they give the same names.
sim::ServerOptions escapingServer()
{
    auto options = simulatedFleet();
    options.fleet.localNames = true;
    options.escapeNonAscii = true;
    return options;
}

class EscapingServerListTest : public MonitoredListTest {
protected:
    EscapingServerListTest() : MonitoredListTest(escapingServer()) {}
};

} // namespace

// A server that writes every character outside ASCII as an escape: the units and groups of the
// sign-in are stored under the names it gives them, whatever their script.
TEST_F(EscapingServerListTest, TheSignInStoresTheNamesThatArriveAsEscapes)
{
    const auto monitored = unitRange(0, 50);
    makeManager();
    signIn(user({{"m_monu", listOf(monitored)}}));
    ASSERT_EQ(manager->monitoredUnitIds(), monitored);

    const sim::FleetModel model(escapingServer().fleet);
    Received<std::vector<Unit>> read;
    storage->getUnits(std::vector<std::int64_t>(monitored.begin(), monitored.end()),
                      [&](std::vector<Unit> units) { read.add(std::move(units)); });
    // at(0) throws if no answer came in time, which ends the test before it reads units that are
    // not there.
    const auto units = read.waitFor(1).at(0);
    ASSERT_EQ(units.size(), monitored.size());
    // Keyed by id, so that the comparison does not depend on the order in which the storage
    // returns the units.
    std::map<std::int64_t, std::string> names;
    for (const auto& unit : units)
        names[unit.id] = unit.name;
    for (const auto id : monitored)
        EXPECT_EQ(names[id], model.nameOf(id)) << id;
    // Literal names as a check that does not go through the model. The bus sign lies above U+FFFF,
    // so JSON escapes it as the pair U+D83D and U+DE8C, which must be joined into one character
    // again; the Cyrillic letters take one escape each.
    EXPECT_EQ(names[u0], "Грузовик 001");
    EXPECT_EQ(names[u0 + 5], "Bus 🚌 006");

    std::map<std::int64_t, std::string> groupNames;
    for (const auto& group : storage->getGroupsSync())
        groupNames[group.id] = group.name;
    ASSERT_EQ(groupNames.size(), 2u);
    for (const auto& [id, name] : groupNames)
        EXPECT_EQ(name, model.nameOf(id)) << id;
    EXPECT_EQ(groupNames[sim::FleetModel::firstGroupId], "Dépôt 01");
}
