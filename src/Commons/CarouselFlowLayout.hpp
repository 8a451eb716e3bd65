#pragma once

#include <optional>
#include <variant>
#include <vector>

namespace fleet {

enum class ScrollDirection {
    vertical,
    horizontal
};
enum class DecelerationRate {
    normal,
    fast
};

struct LayoutPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const LayoutPoint&, const LayoutPoint&) = default;
};

struct LayoutSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LayoutSize&, const LayoutSize&) = default;
};

struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool intersects(const LayoutRect& other) const;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Where one item of a collection view is drawn: its centre and size before the transform,
// then the transform (a uniform scale), its opacity and its stacking order.
struct CollectionViewLayoutAttributes {
    int index = 0;
    LayoutPoint center;
    LayoutSize size;
    double alpha = 1;
    double scale = 1;
    int zIndex = 0;
};

// What a layout reads from its collection view, and the deceleration rate it may set.
struct CollectionViewMetrics {
    LayoutSize boundsSize;
    LayoutPoint contentOffset;
    int numberOfItems = 0;
    bool isPagingEnabled = false;
    DecelerationRate decelerationRate = DecelerationRate::normal;
};

// A flow layout of one section with one item per line: items follow each other along the
// scroll direction, minimumLineSpacing apart, inside the section insets.
class FlowLayout {
public:
    virtual ~FlowLayout() = default;

    ScrollDirection scrollDirection = ScrollDirection::vertical;
    LayoutSize itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;

    // Called before the collection view asks for attributes.
    virtual void prepare(CollectionViewMetrics& collectionView) { (void)collectionView; }
    virtual std::vector<CollectionViewLayoutAttributes>
    layoutAttributesForElements(const LayoutRect& rect, const CollectionViewMetrics& collectionView) const;
    // The offset a flick that would end at `proposed` comes to rest at (velocity in points
    // per millisecond).
    virtual LayoutPoint targetContentOffset(LayoutPoint proposed, LayoutPoint velocity,
                                            const CollectionViewMetrics& collectionView) const;
    // Whether every scroll step lays the items out again.
    virtual bool shouldInvalidateLayoutForBoundsChange() const { return false; }

    LayoutSize contentSize(const CollectionViewMetrics& collectionView) const;
};

// How neighbouring items of a carousel are spaced: a fixed visible gap between the centred
// item and its scaled neighbour, or the part of the neighbour that stays visible inside the
// collection view's edge.
struct CarouselFixedSpacing {
    double spacing = 0;
};
struct CarouselOverlapSpacing {
    double visibleOffset = 0;
};
using CarouselFlowLayoutSpacingMode = std::variant<CarouselFixedSpacing, CarouselOverlapSpacing>;

// A one-row carousel: one item centred in the visible area, its neighbours smaller, fainter
// and shifted across by the side values at one full step from the centre, and a flick always
// coming to rest with an item centred.
class CarouselFlowLayout final : public FlowLayout {
public:
    struct LayoutState {
        LayoutSize size;
        ScrollDirection direction = ScrollDirection::horizontal;
        friend bool operator==(const LayoutState&, const LayoutState&) = default;
    };

    double sideItemScale = 1;
    double sideItemAlpha = 1;
    double sideItemShift = 0;
    CarouselFlowLayoutSpacingMode spacingMode = CarouselFixedSpacing{8};
    const LayoutState& state() const { return state_; }

    // Refreshes insets and spacing when the bounds size or the direction changed.
    void prepare(CollectionViewMetrics& collectionView) override;
    std::vector<CollectionViewLayoutAttributes>
    layoutAttributesForElements(const LayoutRect& rect, const CollectionViewMetrics& collectionView) const override;
    LayoutPoint targetContentOffset(LayoutPoint proposed, LayoutPoint velocity,
                                    const CollectionViewMetrics& collectionView) const override;
    bool shouldInvalidateLayoutForBoundsChange() const override { return true; }

    void updateLayout(const CollectionViewMetrics& collectionView);
    CollectionViewLayoutAttributes transformLayoutAttributes(CollectionViewLayoutAttributes attributes,
                                                             const CollectionViewMetrics& collectionView) const;

private:
    LayoutState state_;
};

} // namespace fleet
