// The report screen's logic over a recording interactor, view and router: what a run sends,
// how the rows follow the choices, and where a finished, empty or failed report goes.
#include "Reports/ReportsPresenter.hpp"

#include "AppTexts.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// Records what the presenter asks and holds the completions back, so each test decides when a
// lookup answers, even after another choice has been made.
class FakeInteractor final : public ReportsInteractorInput {
public:
    void executeReport(ReportRunRequest request) override { runs.push_back(std::move(request)); }
    void loadReportTemplates() override { ++loads; }
    // Keeps the newest completion alone: a second preselection replaces the first one's, and a
    // test may call it just once the presenter has asked.
    void reportTemplate(ReportObjectModel, std::function<void(std::optional<ReportTemplate>)> completion) override
    {
        templateAnswer = std::move(completion);
    }
    void boundObject(ReportTemplate, std::optional<ReportObjectModel> chosen,
                     std::function<void(std::optional<ReportObjectModel>)> completion) override
    {
        // This list and boundAnswers grow together, so one index names a question and its answer.
        // An entry is std::nullopt when the presenter asked with no object to keep.
        boundAsked.push_back(chosen);
        boundAnswers.push_back(std::move(completion));
    }
    void observeBinding(const ReportTemplate& reportTemplate, const ReportObjectModel&) override
    {
        observedBindings.push_back(reportTemplate.id);
    }
    void observeReportObject(const ReportObjectModel& object) override { observedObjects.push_back(object.id); }

    std::vector<ReportRunRequest> runs;
    int loads = 0;
    std::function<void(std::optional<ReportTemplate>)> templateAnswer;
    std::vector<std::optional<ReportObjectModel>> boundAsked;
    std::vector<std::function<void(std::optional<ReportObjectModel>)>> boundAnswers;
    std::vector<std::int64_t> observedBindings, observedObjects;
};

// Holds the latest rows, state and flags, each overwritten by the next call, while banners pile up
// so that a test can count them.
class FakeView final : public ReportsViewInput {
public:
    void setupViews() override {}
    void update(const ReportsRows& shown) override { rows = shown; }
    void setExecuteEnabled(bool enabled) override { executeEnabled = enabled; }
    void showInitialState() override { state = "initial"; }
    void showErrorState(const std::string& message) override { state = "error:" + message; }
    void showLoading() override { loading = true; }
    void hideLoading() override { loading = false; }
    void showErrorBanner(const std::string& text) override { banners.push_back(text); }
    // Tests flip this flag to play the user moving to another tab and back. The presenter goes by
    // it when a report ends: shown means open at once, hidden means badge the tab.
    bool isShown() const override { return shown; }

    ReportsRows rows;
    // Starts true, the opposite of what the first screen must show, so the first test's
    // EXPECT_FALSE passes just when the presenter has really switched the button off.
    bool executeEnabled = true;
    // Either "initial" or "error:" followed by the message. As it starts at "initial", a check for
    // that value proves something only after an error state was shown.
    std::string state = "initial";
    bool loading = false;
    bool shown = true;
    std::vector<std::string> banners;
};

// Writes opened templates, objects and reports into one list in order, so a single check for an
// empty list rules out all three.
class FakeRouter final : public ReportsRouterInput {
public:
    void openTemplates(std::vector<ReportTemplate>, std::optional<ReportTemplate>,
                       std::weak_ptr<ReportTemplatesModuleOutput>) override
    {
        opened.push_back("templates");
    }
    void openObjects(ReportTemplate, std::optional<ReportObjectModel>, std::weak_ptr<ReportObjectModuleOutput>) override
    {
        opened.push_back("objects");
    }
    // The orientation choice is not added to opened. Its callback is kept for the test to call,
    // with true meaning landscape.
    void openOrientation(Orientation, std::function<void(bool)> chosen) override { orientation = std::move(chosen); }
    void openReport(const std::filesystem::path& file) override { opened.push_back("report " + file.string()); }
    void setTabBadgeVisible(bool visible) override { badge = visible; }

    std::vector<std::string> opened;
    std::function<void(bool)> orientation;
    bool badge = false;
};

// Flattens each event to one line of text, so a test can compare a whole sequence with a list of
// strings.
class RecordingAnalytics final : public AnalyticsProvider {
public:
    void log(AnalyticsPathEvent event) override { paths.push_back(event); }
    void logEvent(const std::string& name, const AnalyticsParameters& parameters) override
    {
        std::string line = name;
        // Parameters are appended in the container's own order: report_interval_days with days set
        // to 0 becomes "report_interval_days days=0".
        for (const auto& [key, value] : parameters)
            line += " " + key + "=" + toString(value);
        events.push_back(line);
    }
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}
    void logMessage(const std::string&) override {}
    std::vector<AnalyticsPathEvent> paths;
    std::vector<std::string> events;
};

// Every template made here has resource id 100, and its kind is a unit unless the caller says
// otherwise. That kind decides which objects fit the template.
ReportTemplate reportTemplate(std::int64_t id, std::string name, ItemTypes type = ItemTypes::unit)
{
    ReportTemplate made;
    made.id = id;
    made.resourceId = 100;
    made.name = std::move(name);
    made.type = type;
    return made;
}

// Leaves resourceId and ids as the model sets them, so a test about geofences or groups has to
// fill them in itself.
ReportObjectModel object(std::int64_t id, std::string name, ItemTypes type = ItemTypes::unit)
{
    ReportObjectModel made;
    made.id = id;
    made.name = std::move(name);
    made.type = type;
    return made;
}

// 15 March 2024, 00:00:00 as a shifted time; the device is 3 hours east of GMT.
constexpr double march15 = 1710460800;
// 10800 seconds. A shifted time is local wall-clock time counted as if it were GMT, so the real
// moment of local midnight is 1710460800 - 10800 = 1710450000.
constexpr double offset = 3 * 3600;

// Wires a real presenter to the fakes and brings the screen to its ready state. GoogleTest builds
// a new fixture for each test, so no choice or recorded call leaks from one to the next.
class ReportsPresenterTest : public ::testing::Test {
protected:
    ReportsPresenterTest()
    {
        ReportsPresenterDependencies d;
        d.interactor = interactor;
        d.router = router;
        d.analytics = analytics;
        // A plain pointer to the fixture's member. texts is declared before presenter, so it is
        // built first and destroyed after the fixture lets the presenter go.
        d.texts = &texts;
        // Here the preset counts days back from 15 March and gives one whole day, last second
        // included: 0 gives 1710460800 to 1710547199, 1 gives 1710374400 to 1710460799.
        d.clock.interval = [](int preset) {
            const double start = march15 - preset * 86400.0;
            return std::pair(start, start + 86399);
        };
        d.clock.unixTime = [](double shifted) { return shifted - offset; };
        presenter = std::make_shared<ReportsPresenter>(std::move(d));
        // The view must be set before viewIsReady, which fills the rows and the button state that
        // the first test reads.
        presenter->view = view;
        presenter->viewIsReady();
    }
    // A template chosen and its bound-object lookup answered.
    void choose(const ReportTemplate& chosen, std::optional<ReportObjectModel> bound)
    {
        presenter->didSelect(chosen);
        ASSERT_FALSE(interactor->boundAnswers.empty());
        interactor->boundAnswers.back()(std::move(bound));
    }

    Localization texts = test::appTexts();
    std::shared_ptr<FakeInteractor> interactor = std::make_shared<FakeInteractor>();
    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<ReportsPresenter> presenter;
};

// The fixture has already called viewIsReady, so these checks start on a screen that is filled but
// has not appeared yet.
TEST_F(ReportsPresenterTest, TheFirstScreenAsksForTemplatesOnceAndCannotRunYet)
{
    EXPECT_EQ(view->rows.templateRow.subtitle, texts.text("NOT_SELECTED"));
    EXPECT_EQ(view->rows.objectRow.subtitle, texts.text("NOT_SELECTED"));
    EXPECT_FALSE(view->rows.objectRow.isEnabled);
    EXPECT_FALSE(view->executeEnabled);
    presenter->viewWillAppear();
    EXPECT_EQ(interactor->loads, 1);
    // Answers the first load with an empty list. The refusals below must hold even when there is
    // no template to pick.
    presenter->didLoadReportTemplates({});
    // The object row opens nothing before a template is chosen, and a run does not start.
    presenter->didSelectRow(ReportsRow::object);
    presenter->executeReport();
    EXPECT_TRUE(router->opened.empty());
    EXPECT_TRUE(interactor->runs.empty());
    // Back from the template choice: no second load; the appearance after that loads again.
    presenter->didSelectRow(ReportsRow::reportTemplate);
    presenter->viewWillAppear();
    EXPECT_EQ(interactor->loads, 1);
    presenter->viewWillAppear();
    EXPECT_EQ(interactor->loads, 2);
}

// No period is chosen at first, so the run uses preset 0, which is today. The second half changes
// period, orientation and object, and checks that the next run follows.
TEST_F(ReportsPresenterTest, ATodayRunNamesTheFileAndSendsTheDevicesPeriod)
{
    choose(reportTemplate(1, "Trips"), std::nullopt);
    presenter->didSelect(object(3001, "Truck 1"));
    EXPECT_TRUE(view->executeEnabled);
    presenter->executeReport();
    ASSERT_EQ(interactor->runs.size(), 1u);
    const auto& run = interactor->runs[0];
    // The date is taken from the shifted time. The period's real start, 1710450000, is still 21:00
    // on 14 March in GMT, so a name made from that value would carry the wrong day.
    EXPECT_EQ(run.fileName, "Truck 1_Trips_03.15.2024");
    EXPECT_EQ(run.from, march15 - offset);
    // 1710460800 + 86399 - 10800 = 1710536399, the last second of the device's day.
    EXPECT_EQ(run.to, march15 + 86399 - offset);
    EXPECT_EQ(run.objectId, 3001);
    EXPECT_EQ(run.objectSecId, 0);
    EXPECT_EQ(run.objectIds, std::nullopt);
    EXPECT_EQ(run.orientation, Orientation::portrait);
    EXPECT_TRUE(presenter->isExecuting());
    EXPECT_TRUE(view->loading);
    // The whole list is compared, so choosing a template and an object must log no event of this
    // kind; both lines come from the run.
    EXPECT_EQ(analytics->events,
              (std::vector<std::string>{"report_interval_days days=0", "report_type type=avl_unit"}));
    // A second press while it runs sends nothing.
    presenter->executeReport();
    EXPECT_EQ(interactor->runs.size(), 1u);

    // Two days and landscape, with names that hold what a file name cannot.
    presenter->didExportReport("/reports/a.pdf");
    // Preset 1 alone is just 14 March. Moving the end to the last second of 15 March makes the
    // period two days long, so the file name gets both dates, joined by a hyphen.
    presenter->didSelectDatePeriod(1);
    presenter->didSelectEndDate(march15 + 86399);
    // Cleared so that the assertion below proves this very row press handed over a callback.
    router->orientation = nullptr;
    presenter->didSelectRow(ReportsRow::orientation);
    ASSERT_TRUE(router->orientation);
    router->orientation(true);
    EXPECT_EQ(view->rows.orientationRow.subtitle, texts.text("LANDSCAPE_ORIENTATION"));
    presenter->didSelect(object(3002, "Van/2: <north>"));
    presenter->executeReport();
    ASSERT_EQ(interactor->runs.size(), 2u);
    // The slash, the colon and both angle brackets each turn into a plus sign, while spaces stay:
    // "Van/2: <north>" gives "Van+2+ +north+".
    EXPECT_EQ(interactor->runs[1].fileName, "Van+2+ +north+_Trips_03.14.2024-03.15.2024");
    EXPECT_EQ(interactor->runs[1].orientation, Orientation::landscape);
}

// Units and unit groups go out under their own id with a second id of 0, and a group adds its
// members' ids. Geofences and their groups put the resource id, 100, first and their own id
// second.
TEST_F(ReportsPresenterTest, ObjectsAreNamedAsTheServerWantsThemByKind)
{
    struct Case {
        ItemTypes type;
        std::int64_t objectId, objectSecId;
        std::optional<std::vector<std::int64_t>> objectIds;
    };
    const std::vector<Case> cases{
        {ItemTypes::unit, 3001, 0, std::nullopt},
        {ItemTypes::unitGroup, 20, 0, std::vector<std::int64_t>{3001, 3002}},
        {ItemTypes::geofence, 100, 5, std::nullopt},
        {ItemTypes::geofenceGroup, 100, 2, std::nullopt},
    };
    // ids and objectIds run parallel to cases and are read with the same index, so a new case
    // needs an entry in all three, in the same place.
    const std::vector<std::int64_t> ids[] = {{}, {3001, 3002}, {}, {}};
    const std::int64_t objectIds[] = {3001, 20, 5, 2};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        choose(reportTemplate(static_cast<std::int64_t>(i + 1), "Report", cases[i].type), std::nullopt);
        auto chosen = object(objectIds[i], "Object", cases[i].type);
        // Geofence kinds need a resource id for the request; the helper does not set one.
        if (cases[i].type == ItemTypes::geofence || cases[i].type == ItemTypes::geofenceGroup)
            chosen.resourceId = 100;
        if (cases[i].type == ItemTypes::unitGroup)
            chosen.ids = ids[i];
        presenter->didSelect(chosen);
        presenter->executeReport();
        // Ends the run. While one is in progress executeReport sends nothing, so without this line
        // the second pass would fail the size check below.
        presenter->didFailToBuildReport(TolvarJsonError::accessDenied);
        ASSERT_EQ(interactor->runs.size(), i + 1);
        const auto& run = interactor->runs.back();
        EXPECT_EQ(run.objectId, cases[i].objectId) << i;
        EXPECT_EQ(run.objectSecId, cases[i].objectSecId) << i;
        EXPECT_EQ(run.objectIds, cases[i].objectIds) << i;
    }
}

// Follows the chosen object through three changes of template: one that binds it, one of the same
// kind and one of another kind.
TEST_F(ReportsPresenterTest, AnotherKindClearsTheObjectAndTheSameKindKeepsABoundOne)
{
    choose(reportTemplate(1, "Trips"), object(3001, "Truck 1"));
    EXPECT_EQ(view->rows.objectRow.subtitle, "Truck 1");
    EXPECT_TRUE(view->executeEnabled);
    // An answer that brings a bound object makes the presenter watch that binding, here once, for
    // template 1.
    EXPECT_EQ(interactor->observedBindings, std::vector<std::int64_t>{1});

    // The same kind: the store's answer for the chosen object keeps it.
    choose(reportTemplate(2, "Fuel"), object(3001, "Truck 1"));
    // The current object goes along with the question when the kinds match; after a change of kind
    // the question carries std::nullopt.
    EXPECT_EQ(interactor->boundAsked.back()->id, 3001);
    EXPECT_EQ(view->rows.objectRow.subtitle, "Truck 1");
    EXPECT_TRUE(view->executeEnabled);

    // Another kind: cleared at once, titled after the kind, whatever the lookup brings later.
    presenter->didSelect(reportTemplate(3, "Visits", ItemTypes::geofence));
    EXPECT_EQ(view->rows.objectRow.subtitle, texts.text("NOT_SELECTED"));
    EXPECT_EQ(view->rows.objectRow.title, texts.text("GEOFENCE"));
    EXPECT_EQ(view->rows.objectRow.icon, ReportRowIcon::geofence);
    EXPECT_FALSE(view->executeEnabled);
    EXPECT_EQ(interactor->boundAsked.back(), std::nullopt);

    // A lookup that answers after another template was chosen changes nothing.
    auto late = interactor->boundAnswers.back();
    // late was copied out first, because this selection appends a new question and back() would
    // then mean that one.
    presenter->didSelect(reportTemplate(4, "Stops", ItemTypes::geofence));
    // Both templates take geofences, so the answer has a fitting kind. It must be dropped because
    // it belongs to "Visits" while "Stops" is now chosen.
    late(object(5, "Depot", ItemTypes::geofence));
    EXPECT_EQ(view->rows.objectRow.subtitle, texts.text("NOT_SELECTED"));
    EXPECT_EQ(view->rows.templateRow.subtitle, "Stops");
}

TEST_F(ReportsPresenterTest, AReportFinishedOnAnotherTabBadgesItAndOpensOnceOnReturn)
{
    choose(reportTemplate(1, "Trips"), object(3001, "Truck 1"));
    presenter->executeReport();
    // Set before the report ends, since the presenter looks at the view at that moment to choose
    // between opening and badging.
    view->shown = false;
    presenter->didExportReport("/reports/Truck 1_Trips_03.15.2024.pdf");
    EXPECT_TRUE(router->badge);
    EXPECT_FALSE(view->loading);
    EXPECT_FALSE(presenter->isExecuting());
    EXPECT_TRUE(router->opened.empty());
    view->shown = true;
    presenter->viewWillAppear();
    EXPECT_FALSE(router->badge);
    EXPECT_EQ(router->opened, std::vector<std::string>{"report /reports/Truck 1_Trips_03.15.2024.pdf"});
    // Back from the display: neither the report nor a template load again.
    presenter->viewWillAppear();
    EXPECT_EQ(router->opened.size(), 1u);
    // Neither viewIsReady, the appearance that opened the report, nor the return from it asked for
    // templates.
    EXPECT_EQ(interactor->loads, 0);

    // Shown: it opens at once.
    presenter->executeReport();
    presenter->didExportReport("/reports/b.pdf");
    EXPECT_EQ(router->opened.back(), "report /reports/b.pdf");
}

// An empty report replaces the screen's content with a message, while the other failures show a
// banner and leave the content alone.
TEST_F(ReportsPresenterTest, NoDataAndFailuresSayWhatHappenedAndKeepTheChoices)
{
    choose(reportTemplate(1, "Trips"), object(3001, "Truck 1"));
    presenter->executeReport();
    view->shown = false;
    presenter->didFailToBuildReport(NetworkServiceError::of(NetworkServiceError::Kind::noDataInResponse));
    EXPECT_EQ(view->state, "error:" + texts.text("NO_DATA_FOR_PERIOD"));
    EXPECT_TRUE(router->badge);
    view->shown = true;
    presenter->viewWillAppear();
    EXPECT_EQ(view->state, "error:" + texts.text("NO_DATA_FOR_PERIOD")) << "the message stays until asked again";
    const auto runs = interactor->runs.size();
    // Brings back the initial state and sends nothing; the user has to start the run again, which
    // the unchanged count proves.
    presenter->buildReportAgain();
    EXPECT_EQ(view->state, "initial");
    EXPECT_EQ(interactor->runs.size(), runs);

    const std::vector<ReportFailure> failures{
        TolvarJsonError::accessDenied,
        NetworkServiceError::transportFailure(NetworkRequestError::networkProblem("reset")),
        NetworkServiceError::errorInResponse(TolvarJsonError::success), ReportWriteFailure{}, ReportNotExported{}};
    // Each pass can start a run just because the failure before it released the running state.
    for (const auto& failure : failures) {
        presenter->executeReport();
        presenter->didFailToBuildReport(failure);
        EXPECT_FALSE(presenter->isExecuting());
        EXPECT_FALSE(view->loading);
    }
    // One banner per failure: the empty report above added none. The check is an ASSERT because
    // the lines below index into the list.
    ASSERT_EQ(view->banners.size(), failures.size());
    EXPECT_EQ(view->banners[0], tolvarJsonError::localizedDescription(TolvarJsonError::accessDenied, texts));
    EXPECT_EQ(view->banners[3], texts.text("REPORT_NOT_SAVED"));
    EXPECT_EQ(view->banners[4], texts.text("REPORT_NOT_EXPORTED"));
    EXPECT_EQ(view->rows.templateRow.subtitle, "Trips");
    EXPECT_EQ(view->rows.objectRow.subtitle, "Truck 1");
}

// Preselecting asks the interactor for a template that fits the object; both rows change when it
// answers.
TEST_F(ReportsPresenterTest, APreselectedObjectTakesItsTemplateAndDropsAWaitingReport)
{
    choose(reportTemplate(1, "Trips"), object(3001, "Truck 1"));
    presenter->executeReport();
    view->shown = false;
    presenter->didExportReport("/reports/old.pdf");
    presenter->preselectReportObject(object(20, "Depot", ItemTypes::unitGroup));
    ASSERT_TRUE(interactor->templateAnswer);
    interactor->templateAnswer(reportTemplate(3, "Depot summary", ItemTypes::unitGroup));
    EXPECT_EQ(view->rows.templateRow.subtitle, "Depot summary");
    EXPECT_EQ(view->rows.objectRow.subtitle, "Depot");
    EXPECT_EQ(view->rows.objectRow.title, texts.text("GROUP"));
    // The old report belongs to the former choice. Once dropped, the appearance below has nothing
    // to open.
    EXPECT_EQ(presenter->pendingReport(), std::nullopt);
    view->shown = true;
    presenter->viewWillAppear();
    EXPECT_TRUE(router->opened.empty());

    // No fitting template: nothing changes.
    presenter->preselectReportObject(object(3005, "Truck 5"));
    // This is the second preselection's completion. With no template in the answer, the earlier
    // pair stays as it was.
    interactor->templateAnswer(std::nullopt);
    EXPECT_EQ(view->rows.objectRow.subtitle, "Depot");
}

TEST_F(ReportsPresenterTest, AStoreRenameOfTheChosenObjectShowsAtOnce)
{
    choose(reportTemplate(1, "Trips"), object(3001, "Truck 1"));
    presenter->didUpdateReportObject(object(3001, "Truck One"));
    EXPECT_EQ(view->rows.objectRow.subtitle, "Truck One");
    // Another object's news, or one of another kind with the same id, is not the chosen one's.
    presenter->didUpdateReportObject(object(3002, "Truck Two"));
    presenter->didUpdateReportObject(object(3001, "Group", ItemTypes::unitGroup));
    // One check covers both calls: had either been accepted, the row would now read "Truck Two" or
    // "Group".
    EXPECT_EQ(view->rows.objectRow.subtitle, "Truck One");
}

} // namespace
} // namespace fleet
