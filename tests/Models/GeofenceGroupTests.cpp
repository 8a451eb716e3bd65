/*
 * Covers the two ways a GeofenceGroup is read, from a server reply with fromJson and from its own
 * encoded form with decoded, and what it sends back through propItem. The reply reader fills in
 * defaults for absent optional keys, while the encoded form requires nearly every key. Identity
 * rests on the group id and the resource id, so checks on other fields must compare them directly
 * or through encoded().
 */
#include "Models/GeofenceGroup.hpp"
#include "Models/Item.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(GeofenceGroup, ReadsNameAndIdAndDefaults)
{
    auto group = GeofenceGroup::fromJson(Json::parse(R"({"n": "North", "id": 3, "rid": 12, "d": "x", "zns": [5, 6]})"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->geofenceIDs, (std::vector<std::int64_t>{5, 6}));
    // The resource id goes first and the group id second; swapping them would give another group's
    // id.
    EXPECT_EQ(group->uniqueId, makeUniqueId(12, 3));
    auto bare = GeofenceGroup::fromJson(Json::parse(R"({"n": "North", "id": 3})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->resourceId, 0);
    EXPECT_FALSE(bare->description);
    EXPECT_TRUE(bare->geofenceIDs.empty());
    // The name and the id have no default: without an id, or with a number as the name, no group
    // is built.
    EXPECT_FALSE(GeofenceGroup::fromJson(Json::parse(R"({"n": "North"})")));
    EXPECT_FALSE(GeofenceGroup::fromJson(Json::parse(R"({"n": 1, "id": 3})")));
}

TEST(GeofenceGroup, MembersAreAllIntegersOrNoneAndTheIdMustBeAnInteger)
{
    // An empty optional means no group at all, while an empty vector means a group without
    // members. In [5, "7"] the valid 5 is dropped too, since a partly read list would pass for the
    // full membership.
    const std::vector<std::pair<const char*, std::optional<std::vector<std::int64_t>>>> cases = {
        {R"({"n": "A", "id": 3, "zns": [5, 7]})", std::vector<std::int64_t>{5, 7}},
        {R"({"n": "A", "id": 3, "zns": [5, "7"]})", std::vector<std::int64_t>{}},
        {R"({"n": "A", "id": 3, "zns": "5,7"})", std::vector<std::int64_t>{}},
        {R"({"n": "A", "id": 3, "zns": [5.5]})", std::vector<std::int64_t>{}},
        {R"({"n": "A", "id": "3", "zns": [5]})", std::nullopt},
        {R"({"n": "A", "id": 3.5})", std::nullopt},
    };
    for (const auto& [text, members] : cases) {
        const auto group = GeofenceGroup::fromJson(Json::parse(text));
        // Must be an ASSERT: once both sides agree, a present group guarantees that *members holds
        // a value.
        ASSERT_EQ(group.has_value(), members.has_value()) << text;
        if (group) {
            EXPECT_EQ(group->geofenceIDs, *members) << text;
        }
    }
}

TEST(GeofenceGroup, OneGroupOfOneResourceWhateverItHolds)
{
    const auto group = GeofenceGroup::make("North", 3, 12, std::nullopt, {5});
    EXPECT_EQ(group.uniqueId, makeUniqueId(12, 3));
    // Name, description and members all differ, yet the groups are equal because id 3 and resource
    // 12 match.
    EXPECT_EQ(group, GeofenceGroup::make("South", 3, 12, "d", {}));
    EXPECT_NE(group, GeofenceGroup::make("North", 3, 13, std::nullopt, {5}));
    EXPECT_NE(group, GeofenceGroup::make("North", 4, 12, std::nullopt, {5}));

    // Its own update goes to the groups' operation, never to the zones'.
    const auto item = group.propItem();
    EXPECT_EQ(item.svc, "resource/update_zones_group");
    EXPECT_EQ(item.id, 12);
    // The item is addressed by resource 12, while the group's own id 3 travels in the parameters.
    // An absent description is sent as empty text.
    EXPECT_EQ(item.requestParams(PropItemCallMode::update),
              Json::parse(R"({"n": "North", "id": 3, "itemId": 12, "d": "", "zns": [5], "callMode": "update"})"));
}

TEST(GeofenceGroup, TheEncodedFormKeepsEveryFieldAndNeedsItsKeys)
{
    auto group = GeofenceGroup::make("North", 3, 12, "depot", {5, 7});
    group.uniqueId = 99; // taken as written, not made anew
    const auto decoded = GeofenceGroup::decoded(group.encoded());
    ASSERT_TRUE(decoded);
    // Compares the encoded forms because == on groups would overlook a lost name, description or
    // member.
    EXPECT_EQ(decoded->encoded(), group.encoded());
    EXPECT_EQ(decoded->uniqueId, 99);

    auto bare = GeofenceGroup::make("North", 3, 12, std::nullopt, {});
    EXPECT_FALSE(bare.encoded().contains("d"));
    EXPECT_FALSE(GeofenceGroup::decoded(bare.encoded())->description);
    // "d" is left out of this list because a group without a description is encoded without that
    // key.
    for (const char* key : {"n", "id", "resourceId", "uniqueId", "zns"}) {
        Json missing = group.encoded();
        missing.erase(key);
        EXPECT_FALSE(GeofenceGroup::decoded(missing)) << key;
    }
    Json wrong = group.encoded();
    // Optional does not mean lenient: a description of the wrong type rejects the whole group.
    wrong["d"] = 1;
    EXPECT_FALSE(GeofenceGroup::decoded(wrong));
}
