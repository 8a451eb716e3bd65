// The rule editor's presenter with a recording screen, router and interactor: its sections by
// mode and server version, the units it keeps, the name prompt, and what each save sends.
#include "Notifications/EditNotificationModule.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using Type = EditNotificationListType;
using ControlType = UnitNotification::ControlType;

// The geofences below are made with the same number as their resource, which is why their keys
// start with 12, as in "12_34".
constexpr std::int64_t account = 12;

// Keeps the latest state the presenter showed, and the callbacks of its prompts. Nothing is
// answered by itself: a test plays the user by calling answerName or answer.
class Screen final : public EditNotificationViewInput {
public:
    void setupView() override { ++setups; }
    // Each call replaces the whole table, so the sections are those of the last refresh.
    void showRows(std::vector<std::vector<EditNotificationViewModel>> shown) override { sections = std::move(shown); }
    void setHeaderTitle(const std::string& shown) override { title = shown; }
    void setSaveButtonHidden(bool hidden) override { saveHidden = hidden; }
    void showLoading() override { loading = true; }
    void hideLoading() override { loading = false; }
    void showNamePrompt(const std::string& promptTitle, const std::string& text, const std::string&, const std::string&,
                        std::function<void(std::optional<std::string>)> completion) override
    {
        // Title and current text are joined by a colon, so a prompt for an empty name is recorded
        // as "Notification name:" with nothing after it.
        prompts.push_back(promptTitle + ":" + text);
        // The latest prompt's callback replaces the one before, so a test must answer a prompt
        // before causing the next one if both answers matter.
        answerName = std::move(completion);
    }
    void showQuestion(const std::string& questionTitle, const std::string&, const std::string& no,
                      const std::string& yes, std::function<void(bool)> completion) override
    {
        // Records the two button texts as well, in the order no/yes, as in "Register
        // events?:No/Yes".
        questions.push_back(questionTitle + ":" + no + "/" + yes);
        answer = std::move(completion);
    }
    void showError(const std::string& text) override { errors.push_back(text); }

    // Reduces the table to the row types by section, so a test can compare the whole layout in one
    // go.
    std::vector<std::vector<Type>> kinds() const
    {
        std::vector<std::vector<Type>> found;
        for (const auto& section : sections) {
            found.emplace_back();
            for (const auto& row : section)
                found.back().push_back(row.type);
        }
        return found;
    }
    // Finds the first row of a type, or null when the table has none. The pointer leads into
    // sections, so the next showRows makes it invalid; look the row up again after an action that
    // refreshes the table.
    const EditNotificationViewModel* row(Type type) const
    {
        for (const auto& section : sections)
            for (const auto& candidate : section)
                if (candidate.type == type)
                    return &candidate;
        return nullptr;
    }

    int setups = 0;
    std::vector<std::vector<EditNotificationViewModel>> sections;
    std::string title;
    bool saveHidden = false;
    bool loading = false;
    std::vector<std::string> prompts;
    std::function<void(std::optional<std::string>)> answerName;
    std::vector<std::string> questions;
    std::function<void(bool)> answer;
    std::vector<std::string> errors;
};

// Records the steps that would open instead of opening them. A test then plays the step by calling
// the presenter's own methods, such as didSelectItems.
class Router final : public EditNotificationRouterInput {
public:
    void close() override { ++closes; }
    void openUnitsStep(const std::vector<std::int64_t>& ids, const std::vector<EditInfo>&) override
    {
        unitsOpened.push_back(ids);
    }
    void openSettingsStep(ControlType type, const Json& params, const std::vector<std::int64_t>&) override
    {
        // The settings are copied as handed over, so a test can tell which version of them the
        // step would start with.
        settingsOpened.push_back({std::string(rawValue(type)), params});
    }
    int closes = 0;
    std::vector<std::vector<std::int64_t>> unitsOpened;
    std::vector<std::pair<std::string, Json>> settingsOpened;
};

// One request of any kind, kept in the order sent. Fields that a kind does not use keep their
// defaults: a creation has id 0, and a deletion has null params.
struct Call {
    std::string kind;
    std::int64_t resourceId = 0;
    std::int64_t id = 0;
    Json params;
    bool registerEvent = false;
};

// Answers a look-up at once with the stored items given to it.
class Interactor final : public EditNotificationInteractorInput {
public:
    void loadItems(std::vector<std::int64_t> ids, std::function<void(NotificationRuleItems)> completion) override
    {
        looked.push_back(ids);
        NotificationRuleItems items;
        // An id is looked for among the units, then among the groups, and is otherwise reported as
        // unknown. The ids 3002, 9999, 50 therefore end up in three separate lists, and their
        // common order is lost here; the presenter has to restore it.
        for (auto id : ids) {
            if (auto unit = units.find(id); unit != units.end())
                items.units.push_back({id, unit->second, std::nullopt});
            else if (auto group = groups.find(id); group != groups.end())
                items.groups.push_back({id, group->second, std::nullopt});
            else
                items.unknownIds.push_back(id);
        }
        // The completion runs before loadItems returns, so the rows are complete as soon as the
        // presenter has asked. No test has to wait.
        completion(std::move(items));
    }
    // The request is recorded and left open. To continue, a test calls notificationSaved or
    // notificationRequestFailed on the presenter itself.
    void createNotification(std::int64_t resourceId, Json params, const AnalyticsParameters& analytics,
                            bool registerEvent) override
    {
        calls.push_back({"create", resourceId, 0, std::move(params), registerEvent});
        createAnalytics = analytics;
    }
    void updateNotification(std::int64_t resourceId, std::int64_t id, Json params, bool registerEvent) override
    {
        calls.push_back({"update", resourceId, id, std::move(params), registerEvent});
    }
    void deleteNotification(std::int64_t resourceId, std::int64_t id) override
    {
        calls.push_back({"delete", resourceId, id, Json(), false});
    }

    // The ids that can be found. Any other number, such as 9999, takes the path of an unknown id.
    std::map<std::int64_t, std::string> units{{3001, "Truck 1"}, {3002, "Van 2"}};
    std::map<std::int64_t, std::string> groups{{50, "North"}};
    std::vector<std::vector<std::int64_t>> looked;
    std::vector<Call> calls;
    AnalyticsParameters createAnalytics;
};

// Keeps the path events by their raw names and drops everything else the presenter may log.
class Analytics final : public AnalyticsProvider {
public:
    void log(AnalyticsPathEvent event) override { paths.push_back(rawValue(event)); }
    void logEvent(const std::string&, const AnalyticsParameters&) override {}
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}
    void logMessage(const std::string&) override {}
    std::vector<std::string> paths;
};

// Stands for the screen that opened the editor. It counts the finished edits and keeps the names
// of the rules handed to it for preparing.
class Opener final : public EditNotificationModuleOutput {
public:
    void didFinishEditing(EditNotificationModuleInput&) override { ++finished; }
    void didPrepareNotification(const UnitNotification& rule) override { prepared.push_back(rule.name); }
    int finished = 0;
    std::vector<std::string> prepared;
};

// Builds a rule as if it came from the server: it has an id, a name and by default one known unit,
// so nothing required is missing and it can be saved at once.
UnitNotification makeRule(ControlType type, std::vector<std::int64_t> units = {3001})
{
    UnitNotification rule(account, type);
    rule.id = 7;
    rule.name = "Speeding";
    rule.unitIdentifiers = std::move(units);
    // Just the speed kind gets limits here; the other kinds keep what the constructor gives them.
    if (type == ControlType::speed)
        rule.controlTypeParams = {{"min_speed", 10}, {"max_speed", 90}};
    return rule;
}

class EditNotificationPresenterTest : public ::testing::Test {
protected:
    // Builds a presenter on the fixture's recorders and loads its view. A test may open several in
    // turn: they share the one screen, whose rows the latest replaces, while recorded prompts and
    // calls add up. That is why later checks look at calls.back() or at a higher index.
    std::shared_ptr<EditNotificationPresenter> open(UnitNotification rule, EditNotificationMode mode = {})
    {
        EditNotificationPresenterDependencies dependencies;
        dependencies.interactor = interactor;
        dependencies.router = router;
        dependencies.analytics = analytics;
        // A plain pointer into the fixture, which outlives the presenters that the test bodies
        // hold.
        dependencies.texts = &texts;
        // Reads the fixture's flag at the time of the call, so changing it also affects presenters
        // that are already open.
        dependencies.offersEventRegistration = [this] { return offersRegistration; };
        dependencies.owner = [] {
            NotificationRuleOwner owner;
            owner.appName = "Fleet";
            owner.userId = 5;
            return owner;
        };
        auto presenter =
            std::make_shared<EditNotificationPresenter>(std::move(rule), std::move(mode), std::move(dependencies));
        presenter->setView(screen);
        presenter->setModuleOutput(opener);
        // Comes last because loading fills the screen at once, through the look-up that answers
        // immediately. The view and the output have to be in place by then.
        presenter->viewDidLoad();
        return presenter;
    }
    // Without a geofence the mode describes a rule for one that does not exist yet; saving then
    // goes through the opener.
    static EditNotificationMode createFor(std::optional<Geofence> geofence)
    {
        return {EditNotificationMode::Kind::createGeofence, std::move(geofence), std::nullopt};
    }

    Localization texts = test::appTexts();
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<Router> router = std::make_shared<Router>();
    std::shared_ptr<Interactor> interactor = std::make_shared<Interactor>();
    std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
    // Null unless a test sets it before open(), and the presenter then closes through the router
    // after a success.
    std::shared_ptr<Opener> opener;
    bool offersRegistration = true;
};

TEST(EditNotificationEventRegistration, OfferedOffPremiseAndOnServersAbove21)
{
    // Off premise the version does not matter: none and 19 are both offered. On premise it must be
    // known and above 21, so 21 is refused and 22 accepted, and an unknown version counts as too
    // old.
    const struct {
        bool isLocal;
        std::optional<int> version;
        bool offered;
    } cases[] = {{false, std::nullopt, true}, {false, 19, true}, {true, std::nullopt, false},
                 {true, 21, false},           {true, 22, true},  {true, 0, false}};
    // A missing version is printed as -1, which no case uses.
    for (const auto& c : cases)
        EXPECT_EQ(offersEventRegistration(c.isLocal, c.version), c.offered)
            << c.isLocal << " " << c.version.value_or(-1);
}

TEST(EditNotificationRows, RequestPartsAndSwitchValues)
{
    EditNotificationViewModel units;
    units.type = Type::units;
    // The ids go out in the order chosen, 3002 before 3001, and are not sorted.
    units.selectedValue = std::vector<EditInfo>{{3002, "b", std::nullopt}, {3001, "a", std::nullopt}};
    EXPECT_EQ(requestParams(units), (Json{{"un", {3002, 3001}}}));
    // The type is left at its default, which behaves as the name row. A value of the wrong type
    // gives no request part instead of an exception from the cast.
    EditNotificationViewModel name;
    name.selectedValue = 5; // not a text
    EXPECT_EQ(requestParams(name), std::nullopt);
    // The outer spaces belong to the name and must reach the request unchanged.
    name.selectedValue = std::string(" Yard ");
    EXPECT_EQ(requestParams(name), (Json{{"n", " Yard "}}));
    EditNotificationViewModel type;
    type.type = Type::controlType;
    type.selectedValue = ControlType::msg_param;
    EXPECT_EQ(requestParams(type), (Json{{"t", "msg_param"}}));
    // The switch adds nothing to the params, because registration travels as a separate argument
    // of the create and update calls.
    EditNotificationViewModel registration;
    registration.type = Type::registerEvent;
    registration.selectedValue = std::string("1");
    EXPECT_EQ(requestParams(registration), std::nullopt);

    // A switch is on when the whole text is a nonzero integer. "2" and "-3" are therefore on,
    // while "1x" and " 1" are off because a character other than the number's own is left over.
    for (const auto& [text, on] : std::vector<std::pair<std::string, bool>>{{"1", true},
                                                                            {"0", false},
                                                                            {"2", true},
                                                                            {"-3", true},
                                                                            {"", false},
                                                                            {"yes", false},
                                                                            {"1x", false},
                                                                            {" 1", false}})
        EXPECT_EQ(isSwitchValueOn(text), on) << text;
}

TEST_F(EditNotificationPresenterTest, SectionsByModeKindAndServer)
{
    // The full layout of an edited rule. Other tests address rows by these positions: (1, 0) is
    // the units row, (2, 1) the settings and (4, 0) the removal.
    const auto edit = std::vector<std::vector<Type>>{
        {Type::name}, {Type::units}, {Type::controlType, Type::settings}, {Type::registerEvent}, {Type::remove}};
    // The returned presenter is dropped at once. What it showed stays in the screen, and that is
    // what the checks read.
    open(makeRule(ControlType::speed));
    EXPECT_EQ(screen->kinds(), edit);
    EXPECT_EQ(screen->title, "Edit notification");
    EXPECT_EQ(screen->setups, 1);
    EXPECT_TRUE(screen->prompts.empty());
    std::vector<double> heights;
    for (const auto& section : screen->sections)
        heights.push_back(section.front().sectionHeight);
    // The first row carries the height of its section. The last section, removal, stands further
    // apart with 32 against 16.
    EXPECT_EQ(heights, (std::vector<double>{16, 16, 16, 16, 32}));
    EXPECT_EQ(screen->row(Type::settings)->detail, "10 km/h - 90 km/h");
    EXPECT_EQ(screen->row(Type::controlType)->detail, localizedTitle(ControlType::speed, texts));
    // The switch holds its state as text, so the cast must name std::string; any other type would
    // throw.
    EXPECT_EQ(std::any_cast<std::string>(screen->row(Type::registerEvent)->selectedValue), "0");

    // An alarm has no settings; a rule that registers events shows the switch on.
    auto alarm = makeRule(ControlType::alarm);
    // The event action in the rule's list is what turns the switch on when the editor opens.
    alarm.actionList.push_back(UnitNotification::Action::event);
    open(alarm);
    EXPECT_EQ(screen->kinds()[2], std::vector<Type>{Type::controlType});
    EXPECT_EQ(std::any_cast<std::string>(screen->row(Type::registerEvent)->selectedValue), "1");

    // An on-premise server of version 21 or none: no registration row.
    offersRegistration = false;
    // The flag is changed before opening, since the rows are laid out while the view loads.
    open(makeRule(ControlType::speed));
    EXPECT_EQ(screen->kinds(), (std::vector<std::vector<Type>>{
                                   {Type::name}, {Type::units}, {Type::controlType, Type::settings}, {Type::remove}}));

    // A new geofence rule: name, units and inside/outside, the name asked for at once.
    offersRegistration = true;
    // The rule has no name, and in this mode the prompt appears without a tap. The presenters
    // opened above asked for nothing, so this prompt is the sole entry in the list.
    open(UnitNotification(account, ControlType::geozone), createFor(std::nullopt));
    EXPECT_EQ(screen->kinds(),
              (std::vector<std::vector<Type>>{{Type::name}, {Type::units}, {Type::geofenceControlType}}));
    EXPECT_EQ(screen->title, "New notification");
    EXPECT_EQ(screen->prompts, std::vector<std::string>{"Notification name:"});
    const auto* choice = screen->row(Type::geofenceControlType);
    EXPECT_EQ(choice->sectionHeight, 0);
    EXPECT_EQ(choice->values, (std::vector<std::string>{"In geofence", "Out of geofence"}));
    // Neither side is preselected, and the request leaves the side out until the user picks one.
    EXPECT_FALSE(choice->selectedValue.has_value());
}

// The look-up keeps the rule's order and every id, those it cannot find shown by number;
// the units go back to the server only after the user chose them, without any left out.
TEST_F(EditNotificationPresenterTest, UnitsKeepUnknownIdsAndAreSentOnlyWhenChosen)
{
    // Mixes a unit, an id found nowhere, a group and another unit. The shown line must follow this
    // order although the look-up returns three separate lists.
    auto presenter = open(makeRule(ControlType::speed, {3002, 9999, 50, 3001}));
    EXPECT_EQ(interactor->looked, (std::vector<std::vector<std::int64_t>>{{3002, 9999, 50, 3001}}));
    EXPECT_EQ(screen->row(Type::units)->detail, "Van 2, #9999, North, Truck 1");
    EXPECT_EQ(presenter->notification().unitIdentifiers, (std::vector<std::int64_t>{3002, 9999, 50, 3001}));

    presenter->didTapSave();
    ASSERT_EQ(interactor->calls.size(), 1u);
    // The params of an untouched list carry no "un", so an update made for another reason does not
    // rewrite the rule's units.
    EXPECT_FALSE(interactor->calls[0].params.contains("un")) << interactor->calls[0].params.dump();

    // The step lists the unit found nowhere by its number: kept there, it stays; left out,
    // it is taken off.
    presenter->didSelectItems({{3001, "Truck 1", std::nullopt}, {9999, "#9999", std::nullopt}});
    EXPECT_EQ(screen->row(Type::units)->detail, "Truck 1, #9999");
    presenter->didTapSave();
    ASSERT_EQ(interactor->calls.size(), 2u);
    // From now on "un" is sent, and the id without a known name goes with it like any other.
    EXPECT_EQ(interactor->calls[1].params["un"], (Json{3001, 9999}));
    presenter->didSelectItems({{3001, "Truck 1", std::nullopt}});
    EXPECT_EQ(screen->row(Type::units)->detail, "Truck 1");
    presenter->didTapSave();
    ASSERT_EQ(interactor->calls.size(), 3u);
    EXPECT_EQ(interactor->calls[2].params["un"], (Json{3001}));

    // Nothing chosen: "None", and save hides.
    presenter = open(makeRule(ControlType::speed, {3001}));
    presenter->didSelectItems({});
    EXPECT_EQ(screen->row(Type::units)->detail, "None");
    EXPECT_TRUE(screen->saveHidden);
}

TEST_F(EditNotificationPresenterTest, NamePromptIgnoresBlanksAndKeepsOuterSpaces)
{
    // The rule keeps its unit, so the missing name alone hides the save button, and a valid name
    // alone must bring it back.
    auto rule = makeRule(ControlType::speed);
    rule.name.clear();
    auto presenter = open(rule);
    EXPECT_TRUE(screen->saveHidden) << "no name";
    presenter->didSelectRow(0, 0);
    ASSERT_TRUE(screen->answerName);
    // A name of nothing but spaces, tabs and line breaks counts as blank and leaves the old name
    // as it was.
    screen->answerName(std::string(" \t\n "));
    EXPECT_EQ(presenter->notification().name, "");
    EXPECT_TRUE(screen->saveHidden);
    presenter->didSelectRow(0, 0);
    // No value means that the prompt was cancelled, which changes nothing either.
    screen->answerName(std::nullopt);
    EXPECT_EQ(presenter->notification().name, "");
    presenter->didSelectRow(0, 0);
    // The blank test looks at the trimmed text, but the name is stored as typed: both leading
    // spaces and the trailing one remain.
    screen->answerName(std::string("  Yard exit "));
    EXPECT_EQ(presenter->notification().name, "  Yard exit ");
    EXPECT_EQ(screen->row(Type::name)->detail, "  Yard exit ");
    EXPECT_FALSE(screen->saveHidden);
    EXPECT_EQ(screen->prompts.back(), "Notification name:");
}

TEST_F(EditNotificationPresenterTest, EditSavesNameTriggerAndRegistration)
{
    auto presenter = open(makeRule(ControlType::speed));
    // The switch reports its new state as text, "1" for on and "0" for off.
    presenter->didChangeRegisterEvent("1");
    presenter->didTapSave();
    EXPECT_TRUE(screen->loading);
    ASSERT_EQ(interactor->calls.size(), 1u);
    // A reference into the list of calls, valid until the next request is recorded. The checks
    // that use it end before the second save.
    const auto& update = interactor->calls[0];
    EXPECT_EQ(update.kind, "update");
    EXPECT_EQ(update.resourceId, account);
    EXPECT_EQ(update.id, 7);
    // The comparison covers the whole object, so it also shows that "un" is absent and that
    // registration is not among the params.
    EXPECT_EQ(update.params,
              (Json{{"n", "Speeding"}, {"trg", {{"p", {{"min_speed", 10}, {"max_speed", 90}}}, {"t", "speed"}}}}));
    EXPECT_TRUE(update.registerEvent);
    EXPECT_EQ(analytics->paths, std::vector<std::string>{"path_notifications_edit"});

    // Saved: the screen closes. A refusal keeps it, with the error.
    presenter->notificationSaved();
    EXPECT_FALSE(screen->loading);
    EXPECT_EQ(router->closes, 1);
    // The recording router just counts, so the same presenter can go on to a second save. This one
    // is refused: the loading state ends, the count of closes stays at 1 and one error is shown.
    presenter->didChangeRegisterEvent("0");
    presenter->didTapSave();
    EXPECT_FALSE(interactor->calls.back().registerEvent);
    presenter->notificationRequestFailed(NetworkServiceError::of(NetworkServiceError::Kind::networkError));
    EXPECT_FALSE(screen->loading);
    EXPECT_EQ(router->closes, 1);
    EXPECT_EQ(screen->errors.size(), 1u);

    // An alarm has no settings row: its trigger goes with an empty "p".
    auto alarm = open(makeRule(ControlType::alarm));
    alarm->didTapSave();
    EXPECT_EQ(interactor->calls.back().params["trg"], (Json{{"p", Json::object()}, {"t", "alarm"}}));
    // Without the registration row nothing is registered.
    offersRegistration = false;
    // Opened after the flag went off. The save must not depend on finding a registration row, and
    // sends false without it.
    auto old = open(makeRule(ControlType::speed));
    old->didTapSave();
    EXPECT_FALSE(interactor->calls.back().registerEvent);
}

TEST_F(EditNotificationPresenterTest, RowsOpenStepsAndDeleteGoesAtOnce)
{
    auto presenter = open(makeRule(ControlType::speed, {3001, 3002}));
    // The units step is given the rule's ids in their order.
    presenter->didSelectRow(1, 0);
    EXPECT_EQ(router->unitsOpened, (std::vector<std::vector<std::int64_t>>{{3001, 3002}}));
    presenter->didSelectRow(2, 1);
    ASSERT_EQ(router->settingsOpened.size(), 1u);
    EXPECT_EQ(router->settingsOpened[0].first, "speed");
    // The control type row, the registration row and a section past the end, 9, are tapped in
    // turn. None of them may send a request, and the last must not read outside the table.
    presenter->didSelectRow(2, 0);
    presenter->didSelectRow(3, 0);
    presenter->didSelectRow(9, 0);
    EXPECT_TRUE(interactor->calls.empty());

    // New settings from the step: the line follows; params that are not all texts stay as they were.
    presenter->didUpdateControlTypeSettings({{"min_speed", "20"}, {"max_speed", "60"}});
    EXPECT_EQ(screen->row(Type::settings)->detail, "20 km/h - 60 km/h");
    // "merge" is a number, so the rule keeps 20 and 60 while the row moves on to 1 and 2. The line
    // and the reopened step both follow the row.
    presenter->didUpdateControlTypeSettings({{"min_speed", "1"}, {"max_speed", "2"}, {"merge", 0}});
    EXPECT_EQ(presenter->notification().controlTypeParams, (Json{{"min_speed", "20"}, {"max_speed", "60"}}));
    EXPECT_EQ(screen->row(Type::settings)->detail, "1 km/h - 2 km/h") << "the line shows what the row sends";
    presenter->didSelectRow(2, 1);
    ASSERT_EQ(router->settingsOpened.size(), 2u);
    EXPECT_EQ(router->settingsOpened[1].second, (Json{{"min_speed", "1"}, {"max_speed", "2"}, {"merge", 0}}))
        << "opened again with the settings handed back";

    // Section 4 is the removal. The request leaves without a question, and the loading state is
    // not shown for it.
    presenter->didSelectRow(4, 0);
    ASSERT_EQ(interactor->calls.size(), 1u);
    EXPECT_EQ(interactor->calls[0].kind, "delete");
    EXPECT_EQ(interactor->calls[0].id, 7);
    EXPECT_FALSE(screen->loading);
    EXPECT_EQ(router->closes, 0) << "closes only when the server confirms";
}

// A geofence rule: the key of the geofence or group, inside/outside as "type", the
// registration question when offered.
TEST_F(EditNotificationPresenterTest, GeofenceRulesCarryTheirKeyTypeAndQuestion)
{
    // A new rule has no id, and name and units are filled in here so that it can be saved without
    // further input.
    auto rule = UnitNotification(account, ControlType::geozone);
    rule.name = "Depot";
    rule.unitIdentifiers = {3001};
    // The geofence has id 34 in resource 12. The key puts the resource first, which gives "12_34".
    auto presenter = open(rule, createFor(Geofence("Yard", 34, 12)));
    // The choice arrives as the title shown in the row, so it is matched by its localized text.
    // "Out of geofence" becomes type 1.
    presenter->didChangeControlTypeSettings("Out of geofence");
    EXPECT_EQ(std::any_cast<std::string>(screen->row(Type::geofenceControlType)->selectedValue), "Out of geofence");
    // The save stops at the question, since registration is offered and a geofence rule has no
    // switch for it. The request is sent once the answer arrives, and the answer becomes its
    // registerEvent.
    presenter->didTapSave();
    EXPECT_TRUE(interactor->calls.empty()) << "asks first";
    ASSERT_EQ(screen->questions, std::vector<std::string>{"Register events?:No/Yes"});
    screen->answer(true);
    ASSERT_EQ(interactor->calls.size(), 1u);
    const auto& created = interactor->calls[0];
    EXPECT_EQ(created.kind, "create");
    EXPECT_TRUE(created.registerEvent);
    EXPECT_EQ(created.params["n"], "Depot");
    // A new rule sends its units although nobody touched the row. Leaving them out, as an
    // untouched edit does, would create a rule without units.
    EXPECT_EQ(created.params["un"], (Json{3001}));
    EXPECT_EQ(created.params["trg"]["t"], "geozone");
    EXPECT_EQ(created.params["trg"]["p"]["geozone_ids"], "12_34");
    EXPECT_EQ(created.params["trg"]["p"]["type"], 1);
    EXPECT_EQ(created.params["trg"]["p"]["merge"], 0) << "the kind's defaults";
    EXPECT_EQ(interactor->createAnalytics.size(), 1u);

    // No choice made, no question on an old server, and a group's key.
    offersRegistration = false;
    auto group = open(rule, {EditNotificationMode::Kind::createGeofencesGroup, std::nullopt,
                             GeofenceGroup::make("North", 35, 12, std::nullopt, {})});
    group->didTapSave();
    ASSERT_EQ(interactor->calls.size(), 2u);
    EXPECT_FALSE(interactor->calls[1].registerEvent);
    // A group's key has the prefix "gr" before the resource and the id, so 12 and 35 give
    // "gr12_35".
    EXPECT_EQ(interactor->calls[1].params["trg"]["p"]["geozone_ids"], "gr12_35");
    // No side was chosen for this rule, so the request has no "type" rather than a default one.
    EXPECT_FALSE(interactor->calls[1].params["trg"]["p"].contains("type"));
    // Inside is type 0; the choice is ignored for an edited rule.
    auto inside = open(rule, createFor(Geofence("Yard", 34, 12)));
    inside->didChangeControlTypeSettings("In geofence");
    EXPECT_EQ(inside->notification().controlTypeParams["type"], 0);
    // The rule is opened for editing here, where the table has no inside/outside row. The choice
    // must leave its params untouched.
    auto edited = open(makeRule(ControlType::geozone));
    edited->didChangeControlTypeSettings("Out of geofence");
    EXPECT_FALSE(edited->notification().controlTypeParams.contains("type"));
}

// Without the geofence the opener saves it first; it hears of every success and leaves itself.
TEST_F(EditNotificationPresenterTest, AnOpenerPreparesAndFinishes)
{
    // Set before open(), which passes the output on while it builds the presenter.
    opener = std::make_shared<Opener>();
    auto rule = UnitNotification(account, ControlType::geozone);
    rule.name = "Depot";
    rule.unitIdentifiers = {3001};
    // No geofence means no key for the trigger yet. The save therefore hands the rule to the
    // opener and sends nothing; the opener comes back through createNotification once the geofence
    // exists.
    auto presenter = open(rule, createFor(std::nullopt));
    presenter->didTapSave();
    EXPECT_EQ(opener->prepared, std::vector<std::string>{"Depot"});
    EXPECT_TRUE(interactor->calls.empty());
    offersRegistration = false;
    // The request goes out now, with the key made from the new geofence: resource 12 and id 40
    // give "12_40".
    presenter->createNotification(Geofence("Yard", 40, 12));
    ASSERT_EQ(interactor->calls.size(), 1u);
    EXPECT_EQ(interactor->calls[0].params["trg"]["p"]["geozone_ids"], "12_40");
    // With an opener set, a success is reported to it and the router is not asked to close, so the
    // screen is not closed twice.
    presenter->notificationSaved();
    EXPECT_EQ(opener->finished, 1);
    EXPECT_EQ(router->closes, 0);
}

} // namespace
} // namespace fleet
