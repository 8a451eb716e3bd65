/*
 * Checks the geometry of draggable panels and floating views on plain numbers, without a widget.
 * Tops are measured downwards, so a larger top is lower on the screen and a positive velocity
 * points down. DraggableStops and MyPanelLayout follow the same idea: a slow release goes to the
 * nearest stop, a quick one to the neighbour in the direction of the flick. Stops can be blocked
 * in the first and left out in the second. The remaining tests cover the resting corner of a
 * floating view and the speed measured from pointer samples.
 */
#include "Commons/DraggableViewState.hpp"
#include "Commons/FloatingViewPosition.hpp"
#include "Commons/MyPanelLayout.hpp"
#include "Commons/VelocityTracker.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using PanelState = DraggableViewState;

// Tops for a view 844 points high: max at 0, midl halfway at 422 and min at 844, with no stop
// blocked.
DraggableStops phoneStops()
{
    return DraggableStops{0, 422, 844, {}};
}

TEST(DraggableStops, AReleaseGoesToTheStopWhoseHalfOfTheWayItIsIn)
{
    const DraggableStops stops = phoneStops();
    struct Case {
        double frameTop;
        PanelState expected;
    };
    // The midpoints are 211 (max / midl) and 633 (midl / min); a top exactly on one stays midl.
    for (const Case& c : {Case{0, PanelState::max}, Case{210.9, PanelState::max}, Case{211, PanelState::midl},
                          Case{400, PanelState::midl}, Case{633, PanelState::midl}, Case{633.1, PanelState::min},
                          Case{844, PanelState::min}}) {
        // At low speed the state the drag began in plays no part: the same tops give the same
        // stops from midl and from max. The limit for a flick lies between the 399 used here and
        // the 401 of the next test.
        EXPECT_EQ(stops.releaseTarget(PanelState::midl, c.frameTop, 0), c.expected) << c.frameTop;
        EXPECT_EQ(stops.releaseTarget(PanelState::max, c.frameTop, 399), c.expected) << "slow enough: " << c.frameTop;
    }
}

TEST(DraggableStops, AFlickMovesOneStopOnlyAndStopsAtTheEnds)
{
    const DraggableStops stops = phoneStops();
    struct Case {
        PanelState from;
        double velocity;
        PanelState expected;
    };
    // The step is counted from the state the drag began in. Speed does not lengthen it, and at max
    // or min a flick further outwards stays there.
    for (const Case& c :
         {Case{PanelState::max, 401, PanelState::midl}, Case{PanelState::midl, 2000, PanelState::min},
          Case{PanelState::min, 2000, PanelState::min}, Case{PanelState::min, -401, PanelState::midl},
          Case{PanelState::midl, -2000, PanelState::max}, Case{PanelState::max, -2000, PanelState::max}}) {
        // Wherever the panel was let go: the flick decides, not the position.
        EXPECT_EQ(stops.releaseTarget(c.from, 800, c.velocity), c.expected);
        EXPECT_EQ(stops.releaseTarget(c.from, 10, c.velocity), c.expected);
    }
}

TEST(DraggableStops, ABlockedStopKeepsTheCurrentOne)
{
    DraggableStops stops = phoneStops();
    stops.blockedViewStates = {PanelState::max};
    // The flick up from midl asks for max. As that is blocked, resolved falls back to its second
    // argument, the current state.
    EXPECT_EQ(stops.resolved(stops.releaseTarget(PanelState::midl, 300, -900), PanelState::midl), PanelState::midl);
    EXPECT_EQ(stops.resolved(PanelState::min, PanelState::midl), PanelState::min);
    // The current state is applied even when it is itself blocked.
    EXPECT_EQ(stops.resolved(PanelState::max, PanelState::max), PanelState::max);
}

TEST(DraggableStops, OvershootingTheEndsSnapsAtOnce)
{
    const DraggableStops stops = phoneStops();
    // A top must lie beyond an end to count: -1 and 845 snap, while 0 and 844 are ordinary
    // positions.
    EXPECT_EQ(stops.overshootStop(-1), PanelState::max);
    EXPECT_EQ(stops.overshootStop(845), PanelState::min);
    EXPECT_EQ(stops.overshootStop(0), std::nullopt);
    EXPECT_EQ(stops.overshootStop(844), std::nullopt);
    // A raw number outside the states, such as 3 or -1, gives none and not an invalid state.
    EXPECT_EQ(draggableViewState(2), PanelState::max);
    EXPECT_EQ(draggableViewState(3), std::nullopt);
    EXPECT_EQ(draggableViewState(-1), std::nullopt);
}

TEST(FloatingViewGeometry, TheNearestCornerWithTiesGoingRightAndDown)
{
    using Position = FloatingViewPosition;
    struct Case {
        FloatingPoint middle;
        Position expected;
    };
    // The middle of the 400 × 800 area is 200, 400. A point exactly there goes right and down, and
    // 0.1 less on both axes goes left and up.
    for (const Case& c :
         {Case{{10, 10}, Position::topLeft}, Case{{300, 10}, Position::topRight}, Case{{10, 500}, Position::bottomLeft},
          Case{{200, 400}, Position::bottomRight}, Case{{199.9, 399.9}, Position::topLeft}})
        EXPECT_EQ(floating::corner(c.middle, 400, 800), c.expected) << c.middle.x << "," << c.middle.y;

    // The view touches two edges, so its centre is half its size away from them: 50 and 30 at the
    // top left, 400 - 50 = 350 and 800 - 30 = 770 at the bottom right.
    EXPECT_EQ(floating::restingCenter(Position::topLeft, 100, 60, 400, 800), (FloatingPoint{50, 30}));
    EXPECT_EQ(floating::restingCenter(Position::bottomRight, 100, 60, 400, 800), (FloatingPoint{350, 770}));
}

TEST(FloatingViewGeometry, AnAxisFollowsOnlyWhileTheViewStaysInside)
{
    // A 100-point view in a 400-point span: its centre may lie strictly between 50 and 350.
    EXPECT_TRUE(floating::followsFinger(51, 100, 400));
    EXPECT_TRUE(floating::followsFinger(349, 100, 400));
    EXPECT_FALSE(floating::followsFinger(50, 100, 400));
    EXPECT_FALSE(floating::followsFinger(350, 100, 400));
    EXPECT_FALSE(floating::followsFinger(-20, 100, 400));
}

TEST(MyPanelLayout, OffersAStopPerGivenInset)
{
    using Edge = FloatingPanelLayoutAnchor::Edge;
    // The insets come in the order full, half, tip. Full is measured from the top edge, the other
    // two from the bottom edge.
    const MyPanelLayout layout(FloatingPanelState::full, FloatingPanelPosition::bottom, 94, 300, 63);
    ASSERT_EQ(layout.anchors.size(), 3u);
    EXPECT_EQ(layout.anchors.at(FloatingPanelState::full), (FloatingPanelLayoutAnchor{94, Edge::top}));
    EXPECT_EQ(layout.anchors.at(FloatingPanelState::half), (FloatingPanelLayoutAnchor{300, Edge::bottom}));
    EXPECT_EQ(layout.anchors.at(FloatingPanelState::tip), (FloatingPanelLayoutAnchor{63, Edge::bottom}));
    EXPECT_EQ(layout.backdropAlpha(FloatingPanelState::half), 0);

    const MyPanelLayout noTip(FloatingPanelState::half, FloatingPanelPosition::bottom, 94, 300, std::nullopt);
    EXPECT_EQ(noTip.anchors.count(FloatingPanelState::tip), 0u);
    EXPECT_EQ(noTip.anchors.size(), 2u);

    // The 20 is added to the stop anchored at the top, 20 + 94 = 114. The others are counted up
    // from 800: 800 - 300 = 500 and 800 - 63 = 737.
    const auto tops = floatingPanelStopTops(layout, 20, 800);
    EXPECT_EQ(tops.at(FloatingPanelState::full), 114);
    EXPECT_EQ(tops.at(FloatingPanelState::half), 500);
    EXPECT_EQ(tops.at(FloatingPanelState::tip), 737);
}

TEST(MyPanelLayout, AReleaseGoesToAnOfferedStop)
{
    using S = FloatingPanelState;
    const std::map<S, double> all{{S::full, 94}, {S::half, 500}, {S::tip, 737}};
    const std::map<S, double> noTip{{S::full, 94}, {S::half, 500}};
    struct Case {
        // Points at one of the two maps above, which have to outlive the cases.
        const std::map<S, double>* tops;
        S from;
        double top;
        double velocity;
        S expected;
    };
    // The midpoints are (94 + 500) / 2 = 297 and (500 + 737) / 2 = 618.5, so at rest 250 goes to
    // full, 320 to half and 700 to tip. A velocity of 900 takes the next stop even from 120, close
    // to full. Without a tip, half is the lowest stop and is kept however low or fast the release
    // is.
    for (const Case& c : {Case{&all, S::full, 250, 0, S::full}, Case{&all, S::full, 320, 0, S::half},
                          Case{&all, S::half, 700, 0, S::tip}, Case{&all, S::full, 120, 900, S::half},
                          Case{&all, S::half, 480, 900, S::tip}, Case{&all, S::tip, 730, 900, S::tip},
                          Case{&all, S::tip, 730, -900, S::half}, Case{&noTip, S::half, 800, 0, S::half},
                          Case{&noTip, S::half, 520, 900, S::half}})
        EXPECT_EQ(floatingPanelReleaseTarget(*c.tops, c.from, c.top, c.velocity), c.expected)
            << c.top << " " << c.velocity;
    // With no stops there is nothing to choose from, and the state the drag began in is kept.
    EXPECT_EQ(floatingPanelReleaseTarget({}, S::tip, 10, 0), S::tip);
}

TEST(VelocityTracker, MeasuresTheLastMomentsOfADrag)
{
    VelocityTracker tracker;
    // The arguments are the time in milliseconds, then x and y.
    tracker.addSample(0, 0, 0);
    tracker.addSample(400, 0, 5); // a slow start that falls out of the window
    tracker.addSample(550, 0, 10);
    tracker.addSample(600, 0, 50);
    // Measured from the sample at 550 to the one at 600. With the sample at 400 counted in, the
    // result would be (50 - 5) / 0.2 = 225.
    const auto fast = tracker.velocity(600);
    EXPECT_DOUBLE_EQ(fast.y, 800); // 40 points in 50 ms
    EXPECT_DOUBLE_EQ(fast.x, 0);
    // The newest sample is 300 ms old by now, so a drag that ends in a pause does not count as a
    // flick.
    EXPECT_DOUBLE_EQ(tracker.velocity(900).y, 0) << "the pointer rested before the release";

    tracker.reset();
    EXPECT_DOUBLE_EQ(tracker.velocity(0).y, 0);
    tracker.addSample(10, 5, 5);
    // A single sample spans no time, so there is no interval to divide by.
    EXPECT_DOUBLE_EQ(tracker.velocity(10).y, 0) << "one position has no speed";
}

} // namespace
} // namespace fleet
