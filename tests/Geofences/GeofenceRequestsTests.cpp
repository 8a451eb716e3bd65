/*
 * Checks how server replies become geofences, groups or errors, and how the parameters of geofence
 * and group requests are built. For replies, a JSON text is wrapped as a network result, handed to
 * one of the reply rules and reduced to a short outcome text that a table can compare. Parameters
 * are compared as whole JSON objects, so an extra or lost key fails as surely as a wrong value. No
 * request is sent, and the tests share only a constant network failure and one sample zone, so
 * they can run in any order.
 */
#include "Geofences/AddGeofenceInteractor.hpp"
#include "Geofences/GeofenceRequests.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// This stands for a request that got no reply, which the rules must report as "network" and not
// mistake for a badly shaped reply.
const NetworkResult offline = NetworkResult::failure(NetworkRequestError::networkProblem("offline"));

// An error object such as {"error": 7} is wrapped as a success too, because the network call
// itself worked. Finding the error inside is the job of the reply rules.
NetworkResult reply(const char* text)
{
    return NetworkResult::success(Json::parse(text));
}

// "ok", or the failure's kind with the server's code or the parsing error after it.
std::string outcome(const std::optional<NetworkServiceError>& error)
{
    if (!error)
        return "ok";
    // The error's kind is used as the index, so these names must stay in the order of the
    // enumerators. A kind added without a name here would read past the end.
    static const char* kinds[] = {"inResponse", "converting", "unexpected", "network", "noData"};
    std::string text = kinds[static_cast<int>(error->kind)];
    // Only some errors carry an underlying cause. A server error gives its code, as in
    // "inResponse:7", any other cause gives ":parsing", and without a cause the kind stands alone,
    // as in "converting".
    if (error->underlying) {
        if (const auto* code = std::get_if<TolvarJsonError>(&*error->underlying))
            text += ":" + std::to_string(tolvarJsonError::errorCode(*code));
        else
            text += ":parsing";
    }
    return text;
}

// Drops the value of a successful result and passes the rest to the overload above. The error is
// read only after the success check, since a successful result has none.
template <class Value>
std::string outcome(const Result<Value, NetworkServiceError>& result)
{
    return outcome(result.isSuccess() ? std::nullopt : std::optional(result.error()));
}

const char* zone17 = R"({"id": 17, "n": "Yard", "t": 3, "c": 2154477814, "p": [{"x": 10.5, "y": 51.2, "r": 150}]})";

} // namespace

TEST(GeofenceRepliesTest, EachReplyRuleTakesOnlyItsOwnShape)
{
    struct Case {
        const char* rule;
        NetworkResult result;
        std::string expected;
    };
    // The reply to a zone change is a pair, the id and then the zone. The text is kept in a
    // variable because the field checks after the table parse it again.
    const std::string zoneReply = std::string("[17, ") + zone17 + "]";
    // The rules differ in what they call a bad shape. A zone pair that is too short is
    // "unexpected", but one whose object lacks the zone's data is "converting". A deletion must
    // name the id that was asked for, so [17, null] succeeds for 17 and fails for 18, while the
    // group deletion rule is given no id to compare. Zone data without a zone in its array is
    // "noData", and an object in place of the array is "unexpected".
    const std::vector<Case> cases = {
        {"zone", reply(zoneReply.c_str()), "ok"},
        {"zone", reply("[17]"), "unexpected"},
        {"zone", reply("[]"), "unexpected"},
        {"zone", reply(R"(["17", {"n": "Yard"}])"), "unexpected"},
        {"zone", reply(R"([17, {"id": 17}])"), "converting"},
        {"zone", reply(R"({"error": 7})"), "inResponse:7"},
        {"zone", offline, "network"},
        {"deleted 17", reply("[17, null]"), "ok"},
        {"deleted 18", reply("[17, null]"), "inResponse:parsing"},
        {"deleted 17", reply("[17]"), "inResponse:parsing"},
        {"deleted 17", reply(R"({"error": 4})"), "inResponse:4"},
        {"group", reply(R"([4, {"id": 4, "n": "North", "d": "", "zns": [17, 18]}])"), "ok"},
        {"group", reply(R"([4, {"id": 4, "n": "North", "zns": [17]}])"), "unexpected"},
        {"group", reply(R"([4, {"id": 4, "n": "North", "d": "", "zns": ["17"]}])"), "unexpected"},
        {"group", reply(R"({"error": 6})"), "inResponse:6"},
        {"group deleted", reply("[4, null]"), "ok"},
        {"group deleted", reply(R"({"error": 7})"), "inResponse:7"},
        {"group deleted", offline, "network"},
        {"zone data", reply((std::string("[") + zone17 + "]").c_str()), "ok"},
        {"zone data", reply("[]"), "noData"},
        {"zone data", reply("[1]"), "noData"},
        {"zone data", reply("{}"), "unexpected"},
        {"zone data", reply(R"({"error": 5})"), "inResponse:5"},
    };
    for (const auto& c : cases) {
        // A std::string makes the comparisons below go by content, where two character pointers
        // would compare addresses.
        const std::string rule = c.rule;
        // "deleted 17" carries the id to check: substr(8) skips the word and its space and leaves
        // "17". A rule name that fits no branch ends up in the last one, so a misspelled name
        // would test zone data.
        std::string found;
        if (rule == "zone")
            found = outcome(zoneReplies::zone(c.result, 2001));
        else if (rule.starts_with("deleted"))
            found = outcome(zoneReplies::zoneDeleted(c.result, std::stoll(rule.substr(8))));
        else if (rule == "group")
            found = outcome(zoneReplies::group(c.result, 2001));
        else if (rule == "group deleted")
            found = outcome(zoneReplies::groupDeleted(c.result));
        else
            found = outcome(zoneReplies::zoneData(c.result));
        // A failed result has no value to print, so it is asked for before value() is called.
        EXPECT_EQ(found, c.expected) << c.rule << " " << (c.result.valueIf() ? c.result.value().dump() : "offline");
    }

    const auto geofence = zoneReplies::zone(reply(zoneReply.c_str()), 2001).value();
    EXPECT_EQ(geofence.id, 17);
    // The reply does not name a resource, so this id can only come from the argument.
    EXPECT_EQ(geofence.resourceId, 2001);
    EXPECT_EQ(geofence.points.at(0).radius, 150u);
    const auto group =
        zoneReplies::group(reply(R"([4, {"id": 4, "n": "North", "d": "x", "zns": [17, 18]}])"), 2001).value();
    // Comparing the encoded forms covers all encoded fields at once, with the resource again taken
    // from the argument.
    EXPECT_EQ(group.encoded(), GeofenceGroup::make("North", 4, 2001, "x", {17, 18}).encoded());
}

TEST(GeofenceRepliesTest, TheSearchTakesTheZonesOfResourcesWithAnId)
{
    // Entries that cannot be used are skipped without failing the rest: zone "2" is a number, one
    // item has no id, and item 8 has no zones. The resource is the id of the enclosing item, so
    // zone 3 is listed under 7 despite its own "rid" of 99.
    const auto found = zoneReplies::search(reply(R"({"items": [
        {"id": 7, "zl": {"1": {"id": 1, "n": "One"}, "2": 5, "3": {"id": 3, "n": "Three", "rid": 99}}},
        {"zl": {"4": {"id": 4, "n": "No resource"}}},
        {"id": 8},
        {"id": 9, "zl": {"5": {"id": 5, "n": "Five"}}}]})"));
    // The loop below dereferences the geofences, so the test has to stop if there are none.
    ASSERT_TRUE(found.geofences);
    EXPECT_FALSE(found.error);
    std::vector<std::pair<std::int64_t, std::int64_t>> keys;
    for (const auto& geofence : *found.geofences)
        keys.emplace_back(geofence.resourceId, geofence.id);
    EXPECT_EQ(keys, (std::vector<std::pair<std::int64_t, std::int64_t>>{{7, 1}, {7, 3}, {9, 5}}));

    // For these shapes the search gives neither geofences nor an error, so a caller has to handle
    // both being absent.
    for (const char* shape : {"[]", "{}", R"({"items": {}})", R"({"items": [1]})"}) {
        const auto none = zoneReplies::search(reply(shape));
        EXPECT_FALSE(none.geofences) << shape;
        EXPECT_FALSE(none.error) << shape;
    }
    EXPECT_EQ(outcome(zoneReplies::search(reply(R"({"error": 1})")).error), "inResponse:1");
    EXPECT_EQ(outcome(zoneReplies::search(offline).error), "network");
}

TEST(GeofenceParamsTest, CopiesDescriptionsAndGroupUpdatesSetTheirKeysOverTheRest)
{
    // The item id 5 and the call mode "x" are there to be overwritten, which shows that stale
    // values in the stored data do not reach the request.
    const Json data = Json::parse(R"({"id": 17, "itemId": 5, "n": "Yard", "d": "old", "callMode": "x",
                                      "t": 2, "w": 0, "p": [{"x": 1, "y": 2, "r": 0}], "c": 1})");
    // The copy is sent as a new zone with id 0, and its source is named by the two "old" keys.
    // Resource 2001 goes into both "itemId" and "oldItemId".
    Json copy = zoneParams::copy(data, 17, 2001, std::string("Yard copy"));
    EXPECT_EQ(copy, Json::parse(R"({"id": 0, "itemId": 2001, "n": "Yard copy", "d": "old", "callMode": "create",
                                    "oldItemId": 2001, "oldZoneId": 17, "t": 2, "w": 0,
                                    "p": [{"x": 1, "y": 2, "r": 0}], "c": 1})"));
    // Without a new name the copy keeps the one in the data.
    EXPECT_EQ(zoneParams::copy(data, 17, 2001, std::nullopt)["n"], "Yard");

    for (const char* text : {"", "<b>Gate</b> &amp; yard"}) {
        Json expected = data;
        // Updating overwrites these four keys and leaves the others as they were. The markup is
        // expected back exactly as given, neither escaped nor stripped.
        expected.update(Json{{"id", 17}, {"itemId", 2001}, {"callMode", "update"}, {"d", text}});
        EXPECT_EQ(zoneParams::description(data, 17, 2001, text), expected) << text;
    }

    const auto group = GeofenceGroup::make("North", 4, 2001, std::nullopt, {17, 18});
    // The optional arguments are the name, the description and the members. One that is absent
    // falls back to the group's own value, so "North" and both members are sent again beside the
    // new description.
    EXPECT_EQ(zoneParams::groupUpdate(group, std::nullopt, std::string("new"), std::nullopt),
              Json::parse(R"({"itemId": 2001, "id": 4, "callMode": "update", "n": "North", "d": "new",
                              "zns": [17, 18]})"));
    // Neither the group nor the change has a description here, and the key is still sent as a
    // text, not left out or null.
    EXPECT_EQ(zoneParams::groupUpdate(group, std::string("South"), std::nullopt, std::vector<std::int64_t>{})["d"], "");
}

TEST(GeofenceParamsTest, GroupChangesSendOnlyTheGroupsWhoseMembersChange)
{
    // The three groups hold geofence 17 once, not at all and twice, which covers each case that
    // joining and leaving must tell apart.
    const std::vector<GeofenceGroup> groups = {
        GeofenceGroup::make("holds it", 1, 7, std::nullopt, {3, 17}),
        GeofenceGroup::make("lacks it", 2, 7, std::nullopt, {3}),
        GeofenceGroup::make("twice", 3, 7, std::nullopt, {17, 4, 17}),
    };
    const auto members = [](const std::vector<GeofenceGroup>& changed) {
        std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> found;
        for (const auto& group : changed)
            found.emplace_back(group.id, group.geofenceIDs);
        return found;
    };
    using Members = std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>;
    // Groups 1 and 3 already hold 17 and are left out. Group 2 gets it after its existing members.
    EXPECT_EQ(members(AddGeofenceInteractor::joining(groups, 17)), (Members{{2, {3, 17}}}));
    // Group 2 never held 17, so it is left out. In group 3 only the first 17 goes, which turns
    // {17, 4, 17} into {4, 17}.
    EXPECT_EQ(members(AddGeofenceInteractor::leaving(groups, 17)), (Members{{1, {3}}, {3, {4, 17}}}));
}
