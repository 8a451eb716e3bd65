/*
 * Checks how a zone's stored flags change and are read, where bit 0 stands for showing the zone
 * alone and bit 1 for showing it through groups.
 */
#include "Models/ZoneVisibility.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {
constexpr std::optional<std::int64_t> absent;
} // namespace

TEST(ZoneVisibility, ShowingAndHidingAloneOrThroughGroups)
{
    struct Case {
        std::optional<std::int64_t> flags;
        std::optional<std::int64_t> shownAlone, hiddenAlone;
        std::int64_t shownInGroups, hiddenInGroups;
    };
    // Hiding by itself clears bit 0 (a hide never shows), and an entry left at 0 goes.
    const std::vector<Case> cases = {
        {absent, 3, absent, 2, 0}, {0, 1, absent, 2, 0}, {1, 1, absent, 3, 1},
        {2, 3, 2, 2, 0},           {3, 3, 2, 3, 1},      {5, 5, 4, 3, 1},
    };
    // Showing alone turns an absent entry into 3 but a stored 0 into 1. The group setting keeps
    // just bit 0, so 5 becomes 3 or 1, while the setting alone keeps the other bits and gives 5 or
    // 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags ? std::to_string(*c.flags) : "absent");
        EXPECT_EQ(zoneVisibility::settingAlone(c.flags, true), c.shownAlone);
        EXPECT_EQ(zoneVisibility::settingAlone(c.flags, false), c.hiddenAlone);
        EXPECT_EQ(zoneVisibility::settingInGroups(c.flags, true), c.shownInGroups);
        EXPECT_EQ(zoneVisibility::settingInGroups(c.flags, false), c.hiddenInGroups);
    }
}

TEST(ZoneVisibility, OnlyTheDocumentedValuesCountAsShown)
{
    // The whole value is compared, not single bits: 5 and -1 have bit 0 set and still do not
    // count.
    const std::vector<std::tuple<std::optional<std::int64_t>, bool, bool>> cases = {
        {absent, false, false}, {0, false, false}, {1, true, false},   {2, false, true},
        {3, true, true},        {5, false, false}, {-1, false, false},
    };
    for (const auto& [flags, alone, inGroups] : cases) {
        EXPECT_EQ(zoneVisibility::isShownAlone(flags), alone) << flags.value_or(-99);
        EXPECT_EQ(zoneVisibility::isShownInGroups(flags), inGroups) << flags.value_or(-99);
    }
    EXPECT_EQ(zoneVisibility::key(2001, 17), "2001_17");
}
