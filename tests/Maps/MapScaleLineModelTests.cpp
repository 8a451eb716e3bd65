/*
 * Feeds distances to the scale line's model and checks the round lengths it picks in metric and
 * imperial units, and where it puts their ticks. Each apply() replaces the layout, except for a
 * distance of zero or less, which leaves it as it was.
 */
#include "Maps/MapScaleLineModel.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(MapScaleLineModel, LengthsAndTicksForADistance)
{
    struct Case {
        double distance;
        const char* meters;
        const char* metersUnit;
        double top;
        const char* feet;
        const char* feetUnit;
        double bottom;
        double leading;
    };
    // The expected ticks fit 1.5 plus 90 × (1 - shown length / distance), with the product rounded
    // up. For 7 m shown as 5 m that is 90 × 2 / 7 = 25.7, so 26, and the tick stands at 27.5. The
    // last rows show the longest lengths on offer, 2000 km and 10000 mi.
    const Case cases[] = {
        {1000, "1", "km", 1.5, "2000", "ft", 37.5, 0},       {999, "500", "m", 46.5, "2000", "ft", 37.5, 36},
        {7, "5", "m", 27.5, "20", "ft", 13.5, 12},           {5280 / 3.28084, "1", "km", 36.5, "1", "mi", 1.5, 0},
        {5, "2", "m", 55.5, "10", "ft", 37.5, 36},           {3'000'000, "2000", "km", 0, "1000", "mi", 0, 0},
        {100'000'000, "2000", "km", 0, "10000", "mi", 0, 0},
    };
    for (const Case& test : cases) {
        MapScaleLineModel model;
        model.apply(test.distance);
        const auto& layout = model.layout();
        EXPECT_EQ(layout.metersNumber, test.meters) << test.distance;
        EXPECT_EQ(layout.metersUnit, test.metersUnit) << test.distance;
        EXPECT_EQ(layout.feetNumber, test.feet) << test.distance;
        EXPECT_EQ(layout.feetUnit, test.feetUnit) << test.distance;
        // A zero in the table means that the position is not checked, not that it is expected to
        // be zero.
        if (test.top != 0) {
            EXPECT_DOUBLE_EQ(layout.topLineCenterX, test.top) << test.distance;
        }
        if (test.bottom != 0) {
            EXPECT_DOUBLE_EQ(layout.bottomLineCenterX, test.bottom) << test.distance;
        }
        if (test.leading != 0) {
            EXPECT_DOUBLE_EQ(layout.centerLineLeading, test.leading) << test.distance;
        }
    }
}

TEST(MapScaleLineModel, UnitWordsSwitchAtAKilometreAndAMile)
{
    MapScaleLineModel model;
    model.apply(999.9);
    EXPECT_EQ(model.layout().metersUnit, "m");
    model.apply(1000);
    EXPECT_EQ(model.layout().metersUnit, "km");
    // This is 1609.344 m, one mile, so the mile fills the ruler and its tick stands at 1.5, as
    // that of 1 km does at 1000 m.
    model.apply(5280 / 3.28084);
    EXPECT_EQ(model.layout().feetUnit, "mi");
    EXPECT_DOUBLE_EQ(model.layout().bottomLineCenterX, 1.5);
}

TEST(MapScaleLineModel, NoDistanceKeepsTheLastLayout)
{
    MapScaleLineModel model;
    model.apply(7);
    const ScaleLineLayout before = model.layout();
    model.apply(0);
    EXPECT_EQ(model.layout(), before);
    model.apply(-3);
    EXPECT_EQ(model.layout(), before);

    // With no earlier layout to keep, the model stays at the default one.
    MapScaleLineModel fresh;
    fresh.apply(0);
    EXPECT_EQ(fresh.layout(), ScaleLineLayout{});
}

TEST(MapScaleLineModel, BelowTwoMetresTheTickLiesLeftOfTheRuler)
{
    MapScaleLineModel model;
    // The shortest length on offer is 2 m, twice the distance the ruler covers here, so both
    // positions turn negative.
    model.apply(1);
    EXPECT_EQ(model.layout().metersNumber, "2");
    EXPECT_LT(model.layout().topLineCenterX, 0);
    EXPECT_LT(model.layout().centerLineLeading, 0);
}

} // namespace
} // namespace fleet
