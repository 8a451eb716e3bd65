/*
 * Drives the rating prompt and the survey behind it through weeks of time without a window, a
 * network or the real clock. PromptFixture puts recorders in the place of the view, the document
 * store, the analytics and the opening of links, and its now field is the clock that the manager
 * reads. A test makes a manager, starts tracking, moves now forward, asks for a check and taps a
 * button of the last alert. The survey is mostly reached through the rating's own check, so the
 * state of the rating decides whether its turn comes.
 */
#include "HelpTestSupport.hpp"

#include "BuildPaths.hpp"
#include "Help/HelpPrompts.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Settings/CloudStoreService.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace fleet {
namespace {

using namespace std::chrono_literals;

// Shows nothing and answers nothing by itself. It keeps the callbacks it is given, and a test runs
// them later through tap or submit.
class FakePromptView final : public HelpPromptView {
public:
    void showAlert(const std::string& title, const std::optional<std::string>& message,
                   std::vector<HelpPromptChoice> choices) override
    {
        alerts.push_back({title, message, std::move(choices)});
    }
    void showTextInput(const std::string& title, const std::string&, const std::string&,
                       std::function<void(const std::string&)> submit) override
    {
        inputs.push_back(title);
        // The parameter hides the member of the same name, so this-> is needed to store it. Only
        // the latest callback is kept, and it can be called more than once.
        this->submit = std::move(submit);
    }
    // Taps the button of the last alert with that title.
    void tap(const std::string& title)
    {
        ASSERT_FALSE(alerts.empty());
        // A copy, because an action may show another alert. That would grow alerts and could move
        // its elements while the loop still reads them.
        auto choices = alerts.back().choices;
        for (const auto& choice : choices)
            if (choice.title == title)
                return choice.action();
        // Reached only when no title matched, as a match returns from the loop.
        FAIL() << "no button " << title;
    }
    struct Alert {
        std::string title;
        std::optional<std::string> message;
        std::vector<HelpPromptChoice> choices;
    };
    std::vector<Alert> alerts;
    std::vector<std::string> inputs;
    std::function<void(const std::string&)> submit;
};

// Keeps the documents; the existence check answers from what it keeps.
class MemoryDocuments final : public CloudDocumentStore {
public:
    void setData(const CloudDocumentPath& path, Json data, bool merge) override
    {
        // The log takes its copy before the next line moves data away; the other way round it
        // would hold an emptied value.
        writes.push_back({path, data, merge});
        // A second write to the same path replaces the whole document; merge is only noted in the
        // log.
        documents[path.encoded()] = std::move(data);
    }
    void documentExists(const CloudDocumentPath& path, std::function<void(bool)> completion) override
    {
        // Answers before it returns, so a test can look at writes straight after sending.
        completion(documents.count(path.encoded()) > 0);
    }
    struct Write {
        CloudDocumentPath path;
        Json data;
        bool merge;
    };
    std::vector<Write> writes;
    // Keyed by the encoded path, where a slash inside a segment cannot be taken for a separator.
    std::map<std::string, Json> documents;
};

// The dependencies hold pointers to its members and lambdas that capture this, so a fixture must
// stay where it was built and outlive its managers. The tests declare it before the manager for
// that reason.
struct PromptFixture {
    explicit PromptFixture(const std::string& config = "{}", std::vector<std::string> languages = {"en-GB"})
        : defaults(scratch.path() / "defaults.json"), configuration(scratch.write("config.json", config)),
          texts(build::sourceFolder() / "Config" / "Strings", "en"), documents(std::make_shared<MemoryDocuments>()),
          cloud(documents), view(std::make_shared<FakePromptView>())
    {
        HelpPromptDependencies prompt;
        prompt.defaults = &defaults;
        prompt.config = &configuration;
        prompt.analytics = &analytics;
        prompt.texts = &texts;
        prompt.now = [this] { return now; };
        prompt.openUrl = [this](const std::string& url) { opened.push_back(url); };
        // Assigned here and again for the survey below, so all fields of prompt must be set before
        // this line. Both prompts then share one clock, one set of defaults and one list of opened
        // links.
        dependencies.prompt = prompt;
        dependencies.cloudStore = &cloud;
        dependencies.appVersion = "1.4.0";
        // Read at the time of the call, as now is, so a test can change the user after the manager
        // was made. The plain values around it are fixed when make is called.
        dependencies.userName = [this] { return userName; };
        dependencies.systemVersion = "Debian GNU/Linux 12 (bookworm)";
        dependencies.reviewPageUrl = "https://store.example.org/app/fleet?action=write-review";
        dependencies.survey.prompt = prompt;
        dependencies.survey.preferredLanguages = std::move(languages);
        dependencies.survey.fetchSurveyFlag = [this](std::function<void(bool)> answer) {
            // Counted before the answer, so a test can tell a check that asked and got "no" from
            // one that never came this far.
            ++flagFetches;
            answer(surveyFlag);
        };
        dependencies.survey.formUrls = {{"en", "https://forms.example.org/en"},
                                        {"es", "https://forms.example.org/es"},
                                        {"ru", "https://forms.example.org/ru"},
                                        {"uk", "https://forms.example.org/uk"}};
    }
    std::shared_ptr<AppRatingManager> make()
    {
        auto manager = std::make_shared<AppRatingManager>(dependencies);
        manager->setView(view);
        return manager;
    }
    // Turns a time into seconds since start, so one week on reads 604'800. An empty time gives -1.
    double seconds(std::optional<Date> time) const
    {
        return time ? std::chrono::duration<double>(*time - start).count() : -1;
    }
    std::vector<std::string> answers(const std::string& event) const
    {
        std::vector<std::string> found;
        for (const auto& [name, parameters] : analytics.events)
            if (name == event)
                found.push_back(parameters.begin()->second);
        return found;
    }

    // Has to stay the first member: defaults and configuration put their files in this folder when
    // they are built, and it is removed only after they are gone.
    testing::ScratchFolder scratch;
    UserDefaults defaults;
    ConfigManager configuration;
    Localization texts;
    testing::EventRecorder analytics;
    std::shared_ptr<MemoryDocuments> documents;
    CloudStoreService cloud;
    std::shared_ptr<FakePromptView> view;
    AppRatingManager::Dependencies dependencies;
    const Date start = Date(std::chrono::seconds(1'710'000'000)); // 2024-03-09 16:00 GMT
    // Starts from the member above, so their order matters. Tests move this one and measure
    // against start.
    Date now = start;
    std::optional<std::string> userName = "anna";
    bool surveyFlag = true;
    int flagFetches = 0;
    std::vector<std::string> opened;
};

TEST(AppRatingTest, AFreshInstallWaitsAWeekAnUpdateThreeDays)
{
    struct Case {
        std::vector<std::string> storedVersions;
        // Seconds after start: 604'800 is seven days and 259'200 is three.
        double delay;
    };
    const std::vector<Case> cases = {
        {{}, 604'800},
        {{"1.4.0"}, 604'800}, // only this version's own record
        {{"2.9.1"}, 259'200}, // an earlier version ran here
        {{"1.3.0"}, 604'800}, // numbered otherwise: counted as fresh (the "2." keys)
    };
    for (const auto& c : cases) {
        // A new fixture for each row, as the version keys and the stored time would otherwise
        // carry over to the next one.
        PromptFixture f;
        for (const auto& version : c.storedVersions)
            f.defaults.set(version, true);
        auto rating = f.make();
        rating->startTracking();
        EXPECT_EQ(f.seconds(rating->timeToDisplayAlert.value()), c.delay);
        // A second start keeps the stored time and restarts the ten-second wait.
        f.now += 100s;
        rating->startTracking();
        // Worked out anew, the time would now be 604'900 for a fresh install; the unchanged value
        // shows that the stored one was kept.
        EXPECT_EQ(f.seconds(rating->timeToDisplayAlert.value()), c.delay);
        EXPECT_EQ(rating->settingUpTime(), f.now);
    }
}

TEST(AppRatingTest, ShowsOnlyAfterTheWaitAndStrictlyAfterTheStoredTime)
{
    PromptFixture f;
    auto rating = f.make();
    rating->showAlertIfNeeded(); // before any start: nothing
    // The date is in seconds since 1970 and equals start, so the prompt counts as due from the
    // first moment after it.
    f.defaults.set("timeToDisplayAlert", Json{{"date", 1'710'000'000.0}});
    rating->startTracking();
    EXPECT_EQ(f.seconds(rating->timeToDisplayAlert.value()), 0); // kept as stored
    f.now = f.start + 10s;                                       // exactly ten seconds after the start
    // The stored time has passed by ten seconds here, so only the wait since the start of tracking
    // holds the alert back.
    rating->showAlertIfNeeded();
    EXPECT_TRUE(f.view->alerts.empty());
    // A stored time equal to now does not show yet.
    f.defaults.set("timeToDisplayAlert", Json{{"date", 1'710'000'011.0}});
    f.now = f.start + 11s;
    // Eleven seconds are past the wait, so now it is only the stored time, equal to now, that
    // holds it back.
    rating->showAlertIfNeeded();
    EXPECT_TRUE(f.view->alerts.empty());
    f.now = f.start + 11s + 1ms;
    // One millisecond more is enough, as both limits are passed.
    rating->showAlertIfNeeded();
    ASSERT_EQ(f.view->alerts.size(), 1u);
    EXPECT_EQ(f.view->alerts[0].title, f.texts.text("HOW_ARE_WE_DOING"));
    EXPECT_EQ(f.view->alerts[0].message, f.texts.text("WHETHER_YOU_LIKE_THE_APP"));
    std::vector<std::string> titles;
    for (const auto& choice : f.view->alerts[0].choices)
        titles.push_back(choice.title);
    EXPECT_EQ(titles, (std::vector<std::string>{f.texts.text("LIKE_IT"), f.texts.text("NEEDS_WORK"),
                                                f.texts.text("ASK_ME_LATER")}));
    // Escape puts it off; the answers are no cancel.
    EXPECT_EQ(f.view->alerts[0].choices[2].isCancel, true);
    EXPECT_FALSE(f.view->alerts[0].choices[0].isCancel || f.view->alerts[0].choices[1].isCancel);
    // While it is up a switch puts up no second one.
    rating->showAlertIfNeeded();
    // The first alert has not been answered, and that alone stops the second: the time is still
    // due.
    EXPECT_EQ(f.view->alerts.size(), 1u);
}

TEST(AppRatingTest, DeferralsCountUpAndHandOverToTheSurvey)
{
    PromptFixture f;
    auto rating = f.make();
    rating->startTracking();
    for (int round = 0; round < 2; ++round) {
        // Eight days outlast the first wait of seven days and, in the second round, the three days
        // of the deferral.
        f.now += 8 * 86'400s;
        rating->showAlertIfNeeded();
        ASSERT_EQ(f.view->alerts.size(), std::size_t(round + 1));
        // The new time counts from the tap and not from the time that was due before.
        const Date tapped = f.now;
        f.view->tap(f.texts.text("ASK_ME_LATER"));
        EXPECT_EQ(rating->timeToDisplayAlert.value(), tapped + 259'200s);
    }
    EXPECT_EQ(f.answers("Rate"), (std::vector<std::string>{"later", "later(2)"}));
    // Holds the number the next deferral will get: the first was sent as plain "later", the second
    // as "later(2)", so after two it is 3.
    EXPECT_EQ(rating->laterEventCount.value(), 3);
    EXPECT_TRUE(rating->needToShowAlert.value());
    // Between two rating prompts a qualifying switch considers the survey, never in the same check.
    f.now += 86'400s;
    rating->showAlertIfNeeded();
    // This is day 17. The rating was put off on day 16 and is due on day 19, while the survey's
    // two days ran out long ago, so the third alert is the survey's.
    ASSERT_EQ(f.view->alerts.size(), 3u);
    EXPECT_EQ(f.view->alerts.back().title, SurveyAppManager::questionText("en"));
}

TEST(AppRatingTest, LikeItOpensTheReviewPageAndEndsTheRating)
{
    PromptFixture f;
    // With the flag off the survey's check runs but shows nothing, so the count of alerts below
    // speaks for the rating alone.
    f.surveyFlag = false;
    auto rating = f.make();
    rating->startTracking();
    f.now += 8 * 86'400s;
    rating->showAlertIfNeeded();
    f.view->tap(f.texts.text("LIKE_IT"));
    EXPECT_EQ(f.opened, (std::vector<std::string>{"https://store.example.org/app/fleet?action=write-review"}));
    EXPECT_EQ(f.answers("Rate"), (std::vector<std::string>{"yes"}));
    EXPECT_FALSE(rating->needToShowAlert.value());
    f.now += 30 * 86'400s;
    rating->showAlertIfNeeded();
    EXPECT_EQ(f.view->alerts.size(), 1u);
    EXPECT_EQ(f.flagFetches, 1); // the survey's check goes on
}

TEST(AppRatingTest, FeedbackGoesUnderTheUserAndTheDayAndASecondOneGetsANameOfItsOwn)
{
    PromptFixture f;
    // The slash is there to test the path: unencoded it would split the name into two segments.
    f.userName = "ann/a";
    auto rating = f.make();
    rating->startTracking();
    f.now += 8 * 86'400s; // 2024-03-17
    rating->showAlertIfNeeded();
    f.view->tap(f.texts.text("NEEDS_WORK"));
    ASSERT_EQ(f.view->inputs, (std::vector<std::string>{f.texts.text("TELL_US_A_BIT_ABOUT")}));
    EXPECT_EQ(f.answers("Rate"), (std::vector<std::string>{"no"}));
    // An empty text stores nothing, and the kept callback can then be used again for a real one.
    f.view->submit("");
    EXPECT_TRUE(f.documents->writes.empty());
    f.view->submit("Too slow");
    // Same user and same day, so the existence check finds the first document and this one needs
    // another name.
    rating->sendFeedback("Still slow");
    ASSERT_EQ(f.documents->writes.size(), 2u);
    const auto& first = f.documents->writes[0];
    EXPECT_EQ(first.path.segments, (std::vector<std::string>{"Feedback", "2024-Mar", "17-Mar", "ann/a"}));
    // The name is one segment whatever it holds.
    EXPECT_EQ(first.path.encoded(), "Feedback/2024-Mar/17-Mar/ann%2Fa");
    EXPECT_TRUE(first.merge);
    EXPECT_EQ(first.data, (Json{{"platform", "Linux"},
                                {"app_version", "1.4.0"},
                                {"os_version", "Debian GNU/Linux 12 (bookworm)"},
                                {"text", "Too slow"}}));
    const auto& second = f.documents->writes[1].path.segments;
    ASSERT_EQ(second.size(), 4u);
    // The user's name followed by a version 4 UUID in capitals, in parentheses, so the first
    // feedback is not overwritten.
    EXPECT_TRUE(std::regex_match(
        second[3], std::regex(R"(ann/a\([0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}\))")))
        << second[3];
    // Without a user nothing is stored.
    f.userName.reset();
    rating->sendFeedback("Anyone?");
    EXPECT_EQ(f.documents->writes.size(), 2u);
}

TEST(AppRatingTest, AWhiteLabelBuildNeverSchedulesNorShows)
{
    PromptFixture f(R"({"is_whitelabel": true})");
    auto rating = f.make();
    rating->startTracking();
    EXPECT_FALSE(rating->timeToDisplayAlert.value());
    EXPECT_FALSE(rating->needToShowAlert.value());
    EXPECT_FALSE(rating->survey().timeToDisplaySurveyAlert.value());
    // Puts in a time that is long past, so that a missing time cannot be the reason why nothing
    // shows.
    f.defaults.set("timeToDisplayAlert", Json{{"date", 0.0}});
    f.now += 30 * 86'400s;
    rating->showAlertIfNeeded();
    EXPECT_TRUE(f.view->alerts.empty());
    // The survey does not even ask for its flag in such a build.
    EXPECT_EQ(f.flagFetches, 0);
}

// Runs the survey's check once the rating was answered, `days` after the start.
std::shared_ptr<AppRatingManager> answeredRating(PromptFixture& f)
{
    auto rating = f.make();
    // Leaves the rating as a "like it" answer does, so showAlertIfNeeded passes over it and goes
    // on to the survey. The caller moves the clock and asks for the check.
    rating->needToShowAlert.setValue(false);
    rating->startTracking();
    return rating;
}

TEST(SurveyTest, AsksInTheDeviceLanguageWithItsForm)
{
    struct Case {
        std::vector<std::string> languages;
        std::optional<std::string> question; // none: never asked
        std::string form;
    };
    // Only the first language counts, and its region is ignored: "es-MX" gets the "es" form, while
    // "de-DE" followed by "en" gets no survey. An empty list gets none either.
    const std::vector<Case> cases = {
        {{"es-MX"}, "¿Nos ayudará a mejorar el producto respondiendo solo algunas preguntas?", "es"},
        {{"ru"}, "Поможете нам улучшить продукт, ответив всего на несколько вопросов?", "ru"},
        {{"uk-UA"}, "Бажаєте допомогти нам поліпшити мобільний додаток відповів на декiлька запитань?", "uk"},
        {{"en-GB"}, "We’d love your help! Fill out the quick survey and help us make the application better.", "en"},
        {{"de-DE", "en"}, std::nullopt, ""},
        {{}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        PromptFixture f("{}", c.languages);
        auto rating = answeredRating(f);
        // Two days in seconds, counted from the start of tracking.
        EXPECT_EQ(f.seconds(rating->survey().timeToDisplaySurveyAlert.value()), 172'800);
        f.now += 172'800s;
        rating->showAlertIfNeeded(); // due only strictly after the stored time
        EXPECT_TRUE(f.view->alerts.empty());
        f.now += 1s;
        rating->showAlertIfNeeded();
        if (!c.question) {
            EXPECT_TRUE(f.view->alerts.empty());
            // The language is looked at before the flag is fetched, so an unsupported one costs no
            // request.
            EXPECT_EQ(f.flagFetches, 0);
            continue;
        }
        ASSERT_EQ(f.view->alerts.size(), 1u);
        EXPECT_EQ(f.view->alerts[0].title, *c.question);
        EXPECT_FALSE(f.view->alerts[0].message);
        f.view->tap(f.texts.text("YES"));
        EXPECT_EQ(f.opened, (std::vector<std::string>{"https://forms.example.org/" + c.form}));
        EXPECT_EQ(f.answers("Survey1"), (std::vector<std::string>{"yes"}));
        EXPECT_FALSE(rating->survey().needToShowSurveyAlert.value());
    }
}

TEST(SurveyTest, TheRemoteSwitchAndTheBuildDecideWhetherItIsOffered)
{
    for (const auto& config : {std::string(R"({"is_local": true})"), std::string(R"({"is_whitelabel": true})")}) {
        PromptFixture f(config);
        auto rating = answeredRating(f);
        EXPECT_FALSE(rating->survey().needToShowSurveyAlert.value());
        EXPECT_FALSE(rating->survey().timeToDisplaySurveyAlert.value());
        // Sets the time that startTracking left empty, so that only needToShowSurveyAlert is left
        // to stop the alert. The survey's check is then called directly, without the rating in
        // between.
        rating->survey().timeToDisplaySurveyAlert.setValue(f.start);
        f.now += 30 * 86'400s;
        rating->survey().showAlertIfNeeded();
        EXPECT_TRUE(f.view->alerts.empty()) << config;
    }
    PromptFixture f;
    f.surveyFlag = false;
    auto rating = answeredRating(f);
    f.now += 3 * 86'400s;
    rating->showAlertIfNeeded();
    EXPECT_TRUE(f.view->alerts.empty());
    // One fetch and no alert: the survey was due and the answer to the flag alone kept it back.
    EXPECT_EQ(f.flagFetches, 1);
}

TEST(SurveyTest, DeferralsMoveItTwoDaysAndNoEndsIt)
{
    PromptFixture f;
    auto rating = answeredRating(f);
    for (int round = 0; round < 2; ++round) {
        // Three days are longer than the survey's wait of two, both from the start and from each
        // deferral.
        f.now += 3 * 86'400s;
        rating->showAlertIfNeeded();
        ASSERT_EQ(f.view->alerts.size(), std::size_t(round + 1));
        const Date tapped = f.now;
        f.view->tap(f.texts.text("ASK_ME_LATER"));
        EXPECT_EQ(rating->survey().timeToDisplaySurveyAlert.value(), tapped + 172'800s);
    }
    EXPECT_EQ(f.answers("Survey1"), (std::vector<std::string>{"later", "later(2)"}));
    // Counts as the rating does: it holds the number of the next deferral, 3 after two of them.
    EXPECT_EQ(rating->survey().laterSurveyEventCount.value(), 3);
    f.now += 3 * 86'400s;
    rating->showAlertIfNeeded();
    f.view->tap(f.texts.text("NO"));
    EXPECT_TRUE(f.opened.empty());
    f.now += 30 * 86'400s;
    rating->showAlertIfNeeded();
    // Two deferrals and the one answered "no" make three; thirty days later no fourth has come.
    EXPECT_EQ(f.view->alerts.size(), 3u);
}

TEST(SurveyTest, IsNeverConsideredBeforeTheRatingWasAnsweredOrPutOff)
{
    PromptFixture f;
    auto rating = f.make();
    rating->startTracking();
    // A year ahead, so the rating is neither answered nor due, and the clock below stays well
    // short of it.
    rating->timeToDisplayAlert.setValue(f.start + 365 * 86'400s);
    f.now += 30 * 86'400s; // the survey is long due, the rating is not
    rating->showAlertIfNeeded();
    EXPECT_TRUE(f.view->alerts.empty());
    // The check stops before the survey. In the deferral test of the rating, a rating that is not
    // yet due does let the survey through, because there it had been put off.
    EXPECT_EQ(f.flagFetches, 0);
}

} // namespace
} // namespace fleet
