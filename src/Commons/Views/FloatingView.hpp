#pragma once

#include "Gestures.hpp"
#include "View.hpp"

#include "Commons/FloatingViewPosition.hpp"

#include <QPointer>

#include <array>

class QVariantAnimation;

namespace fleet {

// A small view with 16-point rounded corners that rests in a corner of its superview, held
// there by two of its four edge constraints as the superview changes size. It follows a
// drag on each axis while it stays inside the superview, and when let go springs (0.3 s) to
// the corner its middle is nearest to.
class FloatingView final : public View {
    Q_OBJECT
public:
    using FloatingViewPosition = fleet::FloatingViewPosition;
    enum class Edge {
        top = 0,
        left = 1,
        right = 2,
        bottom = 3
    };
    static constexpr int springDurationMs = 300;

    FloatingView();

    FloatingViewPosition position = FloatingViewPosition::topRight;

    void handleMovingWithGesture(const PanGesture::Pan& pan);
    void setupConstraints(QWidget* superview);
    void moveToPosition(QWidget* superview, bool animated);
    void activatePositionConstraints();
    void deactivateAllConstraints();
    bool isConstraintActive(Edge edge) const { return active_[static_cast<int>(edge)]; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeByConstraints();

    std::array<bool, 4> active_{};
    bool constraintsMade_ = false;
    QPointer<QWidget> watchedSuperview_;
    QPointer<PanGesture> pan_;
    QPointer<QVariantAnimation> spring_;
};

} // namespace fleet
