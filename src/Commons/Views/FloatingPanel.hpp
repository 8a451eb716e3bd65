#pragma once

#include "Gestures.hpp"
#include "View.hpp"

#include "Commons/MyPanelLayout.hpp"

#include <QPointer>

#include <functional>
#include <map>
#include <string>

class QVariantAnimation;

namespace fleet {

class SidePanelSplitter;
class UserDefaults;

// The floating bottom panel: a white sheet with rounded top corners and a grab line that
// lies over its host view from one of its layout's stops down to the host's bottom. It
// opens at the layout's initial stop; a drag moves it with the pointer and the release
// settles it (0.25 s) at an offered stop (floatingPanelReleaseTarget). It never dims the
// host. The screen puts its content into contentView(). Alt+Up and Alt+Down, the focus in
// the panel, move it one offered stop up or down.
//
// On a host of a desktop's width (isDesktopWidth) it is a side panel at the host's right edge
// instead, from the top down: the stops are its heights (full: the host's whole height; half
// and tip: as much as the phone's sheet shows at them), the host beside it stays in view,
// and a SidePanelSplitter on its left edge sets its width, which it keeps in the defaults
// given to rememberWidth(). A screen that floats the panel over a map gives the map the
// panel's sideInset() as its right padding.
class FloatingPanel final : public View {
    Q_OBJECT
public:
    static constexpr int moveDurationMs = 250;
    static constexpr int grabberAreaHeight = 20;
    static constexpr int sideDefaultWidth = 400;
    static constexpr int sideMinimumWidth = 320;
    static constexpr int hostMinimumWidth = 280;

    FloatingPanel(QWidget* host, const MyPanelLayout& layout);

    // Where the side panel's width is kept, under the screen's own key.
    void rememberWidth(UserDefaults* defaults, std::string key);
    // What a screen reader calls the handle that sets the side panel's width.
    void setWidthHandleName(const QString& name);
    bool isSidePanel() const { return side_; }
    int sideWidth() const;
    // The side panel's height at a stop, in the host's height now.
    int sideHeight(FloatingPanelState state) const;
    // How much of the host's width the side panel covers; 0 as a bottom sheet.
    int sideInset() const { return side_ ? width() : 0; }
    SidePanelSplitter* splitter() const { return splitter_; }
    // The side panel's width or height changed (a drag, a key, a stop reached).
    std::function<void()> sideGeometryChanged;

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
    void placeSide(qreal height);
    void pan(const PanGesture::Pan& pan);
    void step(int direction);
    void relayout();

    QPointer<QWidget> host_;
    MyPanelLayout layout_;
    FloatingPanelState state_;
    qreal dragStartTop_ = 0;
    QWidget* content_;
    View* grabber_;
    SidePanelSplitter* splitter_;
    QPointer<QVariantAnimation> animation_;
    bool side_ = false;
    int sideWidth_ = sideDefaultWidth;
    UserDefaults* defaults_ = nullptr;
    std::string widthKey_;
};

} // namespace fleet
