/*
 * Builds the screen's widgets in setupViews and from then on places them by hand: nearly every
 * change ends in layout, which picks the stacked form or the side panel from the window's width.
 * The rest state_ is the source; panelTop_ (stacked) and sidePanelHeight_ (side) are pixel
 * measures derived from it, and animations and drags move them between rests. User input goes out
 * through output, which also hears which arrows to enable and how much of the map is covered.
 * Views are placed by addMapViewController, addUnitDetailsView and display, all of which need
 * setupViews to have run first.
 */
#include "Units/Views/UnitInfoContainerViewController.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/SidePanelSplitter.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace fleet {
namespace {

// How long a result banner stays, in milliseconds.
constexpr int bannerMs = 2000;

} // namespace

UnitInfoContainerViewController::UnitInfoContainerViewController(const Localization& texts) : texts_(texts) {}

void UnitInfoContainerViewController::loadView()
{
    auto* root = new View;
    root->setBackgroundColor(namedQColor("light_gray_1"));
    applyKitPalette(*root);
    setView(root);
}

void UnitInfoContainerViewController::viewDidLoad()
{
    // Started before the output is told, because the drag handler made in setupViews reads
    // elapsed(), which has no defined value on a timer that was never started.
    clock_.start();
    if (output)
        output->viewIsReady();
}

// Only stores the values, so it has to come before setupViews for the tab bar to open on the given
// segment.
void UnitInfoContainerViewController::setInitialState(DraggableViewState state, UnitInfoSegment segment)
{
    state_ = state;
    currentSegment_ = segment;
}

// The highest place the panel may reach, just under the tab bar. It is also the lower bound of the
// middle rest.
double UnitInfoContainerViewController::topYCoordinate() const
{
    return topInset() + HeaderView::headerHeight + tabBarHeight;
}

double UnitInfoContainerViewController::middleYCoordinate() const
{
    const double height = const_cast<UnitInfoContainerViewController*>(this)->view()->height();
    // In a view 1000 high the middle is 420. In a very low window the tab bar's lower edge wins,
    // so the panel never rests over the tabs.
    return std::max(topYCoordinate(), height * 0.42);
}

// The rest at which just the card shows: 1000 high with a card of 105 gives 895, and with a card
// of 67 gives 933. Until a card is placed the taller height stands in. The max keeps the order top
// <= middle <= bottom even when the window is too low for three distinct rests.
double UnitInfoContainerViewController::bottomYCoordinate() const
{
    const double height = const_cast<UnitInfoContainerViewController*>(this)->view()->height();
    const double card = unitDetailsView ? unitDetailsView->height() : UnitDetailsView::heightWithData;
    return std::max(middleYCoordinate(), height - card);
}

// Computed anew on each call, since the rests depend on the window's height and the card's height,
// and both can change while the screen shows.
DraggableStops UnitInfoContainerViewController::stops() const
{
    DraggableStops stops;
    stops.topY = topYCoordinate();
    stops.midY = middleYCoordinate();
    stops.bottomY = bottomYCoordinate();
    return stops;
}

void UnitInfoContainerViewController::setupViews()
{
    QWidget* root = view();
    root->setAccessibleName(text(texts_, "A11Y_UNIT_CARD"));
    mapContentView = new QWidget(root);
    mapContentView->setAccessibleName(text(texts_, "MAP"));

    resizableContentView = new View(root);
    resizableContentView->setBackgroundColor(namedQColor("light_gray_1"));
    resizableContentView->setAccessibleName(text(texts_, "A11Y_UNIT_PANEL"));
    unitDetailsContentView = new View(resizableContentView);
    unitDetailsContentView->setBackgroundColor(Qt::white);
    unitDetailsContentView->setCursor(Qt::SizeVerCursor);
    // Feeds the mouse into beginDrag, moveDrag and endDrag. Moves and releases count only after a
    // left press has set isDragging_.
    installEventHandler(*unitDetailsContentView, [this](QEvent& event) {
        // The side panel's card is not dragged: its arrows, the keys and the splitter move it.
        if (sidePanel_)
            return false;
        const auto type = event.type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto& mouse = static_cast<QMouseEvent&>(event);
        // The global position is used because the card moves along with the panel: a y local to
        // the card would shift under a pointer that stands still.
        const double y = mouse.globalPosition().y();
        const std::int64_t now = clock_.elapsed();
        if (type == QEvent::MouseButtonPress && mouse.button() == Qt::LeftButton)
            beginDrag(y, now);
        else if (type == QEvent::MouseMove && isDragging_)
            moveDrag(y, now);
        else if (type == QEvent::MouseButtonRelease && isDragging_)
            endDrag(y, now);
        return false;
    });
    submoduleContentView = new QWidget(resizableContentView);

    segmentedControlContentView = new View(root);
    addShadow(*segmentedControlContentView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);
    segmentedControl = new CustomSegmentedControl(segmentedControlContentView);
    // On the base-colour band: the chosen tab white with the base colour's text.
    segmentedControl->selectorViewColor = Qt::white;
    segmentedControl->noSelectorTextColor = Qt::white;
    followTheme(*segmentedControlContentView, [this] {
        const QColor base = baseColor(*segmentedControlContentView);
        segmentedControlContentView->setBackgroundColor(base);
        segmentedControl->selectorTextColor = base;
        segmentedControl->selectSegment(segmentedControl->selectedIndex());
    });
    // The order of the titles fixes the indices that customSegmentedControl maps back to segments:
    // 0 is info, 1 is history.
    segmentedControl->setButtonTitles({text(texts_, "INFO"), text(texts_, "EVENTS")});
    segmentedControl->selectSegment(static_cast<int>(currentSegment_));
    // Set after the first selection, so choosing the initial tab cannot come back through this
    // delegate as a tap by the user.
    segmentedControl->delegate = weakAs<CustomSegmentedControlDelegate>();
    segmentedControl->setAccessibleName(text(texts_, "A11Y_UNIT_CARD_TABS"));

    headerView = new HeaderView(texts_, root);
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->moreButton->show();

    // The remembered width replaces the default of 440 as it was stored; sidePanelWidth() fits it
    // to the window each time it is read.
    if (auto remembered = rememberedSidePanelWidth(defaults, sidePanelWidthKey))
        sidePanelWidth_ = *remembered;
    // The splitter reads the width through the first callback and asks for a new one through the
    // second. While done is false only the layout follows; the final call also stores the width
    // and reports the map's new padding, so neither happens for every step of a drag.
    splitter = new SidePanelSplitter(
        root, [this] { return sidePanelWidth(); },
        [this](int width, bool done) {
            setSidePanelWidth(width);
            if (done) {
                rememberSidePanelWidth(defaults, sidePanelWidthKey, sidePanelWidth_);
                updateMapPadding();
            }
        });
    splitter->setAccessibleName(text(texts_, "A11Y_PANEL_WIDTH"));
    splitter->hide();

    auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), root);
    QObject::connect(up, &QShortcut::activated, root, [this] {
        // One step up: min goes to midl, and both midl and max go to max. Alt+Down mirrors this,
        // with max going to midl and the others to min.
        setUnitDetailsViewState(state_ == DraggableViewState::min ? DraggableViewState::midl : DraggableViewState::max,
                                true);
    });
    auto* down = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), root);
    QObject::connect(down, &QShortcut::activated, root, [this] {
        setUnitDetailsViewState(state_ == DraggableViewState::max ? DraggableViewState::midl : DraggableViewState::min,
                                true);
    });
    closeOnEscape();
    root->setFocusPolicy(Qt::ClickFocus);
    onResize(*root, [this] {
        // A running animation aims at an end computed for the old size, so it is stopped before
        // the panel is put at the rest of state_ for the new size.
        if (animation_)
            animation_->stop();
        // Must precede layout(), which takes the side panel's height from this field.
        sidePanelHeight_ = sidePanelHeight(state_);
        layout();
        if (sidePanel_)
            updateMapPadding();
        else
            applyPanelTop(stops().top(state_));
    });
    panelTop_ = middleYCoordinate();
    layout();
}

int UnitInfoContainerViewController::sidePanelWidth() const
{
    const int host = const_cast<UnitInfoContainerViewController*>(this)->view()->width();
    // The fleet:: prefix is needed, as the member of the same name hides the free function here.
    // The stored width is left untouched, so a window that narrows and widens again gets the
    // chosen width back.
    return fleet::sidePanelWidth(sidePanelWidth_, host, sidePanelMinimumWidth, mapMinimumWidth);
}

// Unlike the getter, this overwrites the stored width with the fitted one. It does not write to
// the defaults; the splitter's callback does that once the change is done.
void UnitInfoContainerViewController::setSidePanelWidth(int width)
{
    sidePanelWidth_ = fleet::sidePanelWidth(width, view()->width(), sidePanelMinimumWidth, mapMinimumWidth);
    layout();
}

// The side panel's counterpart of stops(), but as heights measured from the window's top edge,
// with header and tab bar included.
int UnitInfoContainerViewController::sidePanelHeight(DraggableViewState state) const
{
    const int height = const_cast<UnitInfoContainerViewController*>(this)->view()->height();
    const int card = unitDetailsView ? unitDetailsView->height() : UnitDetailsView::heightWithData;
    // Header, tab bar and card, but never more than the window has.
    const int least = std::min(height, HeaderView::headerHeight + tabBarHeight + card);
    switch (state) {
    case DraggableViewState::min:
        return least;
    case DraggableViewState::midl:
        // In a window 1000 high the middle rest is 600. In a low window the least height wins, so
        // the card is not cut off by the share.
        return std::max(least, static_cast<int>(height * sidePanelShare));
    case DraggableViewState::max:
        break;
    }
    return height;
}

QRect UnitInfoContainerViewController::sidePanelGeometry() const
{
    const int host = const_cast<UnitInfoContainerViewController*>(this)->view()->width();
    const int width = sidePanelWidth();
    // Anchored to the right edge: a host 1200 wide with a panel of 440 gives x = 760. The height
    // is the animated field, not the rest's value, so the rectangle is also right midway through
    // an animation.
    return {host - width, 0, width, static_cast<int>(sidePanelHeight_)};
}

// Places the parts for the side form. The header starts at y = 0 here, without the top inset that
// the stacked form adds.
void UnitInfoContainerViewController::layoutSidePanel()
{
    QWidget* root = view();
    const QRect panel = sidePanelGeometry();
    headerView->setGeometry(panel.x(), 0, panel.width(), HeaderView::headerHeight);
    segmentedControlContentView->setGeometry(panel.x(), HeaderView::headerHeight, panel.width(), tabBarHeight);
    // 16 is left free on either side, and 8 + 27 = 35 leaves 8 under the control in the bar of 43.
    segmentedControl->setGeometry(16, 8, std::max(0, panel.width() - 32), 27);
    // The map still takes the whole window and runs on beneath the panel; updateMapPadding reports
    // the covered strip instead of the map being made narrower.
    mapContentView->setGeometry(root->rect());
    if (map_ && map_->view())
        map_->view()->setGeometry(mapContentView->rect());
    const int top = HeaderView::headerHeight + tabBarHeight;
    resizableContentView->setGeometry(panel.x(), top, panel.width(), std::max(0, panel.height() - top));
    const int cardHeight = unitDetailsView ? unitDetailsView->height() : UnitDetailsView::heightWithData;
    unitDetailsContentView->setGeometry(0, 0, panel.width(), cardHeight);
    if (unitDetailsView)
        unitDetailsView->setGeometry(0, 0, panel.width(), cardHeight);
    submoduleContentView->setGeometry(0, cardHeight, panel.width(),
                                      std::max(0, resizableContentView->height() - cardHeight));
    // Hidden tabs are sized too, so a tab that display() shows again already fits. Children whose
    // view is not loaded are passed over.
    for (const auto& child : children_)
        if (child->isViewLoaded())
            child->view()->setGeometry(submoduleContentView->rect());
    for (const auto& overlay : overlays_)
        overlay->view()->setGeometry(root->rect());
    // The splitter lies outside the panel, on the map's side: with the panel at x = 760 it covers
    // 752 to 760. That is why the padding for the map adds splitterWidth.
    splitter->setGeometry(panel.x() - splitterWidth, 0, splitterWidth, panel.height());
    splitter->show();
    segmentedControlContentView->raise();
    headerView->raise();
    splitter->raise();
    if (banner_) {
        banner_->setGeometry(panel.x(), top, panel.width(), banner_->height());
        banner_->raise();
    }
}

// Tells the output how much of the map is covered. Animations call this only when they finish, not
// for each frame.
void UnitInfoContainerViewController::updateMapPadding()
{
    if (!output)
        return;
    if (sidePanel_) {
        // A panel of 440 with its splitter of 8 gives 448 as the last value.
        output->didChangeMapPadding(0, 0, 0, sidePanelWidth() + splitterWidth);
        return;
    }
    // The panel covers everything from its top to the bottom edge: a height of 1000 with the panel
    // at 420 gives 580. A top below the edge would make this negative, hence the max in the call.
    const double bottom = view()->height() - panelTop_;
    output->didChangeMapPadding(topYCoordinate(), 0, std::max(0.0, bottom), 0);
}

void UnitInfoContainerViewController::layout()
{
    QWidget* root = view();
    // Before setupViews has made the parts there is nothing to place.
    if (!headerView)
        return;
    const bool side = isDesktopWidth(*root);
    // The window crossed the desktop width. Both measures are derived again from state_, because
    // the one belonging to the form not shown goes stale, and the panel then opens at the same
    // rest in the new form.
    if (side != sidePanel_) {
        sidePanel_ = side;
        sidePanelHeight_ = sidePanelHeight(state_);
        panelTop_ = stops().top(state_);
        if (side)
            unitDetailsContentView->unsetCursor();
        else
            unitDetailsContentView->setCursor(Qt::SizeVerCursor);
    }
    if (sidePanel_) {
        layoutSidePanel();
        return;
    }
    splitter->hide();
    const int w = root->width();
    const int h = root->height();
    const int top = static_cast<int>(topInset());
    headerView->setGeometry(0, top, w, HeaderView::headerHeight);
    segmentedControlContentView->setGeometry(0, top + HeaderView::headerHeight, w, tabBarHeight);
    segmentedControl->setGeometry(16, 8, std::max(0, w - 32), 27);
    mapContentView->setGeometry(0, 0, w, h);
    if (map_ && map_->view())
        map_->view()->setGeometry(mapContentView->rect());
    const int panelY = static_cast<int>(panelTop_);
    // The panel reaches the bottom edge in every position.
    resizableContentView->setGeometry(0, panelY, w, std::max(0, h - panelY));
    const int cardHeight = unitDetailsView ? unitDetailsView->height() : UnitDetailsView::heightWithData;
    unitDetailsContentView->setGeometry(0, 0, w, cardHeight);
    if (unitDetailsView)
        unitDetailsView->setGeometry(0, 0, w, cardHeight);
    submoduleContentView->setGeometry(0, cardHeight, w, std::max(0, resizableContentView->height() - cardHeight));
    for (const auto& child : children_)
        if (child->isViewLoaded())
            child->view()->setGeometry(submoduleContentView->rect());
    for (const auto& overlay : overlays_)
        overlay->view()->setGeometry(root->rect());
    segmentedControlContentView->raise();
    headerView->raise();
    if (banner_)
        banner_->raise();
}

// For settled positions and for drags: moves the panel and reports the padding. The frames of an
// animation set panelTop_ and call layout() themselves, leaving the report to the end.
void UnitInfoContainerViewController::applyPanelTop(double y)
{
    panelTop_ = y;
    layout();
    updateMapPadding();
}

// The one way to change the rest, used by the shortcuts, the end of a drag and the callers of the
// view input. state_ holds the target from the start, even while the panel is still on its way.
void UnitInfoContainerViewController::setUnitDetailsViewState(DraggableViewState state, bool animated)
{
    state_ = state;
    const double y = stops().top(state);
    if (output) {
        // Up is off at the top rest and out is off at the bottom one; both are told before the
        // movement starts, so the arrows match the target and not the passing position.
        output->setExpendUpButtonEnabled(state != DraggableViewState::max, state);
        output->setExpendOutButtonEnabled(state != DraggableViewState::min, state);
    }
    // Stopping early does not emit finished, so the old animation cannot snap the panel to its
    // former target. The new one starts from the current measure, and the panel turns round
    // without a jump.
    if (animation_)
        animation_->stop();
    if (sidePanel_) {
        const double to = sidePanelHeight(state);
        // With the view not visible there is nobody to watch the movement, so the final height is
        // set at once.
        if (!animated || !view()->isVisible()) {
            sidePanelHeight_ = to;
            layout();
            updateMapPadding();
            return;
        }
        auto* animation = new QVariantAnimation(view());
        animation->setDuration(animationMs);
        animation->setStartValue(sidePanelHeight_);
        animation->setEndValue(to);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The view is the context object, so the connection ends with it and the lambda does not
        // run after the view is gone.
        QObject::connect(animation, &QVariantAnimation::valueChanged, view(), [this](const QVariant& value) {
            sidePanelHeight_ = value.toDouble();
            layout();
        });
        QObject::connect(animation, &QVariantAnimation::finished, view(), [this, to] {
            sidePanelHeight_ = to;
            layout();
            updateMapPadding();
        });
        animation_ = animation;
        // The animation deletes itself when stopped or finished; animation_ is a QPointer and
        // turns null then, which is why the null checks before stop() are enough.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    if (!animated || !view()->isVisible()) {
        applyPanelTop(y);
        return;
    }
    auto* animation = new QVariantAnimation(view());
    animation->setDuration(animationMs);
    animation->setStartValue(panelTop_);
    animation->setEndValue(y);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, view(), [this](const QVariant& value) {
        panelTop_ = value.toDouble();
        layout();
    });
    QObject::connect(animation, &QVariantAnimation::finished, view(), [this, y] { applyPanelTop(y); });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Remembers where the pointer and the panel were, so that each move is worked out from the start
// and rounding does not add up. Old velocity samples are dropped, or the previous drag would count
// in this flick.
void UnitInfoContainerViewController::beginDrag(double y, std::int64_t timeMs)
{
    isDragging_ = true;
    dragStartY_ = y;
    dragStartTop_ = panelTop_;
    velocity_.reset();
    velocity_.addSample(timeMs, 0, y);
}

void UnitInfoContainerViewController::moveDrag(double y, std::int64_t timeMs)
{
    velocity_.addSample(timeMs, 0, y);
    // The panel follows half of the pointer's movement.
    const double top = dragStartTop_ + (y - dragStartY_) * 0.5;
    const DraggableStops limits = stops();
    // Beyond an outer rest the panel is held exactly at that rest.
    if (auto overshoot = limits.overshootStop(top)) {
        applyPanelTop(limits.top(*overshoot));
        return;
    }
    applyPanelTop(top);
}

void UnitInfoContainerViewController::endDrag(double y, std::int64_t timeMs)
{
    isDragging_ = false;
    velocity_.addSample(timeMs, 0, y);
    const double v = velocity_.velocity(timeMs).y;
    const DraggableStops limits = stops();
    // state_ was not touched by the moves, so releaseTarget gets the rest the drag began from,
    // along with the present position and speed. The panel then animates to the chosen rest, even
    // if that is the old one.
    setUnitDetailsViewState(limits.releaseTarget(state_, panelTop_, v), true);
}

void UnitInfoContainerViewController::setTitle(const std::string& title)
{
    if (headerView) {
        headerView->titleLabel->setText(QString::fromStdString(title));
        // The header lays its title out again when its stack asks for room.
        QEvent relayout(QEvent::LayoutRequest);
        // sendEvent delivers at once, so the event can live on the stack; posting it would need
        // one from the heap.
        QCoreApplication::sendEvent(headerView->titleStackView, &relayout);
    }
    // The window's own title is set only when this view is the top-level window, not when it is
    // embedded in another one.
    if (view()->window() == view())
        view()->setWindowTitle(QString::fromStdString(title));
}

// Passes the state on to the card's arrow; without a card the call has no effect.
void UnitInfoContainerViewController::setExpendUpButtonEnabled(bool isEnabled)
{
    if (unitDetailsView)
        unitDetailsView->setExpendUpButtonEnabled(isEnabled);
}

void UnitInfoContainerViewController::setExpendOutButtonEnabled(bool isEnabled)
{
    if (unitDetailsView)
        unitDetailsView->setExpendOutButtonEnabled(isEnabled);
}

void UnitInfoContainerViewController::showResultBanner(const std::string& message, bool isSuccess)
{
    // A newer banner replaces the one still showing, so two never stay stacked.
    if (banner_)
        banner_->deleteLater();
    QWidget* root = view();
    auto* banner = new ResultView(QString::fromStdString(message),
                                  isSuccess ? ResultViewState::success : ResultViewState::error, std::nullopt, 0, root);
    if (sidePanel_) {
        const QRect panel = sidePanelGeometry();
        banner->setGeometry(panel.x(), HeaderView::headerHeight + tabBarHeight, panel.width(), banner->height());
    } else {
        banner->setGeometry(0, static_cast<int>(topYCoordinate()), root->width(), banner->height());
    }
    banner->show();
    banner->raise();
    banner_ = banner;
    // The banner is the timer's context: if it is deleted earlier, by a newer message or with the
    // screen, the timer does not fire and the captured pointer is not used.
    QTimer::singleShot(bannerMs, banner, [banner] { banner->deleteLater(); });
}

void UnitInfoContainerViewController::addMapViewController(std::shared_ptr<ViewController> controller)
{
    map_ = std::move(controller);
    QWidget* mapView = map_->view();
    mapView->setParent(mapContentView);
    mapView->setGeometry(mapContentView->rect());
    // setParent hides a widget, so it has to be shown again afterwards. The appearance calls
    // follow once the map is in place and sized.
    mapView->show();
    map_->viewWillAppear();
    map_->viewDidAppear();
}

void UnitInfoContainerViewController::addUnitDetailsView(UnitDetailsView* card)
{
    unitDetailsView = card;
    card->setParent(unitDetailsContentView);
    card->show();
    // The card's height enters the lowest rest and the least panel height, so the rest of state_
    // is worked out again, without animation. In the side form the padding depends on the width
    // alone and needs no update.
    QObject::connect(card, &UnitDetailsView::heightChanged, view(), [this](int) {
        if (sidePanel_) {
            sidePanelHeight_ = sidePanelHeight(state_);
            layout();
            return;
        }
        layout();
        applyPanelTop(stops().top(state_));
    });
    layout();
}

// Switches the tab. Screens stay in children_ after their first showing, so returning to one keeps
// its view and its state.
void UnitInfoContainerViewController::display(std::shared_ptr<ViewController> submodule)
{
    for (const auto& child : children_)
        if (child->isViewLoaded() && child != submodule)
            child->view()->hide();
    const bool known = std::find(children_.begin(), children_.end(), submodule) != children_.end();
    if (!known)
        children_.push_back(submodule);
    QWidget* tab = submodule->view();
    // Only a new screen needs a parent and a size; layout() keeps the known ones sized.
    if (!known) {
        tab->setParent(submoduleContentView);
        tab->setGeometry(submoduleContentView->rect());
    }
    if (shownSubmodule_ && shownSubmodule_ != submodule)
        shownSubmodule_->viewWillDisappear(), shownSubmodule_->viewDidDisappear();
    // Taken before shownSubmodule_ is overwritten. Displaying the tab that already shows therefore
    // sends it no second pair of appearance calls.
    const bool appearing = shownSubmodule_ != submodule;
    shownSubmodule_ = submodule;
    tab->show();
    if (appearing) {
        submodule->viewWillAppear();
        submodule->viewDidAppear();
    }
}

namespace {
// Escape is the overlay's while one shows: the card's own shortcut beside it would make the
// key ambiguous, and neither would run.
void setOwnEscapeEnabled(QWidget& root, bool enabled)
{
    // Only shortcuts that are direct children of the root are touched; those an overlay holds on
    // its own view keep working.
    for (auto* shortcut : root.findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly))
        if (shortcut->key() == QKeySequence(Qt::Key_Escape))
            shortcut->setEnabled(enabled);
}
} // namespace

void UnitInfoContainerViewController::displayOverlay(std::shared_ptr<ViewController> overlay)
{
    setOwnEscapeEnabled(*view(), false);
    overlays_.push_back(overlay);
    QWidget* shown = overlay->view();
    shown->setParent(view());
    shown->setGeometry(view()->rect());
    shown->show();
    shown->raise();
}

// Takes one overlay off; one that is not in the list is ignored. Its view is detached from the
// root, so the screen's destruction no longer takes that widget with it.
void UnitInfoContainerViewController::removeOverlay(const std::shared_ptr<ViewController>& overlay)
{
    auto it = std::find(overlays_.begin(), overlays_.end(), overlay);
    if (it == overlays_.end())
        return;
    (*it)->view()->hide();
    (*it)->view()->setParent(nullptr);
    overlays_.erase(it);
    // With two overlays open, closing one leaves Escape to the other; the card gets it back when
    // the last has gone.
    if (overlays_.empty()) {
        setOwnEscapeEnabled(*view(), true);
        // The keys come back to the card.
        view()->setFocus();
    }
}

void UnitInfoContainerViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->back();
}

void UnitInfoContainerViewController::didPressMoreButton(HeaderView&)
{
    if (output)
        output->didTapMoreButton();
}

// Indices follow the order given to setButtonTitles; others are ignored. The segment is stored
// before the output is called, so currentSegment() already gives the new tab during that call.
void UnitInfoContainerViewController::customSegmentedControl(CustomSegmentedControl&, int index)
{
    if (!output)
        return;
    if (index == 0) {
        currentSegment_ = UnitInfoSegment::info;
        output->showInfoTab();
    } else if (index == 1) {
        currentSegment_ = UnitInfoSegment::history;
        output->showHistoryTab();
    }
}

// Appearance is forwarded to the tab on show only, as the other children are hidden.
void UnitInfoContainerViewController::viewWillAppear()
{
    if (shownSubmodule_)
        shownSubmodule_->viewWillAppear();
}

void UnitInfoContainerViewController::viewDidAppear()
{
    // The keyboard starts in the card, so Escape and the panel's keys reach it.
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the screen, such as in the tab's list, is left where it is.
    if (!focus || !view()->isAncestorOf(focus))
        view()->setFocus();
}

void UnitInfoContainerViewController::viewWillDisappear()
{
    if (shownSubmodule_) {
        shownSubmodule_->viewWillDisappear();
        shownSubmodule_->viewDidDisappear();
    }
}

// Escape leaves by the same call as the header's back button.
void UnitInfoContainerViewController::cancelFromKeyboard()
{
    if (output)
        output->back();
}

} // namespace fleet
