#include "../Session/SignInFixture.hpp"

#include "Platform/CurlHttpClient.hpp"
#include "Platform/SerialQueue.hpp"
#include "Settings/CloudStoreService.hpp"
#include "server/TestCertificate.hpp"

#include <sys/stat.h>

#include <fstream>
#include <future>

using namespace fleet;
using namespace fleet::test;

namespace {

constexpr double blockOf1604 = 1583020800; // 2020-03-01 00:00:00 GMT

// The documents of the outbox file, by their paths.
std::map<std::vector<std::string>, Json> outboxDocuments(const std::filesystem::path& file)
{
    std::map<std::vector<std::string>, Json> documents;
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        const auto record = json::parse(line);
        if (!record)
            continue;
        const auto path = json::read(*record, "path", [](const Json& v) { return json::list(v, json::text); });
        if (path)
            documents[*path] = (*record)["data"];
    }
    return documents;
}

ServerVersionReport report(const std::string& server, const std::string& user, bool block, double serverTime)
{
    return ServerVersionReport::make(server, user, serverTime, blockOf1604, blockOf1604 - 10 * 86400, "2.0.50",
                                     "local_1604", block, 0);
}

// The outbox of a build without an endpoint, in a folder of the test's own.
class CloudOutboxTest : public ::testing::Test {
protected:
    CloudOutboxTest()
        : file(folder.path / LocalCloudDocumentOutbox::fileName), queue(std::make_shared<SerialQueue>("outbox")),
          service(std::make_shared<LocalCloudDocumentOutbox>(file, queue))
    {
    }
    std::map<std::vector<std::string>, Json> documents()
    {
        queue->sync([] {});
        return outboxDocuments(file);
    }
    bool exists(std::vector<std::string> segments)
    {
        std::promise<bool> answer;
        const auto subcollection = segments.size() > 2 ? std::optional(segments[2]) : std::nullopt;
        const auto subdocument = segments.size() > 3 ? std::optional(segments[3]) : std::nullopt;
        service.documentExists(segments[0], segments[1], subcollection, subdocument,
                               [&](bool found) { answer.set_value(found); });
        return answer.get_future().get();
    }

    SessionFolder folder;
    std::filesystem::path file;
    std::shared_ptr<SerialQueue> queue;
    CloudStoreService service;
};

} // namespace

TEST(CloudStoreService, TheReportCollectionIsTheAddressWithoutSchemesOrDoubledSlashes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://host:8080", "*host:8080"},
        {"http://fleet.example//web/path", "*fleet.exampleweb/path"},
        {"https://fleet.example/web", "*fleet.example/web"},
        {"fleet.example", "*fleet.example"},
        {"https://a//b//c", "*abc"},
    };
    for (const auto& [server, expected] : cases)
        EXPECT_EQ(CloudStoreService::reportCollectionName(server), expected) << server;
}

TEST(CloudStoreService, AReportWithoutADateTakesTheCurrentOneAndSaysWhyInTheUsualWords)
{
    const auto blocked = ServerVersionReport::make("https://own.example", "anna", blockOf1604, std::nullopt,
                                                   std::nullopt, "2.0.50", "", true, blockOf1604 + 60);
    EXPECT_EQ(blocked.blockDate, blockOf1604 + 60);
    EXPECT_EQ(blocked.alertDate, blockOf1604 + 60);
    EXPECT_EQ(blocked.reason, "Now (2020-03-01 00:00:00 +0000) is greater than start date (2020-03-01 00:01:00 "
                              "+0000) unsupported local version.");
    const auto warned = report("https://own.example", "anna", false, blockOf1604 - 1);
    EXPECT_EQ(warned.reason, "Now (2020-02-29 23:59:59 +0000) is greater than start date (2020-02-20 00:00:00 "
                             "+0000) unsupported soon local version.");
    EXPECT_EQ(CloudStoreService::reportData(blocked), (Json{{"block",
                                                             {{"server_time", "2020-03-01T00:00:00Z"},
                                                              {"block_date", "2020-03-01T00:01:00Z"},
                                                              {"alert_date", "2020-03-01T00:01:00Z"},
                                                              {"wsdk_version", "2.0.50"},
                                                              {"local_version", ""},
                                                              {"reason", blocked.reason}}}}));
}

TEST_F(CloudOutboxTest, OneDocumentPerAccountMergesItsReportsAndNamesCannotMoveAWrite)
{
    service.reportServerVersionState(report("https://own.example", "anna", true, blockOf1604));
    service.reportServerVersionState(report("https://own.example", "anna", true, blockOf1604 + 3600));
    auto stored = documents();
    ASSERT_EQ(stored.size(), 1u);
    const std::vector<std::string> anna{"*own.example", "anna"};
    EXPECT_EQ(stored[anna]["block"]["server_time"], "2020-03-01T01:00:00Z") << "the later values";

    // The warning joins the same document; a user name with "/" and ".." is one document of
    // its own, named by it.
    service.reportServerVersionState(report("https://own.example", "anna", false, blockOf1604 - 1));
    service.reportServerVersionState(report("https://own.example", "a/../b", true, blockOf1604));
    stored = documents();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[anna]["block"]["server_time"], "2020-03-01T01:00:00Z");
    EXPECT_EQ(stored[anna]["alert"]["server_time"], "2020-02-29T23:59:59Z");
    EXPECT_TRUE(stored.count({"*own.example", "a/../b"}));

    EXPECT_TRUE(exists(anna));
    EXPECT_TRUE(exists({"*own.example", "a/../b"}));
    EXPECT_FALSE(exists({"*own.example", "a"}));
    EXPECT_FALSE(exists({"Feedback", "2020-Mar", "01-Mar", "anna"}));

    // A document without merging replaces what was there; a line the outbox cannot read stays.
    std::ofstream(file, std::ios::app) << "not json\n";
    service.setData({{"text", "hello"}}, "Feedback", "2020-Mar", "01-Mar", "anna", false);
    service.setData({{"platform", "Linux"}}, "Feedback", "2020-Mar", "01-Mar", "anna", false);
    stored = documents();
    EXPECT_EQ((stored[{"Feedback", "2020-Mar", "01-Mar", "anna"}]), (Json{{"platform", "Linux"}}));
    std::ifstream text(file);
    const std::string all{std::istreambuf_iterator<char>(text), {}};
    EXPECT_NE(all.find("not json\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(CloudHttpDocumentStore, EachSegmentIsEncodedSoThatNoNameLeavesItsPlace)
{
    TestCertificate certificate;
    TestServer server(TestServerOptions{certificate.certificateFile().string(), certificate.keyFile().string()});
    server.setFallback([](const RecordedRequest& request) {
        return request.method == "GET" && request.rawPath.find("anna") != std::string::npos
                   ? ScriptedReply::json(Json::object())
                   : ScriptedReply::text("missing", request.method == "GET" ? 404 : 200);
    });
    auto http = std::make_shared<CurlHttpClient>(CurlHttpClientConfig{.caFile = certificate.caFile()});
    CloudStoreService service(std::make_shared<HttpCloudDocumentStore>(http, server.baseUrl() + "/documents/"));

    service.reportServerVersionState(report("https://own.example:8080", "a/../b", true, blockOf1604));
    service.setData({{"text", "x"}}, "Feedback", "2020-Mar", "01-Mar", "..", true);
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(10)));
    std::promise<bool> held, other;
    service.documentExists("*own.example", "anna", std::nullopt, std::nullopt,
                           [&](bool found) { held.set_value(found); });
    service.documentExists("*own.example", "bob", std::nullopt, std::nullopt,
                           [&](bool found) { other.set_value(found); });
    EXPECT_TRUE(held.get_future().get());
    EXPECT_FALSE(other.get_future().get());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    std::set<std::string> writes;
    for (const auto& request : requests)
        if (request.method == "POST")
            writes.insert(request.rawPath);
    EXPECT_EQ(writes, (std::set<std::string>{"/documents/%2Aown%2Eexample%3A8080/a%2F%2E%2E%2Fb",
                                             "/documents/Feedback/2020-Mar/01-Mar/%2E%2E"}));
    for (const auto& request : requests)
        if (request.method == "POST" && request.rawPath.find("Feedback") == std::string::npos) {
            const auto body = Json::parse(request.rawBody);
            EXPECT_EQ(body["merge"], true);
            EXPECT_EQ(body["data"]["block"]["wsdk_version"], "2.0.50");
            EXPECT_EQ(request.header("Authorization"), "") << "no account of the build";
        }
}

namespace {

// An on-premise sign-in whose server is refused, reporting to a real cloud store's outbox.
class CloudReportSignInTest : public SignInFixture {
protected:
    CloudReportSignInTest() : SignInFixture({{"is_local", true}})
    {
        LoginServices services{*session, *config, *keychain, *logout, factory, *defaults, monitoring, store};
        services.features = &features;
        services.appName = LoginManager::appName(bundleIdentifier, "12.4", "4.5.1");
        login = LoginManager::make(std::move(services));
    }
    ~CloudReportSignInTest() override { login.reset(); }

    void serveTime(double serverTime)
    {
        auto answer = reply("gate-eid");
        answer["wsdk_version"] = "2.0.50";
        answer["tm"] = serverTime;
        server.script("token/login", {ScriptedReply::json(answer)});
    }

    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("outbox");
    std::filesystem::path file = tempFolder.path / LocalCloudDocumentOutbox::fileName;
    CloudStoreService store{std::make_shared<LocalCloudDocumentOutbox>(file, queue)};
};

} // namespace

TEST_F(CloudReportSignInTest, ARefusedServerIsReportedUnderTheAccountsName)
{
    keychain->save(anna);
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::object(), Json::object()}))});
    serveTime(blockOf1604);
    ASSERT_TRUE(signIn(anna));
    queue->sync([] {});
    auto stored = outboxDocuments(file);
    ASSERT_EQ(stored.size(), 1u);
    const Json& block = stored[{"*own.example", "anna"}]["block"];
    EXPECT_EQ(block["reason"], "Now (2020-03-01 00:00:00 +0000) is greater than start date (2020-03-01 00:00:00 "
                               "+0000) unsupported local version.");
    EXPECT_EQ(block["server_time"], "2020-03-01T00:00:00Z");
    EXPECT_EQ(block["wsdk_version"], "2.0.50");
    EXPECT_EQ(block["local_version"], "") << "the family was derived, not named by the server";
}
