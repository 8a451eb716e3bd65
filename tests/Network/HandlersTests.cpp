#include "Network/ActionFactory.hpp"
#include "Platform/ManualQueue.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace fleet;
using namespace std::chrono_literals;

namespace {

class HandlersTest : public ::testing::Test {
protected:
    HandlersTest() : main(std::make_shared<ManualQueue>()) {}

    std::shared_ptr<ManualQueue> main;
};

const NetworkResult transportFailure = NetworkResult::failure(NetworkRequestError::networkProblem("offline"));

} // namespace

TEST_F(HandlersTest, ServiceErrorResultTellsTheMainQueue)
{
    struct Case {
        NetworkResult result;
        std::optional<NetworkServiceError::Kind> kind;
        std::optional<ReplyError> underlying;
    };
    const std::vector<Case> cases = {
        {NetworkResult::success({{"error", 7}}), NetworkServiceError::Kind::errorInResponse,
         TolvarJsonError::accessDenied},
        {NetworkResult::success({{"error", 13}}), NetworkServiceError::Kind::errorInResponse, TolvarJsonError::unknown},
        {NetworkResult::success({{"error", 0}}), NetworkServiceError::Kind::errorInResponse, TolvarJsonError::success},
        {NetworkResult::success({{"error", "7"}}), std::nullopt, std::nullopt},
        {NetworkResult::success(Json::array()), std::nullopt, std::nullopt},
        {NetworkResult::success(Json::binary({'<'})), std::nullopt, std::nullopt},
        {transportFailure, NetworkServiceError::Kind::networkError, std::nullopt},
    };
    for (const auto& c : cases) {
        bool called = false;
        std::thread other([&] {
            ActionFactory::parseServiceErrorResult(c.result, *main,
                                                   [&](const std::optional<NetworkServiceError>& error) {
                                                       called = true;
                                                       EXPECT_TRUE(main->isCurrent());
                                                       EXPECT_EQ(error.has_value(), c.kind.has_value());
                                                       if (error && c.kind) {
                                                           EXPECT_EQ(error->kind, *c.kind);
                                                           EXPECT_EQ(error->underlying, c.underlying);
                                                       }
                                                   });
        });
        other.join();
        EXPECT_FALSE(called) << "ran before the main queue was pumped";
        main->pump();
        EXPECT_TRUE(called);
    }
}

TEST_F(HandlersTest, EventPollAndCheckUpdatesHandOverTheParsedValues)
{
    std::optional<Result<EventUpdatesReply, NetworkServiceError>> poll;
    ActionFactory::parseEventUpdatesResult(NetworkResult::success({{"tm", 42}, {"events", Json::array()}}),
                                           [&](const auto& result) { poll = result; });
    ASSERT_TRUE(poll && poll->isSuccess());
    EXPECT_EQ(poll->value().serverTime, 42);
    EXPECT_TRUE(poll->value().events.empty());

    ActionFactory::parseEventUpdatesResult(NetworkResult::success({{"tm", 42}}),
                                           [&](const auto& result) { poll = result; });
    EXPECT_EQ(poll->error().underlying, ReplyError(ParsingError::unexpectedJson));
    ActionFactory::parseEventUpdatesResult(transportFailure, [&](const auto& result) { poll = result; });
    EXPECT_EQ(poll->error().kind, NetworkServiceError::Kind::networkError);

    std::optional<Result<EventsReply, NetworkServiceError>> events;
    ActionFactory::parseEventsResult(NetworkResult::success(Json::parse(R"({"5":[{"ignition":{"a":{"state":0}}}]})")),
                                     [&](const auto& result) { events = result; });
    ASSERT_TRUE(events && events->isSuccess());
    EXPECT_EQ(events->value().ignitions, (std::vector<Ignition>{{5, IgnitionState::off}}));
    ActionFactory::parseEventsResult(NetworkResult::success({{"error", 1}}),
                                     [&](const auto& result) { events = result; });
    EXPECT_EQ(events->error().underlying, ReplyError(TolvarJsonError::invalidSession));
    EXPECT_EQ(main->pump(), 0u) << "only the service error handler hops to main";
}

TEST_F(HandlersTest, PropertyUpdateGivesNothingForAnyFailure)
{
    std::optional<std::pair<std::string, std::string>> property;
    bool called = false;
    auto completion = [&](const auto& value) {
        called = true;
        property = value;
    };
    ActionFactory::parsePropertyUpdateResult(NetworkResult::success({{"n", "a"}, {"v", "b"}}), completion);
    EXPECT_EQ(property, std::make_pair(std::string("a"), std::string("b")));
    for (const auto& result :
         {transportFailure, NetworkResult::success({{"error", 4}}), NetworkResult::success(Json::object())}) {
        called = false;
        ActionFactory::parsePropertyUpdateResult(result, completion);
        EXPECT_TRUE(called);
        EXPECT_FALSE(property);
    }
}
