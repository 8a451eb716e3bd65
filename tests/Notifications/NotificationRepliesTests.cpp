/*
 * Feeds server replies to the functions that read rule searches, updates and rule data, and checks
 * which failure, if any, each reply is read as. Two tests call the readers directly with tables of
 * JSON. The last one goes through the handlers, which take a network result and post the
 * completion to a queue, and so also checks when and in what order completions run. Failures are
 * turned into short words by describe() so they can be compared as text.
 */
#include "Notifications/NotificationReplies.hpp"

#include "Platform/ManualQueue.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using namespace notificationReplies;
using Kind = NetworkServiceError::Kind;

// A rule entry of a resource's "unf" object that reads.
Json rule(std::int64_t id, const std::string& name)
{
    // The entry is complete on purpose: the search test sets it beside {"id": 2}, which has
    // nothing but an id and is skipped.
    return {{"id", id},         {"n", name}, {"ta", 0},
            {"td", 0},          {"ma", 0},   {"fl", 0},
            {"ac", 0},          {"un", {1}}, {"act", {"mobile_apps"}},
            {"trg", "geozone"}, {"crc", 1},  {"txt", "%UNIT%"}};
}

// What a failure reads as: "ok", the kind, and for server errors and parser findings the cause.
std::string describe(const std::optional<NetworkServiceError>& error)
{
    if (!error)
        return "ok";
    switch (error->kind) {
    case Kind::errorInResponse:
        // The cause of an errorInResponse is either a server code or a parser finding. The
        // underlying value is dereferenced without a check, so an error of this kind has to carry
        // one.
        if (const auto* code = std::get_if<TolvarJsonError>(&*error->underlying))
            return "server " + std::to_string(static_cast<std::int64_t>(*code));
        return "unexpectedJson";
    case Kind::responseConvertingFailed:
        return "responseConvertingFailed";
    case Kind::unexpectedNetworkResponse:
        return "unexpectedNetworkResponse";
    case Kind::networkError:
        return "networkError";
    case Kind::noDataInResponse:
        return "noDataInResponse";
    }
    // Reached only by a kind the switch does not list. As there is no default, compilers can warn
    // when a kind is added and not handled here.
    return "?";
}

TEST(NotificationRepliesTest, TheSearchListsEveryReadableRuleAndTellsAFailureFromNoRules)
{
    // Rule 2 is unreadable and drops out alone, while rules 1 and 3 of the same resource stay. The
    // resource without an id loses its rule even though the rule itself reads.
    const Json item1{{"id", 10}, {"unf", {{"1", rule(1, "Geofence")}, {"2", {{"id", 2}}}, {"3", rule(3, "Exit")}}}};
    const Json empty{{"id", 11}, {"unf", Json::object()}};
    const Json noId{{"unf", {{"4", rule(4, "Lost")}}}};
    const Json item2{{"id", 12}, {"unf", {{"5", rule(5, "Alarm")}}}};
    struct Case {
        Json reply;
        std::vector<std::string> rules; // name@resource
        std::string error;
    };
    // One entry that is not an object spoils the list: item1 alone would give two rules, but next
    // to the number 3 it gives none. Replies of a wrong shape still count as "ok"; only an error
    // code makes a failure.
    const std::vector<Case> cases = {
        {{{"items", {item1, empty, noId, item2}}}, {"Geofence@10", "Exit@10", "Alarm@12"}, "ok"},
        // Only an error code: a failure now, where it used to read as an account without rules.
        {{{"error", 4}}, {}, "server 4"},
        {{{"items", Json::array()}}, {}, "ok"},
        {{{"items", {item1, 3}}}, {}, "ok"}, // not a list of objects
        {Json::array(), {}, "ok"},
        {"garbage", {}, "ok"},
    };
    for (const auto& c : cases) {
        std::optional<NetworkServiceError> error;
        std::vector<std::string> names;
        // No list and an empty list both end up as no names here, so it is the error that tells
        // them apart.
        for (const auto& notification :
             readNotificationsSearchReply(c.reply, error).value_or(std::vector<UnitNotification>{}))
            names.push_back(notification.name + "@" + std::to_string(notification.resourceId));
        EXPECT_EQ(names, c.rules) << c.reply.dump();
        EXPECT_EQ(describe(error), c.error) << c.reply.dump();
    }
}

TEST(NotificationRepliesTest, UpdatesSucceedOnlyWithTheirSuccessShape)
{
    struct Case {
        Json reply;
        std::string save, remove, enable; // for the rule 7
    };
    // A delete succeeds with the rule's id and null, a save or an enable with an id and an object.
    // Delete and enable also compare the id with 7, while the save reader is given no id to
    // compare. The code 0 counts as success for a save only.
    const std::vector<Case> cases = {
        {Json::array({7, nullptr}), "unexpectedJson", "ok", "unexpectedJson"},
        {Json::array({7, {{"n", "Exit"}}}), "ok", "unexpectedJson", "ok"},
        {Json::array({8, nullptr}), "unexpectedJson", "unexpectedJson", "unexpectedJson"},
        {Json::array({7}), "unexpectedJson", "unexpectedJson", "unexpectedJson"},
        {Json::array(), "unexpectedJson", "unexpectedJson", "unexpectedJson"},
        {{{"error", 4}}, "server 4", "server 4", "server 4"},
        {{{"error", 9999}}, "server -1", "server -1", "server -1"}, // a code outside the table: unknown
        {{{"error", 0}}, "ok", "unexpectedJson", "unexpectedJson"},
        {{{"error", "4"}}, "unexpectedJson", "unexpectedJson", "unexpectedJson"},
        // Garbage: a saved rule used to be taken from any reply without a code.
        {"<html>", "unexpectedJson", "unexpectedJson", "unexpectedJson"},
        {Json::object(), "unexpectedJson", "unexpectedJson", "unexpectedJson"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(readNotificationSaveReply(c.reply)), c.save) << c.reply.dump();
        EXPECT_EQ(describe(readNotificationDeleteReply(c.reply, 7)), c.remove) << c.reply.dump();
        EXPECT_EQ(describe(readNotificationEnableReply(c.reply, 7)), c.enable) << c.reply.dump();
    }
}

TEST(NotificationRepliesTest, CompletionsRunOnTheQueueAndOneRuleIsReadFromTheData)
{
    // This queue runs nothing until pump() is called, which lets the test look at the moment
    // between the handler's return and the completion.
    auto main = std::make_shared<ManualQueue>();
    std::vector<std::string> heard;
    auto record = [&](const std::string& what) {
        // The text is captured by copy because the parameter refers to a temporary string that is
        // gone by the time the queue runs the completion.
        return [&, what](const std::optional<NetworkServiceError>& error) {
            EXPECT_TRUE(main->isCurrent());
            heard.push_back(what + " " + describe(error));
        };
    };
    const auto transport = NetworkResult::failure(NetworkRequestError::networkProblem("reset"));
    handleNotificationSaveReply(transport, main, record("save"));
    handleNotificationDeleteReply(NetworkResult::success(Json::array({7, nullptr})), 7, main, record("delete"));
    handleNotificationEnableReply(NetworkResult::success(Json::array({7, nullptr})), 7, main, record("enable"));
    // Even a failure known at once must be posted and not reported from inside the handler's call.
    EXPECT_TRUE(heard.empty()) << "a completion ran before the queue did";

    auto first = [&](const std::string& what) {
        return [&, what](std::optional<Json> notification, const std::optional<NetworkServiceError>& error) {
            heard.push_back(what + " " + (notification ? notification->dump() : "none") + " " + describe(error));
        };
    };
    // Chains the two steps a caller uses to get one rule: the list is read from the reply, and
    // then firstNotificationData() picks its first entry or passes the error on.
    auto data = [&](const NetworkResult& result, const std::string& what) {
        handleNotificationDataReply(
            result, main,
            [&, what](std::optional<std::vector<Json>> list, const std::optional<NetworkServiceError>& error) {
                firstNotificationData(std::move(list), error, main, first(what));
            });
    };
    data(NetworkResult::success(Json::array({{{"id", 1}}, {{"id", 2}}})), "two");
    data(NetworkResult::success(Json::array()), "empty");
    data(NetworkResult::success({{"id", 1}}), "dictionary");
    data(NetworkResult::success({{"error", 7}}), "denied");
    data(transport, "lost");
    main->pump();
    // One pump also runs what is posted while it works. "two" was asked first, but its result is
    // posted a second time and so lands after "lost". An empty list becomes noDataInResponse at
    // the picking step.
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "save networkError",
                         "delete ok",
                         "enable unexpectedJson",
                         "empty none noDataInResponse",
                         "dictionary none unexpectedNetworkResponse",
                         "denied none server 7",
                         "lost none networkError",
                         // The one found rule comes one turn later than the failures.
                         "two {\"id\":1} ok",
                     }));

    bool searched = false;
    handleNotificationsSearchReply(transport, main, [&](std::vector<UnitNotification> rules, const auto& error) {
        // This completion gets a plain vector and not an optional one, so a lost connection shows
        // as an empty list together with an error.
        searched = rules.empty() && describe(error) == "networkError";
    });
    main->pump();
    EXPECT_TRUE(searched);
}

} // namespace
} // namespace fleet
