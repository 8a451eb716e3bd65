// The geofences tab's lists and the tab's logic over a signed-in session of the simulated server:
// real HTTP, the real store and the real visibility service; the screens are recorded.
#include "GeofenceSessionFixture.hpp"

#include "AppTexts.hpp"
#include "Geofences/GeofenceListPresenter.hpp"
#include "Geofences/GeofencesGroupsPresenter.hpp"
#include "Geofences/GeofencesPresenter.hpp"
#include "Network/ItemUpdate.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

// Runs the presenters of the geofences list, the groups list and the tab, and checks what they
// draw, store and send. Recorders stand in for the views, the router, the map and the tab, and
// count redraws, so a test can tell one redraw from two. GeofenceListsTest wires interactor,
// presenter and recorders together, and GeofenceTabTest adds the tab's presenter on the same
// session and store. Results arrive through the main queue, which the tests must pump: until or
// waitFor for what should come, then settle for what should not.
class RecordingList final : public GeofencesViewInput {
public:
    void reload(GeofenceRows shown, std::optional<std::size_t> index) override
    {
        rows = std::move(shown);
        selected = index;
        ++reloads;
    }
    // Moves the selection without touching the reload count, so the tests' redraw counts cover
    // whole reloads and not selections.
    void selectRow(std::size_t index, bool) override { selected = index; }
    void showEmpty(bool value) override { empty = value; }
    void setBottomInset(double, bool) override {}
    void showError(const std::string& message) override { errors.push_back(message); }
    void showLoading() override { loading = true; }
    void hideLoading() override { loading = false; }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (std::size_t i = 0; i < rows.size(); ++i)
            found.push_back(rows.geofence(i).name);
        return found;
    }
    // Gives the first row with that name. The index holds until the next reload, so the tests look
    // a row up again after a change. Those that dereference the result at once rely on the zone
    // being listed already.
    std::optional<std::size_t> row(const std::string& name) const
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows.geofence(i).name == name)
                return i;
        return std::nullopt;
    }

    GeofenceRows rows;
    std::optional<std::size_t> selected;
    bool empty = false;
    bool loading = false;
    int reloads = 0;
    std::vector<std::string> errors;
};

class RecordingGroups final : public GeofencesGroupsViewInput {
public:
    void update(const std::vector<GeofencesGroupViewModel>& shown) override
    {
        groups = shown;
        ++updates;
    }
    // Replaces one section in place and leaves the update count alone. The section must lie within
    // the groups of the last update, as the index is not checked.
    void reloadGroup(std::size_t section, const GeofencesGroupViewModel& group) override { groups[section] = group; }
    void showEmpty(bool value) override { empty = value; }
    void setBottomInset(double, bool) override {}
    void showError(const std::string& message) override { errors.push_back(message); }
    void showLoading() override { loading = true; }
    void hideLoading() override { loading = false; }

    // The pointer leads into the recorded vector and dangles once the next update replaces it, so
    // it is fetched again after a reload or a search.
    const GeofencesGroupViewModel* group(const std::string& name) const
    {
        for (const auto& shown : groups)
            if (shown.group.name == name)
                return &shown;
        return nullptr;
    }

    std::vector<GeofencesGroupViewModel> groups;
    bool empty = false;
    bool loading = false;
    int updates = 0;
    std::vector<std::string> errors;
};

// What the tab hears of its lists, and its map.
class RecordingTab final : public GeofencesModuleOutput, public GeofencesGroupsModuleOutput, public GeofencesMap {
public:
    void didSelectGeofence(const std::optional<Geofence>& geofence) override { selections.push_back(geofence); }
    void didShowGeofences(std::size_t, const std::optional<Geofence>&) override {}
    void didSelectGroup(const GeofencesGroupViewModel&) override {}
    void didSelectGroupedGeofence(const Geofence&) override {}
    void didShowGroups(std::size_t) override {}
    // Bounds are written by std::to_string with six decimals, 10.5 as "10.500000", and the padding
    // is cut to a whole number. Expected texts must be built the same way to match.
    void fitCamera(const Boundary& boundary, double padding) override
    {
        camera.push_back("fit " + std::to_string(boundary.minX) + "," + std::to_string(boundary.maxX) + " by " +
                         std::to_string(static_cast<int>(padding)));
    }
    void showDefaultLocation() override { camera.push_back("default"); }

    std::vector<std::optional<Geofence>> selections;
    std::vector<std::string> camera;
};

class GeofenceListsTest : public GeofenceSessionFixture {
protected:
    GeofenceListsTest() { storeUser(); }

    // The user is read from the session at every call, so a visibility list or mode that changes
    // later is seen without building the list anew. The texts are passed as a plain pointer to a
    // fixture member, which therefore has to outlive the interactors made here.
    GeofencesListDependencies dependencies(Clock::duration copyDeadline = std::chrono::seconds(3))
    {
        GeofencesListDependencies made;
        made.storage = storage;
        made.requests = requests;
        made.visibility = visibility;
        made.sessionUser = [this] { return session->user(); };
        made.texts = &texts;
        made.copyDeadline = copyDeadline;
        return made;
    }
    // The geofences list as the tab builds it, its screen and the tab recorded.
    std::shared_ptr<GeofencesPresenter> makeList(GeofencesRoutes routes = {},
                                                 Clock::duration copyDeadline = std::chrono::seconds(3))
    {
        auto interactor = GeofencesInteractor::make(dependencies(copyDeadline));
        auto presenter =
            std::make_shared<GeofencesPresenter>(interactor, std::move(routes), GeofenceImageAddress{}, nullptr);
        interactor->setOutput(presenter);
        presenter->view = list;
        presenter->moduleOutput = tab;
        // Comes last: the output, the view and the tab have to be in place before loading starts,
        // or the first rows would have nowhere to go.
        presenter->viewIsReady();
        return presenter;
    }
    // Wired in the same order as the geofences list, with viewIsReady last, but without routes and
    // with the default copy deadline.
    std::shared_ptr<GeofencesGroupsPresenter> makeGroups()
    {
        auto interactor = GeofencesGroupsInteractor::make(dependencies());
        auto presenter =
            std::make_shared<GeofencesGroupsPresenter>(interactor, GeofencesRoutes{}, GeofenceImageAddress{});
        interactor->setOutput(presenter);
        presenter->view = groups;
        presenter->moduleOutput = tab;
        presenter->viewIsReady();
        return presenter;
    }
    // A missing zone fails the expectation but does not stop the test; the nameless geofence
    // returned instead keeps the caller from dereferencing an empty optional.
    Geofence stored(std::int64_t zone) const
    {
        auto found = storage->getGeofenceSync(account, zone);
        EXPECT_TRUE(found) << zone;
        return found.value_or(Geofence("", zone, account));
    }
    // The stored copy of the zone without its measurements, as a list that came without them.
    void dropMeasurements(std::int64_t zone)
    {
        Geofence geofence = stored(zone);
        geofence.area.reset();
        geofence.perimeter.reset();
        // Waits until the store has finished, so a list built afterwards reads the zone without
        // its area and perimeter.
        write([&](auto done) { storage->saveGeofences({geofence}, done); });
    }
    void write(const std::function<void(WriteCompletion)>& body)
    {
        // The flag is shared with the completion, so one that arrives after the timeout still
        // writes to live memory, and it is atomic because the store may finish on another thread.
        // The completion's own result is ignored: a failed write ends the wait too.
        auto done = std::make_shared<std::atomic<bool>>(false);
        body([done](bool) { *done = true; });
        // A fatal assertion in a helper leaves the helper, not the test, so the test body goes on
        // after a timeout here.
        ASSERT_TRUE(waitFor([&] { return done->load(); }));
    }
    // Runs the main queue's tasks and looks at the condition every few milliseconds, for
    // conditions that other threads (the store's) make true as well as the main queue.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            // Pumped before the condition is looked at, so the effect of a queued task is seen in
            // the same round.
            main->pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        // One more look after the time is up, for a condition that came true during the last
        // sleep.
        return condition();
    }
    // A second resource whose zone, "Far", the server does not know: it stays without its
    // measurements, asked for at every change of the store.
    void storeFarZone()
    {
        write([&](auto done) {
            storage->applyItemUpdates(
                {ItemUpdate{2000, Json::parse(R"({"nm": "Other", "cls": 3, "uacl": -1, "zl": {"5": {"id": 5,
                    "n": "Far", "t": 3, "c": 2154477814, "min": 0, "max": 19, "p": [{"x": 10, "y": 51, "r": 100}]}}})")}},
                done);
        });
    }
    std::size_t farRequests() const
    {
        std::size_t found = 0;
        // Adds one for each call that names resource 2000, however many zones that call lists.
        for (const auto& call : calls("resource/get_zone_data"))
            found += call.at("itemId") == 2000;
        return found;
    }
    void setStoredList(const std::string& list)
    {
        // Goes straight to the store and not through the visibility service, so to the lists it is
        // a change made elsewhere. The list is itself JSON kept as a string value, hence the text
        // parameter.
        write([&](auto done) { storage->updateItem(sim::FleetModel::userId, {{"znsvlist", list}}, done); });
    }
    // Pumps the main queue for a while, for what should not come.
    void settle(std::chrono::milliseconds time = 400ms) { main->pumpFor(time); }
    std::vector<Json> batchesWith(const std::string& svc) const
    {
        std::vector<Json> found;
        for (const auto& request : sim.requests("core/batch"))
            for (const auto& call : request.params.at("params"))
                if (call.at("svc") == svc) {
                    // One matching call is enough to take the batch, and the break keeps it from
                    // being taken twice. A batch with a call for resource 1000 and one for 2000
                    // counts once here but twice in calls().
                    found.push_back(request.params);
                    break;
                }
        return found;
    }

    Localization texts = appTexts("en");
    std::shared_ptr<GeofenceVisibility> visibility = makeVisibility();
    // makeList hands over whatever recorder is held here at that moment, so a test can put in a
    // fresh one before it builds a second list.
    std::shared_ptr<RecordingList> list = std::make_shared<RecordingList>();
    std::shared_ptr<RecordingGroups> groups = std::make_shared<RecordingGroups>();
    std::shared_ptr<RecordingTab> tab = std::make_shared<RecordingTab>();
};

TEST_F(GeofenceListsTest, ZonesWithoutMeasurementsAreCompletedInOneBatchAndOneThatFailsStaysListed)
{
    // Zones 1 and 2 share resource 1000 and Far is zone 5 of resource 2000, so one call with two
    // ids and one with a single id are expected below.
    dropMeasurements(1);
    dropMeasurements(2);
    storeFarZone();
    sim.clearRequests();
    auto presenter = makeList();
    // Looked at after every task of the main queue: the store's report of the completion's
    // write, which that task sends, has not come yet.
    ASSERT_TRUE(until([&] {
        const auto at = list->row("Zone 01");
        return list->rows.size() == 9 && at && isComplete(list->rows.geofence(*at));
    }));
    // Taken before the store's report of the completed zones can be handled, so a redraw caused by
    // that report would show up in the comparison below.
    const int completed = list->reloads;
    const auto first = Json::parse(R"({"itemId": 1000, "col": [1, 2], "flags": 31})");
    const auto far = Json::parse(R"({"itemId": 2000, "col": [5], "flags": 31})");
    EXPECT_EQ(calls("resource/get_zone_data"), (std::vector<Json>{first, far}));
    EXPECT_EQ(batchesWith("resource/get_zone_data").size(), 1u) << "both resources in one batch";
    ASSERT_TRUE(list->row("Far")) << "the zone whose data did not come stays listed";
    EXPECT_FALSE(isComplete(list->rows.geofence(*list->row("Far"))));
    // The write ends on the store's side, behind what the list already shows, so it has to be
    // waited for.
    EXPECT_TRUE(waitFor([&] { return stored(2).perimeter.has_value(); })) << "the store keeps what came";

    // The store reports that write before a later one. It brings back only what the list holds
    // (the reply gave no image path; the store keeps an empty one): no redraw and no request.
    // A real change is shown, and asks again for the zone that did not come.
    Geofence renamed = stored(3);
    renamed.name = "Zone 03 (west)";
    write([&](auto done) { storage->saveGeofences({renamed}, done); });
    ASSERT_TRUE(until([&] { return list->row("Zone 03 (west)").has_value(); }));
    EXPECT_EQ(list->reloads, completed + 1) << "the rename alone is drawn";
    // Waits for the third call and then settles, so that a fourth would be caught. The third names
    // Far alone: zones 1 and 2 have their measurements by now and are not asked for again.
    ASSERT_TRUE(waitFor([&] { return calls("resource/get_zone_data").size() >= 3; }));
    settle();
    EXPECT_EQ(calls("resource/get_zone_data"), (std::vector<Json>{first, far, far}));
}

TEST_F(GeofenceListsTest, AZoneIsNotAskedForAgainWhileItsDataIsOnItsWay)
{
    dropMeasurements(1);
    sim.clearRequests();
    // Held far longer than the change below takes to be shown, however busy the machine.
    sim.addFault({"resource/get_zone_data", sim::Fault::Kind::slow, 2500, 500, 5, 1});
    auto presenter = makeList();
    // The request must be out before the rename, otherwise the change would not fall into the time
    // the data is on its way.
    ASSERT_TRUE(waitFor([&] { return calls("resource/get_zone_data").size() == 1; }));
    Geofence renamed = stored(3);
    renamed.name = "Zone 03 (west)";
    write([&](auto done) { storage->saveGeofences({renamed}, done); });
    ASSERT_TRUE(until([&] { return list->row("Zone 03 (west)").has_value(); }));
    // Zone 01 is listed while its measurements are still missing, which is why its row can be
    // dereferenced at every look.
    ASSERT_TRUE(until([&] { return isComplete(list->rows.geofence(*list->row("Zone 01"))); }));
    settle();
    // The rename made the list look at its zones again while Zone 01 was still incomplete, yet no
    // second call went out.
    EXPECT_EQ(calls("resource/get_zone_data").size(), 1u);
    EXPECT_TRUE(isComplete(stored(1)));
}

// The list takes a zone from a server reply as the store is given it: the store's report of
// that write, which follows, is the list's own, though the reply had no image path.
TEST_F(GeofenceListsTest, AZoneTheListTakesFromAReplyIsNotTakenAgainFromTheStoresReport)
{
    storeFarZone();
    auto presenter = makeList();
    // Eight zones of the account and Far make nine rows. Far has been asked for once by then, and
    // each case below measures from there.
    ASSERT_TRUE(waitFor([&] { return list->rows.size() == 9 && farRequests() == 1; }));
    settle();
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
        int draws; // of the case itself
    };
    const std::vector<Case> cases = {
        {"a description sent", [&] { presenter->interactor()->updateDescription(stored(1), "North gate"); },
         [&] { return stored(1).description == "North gate"; }, 0},
        {"an editor's save",
         [&] {
             // The editor stores the zone as the server read it back, and the list lists it.
             Geofence saved = stored(4);
             saved.name = "Zone 04 (east)";
             // Drops the image path, so the geofence saved here differs from the stored one in the
             // way a server reply does.
             saved.imagePath.reset();
             storage->saveGeofences({saved});
             presenter->didSaveGeofence(saved);
         },
         // Listed, and selected: a hidden zone chosen is shown.
         [&] { return list->row("Zone 04 (east)").has_value(); }, 2},
    };
    int step = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Both counts are taken before the case acts, so they show what the case and the rename
        // add together.
        const int reloads = list->reloads;
        const std::size_t asked = farRequests();
        test.act();
        // The condition may hold before the list has handled the store's report, so the counts are
        // not compared yet.
        ASSERT_TRUE(waitFor(test.done));
        // A later write is reported after that one: once it is shown, the first was heard.
        Geofence renamed = stored(3);
        // The step gives every case a new name, "Zone 03 (1)" and then "Zone 03 (2)". With the
        // same name twice the second write would change nothing, and the wait would end at once on
        // the old row.
        renamed.name = "Zone 03 (" + std::to_string(++step) + ")";
        write([&](auto done) { storage->saveGeofences({renamed}, done); });
        ASSERT_TRUE(until([&] { return list->row(renamed.name).has_value(); }));
        EXPECT_EQ(list->reloads, reloads + test.draws + 1) << "the rename alone is drawn again";
        ASSERT_TRUE(waitFor([&] { return farRequests() > asked; }));
        settle();
        // Far stays incomplete, so every change the list takes from the store costs one more
        // request for it. A count of asked + 2 would mean that the case's own write was taken as a
        // change.
        EXPECT_EQ(farRequests(), asked + 1) << "the rename alone asks again";
    }
    EXPECT_TRUE(list->errors.empty());
}

TEST_F(GeofenceListsTest, AVisibilityChangeMadeElsewhereRedrawsOnceAndChoosingAHiddenZoneShowsIt)
{
    auto presenter = makeList();
    ASSERT_TRUE(waitFor([&] { return list->rows.size() == 8; }));
    const int before = list->reloads;
    setStoredList(R"({"e": {"1000_1": 1}})");
    ASSERT_TRUE(waitFor([&] { return list->rows.isVisible(*list->row("Zone 01")); }));
    settle();
    EXPECT_EQ(list->reloads, before + 1);
    // Adds the mode and leaves the entry of Zone 01 as it was, so the user's item changes but no
    // row does.
    setStoredList(R"({"m": 0, "e": {"1000_1": 1}})");
    settle();
    EXPECT_EQ(list->reloads, before + 1) << "the flags are as drawn";

    // Choosing a hidden zone shows it at once, with one write; choosing it again writes nothing.
    sim.clearRequests();
    const auto zone2 = *list->row("Zone 02");
    presenter->didSelectGeofence(zone2);
    // Checked without pumping the queue in between: the row is shown before the server has
    // answered.
    EXPECT_TRUE(list->rows.isVisible(zone2));
    EXPECT_EQ(list->selected, zone2);
    presenter->didSelectGeofence(zone2);
    // Taken before the queue runs again, so a redraw on the server's answer or on the store's
    // report would be counted.
    const int shown = list->reloads;
    ASSERT_TRUE(waitFor([&] {
        // The entries are optional until a list is stored, so their presence is checked first. The
        // value 3 has both bits set: bit 0 for the geofences list and bit 1 for the groups list,
        // so the chosen zone is shown in both.
        const auto entries = session->user()->zoneVisibilityEntries();
        return entries && entries->count("1000_2") && entries->at("1000_2") == 3;
    })) << "the server stored it";
    settle();
    EXPECT_EQ(calls("item/update_custom_property").size(), 1u);
    EXPECT_EQ(list->reloads, shown) << "the stored list is the one drawn";
    ASSERT_FALSE(tab->selections.empty());
    EXPECT_EQ(tab->selections.back()->name, "Zone 02");
}

TEST_F(GeofenceListsTest, ACopyIsNamedStoredAndListedAndOneWithoutZoneDataGivesUpAtItsDeadline)
{
    auto presenter = makeList();
    ASSERT_TRUE(waitFor([&] { return list->rows.size() == 8; }));
    presenter->copyGeofence(stored(1));
    // Loading starts within the call itself, before the zone's data is asked for or the copy is
    // created.
    EXPECT_TRUE(list->loading);
    ASSERT_TRUE(waitFor([&] { return list->row("Zone 01 copy").has_value(); }));
    EXPECT_FALSE(list->loading);
    const auto creates = calls("resource/update_zone");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].at("n"), "Zone 01 copy");
    EXPECT_EQ(creates[0].at("callMode"), "create");
    // The create call carries the id of the zone it was copied from.
    EXPECT_EQ(creates[0].at("oldZoneId"), 1);
    EXPECT_TRUE(waitFor([&] {
        // The server picks the new zone's id, so the ids after the eight existing zones are
        // searched by name.
        for (std::int64_t id = 9; id < 20; ++id)
            if (auto zone = storage->getGeofenceSync(account, id); zone && zone->name == "Zone 01 copy")
                return true;
        return false;
    })) << "the copy is stored, so it stays listed";

    // A short deadline against a reply held far longer: the order of the two does not depend on
    // how busy the machine is.
    list = std::make_shared<RecordingList>();
    presenter = makeList({}, 300ms);
    // The first copy was stored, so the second list starts with nine rows and not eight.
    ASSERT_TRUE(waitFor([&] { return list->rows.size() == 9; }));
    sim.clearRequests();
    sim.addFault({"resource/get_zone_data", sim::Fault::Kind::slow, 3000, 500, 5, 1});
    presenter->copyGeofence(stored(2));
    ASSERT_TRUE(waitFor([&] { return !list->errors.empty(); }));
    EXPECT_EQ(list->errors.back(), texts.text("SERVER_DID_NOT_ANSWER"));
    EXPECT_FALSE(list->loading);
    // Runs past the time the reply is held, so the late data does arrive during the wait. It must
    // neither create the copy nor add a second error.
    settle(3300ms);
    EXPECT_TRUE(calls("resource/update_zone").empty()) << "nothing is sent after the deadline";
    EXPECT_EQ(list->errors.size(), 1u);
}

TEST_F(GeofenceListsTest, ADeleteFollowsTheServerAndARefusalShowsItsError)
{
    auto presenter = makeList();
    ASSERT_TRUE(waitFor([&] { return list->rows.size() == 8; }));
    // Selected first, so that the deletion also has a selection to clear.
    presenter->didSelectGeofence(*list->row("Zone 04"));
    // The fault covers the first deletion only; the same call made again below goes through.
    sim.addFault({"resource/update_zone", sim::Fault::Kind::error, 0, 500, 7, 1});
    presenter->deleteGeofence(stored(4));
    ASSERT_TRUE(waitFor([&] { return !list->errors.empty(); }));
    EXPECT_FALSE(list->loading);
    // A refused deletion leaves the row where it is, so the row goes on the server's consent and
    // not on the request.
    EXPECT_EQ(list->rows.size(), 8u);

    presenter->deleteGeofence(stored(4));
    ASSERT_TRUE(waitFor([&] { return list->rows.size() == 7 && !list->loading; }));
    EXPECT_FALSE(list->row("Zone 04"));
    EXPECT_TRUE(waitFor([&] { return !storage->getGeofenceSync(account, 4); }));
    ASSERT_FALSE(tab->selections.empty());
    // The tab is told of an empty selection, so it does not keep a geofence that is gone.
    EXPECT_FALSE(tab->selections.back()) << "the selected zone went";
    EXPECT_EQ(list->errors.size(), 1u);
}

TEST_F(GeofenceListsTest, RightsThatAreNotKnownGrantNothing)
{
    auto lists = dependencies();
    auto interactor = GeofencesInteractor::make(lists);
    auto groupsInteractor = GeofencesGroupsInteractor::make(lists);
    const Geofence own("Zone 01", 1, account);
    // Has the same zone id as the one above, so the resource alone makes the difference.
    const Geofence unknown("Elsewhere", 1, 3000); // a resource the store does not hold
    EXPECT_TRUE(interactor->canEditGeofence(own));
    EXPECT_FALSE(interactor->canEditGeofence(unknown));
    EXPECT_TRUE(interactor->canCreateNotification());
    EXPECT_TRUE(groupsInteractor->canEditGeofences());

    // An account resource the store does not hold.
    lists.sessionUser = [this] {
        auto user = session->user();
        // Changes a copy of the user; the session keeps its own account, and just the interactors
        // built from these dependencies see 3000. The user must be signed in, as the optional is
        // dereferenced unchecked.
        user->bact = 3000;
        return user;
    };
    interactor = GeofencesInteractor::make(lists);
    groupsInteractor = GeofencesGroupsInteractor::make(lists);
    // The resource of this zone is still in the store and was enough above, so editing depends on
    // the user's account resource too.
    EXPECT_FALSE(interactor->canEditGeofence(own));
    EXPECT_FALSE(interactor->canCreateNotification());
    EXPECT_FALSE(groupsInteractor->canEditGeofences());
    EXPECT_FALSE(groupsInteractor->canCreateGroupNotification());
}

TEST_F(GeofenceListsTest, ANewGroupIsStoredItselfAndADescriptionTheServersAnswer)
{
    // The groups list reads bit 1: "Customer sites" holds the zones 2, 4, 6 and 8.
    setStoredList(R"({"e": {"1000_2": 1, "1000_4": 2, "1000_6": 3}})");
    ASSERT_TRUE(waitFor([&] { return session->user()->zoneVisibilityEntries().has_value(); }));
    auto presenter = makeGroups();
    ASSERT_TRUE(waitFor([&] { return groups->groups.size() == 1; }));
    std::vector<bool> shown;
    for (const auto& row : groups->groups[0].geofencesModels)
        shown.push_back(row.isVisible);
    // In the order 2, 4, 6, 8 the values are 1, 2, 3 and none. Bit 1 is set in 2 and 3, so the two
    // middle zones are shown; the value 1 counts for the geofences list alone.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false}));
    // Two shown members out of four are enough for the group to count as visible.
    EXPECT_TRUE(groups->groups[0].isVisible);

    // The members are given as 3, 1 on purpose, to see them come out in the lists' order and not
    // in the group's.
    presenter->didSaveGroup(GeofenceGroup::make("Depots", 7, account, std::nullopt, {3, 1}));
    ASSERT_TRUE(waitFor([&] { return groups->groups.size() == 2; }));
    const auto* depots = groups->group("Depots");
    ASSERT_TRUE(depots);
    ASSERT_EQ(depots->geofencesModels.size(), 2u);
    EXPECT_EQ(depots->geofencesModels[0].geofence.name, "Zone 01") << "in the lists' order";
    EXPECT_TRUE(storage->getGeofenceGroupSync(account, 7));
    presenter->interactor()->loadGroups();
    // Read after the load was started, which works because the result comes through the main queue
    // and nothing runs that queue before waitFor does.
    const int updates = groups->updates;
    ASSERT_TRUE(waitFor([&] { return groups->updates > updates; }));
    EXPECT_TRUE(groups->group("Depots")) << "it survives the next reload";

    // A copy and not a reference, as the update that follows replaces the recorded groups.
    const auto sites = groups->group("Customer sites")->group;
    presenter->interactor()->updateGroupDescription(sites, "North side");
    ASSERT_TRUE(waitFor([&] {
        const auto* shown = groups->group("Customer sites");
        return shown && shown->group.description == "North side";
    }));
    EXPECT_EQ(storage->getGeofenceGroupSync(account, sites.id)->description, "North side");
}

TEST_F(GeofenceListsTest, GroupsAskOneBatchKeepAZoneWhoseDataFailedAndComeCollapsedFromASearch)
{
    auto presenter = makeGroups();
    ASSERT_TRUE(waitFor([&] { return groups->groups.size() == 1; }));
    presenter->didSaveGroup(GeofenceGroup::make("Depots", 7, account, std::nullopt, {1, 3}));
    ASSERT_TRUE(waitFor([&] { return groups->groups.size() == 2; }));
    dropMeasurements(2); // in "Customer sites"
    dropMeasurements(3); // in "Depots"
    sim.clearRequests();
    sim.addFault({"resource/get_zone_data", sim::Fault::Kind::error, 0, 500, 5, 1});
    const int loaded = groups->updates;
    presenter->interactor()->loadGroups();
    ASSERT_TRUE(waitFor([&] { return groups->updates > loaded; }));
    // Zone 2 belongs to one group and zone 3 to the other, but both lie in resource 1000, so their
    // ids share a call.
    EXPECT_EQ(calls("resource/get_zone_data"),
              (std::vector<Json>{Json::parse(R"({"itemId": 1000, "col": [2, 3], "flags": 31})")}))
        << "one call for every group shown";
    const auto* sites = groups->group("Customer sites");
    ASSERT_TRUE(sites);
    ASSERT_EQ(sites->geofencesModels.size(), 4u) << "the zone whose data failed stays";
    // The first member is zone 2, shown without its area because the one call for its data was
    // refused.
    EXPECT_FALSE(sites->geofencesModels[0].geofence.area);

    // Expanded groups stay so across a reload; what a search finds comes collapsed.
    presenter->didTapGroup(0);
    EXPECT_TRUE(groups->groups[0].isExpanded);
    const int updates = groups->updates;
    presenter->interactor()->loadGroups();
    ASSERT_TRUE(waitFor([&] { return groups->updates > updates; }));
    EXPECT_TRUE(groups->groups[0].isExpanded);
    presenter->search("");
    // The reload before took the count to updates + 1, so the search's own result is the one after
    // it: from 4, the reload gives 5 and the wait ends at 6.
    ASSERT_TRUE(waitFor([&] { return groups->updates > updates + 1; }));
    EXPECT_FALSE(groups->groups[0].isExpanded);
}

TEST_F(GeofenceListsTest, GroupsAskForAZoneOnceWhileItsDataIsOnItsWay)
{
    dropMeasurements(2); // in "Customer sites"
    sim.clearRequests();
    // Held far longer than the searches below take, however busy the machine.
    sim.addFault({"resource/get_zone_data", sim::Fault::Kind::slow, 2500, 500, 5, 1});
    auto presenter = makeGroups();
    ASSERT_TRUE(waitFor([&] { return calls("resource/get_zone_data").size() == 1; }));
    // Unlike the geofences list, which shows incomplete rows at once, the groups hold back their
    // first update until the zone data is there.
    EXPECT_EQ(groups->updates, 0) << "shown once its data came";
    // The first search is overtaken by the second before its result can be shown, and neither may
    // ask for zone 2 again.
    presenter->search("Cust");
    presenter->search("");
    ASSERT_TRUE(waitFor([&] { return groups->updates > 0; }));
    settle();
    EXPECT_EQ(calls("resource/get_zone_data").size(), 1u);
    // The first load and two searches make one update between them: results that a later search
    // replaced are dropped.
    EXPECT_EQ(groups->updates, 1) << "the last search shown, with the zone's data";
    const auto* sites = groups->group("Customer sites");
    ASSERT_TRUE(sites);
    ASSERT_FALSE(sites->geofencesModels.empty());
    EXPECT_TRUE(isComplete(sites->geofencesModels[0].geofence));
    EXPECT_TRUE(isComplete(stored(2)));
}

// Keeps the last state the tab set and not a history, so a test looks right after the step it
// checks. Completions of panel moves run at once, as if the animation had ended, so that what the
// presenter does after a move is not held up.
class RecordingTabView final : public GeofenceListViewInput {
public:
    void selectSegment(GeofencesListContent content) override { segment = content; }
    void setAddButtonHidden(bool hidden) override { addHidden = hidden; }
    void setSearchPlaceholder(const std::string&) override {}
    void clearSearch() override {}
    // Joins both texts with " / ", which lets a test look for the area's unit and the separator in
    // one search.
    void showInfo(const GeofenceMeasurementTexts& texts) override { info = texts.area + " / " + texts.perimeter; }
    void hideInfo() override { info.reset(); }
    void movePanel(FloatingPanelState state, bool, std::function<void()> completion) override
    {
        panel = state;
        if (completion)
            completion();
    }
    void updateMapPadding() override {}

    std::optional<GeofencesListContent> segment;
    bool addHidden = false;
    std::optional<std::string> info;
    std::optional<FloatingPanelState> panel;
};

// Records which list was asked for and returns empty weak pointers, so the tab's presenter runs
// here with no list module behind it and must cope with a lock that gives null.
class RecordingRouter final : public GeofenceListRouterInput {
public:
    std::weak_ptr<GeofencesModuleInput> showGeofencesList(std::weak_ptr<GeofencesModuleOutput>) override
    {
        shown.push_back(GeofencesListContent::geofences);
        return {};
    }
    std::weak_ptr<GeofencesGroupsModuleInput> showGroupsList(std::weak_ptr<GeofencesGroupsModuleOutput>) override
    {
        shown.push_back(GeofencesListContent::geofencesGroups);
        return {};
    }
    std::vector<GeofencesListContent> shown;
};

class GeofenceTabTest : public GeofenceListsTest {
protected:
    // Each call makes a new presenter on the same view, router and map recorders, so a test that
    // builds a second tab has to clear what the first one left. viewIsReady is again last, as it
    // picks the list from the stored mode.
    std::shared_ptr<GeofenceListPresenter> makeTab(GeofencesRoutes routes = {})
    {
        GeofenceListDependencies made;
        made.visibility = visibility;
        made.sessionUser = [this] { return session->user(); };
        made.resource = [this](std::int64_t id) { return storage->getResourceSync(id); };
        made.texts = &texts;
        auto presenter = std::make_shared<GeofenceListPresenter>(made, router, std::move(routes));
        presenter->view = tabView;
        presenter->map = tab;
        presenter->viewIsReady();
        return presenter;
    }
    // Gives the value of the latest write. A caller that parses it must first wait until a write
    // has been made.
    std::string serverList() const
    {
        const auto writes = calls("item/update_custom_property");
        return writes.empty() ? "" : writes.back().at("value").get<std::string>();
    }

    std::shared_ptr<RecordingTabView> tabView = std::make_shared<RecordingTabView>();
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
};

TEST_F(GeofenceTabTest, TheChosenListIsKeptOnTheServerAndARefusalKeepsTheOldChoice)
{
    // Without a choice: the geofences, saved as 1.
    auto presenter = makeTab();
    EXPECT_EQ(tabView->segment, GeofencesListContent::geofences);
    EXPECT_EQ(router->shown, (std::vector<GeofencesListContent>{GeofencesListContent::geofences}));
    ASSERT_TRUE(waitFor([&] { return session->user()->zonesVisibilityMode() == 1; })) << "stored as the server has it";
    EXPECT_EQ(Json::parse(serverList()).at("m"), 1);
    EXPECT_TRUE(tabView->addHidden) << "no editor in the app";

    // With 0 kept: the groups, and the add button opens the group editor.
    setStoredList(R"({"m": 0})");
    // The session must hold the new mode before the second tab is built, since that tab takes its
    // choice from the session's user as it starts.
    ASSERT_TRUE(waitFor([&] { return session->user()->zonesVisibilityMode() == 0; }));
    int groupEditors = 0;
    GeofencesRoutes routes;
    routes.openGroupEditor = [&](const std::optional<GeofenceGroup>& group, const std::optional<Boundary>&) {
        // An empty group tells the editor to make a new one and not to change an existing one.
        EXPECT_FALSE(group);
        ++groupEditors;
    };
    // The recorder still holds the first tab's list, which would spoil the comparison below.
    router->shown.clear();
    presenter = makeTab(routes);
    EXPECT_EQ(tabView->segment, GeofencesListContent::geofencesGroups);
    EXPECT_EQ(router->shown, (std::vector<GeofencesListContent>{GeofencesListContent::geofencesGroups}));
    EXPECT_FALSE(tabView->addHidden);
    presenter->addButtonPressed();
    EXPECT_EQ(groupEditors, 1);
    presenter->didChangeContent(GeofencesListContent::geofences);
    EXPECT_TRUE(tabView->addHidden) << "the geofence editor is not in the app";
    // This write has to be finished before the fault is set, or the fault would hit it and not the
    // change that is meant to be refused.
    ASSERT_TRUE(waitFor([&] { return session->user()->zonesVisibilityMode() == 1; }));

    // A refused write leaves the server's choice.
    sim.addFault({"item/update_custom_property", sim::Fault::Kind::error, 0, 500, 7, 1});
    presenter->didChangeContent(GeofencesListContent::geofencesGroups);
    EXPECT_EQ(presenter->content(), GeofencesListContent::geofencesGroups) << "shown at once";
    // The new list is shown first and taken back when the refusal arrives, so the content passes
    // through both values.
    ASSERT_TRUE(waitFor([&] { return presenter->content() == GeofencesListContent::geofences; }));
    settle();
    EXPECT_EQ(session->user()->zonesVisibilityMode(), 1);
}

TEST_F(GeofenceTabTest, ASelectionLowersThePanelAndFramesTheGeofenceOrTheGroup)
{
    auto presenter = makeTab();
    Geofence zone = stored(1);
    presenter->didSelectGeofence(zone);
    EXPECT_EQ(tabView->panel, FloatingPanelState::half);
    ASSERT_TRUE(tabView->info);
    EXPECT_NE(tabView->info->find(" ha / "), std::string::npos);
    ASSERT_EQ(tab->camera.size(), 1u);
    // A single geofence is framed with a padding of 36, a group with 50 further down.
    EXPECT_EQ(tab->camera[0],
              "fit " + std::to_string(zone.boundary->minX) + "," + std::to_string(zone.boundary->maxX) + " by 36");

    GeofencesGroupViewModel group;
    // The member starts out not visible, so the group has nothing to frame although its zone has a
    // boundary.
    group.geofencesModels = {GeofenceViewModel::make(zone, false, {})};
    presenter->didSelectGroup(group);
    EXPECT_FALSE(tabView->info) << "a group has no info bar";
    EXPECT_EQ(tab->camera.back(), "default") << "no visible member: the default place";
    group.geofencesModels[0].isVisible = true;
    presenter->didSelectGroup(group);
    EXPECT_EQ(tab->camera.back(),
              "fit " + std::to_string(zone.boundary->minX) + "," + std::to_string(zone.boundary->maxX) + " by 50");

    // Typing in the search hides the bar but does not drop the selection, as the next step shows.
    presenter->searchTextChanged("x");
    EXPECT_FALSE(tabView->info);
    // The report names no geofence, and a group was selected in between, so the bar can come back
    // only from the selection the tab itself keeps.
    presenter->didShowGeofences(3, std::nullopt);
    EXPECT_TRUE(tabView->info) << "a list report shows the selected geofence's bar again";
}

} // namespace
