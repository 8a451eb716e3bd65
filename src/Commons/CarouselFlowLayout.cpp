#include "CarouselFlowLayout.hpp"

#include <algorithm>
#include <cmath>

namespace fleet {

namespace {

double along(ScrollDirection direction, LayoutPoint point)
{
    return direction == ScrollDirection::horizontal ? point.x : point.y;
}

double along(ScrollDirection direction, LayoutSize size)
{
    return direction == ScrollDirection::horizontal ? size.width : size.height;
}

} // namespace

bool LayoutRect::intersects(const LayoutRect& other) const
{
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
}

LayoutSize FlowLayout::contentSize(const CollectionViewMetrics& collectionView) const
{
    const int count = std::max(0, collectionView.numberOfItems);
    const double items = count * along(scrollDirection, itemSize) + std::max(0, count - 1) * minimumLineSpacing;
    if (scrollDirection == ScrollDirection::horizontal)
        return {sectionInset.left + items + sectionInset.right,
                sectionInset.top + itemSize.height + sectionInset.bottom};
    return {sectionInset.left + itemSize.width + sectionInset.right, sectionInset.top + items + sectionInset.bottom};
}

std::vector<CollectionViewLayoutAttributes>
FlowLayout::layoutAttributesForElements(const LayoutRect& rect, const CollectionViewMetrics& collectionView) const
{
    std::vector<CollectionViewLayoutAttributes> result;
    const bool horizontal = scrollDirection == ScrollDirection::horizontal;
    const double step = along(scrollDirection, itemSize) + minimumLineSpacing;
    for (int index = 0; index < collectionView.numberOfItems; ++index) {
        const double x = horizontal ? sectionInset.left + index * step : sectionInset.left;
        const double y = horizontal ? sectionInset.top : sectionInset.top + index * step;
        if (!rect.intersects({x, y, itemSize.width, itemSize.height}))
            continue;
        CollectionViewLayoutAttributes attributes;
        attributes.index = index;
        attributes.center = {x + itemSize.width / 2, y + itemSize.height / 2};
        attributes.size = itemSize;
        result.push_back(attributes);
    }
    return result;
}

LayoutPoint FlowLayout::targetContentOffset(LayoutPoint proposed, LayoutPoint, const CollectionViewMetrics&) const
{
    return proposed;
}

void CarouselFlowLayout::prepare(CollectionViewMetrics& collectionView)
{
    FlowLayout::prepare(collectionView);
    const LayoutState current{collectionView.boundsSize, scrollDirection};
    if (current == state_)
        return;
    if (collectionView.decelerationRate != DecelerationRate::fast)
        collectionView.decelerationRate = DecelerationRate::fast;
    updateLayout(collectionView);
    state_ = current;
}

void CarouselFlowLayout::updateLayout(const CollectionViewMetrics& collectionView)
{
    const LayoutSize bounds = collectionView.boundsSize;
    const double verticalInset = (bounds.height - itemSize.height) / 2;
    const double horizontalInset = (bounds.width - itemSize.width) / 2;
    sectionInset = {verticalInset, horizontalInset, verticalInset, horizontalInset};

    const double itemLength = along(scrollDirection, itemSize);
    const double scaledItemOffset = (itemLength - itemLength * sideItemScale) / 2;
    const double inset = scrollDirection == ScrollDirection::horizontal ? horizontalInset : verticalInset;
    if (const auto* fixed = std::get_if<CarouselFixedSpacing>(&spacingMode))
        minimumLineSpacing = fixed->spacing - scaledItemOffset;
    else
        minimumLineSpacing = inset - (std::get<CarouselOverlapSpacing>(spacingMode).visibleOffset + scaledItemOffset);
}

std::vector<CollectionViewLayoutAttributes>
CarouselFlowLayout::layoutAttributesForElements(const LayoutRect& rect,
                                                const CollectionViewMetrics& collectionView) const
{
    std::vector<CollectionViewLayoutAttributes> attributes =
        FlowLayout::layoutAttributesForElements(rect, collectionView);
    for (auto& item : attributes)
        item = transformLayoutAttributes(item, collectionView);
    return attributes;
}

CollectionViewLayoutAttributes
CarouselFlowLayout::transformLayoutAttributes(CollectionViewLayoutAttributes attributes,
                                              const CollectionViewMetrics& collectionView) const
{
    const bool horizontal = scrollDirection == ScrollDirection::horizontal;
    const double collectionCenter = along(scrollDirection, collectionView.boundsSize) / 2;
    const double normalizedCenter =
        along(scrollDirection, attributes.center) - along(scrollDirection, collectionView.contentOffset);
    const double maxDistance = along(scrollDirection, itemSize) + minimumLineSpacing;
    const double distance = std::min(std::abs(collectionCenter - normalizedCenter), maxDistance);
    // With no distance between items every item counts as the centred one.
    const double ratio = maxDistance != 0 ? (maxDistance - distance) / maxDistance : 1;

    const double alpha = ratio * (1 - sideItemAlpha) + sideItemAlpha;
    const double scale = ratio * (1 - sideItemScale) + sideItemScale;
    const double shift = (1 - ratio) * sideItemShift;
    attributes.alpha = alpha;
    attributes.scale = scale;
    attributes.zIndex = static_cast<int>(alpha * 10);
    if (horizontal)
        attributes.center.y += shift;
    else
        attributes.center.x += shift;
    return attributes;
}

LayoutPoint CarouselFlowLayout::targetContentOffset(LayoutPoint proposed, LayoutPoint velocity,
                                                    const CollectionViewMetrics& collectionView) const
{
    if (collectionView.isPagingEnabled)
        return FlowLayout::targetContentOffset(proposed, velocity, collectionView);
    const LayoutRect bounds{collectionView.contentOffset.x, collectionView.contentOffset.y,
                            collectionView.boundsSize.width, collectionView.boundsSize.height};
    std::vector<CollectionViewLayoutAttributes> visible = layoutAttributesForElements(bounds, collectionView);
    if (visible.empty())
        return FlowLayout::targetContentOffset(proposed, velocity, collectionView);
    const bool horizontal = scrollDirection == ScrollDirection::horizontal;
    const double halfSide = along(scrollDirection, collectionView.boundsSize) / 2;
    const double proposedAlong = along(scrollDirection, proposed);
    const double targetCenter = proposedAlong * along(scrollDirection, velocity) + proposedAlong + halfSide;
    std::stable_sort(visible.begin(), visible.end(), [&](const auto& a, const auto& b) {
        return std::abs(along(scrollDirection, a.center) - targetCenter) <
               std::abs(along(scrollDirection, b.center) - targetCenter);
    });
    const double offset = std::floor(along(scrollDirection, visible.front().center) - halfSide);
    return horizontal ? LayoutPoint{offset, proposed.y} : LayoutPoint{proposed.x, offset};
}

} // namespace fleet
