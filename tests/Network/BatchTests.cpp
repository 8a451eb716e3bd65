/*
 * Exercises batches of calls, first against a scripted loopback server and then on reply bodies
 * alone. A factory wraps single calls in one batch action; its single reply is split by position
 * among the calls' completions, and the batch has a completion of its own. Tests that send
 * something wait on those completions before looking at results or recorded requests. The final
 * part gives each body to the same three calls twice, once through byte readers and once as a
 * decoded tree, and requires both ways to report the same.
 */
#include "FixedRequestContext.hpp"
#include "NetworkTestSupport.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/ReplyParsers.hpp"

using namespace fleet;
using namespace fleet::test;

namespace {

// Calls to the loopback server in session "sid1".
class BatchTest : public NetworkFixture {
protected:
    BatchTest() : context(FixedRequestContext::make(server.baseUrl(), "sid1")), factory(context, performer) {}

    std::shared_ptr<NetworkRequestAction> call(const std::string& svc, std::optional<Json> params,
                                               Completion& completion)
    {
        return factory.makeAction(svc, std::move(params), completion.handler());
    }

    // Holds how a batch ended, with two levels of optional: the outer one is empty until the
    // completion runs, the inner one is empty when the batch completed without an error. The
    // handler captures `this`, so the object has to outlive the action.
    struct BatchOutcome {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<std::optional<NetworkRequestError>> error;

        BatchAction::Completion handler()
        {
            return [this](const std::optional<NetworkRequestError>& e) {
                std::lock_guard lock(mutex);
                error = e;
                // Notifying with the lock held keeps the waiter from waking, returning and
                // destroying this object while notify_all() still uses it.
                done.notify_all();
            };
        }
        std::optional<NetworkRequestError> wait()
        {
            std::unique_lock lock(mutex);
            // The predicate covers a completion that ran before the wait began as well as spurious
            // wake-ups. The time limit turns a completion that never comes into a failed test
            // instead of a hang.
            if (!done.wait_for(lock, std::chrono::seconds(10), [this] { return error.has_value(); }))
                throw std::runtime_error("the batch did not complete");
            return *error;
        }
    };

    // Declared before the factory, which is built from it: members are initialised in declaration
    // order, so swapping the two would pass the factory an unconstructed pointer.
    std::shared_ptr<FixedRequestContext> context;
    ActionFactory factory;
};

} // namespace

TEST_F(BatchTest, ShortReplyArrayFailsTheCallsBeyondItsEnd)
{
    // Two elements answer three calls. The third call finds nothing at its position and fails
    // alone, while the batch itself reports no error. The element `{"error":7}` still reaches the
    // second call as a value, because judging its content is left to that call.
    server.script("core/batch", {ScriptedReply::json(Json::array({{{"a", 1}}, {{"error", 7}}}))});
    Completion first, second, third;
    BatchOutcome outcome;
    auto batch = factory.makeBatchAction({call("core/search_item", Json{{"id", 1}}, first),
                                          call("core/search_item", Json{{"id", 2}}, second),
                                          call("unit/get_events", std::nullopt, third)},
                                         BatchRequest::BatchRequestFlag::executeAll, outcome.handler());
    batch->execute();
    EXPECT_EQ(outcome.wait(), std::nullopt);
    EXPECT_EQ(first.wait().value(), (Json{{"a", 1}}));
    EXPECT_EQ(second.wait().value(), (Json{{"error", 7}}));
    EXPECT_EQ(third.wait().error().kind, NetworkRequestError::Kind::notFoundInBatch);

    const auto request = server.requests("core/batch").at(0);
    EXPECT_EQ(request.rawQuery, "sid=sid1&svc=core%2Fbatch");
    // A call made without parameters leaves the `params` key out altogether, and executeAll is
    // sent as flags 0.
    EXPECT_EQ(request.params, (Json{{"params",
                                     {{{"svc", "core/search_item"}, {"params", {{"id", 1}}}},
                                      {{"svc", "core/search_item"}, {"params", {{"id", 2}}}},
                                      {{"svc", "unit/get_events"}}}},
                                    {"flags", 0}}));
}

TEST_F(BatchTest, ReplyThatIsNoArrayFailsEveryCallAndIsLoggedOnce)
{
    // An object offers no positions to hand out, so no call can be answered, not even the first.
    server.script("core/batch", {ScriptedReply::json({{"error", 1}})});
    Completion first, second;
    BatchOutcome outcome;
    factory
        .makeBatchAction({call("a/b", Json::object(), first), call("c/d", Json::object(), second)},
                         BatchRequest::BatchRequestFlag::exitOnError, outcome.handler())
        ->execute();
    EXPECT_EQ(outcome.wait()->kind, NetworkRequestError::Kind::errorDecodingJson);
    EXPECT_EQ(first.wait().error().kind, NetworkRequestError::Kind::errorDecodingJson);
    EXPECT_EQ(second.wait().error().kind, NetworkRequestError::Kind::errorDecodingJson);
    EXPECT_EQ(server.requests("core/batch").at(0).params["flags"], 1);
    // One event stands for the whole batch, although three completions were told of the failure.
    // The code 1 from the reply is logged as text.
    ASSERT_EQ(errorEvents().size(), 1u);
    EXPECT_EQ(errorEvents()[0].parameters.at("error_code"), AnalyticsValue("1"));
}

TEST_F(BatchTest, TransportFailureReachesTheBatchAndEveryCall)
{
    // The body is no JSON, yet the expected error is the status and not a decoding error: the 503
    // decides before the body matters.
    server.script("core/batch", {ScriptedReply::text("down", 503)});
    Completion first, second;
    BatchOutcome outcome;
    factory
        .makeBatchAction({call("a/b", Json::object(), first), call("c/d", Json::object(), second)},
                         BatchRequest::BatchRequestFlag::executeAll, outcome.handler())
        ->execute();
    const auto expected = NetworkRequestError::httpStatus(503, "service unavailable");
    EXPECT_EQ(outcome.wait(), expected);
    EXPECT_EQ(first.wait().error(), expected);
    EXPECT_EQ(second.wait().error(), expected);
}

TEST_F(BatchTest, EmptyBatchActionCompletesAtOnceAndSendsNothing)
{
    BatchOutcome outcome;
    factory.makeBatchAction({}, BatchRequest::BatchRequestFlag::executeAll, outcome.handler())->execute();
    // Read without waiting and without the lock, because the completion is expected to have run
    // inside execute() on this thread.
    ASSERT_TRUE(outcome.error.has_value()) << "not completed at once";
    EXPECT_EQ(*outcome.error, std::nullopt);
    // Gives a request sent by mistake time to reach the server before its list is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BatchTest, EmptyBatchRecordSendsNoCallsAndCompletesOnlyItself)
{
    server.script("core/batch", {ScriptedReply::json(Json::array())});
    Completion batchCompletion;
    // Unlike an empty batch action, a record built directly with no calls does go to the server,
    // with an empty `params` array, and its completion receives the reply.
    auto batch = RequestCreator(context).makeBatchRequest({}, BatchRequest::BatchRequestFlag::executeAll,
                                                          batchCompletion.handler());
    EXPECT_EQ(batch->params(), (Json{{"params", Json::array()}, {"flags", 0}}));
    performer->perform(batch);
    EXPECT_EQ(batchCompletion.wait().value(), Json::array());
}

TEST_F(BatchTest, WithoutSessionTheSidItemIsPresentAndEmpty)
{
    context->setSessionId(std::nullopt);
    server.script("core/batch", {ScriptedReply::json(Json::array())});
    Completion completion;
    performer->perform(
        RequestCreator(context).makeBatchRequest({}, BatchRequest::BatchRequestFlag::executeAll, completion.handler()));
    completion.wait();
    EXPECT_EQ(server.requests("core/batch").at(0).rawQuery, "sid=&svc=core%2Fbatch");
}

TEST_F(BatchTest, EachReadOfTheRequestBuildsANewRecord)
{
    Completion unused;
    BatchAction action({call("a/b", Json{{"x", 1}}, unused)}, BatchRequest::BatchRequestFlag::exitOnError, nullptr,
                       context, performer);
    const auto first = action.request();
    const auto second = action.request();
    // This compares pointers: the two reads must give separate records, while the checks below
    // require equal content.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->params(), second->params());
    EXPECT_EQ(first->description(),
              "server - " + server.baseUrl() + ", serverSuffix - /tolvar/ajax.html?, svc - core/batch");
}

TEST(RequestRecord, DescriptionLeavesOutSidAndParams)
{
    NetworkRequest withAll(URLRequestType::default_, "https://s", "/avl_evts?", "secret", std::nullopt, Json{{"a", 1}},
                           60, nullptr);
    NetworkRequest withNone(URLRequestType::default_, "https://s", "/avl_evts?", std::nullopt, std::nullopt,
                            std::nullopt, 60, nullptr);
    // The absent service name leaves empty text after `svc - `. Since the two records differ only
    // in session id and parameters, equal descriptions show that neither gets into the text.
    EXPECT_EQ(withAll.description(), "server - https://s, serverSuffix - /avl_evts?, svc - ");
    EXPECT_EQ(withAll.description(), withNone.description());
}

TEST(RequestRecord, HttpMethodReadsOnlyUpperCaseNames)
{
    EXPECT_EQ(httpMethod::fromRawValue("GET"), HttpMethod::get);
    EXPECT_EQ(httpMethod::fromRawValue("DELETE"), HttpMethod::delete_);
    EXPECT_EQ(httpMethod::fromRawValue("get"), std::nullopt);
    // Only 0 and 1 occur as flags in these tests; an unknown number gives nullopt rather than one
    // of them.
    EXPECT_EQ(BatchRequest::flagFromRawValue(2), std::nullopt);
}

namespace {

// What each call of a batch and the batch completion learn, as lines, and what the performer
// learns of the body: the same batch read from the bytes and read from its decoded tree
// must tell the same.
struct BatchHearing {
    bool isJson = false;
    // Comes from an `error` key of the reply itself, not from one inside an element of the array.
    std::optional<std::int64_t> serverCode;
    std::vector<std::string> lines;
    // The calls that handed on what they read from the bytes.
    int steps = 0;
};

std::string itemsLine(std::size_t call, const ItemUpdateParser& parser)
{
    Json updates = Json::array();
    // Each update becomes a pair of id and data, with null where it has no data. Reading
    // `[{"i":1,"d":{"nm":"a"}}]` for call 0 without an error gives `0 items [[1,{"nm":"a"}]] error
    // none`.
    for (const auto& update : parser.updates)
        updates.push_back({update.id, update.data().value_or(nullptr)});
    // std::get throws when the error is of another type than TolvarJsonError, so such an error
    // stops the test instead of being written as a misleading number.
    return std::to_string(call) + " items " + updates.dump() + " error " +
           (parser.error ? std::to_string(static_cast<int>(std::get<TolvarJsonError>(*parser.error))) : "none");
}

std::string failureLine(std::string_view who, const NetworkRequestError& error)
{
    return std::string(who) + " failure " + std::to_string(static_cast<int>(error.kind));
}

// Calls 0 and 2 read item records, from the bytes when `readers`; call 1 takes its element.
std::shared_ptr<BatchRequest> itemsBatch(BatchHearing& hearing, bool readers)
{
    // The handlers run after this function has returned, so they keep pointers into `hearing`. The
    // caller must keep that object alive and in place until the last of them has run.
    auto lines = &hearing.lines;
    auto steps = &hearing.steps;
    auto batch = BatchRequest::make(
        "https://s", "sid", BatchRequest::BatchRequestFlag::executeAll, URLRequestType::default_,
        [lines](const NetworkResult& result) {
            lines->push_back(result.errorIf() ? failureLine("batch", *result.errorIf()) : std::string("batch arrived"));
        },
        60);
    for (std::size_t call = 0; call < 3; ++call) {
        // The completion is set whether or not a reader follows, so a batch whose bytes are not
        // taken by the readers can still report through the decoded reply, with lines in the same
        // format.
        auto request = std::make_shared<NetworkRequest>(
            URLRequestType::default_, "https://s", NetworkRequest::ajaxSuffix, "sid", "core/update_data_flags",
            std::nullopt, 60, [lines, call](const NetworkResult& result) {
                if (const auto* error = result.errorIf())
                    return lines->push_back(failureLine(std::to_string(call), *error));
                if (call == 1)
                    return lines->push_back("1 value " + result.value().dump());
                ItemUpdateParser parser;
                parser.parse(result.value());
                lines->push_back(itemsLine(call, parser));
            });
        if (readers && call != 1)
            request->setBatchElementReader([lines, steps, call](std::string_view element) {
                // The step runs after this reader has returned and needs the parsed updates then,
                // so it shares ownership of the parser. A shared pointer also keeps the lambda
                // copyable, as std::function requires.
                auto parser = std::make_shared<ItemUpdateParser>();
                std::optional<std::function<void()>> step;
                // Reading and telling are separate: read() only fills the parser, and lines are
                // added when the step runs. A reading that is given up midway thus leaves no trace
                // in the hearing. If read() refuses the element, the empty optional says there is
                // no step.
                if (parser->read(element))
                    step = [lines, steps, call, parser] {
                        ++*steps;
                        lines->push_back(itemsLine(call, *parser));
                    };
                return step;
            });
        batch->requests.push_back(std::move(request));
    }
    return batch;
}

BatchHearing fromBytes(const std::string& body)
{
    BatchHearing hearing;
    auto batch = itemsBatch(hearing, true);
    // Whether a batch offers this handler depends on its calls having readers, so both helpers
    // check that they really take the route they are meant to test.
    auto reader = batch->replyBytesHandler();
    if (!reader)
        throw std::logic_error("a batch with readers reads its bytes");
    ReplyBytesReading read = reader(body);
    // What the performer learns is copied first; `then` is a separate step, and may be absent.
    hearing.isJson = read.isJson;
    hearing.serverCode = read.serverCode;
    if (read.then)
        read.then();
    return hearing;
}

// As the performer hands a batch without readers its reply.
BatchHearing fromTree(const std::string& body)
{
    BatchHearing hearing;
    auto batch = itemsBatch(hearing, false);
    if (batch->replyBytesHandler())
        throw std::logic_error("a batch without readers takes the decoded reply");
    std::optional<Json> reply = NetworkRequestPerformer::decodeReply(body);
    hearing.isJson = reply.has_value();
    // Has to be read before the reply is moved into the result below.
    hearing.serverCode = reply ? json::read(*reply, "error", json::int64) : std::nullopt;
    // A body that does not decode is still passed on as a success, wrapped as binary, so that
    // refusing it is left to the batch's own completion handler.
    batch->completionHandler()(NetworkResult::success(
        reply ? std::move(*reply) : Json::binary(Json::binary_t::container_type(body.begin(), body.end()))));
    return hearing;
}

} // namespace

TEST(BatchBytes, EveryCallLearnsWhatTheDecodedReplyTellsIt)
{
    using namespace std::string_literals;
    struct Case {
        // A std::string can hold a NUL byte: the `s` suffix on one body below keeps the brackets
        // behind it, where a plain literal would be cut short.
        std::string body;
        bool fromBytes; // handed on by the readers, not decoded
    };
    // In the first body quoted brackets, as in `{"x":[1,"]"]}`, must not end an element, nor may
    // an escaped quote end a string. Other bodies have two or five elements for the three calls,
    // so running out and having some left over are both covered. The bodies nested 600 deep, in
    // the reply or in one element, are expected to take the decoded route.
    const std::vector<Case> bodies = {
        {R"([[{"i":1,"d":{"nm":"a"}},{"i":2},{"i":3.0,"d":{}}], {"x":[1,"]"]}, [{"i":4,"d":{"s":"\"}]"}}]])", true},
        {R"( [ {"error":7} , {"error":1} , [ ] ] )", true},
        {R"([[{"i":1,"d":{}}], 5])", true},
        {R"([[],{},[],"extra",{"more":[1]}])", true},
        {R"(["\\", null, -0.5e3])", true},
        {R"([])", false},
        {R"({"error":1})", false},
        {R"({"error":"1"})", false},
        // A server that escapes all but ASCII, in the readers' elements and the others', in
        // names and values, with surrogate pairs and escaped quotes and brackets.
        {R"([[{"i":1,"d":{"a":"\u00e9"}}], {}, []])", true},
        {R"([[], {"a":"\u00e9"}, []])", true},
        {R"([[{"i":1,"d":{"nm":"\u0416\u0443\u043A \ud83d\ude9a","\u006em":"\u0022]"}}], {"\u0416":"\u005c"}, [{"\u0069":2,"d":{"nm":"\u00C9"}}]])",
         true},
        {"[[{\"i\":1,\"d\":{\"nm\":\"\xc3\xa9\\u00e9\\\\u00e9\\\"\"}}], \"\\u005d\\\"]\", []]", true},
        // Escapes the library refuses, in any element: the whole reply is decoded, and refused.
        {R"([[{"i":1,"d":{"nm":"\ud83d"}}], {}, []])", false},
        {R"([[], {"a":"\ude00"}, []])", false},
        {R"([[], {}, [{"i":1,"d":{"nm":"\ud83d\u0041"}}]])", false},
        {R"([[], {"\u00zz":1}, []])", false},
        {R"([[{"i":1,"d":{"nm":"\u00"}}], {}, []])", false},
        // What the quick reading leaves to the library: the whole reply is decoded then.
        {"\xEF\xBB\xBF[[], {}, []]", false},
        {"[[{\"i\":1,\"d\":{}}], {}, []]\0[["s, false},
        // No JSON, or none a reply may be.
        {"", false},
        {"not json", false},
        {R"([[{"i":1,"d":{}}],)", false},
        {R"([[], {}] x)", false},
        {R"([1,,2])", false},
        {R"([tru, {}, []])", false},
        {R"([[{"i":1,"d":{}}], {"a":[}, []])", false},
        {R"([[{"i":1,"d":{}}], {}, []] ])", false},
        {"[[\"\\\"]", false},
        {"5", false},
        {std::string(600, '[') + std::string(600, ']'), false},
        {"[[{\"i\":1,\"d\":" + std::string(600, '[') + std::string(600, ']') + "}], {}, []]", false},
    };
    for (const auto& [body, fromBytesAlone] : bodies) {
        // Cut to 80 bytes because the nested bodies run to more than a thousand.
        SCOPED_TRACE(body.substr(0, 80));
        const auto bytes = fromBytes(body);
        const auto tree = fromTree(body);
        // Zero steps also proves that no reader spoke too early. In `[[{"i":1,"d":{}}], {"a":[},
        // []]` the element of call 0 is fine, but the broken second one must keep its step from
        // running; otherwise call 0 would report a value from a reply that is refused as a whole.
        EXPECT_EQ(bytes.steps > 0, fromBytesAlone);
        EXPECT_EQ(bytes.isJson, tree.isJson);
        EXPECT_EQ(bytes.serverCode, tree.serverCode);
        // The vectors are compared in order, so the calls and the batch completion must be told in
        // the same sequence on both routes, not merely the same things.
        EXPECT_EQ(bytes.lines, tree.lines);
    }
}
