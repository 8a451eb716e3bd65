/*
 * Checks how the raw result of a request becomes what a caller works with: a service error, an
 * event poll, a list of events, a stored property or the account's data. The tests feed the
 * parsing functions results made by hand, so no request is sent. The service error handler is
 * called from a second thread and has to answer on the main queue, which the test pumps itself;
 * the event parsers call back directly, and the two read functions simply return a Result.
 */
#include "Network/AccountDataRequest.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/CustomPropertyRequest.hpp"
#include "Platform/ManualQueue.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace fleet;
using namespace std::chrono_literals;

namespace {

class HandlersTest : public ::testing::Test {
protected:
    HandlersTest() : main(std::make_shared<ManualQueue>()) {}

    // Work posted here waits until the test pumps it, so a test can look at the state before and
    // after the hop.
    std::shared_ptr<ManualQueue> main;
};

// Shared by the tests below as the result of a request that got no reply at all.
const NetworkResult transportFailure = NetworkResult::failure(NetworkRequestError::networkProblem("offline"));

} // namespace

TEST_F(HandlersTest, ServiceErrorResultTellsTheMainQueue)
{
    // An empty kind means that the handler must be called with no error; underlying is compared
    // only when an error was both expected and received.
    struct Case {
        NetworkResult result;
        std::optional<NetworkServiceError::Kind> kind;
        std::optional<ReplyError> underlying;
    };
    // A reply counts as an error only with a whole-number code. The string "7", an array and
    // binary data all give no error here, whereas 0 is reported as an error whose cause is
    // success.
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
        // Calling from another thread is what makes the isCurrent() check worth something: a
        // handler run in place would run outside the main queue.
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
        // Joining first means that the call has returned and that called can be read here without
        // a race.
        other.join();
        EXPECT_FALSE(called) << "ran before the main queue was pumped";
        main->pump();
        // The checks inside the handler count for nothing if it is not run, so this makes sure
        // that it was.
        EXPECT_TRUE(called);
    }
}

TEST_F(HandlersTest, EventPollAndCheckUpdatesHandOverTheParsedValues)
{
    std::optional<Result<EventUpdatesReply, NetworkServiceError>> poll;
    // The callback has run by the time the call returns, which is why poll can be read in the next
    // statement without pumping.
    ActionFactory::parseEventUpdatesResult(NetworkResult::success({{"tm", 42}, {"events", Json::array()}}),
                                           [&](const auto& result) { poll = result; });
    // Stops the test here if there is no success, because the lines below take the value out.
    ASSERT_TRUE(poll && poll->isSuccess());
    EXPECT_EQ(poll->value().serverTime, 42);
    EXPECT_TRUE(poll->value().events.empty());

    // A reply with the time but no events is a malformed one, not an empty poll; the empty array
    // above is the way to say that nothing happened.
    ActionFactory::parseEventUpdatesResult(NetworkResult::success({{"tm", 42}}),
                                           [&](const auto& result) { poll = result; });
    EXPECT_EQ(poll->error().underlying, ReplyError(ParsingError::unexpectedJson));
    ActionFactory::parseEventUpdatesResult(transportFailure, [&](const auto& result) { poll = result; });
    EXPECT_EQ(poll->error().kind, NetworkServiceError::Kind::networkError);

    std::optional<Result<EventsReply, NetworkServiceError>> events;
    // The key "5" becomes the number 5 in the parsed ignition, and state 0 becomes off.
    ActionFactory::parseEventsResult(NetworkResult::success(Json::parse(R"({"5":[{"ignition":{"a":{"state":0}}}]})")),
                                     [&](const auto& result) { events = result; });
    ASSERT_TRUE(events && events->isSuccess());
    EXPECT_EQ(events->value().ignitions, (std::vector<Ignition>{{5, IgnitionState::off}}));
    ActionFactory::parseEventsResult(NetworkResult::success({{"error", 1}}),
                                     [&](const auto& result) { events = result; });
    EXPECT_EQ(events->error().underlying, ReplyError(TolvarJsonError::invalidSession));
    // Nothing was waiting on the queue after five parsed replies, so none of them was posted
    // there.
    EXPECT_EQ(main->pump(), 0u) << "only the service error handler hops to main";
}

namespace {

// A failure's kind and server code, or the success as "ok".
template <class Value>
std::string outcome(const Result<Value, NetworkServiceError>& result)
{
    if (result.isSuccess())
        return "ok";
    const auto& error = result.error();
    std::string text = std::to_string(static_cast<int>(error.kind));
    // Only a server code is added. A parser's finding is also an underlying error but has no
    // number, so it leaves the kind alone: error 7 gives the kind, a colon and 7, an unreadable
    // reply just the kind.
    if (error.underlying)
        if (const auto* code = std::get_if<TolvarJsonError>(&*error.underlying))
            text += ":" + std::to_string(tolvarJsonError::errorCode(*code));
    return text;
}

// Written in the form that outcome() produces and computed from the enum, so that the tables below
// do not depend on the numbers behind the kinds.
const std::string networkError = std::to_string(static_cast<int>(NetworkServiceError::Kind::networkError));
const std::string unexpected = std::to_string(static_cast<int>(NetworkServiceError::Kind::unexpectedNetworkResponse));
const std::string inResponse = std::to_string(static_cast<int>(NetworkServiceError::Kind::errorInResponse));

} // namespace

TEST_F(HandlersTest, AStoredPropertyIsTheOnlySuccessOfAPropertyWrite)
{
    // Success takes both n and v as strings, and an empty v will do. A missing v, a numeric v or
    // an array is an unexpected response, while a reply with an error code keeps that code, even
    // when it is 0.
    const std::vector<std::pair<NetworkResult, std::string>> cases = {
        {NetworkResult::success({{"n", "znsvlist"}, {"v", R"({"e":{}})"}}), "ok"},
        {NetworkResult::success({{"n", "m_monu"}, {"v", ""}}), "ok"},
        {NetworkResult::success({{"error", 7}}), inResponse + ":7"},
        {NetworkResult::success({{"error", 0}}), inResponse + ":0"},
        {NetworkResult::success({{"n", "znsvlist"}}), unexpected},
        {NetworkResult::success({{"n", "a"}, {"v", 1}}), unexpected},
        {NetworkResult::success(Json::array({"n", "v"})), unexpected},
        {NetworkResult::success(Json::binary({'<'})), unexpected},
        {transportFailure, networkError},
    };
    // The reply is printed with a failed check; a transport failure has no value to print, hence
    // the test of valueIf().
    for (const auto& [result, expected] : cases)
        EXPECT_EQ(outcome(readUpdatedProperty(result)), expected) << (result.valueIf() ? result.value().dump() : "");
    EXPECT_EQ(readUpdatedProperty(NetworkResult::success({{"n", "znsvlist"}, {"v", "x"}})).value(),
              (UpdatedProperty{"znsvlist", "x"}));
}

TEST_F(HandlersTest, AccountDataIsAnyObjectButAnErrorReply)
{
    // An object passes whatever its fields are, even with none. An array, binary data and null are
    // unexpected responses, so an empty object and an absent one are not the same thing.
    const std::vector<std::pair<NetworkResult, std::string>> cases = {
        {NetworkResult::success(Json::object()), "ok"},
        {NetworkResult::success({{"plan", 1}, {"enabled", "yes"}}), "ok"},
        {NetworkResult::success({{"error", 7}}), inResponse + ":7"},
        {NetworkResult::success(Json::array()), unexpected},
        {NetworkResult::success(Json::binary({'<', 'h'})), unexpected},
        {NetworkResult::success(nullptr), unexpected},
        {transportFailure, networkError},
    };
    for (const auto& [result, expected] : cases)
        EXPECT_EQ(outcome(readAccountData(result)), expected) << (result.valueIf() ? result.value().dump() : "");
    // Everything that does not read keeps its default, so an empty reply is an account of defaults.
    EXPECT_EQ(readAccountData(NetworkResult::success(Json::object())).value(), AccountInfo{});
}
