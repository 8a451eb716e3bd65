#pragma once

#include "Gestures.hpp"
#include "ScreenLayout.hpp"
#include "View.hpp"

#include "Commons/DraggableViewState.hpp"

#include <QPointer>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace fleet {

// A panel that its owner can drag; it adds nothing the owner uses.
class Draggable {
public:
    virtual ~Draggable() = default;
};

// The owner of a DraggableView: it holds the constraint of the panel's top in its superview
// and hears of every move.
class DraggableDelegate {
public:
    virtual ~DraggableDelegate() = default;
    // The owner must have one while the panel moves.
    virtual std::optional<TopConstraint> topConstraint() = 0;
    virtual void draggableViewDidMove(Draggable& view) = 0;
};

// A bottom panel dragged up and down between three stops: its top follows the drag at half
// the pointer's speed and, on release, snaps (0.33 s) by the rules of DraggableStops; a drag
// that carries the top past the highest or the lowest stop snaps there at once. Only the
// panel's top is placed, through the owner's constraint; its size comes from the owner's
// other anchors.
class DraggableView : public View, public Draggable {
    Q_OBJECT
public:
    static constexpr int snapDurationMs = 330;

    explicit DraggableView(QWidget* parent = nullptr);

    std::weak_ptr<DraggableDelegate> delegate;
    QPointF currentCenter;
    qreal topY = 0;
    qreal midY;
    qreal bottomY;
    DraggableViewState state = DraggableViewState::max;
    std::vector<DraggableViewState> blockedViewStates;
    QPointer<PanGesture> panGestureRecognizer;

    void panHandler(const PanGesture::Pan& pan);
    void setState(DraggableViewState state, bool animated);
    void updateFrame(const QRectF& frame);

private:
    DraggableStops stops() const;
    QPointer<QVariantAnimation> animation_;
};

// The DraggableView dressed as a sheet: white with rounded top corners, a soft
// "light_gray_3" shadow and a grab line at the top.
class DraggableViewLine : public DraggableView {
    Q_OBJECT
public:
    struct Appearance {
        QSizeF lineSize{42, 5};
        qreal lineCornerRadius = 5;
    };

    explicit DraggableViewLine(QWidget* parent = nullptr);

    QPointer<View> tableHeaderViewLine;
    const Appearance appearance;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
