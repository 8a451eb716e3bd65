// The steps that create a rule and edit its trigger: the settings rows (what they accept, what
// they send), the settings step's presenter in both modes, the naming and creating that two
// steps share, the trigger kind list and the message parameters' list.
#include "Base/DecimalText.hpp"
#include "Notifications/ParameterMessageListModule.hpp"
#include "Notifications/ParameterMessageSettingsModule.hpp"
#include "Notifications/SingleSelectionListModule.hpp"
#include "Platform/Localization.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using ControlType = UnitNotification::ControlType;

// Tests the rows of a rule's settings on their own, then the steps built from them, against
// screens, a router and a creator that log what they are told. Everything runs on the test's
// thread. Prompts are not answered by the screens: they store the completion, and the test calls
// it when it wants to go on, from the name to the question about event registration to the create.
// The creator does not answer either, so the test reports success or refusal to the step by hand.
// The last part covers which message parameters are offered and how one is picked.
constexpr std::int64_t accountResource = 12;

// Validity and values are separate answers: a row hands out what was typed even when it is not
// acceptable, so a caller has to ask isValid before using the values.
TEST(NotificationSettingsRows, AcceptAndSendTheTypedValues)
{
    const SpeedViewModel speed;
    const ParameterMessageFromToViewModel range;
    const SpeedGisViewModel tolerance;
    // Speed needs two readable numbers, none below zero, with from not above to; 40 to 40 passes.
    // A blank field leaves its key out, an unreadable one is written as 0.0 and still refused, as
    // " 5" to 90 shows. The range has the same order rule but takes negative numbers. The
    // tolerance is judged by its first text, and a lone text fills both keys.
    const struct {
        NotificationViewModel row;
        std::vector<std::string> texts;
        bool valid;
        Json values;
    } cases[] = {
        {speed, {"50", "40"}, false, {{"from", "50.0"}, {"to", "40.0"}}},
        {speed, {"40", "40"}, true, {{"from", "40.0"}, {"to", "40.0"}}},
        {speed, {"-1", "10"}, false, {{"from", "-1.0"}, {"to", "10.0"}}},
        {speed, {"80", "abc"}, false, {{"from", "80.0"}, {"to", "0.0"}}},
        {speed, {"", "90"}, false, {{"to", "90.0"}}},
        {speed, {" 5", "90"}, false, {{"from", "0.0"}, {"to", "90.0"}}},
        {speed, {"12,5", "1e2"}, true, {{"from", "12.5"}, {"to", "100.0"}}},
        {speed, {}, false, Json::object()},
        {range, {"-10", "-5"}, true, {{"from", "-10.0"}, {"to", "-5.0"}}},
        {range, {"5", "-5"}, false, {{"from", "5.0"}, {"to", "-5.0"}}},
        {tolerance, {"0", "junk"}, true, {{"from", "0.0"}, {"to", "0.0"}}},
        {tolerance, {"-0,5"}, false, {{"from", "-0.5"}, {"to", "-0.5"}}},
    };
    for (const auto& c : cases) {
        NotificationFromToTableCellController controller(c.row);
        // The texts of the whole row are given at once, the way a cell reports them, so an empty
        // list means that nothing was typed at all.
        controller.fromToCellDidChangeValues(c.texts);
        // One case has no texts, and front() or back() on an empty vector is undefined, hence the
        // separate label.
        const std::string label = c.texts.empty() ? "none" : c.texts.front() + "|" + c.texts.back();
        EXPECT_EQ(controller.isValid(), c.valid) << label;
        EXPECT_EQ(controller.values(), c.values) << label;
    }
}

// Reading is all or nothing: a space before or after, or an exponent without digits, refuses the
// whole text. Hexadecimal is read, so -0x10 gives -16.
TEST(NotificationSettingsRows, NumbersReadWholeInTheCLocaleAndWriteShortest)
{
    EXPECT_EQ(readCNumber("12.5"), 12.5);
    EXPECT_EQ(readCNumber("-0x10"), -16.0);
    for (const char* refused : {"", " 5", "5 ", "12,5", "abc", "1e"})
        EXPECT_FALSE(readCNumber(refused)) << refused;
    // The row's reader takes a decimal comma, which the plain one has just refused.
    EXPECT_EQ(readRowNumber("12,5"), 12.5);
    // Whole numbers keep a ".0", minus zero keeps its sign, and very large or small values switch
    // to an exponent. 0.1 is written with the fewest digits that lead back to the same value.
    const std::pair<double, const char*> written[] = {{90, "90.0"},   {12.5, "12.5"},    {0.1, "0.1"},
                                                      {-0.0, "-0.0"}, {1e300, "1e+300"}, {1e-7, "1e-07"}};
    for (const auto& [value, text] : written)
        EXPECT_EQ(shortestNumberText(value), text);
}

// The values of the rows are merged into one object from top to bottom, so rows that share a key
// overwrite each other. The rows are replaced as a set, and validity is that of the whole set.
TEST(NotificationSettingsRows, MergeInOrderAndNeedAChoiceWhereThereIsNone)
{
    auto rows = std::make_shared<ParameterMessageSettingsRows>();
    ParameterMessageTriggerViewModel chosen;
    chosen.values = {"Inside", "Outside"};
    chosen.defaultValues = std::vector<std::string>{"Inside", "Outside"};
    ParameterMessageTriggerViewModel unchosen;
    unchosen.values = chosen.values;
    SpeedControlTypeViewModel kind;
    kind.defaultValues = std::vector<std::string>{"Fixed"};
    rows->reloadCellControllers({chosen, kind, SpeedGisViewModel{}});
    // Both choice rows write singleValue, and the kind row stands below the trigger row. The
    // tolerance row has no text yet and adds no key.
    EXPECT_EQ(rows->values(), (Json{{"singleValue", "Fixed"}})) << "the later row wins";
    ASSERT_EQ(rows->cellControllers().size(), 3u);
    EXPECT_EQ(rows->cellControllers()[2]->cellType(), NotificationCellType::from);
    EXPECT_TRUE(dynamic_cast<NotificationFromToTableCellController*>(rows->cellControllers()[2].get()));

    std::vector<bool> told;
    rows->onValidityChange = [&told](bool valid) { told.push_back(valid); };
    rows->reloadCellControllers({unchosen});
    EXPECT_FALSE(rows->isValid());
    // A choice not yet made gives an empty text, not a missing key, and keeps the set invalid.
    EXPECT_EQ(rows->values(), (Json{{"singleValue", ""}}));
    // The row belongs to the set of rows, so this pointer is used before the next reload and not
    // after it.
    auto* trigger = dynamic_cast<NotificationChoiceTableCellController*>(rows->cellControllers()[0].get());
    ASSERT_TRUE(trigger);
    trigger->didChooseValue("Outside");
    // One message, although the set went from valid to invalid and back: the reload itself told
    // nothing, the choice did. Whoever reloads the rows has to ask isValid afterwards.
    EXPECT_EQ(told, std::vector<bool>{true});
    rows->reloadCellControllers({});
    EXPECT_TRUE(rows->isValid()) << "no rows, none invalid";
}

// A screen that answers the prompts as the test says.
class StepScreen : public virtual NotificationCreationViewInput {
public:
    // Stores the completion instead of calling it, so a test decides when and with what the prompt
    // ends; no value stands for a cancelled prompt. The same completion may be called several
    // times until another prompt replaces it.
    void showNamePrompt(const std::string& title, const std::string&, const std::string&,
                        std::function<void(std::optional<std::string>)> completion) override
    {
        prompts.push_back(title);
        nameCompletion = std::move(completion);
    }
    // The stored answer is true for yes and false for no; the test gives it after checking what
    // was asked.
    void showQuestion(const std::string& title, const std::string&, const std::string&, const std::string&,
                      std::function<void(bool)> completion) override
    {
        questions.push_back(title);
        answer = std::move(completion);
    }
    void showLoading() override { loading = true; }
    void hideLoading() override { loading = false; }
    void showError(const std::string& text) override { errors.push_back(text); }

    std::vector<std::string> prompts;
    std::vector<std::string> questions;
    std::function<void(std::optional<std::string>)> nameCompletion;
    std::function<void(bool)> answer;
    // Holds the latest state, not a history, so a test has to look at it between the steps it
    // cares about.
    bool loading = false;
    std::vector<std::string> errors;
};

class SettingsScreen final : public ParameterMessageSettingsViewInput, public StepScreen {
public:
    void setupViews() override {}
    // The row set is shared with the presenter, not copied, so typing through this screen changes
    // the presenter's own rows.
    void showRows(std::shared_ptr<ParameterMessageSettingsRows> shown) override { rows = std::move(shown); }
    void setHeaderTitle(const std::string& shown) override { title = shown; }
    void setSaveButtonHidden(bool hidden) override { saveHidden = hidden; }
    // The completion takes the index of the chosen title, or no value when the list is dismissed.
    void showChoice(std::vector<std::string> titles, const std::string&,
                    std::function<void(std::optional<std::size_t>)> completion) override
    {
        choices = std::move(titles);
        choose = std::move(completion);
    }
    // The texts the fields of a row start with.
    std::vector<std::string> texts(std::size_t row) const
    {
        auto* fields = dynamic_cast<NotificationFromToTableCellController*>(rows->cellControllers().at(row).get());
        return fields ? fields->currentValues() : std::vector<std::string>{};
    }
    // An empty text means that nothing is chosen, so "?" marks a row that is not a choice at all.
    std::string choice(std::size_t row) const
    {
        auto* chosen = dynamic_cast<NotificationChoiceTableCellController*>(rows->cellControllers().at(row).get());
        return chosen ? chosen->currentValue() : "?";
    }
    // Casts to a reference on purpose: on a row without fields it throws, and the test cannot go
    // on as if it had typed something. The texts replace those of the whole row.
    void type(std::size_t row, std::vector<std::string> texts) const
    {
        dynamic_cast<NotificationFromToTableCellController&>(*rows->cellControllers().at(row))
            .fromToCellDidChangeValues(std::move(texts));
    }

    std::shared_ptr<ParameterMessageSettingsRows> rows;
    std::string title;
    bool saveHidden = false;
    std::vector<std::string> choices;
    std::function<void(std::optional<std::size_t>)> choose;
};

// Serves as the router of two different steps and logs where they lead in one list. The transfer
// models passed along are not kept.
class WizardRouter final : public ParameterMessageSettingsRouterInput, public SingleSelectionListRouterInput {
public:
    void close() override { steps.push_back("close"); }
    void closeToRulesList() override { steps.push_back("rules"); }
    void openSettingsStep(std::shared_ptr<AddNotificationTransferModel>) override { steps.push_back("settings"); }
    void openParameterMessageStep(std::shared_ptr<AddNotificationTransferModel>) override
    {
        steps.push_back("parameters");
    }
    bool canOpenGeofenceStep() const override { return withGeofences; }
    void openGeofenceStep(std::shared_ptr<AddNotificationTransferModel>) override { steps.push_back("geofences"); }
    // Read at each question, so a test can take the geofence step away from a presenter that
    // already exists.
    bool withGeofences = true;
    std::vector<std::string> steps;
};

// The arguments of one create. The analytics are held by value, because the creator receives them
// as a reference that need not outlive the call.
struct Create {
    std::int64_t resourceId;
    Json params;
    AnalyticsParameters analytics;
    bool registerEvent;
};

// Logs creates and reports no outcome. A step therefore stays in its busy state until the test
// calls notificationSaved or notificationRequestFailed on it.
class Creator final : public EditNotificationInteractorInput {
public:
    void loadItems(std::vector<std::int64_t>, std::function<void(NotificationRuleItems)>) override {}
    void createNotification(std::int64_t resourceId, Json params, const AnalyticsParameters& analytics,
                            bool registerEvent) override
    {
        creates.push_back({resourceId, std::move(params), analytics, registerEvent});
    }
    void updateNotification(std::int64_t, std::int64_t, Json, bool) override {}
    void deleteNotification(std::int64_t, std::int64_t) override {}
    std::vector<Create> creates;
};

// Settings and kinds go to separate lists, so the order in which the two were handed over cannot
// be read from here.
class WizardOpener final : public EditNotificationModuleOutput {
public:
    void didUpdateControlTypeSettings(const Json& settings) override { updated.push_back(settings); }
    void didChangeControlType(UnitNotification::ControlType type) override { types.push_back(type); }
    std::vector<Json> updated;
    std::vector<UnitNotification::ControlType> types;
};

class NotificationStepsTest : public ::testing::Test {
protected:
    // The question about event registration and the account id are functions that read the
    // fixture's members, so a test can change either after the presenter is built. The texts are
    // passed as a pointer to the fixture's own.
    NotificationCreationDependencies creation()
    {
        NotificationCreationDependencies d;
        d.interactor = creator;
        d.texts = &texts;
        d.offersEventRegistration = [this] { return asks; };
        d.owner = [] {
            NotificationRuleOwner owner;
            owner.appName = "Fleet";
            owner.userId = 5;
            return owner;
        };
        d.accountId = [this] { return accountId; };
        return d;
    }
    // With a model the step creates a rule; with a null model and a trigger type it edits one,
    // starting from the parameters. The screen and the opener are set before viewDidLoad, which
    // already shows the rows. A test may drop the returned presenter and still read the screen,
    // which shares the rows.
    std::shared_ptr<ParameterMessageSettingsPresenter> settings(std::shared_ptr<AddNotificationTransferModel> model,
                                                                std::optional<ControlType> type = std::nullopt,
                                                                std::optional<Json> params = std::nullopt)
    {
        ParameterMessageSettingsDependencies d;
        d.creation = creation();
        d.router = router;
        // Decides the unit shown beside the speed fields: with this measure it is miles per hour.
        d.accountMeasure = MeasureUnitsType::us;
        auto presenter = std::make_shared<ParameterMessageSettingsPresenter>(std::move(d), std::move(model), type,
                                                                             std::move(params));
        presenter->setView(settingsScreen);
        presenter->setModuleOutput(opener);
        presenter->viewDidLoad();
        return presenter;
    }
    // Two units are picked already, as they would be when this step is reached. The settings stay
    // untouched, so the fields start empty.
    std::shared_ptr<AddNotificationTransferModel> newRule(ControlType type)
    {
        auto model = std::make_shared<AddNotificationTransferModel>();
        model->unitIds = {3001, 3002};
        model->controlType = type;
        return model;
    }
    std::string text(const char* key) const { return texts.text(key); }

    Localization texts = test::appTexts();
    std::shared_ptr<SettingsScreen> settingsScreen = std::make_shared<SettingsScreen>();
    std::shared_ptr<WizardRouter> router = std::make_shared<WizardRouter>();
    std::shared_ptr<Creator> creator = std::make_shared<Creator>();
    std::shared_ptr<WizardOpener> opener = std::make_shared<WizardOpener>();
    bool asks = true;
    std::optional<std::int64_t> accountId = accountResource;
};

// In the speed step row 0 is the choice of kind and row 1 holds the limits. In the message
// parameter step it is the other way round: row 0 is the range, row 1 the trigger.
TEST_F(NotificationStepsTest, AnEditedRuleStartsWithItsTextsAndItsTrigger)
{
    settings(nullptr, ControlType::speed, Json{{"min_speed", "10"}, {"max_speed", "90"}});
    EXPECT_EQ(settingsScreen->title, text("SPEED"));
    EXPECT_EQ(settingsScreen->choice(0), text("NOTIFICATION_SPEED_CONTROL_TYPE_FIXED_PARAM"));
    // The stored texts appear as they are, "10" and not "10.0": the longer form comes from
    // values() when the rule is saved.
    EXPECT_EQ(settingsScreen->texts(1), (std::vector<std::string>{"10", "90"}));
    ASSERT_TRUE(std::holds_alternative<SpeedViewModel>(settingsScreen->rows->cellControllers()[1]->item()));
    EXPECT_EQ(std::get<SpeedViewModel>(settingsScreen->rows->cellControllers()[1]->item()).measure, text("MPH"));

    // A limit another client stored as a number opens in its field, not as an empty one that
    // a save would clear.
    settings(nullptr, ControlType::speed, Json{{"min_speed", "10"}, {"max_speed", 90}});
    EXPECT_EQ(settingsScreen->texts(1), (std::vector<std::string>{"10", "90"}));
    settings(nullptr, ControlType::speed);
    EXPECT_TRUE(settingsScreen->rows->cellControllers().empty()) << "a rule without settings";

    const std::pair<const char*, const char*> triggers[] = {
        {"0", "NOTIFICATION_PARAMETER_MESSAGE_INSIDE_RANGE"},
        {"2", "NOTIFICATION_PARAMETER_MESSAGE_OUTSIDE_RANGE"},
        {"x", nullptr},
        {"", nullptr},
    };
    // Stored types 0 and 2 are both understood, as inside and outside, though a save writes 1 for
    // outside. An unknown or empty type leaves the trigger unchosen instead of falling back to
    // one.
    for (const auto& [type, key] : triggers) {
        settings(nullptr, ControlType::msg_param,
                 Json{{"param", "fuel_lvl"}, {"lower_bound", "-5"}, {"upper_bound", "5"}, {"type", type}});
        EXPECT_EQ(settingsScreen->title, "fuel_lvl");
        EXPECT_EQ(settingsScreen->texts(0), (std::vector<std::string>{"-5", "5"}));
        EXPECT_EQ(settingsScreen->choice(1), key ? text(key) : "") << type;
    }
}

// Going back is how the editor receives the settings. The step closes in any case, and what
// differs is whether something is handed over first.
TEST_F(NotificationStepsTest, BackHandsOnlyAcceptableValuesToTheEditor)
{
    auto presenter = settings(nullptr, ControlType::speed, Json{{"min_speed", "10"}, {"max_speed", "90"}});
    settingsScreen->type(1, {"", "90"});
    presenter->didTapBack();
    settingsScreen->type(1, {"abc", "90"});
    presenter->didTapBack();
    settingsScreen->type(1, {"95", "90"});
    presenter->didTapBack();
    // Three ways of being unacceptable, one for each back. None reaches the opener, so a
    // half-typed limit cannot replace the rule's stored one.
    EXPECT_TRUE(opener->updated.empty()) << "blank, no number, from above to: the rule keeps its settings";
    EXPECT_EQ(router->steps, (std::vector<std::string>{"close", "close", "close"}));

    // To the road's limit: the fixed limits go, the tolerance comes, the kind is handed on.
    presenter->didSelectRow(0);
    ASSERT_EQ(settingsScreen->choices.size(), 2u);
    // Index 1 is the road's limit. The choice swaps the row below it at once, from two limits to
    // one tolerance.
    settingsScreen->choose(1);
    EXPECT_TRUE(std::holds_alternative<SpeedGisViewModel>(settingsScreen->rows->cellControllers()[1]->item()));
    settingsScreen->type(1, {"5"});
    presenter->didTapBack();
    EXPECT_EQ(opener->types, std::vector<ControlType>{ControlType::speeding_gis});
    ASSERT_EQ(opener->updated.size(), 1u);
    // min_speed and max_speed are gone from the object, so the limits of the former kind do not
    // travel along with the new one.
    EXPECT_EQ(opener->updated[0], (Json{{"speeding_tolerance", "5.0"}}));

    // A message parameter keeps its name and the keys the step does not manage.
    opener->updated.clear();
    // A second presenter takes over the same screen and opener, which is why the earlier update
    // was cleared first.
    presenter = settings(nullptr, ControlType::msg_param, Json{{"param", "fuel_lvl"}, {"merge", "1"}});
    settingsScreen->type(0, {"-10", "-5"});
    presenter->didTapBack();
    EXPECT_TRUE(opener->updated.empty()) << "no trigger chosen yet";
    dynamic_cast<NotificationChoiceTableCellController&>(*settingsScreen->rows->cellControllers()[1])
        .didChooseValue(text("NOTIFICATION_PARAMETER_MESSAGE_OUTSIDE_RANGE"));
    presenter->didTapBack();
    ASSERT_EQ(opener->updated.size(), 1u);
    // "merge" is not a key this step shows, yet it comes back unchanged: the step writes over the
    // stored parameters instead of building new ones. Negative bounds are fine here, and outside
    // is written as 1.
    EXPECT_EQ(
        opener->updated[0],
        (Json{
            {"param", "fuel_lvl"}, {"merge", "1"}, {"lower_bound", "-10.0"}, {"upper_bound", "-5.0"}, {"type", "1"}}));
}

// Follows one new rule from typing through a switch of kind, a refused create and a second try to
// the rules list.
TEST_F(NotificationStepsTest, ANewRulesSaveShowsWhileValidAndTheKindSwitchStartsAfresh)
{
    auto model = newRule(ControlType::speed);
    auto presenter = settings(model);
    EXPECT_TRUE(settingsScreen->texts(1).empty());
    settingsScreen->type(1, {"40", "90"});
    EXPECT_FALSE(settingsScreen->saveHidden);
    settingsScreen->type(1, {"40", ""});
    // The button follows the typing: a single blank limit hides it again.
    EXPECT_TRUE(settingsScreen->saveHidden);
    settingsScreen->type(1, {"40", "90"});

    presenter->didSelectRow(0);
    settingsScreen->choose(0);
    EXPECT_FALSE(settingsScreen->saveHidden) << "the kind shown: nothing changes";
    EXPECT_EQ(settingsScreen->texts(1), (std::vector<std::string>{"40", "90"}));
    presenter->didSelectRow(0);
    // Dismissing the list changes nothing, and the next tap can open it anew.
    settingsScreen->choose(std::nullopt);
    presenter->didSelectRow(0);
    settingsScreen->choose(1);
    // The kind goes into the shared model at the moment of the choice, not at the save. The
    // tolerance is still blank, so the save button is hidden again.
    EXPECT_EQ(model->controlType, ControlType::speeding_gis);
    EXPECT_TRUE(settingsScreen->saveHidden);
    settingsScreen->type(1, {"7"});
    EXPECT_FALSE(settingsScreen->saveHidden);
    presenter->didSelectRow(0);
    settingsScreen->choose(0);
    // The limits typed before the switch are not brought back, so both are typed again before the
    // save.
    settingsScreen->type(1, {"40", "90"});

    presenter->didTapSave();
    // The settings reach the model when save is tapped, before a name is given, and in written
    // form: "40" has become "40.0".
    EXPECT_EQ(model->controlTypeSettings, (Json{{"min_speed", "40.0"}, {"max_speed", "90.0"}}));
    ASSERT_EQ(settingsScreen->prompts, std::vector<std::string>{text("NOTIFICATION_INPUT_NAME")});
    settingsScreen->nameCompletion("  Fast  ");
    EXPECT_EQ(model->name, "  Fast  ") << "kept as typed";
    ASSERT_EQ(settingsScreen->questions.size(), 1u);
    // The question comes after the name, and the create goes out once it is answered. No still
    // creates the rule, just without event registration.
    settingsScreen->answer(false);
    ASSERT_EQ(creator->creates.size(), 1u);
    EXPECT_TRUE(settingsScreen->loading) << "the answered path shows the cover too";
    const auto& sent = creator->creates[0];
    EXPECT_EQ(sent.resourceId, accountResource);
    EXPECT_FALSE(sent.registerEvent);
    EXPECT_EQ(sent.params["n"], "  Fast  ");
    EXPECT_EQ(sent.params["trg"]["t"], "speed");
    EXPECT_EQ(sent.params["trg"]["p"]["min_speed"], "40.0");
    EXPECT_EQ(sent.params["trg"]["p"]["max_speed"], "90.0");
    EXPECT_EQ(std::get<std::string>(sent.analytics.at("notification_type")), "speed");

    // A second save while the first runs sends nothing; a refusal lets the user try again.
    presenter->didTapSave();
    // The second tap stops before the prompt: the count stays at the one from the first save.
    EXPECT_EQ(settingsScreen->prompts.size(), 1u);
    // The creator reported nothing, so the test plays the server's refusal. It takes the cover
    // away, shows one error and ends the busy state, which is what makes the save further down
    // possible.
    presenter->creation()->notificationRequestFailed(
        NetworkServiceError::errorInResponse(TolvarJsonError::invalidInput));
    EXPECT_FALSE(settingsScreen->loading);
    ASSERT_EQ(settingsScreen->errors.size(), 1u);
    presenter->creation()->notificationRequestFailed(NetworkServiceError::of(NetworkServiceError::Kind::networkError));
    EXPECT_EQ(settingsScreen->errors.size(), 1u) << "no words for a lost connection";
    // After both failures the step is still open with what was typed.
    EXPECT_TRUE(router->steps.empty());
    presenter->didTapSave();
    settingsScreen->nameCompletion("Fast");
    settingsScreen->answer(true);
    ASSERT_EQ(creator->creates.size(), 2u);
    EXPECT_TRUE(creator->creates[1].registerEvent);
    presenter->creation()->notificationSaved();
    // Success leads straight to the rules list rather than one step back.
    EXPECT_EQ(router->steps, std::vector<std::string>{"rules"});
}

// Three names that lead nowhere: blanks, a cancelled prompt, and a good name while there is no
// account id. No new prompt opens in between, so the same completion is called each time.
TEST_F(NotificationStepsTest, ANameOfBlanksOrNoUserCreatesNothingAndOnPremise21AsksNothing)
{
    auto presenter = settings(newRule(ControlType::msg_param));
    settingsScreen->type(0, {"1", "2"});
    dynamic_cast<NotificationChoiceTableCellController&>(*settingsScreen->rows->cellControllers()[1])
        .didChooseValue(text("NOTIFICATION_PARAMETER_MESSAGE_INSIDE_RANGE"));
    presenter->didTapSave();
    settingsScreen->nameCompletion(" \t ");
    settingsScreen->nameCompletion(std::nullopt);
    accountId.reset();
    settingsScreen->nameCompletion("Fuel");
    EXPECT_TRUE(creator->creates.empty());
    EXPECT_TRUE(settingsScreen->questions.empty());

    accountId = accountResource;
    asks = false;
    // With the account back and the question switched off, the same name now creates the rule at
    // once, and registerEvent is false.
    settingsScreen->nameCompletion("Fuel");
    EXPECT_TRUE(settingsScreen->questions.empty());
    ASSERT_EQ(creator->creates.size(), 1u);
    EXPECT_FALSE(creator->creates[0].registerEvent);
    // Inside is written as 0, the same value that selects it when a stored rule is opened.
    EXPECT_EQ(creator->creates[0].params["trg"]["p"]["type"], "0");
}

class ChoiceScreen final : public SingleSelectionListViewInput, public StepScreen {
public:
    void setupView() override {}
    // Replaces the former title and values, so after a second viewDidLoad the screen holds the new
    // list alone.
    void show(const std::string& shownTitle, const std::vector<std::string>& shown) override
    {
        title = shownTitle;
        values = shown;
    }
    std::string title;
    std::vector<std::string> values;
};

TEST_F(NotificationStepsTest, TheKindListOffersFourKindsAndCreatesAnAlarmRuleAtOnce)
{
    auto screen = std::make_shared<ChoiceScreen>();
    auto model = newRule(ControlType::unknown);
    // Settings left from a speed step, put there to show further down that they do not end up in
    // an alarm rule, whose parameters go out as an empty object.
    model->controlTypeSettings = {{"min_speed", "1.0"}};
    auto presenter = std::make_shared<SingleSelectionListPresenter>(creation(), router, model);
    presenter->setView(screen);
    presenter->viewDidLoad();
    EXPECT_EQ(screen->title, text("NOTIFICATION_TRIGGER_TYPE"));
    EXPECT_EQ(screen->values, (std::vector<std::string>{text("SPEED"), text("NOTIFICATION_PARAMETER_MESSAGE"),
                                                        text("NOTIFICATION_GEOFENCES"), text("Alarm (SOS)")}));
    presenter->didSelectRow(0);
    EXPECT_EQ(model->controlType, ControlType::speed);
    presenter->didSelectRow(1);
    presenter->didSelectRow(2);
    // Row 9 lies outside the list of four and opens nothing, as the list of steps shows.
    presenter->didSelectRow(9);
    EXPECT_EQ(router->steps, (std::vector<std::string>{"settings", "parameters", "geofences"}));

    // An alarm has no settings to fill in, so this row asks for the name directly instead of
    // opening another step.
    presenter->didSelectRow(3);
    ASSERT_EQ(screen->prompts.size(), 1u);
    screen->nameCompletion("SOS");
    screen->answer(true);
    ASSERT_EQ(creator->creates.size(), 1u);
    EXPECT_TRUE(creator->creates[0].registerEvent);
    EXPECT_EQ(creator->creates[0].params["trg"], (Json{{"p", Json::object()}, {"t", "alarm"}}));
    // The create from the first tap has not been answered, so a second tap opens no prompt.
    presenter->didSelectRow(3);
    EXPECT_EQ(screen->prompts.size(), 1u) << "a create runs";
    presenter->creation()->notificationSaved();
    EXPECT_EQ(router->steps.back(), "rules");

    router->withGeofences = false;
    // The list is built anew and asks the router again. Without geofences the alarm moves up from
    // row 3 to row 2.
    presenter->viewDidLoad();
    EXPECT_EQ(screen->values,
              (std::vector<std::string>{text("SPEED"), text("NOTIFICATION_PARAMETER_MESSAGE"), text("Alarm (SOS)")}))
        << "without the geofence screens";
}

// The units are gone through in order and the first parameter of a name wins, even over a newer
// one: speed stays 50 from unit 1, not 60 from unit 3. Names differ by case, so Speed is kept
// beside speed. A unit without parameters is passed over.
TEST(ParameterMessageCollection, KeepsTheFirstOfEachNameWithinSevenDays)
{
    const double now = 1'800'000'000;
    Unit first(1);
    // The age limit is inclusive: a parameter exactly that old is kept, one second more drops it.
    // One without a time cannot be too old and stays.
    first.messageParams = std::vector<MessageParam>{{"speed", "50", now - 10},
                                                    {"old", "1", now - messageParameterAge - 1},
                                                    {"week", "2", now - messageParameterAge},
                                                    {"untimed", std::nullopt, std::nullopt}};
    Unit none(2);
    Unit second(3);
    second.messageParams = std::vector<MessageParam>{{"Speed", "7", now}, {"speed", "60", now}, {"fuel", "3", now}};
    const auto params = ParameterMessageListInteractor::collectMessageParams({first, none, second}, now);
    std::vector<std::string> names;
    for (const auto& param : params)
        names.push_back(param.name + "=" + param.value.value_or("-"));
    EXPECT_EQ(names, (std::vector<std::string>{"speed=50", "week=2", "untimed=-", "Speed=7", "fuel=3"}));

    // The rule's own parameter may no longer be among those collected. It is then put in front
    // with the current time, so it can still be shown as chosen. A name already listed adds
    // nothing, and neither does an empty one.
    const auto withGone = ParameterMessageListInteractor::withSelected(params, "ignition", now);
    ASSERT_EQ(withGone.size(), params.size() + 1);
    EXPECT_EQ(withGone[0].name, "ignition");
    EXPECT_EQ(withGone[0].time, now);
    EXPECT_EQ(ParameterMessageListInteractor::withSelected(params, "fuel", now).size(), params.size());
    EXPECT_TRUE(ParameterMessageListInteractor::withSelected({}, "", now).empty());
}

class Parameters final : public ParameterMessageListInteractorInput {
public:
    // Keeps the completion for the test to call, which shows the state while loading and allows
    // more than one outcome from a single request.
    void loadMessageParams(std::vector<std::int64_t> ids, std::string selected,
                           std::function<void(std::optional<std::vector<MessageParam>>)> completion) override
    {
        loaded.push_back(ids);
        selectedAsked = selected;
        done = std::move(completion);
    }
    // Matches a part of the name with case respected, and gives the whole list for an empty text:
    // "sp" finds speed and nothing else.
    std::vector<MessageParam> search(const std::string& text) const override
    {
        std::vector<MessageParam> found;
        for (const auto& param : all)
            if (text.empty() || param.name.find(text) != std::string::npos)
                found.push_back(param);
        return found;
    }
    std::vector<MessageParam> all{{"fuel_lvl", "3", 1}, {"speed", "60", 1}, {"in1", "0", 1}};
    std::vector<std::vector<std::int64_t>> loaded;
    std::string selectedAsked;
    std::function<void(std::optional<std::vector<MessageParam>>)> done;
};

class ParametersScreen final : public ParameterMessageListViewInput {
public:
    void setupView() override {}
    void showRows(std::vector<ParameterMessageRow> shown) override { rows = std::move(shown); }
    void setSaveButtonHidden(bool hidden) override { saveHidden = hidden; }
    void showLoading() override { loading = true; }
    void hideLoading() override { loading = false; }
    std::vector<ParameterMessageRow> rows;
    bool saveHidden = false;
    bool loading = false;
};

class ParametersRouter final : public ParameterMessageListRouterInput {
public:
    // Copies the settings at the moment of opening. The model is shared and changes with the next
    // choice, so keeping the pointer would show the last name twice.
    void openSettingsStep(std::shared_ptr<AddNotificationTransferModel> model) override
    {
        created.push_back(model->controlTypeSettings);
    }
    // Holds the output weakly, as the interface passes it, so a later lock() tells whether the
    // receiver still lives.
    void openSettingsStep(const Json& settings, std::weak_ptr<EditNotificationModuleOutput> output) override
    {
        edited.push_back(settings);
        editOutput = std::move(output);
    }
    void close() override { ++closes; }
    std::vector<Json> created;
    std::vector<Json> edited;
    std::weak_ptr<EditNotificationModuleOutput> editOutput;
    int closes = 0;
};

// The same presenter works in two modes: with a model it fills a new rule and opens the next step,
// without one it edits stored settings and reports to the editor.
TEST(ParameterMessageListPresenterTest, ChoosesARowOrTheTypedNameInBothModes)
{
    auto interactor = std::make_shared<Parameters>();
    auto router = std::make_shared<ParametersRouter>();
    auto screen = std::make_shared<ParametersScreen>();
    auto model = std::make_shared<AddNotificationTransferModel>();
    model->unitIds = {3001};
    auto creating = std::make_shared<ParameterMessageListPresenter>(interactor, router, model, std::nullopt,
                                                                    std::vector<std::int64_t>{9});
    creating->setView(screen);
    creating->viewIsReady();
    EXPECT_TRUE(screen->loading);
    // The presenter was also given unit 9, and the model's unit is the one asked for.
    EXPECT_EQ(interactor->loaded.back(), std::vector<std::int64_t>{3001}) << "the new rule's units";
    interactor->done(interactor->all);
    EXPECT_FALSE(screen->loading);
    EXPECT_EQ(screen->rows.size(), 3u);
    creating->searchTextDidChange("sp");
    // Save is offered as soon as text is typed, because the text may itself be the name of a
    // parameter that no unit has sent yet.
    EXPECT_FALSE(screen->saveHidden);
    ASSERT_EQ(screen->rows.size(), 1u);
    // Row 0 counts in the filtered list, so it means speed and not fuel_lvl, the first of the full
    // one.
    creating->didSelectRow(0);
    creating->searchTextDidChange("Custom 1");
    creating->didTapSave();
    // The first entry comes from the row, the second from the typed text as it stands, though no
    // listed parameter has that name.
    EXPECT_EQ(router->created, (std::vector<Json>{{{"param", "speed"}}, {{"param", "Custom 1"}}}));
    creating->didTapBack();
    EXPECT_EQ(router->closes, 1);

    // Editing: the rule's parameter checked; a row opens the settings over the list, which
    // hears them and hands them to the editor on back.
    auto editor = std::make_shared<WizardOpener>();
    auto editing = std::make_shared<ParameterMessageListPresenter>(
        interactor, router, nullptr, Json{{"param", "in1"}, {"type", "0"}}, std::vector<std::int64_t>{3001, 3002});
    editing->setView(screen);
    editing->setModuleOutput(editor);
    editing->viewIsReady();
    EXPECT_EQ(interactor->selectedAsked, "in1");
    // No value stands for a load that brought nothing. The test then calls the same completion
    // again with the parameters.
    interactor->done(std::nullopt);
    EXPECT_FALSE(screen->loading) << "nothing came: the cover goes";
    interactor->done(interactor->all);
    EXPECT_EQ(screen->rows, (std::vector<ParameterMessageRow>{{"fuel_lvl", false}, {"speed", false}, {"in1", true}}));
    // Choosing a row changes the name and keeps the rest of the settings, so the trigger type 0
    // goes along to the next step.
    editing->didSelectRow(0);
    EXPECT_TRUE(screen->rows[0].isSelected);
    ASSERT_EQ(router->edited.size(), 1u);
    EXPECT_EQ(router->edited[0], (Json{{"param", "fuel_lvl"}, {"type", "0"}}));
    // The receiver has to be alive while the settings step lies over the list, as the router holds
    // no more than a weak reference.
    ASSERT_TRUE(router->editOutput.lock());
    router->editOutput.lock()->didUpdateControlTypeSettings({{"param", "fuel_lvl"}, {"type", "1"}});
    editing->didTapBack();
    // The editor gets one update, with type 1 from the settings step. Choosing the row alone has
    // told it nothing; the list holds the latest settings until back is tapped.
    EXPECT_EQ(editor->updated, (std::vector<Json>{{{"param", "fuel_lvl"}, {"type", "1"}}}));
}

} // namespace
} // namespace fleet
