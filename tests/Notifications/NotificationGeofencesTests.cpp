// The geofence step of a rule with a fake screen: which geofences a rule's settings check and
// how they are listed, how "type" reads, what leaving an existing rule hands back (also after a
// failed load), and what a new rule's save sends.
#include "AppTexts.hpp"
#include "Notifications/NotificationGeofencesModule.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// Arguments run name, id, resource, while a rule's key puts the resource first: zone("zone 2", 5,
// 12) is the geofence that "12_5" names.
Geofence zone(std::string name, std::int64_t id, std::int64_t resourceId)
{
    return Geofence(std::move(name), id, resourceId);
}

// Records what the step tells its screen. The two dialogs are kept as unanswered callbacks, so a
// test plays the user by calling prompt or question itself; an empty function means that dialog
// was never opened.
struct FakeStepView final : NotificationGeofencesViewInput {
    // Indexes into step->rows(), in display order, not names; shownNames() turns them into names.
    std::vector<std::size_t> shown;
    int segment = -1;
    bool saveHidden = true;
    int loading = 0;
    std::vector<std::string> errors;
    std::function<void(std::optional<std::string>)> prompt;
    std::function<void(bool)> question;

    void setupView() override {}
    void showRows(const std::vector<std::size_t>& rows, bool) override { shown = rows; }
    void showSegment(int index) override { segment = index; }
    void setSaveButtonHidden(bool hidden) override { saveHidden = hidden; }
    void showLoading() override { ++loading; }
    // Stops at 0, so a surplus hide cannot cancel out a later show.
    void hideLoading() override { loading = std::max(0, loading - 1); }
    void showNamePrompt(const std::string&, const std::string&, const std::string&,
                        std::function<void(std::optional<std::string>)> completion) override
    {
        prompt = std::move(completion);
    }
    void showQuestion(const std::string&, const std::string&, const std::string&, const std::string&,
                      std::function<void(bool)> completion) override
    {
        question = std::move(completion);
    }
    void showError(const std::string& text) override { errors.push_back(text); }
};

// Leaving with back and finishing a save are counted apart, so a test can tell which way the step
// closed.
struct FakeStepRouter final : NotificationGeofencesRouterInput {
    int closes = 0, backToRules = 0;
    void close() override { ++closes; }
    void closeToNotificationSettings() override { ++backToRules; }
};

// Only creates are recorded, and no outcome is reported back. The test supplies the outcome by
// calling notificationSaved or notificationRequestFailed on the step.
struct FakeCreator final : EditNotificationInteractorInput {
    struct Create {
        std::int64_t resourceId;
        Json params;
        AnalyticsParameters analytics;
        bool registerEvent;
    };
    std::vector<Create> creates;
    void loadItems(std::vector<std::int64_t>, std::function<void(NotificationRuleItems)>) override {}
    void createNotification(std::int64_t resourceId, Json params, const AnalyticsParameters& analytics,
                            bool registerEvent) override
    {
        creates.push_back({resourceId, std::move(params), analytics, registerEvent});
    }
    void updateNotification(std::int64_t, std::int64_t, Json, bool) override {}
    void deleteNotification(std::int64_t, std::int64_t) override {}
};

// A step over a fake server: its geofences arrive when the test lets them.
struct StepFixture {
    Localization texts = test::appTexts();
    std::shared_ptr<FakeStepView> view = std::make_shared<FakeStepView>();
    std::shared_ptr<FakeStepRouter> router = std::make_shared<FakeStepRouter>();
    std::shared_ptr<FakeCreator> creator = std::make_shared<FakeCreator>();
    // The completion of the geofence load, held until the test calls it with rows or with an
    // error. Leaving it uncalled keeps the step in its loading state.
    std::function<void(std::optional<std::vector<NotificationGeofenceRow>>, std::optional<NetworkServiceError>)> reply;
    std::vector<Json> handedBack;
    // This flag and signedIn are read inside lambdas when the step asks, so changing them after
    // construction still takes effect.
    bool offersEvents = true;
    bool signedIn = true;
    // Stays null for an existing rule; the step writes a new rule's name and settings into it on
    // save.
    std::shared_ptr<AddNotificationTransferModel> model;
    std::shared_ptr<NotificationGeofencesPresenter> step;

    // Pass settings for an existing rule, or nullopt with creating set for a new one. The lambdas
    // capture this, so a fixture has to stay at its address: a copied or moved one would leave
    // them pointing at the old object.
    StepFixture(std::optional<Json> settings, bool creating = false)
    {
        NotificationGeofencesDependencies dependencies;
        dependencies.loadGeofences = [this](auto done) { reply = std::move(done); };
        dependencies.interactor = creator;
        dependencies.texts = &texts;
        dependencies.offersEventRegistration = [this] { return offersEvents; };
        dependencies.owner = [this]() -> std::optional<NotificationRuleOwner> {
            if (!signedIn)
                return std::nullopt;
            return NotificationRuleOwner{};
        };
        // This value comes back as the resourceId of a create. Signed out, both this and owner
        // give nullopt.
        dependencies.accountResource = [this]() -> std::optional<std::int64_t> {
            return signedIn ? std::optional<std::int64_t>(1000) : std::nullopt;
        };
        if (creating) {
            model = std::make_shared<AddNotificationTransferModel>();
            model->controlType = UnitNotification::ControlType::geozone;
            model->unitIds = {3001};
        }
        step = std::make_shared<NotificationGeofencesPresenter>(
            std::move(dependencies), router, std::move(settings),
            [this](const Json& changed) { handedBack.push_back(changed); }, model);
        // The view is attached before viewDidLoad so that the first segment and the loading
        // indicator reach it; tests check both straight after construction.
        step->setView(view);
        step->viewDidLoad();
    }
    void deliver(std::vector<Geofence> geofences)
    {
        // Rows go through the same preparation as real ones, so their order need not match the
        // vector passed in. Use rowOf() to find one.
        reply(NotificationGeofencesPresenter::prepareRows(std::move(geofences)), std::nullopt);
    }
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (auto index : view->shown)
            names.push_back(step->rows()[index].geofence.name);
        return names;
    }
    // The match is exact and case-sensitive, which is what separates "zone 2" from "Zone 2". The
    // result is the index didToggle expects, not a position on screen. A name that is absent gives
    // rows().size(), one past the last row.
    std::size_t rowOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < step->rows().size(); ++i)
            if (step->rows()[i].geofence.name == name)
                return i;
        return step->rows().size();
    }
};

// Chosen to strain the ordering: "Zone 10" against "Zone 2" shows that numbers compare by value,
// and "zone 2" (id 5) against "Zone 2" (id 3) are equal but for case, so the id decides. Depot
// sits in another resource, giving the key 13_4.
const std::vector<Geofence> fleetZones{zone("Zone 10", 9, 12), zone("zone 2", 5, 12), zone("Yard", 7, 12),
                                       zone("Depot", 4, 13), zone("Zone 2", 3, 12)};

TEST(NotificationGeofenceStep, TypeReadsTextAndNumbersAlike)
{
    struct Case {
        Json settings;
        bool outside;
    };
    // Any non-zero whole number means outside, as a number or as text, so "2" and 1.0 count. Text
    // must be the number alone: " 1" and "1.5" read as inside, as do a boolean, null, a missing
    // key and settings that are not an object.
    const Case cases[] = {
        {Json::object(), false},      {{{"type", "0"}}, false},   {{{"type", "1"}}, true}, {{{"type", 1}}, true},
        {{{"type", 0}}, false},       {{{"type", "2"}}, true},    {{{"type", ""}}, false}, {{{"type", "x"}}, false},
        {{{"type", " 1"}}, false},    {{{"type", "1.5"}}, false}, {{{"type", 1.0}}, true}, {{{"type", true}}, false},
        {{{"type", nullptr}}, false}, {Json::array(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(watchesOutside(c.settings), c.outside) << c.settings.dump();
}

TEST(NotificationGeofenceStep, ARulesKeysAreCheckedAndListedFirstAndASearchNarrowsThem)
{
    // The empty entry between the two commas is skipped. The keys left check zone 2 (12_5) and
    // Yard (12_7).
    StepFixture edit(Json{{"geozone_ids", "12_5,,12_7"}, {"type", 1}});
    EXPECT_EQ(edit.view->segment, 1) << "the number 1 opens outside too";
    EXPECT_EQ(edit.view->loading, 1);
    edit.deliver(fleetZones);
    EXPECT_EQ(edit.view->loading, 0);
    // Checked first, each part in the store's name order (equal names by id).
    EXPECT_EQ(edit.shownNames(), (std::vector<std::string>{"Yard", "zone 2", "Depot", "Zone 2", "Zone 10"}));

    // A check moves nothing until the next change; a search keeps the checked first.
    edit.step->didToggle(edit.rowOf("Zone 10"), true);
    // Zone 10 was already last among the unchecked, and stays there although it is now checked.
    EXPECT_EQ(edit.shownNames().back(), "Zone 10");
    edit.step->searchTextDidChange("ZONE");
    // The search ignores case and rebuilds the order: zone 2 and Zone 10 are checked and lead,
    // then comes the unchecked Zone 2. Yard is checked too but does not match.
    EXPECT_EQ(edit.shownNames(), (std::vector<std::string>{"zone 2", "Zone 10", "Zone 2"}));
    edit.step->searchTextDidChange("nothing like it");
    EXPECT_TRUE(edit.shownNames().empty());
    edit.step->searchTextDidChange("");
    EXPECT_EQ(edit.shownNames().size(), 5u);
    EXPECT_TRUE(edit.view->saveHidden) << "an existing rule has no save";
}

TEST(NotificationGeofenceStep, LeavingAnExistingRuleHandsBackTextsAndKeepsWhatTheListLacks)
{
    // Keys the list does not hold (a resource the search no longer returns) stay in the rule.
    StepFixture edit(Json{{"geozone_ids", "12_5,99_1"}, {"type", "0"}, {"merge", "1"}});
    edit.deliver(fleetZones);
    edit.step->didToggle(edit.rowOf("zone 2"), false);
    edit.step->didToggle(edit.rowOf("Depot"), true);
    edit.step->didSelectSegment(1);
    edit.step->didTapBack();
    ASSERT_EQ(edit.handedBack.size(), 1u);
    // Unchecking zone 2 drops 12_5, checking Depot adds 13_4, and the unlisted 99_1 follows the
    // listed keys. The type must be the text "1", since a JSON number would not compare equal, and
    // unrelated settings such as merge pass through.
    EXPECT_EQ(edit.handedBack[0], (Json{{"geozone_ids", "13_4,99_1"}, {"type", "1"}, {"merge", "1"}}));
    EXPECT_EQ(edit.router->closes, 1);

    // Nothing checked: an empty text.
    StepFixture cleared(Json{{"geozone_ids", "12_5"}});
    cleared.deliver(fleetZones);
    cleared.step->didToggle(cleared.rowOf("zone 2"), false);
    cleared.step->didTapBack();
    ASSERT_EQ(cleared.handedBack.size(), 1u);
    // The key has to stay with an empty text; if it were missing, this lookup would yield null and
    // the comparison would fail.
    EXPECT_EQ(cleared.handedBack[0]["geozone_ids"], "");

    // A failed load (or one still under way) hands nothing back: the rule keeps its geofences.
    StepFixture failed(Json{{"geozone_ids", "12_5,12_7"}, {"type", "1"}});
    failed.reply(std::nullopt, NetworkServiceError::transportFailure(NetworkRequestError::networkProblem("timed out")));
    EXPECT_EQ(failed.view->loading, 0);
    ASSERT_EQ(failed.view->errors.size(), 1u) << "a transport failure shows its message too";
    EXPECT_FALSE(failed.view->errors[0].empty());
    // Back still closes the step; only the hand-back is withheld, because without rows an empty
    // selection would wipe the rule's keys.
    failed.step->didTapBack();
    EXPECT_TRUE(failed.handedBack.empty());
    EXPECT_EQ(failed.router->closes, 1);
    StepFixture early(Json{{"geozone_ids", "12_5"}});
    early.step->didTapBack();
    EXPECT_TRUE(early.handedBack.empty());
}

TEST(NotificationGeofenceStep, ANewRulesSaveAsksTheNameAndTheQuestionAndSendsOnce)
{
    StepFixture create(std::nullopt, true);
    EXPECT_EQ(create.view->segment, 0);
    create.deliver(fleetZones);
    EXPECT_TRUE(create.view->saveHidden);
    create.step->didToggle(create.rowOf("Yard"), true);
    EXPECT_FALSE(create.view->saveHidden) << "save shows with a checked geofence";
    create.step->didToggle(create.rowOf("Yard"), false);
    EXPECT_TRUE(create.view->saveHidden) << "and hides with none";
    create.step->didToggle(create.rowOf("Yard"), true);
    create.step->didToggle(create.rowOf("Depot"), true);
    create.step->didSelectSegment(1);

    // A name of spaces makes nothing.
    create.step->didTapSave();
    ASSERT_TRUE(create.view->prompt);
    // Blank names are refused before the question is reached, so the user has to tap save again
    // for a new prompt.
    create.view->prompt(std::string("  \t "));
    EXPECT_FALSE(create.view->question);
    EXPECT_TRUE(create.creator->creates.empty());

    create.step->didTapSave();
    create.view->prompt(std::string(" Gates "));
    ASSERT_TRUE(create.view->question) << "a hosted server asks about event registration";
    create.view->question(true);
    create.view->question(true); // a second answer sends nothing more
    ASSERT_EQ(create.creator->creates.size(), 1u);
    // A reference into the vector, usable only until the next create, which may reallocate it. The
    // retry below therefore indexes creates afresh.
    const auto& sent = create.creator->creates[0];
    EXPECT_EQ(sent.resourceId, 1000);
    EXPECT_TRUE(sent.registerEvent);
    EXPECT_EQ(create.model->name, " Gates ") << "the name as typed";
    // Keys follow the list's name order, not the order of checking: Yard was checked first, yet
    // Depot's 13_4 leads.
    EXPECT_EQ(create.model->controlTypeSettings, (Json{{"geozone_ids", "13_4,12_7"}, {"type", 1}, {"lo", "AND"}}))
        << "a new rule writes the type as a number";
    EXPECT_EQ(sent.params["trg"]["p"]["geozone_ids"], "13_4,12_7");
    // The indicator stays up after the create is sent, until its outcome is reported.
    EXPECT_EQ(create.view->loading, 1);

    // A failure shows its message and lets the user try again; success goes back to the rules.
    create.step->notificationRequestFailed(
        NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    EXPECT_EQ(create.view->loading, 0);
    EXPECT_EQ(create.view->errors.size(), 1u);
    create.step->didTapSave();
    create.view->prompt(std::string("Gates"));
    // Declining still creates the rule, only without event registration; the earlier answer does
    // not block this second attempt.
    create.view->question(false);
    ASSERT_EQ(create.creator->creates.size(), 2u);
    EXPECT_FALSE(create.creator->creates[1].registerEvent);
    create.step->notificationSaved();
    EXPECT_EQ(create.router->backToRules, 1);
}

TEST(NotificationGeofenceStep, AnOnPremiseServerOf21OrLessIsNotAskedAndNoUserSendsNothing)
{
    StepFixture local(std::nullopt, true);
    local.offersEvents = false;
    local.deliver(fleetZones);
    // Any row will do here: the save only needs something checked.
    local.step->didToggle(0, true);
    local.step->didTapSave();
    local.view->prompt(std::string("Gates"));
    // With no question to wait for, the name alone triggers the create, with registration off.
    EXPECT_FALSE(local.view->question);
    ASSERT_EQ(local.creator->creates.size(), 1u);
    EXPECT_FALSE(local.creator->creates[0].registerEvent);

    StepFixture signedOut(std::nullopt, true);
    signedOut.signedIn = false;
    signedOut.deliver(fleetZones);
    signedOut.step->didToggle(0, true);
    signedOut.step->didTapSave();
    signedOut.view->prompt(std::string("Gates"));
    // With no owner and no account resource the save stops after the name, and no create goes out.
    EXPECT_TRUE(signedOut.creator->creates.empty());
}

} // namespace
