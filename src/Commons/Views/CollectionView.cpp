/*
 * Scrolls a set of item views by moving one offset, offset_, and having layoutItems place the
 * views again from what the layout reports. Dragging and the wheel change the offset directly,
 * then end in settle, which asks the layout where to rest and animates there. Arrow keys skip
 * settle and animate straight to the layout's target. Offsets are clamped to the content before
 * they are stored or shown, and dragStart_ remembers where a drag or wheel turn began, which
 * paging needs.
 */
#include "CollectionView.hpp"

#include "ViewHelpers.hpp"

#include <QKeyEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace fleet {

namespace {

bool horizontal(const FlowLayout& layout)
{
    return layout.scrollDirection == ScrollDirection::horizontal;
}

// How far a flick carries the content on after the release, by the rate at which its speed
// decays each millisecond.
double projection(double velocityPerMs, DecelerationRate rate)
{
    const double decay = rate == DecelerationRate::fast ? 0.99 : 0.998;
    // The sum of a speed that shrinks by the same factor each millisecond, v(d + d² + ...). At 1
    // point per millisecond the normal rate carries 0.998 / 0.002 = 499 points and the fast one
    // 0.99 / 0.01 = 99.
    return velocityPerMs * decay / (1 - decay);
}

} // namespace

CollectionView::CollectionView(std::shared_ptr<FlowLayout> layout, QWidget* parent)
    : QWidget(parent), layout_(std::move(layout)), wheelPause_(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    wheelPause_->setSingleShot(true);
    wheelPause_->setInterval(150);
    // A wheel has no release, so 150 ms without a wheel event stands for one, with no speed left
    // over.
    connect(wheelPause_, &QTimer::timeout, this, [this] { settle({}); });
    new PanGesture(*this, [this](const PanGesture::Pan& pan) { this->pan(pan); });
}

// Replaces all the views: the old ones are deleted at once, so no pointer from itemView may be
// kept across this call. A count below zero gives an empty collection.
void CollectionView::setItems(int count, const std::function<QWidget*(int)>& makeItem)
{
    for (const auto& item : items_)
        delete item.data();
    items_.clear();
    for (int index = 0; index < std::max(0, count); ++index) {
        QWidget* item = makeItem ? makeItem(index) : nullptr;
        // An empty widget keeps the place, so that positions in items_ go on matching the layout's
        // indices.
        if (!item)
            item = new QWidget;
        item->setParent(this);
        items_.emplace_back(item);
    }
    // Fewer items may mean shorter content, which could leave the old offset past its end.
    offset_ = clamped(offset_);
    layoutItems();
}

// Null for an index out of range, and also for a view that was destroyed elsewhere, since items_
// holds guarded pointers.
QWidget* CollectionView::itemView(int index) const
{
    return index >= 0 && index < numberOfItems() ? items_[index].data() : nullptr;
}

CollectionViewMetrics CollectionView::metrics() const
{
    CollectionViewMetrics metrics;
    metrics.boundsSize = {static_cast<double>(width()), static_cast<double>(height())};
    metrics.contentOffset = offset_;
    metrics.numberOfItems = numberOfItems();
    metrics.isPagingEnabled = isPagingEnabled;
    metrics.decelerationRate = rate_;
    return metrics;
}

// With content 1000 wide in a view 400 wide, x stays within 0 to 600. Content smaller than the
// view gives an upper bound of 0, which also keeps the bounds in the order std::clamp requires.
LayoutPoint CollectionView::clamped(LayoutPoint offset) const
{
    const LayoutSize content = layout_->contentSize(metrics());
    offset.x = std::clamp(offset.x, 0.0, std::max(0.0, content.width - width()));
    offset.y = std::clamp(offset.y, 0.0, std::max(0.0, content.height - height()));
    return offset;
}

void CollectionView::setContentOffset(LayoutPoint offset, bool animated)
{
    // Two animations would both write offset_, so the running one ends first, even for a jump.
    if (animation_)
        animation_->stop();
    const LayoutPoint target = clamped(offset);
    if (!animated) {
        offset_ = target;
        layoutItems();
        return;
    }
    const LayoutPoint from = offset_;
    QVariantAnimation* animation =
        progressAnimation(*this, settleDurationMs, QEasingCurve::OutCubic, [=, this](qreal t) {
            offset_ = {from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t};
            layoutItems();
        });
    // The animation deletes itself once stopped; the guarded pointer then turns null, which makes
    // the checks before stop() valid.
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Looks only at the items the layout reports for the visible area, and gives -1 if there are none.
// On a tie the one reported first wins, as a later item must be strictly nearer.
int CollectionView::centredItem() const
{
    const CollectionViewMetrics now = metrics();
    const auto attributes = layout_->layoutAttributesForElements(
        {now.contentOffset.x, now.contentOffset.y, now.boundsSize.width, now.boundsSize.height}, now);
    const bool across = horizontal(*layout_);
    const double middle = across ? offset_.x + width() / 2.0 : offset_.y + height() / 2.0;
    int best = -1;
    double bestDistance = 0;
    for (const auto& item : attributes) {
        const double distance = std::abs((across ? item.center.x : item.center.y) - middle);
        if (best < 0 || distance < bestDistance) {
            best = item.index;
            bestDistance = distance;
        }
    }
    return best;
}

void CollectionView::pan(const PanGesture::Pan& pan)
{
    const bool across = horizontal(*layout_);
    switch (pan.state) {
    case PanGesture::State::began:
        if (animation_)
            animation_->stop();
        dragStart_ = offset_;
        break;
    case PanGesture::State::changed:
        // Measured from the start of the drag, not from the last move: starting at 300, a pull of
        // 50 to the left gives 350. The other axis keeps its starting value.
        offset_ = clamped({across ? dragStart_.x - pan.translation.x() : dragStart_.x,
                           across ? dragStart_.y : dragStart_.y - pan.translation.y()});
        layoutItems();
        break;
    case PanGesture::State::ended:
        // The content moves against the pointer.
        settle({across ? -pan.velocity.x() / 1000 : 0, across ? 0 : -pan.velocity.y() / 1000});
        break;
    case PanGesture::State::cancelled:
        settle({});
        break;
    }
}

// Projects where the content would coast to, clamps that and lets the layout pick the resting
// place. With paging on, the page boundary replaces the layout's choice along the scrolling axis.
void CollectionView::settle(LayoutPoint velocityPerMs)
{
    const bool across = horizontal(*layout_);
    LayoutPoint proposed = offset_;
    if (across)
        proposed.x += projection(velocityPerMs.x, rate_);
    else
        proposed.y += projection(velocityPerMs.y, rate_);
    proposed = clamped(proposed);
    LayoutPoint target = layout_->targetContentOffset(proposed, velocityPerMs, metrics());
    if (isPagingEnabled) {
        // A page at a time: the nearest page boundary, at most one page from where the drag began.
        const double page = across ? width() : height();
        const double start = across ? dragStart_.x : dragStart_.y;
        const double wanted = across ? proposed.x : proposed.y;
        // A view without a size has no pages to divide by. With pages of 400, a drag from 400
        // proposing 1900 rounds to page 5, is held to page 2 and aims at 800.
        if (page > 0) {
            const double current = std::round(start / page);
            const double next = std::clamp(std::round(wanted / page), current - 1, current + 1);
            (across ? target.x : target.y) = next * page;
        }
    }
    // Clamps again, so a page boundary beyond the content stops at its end.
    setContentOffset(target, true);
}

void CollectionView::wheelEvent(QWheelEvent* event)
{
    // Pixel deltas are used as they come; otherwise a usual wheel notch of 120 angle units moves
    // 60 points.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    // A sideways collection also follows a plain vertical wheel, when there is no sideways delta.
    const int step = horizontal(*layout_) ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
    if (animation_)
        animation_->stop();
    // Only the first event of a turn sets the start; later ones find the timer running. Otherwise
    // paging would measure from the last small step.
    if (!wheelPause_->isActive())
        dragStart_ = offset_;
    LayoutPoint offset = offset_;
    (horizontal(*layout_) ? offset.x : offset.y) -= step;
    offset_ = clamped(offset);
    layoutItems();
    wheelPause_->start();
    event->accept();
}

void CollectionView::keyPressEvent(QKeyEvent* event)
{
    const bool across = horizontal(*layout_);
    const int back = across ? Qt::Key_Left : Qt::Key_Up;
    const int forward = across ? Qt::Key_Right : Qt::Key_Down;
    if (event->key() != back && event->key() != forward) {
        QWidget::keyPressEvent(event);
        return;
    }
    // One item on: propose the neighbour's place and let the layout centre it.
    const double step = (across ? layout_->itemSize.width : layout_->itemSize.height) + layout_->minimumLineSpacing;
    // Items 200 long with a spacing of 20 make a step of 220. It starts from the current offset,
    // even halfway through an animation.
    LayoutPoint proposed = offset_;
    (across ? proposed.x : proposed.y) += event->key() == forward ? step : -step;
    setContentOffset(layout_->targetContentOffset(clamped(proposed), {}, metrics()), true);
}

void CollectionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    offset_ = clamped(offset_);
    layoutItems();
}

void CollectionView::layoutItems()
{
    CollectionViewMetrics now = metrics();
    // Comes before the clamping, which asks the layout for its content size. The rate is read back
    // afterwards, for the next settle to use.
    layout_->prepare(now);
    rate_ = now.decelerationRate;
    now.contentOffset = offset_ = clamped(offset_);
    auto attributes = layout_->layoutAttributesForElements(
        {offset_.x, offset_.y, static_cast<double>(width()), static_cast<double>(height())}, now);
    // Views the layout doesn't report for the visible area stay hidden.
    for (const auto& item : items_)
        if (item)
            item->hide();
    // Lower z first, so the more opaque items end on top.
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& a, const auto& b) { return a.zIndex < b.zIndex; });
    for (const auto& attribute : attributes) {
        QWidget* item = itemView(attribute.index);
        if (!item)
            continue;
        // Scaling keeps the centre in place: a 200 wide item at scale 0.5, centred at 300 with the
        // offset at 100, is 100 wide and starts at 150.
        const double w = attribute.size.width * attribute.scale;
        const double h = attribute.size.height * attribute.scale;
        item->setGeometry(qRound(attribute.center.x - offset_.x - w / 2),
                          qRound(attribute.center.y - offset_.y - h / 2), qRound(w), qRound(h));
        setAlpha(*item, attribute.alpha);
        item->show();
        item->raise();
    }
}

} // namespace fleet
