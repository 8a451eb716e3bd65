/*
 * Runs the units and groups edit managers directly, without presenter or interactor, against a
 * real store and a scripted loopback server. Loads are checked by the search requests they send,
 * by what reaches the store and by what an observation then delivers; saves by the property writes
 * in their batches and by the stored user afterwards. The two are waited for differently: a load's
 * completion is awaited by blocking, while a save's completion comes on the main queue, which the
 * test has to pump. Which properties a save writes depends on the session user, which tests
 * replace between saves.
 */
#include "UnitsTestSupport.hpp"

#include "Units/EditList/ItemsManager.hpp"

#include "AppTexts.hpp"

namespace fleet {
namespace {

using test::Received;
using test::ScriptedReply;

// Three copies of user 7 matter here and are set separately: saves compare with sessionUser,
// confirmed writes go to the user in the store, and savedItemIds reads the user given to
// monitoring. A test has to prepare the one its call reads.
class EditManagersTest : public test::UnitsFixture {
protected:
    EditManagersTest() : saver(std::make_shared<MonitoredListSaver>(actions, storage, main)) {}

    ItemsManagerDependencies dependencies()
    {
        // The closure reads sessionUser at the time of the call, so a test can change or clear the
        // user after the manager was built.
        return {actions, storage, lists, saver, [this] { return sessionUser; }};
    }

    // Runs a load and waits for its completion.
    std::optional<EditListError> load(const std::function<void(ItemsLoadCompletion)>& run)
    {
        Received<std::optional<EditListError>> done;
        run([&](const std::optional<EditListError>& error) { done.add(error); });
        // Blocks without pumping the main queue, so a load whose completion was posted there would
        // never be seen and would fail the count below.
        auto values = done.waitFor(1);
        EXPECT_EQ(values.size(), 1u);
        // No completion also returns nullopt, which looks like success to the caller; the
        // expectation above has recorded the failure by then.
        return values.empty() ? std::nullopt : values[0];
    }
    // Runs a save and pumps the main queue until its completion, which must come there.
    std::optional<EditListError> save(const std::function<void(ListSaveCompletion)>& run)
    {
        std::vector<std::optional<EditListError>> results;
        run([&](const std::optional<EditListError>& error) {
            EXPECT_TRUE(main->isCurrent());
            results.push_back(error);
        });
        // The completion runs inside this pumping, on the test's own thread, so the results need
        // no lock.
        EXPECT_TRUE(main->pumpUntil([&] { return !results.empty(); }, std::chrono::seconds(5)));
        return results.empty() ? std::nullopt : results[0];
    }
    // Echoes the name and value of the write, so the value that reaches the store after a save is
    // the one that was sent.
    static Json propertyReply(const Json& params) { return {{"n", params.at("name")}, {"v", params.at("value")}}; }
    // Answers every write of a batch with the property it wrote.
    void confirmWrites()
    {
        server.setFallback([](const test::RecordedRequest& request) {
            // One reply for each call, in the order of the calls, as a batch's answers are matched
            // to its writes by position.
            Json replies = Json::array();
            for (const auto& call : request.params.at("params"))
                replies.push_back(propertyReply(call.at("params")));
            return ScriptedReply::json(replies);
        });
    }
    // The writes of the batches sent so far: name → value.
    std::vector<std::map<std::string, std::string>> writtenBatches() const
    {
        std::vector<std::map<std::string, std::string>> batches;
        for (const auto& request : server.requests("core/batch")) {
            std::map<std::string, std::string> written;
            for (const auto& call : request.params.at("params")) {
                // Accepts nothing but property writes on item 7, so this helper suits only tests
                // in which no other batches are sent.
                EXPECT_EQ(call.at("svc"), "item/update_custom_property");
                EXPECT_EQ(call.at("params").at("itemId"), 7);
                // A map forgets the order of the writes within a batch, so the tests fix which
                // properties are written and not which comes first.
                written[call.at("params").at("name")] = call.at("params").at("value");
            }
            EXPECT_EQ(request.params.at("flags"), 0);
            batches.push_back(written);
        }
        return batches;
    }

    std::shared_ptr<MonitoredListSaver> saver;
    // Starts with the own list in force, so a save of that list has no switch to write unless the
    // test sets another user.
    std::optional<User> sessionUser = test::userWith(7, {{"m_mm", "0"}});
};

TEST_F(EditManagersTest, LoadsSendTheExactSearchParams)
{
    server.script("core/search_items", {ScriptedReply::json({{"items", Json::array()}})});
    UnitsEditManager units(dependencies());
    GroupsEditManager groups(dependencies());
    EXPECT_EQ(load([&](auto done) { units.loadItems(done); }), std::nullopt);
    EXPECT_EQ(load([&](auto done) { groups.loadItems(done); }), std::nullopt);
    EXPECT_EQ(load([&](auto done) { units.loadExtendedItems(done); }), std::nullopt);
    EXPECT_EQ(load([&](auto done) { groups.loadExtendedItems(done); }), std::nullopt);
    // Each load above was waited for before the next began, so the requests stand in the order of
    // the calls: units, groups, extended units, extended groups.
    const auto requests = server.requests("core/search_items");
    ASSERT_EQ(requests.size(), 4u);
    // Compares the whole parameters, so an added, missing or renamed field fails as well as a
    // changed value.
    EXPECT_EQ(requests[0].params,
              Json::parse(R"({"spec":{"itemsType":"avl_unit","propName":"sys_name","propValueMask":"*",
        "sortType":"sys_name"},"force":1,"flags":4194321,"from":0,"to":0})"));
    EXPECT_EQ(requests[1].params,
              Json::parse(R"({"spec":{"itemsType":"avl_unit_group","propName":"sys_name","propValueMask":"*",
        "sortType":"sys_name"},"force":1,"flags":17,"from":0,"to":0})"));
    EXPECT_EQ(requests[2].params, Json::parse(R"({"spec":{"itemsType":"avl_unit","propName":"whvm","propType":"",
        "propValueMask":"!null","sortType":"","or_logic":1},"force":1,"flags":4194579,"from":0,"to":0})"));
    EXPECT_EQ(requests[3].params["flags"], 23);
    EXPECT_EQ(requests[0].query.at("sid"), "sid-units");
}

TEST_F(EditManagersTest, LoadedItemsLandInTheStoreAndTheObservationGivesNamesThenModifiedOnly)
{
    auto units = std::make_shared<UnitsEditManager>(dependencies());
    Received<std::pair<std::vector<EditInfo>, bool>> seen;
    units->observeStoredItems([&](std::vector<EditInfo> items, bool isUpdate) {
        seen.add({std::move(items), isUpdate});
    });
    // The first, empty delivery has to be in before the load starts. Otherwise the loaded units
    // could already be part of it, and the update expected next would not come.
    auto values = seen.waitFor(1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_TRUE(values[0].first.empty());

    server.script("core/search_items",
                  {ScriptedReply::json(Json::parse(
                      R"({"items":[{"id":5,"nm":"Truck 10","cls":1},{"id":9,"nm":"truck 2","cls":1},
                                               {"id":4,"nm":"Truck 2","cls":1},{"nm":"no id"}]})"))});
    EXPECT_EQ(load([&](auto done) { units->loadItems(done); }), std::nullopt);
    // Items new to the store are no modifications of the running observation.
    values = seen.waitFor(2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(values[1].second);
    EXPECT_TRUE(values[1].first.empty());

    // A new observation lists them in name order.
    Received<std::pair<std::vector<EditInfo>, bool>> fresh;
    units->observeStoredItems([&](std::vector<EditInfo> items, bool isUpdate) {
        fresh.add({std::move(items), isUpdate});
    });
    auto listed = fresh.waitFor(1);
    ASSERT_EQ(listed.size(), 1u);
    // The server sent 5, 9, 4. Case is ignored and numbers compare as numbers, so both "truck 2"
    // units, 4 and 9, come before "Truck 10", unit 5. The entry without an id is left out.
    EXPECT_EQ(test::idsOf(listed[0].first), (std::vector<std::int64_t>{4, 9, 5}));
    EXPECT_FALSE(listed[0].second);

    // Only the renamed unit is expected in the update, not the whole list of three.
    storeItems({{9, Json{{"nm", "Truck 9"}}}});
    listed = fresh.waitFor(2);
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_EQ(listed[1].first.size(), 1u);
    EXPECT_EQ(listed[1].first[0].name, "Truck 9");
    EXPECT_TRUE(listed[1].second);
    // The first observation was replaced: it heard nothing of the rename.
    test::drain(*DataStorage::resultThread());
    EXPECT_EQ(seen.values().size(), 2u);
}

// The first case sends a unit along with the error, so the last check has something to catch: unit
// 3 must not be in the store. An error code in a JSON answer counts as a server error, while a
// dropped connection or an HTTP 502 page counts as a network error.
TEST_F(EditManagersTest, AFailedLoadReportsItsErrorAndWritesNothing)
{
    UnitsEditManager units(dependencies());
    struct Case {
        ScriptedReply reply;
        EditListError::Kind kind;
    };
    const std::vector<Case> cases{
        {ScriptedReply::json({{"error", 7}, {"items", Json::parse(R"([{"id":3,"nm":"x","cls":1}])")}}),
         EditListError::Kind::server},
        {ScriptedReply::dropped(), EditListError::Kind::network},
        {ScriptedReply::text("<html>busy</html>", 502), EditListError::Kind::network},
    };
    for (const auto& c : cases) {
        server.script("core/search_items", {c.reply});
        auto error = load([&](auto done) { units.loadItems(done); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
    }
    EXPECT_FALSE(storage->getUnitSync(3));
}

TEST_F(EditManagersTest, SavingWritesTheSwitchAndTheOwnListTexts)
{
    confirmWrites();
    UnitsEditManager units(dependencies());
    GroupsEditManager groups(dependencies());
    storeItems({{7, Json{{"nm", "operator"}, {"cls", 2}, {"prp", {{"m_mm", "0"}}}}},
                group(10, "North", {3, 1}),
                group(20, "South")});

    // An empty own list is written as the two brackets; the switch already says "0".
    EXPECT_EQ(save([&](auto done) { units.saveMonitoredItems(true, {}, done); }), std::nullopt);
    // Only the session user changes, the stored one still says "0". That the switch is written in
    // both later batches shows that the session user decides.
    sessionUser = test::userWith(7, {{"m_mm", "1"}});
    EXPECT_EQ(save([&](auto done) { units.saveMonitoredItems(true, {5, 1, 2}, done); }), std::nullopt);
    // Groups: the stored members of the stored groups among the ids.
    EXPECT_EQ(save([&](auto done) { groups.saveMonitoredItems(true, {20, 10, 99}, done); }), std::nullopt);

    const auto batches = writtenBatches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0], (std::map<std::string, std::string>{{"m_monu", "[]"}}));
    // The ids keep the order they were given in, 5, 1, 2, and are not sorted.
    EXPECT_EQ(batches[1], (std::map<std::string, std::string>{{"m_mm", "0"}, {"m_monu", "[5,1,2]"}}));
    // Asked for 20, 10 and 99: group 99 is not in the store and is dropped, group 20 has no
    // members and is written with an empty list, and 10 keeps its members in stored order.
    EXPECT_EQ(batches[2], (std::map<std::string, std::string>{{"m_mm", "0"}, {"m_mongr", R"({"10":[3,1],"20":[]})"}}));
    // The confirmed values reach the stored user.
    Received<std::optional<User>> read;
    storage->getUser(7, [&](std::optional<User> user) { read.add(std::move(user)); });
    auto users = read.waitFor(1);
    ASSERT_TRUE(users.size() == 1 && users[0]);
    EXPECT_EQ(users[0]->customProps.at("m_mongr"), R"({"10":[3,1],"20":[]})");
}

// With m_mm at "1", saving the hosting list changes nothing: ids 1 and 2 are ignored and the save
// still succeeds. Without a user even an own list fails, and both completions come on the main
// queue although no request was made.
TEST_F(EditManagersTest, NothingToWriteSendsNothingAndNoUserFailsBeforeSending)
{
    confirmWrites();
    UnitsEditManager units(dependencies());
    sessionUser = test::userWith(7, {{"m_mm", "1"}});
    EXPECT_EQ(save([&](auto done) { units.saveMonitoredItems(false, {1, 2}, done); }), std::nullopt);
    sessionUser.reset();
    auto error = save([&](auto done) { units.saveMonitoredItems(true, {1}, done); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, EditListError::Kind::notSignedIn);
    EXPECT_TRUE(server.requests().empty());
}

// The save fails with what the write met, in the user's words: the server's code of the call
// that failed, the server's HTTP error, or the connection lost on the way.
TEST_F(EditManagersTest, AWriteTheServerRefusesFailsTheSaveAndLeavesTheStoredUser)
{
    storeItems({{7, Json{{"nm", "operator"}, {"cls", 2}, {"prp", {{"m_monu", "[4]"}}}}}});
    UnitsEditManager units(dependencies());
    // Without any properties both the switch and the list are due, so the batch has two calls. The
    // first case answers them one by one: the switch is confirmed, the list refused.
    sessionUser = test::userWith(7, {});
    const Localization texts = test::appTexts();
    struct Case {
        ScriptedReply reply;
        EditListError::Kind kind;
        std::string message;
    };
    const std::vector<Case> cases = {
        {ScriptedReply::json(Json::parse(R"([{"n":"m_mm","v":"0"},{"error":7}])")), EditListError::Kind::server,
         "Access denied"},
        {ScriptedReply::text("busy", 500), EditListError::Kind::network,
         "The server answered with an error (HTTP 500)"},
        {ScriptedReply::dropped(), EditListError::Kind::network,
         "The connection to the server broke before its answer arrived"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        server.script("core/batch", {c.reply});
        auto error = save([&](auto done) { units.saveMonitoredItems(true, {1}, done); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
        EXPECT_EQ(error->localizedDescription(texts), c.message);
    }
    Received<std::optional<User>> read;
    storage->getUser(7, [&](std::optional<User> user) { read.add(std::move(user)); });
    auto users = read.waitFor(1);
    ASSERT_TRUE(users.size() == 1 && users[0]);
    EXPECT_EQ(users[0]->customProps.at("m_monu"), "[4]");
    // The first case confirmed m_mm and refused only the list, yet the switch is not stored
    // either: one refused call keeps the whole batch out of the store.
    EXPECT_EQ(users[0]->customProps.count("m_mm"), 0u);
}

TEST_F(EditManagersTest, SavedIdsComeFromMonitoringsUser)
{
    UnitsEditManager units(dependencies());
    GroupsEditManager groups(dependencies());
    // Monitoring has no user yet, which gives an empty list and not an error.
    EXPECT_TRUE(units.savedItemIds(true).empty());
    monitor(test::userWith(
                7, {{"m_monu", R"([7,"8","x"])"}, {"monu", "[3]"}, {"m_mongr", R"({"12":[1],"0":[2],"ab":[3]})"}}),
            {});
    // Ids are accepted as numbers or as numeric text, so 7 and "8" are kept and "x" is skipped
    // without losing the rest.
    EXPECT_EQ(units.savedItemIds(true), (std::vector<std::int64_t>{7, 8}));
    EXPECT_EQ(units.savedItemIds(false), (std::vector<std::int64_t>{3}));
    // Groups are saved as an object whose keys are the group ids. "12" is taken; "0" and "ab" are
    // not valid ids and are left out.
    EXPECT_EQ(groups.savedItemIds(true), (std::vector<std::int64_t>{12}));
    EXPECT_TRUE(groups.savedItemIds(false).empty());
}

} // namespace
} // namespace fleet
