#include "Platform/CurlHttpClient.hpp"

#include "server/TestCertificate.hpp"
#include "server/TestServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <malloc.h>

// Defined when the program links the address sanitizer's runtime, which then allocates for
// every file, checked or not (a build may check only the libraries under test).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

using namespace fleet;
using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

// Waits for the one completion of a call and keeps its result and thread.
class Outcome {
public:
    std::function<void(HttpResult)> handler()
    {
        return [this](HttpResult result) {
            std::lock_guard lock(mutex_);
            ++count_;
            if (!result_)
                result_ = std::move(result);
            thread_ = std::this_thread::get_id();
            done_.notify_all();
        };
    }

    const HttpResult& wait(std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, timeout, [this] { return result_.has_value(); }))
            throw std::runtime_error("the call did not complete in time");
        return *result_;
    }

    int count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::thread::id thread() const
    {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::optional<HttpResult> result_;
    std::thread::id thread_;
    int count_ = 0;
};

HttpRequest get(const std::string& url, std::size_t maxBytes = 32 * 1024 * 1024)
{
    HttpRequest request;
    request.url = url;
    request.maxResponseBytes = maxBytes;
    return request;
}

HttpErrorKind kindOf(const HttpResult& result)
{
    return result.isSuccess() ? HttpErrorKind::other : result.error().kind;
}

// The bytes the allocator has handed out and not had back. The resident size would count the
// sanitizers' shadow and their quarantine of freed blocks as well, so that one bound could not
// mean the same in both builds.
std::size_t heapInUse()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The most the heap held above its level at the start, sampled every millisecond while it lives.
class HeapGrowth {
public:
    HeapGrowth()
        : start_(heapInUse()), sampler_([this] {
              while (!stop_) {
                  const std::size_t now = heapInUse();
                  if (now > peak_)
                      peak_ = now;
                  std::this_thread::sleep_for(1ms);
              }
          })
    {
    }
    ~HeapGrowth() { stopSampling(); }
    std::size_t stopSampling()
    {
        stop_ = true;
        if (sampler_.joinable())
            sampler_.join();
        return peak_ > start_ ? peak_ - start_ : 0;
    }

private:
    const std::size_t start_;
    std::atomic<std::size_t> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

} // namespace

class CurlHttpClientTest : public ::testing::Test {
protected:
    TestServer server;
    CurlHttpClient client;
};

TEST_F(CurlHttpClientTest, SendsFormAndMultipartBodiesAndReadsTheReply)
{
    server.script("/echo", {ScriptedReply::json({{"ok", true}})});
    HttpRequest form = get(server.baseUrl() + "/echo?a=1");
    form.method = "POST";
    form.body = "params=%7B%7D";
    form.headers = {{"X-Probe", "one\r\nX-Injected: two"}};
    Outcome formOutcome;
    client.send(form, formOutcome.handler());
    const auto& reply = formOutcome.wait();
    ASSERT_TRUE(reply.isSuccess()) << reply.error().message;
    EXPECT_EQ(reply.value().status, 200);
    EXPECT_EQ(nlohmann::json::parse(reply.value().body), (nlohmann::json{{"ok", true}}));
    EXPECT_EQ(reply.value().header("content-TYPE"), "application/json");
    EXPECT_NE(formOutcome.thread(), std::this_thread::get_id());

    HttpRequest multipart = get(server.baseUrl() + "/echo");
    multipart.method = "POST";
    multipart.multipart = {{"params", "{\"a\":1}", std::nullopt, std::nullopt},
                           {"file", std::string("x\0y", 3), "na\"me\r\n.txt", "application/octet-stream"}};
    Outcome multipartOutcome;
    client.send(multipart, multipartOutcome.handler());
    ASSERT_TRUE(multipartOutcome.wait().isSuccess());

    const auto requests = server.requests("/echo");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rawBody, "params=%7B%7D");
    EXPECT_EQ(requests[0].rawQuery, "a=1");
    EXPECT_EQ(requests[0].header("X-Probe"), "oneX-Injected: two");
    EXPECT_EQ(requests[0].header("X-Injected"), "");
    ASSERT_EQ(requests[1].parts.size(), 2u);
    EXPECT_EQ(requests[1].parts[0].name, "params");
    EXPECT_EQ(requests[1].parts[0].body, "{\"a\":1}");
    EXPECT_EQ(requests[1].parts[0].headers.count("content-type"), 0u);
    // Quotes in a file name are percent-encoded as browsers do, line breaks dropped.
    EXPECT_EQ(requests[1].parts[1].filename, "na%22me.txt");
    EXPECT_EQ(requests[1].parts[1].body, std::string("x\0y", 3));
    EXPECT_EQ(requests[1].header("Content-Length"), std::to_string(requests[1].rawBody.size()));
}

TEST_F(CurlHttpClientTest, ConnectionsAreReused)
{
    server.setFallback([](const RecordedRequest&) { return ScriptedReply::json({}); });
    for (int i = 0; i < 4; ++i) {
        Outcome outcome;
        client.send(get(server.baseUrl() + "/again"), outcome.handler());
        ASSERT_TRUE(outcome.wait().isSuccess());
    }
    const auto requests = server.requests("/again");
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests)
        EXPECT_EQ(request.remotePort, requests[0].remotePort);
}

// Every kind of oversized reply fails with `tooLarge` once it goes over the limit, however
// the server sends it.
TEST_F(CurlHttpClientTest, RepliesOverTheLimitFailWithTooLarge)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::size_t limit;
        HttpErrorKind expected;
    };
    const std::vector<Case> cases = {
        {"a declared gibibyte", ScriptedReply::generated(1ull << 30, false), 1 << 20, HttpErrorKind::tooLarge},
        {"a chunked body over the limit", ScriptedReply::generated(3 << 20, true), 1 << 20, HttpErrorKind::tooLarge},
        {"an endless chunked reply", ScriptedReply::endlessChunks(), 1 << 20, HttpErrorKind::tooLarge},
        // 64 MiB of zeros in about 64 KiB of gzip.
        {"a gzip bomb", ScriptedReply::gzipBomb(64 << 20), 1 << 20, HttpErrorKind::tooLarge},
        {"a body at the limit", ScriptedReply::generated(1 << 20, true), 1 << 20, HttpErrorKind::other},
    };
    for (const auto& c : cases) {
        server.script("/big", {c.reply});
        Outcome outcome;
        const auto start = std::chrono::steady_clock::now();
        client.send(get(server.baseUrl() + "/big", c.limit), outcome.handler());
        const auto& result = outcome.wait();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
        if (c.expected == HttpErrorKind::other) {
            ASSERT_TRUE(result.isSuccess()) << c.name;
            EXPECT_EQ(result.value().body.size(), c.limit);
            continue;
        }
        EXPECT_EQ(kindOf(result), c.expected) << c.name;
        EXPECT_NE(result.error().message.find("larger than the allowed 1.0 MiB"), std::string::npos)
            << result.error().message;
    }
    // A small compressed body arrives decoded.
    server.script("/big", {ScriptedReply::gzipBomb(1000)});
    Outcome small;
    client.send(get(server.baseUrl() + "/big", 1 << 20), small.handler());
    ASSERT_TRUE(small.wait().isSuccess());
    EXPECT_EQ(small.wait().value().body, std::string(1000, '\0'));
}

TEST_F(CurlHttpClientTest, AGibibyteIsCutOffAtTheLimitWithoutItsMemory)
{
    server.script("/huge", {ScriptedReply::generated(1ull << 30, true)});
    HeapGrowth growth;
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    client.send(get(server.baseUrl() + "/huge", 4 << 20), outcome.handler());
    EXPECT_EQ(kindOf(outcome.wait()), HttpErrorKind::tooLarge);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // The body is kept while it grows up to the limit, no more.
    EXPECT_LT(growth.stopSampling(), 32u << 20);
    EXPECT_EQ(HttpRequest().maxResponseBytes, 32u << 20) << "the default limit";
}

// Six calls hold every connection to the host; the calls behind them fail at their own
// deadline, counted from when they were asked, and say that they waited for a connection.
TEST_F(CurlHttpClientTest, ADeadlineRunsWhileTheCallWaitsForAConnection)
{
    server.script("/stalled", {ScriptedReply::stalled()});
    server.script("/quick", {ScriptedReply::json({})});
    std::vector<Outcome> stalled(6);
    for (auto& outcome : stalled) {
        auto request = get(server.baseUrl() + "/stalled");
        request.timeout = 30s;
        client.send(request, outcome.handler());
    }
    ASSERT_TRUE(server.waitForRequests(6, 5s));
    std::vector<Outcome> behind(2);
    const auto start = std::chrono::steady_clock::now();
    for (auto& outcome : behind) {
        auto request = get(server.baseUrl() + "/quick");
        request.timeout = 700ms;
        client.send(request, outcome.handler());
    }
    for (auto& outcome : behind) {
        const auto& result = outcome.wait();
        EXPECT_EQ(kindOf(result), HttpErrorKind::timedOut);
        EXPECT_NE(result.error().message.find("waiting for a free connection"), std::string::npos)
            << result.error().message;
    }
    // At their own deadline, not after the 30 s of the calls ahead of them, however late a
    // loaded machine lets the deadline's turn come.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 650ms);
    EXPECT_LT(took, 10s);

    // A stalled call itself says that the server did not answer. Its deadline leaves a loaded
    // machine time to connect first (a deadline passed before that says so instead).
    auto request = get(server.baseUrl() + "/stalled");
    request.timeout = 3s;
    CurlHttpClient other;
    Outcome waiting;
    other.send(request, waiting.handler());
    EXPECT_EQ(kindOf(waiting.wait()), HttpErrorKind::timedOut);
    EXPECT_NE(waiting.wait().error().message.find("waiting for the server's reply"), std::string::npos)
        << waiting.wait().error().message;
    server.releaseStalled();
    for (auto& outcome : stalled)
        EXPECT_TRUE(outcome.wait().isSuccess());
}

TEST_F(CurlHttpClientTest, CancelledCallsCompleteOnceWithCancelled)
{
    server.script("/stalled", {ScriptedReply::stalled()});
    Outcome outcome;
    HttpCall call = client.send(get(server.baseUrl() + "/stalled"), outcome.handler());
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    call.cancel();
    call.cancel();
    EXPECT_EQ(kindOf(outcome.wait()), HttpErrorKind::cancelled);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(outcome.count(), 1);
    server.releaseStalled();
}

TEST(CurlHttpClientShutdown, OpenCallsCompleteWithCancelledAndLateCallsToo)
{
    TestServer server;
    server.script("/stalled", {ScriptedReply::stalled()});
    std::vector<Outcome> outcomes(3);
    Outcome late;
    {
        CurlHttpClient client;
        for (auto& outcome : outcomes)
            client.send(get(server.baseUrl() + "/stalled"), outcome.handler());
        ASSERT_TRUE(server.waitForRequests(3, 5s));
        // A completion that sends again while the client shuts down.
        client.send(get("http://127.0.0.1:1/"),
                    [&client, &late](HttpResult) { client.send(get("http://127.0.0.1:1/"), late.handler()); });
    }
    for (auto& outcome : outcomes) {
        EXPECT_EQ(kindOf(outcome.wait(0s)), HttpErrorKind::cancelled);
        EXPECT_EQ(outcome.count(), 1);
    }
    EXPECT_EQ(late.count(), 1);
    server.releaseStalled();
}

TEST_F(CurlHttpClientTest, BadAddressesAndDeadServersFailWithTheirKind)
{
    std::string closed;
    {
        TestServer gone;
        closed = gone.baseUrl();
    }
    const std::vector<std::pair<std::string, HttpErrorKind>> cases = {
        {"file:///etc/hostname", HttpErrorKind::invalidRequest},
        {"ftp://127.0.0.1/x", HttpErrorKind::invalidRequest},
        {"not a url", HttpErrorKind::invalidRequest},
        {closed + "/x", HttpErrorKind::cannotConnect},
    };
    for (const auto& [url, kind] : cases) {
        Outcome outcome;
        client.send(get(url), outcome.handler());
        EXPECT_EQ(kindOf(outcome.wait()), kind) << url;
        EXPECT_NE(outcome.thread(), std::this_thread::get_id());
        EXPECT_FALSE(outcome.wait().error().message.empty());
    }
}

class CurlHttpsTest : public ::testing::Test {
protected:
    TestCertificate certificate;
    TestServer secure{TestServerOptions{certificate.certificateFile().string(), certificate.keyFile().string()}};
    TestServer plain;
    CurlHttpClient client{CurlHttpClientConfig{.caFile = certificate.caFile()}};
};

TEST_F(CurlHttpsTest, TheServerIsVerifiedAgainstTheTrustedAuthorityOnly)
{
    secure.script("/hello", {ScriptedReply::json({{"tls", 1}})});
    Outcome trusted;
    client.send(get(secure.baseUrl() + "/hello"), trusted.handler());
    ASSERT_TRUE(trusted.wait().isSuccess()) << trusted.wait().error().message;
    EXPECT_EQ(trusted.wait().value().status, 200);

    // Without the test authority the certificate is unknown.
    CurlHttpClient strict;
    Outcome unknown;
    strict.send(get(secure.baseUrl() + "/hello"), unknown.handler());
    EXPECT_EQ(kindOf(unknown.wait()), HttpErrorKind::tls);
    EXPECT_TRUE(secure.requests("/hello").size() == 1u);
}

TEST_F(CurlHttpsTest, RedirectsAreFollowedButNeverFromHttpsToHttp)
{
    plain.script("/target", {ScriptedReply::json({{"at", "plain"}})});
    secure.script("/target", {ScriptedReply::json({{"at", "secure"}})});
    secure.script("/to-plain", {ScriptedReply::redirect(plain.baseUrl() + "/target")});
    secure.script("/to-secure", {ScriptedReply::redirect("/target", 301)});
    plain.script("/up", {ScriptedReply::redirect(secure.baseUrl() + "/to-plain", 307)});
    plain.script("/see-other", {ScriptedReply::redirect("/target", 303)});
    plain.script("/loop", {ScriptedReply::redirect("/loop")});
    plain.script("/elsewhere", {ScriptedReply::redirect("file:///etc/passwd")});

    struct Case {
        std::string url;
        std::string method;
        std::optional<std::string> arrivedAt; // none: refused
    };
    const std::vector<Case> cases = {
        {secure.baseUrl() + "/to-secure", "GET", "secure"},
        {plain.baseUrl() + "/see-other", "POST", "plain"},
        {secure.baseUrl() + "/to-plain", "GET", std::nullopt},
        {plain.baseUrl() + "/up", "POST", std::nullopt}, // http, then https, then back to http
        {plain.baseUrl() + "/loop", "GET", std::nullopt},
        {plain.baseUrl() + "/elsewhere", "GET", std::nullopt},
    };
    for (const auto& c : cases) {
        auto request = get(c.url);
        request.method = c.method;
        Outcome outcome;
        client.send(request, outcome.handler());
        const auto& result = outcome.wait();
        if (c.arrivedAt) {
            ASSERT_TRUE(result.isSuccess()) << c.url << ": " << result.error().message;
            EXPECT_EQ(nlohmann::json::parse(result.value().body)["at"], *c.arrivedAt) << c.url;
        } else {
            EXPECT_EQ(kindOf(result), HttpErrorKind::redirectRefused) << c.url;
        }
    }
    EXPECT_TRUE(plain.requests("/target").size() == 1u) << "only the 303 reaches the plain target";
    EXPECT_EQ(plain.requests("/target").at(0).method, "GET");
    EXPECT_EQ(plain.requests("/loop").size(), 6u);

    // Not following, the redirect itself is the reply.
    auto request = get(secure.baseUrl() + "/to-plain");
    request.followRedirects = false;
    Outcome outcome;
    client.send(request, outcome.handler());
    ASSERT_TRUE(outcome.wait().isSuccess());
    EXPECT_EQ(outcome.wait().value().status, 302);
    EXPECT_EQ(outcome.wait().value().header("Location"), plain.baseUrl() + "/target");
}

namespace {

std::set<int> connectionsOf(const std::vector<RecordedRequest>& requests)
{
    std::set<int> ports;
    for (const auto& request : requests)
        ports.insert(request.remotePort);
    return ports;
}

} // namespace

// Over https one connection, and so one handshake, serves call after call, GETs and POSTs
// alike. A new connection (to another server here) verifies against the authorities already
// read: the file is not read again, so one that is gone by then does not matter.
TEST_F(CurlHttpsTest, OneConnectionServesManyCallsAndTheAuthoritiesAreReadOnce)
{
    const auto trusted = certificate.caFile().parent_path() / "trusted-copy.pem";
    std::filesystem::copy_file(certificate.caFile(), trusted);
    CurlHttpClient reusing{CurlHttpClientConfig{.caFile = trusted}};
    secure.setFallback([](const RecordedRequest&) { return ScriptedReply::json({{"ok", true}}); });
    for (int i = 0; i < 8; ++i) {
        auto request = get(secure.baseUrl() + "/again");
        if (i % 2) {
            request.method = "POST";
            request.body = "params=%7B%7D";
        }
        Outcome outcome;
        reusing.send(request, outcome.handler());
        ASSERT_TRUE(outcome.wait().isSuccess()) << outcome.wait().error().message;
    }
    const auto requests = secure.requests("/again");
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(connectionsOf(requests).size(), 1u);

    std::filesystem::remove(trusted);
    TestServer other{TestServerOptions{certificate.certificateFile().string(), certificate.keyFile().string()}};
    other.script("/hello", {ScriptedReply::json({{"tls", 2}})});
    Outcome second;
    reusing.send(get(other.baseUrl() + "/hello"), second.handler());
    ASSERT_TRUE(second.wait().isSuccess()) << second.wait().error().message;
    EXPECT_EQ(second.wait().value().status, 200);
}

// A server closes a connection left idle (the test server after a second, a real one after
// its keep-alive time): the next call, a GET or a POST as the poll is, connects again and
// succeeds; the caller never sees the closed connection.
TEST_F(CurlHttpsTest, ACallAfterTheServerClosedAnIdleConnectionConnectsAgain)
{
    secure.setFallback([](const RecordedRequest&) { return ScriptedReply::json({{"ok", true}}); });
    for (const std::string method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        secure.clear();
        for (int i = 0; i < 2; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(1600ms); // past the server's keep-alive time
            auto request = get(secure.baseUrl() + "/idle");
            request.method = method;
            if (method == "POST")
                request.body = "params=%7B%7D";
            Outcome outcome;
            client.send(request, outcome.handler());
            ASSERT_TRUE(outcome.wait().isSuccess()) << outcome.wait().error().message;
            EXPECT_EQ(outcome.wait().value().status, 200);
        }
        const auto requests = secure.requests("/idle");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(connectionsOf(requests).size(), 2u) << "the server closed the first connection";
    }
}

// A server (or a proxy before it) takes a call in and closes the connection without a byte of
// a reply. libcurl sends a call once more, unasked, when the reused connection it went out on
// dies before any reply: right for a read, a second write for a call that changes something.
// A call sent at most once goes out on a connection of its own, so its loss is the caller's
// failure; any other call goes again and gets the second try's reply.
TEST_F(CurlHttpsTest, ACallSentAtMostOnceFailsWhenItsConnectionDiesWhereAReadGoesAgain)
{
    for (TestServer* server : {&plain, &secure}) {
        for (const bool atMostOnce : {false, true}) {
            SCOPED_TRACE(server->baseUrl() + (atMostOnce ? " at most once" : " a read"));
            server->clear();
            server->script("/warm", {ScriptedReply::json({})});
            server->script("/change", {ScriptedReply::droppedAfterRead(), ScriptedReply::json({{"done", 1}})});
            // An earlier call leaves its connection open for the next one, as the poll does.
            Outcome warm;
            client.send(get(server->baseUrl() + "/warm"), warm.handler());
            ASSERT_TRUE(warm.wait().isSuccess());

            auto request = get(server->baseUrl() + "/change");
            request.method = "POST";
            request.body = "params=%7B%7D";
            request.atMostOnce = atMostOnce;
            Outcome outcome;
            client.send(request, outcome.handler());
            const auto& result = outcome.wait();
            const auto arrived = server->requests("/change");
            if (atMostOnce) {
                EXPECT_EQ(arrived.size(), 1u);
                EXPECT_EQ(kindOf(result), HttpErrorKind::connectionLost);
                ASSERT_EQ(server->requests("/warm").size(), 1u);
                EXPECT_NE(arrived.front().remotePort, server->requests("/warm").front().remotePort)
                    << "on a connection of its own";
            } else {
                EXPECT_EQ(arrived.size(), 2u);
                ASSERT_TRUE(result.isSuccess());
                EXPECT_EQ(result.value().body, R"({"done":1})");
            }
            EXPECT_EQ(outcome.count(), 1);
        }
    }
}
