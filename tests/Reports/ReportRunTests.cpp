// A report's run: the wire forms of the three calls, the reply analyses, the file's name and
// the one saved file, then the whole chain against the scripted loopback server.
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Storage/StoreTestSupport.hpp"

#include "Network/ActionFactory.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Reports/ReportFileStore.hpp"
#include "Reports/ReportsInteractor.hpp"
#include "Storage/DataStorage.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using namespace test;

// Wraps raw bytes the way a reply body that is not JSON reaches the analysis: as a binary value,
// neither text nor an object.
NetworkResult binary(std::string_view bytes)
{
    return NetworkResult::success(Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end())));
}

// "ok", "map", or the failure: the server code ("server:4"), the service kind ("noData"…).
template <class Value>
std::string outcomeOf(const Result<Value, ReportFailure>& outcome)
{
    if (outcome.isSuccess()) {
        // Decided at compile time because the two results differ in type: a Boolean says whether
        // the report has a map, while an export holds the file's bytes, which could not be used as
        // a condition.
        if constexpr (std::is_same_v<Value, bool>)
            return outcome.value() ? "map" : "ok";
        else
            return "pdf";
    }
    const auto& failure = outcome.error();
    if (const auto* server = std::get_if<TolvarJsonError>(&failure))
        return "server:" + std::to_string(tolvarJsonError::errorCode(*server));
    if (const auto* service = std::get_if<NetworkServiceError>(&failure))
        return serviceOutcome(*service);
    if (std::holds_alternative<ReportNotExported>(failure))
        return "no report";
    // Reached when no kind tested above matches, which the tests read as a failure to write the
    // file.
    return "write";
}

TEST(ReportRun, ExecParamsNameTheObjectPeriodAndDeviceLanguage)
{
    // No list of objects is set, and the comparison covers the whole JSON value, so a list key
    // sent without need would fail it.
    ReportRunRequest request;
    request.resourceId = 100;
    request.templateId = 1;
    request.objectId = 3001;
    // The period covers one day: 1710547199 - 1710460800 is 86399 seconds, so the last second is
    // included. JSON equality compares numbers by value, so it makes no difference here whether
    // they are written with a fraction.
    request.from = 1710460800;
    request.to = 1710547199;
    EXPECT_EQ(reportRun::execParams(request, "de"),
              Json::parse(R"({"reportResourceId":100,"reportTemplateId":1,"reportObjectId":3001,
                  "reportObjectSecId":0,"lang":"de","interval":{"from":1710460800.0,"to":1710547199.0,"flags":0}})"));
    // The list goes out only when given, and an empty one as [].
    request.objectIds = std::vector<std::int64_t>{};
    EXPECT_EQ(reportRun::execParams(request, "en")["reportObjectIdList"], Json::array());
    request.objectIds = std::vector<std::int64_t>{3001, 3002};
    EXPECT_EQ(reportRun::execParams(request, "en")["reportObjectIdList"], Json::parse("[3001,3002]"));

    struct Case {
        std::vector<std::string> languages;
        std::string expected;
    };
    // Only the first preferred language counts, cut at the hyphen: "de-AT" gives "de". An empty
    // list and the one-letter code "x" both fall back to "en".
    for (const auto& c : std::vector<Case>{{{"de-AT", "en"}, "de"}, {{"pt-BR"}, "pt"}, {{}, "en"}, {{"x"}, "en"}})
        EXPECT_EQ(reportRun::reportLanguage(c.languages), c.expected);
}

TEST(ReportRun, ExportParamsAreTheServersSpellings)
{
    const Json params = reportRun::exportParams(Orientation::landscape, true);
    // The odd spellings "landscap" and "delimeter" are what goes over the wire, so tidying them
    // would change the request. Flags and sizes travel as strings, "1" and not 1, and a missing or
    // extra key fails the comparison as well.
    EXPECT_EQ(params, Json::parse(R"({"format":2,"pageOrientation":"landscap","pageSize":"a4","pageWidth":"0",
        "coding":"utf8","delimeter":"запятая","headings":"0","compress":"0","attachMap":"1","extendBounds":"0",
        "hideMapBasis":"0","outputFileName":"Online_report"})"));
    // Seven letters of two bytes each in UTF-8. The count would be different if this source or the
    // helper's were read in another encoding.
    EXPECT_EQ(params["delimeter"].get<std::string>().size(), 14u);
    EXPECT_EQ(reportRun::exportParams(Orientation::portrait, false)["pageOrientation"], "portrait");
    EXPECT_EQ(reportRun::exportParams(Orientation::portrait, false)["attachMap"], "0");
    // Reading back accepts the wire spelling alone. The correct English word is unknown to it.
    EXPECT_EQ(orientation::fromRawValue("landscap"), Orientation::landscape);
    EXPECT_EQ(orientation::fromRawValue("landscape"), std::nullopt);
}

TEST(ReportRun, ExecRepliesFailOnAnyServerCodeAndOnAResultWithoutContent)
{
    struct Case {
        const char* reply;
        const char* expected;
    };
    // Content means rendered messages, tables, attachments or statistics. Zero messages with one
    // line of statistics is still a report, but a map layer on its own is not and gives "noData".
    // An error code other than 0 wins even when a result stands beside it, while code 0 is no
    // error and leaves the shape of the result to decide.
    const std::vector<Case> cases{
        {R"({"reportResult":{"msgsRendered":2,"tables":[]}})", "ok"},
        {R"({"reportResult":{"tables":[],"attachments":[],"stats":[]}})", "ok"}, // msgsRendered counts as 1
        {R"({"reportResult":{"msgsRendered":0,"stats":[["Mileage","12 km"]]}})", "ok"},
        {R"({"reportResult":{"msgsRendered":5,"reportLayer":{"name":"layer"}}})", "map"},
        {R"({"reportResult":{"msgsRendered":0,"tables":[],"attachments":[],"stats":[],"reportLayer":{"n":1}}})",
         "noData"},
        {R"({"error":4})", "server:4"},
        {R"({"error":12,"reportResult":{"msgsRendered":3}})", "server:-1"}, // unknown codes fail too
        {R"({"error":0,"reportResult":"done"})", "unexpected"},
        {R"({})", "unexpected"},
        {R"([1,2])", "unexpected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf(reportRun::analyseExec(NetworkResult::success(Json::parse(c.reply)))), c.expected)
            << c.reply;
    // A body that is not JSON, such as a web page from a server in between, is unexpected and not
    // an empty report.
    EXPECT_EQ(outcomeOf(reportRun::analyseExec(binary("<html>"))), "unexpected");
    EXPECT_EQ(
        outcomeOf(reportRun::analyseExec(NetworkResult::failure(NetworkRequestError::httpStatus(502, "bad gateway")))),
        "network");
}

TEST(ReportRun, OnlyABodyThatBeginsAsAPdfIsAReport)
{
    // The bytes after the header are not valid UTF-8, as is usual in a PDF, so the body must pass
    // through as raw bytes.
    const auto pdf = reportRun::analyseExport(binary("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj"));
    ASSERT_TRUE(pdf.isSuccess());
    EXPECT_EQ(pdf.value().substr(0, 8), "%PDF-1.4");
    struct Case {
        NetworkResult reply;
        const char* expected;
    };
    // A successful export has no JSON form: even code 0 means that no report came, and other codes
    // are reported as an error in the response. For binary bodies the start decides, and the four
    // bytes "%PDF" alone are too short to count.
    const std::vector<Case> cases{
        {NetworkResult::success(Json::parse(R"({"error":0})")), "no report"},
        {NetworkResult::success(Json::parse(R"({"error":7})")), "inResponse:7"},
        {NetworkResult::success(Json::parse(R"({"error":12})")), "inResponse:-1"},
        {NetworkResult::success(Json::parse(R"([])")), "no report"},
        {binary("<!DOCTYPE html><title>502 Bad Gateway</title>"), "no report"},
        {binary(""), "no report"},
        {binary("%PDF"), "no report"},
        {NetworkResult::failure(NetworkRequestError::networkProblem("reset")), "network"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf(reportRun::analyseExport(c.reply)), c.expected);
}

TEST(ReportRun, FileNamesStayPlainNamesInsideTheFolder)
{
    EXPECT_EQ(reportFileName("Truck 1", "Trips", "03.15.2024"), "Truck 1_Trips_03.15.2024");
    // Each forbidden character becomes its own plus sign, so the second name turns into "+E++F+"
    // with two in a row. The underscores are added afterwards to join the three parts.
    EXPECT_EQ(reportFileName("A/B:C*D", "<E>|F\\", "01.02.2024"), "A+B+C+D_+E++F+_01.02.2024");

    struct Case {
        std::string name;
        std::string expected;
    };
    // Slashes, quotes, semicolons and control characters become underscores, a leading dot does
    // too, and dots and blanks at the end are cut. "../../etc/passwd" first loses its slashes to
    // give ".._.._etc_passwd", then its leading dot. The dots further in may stay, since without
    // slashes they no longer name a parent folder. A name with nothing in it becomes "report".
    const std::vector<Case> cases{
        {"Truck 1_Trips_03.15.2024", "Truck 1_Trips_03.15.2024"},
        {"Грузовик 7_Поездки_03.15.2024", "Грузовик 7_Поездки_03.15.2024"},
        {"..", "_"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".hidden", "_hidden"},
        {"tab\there\nnew\x01line", "tab_here_new_line"},
        {"quote\"s and ;semi", "quote_s and _semi"},
        {"", "report"},
        {"trailing. . ", "trailing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanFileName(c.name), c.expected) << c.name;
    // Capped at a character's end: 300 bytes of two-byte letters keep 90 whole letters.
    std::string longName;
    for (int i = 0; i < 150; ++i)
        longName += "ж";
    const auto capped = cleanFileName(longName);
    // The length is counted in bytes, not letters, and the cap is reached exactly because 90
    // letters of two bytes end right on it.
    EXPECT_EQ(capped.size(), maxReportFileNameBytes);
    EXPECT_EQ(capped, longName.substr(0, maxReportFileNameBytes));
}

class ReportFileStoreTest : public ::testing::Test {
protected:
    // The order of these members matters: the store is built from the settings, and both live in
    // the folder, which must be created first and removed last.
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.json"};
    ReportFileStore files{folder.path() / "Reports", defaults};

    static std::string contents(const std::filesystem::path& file)
    {
        // Opened in binary mode, so the bytes are compared exactly as they were saved.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(ReportFileStoreTest, EachReportReplacesTheOneBeforeAndTheFolderHoldsNothingElse)
{
    auto first = files.save("Truck 1_Trips_03.15.2024", "%PDF-first");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "Truck 1_Trips_03.15.2024.pdf");
    // The path is kept in the settings, which is how a later save knows which file to remove.
    EXPECT_EQ(defaults.string(ReportFileStore::lastFileKey), first->string());
    // The same name again, then another: one file, the newest.
    ASSERT_EQ(files.save("Truck 1_Trips_03.15.2024", "%PDF-second"), first);
    EXPECT_EQ(contents(*first), "%PDF-second");
    auto second = files.save("Truck 2_Trips_03.15.2024", "%PDF-third");
    ASSERT_TRUE(second);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(files.directory()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Truck 2_Trips_03.15.2024.pdf"});
    EXPECT_EQ(files.lastFile(), second);

    // A stored last file that is already gone is no failure.
    std::filesystem::remove(*second);
    EXPECT_TRUE(files.save("Truck 3_Trips_03.15.2024", "%PDF-fourth"));
}

TEST_F(ReportFileStoreTest, AStoredPathOutsideTheFolderIsNeverRemoved)
{
    const auto outside = folder.path() / "keep.pdf";
    std::ofstream(outside) << "mine";
    // Four ways to point elsewhere: an absolute path, a path that starts inside the folder and
    // climbs out, a bare file name, and the folder itself. The second would pass a simple
    // comparison of prefixes.
    for (const auto& stored : {outside.string(), (files.directory() / ".." / "keep.pdf").string(),
                               std::string("keep.pdf"), files.directory().string()}) {
        // Set again in each round, because the save at the end of the round before has recorded
        // its own path here.
        defaults.set(ReportFileStore::lastFileKey, stored);
        EXPECT_EQ(files.lastFile(), std::nullopt) << stored;
        ASSERT_TRUE(files.save("Trips", "%PDF-x"));
        EXPECT_TRUE(std::filesystem::exists(outside)) << stored;
    }
    // Names that try to leave the folder land in it.
    for (const auto* name : {"../../keep", "..", "/etc/passwd"}) {
        auto saved = files.save(name, "%PDF-y");
        ASSERT_TRUE(saved) << name;
        EXPECT_EQ(saved->parent_path(), files.directory()) << name;
    }
}

TEST_F(ReportFileStoreTest, AFailedWriteKeepsThePreviousReport)
{
    auto first = files.save("Trips", "%PDF-first");
    ASSERT_TRUE(first);
    // A folder in the target's place: the rename fails, nothing is stored, no temporary is left.
    std::filesystem::create_directories(files.pathFor("Fuel"));
    EXPECT_EQ(files.save("Fuel", "%PDF-second"), std::nullopt);
    // The new file must be in place before the old one is given up. Removing the old report first
    // would leave the user with none after this failure.
    EXPECT_EQ(files.lastFile(), first);
    EXPECT_EQ(contents(*first), "%PDF-first");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(files.directory()))
        ++entries;
    EXPECT_EQ(entries, 2u); // the report and the folder in the way
}

// The output as the presenter would hear it.
class RecordingOutput final : public ReportsInteractorOutput {
public:
    void didLoadReportTemplates(std::vector<ReportTemplate> templates) override { loaded.push_back(templates); }
    void didExportReport(const std::filesystem::path& file) override { exported.push_back(file); }
    void didFailToBuildReport(const ReportFailure& failure) override { failures.push_back(failure); }
    void didUpdateReportObject(const ReportObjectModel& object) override { updated.push_back(object); }
    void didRestoreSelection(const ReportTemplate& reportTemplate, const ReportObjectModel& object) override
    {
        restored.emplace_back(reportTemplate, object);
    }
    // Each kind of call has its own list, so a test can demand that one was heard and that the
    // others stayed empty.
    std::vector<std::vector<ReportTemplate>> loaded;
    std::vector<std::filesystem::path> exported;
    std::vector<ReportFailure> failures;
    std::vector<ReportObjectModel> updated;
    std::vector<std::pair<ReportTemplate, ReportObjectModel>> restored;
};

// Runs the real interactor with a real store and file folder against the scripted server. The main
// queue is pumped by hand, so the output is heard only while a test waits for it.
class ReportsInteractorWireTest : public NetworkFixture {
protected:
    ReportsInteractorWireTest()
    {
        ReportsInteractorDependencies d;
        d.actions = std::make_shared<ActionFactory>(FixedRequestContext::make(server.baseUrl(), "sid"), performer);
        d.storage = storage;
        d.mainQueue = main;
        d.fileQueue = fileQueue;
        d.files = files;
        // A fixed list keeps the language in the request independent of the machine that runs the
        // tests.
        d.preferredLanguages = [] { return std::vector<std::string>{"de-AT"}; };
        interactor = std::make_shared<ReportsInteractor>(std::move(d));
        interactor->output = output;
        // Scripted for every test, since a run that got past its execution ends with this call
        // whether or not the export worked.
        server.script("report/cleanup_result", {ScriptedReply::json(Json::object())});
    }

    ReportRunRequest request() const
    {
        ReportRunRequest run;
        run.resourceId = 100;
        run.templateId = 1;
        run.objectId = 3001;
        run.fileName = "Truck 1_Trips_03.15.2024";
        run.orientation = Orientation::landscape;
        return run;
    }
    bool finished()
    {
        // Either outcome ends the wait, so a run that fails unexpectedly is reported at once and
        // does not use up the whole time limit.
        return main->pumpUntil([&] { return !output->exported.empty() || !output->failures.empty(); }, 20s);
    }

    // Stands first because the store, the settings and the report folder are all created inside it
    // by the initialisers that follow.
    TemporaryFolder storeFolder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(storeFolder.path());
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<SerialQueue> fileQueue = std::make_shared<SerialQueue>("reports.files");
    UserDefaults defaults{storeFolder.path() / "defaults.json"};
    std::shared_ptr<ReportFileStore> files =
        std::make_shared<ReportFileStore>(storeFolder.path() / "Reports", defaults);
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<ReportsInteractor> interactor;
};

TEST_F(ReportsInteractorWireTest, ARunExecutesExportsSavesAndCleansUp)
{
    // The layer in this reply is what switches the map on: the request says nothing about one, yet
    // the export below must be sent with "attachMap" as "1".
    server.script("report/exec_report",
                  {ScriptedReply::json(Json::parse(R"({"reportResult":{"msgsRendered":9,"reportLayer":{"n":1}}})"))});
    server.script("report/export_result", {ScriptedReply::text("%PDF-1.4 Trips of Truck 1")});
    interactor->executeReport(request());
    ASSERT_TRUE(finished());
    // An empty list here would make the next line read past its end, so the test stops at this
    // point and says whether the run failed.
    ASSERT_EQ(output->exported.size(), 1u) << (output->failures.empty() ? "" : "failed");
    EXPECT_EQ(output->exported[0], files->directory() / "Truck 1_Trips_03.15.2024.pdf");
    EXPECT_EQ(files->lastFile(), output->exported[0]);
    // Waited for on its own, because the output can hear of the file before the clean-up call has
    // reached the server.
    ASSERT_TRUE(server.waitForRequests("report/cleanup_result", 1, 10s));
    const auto exec = server.requests("report/exec_report");
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].params["lang"], "de");
    const auto exported = server.requests("report/export_result");
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].params["attachMap"], "1");
    EXPECT_EQ(exported[0].params["pageOrientation"], "landscap");
    // A report is the user's document: no copy of it is left beside the last replies.
    EXPECT_FALSE(std::filesystem::exists(folder / "Documents" / "output.txt"));
}

TEST_F(ReportsInteractorWireTest, AFailedExportSavesNothingAndStillCleansUp)
{
    server.script("report/exec_report", {ScriptedReply::json(Json::parse(R"({"reportResult":{"msgsRendered":1}})"))});
    // Two replies that look successful to the network layer but hold no PDF: a JSON object with
    // code 0 and a page from a proxy. Both must end as the same failure.
    for (const auto& reply : {ScriptedReply::json(Json::parse(R"({"error":0})")),
                              ScriptedReply::text("<html><body>Proxy error</body></html>")}) {
        server.clear();
        server.script("report/export_result", {reply});
        server.script("report/cleanup_result", {ScriptedReply::json(Json::object())});
        // Without this the failure of the first round would satisfy the wait at once, and the
        // second run would not be waited for.
        output->failures.clear();
        interactor->executeReport(request());
        ASSERT_TRUE(finished());
        ASSERT_EQ(output->failures.size(), 1u);
        EXPECT_EQ(outcomeOf(Result<bool, ReportFailure>::failure(output->failures[0])), "no report");
        EXPECT_TRUE(server.waitForRequests("report/cleanup_result", 1, 10s));
    }
    EXPECT_TRUE(output->exported.empty());
    // Neither the settings nor the folder may show any trace of the failed report, so a later save
    // finds nothing to replace.
    EXPECT_EQ(files->lastFile(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(files->directory() / "Truck 1_Trips_03.15.2024.pdf"));
}

TEST_F(ReportsInteractorWireTest, AnExecFailureNeitherExportsNorCleansUp)
{
    server.script("report/exec_report", {ScriptedReply::json(Json::parse(R"({"error":4})"))});
    interactor->executeReport(request());
    ASSERT_TRUE(finished());
    ASSERT_EQ(output->failures.size(), 1u);
    EXPECT_EQ(outcomeOf(Result<bool, ReportFailure>::failure(output->failures[0])), "server:4");
    // An absence cannot be waited for, so the queue runs on for a moment to give a wrong follow-up
    // call the time to reach the server.
    main->pumpFor(200ms);
    EXPECT_TRUE(server.requests("report/export_result").empty());
    EXPECT_TRUE(server.requests("report/cleanup_result").empty());
}

TEST_F(ReportsInteractorWireTest, AReleasedInteractorStopsItsRunSilently)
{
    server.script("report/exec_report", {ScriptedReply::json(Json::parse(R"({"reportResult":{"msgsRendered":1}})"))});
    server.script("report/export_result", {ScriptedReply::text("%PDF-1.4")});
    interactor->executeReport(request());
    // Gives up the fixture's reference while the first call is under way. That request still
    // arrives at the server, but its reply must not keep the run going.
    interactor.reset();
    ASSERT_TRUE(server.waitForRequests("report/exec_report", 1, 10s));
    main->pumpFor(300ms);
    // The output is still held by the fixture, so a late call would be recorded here. Both empty
    // lists show that the run ended without success or failure being reported.
    EXPECT_TRUE(output->exported.empty());
    EXPECT_TRUE(output->failures.empty());
    EXPECT_TRUE(server.requests("report/export_result").empty());
}

} // namespace
} // namespace fleet
