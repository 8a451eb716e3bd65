#include "Models/GeofenceGroup.hpp"
#include "Models/Item.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(GeofenceGroup, ReadsNameAndIdAndDefaults)
{
    auto group = GeofenceGroup::fromJson(Json::parse(R"({"n": "North", "id": 3, "rid": 12, "d": "x", "zns": [5, 6]})"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->geofenceIDs, (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(group->uniqueId, makeUniqueId(12, 3));
    auto bare = GeofenceGroup::fromJson(Json::parse(R"({"n": "North", "id": 3})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->resourceId, 0);
    EXPECT_FALSE(bare->description);
    EXPECT_TRUE(bare->geofenceIDs.empty());
    EXPECT_FALSE(GeofenceGroup::fromJson(Json::parse(R"({"n": "North"})")));
    EXPECT_FALSE(GeofenceGroup::fromJson(Json::parse(R"({"n": 1, "id": 3})")));
}
