#pragma once

#include "Gestures.hpp"

#include "Commons/CarouselFlowLayout.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace fleet {

// A one-section collection of item views placed by a flow layout, scrolled along the
// layout's direction in its desktop forms: dragging with the mouse, the mouse wheel and the
// arrow keys. A release (or the end of a wheel turn, or a key) ends where the layout's
// target offset says, reached in 0.3 s; with paging on, the collection moves a page at a time.
class CollectionView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int settleDurationMs = 300;

    explicit CollectionView(std::shared_ptr<FlowLayout> layout, QWidget* parent = nullptr);

    FlowLayout& collectionViewLayout() const { return *layout_; }
    // Makes one view per item; the collection owns them.
    void setItems(int count, const std::function<QWidget*(int index)>& makeItem);
    int numberOfItems() const { return static_cast<int>(items_.size()); }
    QWidget* itemView(int index) const;

    LayoutPoint contentOffset() const { return offset_; }
    void setContentOffset(LayoutPoint offset, bool animated = false);
    bool isPagingEnabled = false;
    DecelerationRate decelerationRate() const { return rate_; }
    // The metrics the layout reads.
    CollectionViewMetrics metrics() const;
    // The index of the item whose centre is nearest to the centre of the visible area.
    int centredItem() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pan(const PanGesture::Pan& pan);
    void settle(LayoutPoint velocityPerMs);
    LayoutPoint clamped(LayoutPoint offset) const;
    void layoutItems();

    std::shared_ptr<FlowLayout> layout_;
    std::vector<QPointer<QWidget>> items_;
    LayoutPoint offset_;
    LayoutPoint dragStart_;
    DecelerationRate rate_ = DecelerationRate::normal;
    QPointer<QVariantAnimation> animation_;
    QTimer* wheelPause_;
};

} // namespace fleet
