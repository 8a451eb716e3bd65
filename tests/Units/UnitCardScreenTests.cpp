/*
 * Exercises renaming a unit, the container around the unit card, and the rule for custom page
 * addresses. The rename and container tests run real presenters against recording views and
 * routers, then pump the main queue until a reply or a store change has come through. Requests end
 * at a scripted server and results are read back from the stores, so one test can follow a name
 * from the text field to the request, the stored unit and the received messages. The container
 * fixture clears two remembered keys before each test because its user defaults are shared by the
 * whole process.
 */
#include "AppTexts.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/PushStorage.hpp"
#include "Units/CustomField/CustomFieldPage.hpp"
#include "Units/EditUnit/EditUnitModule.hpp"
#include "Units/UnitInfoContainer/UnitInfoContainerModule.hpp"
#include "Units/UnitsTestSupport.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace fleet::test {
namespace {

// Builds one defaults object per process, on the first call. The process id in the file name keeps
// test programs running side by side out of each other's file, and the removal drops what an
// earlier process with the same id may have left. Later callers get the same object with whatever
// was written to it.
std::shared_ptr<UserDefaults> cardDefaults()
{
    static std::shared_ptr<UserDefaults> defaults = [] {
        const auto file =
            std::filesystem::temp_directory_path() / ("fleet-unit-card-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(file);
        return std::make_shared<UserDefaults>(file);
    }();
    return defaults;
}

// ---- rename -------------------------------------------------------------------------------

TEST(EditUnitName, TheNameCheckAndTheCounter)
{
    const Localization texts = appTexts();
    struct Case {
        std::string name;
        const char* info; // "-" none
        bool isError;
        const char* counter;
        bool canSave;
    };
    // Exactly at the limit: fifty characters can still be saved, and the row that adds one more is
    // refused with a counter of 51/50.
    const std::string fifty(50, 'x');
    // Too short a name gives a hint that is no error, yet blocks saving. A trailing space is
    // refused while a leading one passes. The counter counts characters, not bytes: the name with
    // ü takes seven bytes in UTF-8 and counts as 6. The quote rows split the literal before the 7
    // because a hex escape would otherwise swallow that digit.
    const Case cases[] = {
        {"Truck 7", "-", false, "7/50", true},
        {"abc", "At least 4 characters", false, "3/50", false},
        {"", "At least 4 characters", false, "0/50", false},
        {"Trk ", "This name cannot be used", true, "4/50", false},
        {" Trk", "-", false, "4/50", true},
        {fifty, "-", false, "50/50", true},
        {fifty + "y", "This name cannot be used", true, "51/50", false},
        {"Truck \"7\"", "This name cannot be used", true, "9/50", false},
        {"Truck \xE2\x80\x9D"
         "7",
         "This name cannot be used", true, "8/50", false},
        {"Truck \xE2\x80\x9C"
         "7",
         "-", false, "8/50", true},
        {"Truck {7}", "This name cannot be used", true, "9/50", false},
        {"Truck\\7", "This name cannot be used", true, "7/50", false},
        {"M\xC3\xBCller", "-", false, "6/50", true},    // ü
        {"Mu\xCC\x88ller 1", "-", false, "8/50", true}, // u + combining diaeresis: one character
        {"Old name", "-", false, "8/50", false},        // unchanged
    };
    // The starting name decides what counts as unchanged. Just the last row repeats it, so that
    // row has no hint and still cannot be saved.
    Unit unit(3);
    unit.name = "Old name";
    for (const Case& c : cases) {
        // A new model for each row keeps the hint of one name from leaking into the next. The name
        // is set directly on the model, so validate() has to run before the hint is read.
        EditUnitNameTableCellModel model(unit, true, texts);
        model.unitName = c.name;
        model.validate();
        EXPECT_EQ(model.info ? model.info->text : "-", c.info) << c.name;
        // No hint at all counts as no error here, which lets rows marked "-" share the check with
        // the others.
        EXPECT_EQ(model.info && model.info->isError, c.isError) << c.name;
        EXPECT_EQ(model.counterText(), c.counter) << c.name;
        EXPECT_EQ(model.isSaveAllowed(), c.canSave) << c.name;
    }
}

TEST(EditUnitName, RepliesOfTheRename)
{
    struct Case {
        Json reply;
        std::optional<std::string> name;
    };
    // A reply succeeds when it is an object with a text under nm and either no error or the number
    // 0. An error given as the text "7" fails even with a name beside it, and so does a name that
    // is a number.
    const Case cases[] = {
        {Json{{"nm", "New"}}, "New"},
        {Json{{"error", 0}, {"nm", "New"}}, "New"},
        {Json{{"error", 7}}, std::nullopt},
        {Json{{"error", 12}, {"nm", "New"}}, std::nullopt}, // a code without a case is still a failure
        {Json{{"error", "7"}, {"nm", "New"}}, std::nullopt},
        {Json{{"nm", 5}}, std::nullopt},
        {Json::object(), std::nullopt},
        {Json::array({"New"}), std::nullopt},
    };
    for (const Case& c : cases) {
        auto result = parseUpdateNameReply(NetworkResult::success(c.reply));
        // Folding the result into an optional checks success and value in one comparison. A reply
        // that wrongly succeeds shows up as a name where none was expected.
        EXPECT_EQ(result.isSuccess() ? std::optional(result.value()) : std::nullopt, c.name) << c.reply.dump();
    }
    EXPECT_FALSE(parseUpdateNameReply(NetworkResult::failure(NetworkRequestError::networkProblem("down"))).isSuccess());
}

// Stands in for the rename screen and keeps what the presenter told it. The loading counter goes
// up on show and down on hide, so 1 means one indicator is open and 0 means each show was matched
// by a hide.
class RecordingRenameView final : public EditUnitViewInput {
public:
    std::string title;
    std::shared_ptr<EditUnitNameTableCellModel> model;
    // The whole history rather than the last value: the first entry proves that the button starts
    // disabled, and back() gives the current state.
    std::vector<bool> saveEnabled;
    int loading = 0;
    std::vector<std::string> errors;
    int infoRedraws = 0;

    void setupInitialState() override {}
    void configure(const std::string& t, std::shared_ptr<EditUnitNameTableCellModel> m) override
    {
        title = t;
        model = std::move(m);
    }
    void setSaveEnabled(bool isEnabled) override { saveEnabled.push_back(isEnabled); }
    void updateInfo() override { ++infoRedraws; }
    void showLoading() override { ++loading; }
    void hideLoading() override { --loading; }
    void showError(const std::string& text) override { errors.push_back(text); }
};

class RecordingRouter final : public EditUnitRouterInput {
public:
    int closed = 0;
    void close() override { ++closed; }
};

// Wires a real presenter and interactor to the recorders above. Tests change the user or the
// dependencies first and then call open(), because the interactor receives its dependencies there.
class RenameTest : public UnitsFixture {
protected:
    RenameTest()
    {
        pushStorage = std::make_shared<PushStorage>(PushStorage::makeConfiguration(pushFolder.path()));
        dependencies.mainQueue = main;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.pushStorage = pushStorage;
        // Reads the member when it is called, not when the fixture is built, so a test can sign
        // the user out with user.reset().
        dependencies.currentUser = [this] { return user; };
        dependencies.logEvent = [this](const std::string& name) { events.push_back(name); };
    }

    // Starts a new presenter on the same view and router. Their records are not cleared, so counts
    // such as closed add up when a test opens twice. Passing 0 gives a unit without the rename
    // right.
    void open(std::uint64_t uacl = unitRenameAccess)
    {
        Unit unit(3);
        unit.name = "Old name";
        unit.uacl = uacl;
        presenter = std::make_shared<EditUnitPresenter>(unit, std::make_shared<EditUnitInteractor>(dependencies, texts),
                                                        router, texts);
        // The view has to be set before viewIsReady(), which is the call that fills in the title
        // and the first button state.
        presenter->view = view;
        presenter->viewIsReady();
    }

    const Localization texts = appTexts();
    // Declared ahead of the store and the dependencies. Members are initialised in this order and
    // destroyed in reverse, so the folder exists when the constructor body asks for its path and
    // outlasts the fixture's own references to the store.
    TemporaryFolder pushFolder;
    std::shared_ptr<PushStorage> pushStorage;
    std::optional<User> user = User(42);
    EditUnitDependencies dependencies;
    std::shared_ptr<RecordingRenameView> view = std::make_shared<RecordingRenameView>();
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    std::shared_ptr<EditUnitPresenter> presenter;
    std::vector<std::string> events;
};

TEST_F(RenameTest, ARenameReachesTheServerTheStoreAndTheReceivedMessages)
{
    storeItems({unit(3, "Old name")});
    Received<bool> saved;
    // The cp and p parts are JSON texts inside the outer JSON, hence the dump() calls. The ui
    // value and the context both carry 42, the id of the fixture's user, and uid 3 ties the
    // message to the unit that is renamed below.
    pushStorage->saveReceivedPush(
        Json{{"cp", Json{{"ui", 42}}.dump()},
             {"p", Json{{"uid", 3}, {"tm", 1000}, {"nf", "Speeding"}, {"unm", "Old name"}}.dump()},
             {"aps", {{"alert", "Old name is fast"}}}},
        PushRecordContext{42}, [&](std::optional<XJNotification> stored) { saved.add(stored.has_value()); });
    ASSERT_EQ(saved.waitFor(1), std::vector<bool>{true});
    // The reply differs from the name that is typed, so the later checks can tell whether the
    // stored name came from the server or from the text field.
    server.script("item/update_name", {ScriptedReply::json(Json{{"nm", "Server name"}})});
    open();
    EXPECT_EQ(view->title, "Old name");
    EXPECT_EQ(view->saveEnabled, std::vector<bool>{false});
    presenter->didChangeName("New name");
    EXPECT_EQ(view->saveEnabled.back(), true);
    presenter->save();
    // Checked before the queue is pumped: the indicator is already up when save() returns, not
    // just once the reply is handled.
    EXPECT_EQ(view->loading, 1);
    ASSERT_TRUE(main->pumpUntil([&] { return router->closed == 1; }, 3s));
    EXPECT_EQ(view->loading, 0);
    const auto requests = server.requests("item/update_name");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params, (Json{{"itemId", 3}, {"name", "New name"}}));
    EXPECT_EQ(storage->getUnitSync(3)->name, "Server name") << "the name the server stored";
    EXPECT_EQ(events, std::vector<std::string>{"unit_change_name"});
    Received<std::optional<std::string>> names;
    ObservationToken token;
    std::mutex tokenMutex;
    // The received-push store's write follows the reply; its observation shows the name.
    ASSERT_TRUE(main->pumpUntil(
        [&] {
            // Each round of the wait starts a new observation and looks at its first result. If
            // the write has not landed yet, the old name comes back, the condition is false and
            // the next round asks again.
            Received<std::optional<std::string>> once;
            pushStorage->observeNotifications(
                42, std::nullopt, PushRecordContext{42},
                [&once](const QueryCollectionChange<XJNotification>& change) {
                    // Just the initial result counts, so one round yields one value. An empty list
                    // becomes no name, which does not match and leads to another round.
                    if (change.kind == QueryCollectionChange<XJNotification>::Kind::initial)
                        once.add(change.values.empty() ? std::nullopt : change.values[0].unitName);
                },
                [&](ObservationToken t) {
                    // The observation may hand over its token on another thread than the one that
                    // resets it, so both places take the lock.
                    std::lock_guard lock(tokenMutex);
                    token = std::move(t);
                });
            auto got = once.waitFor(1);
            std::lock_guard lock(tokenMutex);
            token.reset();
            return !got.empty() && got[0] == std::optional<std::string>("Server name");
        },
        3s));
}

TEST_F(RenameTest, AFailedRenameKeepsTheScreenOpenWithTheReason)
{
    storeItems({unit(3, "Old name")});
    // Replies are used up in order: the first save gets error 7, the second gets the name.
    server.script("item/update_name",
                  {ScriptedReply::json(Json{{"error", 7}}), ScriptedReply::json(Json{{"nm", "New name"}})});
    open();
    presenter->didChangeName("New name");
    presenter->save();
    ASSERT_TRUE(main->pumpUntil([&] { return !view->errors.empty(); }, 3s));
    EXPECT_EQ(router->closed, 0);
    EXPECT_EQ(view->loading, 0);
    EXPECT_EQ(view->errors[0], "Access denied");
    EXPECT_EQ(storage->getUnitSync(3)->name, "Old name");
    // The event is logged for a finished rename, so a refused one must leave the list empty.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(view->saveEnabled.back(), true) << "the user may try again";
    // Saves again without typing. The presenter must have kept the new name through the failure,
    // or this save would have nothing to send.
    presenter->save();
    ASSERT_TRUE(main->pumpUntil([&] { return router->closed == 1; }, 3s));
}

TEST_F(RenameTest, ANameTheStoreCouldNotKeepIsNoFinishedRename)
{
    // A store file that holds the unit, then another program holding the whole file while the
    // reply arrives, and a store over it that gives up on a locked file at once.
    TemporaryFolder folder;
    auto configuration = DataStorage::makeConfiguration(folder.path());
    // A locked file makes the write fail after about 20 ms, far inside the five seconds that the
    // test waits for an outcome.
    configuration.busyTimeoutMilliseconds = 20;
    {
        // Lives in its own block so that this store is released before the other connection asks
        // for the whole file.
        auto filled = std::make_shared<DataStorage>(configuration);
        ASSERT_TRUE(committed([&](WriteCompletion done) { filled->applyItemUpdates({unit(3, "Old name")}, done); }));
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(configuration.file.c_str(), &holder), SQLITE_OK);
    sqlite3_busy_timeout(holder, 5000);
    // In write-ahead mode BEGIN EXCLUSIVE alone would still let other connections read, so the
    // exclusive locking mode is set as well. In that mode the lock outlives COMMIT, and it is
    // closing the connection that gives the file back.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Replaces the fixture's store before open(), so the interactor built there writes to the
    // locked file.
    dependencies.storage = std::make_shared<DataStorage>(configuration);
    server.script("item/update_name", {ScriptedReply::json(Json{{"nm", "New name"}})});
    open();
    presenter->didChangeName("New name");
    presenter->save();
    // Waits for either outcome and keeps the answer instead of asserting at once. A failed ASSERT
    // leaves the test immediately, which would skip the two calls that end the lock and close the
    // connection.
    const bool reported = main->pumpUntil([&] { return !view->errors.empty() || router->closed > 0; }, 5s);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(reported);
    EXPECT_EQ(router->closed, 0) << "the rename was reported done";
    ASSERT_EQ(view->errors.size(), 1u);
    EXPECT_EQ(view->errors[0], texts.text("RENAME_NOT_STORED"));
    EXPECT_EQ(view->saveEnabled.back(), true) << "the user may try again";
}

TEST_F(RenameTest, NothingIsSentUnchangedInvalidOrWithoutRightsOrUser)
{
    open();
    presenter->save(); // unchanged: closes without a request
    EXPECT_EQ(router->closed, 1);
    presenter->didChangeName("ab");
    presenter->save(); // too short: stays, nothing sent
    EXPECT_EQ(router->closed, 1);

    // With no rights the model refuses editing and the presenter drops the typed name, so the text
    // stays at "Old name".
    open(0);
    EXPECT_FALSE(view->model->isAllowsEditing);
    presenter->didChangeName("Someone else's name");
    EXPECT_EQ(view->model->unitName, "Old name") << "a unit without the rename right keeps its name";

    user.reset();
    open();
    presenter->didChangeName("New name");
    presenter->save();
    ASSERT_TRUE(main->pumpUntil([&] { return !view->errors.empty(); }, 2s));
    EXPECT_EQ(view->errors.back(), "You are not signed in");
    // Gives a request that should not exist time to arrive. Without the pause the empty list could
    // just mean that nothing had been sent yet. The check covers all three openings of this test.
    main->pumpFor(100ms);
    EXPECT_TRUE(server.requests("item/update_name").empty());
}

// ---- the card container -------------------------------------------------------------------

class RecordingMap final : public UnitCardMap {
public:
    // Calls in order, written as text with the unit id and any flag, for example "show 1
    // animated".
    std::vector<std::string> calls;
    bool following = false;
    std::vector<std::int64_t> markers;

    void show(const Unit& unit, bool animated) override
    {
        calls.push_back("show " + std::to_string(unit.id) + (animated ? " animated" : ""));
    }
    void updateMarker(const Unit& unit, bool forced) override
    {
        calls.push_back("marker " + std::to_string(unit.id) + (forced ? " forced" : ""));
    }
    void setMarkers(std::span<const FleetUnit> units) override
    {
        // Holds the latest set of markers, not a sum over calls, in the order in which the units
        // were passed.
        markers.clear();
        for (const auto& u : units)
            markers.push_back(u->id);
        calls.push_back("markers");
    }
    void regroupMarkers() override { calls.push_back("regroup"); }
    void zoomOutToMinimum() override { calls.push_back("zoom out"); }
    void clearDrawnObjects() override { calls.push_back("clear"); }
    void setMapPadding(double, double, double bottom, double) override
    {
        calls.push_back("padding " + std::to_string(int(bottom)));
    }
    void setControlsVisible(bool) override {}
    bool isFollowingUser() const override { return following; }
    void stopFollowingUser() override
    {
        following = false;
        calls.push_back("stop following");
    }
    // Compares whole entries, so "show 1" does not find "show 1 animated".
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

class RecordingCardModule final : public UnitDetailsModuleInput {
public:
    std::vector<std::int64_t> snapshots;
    void updateView() override {}
    void observeSettings() override {}
    void update(const Unit& unit) override { snapshots.push_back(unit.id); }
};

class RecordingInfoTab final : public UnitInfoDetailsModuleInput {
public:
    std::vector<std::int64_t> units;
    void update(const Unit& unit) override { units.push_back(unit.id); }
};

// Owns the map, the small card and the info tab, and hands them out as weak pointers. They
// therefore last as long as this router, unless a test holds one itself.
class RecordingContainerRouter final : public UnitInfoContainerRouterInput {
public:
    std::shared_ptr<RecordingMap> map = std::make_shared<RecordingMap>();
    std::shared_ptr<RecordingCardModule> card = std::make_shared<RecordingCardModule>();
    std::shared_ptr<RecordingInfoTab> info = std::make_shared<RecordingInfoTab>();
    int infoShown = 0;
    int historyShown = 0;
    int closed = 0;

    std::weak_ptr<UnitCardMap> embedMapsModule(std::weak_ptr<UnitCardMapOutput>) override { return map; }
    std::weak_ptr<UnitDetailsModuleInput> embedUnitDetailsModule(const Unit&,
                                                                 std::weak_ptr<UnitDetailsContainer>) override
    {
        return card;
    }
    std::weak_ptr<UnitInfoDetailsModuleInput> showInfoTab(const Unit&, std::weak_ptr<UnitInfoBannerHost>) override
    {
        ++infoShown;
        return info;
    }
    // Counts the call and returns an empty pointer, so the presenter has to cope with a history
    // tab that has no module behind it.
    std::weak_ptr<UnitInfoHistoryModuleInput> showHistoryTab(const Unit&) override
    {
        ++historyShown;
        return {};
    }
    void showClusterList(const std::vector<Unit>&) override {}
    void close() override { ++closed; }
    void showActions(const Unit&) override {}
};

// Also answers the presenter's question about the panel position, so each position it is given is
// kept in state. The two initial values are optional, which tells a position that was never set
// from the default one.
class RecordingContainerView final : public UnitInfoContainerViewInput {
public:
    std::optional<DraggableViewState> initialState;
    std::optional<UnitInfoSegment> initialSegment;
    DraggableViewState state = DraggableViewState::midl;
    std::string title;
    std::vector<std::string> banners;

    void setInitialState(DraggableViewState s, UnitInfoSegment segment) override
    {
        initialState = s;
        initialSegment = segment;
        state = s;
    }
    void setupViews() override {}
    void setTitle(const std::string& t) override { title = t; }
    DraggableViewState currentUnitDetailsViewState() const override { return state; }
    void setUnitDetailsViewState(DraggableViewState s, bool) override { state = s; }
    void setExpendUpButtonEnabled(bool) override {}
    void setExpendOutButtonEnabled(bool) override {}
    void showResultBanner(const std::string& text, bool) override { banners.push_back(text); }
};

class ContainerTest : public UnitsFixture {
protected:
    ContainerTest()
    {
        defaults = cardDefaults();
        // The defaults object outlives the single test, so a tab or position remembered by an
        // earlier one would decide how this card opens.
        defaults->remove(unitCardMemory::lastInfoTabIndexKey);
        defaults->remove(unitCardMemory::lastInfoTabStateKey);
        dependencies.mainQueue = main;
        dependencies.fleet = fleet;
        dependencies.fleet = fleet;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.userDefaults = defaults.get();
        dependencies.currentUser = [this] { return user; };
        dependencies.serverTime = [] { return 2'000'000.0; };
    }

    // Uses whatever view, router and user the fixture holds at this moment. A test that wants
    // fresh recorders or a signed-in user sets them first.
    void open(std::int64_t id = 1)
    {
        Unit unit(id);
        unit.name = "Unit " + std::to_string(id);
        presenter = makeUnitInfoContainerModule(view, unit, router, dependencies);
        presenter->viewIsReady();
    }

    std::shared_ptr<UserDefaults> defaults;
    std::optional<User> user;
    UnitInfoContainerDependencies dependencies;
    std::shared_ptr<RecordingContainerView> view = std::make_shared<RecordingContainerView>();
    std::shared_ptr<RecordingContainerRouter> router = std::make_shared<RecordingContainerRouter>();
    std::shared_ptr<UnitInfoContainerPresenter> presenter;
};

TEST_F(ContainerTest, TheCardOpensWhereTheLastOneWasLeft)
{
    struct Case {
        std::optional<Json> tab;
        std::optional<Json> state;
        UnitInfoSegment segment;
        DraggableViewState position;
    };
    // Tab 0 is info and 1 is history; position 0 is the lowest and 2 the highest. Missing keys,
    // numbers outside the range such as 3 and 7, and numbers stored as text fall back to the info
    // tab in the middle position.
    const Case cases[] = {
        {std::nullopt, std::nullopt, UnitInfoSegment::info, DraggableViewState::midl},
        {3, 7, UnitInfoSegment::info, DraggableViewState::midl},
        {1, 0, UnitInfoSegment::history, DraggableViewState::min},
        {0, 2, UnitInfoSegment::info, DraggableViewState::max},
        {"1", "2", UnitInfoSegment::info, DraggableViewState::midl},
    };
    for (const Case& c : cases) {
        // Both keys are written or removed for each row, because the row before, and opening a
        // card itself, leave values behind.
        c.tab ? defaults->set(unitCardMemory::lastInfoTabIndexKey, *c.tab)
              : defaults->remove(unitCardMemory::lastInfoTabIndexKey);
        c.state ? defaults->set(unitCardMemory::lastInfoTabStateKey, *c.state)
                : defaults->remove(unitCardMemory::lastInfoTabStateKey);
        view = std::make_shared<RecordingContainerView>();
        open();
        EXPECT_EQ(view->initialSegment, c.segment);
        EXPECT_EQ(view->initialState, c.position);
        EXPECT_EQ(view->title, "Unit 1");
    }
}

TEST_F(ContainerTest, TabsAndPanelPositionsAreRemembered)
{
    open();
    EXPECT_EQ(defaults->integer(unitCardMemory::lastInfoTabIndexKey), 0);
    presenter->showHistoryTab();
    EXPECT_EQ(defaults->integer(unitCardMemory::lastInfoTabIndexKey), 1);
    presenter->showInfoTab();
    presenter->showHistoryTab();
    // Two, although showInfoTab() is called once here: opening the card showed the info tab the
    // first time.
    EXPECT_EQ(router->infoShown, 2);
    EXPECT_EQ(router->historyShown, 2);
    // A disabled step button means that the panel has reached an end, and the presenter stores
    // that position: 2 for max, and 0 for min below.
    presenter->setExpendUpButtonEnabled(false, DraggableViewState::max);
    EXPECT_EQ(defaults->integer(unitCardMemory::lastInfoTabStateKey), 2);
    presenter->setExpendOutButtonEnabled(false, DraggableViewState::min);
    EXPECT_EQ(defaults->integer(unitCardMemory::lastInfoTabStateKey), 0);
}

TEST_F(ContainerTest, TheModeRule)
{
    open();
    // Lets map calls queued by the opening run first, so that clearing the list leaves just what
    // the following steps cause.
    main->pumpFor(50ms);
    router->map->calls.clear();
    presenter->showHistoryTab();
    EXPECT_EQ(presenter->mode(), UnitInfoMode::monitoring()) << "the history tab alone keeps the mode";
    presenter->setMode(UnitInfoMode::event(true));
    presenter->didChangeMapPadding(0, 0, 300, 0);
    presenter->didMoveMapByGesture();
    EXPECT_EQ(presenter->mode(), UnitInfoMode::event(false));
    EXPECT_FALSE(presenter->mode().canUpdateMap) << "a gesture in an event stops the event's framing";
    EXPECT_FALSE(router->map->has("clear"));

    // Unlike the history tab, the info tab ends the event mode. The map is cleaned up on the
    // queue, so it has to be pumped before the calls are checked.
    presenter->showInfoTab();
    main->pumpFor(50ms);
    EXPECT_EQ(presenter->mode(), UnitInfoMode::monitoring());
    EXPECT_TRUE(router->map->has("clear")) << "back from an event the drawn event goes";
    EXPECT_TRUE(router->map->has("markers")) << "and all markers are drawn again";

    router->map->calls.clear();
    presenter->didMoveMapByGesture();
    main->pumpFor(50ms);
    EXPECT_FALSE(router->map->has("clear")) << "monitoring stays monitoring without the rule";
}

TEST(UnitCardCloseRule, TwoCardsGoBackToTheTabsOneToTheScreenUnder)
{
    // Zero or one card takes a single step back. Two cards with the flag set return to the main
    // tabs, and three with the flag unset do nothing.
    EXPECT_EQ(unitCardCloseAction(1, true), UnitCardCloseAction::popOne);
    EXPECT_EQ(unitCardCloseAction(0, false), UnitCardCloseAction::popOne);
    EXPECT_EQ(unitCardCloseAction(2, true), UnitCardCloseAction::popToMainTabs);
    EXPECT_EQ(unitCardCloseAction(3, false), UnitCardCloseAction::none);
}

TEST_F(ContainerTest, TheCardFollowsTheMonitoredUnitsOfTheLiveFleet)
{
    // The names mix upper and lower case on purpose. Plain byte order would put "Bravo" before
    // "alpha" and give 1, 2; the expected 2, 1 needs an order that ignores case.
    storeItems({unit(1, "Bravo"), unit(2, "alpha"), unit(3, "Charlie")});
    user = userWith(42, {{"m_monu", "[1,2]"}});
    // The list of followed units is a JSON text inside the properties. It goes into the stored
    // item as well as the user above, so both sources agree. Unit 3 is stored but left out of the
    // list.
    storeItems({{42, Json{{"nm", "operator"}, {"cls", 2}, {"prp", {{"m_monu", "[1,2]"}}}}}});
    monitor(*user, {1, 2});
    open(1);
    ASSERT_TRUE(main->pumpUntil([&] { return router->map->markers.size() == 2; }, 3s));
    EXPECT_EQ(router->map->markers, (std::vector<std::int64_t>{2, 1})) << "sorted by name";

    // A change of the card's unit reaches the header and the small card.
    router->card->snapshots.clear();
    storeItems({unit(1, "Bravo 2")});
    ASSERT_TRUE(main->pumpUntil([&] { return view->title == "Bravo 2"; }, 3s));
    EXPECT_EQ(router->card->snapshots, std::vector<std::int64_t>{1});
    EXPECT_TRUE(router->map->has("show 1 animated"));

    // While an event shows, live updates leave the map alone.
    presenter->setMode(UnitInfoMode::event(true));
    // Cleared after the mode change, so that only calls caused by the live update would be found.
    router->map->calls.clear();
    storeItems({unit(1, "Bravo 3")});
    ASSERT_TRUE(main->pumpUntil([&] { return view->title == "Bravo 3"; }, 3s));
    EXPECT_TRUE(router->map->calls.empty());

    // Picking another unit on the map switches the card and its tabs.
    presenter->didSelectUnit(std::int64_t{2});
    // Read without pumping: picking a unit switches the header and the info tab before
    // didSelectUnit() returns.
    EXPECT_EQ(view->title, "alpha");
    EXPECT_EQ(router->info->units, std::vector<std::int64_t>{2});
    EXPECT_EQ(presenter->mode(), UnitInfoMode::monitoring());
    presenter->didSelectUnit(std::int64_t{3}); // not followed: nothing
    EXPECT_EQ(view->title, "alpha");
}

TEST_F(ContainerTest, WithoutASavedListTheSessionSubscribesUpToAHundredUnits)
{
    user = userWith(42, {});
    storeItems({{42, Json{{"nm", "operator"}, {"cls", 2}}}});
    open(1);
    ASSERT_TRUE(server.waitForRequests(1, 3s));
    ASSERT_TRUE(main->pumpUntil([&] { return !server.requests("core/update_data_flags").empty(); }, 3s));
    // Compares the complete first entry, so a changed flag or limit fails here. The request asks
    // by type and not by ids, because no list of units was saved.
    const auto spec = server.requests("core/update_data_flags")[0].params.at("spec").at(0);
    EXPECT_EQ(spec,
              (Json{{"type", "type"}, {"data", "avl_unit"}, {"mode", 0}, {"flags", 0x200633}, {"maxItems", 100}}));

    // An empty saved list follows no units and asks nothing.
    server.clear();
    user = userWith(42, {{"m_monu", "[]"}});
    view = std::make_shared<RecordingContainerView>();
    router = std::make_shared<RecordingContainerRouter>();
    storeItems({{42, Json{{"nm", "operator"}, {"cls", 2}, {"prp", {{"m_monu", "[]"}}}}}});
    open(1);
    // Nothing is expected to happen, so there is no condition to wait for. The fixed time gives an
    // unwanted request or marker the chance to appear.
    main->pumpFor(300ms);
    EXPECT_TRUE(server.requests("core/update_data_flags").empty());
    EXPECT_TRUE(router->map->markers.empty());
}

TEST(CustomFieldPage, OnlyHttpsOrAnOnPremiseHttpAddressLoads)
{
    struct Case {
        std::string address;
        bool isLocal;
        bool loads;
    };
    const Case cases[] = {
        {"https://portal.example/fleet", false, true},
        {"HTTPS://portal.example", false, true},
        {"http://portal.example", false, false},
        {"http://192.168.1.5:8080/page", true, true},
        {"javascript:alert(1)", true, false},
        {"file:///etc/passwd", true, false},
        {"https://", false, false},
        {"https:///path", false, false},
        {"https://portal.example/a b", false, false},
        {"", false, false},
        {"portal.example", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(customFieldPageUrl(c.address, c.isLocal).has_value(), c.loads) << c.address << " local " << c.isLocal;
        // Links followed inside the page are held to the same answers as the address it starts
        // with.
        EXPECT_EQ(isCustomFieldNavigationAllowed(c.address, c.isLocal), c.loads) << c.address;
    }
}

} // namespace
} // namespace fleet::test
