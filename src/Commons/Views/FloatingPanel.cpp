/*
 * Lays a panel over its host at one of a few stops: as a bottom sheet whose top edge moves or, on
 * a host of desktop width, as a right-hand panel whose height moves. The constructor, layout
 * changes, host resizes, key steps and drag releases all lead to moveTo(), which records the stop,
 * picks the form and moves at once or by animation. place() and placeSide() turn the one moving
 * number into a geometry, and resizeEvent() arranges the children inside it. Stops are worked out
 * from the host's present height at each use, so none can go stale.
 */
#include "FloatingPanel.hpp"

#include "ChoiceMenu.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "ScreenLayout.hpp"
#include "SidePanelSplitter.hpp"
#include "ViewHelpers.hpp"

#include <QShortcut>
#include <QVariantAnimation>

#include <algorithm>

namespace fleet {

namespace {

// The stops from the lowest to the highest.
constexpr FloatingPanelState upwards[] = {FloatingPanelState::tip, FloatingPanelState::half, FloatingPanelState::full};

} // namespace

FloatingPanel::FloatingPanel(QWidget* host, const MyPanelLayout& layout)
    : View(host), host_(host), layout_(layout), state_(layout.initialState), content_(new QWidget(this)),
      grabber_(new View(this)), splitter_(nullptr)
{
    setBackgroundColor(Qt::white);
    setCornerRadius(12);
    setRoundsTopCornersOnly(true);
    addShadow(*this, namedQColor("light_gray_3"), QPointF(0, 0), 1, 6);
    grabber_->setBackgroundColor(namedQColor("light_gray_3"));
    grabber_->setCornerRadius(2.5);
    splitter_ = new SidePanelSplitter(
        this, [this] { return sideWidth(); },
        [this](int wanted, bool done) {
            // The wanted width is fitted between both minimums before it is kept. Widths on the
            // way are shown at once, but only the final one (done) is written to the defaults.
            sideWidth_ = sidePanelWidth(wanted, host_ ? host_->width() : wanted, sideMinimumWidth, hostMinimumWidth);
            if (done && defaults_)
                rememberSidePanelWidth(defaults_, widthKey_, sideWidth_);
            relayout();
        });
    splitter_->hide();
    new PanGesture(*this, [this](const PanGesture::Pan& pan) { this->pan(pan); });
    for (auto [key, direction] : {std::pair{Qt::Key_Up, 1}, std::pair{Qt::Key_Down, -1}}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, direction = direction] { step(direction); });
    }
    // The host outlives the panel's handler on it: the handler lets go of a panel that went.
    if (host)
        onResize(*host, [panel = QPointer<FloatingPanel>(this)] {
            if (panel)
                panel->relayout();
        });
    // Comes last because moveTo() may switch the grabber and the splitter. side_ starts false, so
    // a host that is already wide changes to the side form here.
    moveTo(state_, false);
}

void FloatingPanel::setWidthHandleName(const QString& name)
{
    splitter_->setAccessibleName(name);
}

void FloatingPanel::rememberWidth(UserDefaults* defaults, std::string key)
{
    defaults_ = defaults;
    widthKey_ = std::move(key);
    // Reads through widthKey_, since key was moved from above. With nothing remembered, the
    // present width stays.
    if (auto width = rememberedSidePanelWidth(defaults_, widthKey_))
        sideWidth_ = *width;
    relayout();
}

int FloatingPanel::sideWidth() const
{
    // The kept width is fitted to the host anew at each call and not overwritten, so a width
    // chosen in a wide host comes back after the host was narrow for a while.
    return sidePanelWidth(sideWidth_, host_ ? host_->width() : sideWidth_, sideMinimumWidth, hostMinimumWidth);
}

int FloatingPanel::sideHeight(FloatingPanelState state) const
{
    const int height = host_ ? host_->height() : 0;
    if (state == FloatingPanelState::full)
        return height;
    const auto tops = stopTops();
    const auto stop = tops.find(state);
    // In a host 800 high, a stop whose top is at 500 gives a height of 300. A stop the layout
    // doesn't offer gives the full height.
    return stop == tops.end() ? height : std::clamp(qRound(height - stop->second), 0, height);
}

void FloatingPanel::setPanelLayout(const MyPanelLayout& layout)
{
    layout_ = layout;
    moveTo(layout_.anchors.count(state_) ? state_ : layout_.initialState, false);
}

std::map<FloatingPanelState, double> FloatingPanel::stopTops() const
{
    // A desktop window has no safe-area insets below its top.
    const double bottom = host_ ? host_->height() : 0;
    return floatingPanelStopTops(layout_, ScreenLayout::safeAreaTopInset, bottom);
}

void FloatingPanel::relayout()
{
    // A running move goes on to its stop; a new width shows at once all the same. (A finished
    // animation lingers until its deletion comes round: only a running one counts.)
    if (animation_ && animation_->state() == QAbstractAnimation::Running) {
        if (side_)
            placeSide(height());
        return;
    }
    moveTo(state_, false);
}

void FloatingPanel::moveTo(FloatingPanelState state, bool animated)
{
    const auto tops = stopTops();
    const auto stop = tops.find(state);
    // A stop that isn't offered changes nothing: state, form and any running move stay as they
    // are.
    if (stop == tops.end())
        return;
    // Set before the move starts, so state() already names the target while the panel is still on
    // its way.
    state_ = state;
    // Two animations must not write the geometry in turn. The new move starts from wherever the
    // stopped one left the panel.
    if (animation_)
        animation_->stop();
    const bool side = host_ && isDesktopWidth(*host_);
    if (side != side_) {
        side_ = side;
        setCornerRadius(side ? 0 : 12);
        grabber_->setVisible(!side);
        splitter_->setVisible(side);
    }
    // The moving number is the height for a side panel and the top for a sheet. A sheet going from
    // 600 to 300 is at 450 when t is 0.5.
    const qreal from = side ? height() : y();
    const qreal to = side ? sideHeight(state) : stop->second;
    auto apply = [this, side](qreal value) {
        if (side)
            placeSide(value);
        else
            place(value);
    };
    if (!animated) {
        apply(to);
        return;
    }
    QVariantAnimation* animation = progressAnimation(*this, moveDurationMs, QEasingCurve::OutCubic,
                                                     [=](qreal t) { apply(from + (to - from) * t); });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingPanel::place(qreal top)
{
    if (!host_)
        return;
    const int y = qRound(top);
    // The bottom edge stays on the host's: in a host 800 high, a top of 500 gives a height of 300.
    // A top below the host gives 0, not a negative height.
    setGeometry(0, y, host_->width(), std::max(0, host_->height() - y));
}

void FloatingPanel::placeSide(qreal height)
{
    if (!host_)
        return;
    const int width = sideWidth();
    const QRect before = geometry();
    setGeometry(host_->width() - width, 0, width, qRound(height));
    // Listeners hear only of real changes; a relayout that ends at the same geometry stays silent.
    if (geometry() != before && sideGeometryChanged)
        sideGeometryChanged();
}

void FloatingPanel::step(int direction)
{
    const auto tops = stopTops();
    const auto* at = std::find(std::begin(upwards), std::end(upwards), state_);
    // Stops the layout lacks are passed over: with only tip and full offered, a step up from tip
    // lands on full. Past either end the loop finds nothing and the panel stays.
    for (const auto* next = at + direction; next >= std::begin(upwards) && next < std::end(upwards); next += direction)
        if (tops.count(*next)) {
            moveTo(*next, true);
            return;
        }
}

void FloatingPanel::pan(const PanGesture::Pan& pan)
{
    // The side panel is not dragged up and down: its splitter and the keys move it.
    if (side_)
        return;
    switch (pan.state) {
    case PanGesture::State::began:
        // The finger takes over from a move still running, and dragStartTop_ is then the place
        // where it was caught.
        if (animation_)
            animation_->stop();
        dragStartTop_ = y();
        break;
    case PanGesture::State::changed: {
        // The pointer moves the panel, but never above the highest offered stop.
        const auto tops = stopTops();
        // Starting from dragStartTop_ keeps a sheet caught above its stops from jumping down. With
        // tops at 100, 400 and 650, a drag of -350 from 400 would reach 50 and is held at 100.
        // Downwards there is no limit until the release.
        qreal highest = dragStartTop_;
        for (const auto& [state, top] : tops)
            highest = std::min<qreal>(highest, top);
        place(std::max(highest, dragStartTop_ + pan.translation.y()));
        break;
    }
    case PanGesture::State::ended:
        moveTo(floatingPanelReleaseTarget(stopTops(), state_, y(), pan.velocity.y()), true);
        break;
    case PanGesture::State::cancelled:
        // The drag never touched state_, so this goes back to the stop the panel had before it.
        moveTo(state_, true);
        break;
    }
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    grabber_->setGeometry((width() - 36) / 2, 8, 36, 5);
    // The side form gives a strip on the left to the splitter and the rest, at full height, to the
    // content. The sheet instead keeps its top 20 pixels for the grabber, which takes up 8 to 13
    // of them.
    if (side_) {
        splitter_->setGeometry(0, 0, SidePanelSplitter::thickness, height());
        content_->setGeometry(SidePanelSplitter::thickness, 0, std::max(0, width() - SidePanelSplitter::thickness),
                              height());
        splitter_->raise();
        return;
    }
    content_->setGeometry(0, grabberAreaHeight, width(), std::max(0, height() - grabberAreaHeight));
}

} // namespace fleet
