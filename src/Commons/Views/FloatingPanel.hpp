#pragma once

#include "Gestures.hpp"
#include "View.hpp"

#include "Commons/MyPanelLayout.hpp"

#include <QPointer>

#include <map>

class QVariantAnimation;

namespace fleet {

// The floating bottom panel: a white sheet with rounded top corners and a grab line that
// lies over its host view from one of its layout's stops down to the host's bottom. It
// opens at the layout's initial stop; a drag moves it with the pointer and the release
// settles it (0.25 s) at an offered stop (floatingPanelReleaseTarget). It never dims the
// host. The screen puts its content into contentView().
class FloatingPanel final : public View {
    Q_OBJECT
public:
    static constexpr int moveDurationMs = 250;
    static constexpr int grabberAreaHeight = 20;

    FloatingPanel(QWidget* host, const MyPanelLayout& layout);

    const MyPanelLayout& panelLayout() const { return layout_; }
    // A new layout keeps the current stop when it still offers it, else opens at its own.
    void setPanelLayout(const MyPanelLayout& layout);
    FloatingPanelState state() const { return state_; }
    void moveTo(FloatingPanelState state, bool animated);
    // The panel's top at each offered stop, in the host's coordinates.
    std::map<FloatingPanelState, double> stopTops() const;

    QWidget* contentView() const { return content_; }
    View* grabberHandle() const { return grabber_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(qreal top);
    void pan(const PanGesture::Pan& pan);

    QPointer<QWidget> host_;
    MyPanelLayout layout_;
    FloatingPanelState state_;
    qreal dragStartTop_ = 0;
    QWidget* content_;
    View* grabber_;
    QPointer<QVariantAnimation> animation_;
};

} // namespace fleet
