/*
 * Checks the arithmetic of a carousel layout on plain metrics, without a widget. prepare works out
 * insets, line spacing and deceleration from the view's size, layoutAttributesForElements then
 * gives scale, alpha, z-index and centre at the current offset, and targetContentOffset chooses
 * where a flick comes to rest. The tests change fields of the layout or the metrics between these
 * calls, so the order of a change and the next prepare matters.
 */
#include "Commons/CarouselFlowLayout.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// The history cards: a horizontal carousel of 200 × 111 items in a 280-point-wide view.
struct Carousel {
    CarouselFlowLayout layout;
    CollectionViewMetrics view;

    explicit Carousel(int items = 5, double width = 280)
    {
        layout.scrollDirection = ScrollDirection::horizontal;
        layout.minimumInteritemSpacing = 0;
        // prepare overwrites this, with 8 under the defaults, so a spacing of 0 later on would
        // mean that the mode was not applied.
        layout.minimumLineSpacing = 0;
        layout.itemSize = {200, 111};
        view.boundsSize = {width, 131};
        view.numberOfItems = items;
    }

    void prepare() { layout.prepare(view); }

    // Asks for the rectangle the view shows at its present offset, so a test scrolls by setting
    // contentOffset and calling this again.
    std::vector<CollectionViewLayoutAttributes> visible() const
    {
        return layout.layoutAttributesForElements(
            {view.contentOffset.x, view.contentOffset.y, view.boundsSize.width, view.boundsSize.height}, view);
    }
};

TEST(CarouselFlowLayout, TheDefaultsKeepEveryItemWholeEightPointsApart)
{
    Carousel carousel;
    carousel.prepare();
    // The insets centre one item: (280 - 200) / 2 = 40 at the sides and (131 - 111) / 2 = 10 above
    // and below.
    EXPECT_EQ(carousel.layout.sectionInset, (EdgeInsets{10, 40, 10, 40}));
    EXPECT_DOUBLE_EQ(carousel.layout.minimumLineSpacing, 8);
    EXPECT_EQ(carousel.view.decelerationRate, DecelerationRate::fast);
    const auto items = carousel.visible();
    // Item 0 covers 40 to 240 and item 1 covers 248 to 448, so a view 280 points wide shows two of
    // the five.
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        EXPECT_DOUBLE_EQ(item.alpha, 1);
        EXPECT_DOUBLE_EQ(item.scale, 1);
        EXPECT_EQ(item.zIndex, 10);
    }
    EXPECT_DOUBLE_EQ(items[1].center.x - items[0].center.x, 208);
}

TEST(CarouselFlowLayout, TheSpacingModesGiveTheLineSpacing)
{
    struct Case {
        double scale;
        CarouselFlowLayoutSpacingMode mode;
        double lineSpacing;
    };
    // An item scaled to 0.8 draws in by 200 × 0.2 / 2 = 20 points at each side, and the spacing
    // gives that up: fixed, 8 - 20 = -12. The overlap mode starts from the inset: 40 - 20 - 20 =
    // 0, and at full scale 40 - 10 = 30.
    for (const Case& c : {Case{1, CarouselFixedSpacing{8}, 8}, Case{0.8, CarouselFixedSpacing{8}, -12},
                          Case{0.8, CarouselOverlapSpacing{20}, 0}, Case{1, CarouselOverlapSpacing{10}, 30}}) {
        Carousel carousel; // horizontal inset (280 - 200) / 2 = 40
        carousel.layout.sideItemScale = c.scale;
        carousel.layout.spacingMode = c.mode;
        carousel.prepare();
        EXPECT_DOUBLE_EQ(carousel.layout.minimumLineSpacing, c.lineSpacing) << c.scale;
    }
}

TEST(CarouselFlowLayout, NeighboursGetTheSideValuesOneStepAway)
{
    Carousel carousel;
    carousel.layout.sideItemScale = 0.8;
    carousel.layout.sideItemAlpha = 0.5;
    carousel.layout.sideItemShift = 10;
    carousel.prepare(); // line spacing -12, so one step is 188 points
    auto items = carousel.visible();
    ASSERT_GE(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0].scale, 1);
    EXPECT_DOUBLE_EQ(items[0].alpha, 1);
    EXPECT_EQ(items[0].zIndex, 10);
    // The centred item sits at 10 + 111 / 2 = 65.5; its neighbour gets the whole shift of 10 on
    // top, 75.5.
    EXPECT_DOUBLE_EQ(items[0].center.y, 65.5);
    EXPECT_DOUBLE_EQ(items[1].scale, 0.8);
    EXPECT_DOUBLE_EQ(items[1].alpha, 0.5);
    EXPECT_EQ(items[1].zIndex, 5);
    EXPECT_DOUBLE_EQ(items[1].center.y, 75.5);

    carousel.view.contentOffset.x = 94; // half a step: both items halfway
    items = carousel.visible();
    ASSERT_GE(items.size(), 2u);
    // The values change linearly with the distance: halfway from 1 to 0.8 is 0.9, and halfway from
    // 1 to 0.5 is 0.75.
    EXPECT_DOUBLE_EQ(items[0].scale, 0.9);
    EXPECT_DOUBLE_EQ(items[1].scale, 0.9);
    EXPECT_DOUBLE_EQ(items[1].alpha, 0.75);
}

TEST(CarouselFlowLayout, OnlyANewSizeOrDirectionRefreshesTheInsets)
{
    Carousel carousel;
    carousel.prepare();
    carousel.layout.sideItemScale = 0.8; // waits for the next refresh
    carousel.prepare();
    EXPECT_DOUBLE_EQ(carousel.layout.minimumLineSpacing, 8);
    carousel.view.boundsSize.width = 300;
    carousel.prepare();
    // The scale set earlier counts from here, 8 - 20 = -12, and the inset follows the new width,
    // (300 - 200) / 2 = 50.
    EXPECT_DOUBLE_EQ(carousel.layout.minimumLineSpacing, -12);
    EXPECT_EQ(carousel.layout.sectionInset.left, 50);
    EXPECT_EQ(carousel.layout.state().size, (LayoutSize{300, 131}));
}

TEST(CarouselFlowLayout, AFlickComesToRestWithAnItemCentred)
{
    Carousel carousel;
    carousel.prepare(); // items 208 points apart; item n is centred at offset 208 n
    struct Case {
        double offset;
        double proposed;
        double velocity;
        double expected;
    };
    // With rests at 0, 208 and 416 the midpoints are 104 and 312: 90 goes back to 0, 110 and 150
    // go on to 208, and 300 returns to 208. In the last case the velocity carries the view past
    // the nearer 208 to 416.
    for (const Case& c : {Case{0, 90, 0, 0}, Case{0, 110, 0, 208}, Case{150, 150, 0, 208}, Case{208, 300, 0, 208},
                          Case{200, 200, 1, 416}}) {
        carousel.view.contentOffset = {c.offset, 0};
        const LayoutPoint target = carousel.layout.targetContentOffset({c.proposed, 7}, {c.velocity, 0}, carousel.view);
        EXPECT_DOUBLE_EQ(target.x, c.expected) << c.offset << " " << c.proposed;
        EXPECT_DOUBLE_EQ(target.y, 7) << "across stays";
    }
    // With paging on, the proposed offset comes back unchanged, even at 123 between two rests.
    carousel.view.isPagingEnabled = true;
    EXPECT_DOUBLE_EQ(carousel.layout.targetContentOffset({123, 0}, {0, 0}, carousel.view).x, 123);
}

TEST(CarouselFlowLayout, EquallyNearItemsGoToTheFirstListed)
{
    Carousel carousel;
    carousel.prepare();
    carousel.view.contentOffset = {0, 0};
    // 104 is exactly between item 0 (centred at offset 0) and item 1 (at 208).
    EXPECT_DOUBLE_EQ(carousel.layout.targetContentOffset({104, 0}, {0, 0}, carousel.view).x, 0);
}

TEST(CarouselFlowLayout, EmptyOrZeroSizedCarouselsStayCalm)
{
    Carousel empty(0);
    empty.prepare();
    // Without items there is nothing to snap to, so the proposed 33 is kept although the view is
    // moving.
    EXPECT_DOUBLE_EQ(empty.layout.targetContentOffset({33, 0}, {1, 0}, empty.view).x, 33);

    Carousel flat(3, 0);
    flat.layout.itemSize = {0, 0};
    flat.layout.spacingMode = CarouselFixedSpacing{0};
    flat.prepare();
    // Item width and spacing are both 0, so one step is 0 points long. Dividing 0 by it would give
    // NaN, and the item must count as centred instead.
    auto attributes = flat.layout.transformLayoutAttributes({0, {0, 0}, {0, 0}}, flat.view);
    EXPECT_DOUBLE_EQ(attributes.scale, 1);
    EXPECT_DOUBLE_EQ(attributes.alpha, 1);
}

} // namespace
} // namespace fleet
