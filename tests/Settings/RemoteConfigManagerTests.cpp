/*
 * Checks how two switches are read from a small JSON document fetched over https. A
 * RemoteConfigManager fetches at most once: the first call to fetchConfig starts the request and
 * is answered when it ends, and later calls get the current values before they return. The fixture
 * runs a local server with its own certificate and gives the client the matching authority file.
 * Tests script the replies first, then create a manager, and count the server's requests to show
 * that nothing was fetched twice.
 */
#include "Platform/CurlHttpClient.hpp"
#include "Settings/RemoteConfigManager.hpp"
#include "server/TestCertificate.hpp"
#include "server/TestServer.hpp"

#include <gtest/gtest.h>

#include <future>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// The remote document served over https by the loopback server, to a client that trusts it.
class RemoteConfigTest : public ::testing::Test {
protected:
    RemoteConfigTest()
        : server(TestServerOptions{certificate.certificateFile().string(), certificate.keyFile().string()}),
          http(std::make_shared<CurlHttpClient>(CurlHttpClientConfig{.caFile = certificate.caFile()}))
    {
    }

    std::shared_ptr<RemoteConfigManager> manager(const std::string& url)
    {
        // A new manager has fetched nothing yet, so it behaves like a fresh start of the program.
        return std::make_shared<RemoteConfigManager>(http, url);
    }
    std::string address() const { return server.baseUrl() + "/remote-config.json"; }

    // Fetches and waits for the answer.
    static RemoteConfig fetched(RemoteConfigManager& manager)
    {
        // The callback refers to this local promise, which has to outlive the answer; the wait
        // below sees to that. Taking the future after the call is fine, because the promise keeps
        // a value that was set earlier.
        std::promise<RemoteConfig> answer;
        manager.fetchConfig([&](const RemoteConfig& config) { answer.set_value(config); });
        auto future = answer.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return future.get();
    }
    // Whether a call is answered before it returns.
    static std::optional<RemoteConfig> answeredAtOnce(RemoteConfigManager& manager)
    {
        // Stays empty if the callback has not run by the time fetchConfig returns. Use this only
        // where an immediate answer is due, because the callback writes to this local variable.
        std::optional<RemoteConfig> answer;
        manager.fetchConfig([&](const RemoteConfig& config) { answer = config; });
        return answer;
    }

    // Members are built in the order of declaration. The server needs the certificate's files and
    // the client its authority file, so the certificate has to come first.
    TestCertificate certificate;
    TestServer server;
    std::shared_ptr<CurlHttpClient> http;
};

} // namespace

TEST_F(RemoteConfigTest, TheFirstCallFetchesTheDocumentAndLaterOnesAreAnsweredWithItAtOnce)
{
    server.script("/remote-config.json", {ScriptedReply::json({{"is_need_to_show_survey", true}, {"other", 1}})});
    auto remote = manager(address());
    EXPECT_EQ(fetched(*remote), (RemoteConfig{true, false})) << "a missing key is false";
    EXPECT_EQ(answeredAtOnce(*remote), (RemoteConfig{true, false}));
    EXPECT_EQ(remote->config(), (RemoteConfig{true, false}));
    // Both calls together made one request, so the second answer came from memory.
    EXPECT_EQ(server.requests("/remote-config.json").size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
}

TEST_F(RemoteConfigTest, AFailedFirstFetchLeavesBothSwitchesOffUntilTheNextStart)
{
    // Collects the log in memory so that the failures can be counted at the end. The default
    // logger belongs to the whole process, which is why the previous one is kept and put back
    // below.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("remote-config-test", sink));
    spdlog::set_level(spdlog::level::debug);
    struct Case {
        const char* name;
        ScriptedReply reply;
    };
    // The first reply would switch the survey on if its status were ignored; with 500 the body
    // must not count. The others fail later or earlier: at parsing, at the type of the document,
    // or before a reply arrives.
    const Case cases[] = {
        {"an error status", ScriptedReply::json({{"is_need_to_show_survey", true}}, 500)},
        {"no JSON", ScriptedReply::text("<html>")},
        {"no object", ScriptedReply::json(Json::array({true, true}))},
        {"a dropped connection", ScriptedReply::dropped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        // The second reply is bait: if the manager tried again after the failure, it would find
        // the survey switched on and the checks below would fail.
        server.script("/remote-config.json", {c.reply, ScriptedReply::json({{"is_need_to_show_survey", true}})});
        auto remote = manager(address());
        EXPECT_EQ(fetched(*remote), RemoteConfig{});
        EXPECT_EQ(answeredAtOnce(*remote), RemoteConfig{}) << "no second fetch";
        EXPECT_EQ(server.requests("/remote-config.json").size(), 1u);
    }
    // No address, or one that is not https: the same, without a request.
    for (const std::string& url : {std::string(), "http://127.0.0.1:" + std::to_string(server.port()) + "/x"}) {
        server.clear();
        auto remote = manager(url);
        // Even the first call is answered before it returns, since there is no request to wait
        // for.
        EXPECT_EQ(answeredAtOnce(*remote), RemoteConfig{});
        EXPECT_EQ(answeredAtOnce(*remote), RemoteConfig{});
        EXPECT_TRUE(server.requests().empty());
    }
    const auto lines = sink->last_formatted();
    spdlog::set_default_logger(previous);
    // Four failing replies and two unusable addresses make at least six log lines, so a refused
    // address is logged like a failed fetch.
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Fetching the remote configuration failed") != std::string::npos;
                            }),
              6);
}

TEST_F(RemoteConfigTest, ACallWhileTheFirstFetchRunsIsAnsweredAtOnceWithTheDefaults)
{
    auto slow =
        ScriptedReply::json({{"is_need_to_show_survey", "true"}, {"is_need_to_show_cameras_visibility_settings", 1}});
    // Keeps the first request open long enough for the second call to arrive while it is still
    // running.
    slow.delay = std::chrono::milliseconds(400);
    server.script("/remote-config.json", {slow});
    auto remote = manager(address());
    std::promise<RemoteConfig> first;
    remote->fetchConfig([&](const RemoteConfig& config) { first.set_value(config); });
    // The second caller gets the defaults and does not hear the result later. The first caller
    // still gets the fetched values.
    EXPECT_EQ(answeredAtOnce(*remote), RemoteConfig{});
    // The text "true" and the number 1 both count as true, so both switches are on.
    EXPECT_EQ(first.get_future().get(), (RemoteConfig{true, true}));
    EXPECT_EQ(answeredAtOnce(*remote), (RemoteConfig{true, true}));
}

TEST(RemoteConfig, ValuesThatAreNoBooleanReadAsFalse)
{
    // Each text is pasted into the document as raw JSON, so "1" is a number and "\"1\"" is a
    // string. Apart from true itself, just the number 1 and the strings "true" and "1" switch on
    // here; 2 and "yes" do not.
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"1", true},  {"\"true\"", true}, {"\"1\"", true}, {"false", false},
        {"0", false},   {"2", false}, {"\"yes\"", false}, {"null", false}, {"{}", false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RemoteConfig::fromJson(Json::parse(std::string(R"({"is_need_to_show_survey": )") + value + "}"))
                      .needToShowSurvey,
                  expected)
            << value;
}
