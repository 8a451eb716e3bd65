/*
 * Drives a TestServer over real HTTP with libcurl and checks both ends of each exchange: what the
 * client gets back and what the server recorded. Each test builds its own server, so scripts and
 * recorded requests never carry over between tests. A test first scripts replies under a call key,
 * then posts to an address whose svc or path gives that key. The post blocks until the transfer
 * ends, so the tests read the records afterwards without waiting.
 */
#include "server/TestServer.hpp"

#include <gtest/gtest.h>

#include <curl/curl.h>

using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

// The two results are independent: an HTTP 500 still has code CURLE_OK, while a connection that
// fails before any reply leaves status at 0.
struct CurlReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl may deliver one body in several pieces, hence the append. Returning anything but the
// full byte count would make it abort the transfer with a write error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A plain libcurl POST, as the app's transport will send it.
CurlReply post(const std::string& url, const std::string& body, curl_mime* (*mime)(CURL*) = nullptr)
{
    CurlReply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A server that hangs ends the transfer with a timeout error after ten seconds instead of
    // blocking the test run.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_mime* form = nullptr;
    if (mime) {
        form = mime(curl);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    } else {
        // libcurl keeps this pointer without copying the bytes, so body must live until the
        // transfer is done. The explicit size on the next line keeps it from measuring the text
        // with strlen.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The form must outlive the transfer that reads it. For a plain body form is still null, which
    // curl_mime_free accepts.
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return reply;
}

} // namespace

TEST(TestServer, RecordsTheWireFormOfAnAjaxCall)
{
    TestServer server;
    server.script("core/search_item", {ScriptedReply::json({{"item", {{"id", 5}}}})});
    // The escapes tell decoding apart from recording: sid=a%2Bb%2Fc must decode to a+b/c, while
    // rawQuery keeps the escapes. In the body, %20 becomes a space and %2B a plus.
    const auto reply = post(server.baseUrl() + "/tolvar/ajax.html?sid=a%2Bb%2Fc&svc=core%2Fsearch_item",
                            "params=%7B%22id%22%3A5%2C%22text%22%3A%22a%20b%2Bc%22%7D");
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(nlohmann::json::parse(reply.body)["item"]["id"], 5);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/tolvar/ajax.html");
    EXPECT_EQ(request.rawQuery, "sid=a%2Bb%2Fc&svc=core%2Fsearch_item");
    EXPECT_EQ(request.query.at("sid"), "a+b/c");
    EXPECT_EQ(request.svc(), "core/search_item");
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.params, (nlohmann::json{{"id", 5}, {"text", "a b+c"}}));
}

TEST(TestServer, ServesScriptedRepliesInOrderAndRepeatsTheLast)
{
    TestServer server;
    server.script("avl_evts", {ScriptedReply::json({{"tm", 1}}), ScriptedReply::text("oops", 500),
                               ScriptedReply::json({{"tm", 3}})});
    const std::string url = server.baseUrl() + "/avl_evts?sid=s1";
    EXPECT_EQ(post(url, "").body, R"({"tm":1})");
    auto second = post(url, "");
    EXPECT_EQ(second.status, 500);
    EXPECT_EQ(second.body, "oops");
    EXPECT_EQ(post(url, "").body, R"({"tm":3})");
    // The fourth post finds only three scripted replies, so the last is served again.
    EXPECT_EQ(post(url, "").body, R"({"tm":3})");
    EXPECT_EQ(server.requests("avl_evts").size(), 4u);

    auto unscripted = post(server.baseUrl() + "/tolvar/ajax.html?svc=core/logout", "params=%7B%7D");
    EXPECT_EQ(unscripted.status, 501);
}

TEST(TestServer, DelaysAndDropsReachTheClientAsTheyWould)
{
    TestServer server;
    ScriptedReply slow = ScriptedReply::json({{"ok", 1}});
    slow.delay = 150ms;
    server.script("slow", {slow});
    server.script("drop", {ScriptedReply::dropped()});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(post(server.baseUrl() + "/tolvar/ajax.html?svc=slow", "params=%7B%7D").body, R"({"ok":1})");
    // Only a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_NE(post(server.baseUrl() + "/tolvar/ajax.html?svc=drop", "params=%7B%7D").code, CURLE_OK);
}

TEST(TestServer, TakesLargeFormBodiesAndMultipartUploads)
{
    TestServer server;
    server.script("core/batch", {ScriptedReply::json(nlohmann::json::array())});
    const std::string big(20000, 'x');
    // %22 is an encoded quote, so params is a JSON string of 20000 characters in a body of 20013
    // bytes.
    EXPECT_EQ(post(server.baseUrl() + "/tolvar/ajax.html?svc=core%2Fbatch", "params=%22" + big + "%22").status, 200);
    EXPECT_EQ(server.requests().back().params, big);

    server.script("file/put", {ScriptedReply::json({{"ok", 1}})});
    auto reply = post(server.baseUrl() + "/tolvar/ajax.html?sid=s&svc=file%2Fput", "", [](CURL* curl) {
        curl_mime* mime = curl_mime_init(curl);
        curl_mimepart* params = curl_mime_addpart(mime);
        curl_mime_name(params, "params");
        curl_mime_data(params, R"({"itemId":7,"path":"/a.bin"})", CURL_ZERO_TERMINATED);
        curl_mimepart* file = curl_mime_addpart(mime);
        curl_mime_name(file, "file");
        curl_mime_filename(file, "a.bin");
        // The length is given because the bytes are binary, not a terminated string.
        curl_mime_data(file, "\x01\x02\x03", 3);
        return mime;
    });
    EXPECT_EQ(reply.status, 200);
    // requests returns a temporary vector; auto without a reference copies the element out before
    // that vector is gone.
    const auto upload = server.requests("file/put").at(0);
    ASSERT_EQ(upload.parts.size(), 2u);
    EXPECT_EQ(upload.parts[0].name, "params");
    EXPECT_EQ(upload.params["itemId"], 7);
    EXPECT_EQ(upload.parts[1].filename, "a.bin");
    EXPECT_EQ(upload.parts[1].body, std::string("\x01\x02\x03", 3));
}
