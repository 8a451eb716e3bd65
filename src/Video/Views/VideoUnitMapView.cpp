/*
 * Puts a unit's map beside its video, live or recorded, and ties the map's life to being shown. A
 * VideoUnitMap joins a map module and its manager; FloatingMapArea makes one at each showing,
 * drops it at each hiding and masks itself so that clicks beside the map pass through.
 * RecordedFloatingMap adds the bar's button and a follower that moves the unit to the moment
 * played. Showing or hiding passes from it to the area, then to the follower, which has to be
 * given each new map. Widgets are held by QPointer because their Qt parent may delete them first.
 */
#include "Video/Views/VideoUnitMapView.hpp"

#include "Commons/Views/FloatingView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Video/Views/PlaybackBarButton.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QRegion>
#include <QWidget>

#include <algorithm>

namespace fleet {

// Works on a copy, so `maps` keeps its fleet. The makers of the map, marker and frame stay, and
// the result still counts as available when makeMap is set.
VideoMapServices RecordedMapServices::recordedMaps() const
{
    VideoMapServices recorded = maps;
    recorded.fleet = nullptr;
    return recorded;
}

// Null without a unit, so callers check the services or the result first.
std::shared_ptr<PlaybackMapFollower> RecordedMapServices::follow(double from, double to) const
{
    if (!unit)
        return nullptr;
    return PlaybackMapFollower::make(sources, maps.makeMarker, mainQueue, *unit, from, to);
}

void followOnMap(const std::shared_ptr<PlaybackMapFollower>& follower, VideoUnitMap* map, double time)
{
    if (!follower)
        return;
    // Without a map the follower is given an empty module, which lets go of the one it had.
    if (!map) {
        follower->setMap({});
        return;
    }
    // Set before the follower gets the map below. Both pointers are weak: the manager keeps this
    // callback and must not thereby keep the follower or the module alive.
    map->manager()->mapCreated = [weak = std::weak_ptr(follower), module = std::weak_ptr(map->module())] {
        if (auto current = weak.lock())
            current->setMap(module);
    };
    follower->setMap(map->module(), time);
}

// The manager is made first because the module is created with it as its output. If makeMap is
// missing or yields no controller, the object is still valid: view() is null and the manager just
// has no map.
VideoUnitMap::VideoUnitMap(const VideoMapServices& services, VideoMapPlace place, FleetUnit unit)
    : manager_(VideoUnitMapManager::make(services.fleet, std::move(unit), services.makeMarker))
{
    if (!services.makeMap)
        return;
    module_ = services.makeMap(place, manager_);
    if (!module_.controller)
        return;
    mapView_ = module_.controller->view();
    mapView_->setAccessibleName(QString::fromStdString(manager_->currentUnit() ? manager_->currentUnit()->name : ""));
    manager_->setMap(module_.module);
    if (place != VideoMapPlace::floating)
        return;
    // Made without a parent: the owner of this object puts it in place, and the destructor deletes
    // it if no parent has done so before.
    floating_ = new FloatingView;
    floating_->setAccessibleName(QStringLiteral("Map"));
    // Without a frame maker the bare map view fills the window and has no close button.
    QWidget* frame = mapView_;
    if (services.makeFloatingFrame)
        frame = services.makeFloatingFrame(mapView_, [this] {
            if (closeRequested)
                closeRequested();
        });
    frame->setParent(floating_);
    frame->move(0, 0);
    frame->show();
    onResize(*floating_, [frame = QPointer<QWidget>(frame), floating = floating_] {
        if (frame && floating)
            frame->setGeometry(floating->rect());
    });
}

// Disappears first, so that the controller and the manager get their closing calls while the views
// still exist. The floating window holds the map view, hence only the outer of the two is deleted.
VideoUnitMap::~VideoUnitMap()
{
    disappear();
    // The views go before the module's controller, which would otherwise delete its view again.
    if (floating_)
        delete floating_.data();
    else if (mapView_)
        delete mapView_.data();
}

QWidget* VideoUnitMap::view() const
{
    if (floating_)
        return floating_;
    return mapView_;
}

// Repeated calls do nothing, so the controller's appearing and disappearing calls stay in pairs.
// The manager resumes last here and pauses first in disappear(), so it runs only while the
// controller has appeared.
void VideoUnitMap::appear()
{
    if (shown_)
        return;
    shown_ = true;
    if (module_.controller) {
        module_.controller->viewWillAppear();
        module_.controller->viewDidAppear();
    }
    manager_->resume();
}

void VideoUnitMap::disappear()
{
    if (!shown_)
        return;
    shown_ = false;
    manager_->pause();
    if (module_.controller) {
        module_.controller->viewWillDisappear();
        module_.controller->viewDidDisappear();
    }
}

namespace {

// Calls back when the floating window moves or changes size.
class FrameWatcher final : public QObject {
public:
    FrameWatcher(std::function<void()> changed, QObject* parent) : QObject(parent), changed_(std::move(changed)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            changed_();
        // False lets the event go on to the window itself; the watcher only listens.
        return false;
    }

private:
    std::function<void()> changed_;
};

} // namespace

FloatingMapArea::FloatingMapArea(const VideoMapServices& services, FleetUnit unit, QWidget* parent)
    : services_(services), unit_(std::move(unit)), area_(new QWidget(parent))
{
    area_->setAccessibleName(QStringLiteral("Map area"));
    area_->setAttribute(Qt::WA_NoSystemBackground);
    updateMask();
}

// reset() empties map_ before it deletes the map, so an updateMask() called during the teardown
// finds no map instead of a half-destroyed one.
FloatingMapArea::~FloatingMapArea()
{
    map_.reset();
}

void FloatingMapArea::setFrame(const QRect& frame)
{
    if (!area_)
        return;
    area_->setGeometry(frame);
    if (map_ && map_->view()) {
        // A third of the player's longer side wide, as wide in both orientations.
        const QSize player = area_->parentWidget() ? area_->parentWidget()->size() : frame.size();
        // A player of 1200 by 800 gives 1200 / 3 = 400, and so does one of 800 by 1200. In a frame
        // only 360 wide the map is cut to 360, and its height likewise never exceeds the frame's.
        const int width = std::max(player.width(), player.height()) / 3;
        map_->view()->resize(std::min(width, frame.width()), std::min(VideoUnitMap::height, frame.height()));
    }
    updateMask();
}

// Does nothing when the state is already as asked, or when a map is wanted but the services can't
// make one. Callers who need the outcome read isMapShown() afterwards.
void FloatingMapArea::setMapVisible(bool visible)
{
    if (visible == isMapShown() || (visible && !services_))
        return;
    if (visibilityChanged)
        visibilityChanged(visible);
    if (!visible) {
        // The keyboard stays in the player when the focused close button goes with the map.
        const bool hadFocus = area_->isAncestorOf(QApplication::focusWidget());
        // The focus is read above, before this deletes the focused button and the answer is lost.
        map_.reset();
        updateMask();
        if (hadFocus && area_->parentWidget())
            area_->parentWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    map_ = std::make_unique<VideoUnitMap>(services_, VideoMapPlace::floating, unit_);
    map_->closeRequested = [this] {
        // Out of the button's own click: the map and its button go.
        QMetaObject::invokeMethod(
            area_,
            [this] {
                if (closeRequested)
                    closeRequested();
                else
                    setMapVisible(false);
            },
            Qt::QueuedConnection);
    };
    if (QWidget* floating = map_->view()) {
        floating->setParent(area_);
        // A child of the floating window, so it goes with the map and each new map gets its own.
        watcher_ = new FrameWatcher([this] { updateMask(); }, floating);
        floating->installEventFilter(watcher_);
        // The player sets the frame only when it lays itself out, so a map made in between takes
        // its size from the area's present geometry.
        setFrame(area_->geometry());
        floating->show();
        floating->raise();
    }
    // A map made while the player is already on screen missed appear(), so it is told here. One
    // made earlier waits for the player's call.
    if (appeared_)
        map_->appear();
    updateMask();
}

void FloatingMapArea::appear()
{
    appeared_ = true;
    if (map_)
        map_->appear();
}

void FloatingMapArea::disappear()
{
    appeared_ = false;
    if (map_)
        map_->disappear();
}

void FloatingMapArea::updateMask()
{
    if (!area_)
        return;
    // Only the map takes the area's clicks; elsewhere they reach the picture under it.
    QWidget* floating = map_ ? map_->view() : nullptr;
    // An empty region would remove the mask and give the whole area the clicks, so one pixel in
    // the corner stands in until the map is visible.
    const QRect shown = floating && floating->isVisible() ? floating->geometry() : QRect(0, 0, 1, 1);
    area_->setMask(QRegion(shown));
    // Goes by the map's existence, not its visibility: a child can't be visible inside a hidden
    // area, so the area has to show first. The window's Show event then brings the watcher back
    // here to widen the mask from one pixel to the map.
    area_->setVisible(floating != nullptr);
}

// Finishes what the constructor can't: the callbacks need a weak pointer to the object, which
// exists only once a shared_ptr owns it. Being weak, they do nothing when the player has dropped
// the map before a click or the messages arrive.
std::shared_ptr<RecordedFloatingMap> RecordedFloatingMap::make(const RecordedMapServices& services, double from,
                                                               double to, const Localization& texts, QWidget* player,
                                                               QWidget* bar, int buttonSide,
                                                               std::function<double()> playedMoment,
                                                               std::function<void()> shownOrHidden)
{
    auto made = std::make_shared<RecordedFloatingMap>(services, from, to, texts, player, std::move(playedMoment),
                                                      std::move(shownOrHidden));
    std::weak_ptr<RecordedFloatingMap> weak = made;
    made->area_->closeRequested = [weak] {
        if (auto self = weak.lock())
            self->setMapVisible(false);
    };
    made->button_ = makeMapButton(bar, player, buttonSide, [weak] {
        if (auto self = weak.lock())
            self->setMapVisible(!self->area_->isMapShown());
    });
    made->button_->setAccessibleName(text(texts, "A11Y_SHOW_MAP"));
    made->follower_->load([weak](bool hasMessages) {
        auto self = weak.lock();
        if (!self)
            return;
        // Opening also moves the follower to the played moment, so follow() is needed only in the
        // other case.
        if (hasMessages && !self->area_->isMapShown())
            self->setMapVisible(true);
        else
            self->follow();
    });
    return made;
}

// The services must carry a unit, since the follower is used at once for the area's unit. This
// also relies on follower_ being declared before area_, as members are initialized in that order.
RecordedFloatingMap::RecordedFloatingMap(const RecordedMapServices& services, double from, double to,
                                         const Localization& texts, QWidget* player,
                                         std::function<double()> playedMoment, std::function<void()> shownOrHidden)
    : texts_(texts), player_(player), playedMoment_(std::move(playedMoment)), shownOrHidden_(std::move(shownOrHidden)),
      follower_(services.follow(from, to)),
      area_(std::make_unique<FloatingMapArea>(services.recordedMaps(), std::make_shared<const Unit>(follower_->unit()),
                                              player))
{
}

RecordedFloatingMap::~RecordedFloatingMap()
{
    area_.reset();
}

// The area changes first, so that the follower gets the new map, or none after hiding. The
// button's name follows the area's real state, not `visible`, because the area may have refused to
// show. playedMoment_ is called unchecked and must be set; shownOrHidden_ may be empty.
void RecordedFloatingMap::setMapVisible(bool visible)
{
    area_->setMapVisible(visible);
    followOnMap(follower_, area_->map(), playedMoment_());
    if (button_)
        button_->setAccessibleName(text(texts_, area_->isMapShown() ? "A11Y_HIDE_MAP" : "A11Y_SHOW_MAP"));
    if (shownOrHidden_)
        shownOrHidden_();
    // The keyboard stays in the player when the map's close button goes with it.
    if (!visible && player_ && player_->isVisible() && !player_->isAncestorOf(QApplication::focusWidget()))
        player_->setFocus(Qt::OtherFocusReason);
}

void RecordedFloatingMap::follow()
{
    follower_->moveTo(playedMoment_());
}

void RecordedFloatingMap::layout(const QPoint& button, const QRect& betweenBars)
{
    if (button_)
        button_->move(button);
    // Bars 800 wide leave an area of 784 starting 8 further in. Below 16 the width stops at 0
    // instead of turning negative.
    area_->setFrame(QRect(betweenBars.x() + 8, betweenBars.y(), std::max(0, betweenBars.width() - 16),
                          std::max(0, betweenBars.height())));
    area_->area()->raise();
}

} // namespace fleet
