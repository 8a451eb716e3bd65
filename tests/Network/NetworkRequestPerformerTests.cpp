/*
 * Drives a request performer against a scripted local server and checks both ends of a call: the
 * bytes that reach the server and the result the completion gets. A test first scripts a reply
 * under a svc or, for a call without one, under a path, then performs a request built by the
 * record helper, waits on its completion, and only then reads the server's recorded requests, the
 * logged events or the output file. The fixture supplies the server, the performer and the
 * analytics they share. Calls that can't be put into a request have to complete inside perform on
 * the caller's thread, while server replies are delivered from another thread, so the tests check
 * when and where a completion ran as well as its value.
 */
#include "NetworkTestSupport.hpp"

#include "Base/PercentEncoding.hpp"
#include "Network/BatchRequest.hpp"
#include "server/TestCertificate.hpp"

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <thread>

using namespace fleet;
using namespace fleet::test;

namespace {

// An absent sid or svc and an empty one are different inputs here, so both stay optional up to the
// constructor. A test that needs a short time-out sets it afterwards with setTimeoutInterval.
std::shared_ptr<NetworkRequest> record(const std::string& server, std::optional<std::string> sid,
                                       std::optional<std::string> svc, std::optional<Json> params,
                                       NetworkCompletionHandler completion,
                                       URLRequestType type = URLRequestType::default_,
                                       const char* suffix = NetworkRequest::ajaxSuffix)
{
    return std::make_shared<NetworkRequest>(type, server, suffix, std::move(sid), std::move(svc), std::move(params), 10,
                                            std::move(completion));
}

// A file that can't be opened gives an empty string, not an error, so a caller that expects empty
// content has to check separately that the file exists.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // The stream buffer iterators take the bytes unformatted. Iterators that use the >> operator
    // would skip whitespace and change the content being compared.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

class PerformerWireTest : public NetworkFixture {};

TEST_F(PerformerWireTest, EncodesTheQueryItemsSidFirst)
{
    server.setFallback([](const RecordedRequest&) { return ScriptedReply::json({{"ok", 1}}); });
    struct Case {
        std::optional<std::string> sid;
        std::optional<std::string> svc;
        std::string rawQuery;
    };
    // A missing value leaves its item out, but an empty one is still sent: sid "" gives "sid=". In
    // the last case the space, &, = and the two UTF-8 bytes of é become %20, %26, %3D and %C3%A9,
    // so a sid can't add a query item of its own.
    const std::vector<Case> cases = {
        {"a+b/c", "core/batch", "sid=a%2Bb%2Fc&svc=core%2Fbatch"},
        {std::nullopt, std::nullopt, ""},
        {"", "core/batch", "sid=&svc=core%2Fbatch"},
        {std::nullopt, "token/login", "svc=token%2Flogin"},
        {"s p&c=é", std::nullopt, "sid=s%20p%26c%3D%C3%A9"},
    };
    for (const auto& c : cases) {
        // Forgets the request of the previous case, so that the size of 1 asserted below counts
        // this case alone.
        server.clear();
        Completion completion;
        performer->perform(record(server.baseUrl(), c.sid, c.svc, std::nullopt, completion.handler()));
        ASSERT_TRUE(completion.wait().isSuccess());
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/tolvar/ajax.html");
        // The query is compared before any decoding, which is what pins down the escapes and the
        // order of the items.
        EXPECT_EQ(requests[0].rawQuery, c.rawQuery);
    }
}

TEST(PercentEncoding, KeepsOnlyTheUnreservedAsciiSet)
{
    std::string all;
    // Runs through the ASCII codes 1 to 127 in rising order. The kept characters therefore come
    // out in code order too, and one comparison finds a character that is missing as well as one
    // too many.
    for (int c = 1; c < 128; ++c)
        all += static_cast<char>(c);
    const std::string encoded = percentEncoded(all);
    std::string kept;
    // Drops the escapes and collects the rest. At a percent sign i moves 2 on and the loop adds 1,
    // so "%2B" is passed over whole; otherwise its digits 2 and B would be taken for characters
    // left unescaped.
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%')
            i += 2;
        else
            kept += encoded[i];
    }
    EXPECT_EQ(kept, "!'()*-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
    // Escaping works on bytes, so é gives two escapes, and a space becomes %20 and not a plus.
    EXPECT_EQ(percentEncoded("é+ "), "%C3%A9%2B%20");
}

TEST_F(PerformerWireTest, AddressWithoutSidOrSvcEndsInTheQuestionMark)
{
    // The request is only turned into an address and is not performed, so it can do without a
    // completion.
    NetworkRequest request(URLRequestType::default_, "https://example.org", NetworkRequest::ajaxSuffix, std::nullopt,
                           std::nullopt, std::nullopt, 60, nullptr);
    EXPECT_EQ(NetworkRequestPerformer::address(request), "https://example.org/tolvar/ajax.html?");
}

TEST_F(PerformerWireTest, FormBodyHoldsTheEscapedJsonAndNoBarePlus)
{
    server.setFallback([](const RecordedRequest&) { return ScriptedReply::json({{"ok", 1}}); });
    // The text holds the characters with a meaning in a form body: & parts fields, = ends a name,
    // and + is read as a space.
    const Json params = {{"text", "a&b=c+d e é"}, {"id", 5}};
    Completion completion;
    performer->perform(record(server.baseUrl(), "sid", "item/update_name", params, completion.handler()));
    ASSERT_TRUE(completion.wait().isSuccess());
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.rawBody.rfind("params=", 0), 0u);
    // A form decoder turns a bare plus into a space, so "c+d" would arrive as "c d". The plus has
    // to travel as %2B and the space as %20.
    EXPECT_EQ(request.rawBody.find('+'), std::string::npos);
    // Skips the 7 characters of "params=". The rest must be characters from the unescaped set or
    // escapes with upper-case hex digits, so even the braces and quotes of the JSON have to be
    // escaped.
    EXPECT_TRUE(std::regex_match(request.rawBody.substr(7), std::regex("([A-Za-z0-9\\-._~!'()*]|%[0-9A-F]{2})*")));
    // The server's decoded params equal the original, so the escaping loses nothing on the way.
    EXPECT_EQ(request.params, params);
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(PerformerWireTest, EventPollGoesWithTheSidOnlyAndNoBody)
{
    // The call has no svc, so its reply is scripted and its request looked up under the last part
    // of the path.
    server.script("avl_evts", {ScriptedReply::json({{"tm", 10}, {"events", Json::array()}})});
    Completion completion;
    performer->perform(record(server.baseUrl(), "abc", std::nullopt, std::nullopt, completion.handler(),
                              URLRequestType::default_, NetworkRequest::eventsSuffix));
    ASSERT_TRUE(completion.wait().isSuccess());
    const auto request = server.requests("avl_evts").at(0);
    EXPECT_EQ(request.path, "/avl_evts");
    EXPECT_EQ(request.rawQuery, "sid=abc");
    EXPECT_TRUE(request.rawBody.empty());
}

TEST_F(PerformerWireTest, UnserialisableParamsFailAtOnceAndSendNothing)
{
    // JSON has no form for raw bytes or for infinity, and \xC3\x28 is not UTF-8: \xC3 opens a
    // two-byte character, but \x28 can't continue one. Each must be refused before sending and not
    // replaced by something that can be written.
    const std::vector<Json> cases = {
        Json{{"file", Json::binary({1, 2, 3})}},
        Json{{"text", std::string("\xC3\x28")}},
        Json{{"value", std::numeric_limits<double>::infinity()}},
    };
    for (const auto& params : cases) {
        Completion completion;
        performer->perform(record(server.baseUrl(), "sid", "item/update", params, completion.handler()));
        // The count is read without a wait before it, so it is 1 only if the completion ran inside
        // perform. The thread check below confirms that it ran on the caller's own thread.
        ASSERT_EQ(completion.count(), 1u) << "not completed at once";
        EXPECT_EQ(completion.thread(), std::this_thread::get_id());
        ASSERT_FALSE(completion.wait().isSuccess());
        EXPECT_EQ(completion.wait().error().kind, NetworkRequestError::Kind::paramsConvertingFailed);
    }
    // Gives a request sent by mistake time to reach the server. Without the pause the empty list
    // could just mean that it had not arrived yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PerformerWireTest, AnAddressThatIsNoUrlFailsAtOnce)
{
    Completion completion;
    // The text has spaces and no scheme, so no address can be made of it. As with unwritable
    // params, the completion has run by the time perform returns.
    performer->perform(record("not a server", "sid", "core/batch", std::nullopt, completion.handler()));
    ASSERT_EQ(completion.count(), 1u);
    EXPECT_EQ(completion.wait().error().kind, NetworkRequestError::Kind::errorCreatingUrl);
}

class PerformerReplyTest : public NetworkFixture {};

TEST_F(PerformerReplyTest, StatusOf400OrMoreIsANetworkProblemWithoutAnalytics)
{
    server.script("core/search_item", {ScriptedReply::json({{"error", 4}}, 404)});
    Completion completion;
    performer->perform(record(server.baseUrl(), "sid", "core/search_item", Json::object(), completion.handler()));
    const auto result = completion.wait();
    ASSERT_FALSE(result.isSuccess());
    // The text comes from the status and not from the body: the error 4 in the JSON shows up
    // nowhere in the result.
    EXPECT_EQ(result.error(), NetworkRequestError::httpStatus(404, "not found"));
    EXPECT_EQ(result.error().logDescription(), "HTTP 404 (not found)");
    // The same body with a good status would be logged as code 4. Here the status decides first
    // and the body's code is not looked at for analytics.
    EXPECT_TRUE(errorEvents().empty());
}

TEST_F(PerformerReplyTest, ServerCodesArriveAsSuccessAndOnlyNonZeroCodesAreLogged)
{
    struct Case {
        Json reply;
        std::optional<std::string> loggedCode;
    };
    // A numeric, non-zero error at the top of an object is logged: 4 as "4" and 1011 as "1011",
    // but 13 as "-1". Zero, the string "7" and an error inside an array log nothing. The
    // completion gets a success with the unchanged reply in each case, so callers have to look for
    // the code themselves.
    const std::vector<Case> cases = {
        {{{"error", 4}}, "4"},   {{{"error", 0}}, std::nullopt},   {{{"error", 1011}}, "1011"},
        {{{"error", 13}}, "-1"}, {{{"error", "7"}}, std::nullopt}, {Json::array({{{"error", 7}}}), std::nullopt},
    };
    for (const auto& c : cases) {
        // An event left from the previous case would spoil the count of 1 or 0 expected for this
        // one.
        client->events.clear();
        server.script("core/search_item", {ScriptedReply::json(c.reply)});
        Completion completion;
        performer->perform(record(server.baseUrl(), "sid", "core/search_item", Json::object(), completion.handler()));
        const auto result = completion.wait();
        ASSERT_TRUE(result.isSuccess()) << c.reply;
        EXPECT_EQ(result.value(), c.reply);
        // Read straight after the wait with no pause, so the performer has to log the code before
        // it calls the completion.
        const auto events = errorEvents();
        if (c.loggedCode) {
            ASSERT_EQ(events.size(), 1u) << c.reply;
            EXPECT_EQ(events[0].parameters, (AnalyticsParameters{{"error_code", *c.loggedCode}}));
        } else {
            EXPECT_TRUE(events.empty()) << c.reply;
        }
    }
}

TEST_F(PerformerReplyTest, BodyThatIsNotJsonIsKeptPrivatelyAndArrivesAsItsBytes)
{
    // The bare number 42 is valid JSON, yet it is handed over as bytes like the rest. The 600 open
    // brackets are a deeply nested text that never ends, which must lead to the same result and
    // not to a crash of the parser.
    const std::vector<std::string> bodies = {"<html>Bad gateway</html>", "", "42", "{\"a\":", std::string(600, '[')};
    for (const auto& body : bodies) {
        server.script("core/search_item", {ScriptedReply::text(body)});
        Completion completion;
        performer->perform(record(server.baseUrl(), "sid", "core/search_item", Json::object(), completion.handler()));
        const auto result = completion.wait();
        ASSERT_TRUE(result.isSuccess());
        // The binary type is how a caller tells an undecoded body from a decoded reply, as both
        // arrive as a success.
        ASSERT_TRUE(result.value().is_binary());
        const auto& bytes = result.value().get_binary();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), body);
        EXPECT_EQ(readFile(performer->outputFile()), body);
        struct stat info {};
        // Also proves that the file is there. For the empty body the comparison above would hold
        // for a missing file too.
        ASSERT_EQ(::stat(performer->outputFile().c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner and nothing for others, as the body may hold private data.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

// A call that reads its own reply gets the body as it came; the performer acts on what the
// call found in it as it does on a decoded reply, and the completion hears only of failures.
TEST_F(PerformerReplyTest, ACallThatReadsItsBytesGetsTheBodyAndReportsWhatItFound)
{
    struct Case {
        ScriptedReply reply;
        // The first member says whether the reader could make sense of the body, the second holds
        // the error code it found, if there was one.
        ReplyBytesReading found;
        bool readerCalled;
        std::optional<std::string> loggedCode;
        bool keptInOutputFile;
    };
    // A code of 4 is logged as "4" and a reading without a code logs nothing. A body the reader
    // rejects goes to the output file. With status 500 the reader is not asked at all, so its
    // prepared answer of 4 has no effect and the completion gets the failure.
    const std::vector<Case> cases = {
        {ScriptedReply::text(R"({"error":4, "tm":1})"), {true, 4}, true, "4", false},
        {ScriptedReply::text(R"({"tm":1,"events":[]})"), {true, {}}, true, std::nullopt, false},
        {ScriptedReply::text("<html>Bad gateway</html>"), {false, {}}, true, std::nullopt, true},
        {ScriptedReply::text("{\"error\":4}", 500), {true, 4}, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        client->events.clear();
        // The third case leaves an output file behind, which would make the fourth case see a file
        // it did not write.
        std::filesystem::remove(performer->outputFile());
        server.script("core/search_item", {c.reply});
        Completion completion;
        // Carries the body from the performer's thread to the test. A promise takes a value once,
        // so a second call of the reader would throw.
        std::promise<std::string> received;
        auto request = record(server.baseUrl(), "sid", "core/search_item", Json::object(), completion.handler());
        request->setReplyBytesHandler([&, found = c.found](const std::string& body) {
            received.set_value(body);
            return found;
        });
        performer->perform(request);
        if (c.readerCalled) {
            auto future = received.get_future();
            ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            EXPECT_EQ(future.get(), c.reply.body);
            // The performer acts on the reading as soon as the reader returns.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Counted and not waited for: after a reply the reader was given, the completion is
            // not called, even if the reader rejected the body.
            EXPECT_EQ(completion.count(), 0u);
        } else {
            EXPECT_FALSE(completion.wait().isSuccess());
        }
        const auto events = errorEvents();
        if (c.loggedCode) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].parameters, (AnalyticsParameters{{"error_code", *c.loggedCode}}));
        } else {
            EXPECT_TRUE(events.empty());
        }
        EXPECT_EQ(std::filesystem::exists(performer->outputFile()), c.keptInOutputFile);
    }
}

TEST_F(PerformerReplyTest, TransportFailureIsANetworkProblem)
{
    std::string closed;
    {
        // Lets a real server take an address and then destroys it at the end of the block, so the
        // address is well formed but nothing is listening there any more.
        TestServer gone;
        closed = gone.baseUrl();
    }
    Completion completion;
    performer->perform(record(closed, "sid", "core/search_item", Json::object(), completion.handler()));
    const auto result = completion.wait();
    ASSERT_FALSE(result.isSuccess());
    EXPECT_EQ(result.error().kind, NetworkRequestError::Kind::networkProblem);
    EXPECT_FALSE(result.error().text.empty());
}

// The server takes the call in and its connection closes before a byte of a reply. A call that
// changes something (alone, in a batch, or an upload) arrives once and fails as a network
// problem, as it may have been carried out; a read goes again and gets the second reply.
TEST_F(PerformerReplyTest, AWriteWhoseConnectionDiesArrivesOnceAndFailsWhereAReadGoesAgain)
{
    // Every call carries the same params. Only file/put goes as an upload, so that the multipart
    // path is checked for repeats as well.
    const auto call = [this](const std::string& svc, NetworkCompletionHandler completion) {
        return record(server.baseUrl(), "sid", svc, Json{{"itemId", 1}}, std::move(completion),
                      svc == "file/put" ? URLRequestType::uploadFile : URLRequestType::default_);
    };
    // The inner calls get no completion of their own, as this test follows only the outcome of the
    // batch as a whole.
    const auto batchOf = [&](std::vector<std::string> calls, NetworkCompletionHandler completion) {
        auto batch = BatchRequest::make(server.baseUrl(), "sid", BatchRequest::BatchRequestFlag::executeAll,
                                        URLRequestType::default_, std::move(completion), 10);
        for (const auto& svc : calls)
            batch->requests.push_back(call(svc, nullptr));
        return batch;
    };
    struct Case {
        std::vector<std::string> calls; // one call alone, or a batch of them
        bool arrivesOnce;
    };
    // The svc decides, and not simply the word update in it: core/update_data_flags counts as a
    // read, so with core/search_items its batch goes again. One write, such as
    // item/update_custom_property, is enough to keep a whole batch from being repeated.
    const std::vector<Case> cases = {
        {{"item/update_name"}, true},
        {{"resource/update_zone"}, true},
        {{"unit/exec_cmd"}, true},
        {{"file/put"}, true},
        {{"core/search_items"}, false},
        {{"core/update_data_flags", "item/update_custom_property"}, true},
        {{"core/update_data_flags", "core/search_items"}, false},
    };
    for (const auto& c : cases) {
        const bool batched = c.calls.size() > 1;
        // A batch reaches the server as one request with the svc core/batch, so its replies and
        // its count are kept under that key and not under those of its calls.
        const std::string key = batched ? "core/batch" : c.calls.front();
        SCOPED_TRACE(batched ? "a batch with " + c.calls.back() : key);
        // Two cases use the key core/batch. Without this the request of the first would be counted
        // in the second.
        server.clear();
        server.script("warm", {ScriptedReply::json(Json::object())});
        // The second reply is used only if the call goes again. For a batch it is an array with
        // one entry for each of the two calls.
        server.script(key, {ScriptedReply::droppedAfterRead(),
                            ScriptedReply::json(batched ? Json::array({0, 0}) : Json::object())});
        // An earlier call leaves a connection open, as the poll always does.
        Completion warm;
        // The next call may go out on the connection left open here. libcurl sends a request again
        // by itself when a reused connection dies before a byte of the reply, and a write must be
        // kept from just that, so a test on fresh connections alone would miss it.
        performer->perform(call("warm", warm.handler()));
        ASSERT_TRUE(warm.wait().isSuccess());

        Completion completion;
        if (batched)
            performer->perform(batchOf(c.calls, completion.handler()));
        else
            performer->perform(call(key, completion.handler()));
        const auto result = completion.wait();
        // The count and the result go together: one arrival means a failure and two mean that the
        // second reply was delivered.
        EXPECT_EQ(server.requests(key).size(), c.arrivesOnce ? 1u : 2u);
        EXPECT_EQ(result.isSuccess(), !c.arrivesOnce);
        if (c.arrivesOnce) {
            ASSERT_FALSE(result.isSuccess());
            // The error names the lost connection, so a caller can tell a write with an unknown
            // outcome from one that the server refused.
            EXPECT_EQ(result.error().clientError, HttpErrorKind::connectionLost);
        }
    }
}

TEST_F(PerformerReplyTest, CompletionRunsOffTheCallersThread)
{
    server.script("core/search_item", {ScriptedReply::json(Json::object())});
    Completion completion;
    performer->perform(record(server.baseUrl(), "sid", "core/search_item", Json::object(), completion.handler()));
    // The wait has to come first, as there is no completion thread to compare until the completion
    // has run.
    completion.wait();
    EXPECT_NE(completion.thread(), std::this_thread::get_id());
}

TEST_F(PerformerReplyTest, CallsRunInParallel)
{
    auto slow = ScriptedReply::json(Json::object());
    // One after the other the six calls would take 6 x 300 = 1800 ms, over the bound of 1500 ms.
    // Side by side they take little more than 300 ms, which leaves room for a slow machine.
    slow.delay = std::chrono::milliseconds(300);
    server.script("slow", {slow});
    std::vector<Completion> completions(6);
    const auto start = std::chrono::steady_clock::now();
    for (auto& completion : completions)
        performer->perform(record(server.baseUrl(), "sid", "slow", std::nullopt, completion.handler()));
    for (auto& completion : completions)
        EXPECT_TRUE(completion.wait().isSuccess());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

class PerformerMultipartTest : public NetworkFixture {};

TEST_F(PerformerMultipartTest, UploadHasTheSixteenPiecesAndItsLength)
{
    server.script("file/put", {ScriptedReply::json(Json::object())});
    // The name and data of the file go into a part of their own and are left out of the JSON,
    // while eventHash is sent twice, in the JSON and as a part. The zero byte in the data shows
    // whether the content is handled by length or as a C string.
    const Json params = {{"itemId", 42},
                         {"storageType", 1},
                         {"path", "cfg/a.txt"},
                         {"writeType", 0},
                         {"eventHash", "h1"},
                         {"filename", "a.txt"},
                         {"filedata", Json::binary({'x', 0, 'y'})}};
    Completion completion;
    performer->perform(
        record(server.baseUrl(), "sid", "file/put", params, completion.handler(), URLRequestType::uploadFile));
    ASSERT_TRUE(completion.wait().isSuccess());
    const auto request = server.requests("file/put").at(0);
    EXPECT_EQ(request.rawQuery, "sid=sid&svc=file%2Fput");

    std::smatch match;
    // The match holds iterators into this string, so the string needs a name and has to live as
    // long as the match is read.
    const std::string contentType = request.header("Content-Type");
    ASSERT_TRUE(std::regex_match(contentType, match, std::regex("multipart/form-data; boundary=(.+)")));
    const std::string boundary = match[1];
    // Built around the boundary the request announced, as that differs from call to call. The
    // comparison is byte for byte, so the key order of the JSON and each line break count. The
    // file data is given the length 3, or it would end at its zero byte.
    const std::string expected =
        "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"params\"\r\n\r\n" +
        R"({"itemId":42,"storageType":1,"path":"cfg/a.txt","writeType":0,"eventHash":"h1"})" + "\r\n--" + boundary +
        "\r\n" + "Content-Disposition: form-data; name=\"eventHash\"\r\n\r\n" + "h1\r\n" + "--" + boundary + "\r\n" +
        "Content-Disposition: form-data; name=\"command_upload_cfg_file\"; filename=\"a.txt\"\r\n" +
        "Content-Type: application/octet-stream\r\n\r\n" + std::string("x\0y", 3) + "\r\n" + "--" + boundary + "--\r\n";
    EXPECT_EQ(request.rawBody, expected);
    // The length must cover the closing boundary line too, or the server would stop reading early
    // or wait for more.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.rawBody.size()));
}

TEST_F(PerformerMultipartTest, RemovalHasTheParamsPartAndTheClosingLineOnly)
{
    server.script("file/rm", {ScriptedReply::json(Json::object())});
    Completion completion;
    performer->perform(record(server.baseUrl(), "sid", "file/rm",
                              Json{{"itemId", 7}, {"storageType", 1}, {"path", "a/b"}}, completion.handler(),
                              URLRequestType::removeFile));
    ASSERT_TRUE(completion.wait().isSuccess());
    const auto request = server.requests("file/rm").at(0);
    std::smatch match;
    const std::string contentType = request.header("Content-Type");
    ASSERT_TRUE(std::regex_match(contentType, match, std::regex("multipart/form-data; boundary=(.+)")));
    const std::string boundary = match[1];
    // Unlike an upload, a removal has no eventHash part and no file part, so the closing line
    // follows the JSON directly.
    EXPECT_EQ(request.rawBody, "--" + boundary +
                                   "\r\nContent-Disposition: form-data; name=\"params\"\r\n\r\n"
                                   "{\"itemId\":7,\"storageType\":1,\"path\":\"a/b\"}\r\n--" +
                                   boundary + "--\r\n");
}

// A value that cannot be written fails the call at once, as for form bodies, and nothing
// reaches the server.
TEST_F(PerformerMultipartTest, UnwritableParamsFailAtOnceAndSendNothing)
{
    // Holds a valid value for each field. Each case below spoils one of them in a copy, so the
    // failure can only come from that field.
    const Json upload = {{"itemId", 1},
                         {"storageType", 1},
                         {"path", "p"},
                         {"writeType", 0},
                         {"eventHash", "h"},
                         {"filename", "a.txt"},
                         {"filedata", Json::binary({1})}};
    struct Case {
        const char* key;
        Json value;
        URLRequestType type;
    };
    // Covers values JSON can't write (bytes, NaN), objects or arrays where a plain value belongs,
    // and broken UTF-8: \xFF occurs nowhere in UTF-8 and a lone \xC3 lacks its second byte. The
    // eventHash and filename are spoilt only for uploads, as a removal does not send them.
    const std::vector<Case> cases = {
        {"itemId", Json::binary({1, 2}), URLRequestType::uploadFile},
        {"itemId", std::numeric_limits<double>::quiet_NaN(), URLRequestType::removeFile},
        {"storageType", Json::object({{"a", 1}}), URLRequestType::removeFile},
        {"path", std::string("\xC3\x28"), URLRequestType::removeFile},
        {"path", Json::array({1}), URLRequestType::uploadFile},
        {"eventHash", std::string("\xFF"), URLRequestType::uploadFile},
        {"filename", std::string("\xC3"), URLRequestType::uploadFile},
        {"filename", Json::binary({1}), URLRequestType::uploadFile},
    };
    for (const auto& c : cases) {
        Json params = upload;
        params[c.key] = c.value;
        Completion completion;
        performer->perform(record(server.baseUrl(), "sid",
                                  c.type == URLRequestType::uploadFile ? "file/put" : "file/rm", params,
                                  completion.handler(), c.type));
        ASSERT_EQ(completion.count(), 1u) << c.key << " not completed at once";
        EXPECT_EQ(completion.thread(), std::this_thread::get_id());
        ASSERT_FALSE(completion.wait().isSuccess()) << c.key;
        EXPECT_EQ(completion.wait().error().kind, NetworkRequestError::Kind::paramsConvertingFailed) << c.key;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PerformerMultipartTest, NoValueCanBreakOutOfTheJsonOrTheHeader)
{
    server.script("file/put", {ScriptedReply::json(Json::object())});
    // Pasted in as it is, the path would close its string and add a second itemId of 666. The
    // quote in the file name would end the name, and its line break would start a header line of
    // its own.
    const Json params = {{"itemId", 1},
                         {"path", "a\",\"itemId\":666,\"x\":\""},
                         {"eventHash", "h"},
                         {"filename", "evil\"\r\nContent-Type: text/html\r\n\\x.txt"},
                         {"filedata", Json::binary({'z'})}};
    Completion completion;
    performer->perform(
        record(server.baseUrl(), "sid", "file/put", params, completion.handler(), URLRequestType::uploadFile));
    ASSERT_TRUE(completion.wait().isSuccess());
    const auto request = server.requests("file/put").at(0);
    ASSERT_TRUE(request.params.is_object());
    // Still 1 and not 666, so the quotes in the path were escaped and stayed part of the value.
    EXPECT_EQ(request.params["itemId"], 1);
    EXPECT_EQ(request.params["path"], "a\",\"itemId\":666,\"x\":\"");
    const auto file = std::find_if(request.parts.begin(), request.parts.end(),
                                   [](const MultipartPart& p) { return p.name == "command_upload_cfg_file"; });
    ASSERT_NE(file, request.parts.end());
    // The Content-Type written in the file name has not become a header. The next line checks that
    // the one found is the performer's own.
    EXPECT_EQ(file->headers.count("content-type"), 1u);
    EXPECT_EQ(file->headers.find("content-type")->second, "application/octet-stream");
    // The quote is percent-encoded as browsers do and the line breaks are gone.
    EXPECT_EQ(file->headers.find("content-disposition")->second,
              "form-data; name=\"command_upload_cfg_file\"; filename=\"evil%22Content-Type: text/html\\x.txt\"");
}

TEST_F(PerformerMultipartTest, EveryCallHasANewBoundary)
{
    server.script("file/rm", {ScriptedReply::json(Json::object())});
    std::set<std::string> boundaries;
    for (int i = 0; i < 3; ++i) {
        Completion completion;
        performer->perform(record(server.baseUrl(), "sid", "file/rm",
                                  Json{{"itemId", 1}, {"storageType", 1}, {"path", "p"}}, completion.handler(),
                                  URLRequestType::removeFile));
        completion.wait();
    }
    // The boundary is the only part of this header that changes, so three different headers mean
    // three different boundaries. A fixed boundary could also occur inside the data of a file and
    // cut it short.
    for (const auto& request : server.requests("file/rm"))
        boundaries.insert(request.header("Content-Type"));
    EXPECT_EQ(boundaries.size(), 3u);
}

class PerformerLimitsTest : public NetworkFixture {
protected:
    // The performer shares the HTTP client and analytics of the fixture but writes to an output
    // file in its own folder. Limits a test does not name keep their defaults.
    std::shared_ptr<NetworkRequestPerformer> limited(NetworkReplyLimits limits)
    {
        return NetworkRequestPerformer::make(http, analytics, folder / "Limited" / "output.txt", limits);
    }
};

// Every reply is bounded, report results more generously; over the bound the call fails
// with a network problem that says so.
TEST_F(PerformerLimitsTest, RepliesOverTheLimitFailWithAClearError)
{
    // Hides the fixture's performer, so that the calls below run under these bounds. The big reply
    // has a little over 8000 bytes, which is between 4096 and 16384: too much for a search but
    // allowed for a report.
    const auto performer = limited({.maxReplyBytes = 4096, .maxReportReplyBytes = 16384, .maxOutputFileBytes = 100});
    const Json big = {{"rows", std::string(8000, 'r')}};
    struct Case {
        const char* svc;
        ScriptedReply reply;
        bool arrives;
    };
    // The same big reply fails for core/search_items and arrives for report/exec_report. The
    // others are far over both bounds or have no end, so the call can finish only if the performer
    // stops reading at the bound. The last one shows that a report svc has a bound as well.
    const std::vector<Case> cases = {
        {"core/search_items", ScriptedReply::json(big), false},
        {"report/exec_report", ScriptedReply::json(big), true},
        {"core/search_items", ScriptedReply::generated(1ull << 30, true), false},
        {"core/search_items", ScriptedReply::endlessChunks(), false},
        {"core/search_items", ScriptedReply::gzipBomb(64 << 20), false},
        {"report/get_result_rows", ScriptedReply::generated(1ull << 30, false), false},
    };
    for (const auto& c : cases) {
        server.script(c.svc, {c.reply});
        Completion completion;
        performer->perform(record(server.baseUrl(), "sid", c.svc, std::nullopt, completion.handler()));
        const auto result = completion.wait();
        if (c.arrives) {
            ASSERT_TRUE(result.isSuccess()) << c.svc;
            EXPECT_EQ(result.value(), big);
            continue;
        }
        ASSERT_FALSE(result.isSuccess()) << c.svc;
        EXPECT_EQ(result.error().kind, NetworkRequestError::Kind::networkProblem);
        // Transport failures have the same kind, so only the text shows that the size was the
        // reason.
        EXPECT_NE(result.error().text.find("larger than the allowed"), std::string::npos) << result.error().text;
    }
}

TEST_F(PerformerLimitsTest, OnlyTheHeadOfABodyThatIsNotJsonIsKept)
{
    const auto performer = limited({.maxOutputFileBytes = 1000});
    const std::string page = "<html>" + std::string(5000, 'p') + "</html>";
    server.script("core/search_item", {ScriptedReply::text(page)});
    Completion completion;
    performer->perform(record(server.baseUrl(), "sid", "core/search_item", Json::object(), completion.handler()));
    const auto result = completion.wait();
    ASSERT_TRUE(result.isSuccess());
    // The limit is for the file alone. The page has 6 + 5000 + 7 = 5013 bytes and the completion
    // gets them all, while the file keeps "<html>" and the first 994 letters.
    EXPECT_EQ(result.value().get_binary().size(), page.size());
    EXPECT_EQ(readFile(performer->outputFile()), page.substr(0, 1000));
}

// Calls behind six stalled ones fail at their own time-out, counted from when they were
// asked, and the error says they waited for a connection.
TEST_F(PerformerLimitsTest, ATimeOutCountsFromWhenTheCallWasAsked)
{
    server.script("stalled", {ScriptedReply::stalled()});
    server.script("core/search_item", {ScriptedReply::json(Json::object())});
    std::vector<Completion> stalled(6);
    for (auto& completion : stalled)
        performer->perform(record(server.baseUrl(), "sid", "stalled", std::nullopt, completion.handler()));
    // The six must have reached the server and hold their connections before the next calls are
    // made, or one of those could get a connection and succeed.
    ASSERT_TRUE(server.waitForRequests(6, std::chrono::seconds(5)));
    std::vector<Completion> behind(2);
    const auto start = std::chrono::steady_clock::now();
    for (auto& completion : behind) {
        auto call = record(server.baseUrl(), "sid", "core/search_item", std::nullopt, completion.handler());
        // Replaces the longer interval that record gives, so these two run out while the six are
        // still held.
        call->setTimeoutInterval(0.8);
        performer->perform(call);
    }
    for (auto& completion : behind) {
        const auto result = completion.wait();
        ASSERT_FALSE(result.isSuccess());
        EXPECT_EQ(result.error().kind, NetworkRequestError::Kind::networkProblem);
        EXPECT_NE(result.error().text.find("waiting for a free connection"), std::string::npos) << result.error().text;
        // Finding the text at position 0 means that the description starts with it.
        EXPECT_EQ(result.error().logDescription().rfind("timed out (", 0), 0u) << "logged as what it is";
    }
    // Both calls wait side by side and end about 0.8 s after the start. A time-out counted from
    // getting a connection would not even have begun, as the six still hold theirs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The six now get their replies and succeed, so the time-outs behind them did not disturb
    // calls already under way.
    server.releaseStalled();
    for (auto& completion : stalled)
        EXPECT_TRUE(completion.wait().isSuccess());
}

// Its end, or its closing ahead of the end by an owner whose records reach what it is about to
// destroy, cancels the open calls before it returns; once closed, a call fails at once and
// sends nothing.
TEST_F(PerformerLimitsTest, ThePerformersEndOrClosingCancelsItsOpenCalls)
{
    const auto cancelled = NetworkRequestError::transportFailure(HttpErrorKind::cancelled, "The request was cancelled");
    // One stalled reply for each pass of the loop, so that a call is open both when the performer
    // ends and when it is closed.
    server.script("stalled", {ScriptedReply::stalled(), ScriptedReply::stalled()});
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed" : "ended");
        auto performer = limited({});
        Completion completion;
        performer->perform(record(server.baseUrl(), "sid", "stalled", std::nullopt, completion.handler()));
        // The server is not cleared between the passes, so the total is 1 in the first and 2 in
        // the second. Waiting for it makes sure that the call has really gone out before it is
        // cancelled.
        ASSERT_TRUE(server.waitForRequests(closing ? 2 : 1, std::chrono::seconds(5)));
        if (!closing) {
            // Gives up the test's pointer. The count checked below without a wait holds only if
            // the completion has run before this returns.
            performer.reset();
        } else {
            performer->close();
            Completion late;
            performer->perform(record(server.baseUrl(), "sid", "core/search_item", std::nullopt, late.handler()));
            ASSERT_EQ(late.count(), 1u) << "a call after the close completes at once";
            EXPECT_EQ(late.wait().error(), cancelled);
            // A third request would be the late call, so running out of the 200 ms is the result
            // wanted here.
            EXPECT_FALSE(server.waitForRequests(3, std::chrono::milliseconds(200))) << "and sends nothing";
        }
        ASSERT_EQ(completion.count(), 1u);
        EXPECT_EQ(completion.wait().error(), cancelled);
    }
    server.releaseStalled();
}

TEST_F(PerformerLimitsTest, ARedirectFromHttpsToHttpIsRefused)
{
    TestCertificate certificate;
    TestServer secure{TestServerOptions{certificate.certificateFile().string(), certificate.keyFile().string()}};
    // Hides the fixture's client, which records analytics events. This one is the HTTP client and
    // is given the test authority's certificate, so that the call fails because of the redirect
    // and not already in the TLS handshake.
    const auto client = std::make_shared<CurlHttpClient>(CurlHttpClientConfig{.caFile = certificate.caFile()});
    const auto performer = NetworkRequestPerformer::make(client, analytics, folder / "Tls" / "output.txt");
    // The plain server has a good reply ready, so a redirect that was followed would end in a
    // success and the test would notice.
    server.script("core/search_item", {ScriptedReply::json({{"plain", 1}})});
    // Status 307 keeps the method and the body, so following it would send the params again
    // without encryption.
    secure.script("core/search_item",
                  {ScriptedReply::redirect(server.baseUrl() + "/tolvar/ajax.html?svc=core%2Fsearch_item", 307)});
    Completion completion;
    performer->perform(record(secure.baseUrl(), "sid", "core/search_item", Json::object(), completion.handler()));
    const auto result = completion.wait();
    ASSERT_FALSE(result.isSuccess());
    EXPECT_NE(result.error().text.find("from https to http"), std::string::npos) << result.error().text;
    // The refusal has to come before anything is sent: an error raised after the plain server had
    // been asked would not be enough.
    EXPECT_TRUE(server.requests().empty());
}
