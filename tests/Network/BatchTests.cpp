#include "FixedRequestContext.hpp"
#include "NetworkTestSupport.hpp"

#include "Network/ActionFactory.hpp"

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

    struct BatchOutcome {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<std::optional<NetworkRequestError>> error;

        BatchAction::Completion handler()
        {
            return [this](const std::optional<NetworkRequestError>& e) {
                std::lock_guard lock(mutex);
                error = e;
                done.notify_all();
            };
        }
        std::optional<NetworkRequestError> wait()
        {
            std::unique_lock lock(mutex);
            if (!done.wait_for(lock, std::chrono::seconds(10), [this] { return error.has_value(); }))
                throw std::runtime_error("the batch did not complete");
            return *error;
        }
    };

    std::shared_ptr<FixedRequestContext> context;
    ActionFactory factory;
};

} // namespace

TEST_F(BatchTest, ShortReplyArrayFailsTheCallsBeyondItsEnd)
{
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
    EXPECT_EQ(request.params, (Json{{"params",
                                     {{{"svc", "core/search_item"}, {"params", {{"id", 1}}}},
                                      {{"svc", "core/search_item"}, {"params", {{"id", 2}}}},
                                      {{"svc", "unit/get_events"}}}},
                                    {"flags", 0}}));
}

TEST_F(BatchTest, ReplyThatIsNoArrayFailsEveryCallAndIsLoggedOnce)
{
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
    ASSERT_EQ(errorEvents().size(), 1u);
    EXPECT_EQ(errorEvents()[0].parameters.at("error_code"), AnalyticsValue("1"));
}

TEST_F(BatchTest, TransportFailureReachesTheBatchAndEveryCall)
{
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
    ASSERT_TRUE(outcome.error.has_value()) << "not completed at once";
    EXPECT_EQ(*outcome.error, std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BatchTest, EmptyBatchRecordSendsNoCallsAndCompletesOnlyItself)
{
    server.script("core/batch", {ScriptedReply::json(Json::array())});
    Completion batchCompletion;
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
    EXPECT_EQ(withAll.description(), "server - https://s, serverSuffix - /avl_evts?, svc - ");
    EXPECT_EQ(withAll.description(), withNone.description());
}

TEST(RequestRecord, HttpMethodReadsOnlyUpperCaseNames)
{
    EXPECT_EQ(httpMethod::fromRawValue("GET"), HttpMethod::get);
    EXPECT_EQ(httpMethod::fromRawValue("DELETE"), HttpMethod::delete_);
    EXPECT_EQ(httpMethod::fromRawValue("get"), std::nullopt);
    EXPECT_EQ(BatchRequest::flagFromRawValue(2), std::nullopt);
}
