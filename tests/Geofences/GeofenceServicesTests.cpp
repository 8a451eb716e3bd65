#include "GeofenceSessionFixture.hpp"

#include "Geofences/AddGeofenceInteractor.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceVisibility.hpp"
#include "Network/AccountDataRequest.hpp"
#include "Network/CustomPropertyRequest.hpp"
#include "Network/ReplyParsers.hpp"
#include "Session/Session.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

class SaveOutcomes final : public AddGeofenceInteractorOutput {
public:
    void didSave(const Geofence& geofence, const std::optional<GeofenceServiceError>& groupsError) override
    {
        saved.push_back(geofence);
        groupErrors.push_back(groupsError);
    }
    void didFail(const GeofenceServiceError& error) override { failed.push_back(error); }
    std::size_t count() const { return saved.size() + failed.size(); }

    std::vector<Geofence> saved;
    std::vector<std::optional<GeofenceServiceError>> groupErrors;
    std::vector<GeofenceServiceError> failed;
};

// The session's geofence services with the editor's save.
class GeofenceServicesTest : public GeofenceSessionFixture {
protected:
    std::shared_ptr<AddGeofenceInteractor> makeInteractor()
    {
        AddGeofenceDependencies dependencies;
        dependencies.requests = requests;
        dependencies.storage = storage;
        dependencies.sessionUser = [this] { return session->user(); };
        dependencies.geocoder = [this] {
            return GeocoderSettings{sim.baseUrl() + "/gis", sim::FleetModel::userId, std::nullopt};
        };
        auto interactor = AddGeofenceInteractor::make(std::move(dependencies));
        interactor->setOutput(outcomes);
        return interactor;
    }
    std::optional<Json> storedZone(std::int64_t zoneId) const
    {
        auto zone = storage->getGeofenceSync(account, zoneId);
        if (!zone)
            return std::nullopt;
        return Json{{"n", zone->name}, {"d", zone->description.value_or("")}, {"t", static_cast<int>(zone->type)}};
    }
    GeofenceGroup makeGroup(const std::string& name, std::vector<std::int64_t> zoneIds)
    {
        const auto made = answer<GeofenceGroupResult>([&](auto done) {
            return requests->createZonesGroup(account, name, std::nullopt, zoneIds, std::move(done));
        });
        EXPECT_TRUE(made.isSuccess()) << name;
        return made.value();
    }
    static Geofence zone(std::int64_t id) { return Geofence("Zone", id, account); }
    std::string serverList() const
    {
        const auto writes = calls("item/update_custom_property");
        return writes.empty() ? "" : writes.back().at("value").get<std::string>();
    }

    std::shared_ptr<SaveOutcomes> outcomes = std::make_shared<SaveOutcomes>();
};

NewZone gate(std::optional<std::string> description)
{
    NewZone zone;
    zone.resourceId = 99; // the save's own: the user's account
    zone.type = GeofenceType::polygon;
    zone.name = "Gate";
    zone.description = std::move(description);
    zone.color = 0x806AB8F6;
    zone.minZoom = 2;
    zone.maxZoom = 17;
    zone.circle = {10.05, 51.02, 152};
    return zone;
}

} // namespace

TEST_F(GeofenceServicesTest, ACreateSendsTheSixteenKeysAndTheZoneIsStoredDrawnAndFound)
{
    makeInteractor()->createGeofence(gate("North gate"), {});
    ASSERT_TRUE(until([&] { return outcomes->count() == 1; }));
    ASSERT_EQ(outcomes->saved.size(), 1u);
    const auto created = outcomes->saved[0];
    EXPECT_FALSE(outcomes->groupErrors[0]);

    const auto creates = calls("resource/update_zone");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0], Json::parse(R"({"itemId": 1000, "id": 0, "callMode": "create", "n": "Gate",
        "d": "North gate", "c": 2154477814, "min": 2, "max": 17, "t": 3, "tc": 16733440, "w": 152, "f": 112,
        "ts": 12, "libId": "", "path": "", "p": [{"x": 10.05, "y": 51.02, "r": 152}]})"));
    EXPECT_EQ(creates[0].size(), 16u);
    EXPECT_TRUE(calls("resource/update_zones_group").empty()) << "no groups, no batch";
    EXPECT_TRUE(sim.requests("gis_geocode").empty());
    ASSERT_EQ(calls("resource/get_zone_data").size(), 1u);

    EXPECT_EQ(created.resourceId, account);
    EXPECT_EQ(created.type, GeofenceType::circle);
    EXPECT_TRUE(created.area) << "the read-back zone, with what the server works out";
    EXPECT_EQ(storedZone(created.id), (Json{{"n", "Gate"}, {"d", "North gate"}, {"t", 3}}));
    const auto search =
        answer<GeofenceSearchResult>([&](auto done) { return requests->searchResourceGeofences(done); });
    ASSERT_TRUE(search.geofences);
    EXPECT_NE(std::find(search.geofences->begin(), search.geofences->end(), created), search.geofences->end());
}

TEST_F(GeofenceServicesTest, ANewZoneWithoutDescriptionTakesTheAddressOfItsCentreAndJoinsItsGroups)
{
    const auto north = makeGroup("North", {});
    const auto south = makeGroup("South", {1});
    storeAccount();
    sim.clearRequests();

    makeInteractor()->createGeofence(gate(""), {north, south});
    ASSERT_TRUE(until([&] { return outcomes->count() == 1; }));
    ASSERT_EQ(outcomes->saved.size(), 1u);
    const auto id = outcomes->saved[0].id;

    ASSERT_EQ(sim.requests("gis_geocode").size(), 1u);
    const auto address = answer<std::optional<std::vector<std::string>>>([&](auto done) {
        return makeGisGeocodeRequest(*actions, {{51.02, 10.05}},
                                     {sim.baseUrl() + "/gis", sim::FleetModel::userId, std::nullopt},
                                     [main = main, done](const auto& found) { main->async([=] { done(found); }); });
    });
    ASSERT_TRUE(address && !address->empty());
    EXPECT_EQ(calls("resource/update_zone").at(0).at("d"), address->front());

    const auto groupUpdates = calls("resource/update_zones_group");
    ASSERT_EQ(groupUpdates.size(), 2u);
    EXPECT_EQ(groupUpdates[0].at("zns"), Json::array({id}));
    EXPECT_EQ(groupUpdates[1].at("zns"), Json::array({1, id}));
    EXPECT_EQ(storage->getGeofenceGroupSync(account, south.id)->geofenceIDs, (std::vector<std::int64_t>{1, id}));
}

TEST_F(GeofenceServicesTest, AGroupThatFailsLeavesTheSavedZoneReportedOnceWithThatError)
{
    const auto north = makeGroup("North", {});
    const auto south = makeGroup("South", {});
    storeAccount();
    sim.addFault({"resource/update_zones_group", sim::Fault::Kind::error, 0, 500, 7, 1});

    makeInteractor()->createGeofence(gate("Yard"), {north, south});
    ASSERT_TRUE(until([&] { return outcomes->count() == 1; }));
    main->pumpFor(300ms);
    ASSERT_EQ(outcomes->count(), 1u);
    ASSERT_EQ(outcomes->saved.size(), 1u);
    ASSERT_TRUE(outcomes->groupErrors[0]);
    EXPECT_EQ(outcomes->groupErrors[0]->request->underlying, ReplyError(TolvarJsonError::accessDenied));
    const auto id = outcomes->saved[0].id;
    EXPECT_TRUE(storedZone(id));
    // Only the group whose update the server took is stored with the zone.
    EXPECT_TRUE(storage->getGeofenceGroupSync(account, north.id)->geofenceIDs.empty());
    EXPECT_EQ(storage->getGeofenceGroupSync(account, south.id)->geofenceIDs, std::vector<std::int64_t>{id});
}

TEST_F(GeofenceServicesTest, ACreateReplyHeldPastItsDeadlineFailsOnceAndNothingFollows)
{
    sim.addFault({"resource/update_zone", sim::Fault::Kind::slow, 4000, 500, 5, 1});
    makeInteractor()->createGeofence(gate("Late"), {});
    ASSERT_TRUE(until([&] { return outcomes->count() == 1; }, 6s));
    ASSERT_EQ(outcomes->failed.size(), 1u);
    EXPECT_EQ(outcomes->failed[0].kind, GeofenceServiceError::Kind::timedOut);
    // The late reply arrives about a second later and changes nothing.
    main->pumpFor(1500ms);
    EXPECT_EQ(outcomes->count(), 1u);
    EXPECT_TRUE(calls("resource/get_zone_data").empty());
}

TEST_F(GeofenceServicesTest, AnUpdateKeepsWhatTheEditorDoesNotTouchAndMovesOnlyChangedGroups)
{
    // Zone 3 of the simulated account is a polygon, zone 1 a circle.
    const auto holds = makeGroup("Holds it", {3});
    const auto twice = makeGroup("Twice", {3, 5, 3});
    const auto lacks = makeGroup("Lacks it", {5});
    storeAccount();
    const auto before = answer<ZoneDataResult>([&](auto done) { return requests->zoneData(3, account, done); }).value();
    sim.clearRequests();

    struct Case {
        std::int64_t zoneId;
        GeofenceType type;
        std::optional<std::string> description;
        std::optional<ZoneCircle> circle;
    };
    const std::vector<Case> cases = {
        {3, GeofenceType::polygon, std::nullopt, std::nullopt},
        {1, GeofenceType::circle, "", ZoneCircle{10.2, 51.3, 400}},
    };
    auto interactor = makeInteractor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoneId);
        sim.clearRequests();
        ZoneChange change{c.zoneId, account, "Renamed", c.description, 0x8083C886, 1, 16, c.type, c.circle};
        const auto count = outcomes->count();
        if (c.zoneId == 3)
            interactor->updateGeofence(change, {holds, lacks}, {twice});
        else
            interactor->updateGeofence(change, {}, {});
        ASSERT_TRUE(until([&] { return outcomes->count() == count + 1; }));
        ASSERT_EQ(outcomes->saved.size(), count + 1);
        EXPECT_EQ(outcomes->saved.back().name, "Renamed");

        const auto updates = calls("resource/update_zone");
        ASSERT_EQ(updates.size(), 1u);
        const Json& sent = updates[0];
        EXPECT_EQ(sent.at("itemId"), account);
        EXPECT_EQ(sent.at("oldItemId"), account);
        EXPECT_EQ(sent.at("id"), c.zoneId);
        EXPECT_EQ(sent.at("oldZoneId"), c.zoneId);
        EXPECT_EQ(sent.at("callMode"), "update");
        EXPECT_EQ(sent.at("t"), static_cast<int>(c.type));
        EXPECT_EQ(sent.at("min"), 1);
        EXPECT_EQ(sent.at("max"), 16);
        EXPECT_TRUE(sent.contains("ar")) << "the zone's other data goes back as it was";
        EXPECT_EQ(storedZone(c.zoneId).value().at("n"), "Renamed");
        if (c.circle) {
            EXPECT_EQ(sent.at("d"), "");
            EXPECT_EQ(sent.at("p"), Json::parse(R"([{"x": 10.2, "y": 51.3, "r": 400}])"));
            EXPECT_EQ(sent.at("w"), 400);
            continue;
        }
        EXPECT_FALSE(sent.contains("d")) << "an absent description is left out, though the zone has one";
        EXPECT_EQ(sent.at("p"), before.at("p"));
        EXPECT_EQ(sent.contains("w"), before.contains("w"));
        // Joining leaves the group that holds the zone alone; leaving takes one of two places.
        const auto groupUpdates = calls("resource/update_zones_group");
        ASSERT_EQ(groupUpdates.size(), 2u);
        EXPECT_EQ(groupUpdates[0].at("id"), lacks.id);
        EXPECT_EQ(groupUpdates[0].at("zns"), Json::array({5, 3}));
        EXPECT_EQ(groupUpdates[1].at("id"), twice.id);
        EXPECT_EQ(groupUpdates[1].at("zns"), Json::array({5, 3}));
        EXPECT_EQ(storage->getGeofenceGroupSync(account, twice.id)->geofenceIDs, (std::vector<std::int64_t>{5, 3}));
    }
}

TEST_F(GeofenceServicesTest, ARefusedOrUnreadableUpdateIsAFailureOnly)
{
    auto interactor = makeInteractor();
    const ZoneChange change{2, account, "Refused", std::nullopt, 0x8083C886, 0, 18, GeofenceType::circle, std::nullopt};

    sim.addFault({"resource/update_zone", sim::Fault::Kind::error, 0, 500, 7, 1});
    interactor->updateGeofence(change, {}, {});
    ASSERT_TRUE(until([&] { return outcomes->count() == 1; }));
    ASSERT_EQ(outcomes->failed.size(), 1u);
    EXPECT_EQ(outcomes->failed[0].request->underlying, ReplyError(TolvarJsonError::accessDenied));
    EXPECT_NE(storedZone(2).value().at("n"), "Refused") << "the read-back of the unchanged zone is not stored";

    // Without the zone's current data nothing is sent.
    sim.clearRequests();
    sim.addFault({"resource/get_zone_data", sim::Fault::Kind::error, 0, 500, 5, 1});
    interactor->updateGeofence(change, {}, {});
    ASSERT_TRUE(until([&] { return outcomes->count() == 2; }));
    ASSERT_EQ(outcomes->failed.size(), 2u);
    EXPECT_EQ(outcomes->failed[1].request->underlying, ReplyError(TolvarJsonError::errorPerformingRequest));
    EXPECT_TRUE(calls("resource/update_zone").empty());

    // Nor without a signed-in user.
    AddGeofenceDependencies signedOut;
    signedOut.requests = requests;
    signedOut.sessionUser = [] { return std::optional<User>(); };
    signedOut.geocoder = [] { return GeocoderSettings{}; };
    auto nobody = AddGeofenceInteractor::make(signedOut);
    nobody->setOutput(outcomes);
    nobody->createGeofence(gate("x"), {});
    nobody->updateGeofence(change, {}, {});
    ASSERT_TRUE(until([&] { return outcomes->count() == 4; }));
    EXPECT_EQ(outcomes->failed[2].kind, GeofenceServiceError::Kind::notSignedIn);
    EXPECT_EQ(outcomes->failed[3].kind, GeofenceServiceError::Kind::notSignedIn);
    EXPECT_TRUE(calls("resource/update_zone").empty());
}

TEST_F(GeofenceServicesTest, VisibilityShowsAtOnceAndTheServerGetsEveryChange)
{
    setServerProperty("znsvlist", R"({"e": {"1000_1": 1, "1000_2": 2, "1000_3": 3, "1000_4": 0, "1000_7": 2},
                                      "m": 1, "x": "kept"})");
    signIn();
    auto visibility = makeVisibility();
    std::vector<std::optional<GeofenceServiceError>> completions;
    const auto done = [&](const auto& error) { completions.push_back(error); };

    visibility->setGeofenceVisible(zone(5), true, done);  // absent: 3
    visibility->setGeofenceVisible(zone(2), true, done);  // 2: 3
    visibility->setGeofenceVisible(zone(4), true, done);  // 0: 1
    visibility->setGeofenceVisible(zone(1), false, done); // 1: removed
    visibility->setGeofenceVisible(zone(3), false, done); // 3: 2
    visibility->setGeofenceVisible(zone(7), false, done); // 2: stays
    visibility->setGroupVisible({zone(6), zone(1)}, true, done);
    EXPECT_TRUE(visibility->isGeofenceVisible(zone(5)));
    EXPECT_FALSE(visibility->isGeofenceVisible(zone(3)));
    EXPECT_TRUE(visibility->isGroupVisible(zone(3)));
    EXPECT_TRUE(visibility->isGroupVisible(zone(6)));

    ASSERT_TRUE(until([&] { return completions.size() == 7; }));
    for (const auto& error : completions)
        EXPECT_FALSE(error);
    const auto writes = calls("item/update_custom_property");
    EXPECT_EQ(writes.size(), 2u) << "the first change goes at once, the others wait for it and go together";
    EXPECT_EQ(Json::parse(serverList()), Json::parse(R"({"e": {"1000_2": 3, "1000_3": 2, "1000_4": 1, "1000_5": 3,
                                                             "1000_6": 2, "1000_7": 2, "1000_1": 2},
                                                       "m": 1, "x": "kept"})"));
    // The session's user follows through the store.
    EXPECT_TRUE(eventually([&] { return session->user()->customProps["znsvlist"] == serverList(); }));
}

TEST_F(GeofenceServicesTest, TwoTogglesWhileTheFirstIsWrittenBothReachTheServer)
{
    auto visibility = makeVisibility();
    sim.addFault({"item/update_custom_property", sim::Fault::Kind::slow, 1500, 500, 5, 1});
    int completed = 0;
    visibility->setGeofenceVisible(zone(1), true, [&](const auto& error) { completed += !error; });
    // The second toggle comes while the server holds the first write. The server's log is
    // looked at every few milliseconds: nothing reaches the main queue until the reply.
    ASSERT_TRUE(eventually([&] {
        main->pump();
        return calls("item/update_custom_property").size() == 1;
    }));
    EXPECT_EQ(completed, 0);
    visibility->setGeofenceVisible(zone(2), true, [&](const auto& error) { completed += !error; });
    ASSERT_TRUE(until([&] { return completed == 2; }));
    EXPECT_EQ(Json::parse(serverList()).at("e"), Json::parse(R"({"1000_1": 3, "1000_2": 3})"));
    EXPECT_TRUE(visibility->isGeofenceVisible(zone(1)));
    EXPECT_TRUE(visibility->isGeofenceVisible(zone(2)));
}

TEST_F(GeofenceServicesTest, ASessionUserBehindTheStoredListsNeverShowsAnOlderOne)
{
    // The session's copy of the user follows the store a while behind the writes; here it
    // moves only when the test moves it.
    const auto copyWith = [this](const std::optional<std::string>& list) {
        auto user = User::fromJson(signInReply.at("user")).value();
        user.customProps.erase("znsvlist");
        if (list)
            user.customProps["znsvlist"] = *list;
        return user;
    };
    std::optional<User> copy = copyWith(std::nullopt);
    auto visibility = makeVisibility([&] { return copy; });
    int completed = 0;
    const auto done = [&](const auto& error) { completed += !error; };
    const auto shown = [&] {
        std::vector<std::int64_t> zones;
        for (std::int64_t id = 1; id <= 4; ++id)
            if (visibility->isGeofenceVisible(zone(id)))
                zones.push_back(id);
        return zones;
    };
    visibility->setGeofenceVisible(zone(1), true, done);
    visibility->setGeofenceVisible(zone(2), true, done);
    ASSERT_TRUE(until([&] { return completed == 2; }));
    auto writes = calls("item/update_custom_property");
    ASSERT_EQ(writes.size(), 2u);
    const auto first = writes[0].at("value").get<std::string>();
    EXPECT_EQ(shown(), (std::vector<std::int64_t>{1, 2})) << "the copy shows neither write yet";

    copy = copyWith(first);
    EXPECT_EQ(shown(), (std::vector<std::int64_t>{1, 2})) << "the copy shows the first write only";
    // A change made meanwhile builds on the latest stored list, not on the copy's.
    visibility->setGeofenceVisible(zone(3), true, done);
    ASSERT_TRUE(until([&] { return completed == 3; }));
    writes = calls("item/update_custom_property");
    ASSERT_EQ(writes.size(), 3u);
    const auto latest = writes[2].at("value").get<std::string>();
    EXPECT_EQ(Json::parse(latest).at("e"), Json::parse(R"({"1000_1": 3, "1000_2": 3, "1000_3": 3})"));

    copy = copyWith(latest);
    EXPECT_EQ(shown(), (std::vector<std::int64_t>{1, 2, 3})) << "caught up";
    // Once caught up, a list written elsewhere is the user's.
    copy = copyWith(R"({"e": {"1000_4": 1}})");
    EXPECT_EQ(shown(), (std::vector<std::int64_t>{4}));
    copy = copyWith(first);
    EXPECT_EQ(shown(), (std::vector<std::int64_t>{1})) << "an earlier list written again elsewhere";
}

TEST_F(GeofenceServicesTest, ARefusedWriteLeavesTheUserWithTheServersList)
{
    setServerProperty("znsvlist", R"({"e": {"1000_1": 1}})");
    signIn();
    const auto serverText = session->user()->customProps["znsvlist"];
    auto visibility = makeVisibility();
    sim.addFault({"item/update_custom_property", sim::Fault::Kind::error, 0, 500, 7, 1});
    std::vector<std::optional<GeofenceServiceError>> completions;
    visibility->setGeofenceVisible(zone(1), false, [&](const auto& error) { completions.push_back(error); });
    visibility->setGeofenceVisible(zone(2), true, [&](const auto& error) { completions.push_back(error); });
    EXPECT_FALSE(visibility->isGeofenceVisible(zone(1)));
    EXPECT_TRUE(visibility->isGeofenceVisible(zone(2)));

    ASSERT_TRUE(until([&] { return completions.size() == 2; }));
    for (const auto& error : completions) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->request->underlying, ReplyError(TolvarJsonError::accessDenied));
    }
    EXPECT_EQ(calls("item/update_custom_property").size(), 1u) << "the change made over the refused list goes with it";
    EXPECT_TRUE(visibility->isGeofenceVisible(zone(1)));
    EXPECT_FALSE(visibility->isGeofenceVisible(zone(2)));
    EXPECT_EQ(session->user()->customProps["znsvlist"], serverText);
    // Read after every write asked so far: nothing refused reaches the stored user.
    std::optional<User> stored;
    std::atomic<bool> read = false;
    storage->getUser(sim::FleetModel::userId, [&](std::optional<User> user) {
        stored = std::move(user);
        read = true;
    });
    ASSERT_TRUE(eventually([&] { return read.load(); }));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->customProps["znsvlist"], serverText);

    // Without a user nothing is sent.
    sim.clearRequests();
    auto signedOut = makeVisibility([] { return std::optional<User>(); });
    std::optional<GeofenceServiceError> refused;
    signedOut->setMode(0, [&](const auto& error) { refused = error; });
    ASSERT_TRUE(until([&] { return refused.has_value(); }));
    EXPECT_EQ(refused->kind, GeofenceServiceError::Kind::notSignedIn);
    EXPECT_TRUE(calls("item/update_custom_property").empty());
}

TEST_F(GeofenceServicesTest, ZoneAndGroupCallsAnswerOnTheMainQueue)
{
    const auto source = answer<ZoneDataResult>([&](auto done) { return requests->zoneData(3, account, done); }).value();
    const auto copy = answer<GeofenceResult>(
        [&](auto done) { return requests->copyZone(3, account, std::string("Zone 03 copy"), source, done); });
    ASSERT_TRUE(copy.isSuccess());
    EXPECT_EQ(copy.value().name, "Zone 03 copy");
    EXPECT_EQ(copy.value().points, Geofence::fromJson(source)->points);

    const auto described = answer<GeofenceResult>(
        [&](auto done) { return requests->updateZoneDescription(source, 3, account, "<b>Gate</b> &amp; yard", done); });
    ASSERT_TRUE(described.isSuccess());
    EXPECT_EQ(described.value().description, "<b>Gate</b> &amp; yard");

    const auto both = answer<std::vector<Geofence>>([&](auto done) {
        return requests->zoneGeofences({{account, {1, 2}}, {555, {1}}}, done);
    });
    EXPECT_EQ(both.size(), 2u) << "a resource whose call failed adds nothing";

    using Deleted = std::optional<NetworkServiceError>;
    EXPECT_FALSE(answer<Deleted>([&](auto done) { return requests->deleteZone(account, copy.value().id, done); }));
    EXPECT_TRUE(answer<Deleted>([&](auto done) { return requests->deleteZone(account, copy.value().id, done); }));

    auto group = makeGroup("East", {1});
    const auto updated = answer<GeofenceGroupResult>([&](auto done) {
        return requests->updateZonesGroup(group, std::nullopt, std::string("by the river"), std::nullopt, done);
    });
    ASSERT_TRUE(updated.isSuccess());
    EXPECT_EQ(updated.value().description, "by the river");
    EXPECT_EQ(updated.value().geofenceIDs, std::vector<std::int64_t>{1});
    sim.addFault({"resource/update_zones_group", sim::Fault::Kind::error, 0, 500, 7, 1});
    const auto refused = answer<Deleted>([&](auto done) { return requests->deleteZonesGroup(group, done); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->underlying, ReplyError(TolvarJsonError::accessDenied));
    EXPECT_FALSE(answer<Deleted>([&](auto done) { return requests->deleteZonesGroup(group, done); }));
}

TEST_F(GeofenceServicesTest, AccountDataComesLaterOnTheMainQueueAndAnErrorIsAnError)
{
    std::optional<AccountDataResult> received;
    getAccountData(*actions, 2, main, [&](const AccountDataResult& result) { received = result; })->execute();
    ASSERT_TRUE(eventually([&] { return !sim.requests("core/get_account_data").empty(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(received) << "only the main queue runs the completion";
    ASSERT_TRUE(until([&] { return received.has_value(); }));
    ASSERT_TRUE(received->isSuccess());
    EXPECT_TRUE(received->value().isEnabled);
    EXPECT_EQ(received->value().plan, "Fleet simulation");

    received.reset();
    sim.addFault({"core/get_account_data", sim::Fault::Kind::error, 0, 500, 7, 1});
    auto action = getAccountData(*actions, 2, main, [&](const AccountDataResult& result) { received = result; });
    action->execute();
    ASSERT_TRUE(until([&] { return received.has_value(); }));
    ASSERT_FALSE(received->isSuccess());
    EXPECT_EQ(received->error().underlying, ReplyError(TolvarJsonError::accessDenied));
}
