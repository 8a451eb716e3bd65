#pragma once

#include "Commons/Views/FloatingView.hpp"
#include "Video/PlaybackMap.hpp"
#include "Video/VideoUnitMap.hpp"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>

class QPoint;
class QRect;
class QWidget;

namespace fleet {

class Localization;
class ViewController;

// Where a unit's map shows beside its video.
enum class VideoMapPlace {
    aboveGrid, // a band above the live grid
    floating,  // a small window over a full-screen player
};

// A map module as the app makes it for the video screens: the controller that holds the module
// (its view is the map) and the module's input, to be kept weakly.
struct VideoMapModule {
    std::shared_ptr<ViewController> controller;
    std::weak_ptr<MapsModuleInput> module;
};

// What the video screens' maps are made with; the app fills it (the screens include no map
// view of their own). Without `makeMap` the screens offer no map.
struct VideoMapServices {
    std::shared_ptr<LiveFleet> fleet;
    VideoUnitMapManager::MarkerMaker makeMarker;
    // A new map module for the place, with controls, layer button and gestures off and the
    // address shown; it reports to `output`.
    std::function<VideoMapModule(VideoMapPlace place, std::weak_ptr<MapsModuleOutput> output)> makeMap;
    // The floating map's frame around a map view: the map filling it and a close button, whose
    // click (or Escape in the frame) runs `close`.
    std::function<QWidget*(QWidget* mapView, std::function<void()> close)> makeFloatingFrame;

    explicit operator bool() const { return static_cast<bool>(makeMap); }
};

// What the map of a saved or recorded video's screen is made with: the maps, the unit, and
// where its past comes from. Without maps or a unit the screen offers no map.
struct RecordedMapServices {
    VideoMapServices maps;
    FleetUnit unit;
    PlaybackMapSources sources;
    std::shared_ptr<DispatchQueue> mainQueue;

    explicit operator bool() const { return maps && unit; }
    // The maps without the live fleet: the map shows the recording's moment, not the live unit.
    VideoMapServices recordedMaps() const;
    // A follower of the unit over [from, to] (Unix seconds).
    std::shared_ptr<PlaybackMapFollower> follow(double from, double to) const;
};

// One unit's map on a screen: a new map module and a new manager that keeps the unit on it,
// made together and dropped together (showing the map again makes both anew). The screen places
// `view()` and forwards its appearing and disappearing; a hidden map hears nothing of the fleet.
// Main queue only.
class VideoUnitMap {
public:
    static constexpr int height = 154; // the band above the grid, and the floating window

    VideoUnitMap(const VideoMapServices& services, VideoMapPlace place, FleetUnit unit);
    ~VideoUnitMap();
    VideoUnitMap(const VideoUnitMap&) = delete;
    VideoUnitMap& operator=(const VideoUnitMap&) = delete;

    // The map view, or for a floating map the corner window that holds it.
    QWidget* view() const;
    const std::shared_ptr<VideoUnitMapManager>& manager() const { return manager_; }
    std::shared_ptr<MapsModuleInput> module() const { return module_.module.lock(); }
    FloatingView* floatingView() const { return floating_; }

    // For a floating map: a click on its close button (or Escape in it).
    std::function<void()> closeRequested;

    void appear();
    void disappear();
    bool isShown() const { return shown_; }

private:
    VideoMapModule module_;
    std::shared_ptr<VideoUnitMapManager> manager_;
    QPointer<QWidget> mapView_;
    QPointer<FloatingView> floating_;
    bool shown_ = false;
};

// The follower shows its unit on the map, moved to `time` (Unix seconds), and again on every
// map view the map's module makes anew (its first, another map type). No map: it shows none.
void followOnMap(const std::shared_ptr<PlaybackMapFollower>& follower, VideoUnitMap* map, double time);

// The floating map of a full-screen player: an area between the player's bars (the player sets
// its frame) in whose corner a unit's map floats, draggable to another corner. Showing makes a
// new map and manager, hiding (also its close button) drops them. Outside the map the area lets
// the player's picture have the clicks. Main queue only.
class FloatingMapArea {
public:
    FloatingMapArea(const VideoMapServices& services, FleetUnit unit, QWidget* parent);
    ~FloatingMapArea();
    FloatingMapArea(const FloatingMapArea&) = delete;
    FloatingMapArea& operator=(const FloatingMapArea&) = delete;

    // Whether a map can be shown at all (the app gave the means).
    bool isAvailable() const { return static_cast<bool>(services_); }
    bool isMapShown() const { return map_ != nullptr; }
    VideoUnitMap* map() const { return map_.get(); }
    QWidget* area() const { return area_; }

    void setFrame(const QRect& frame);
    // Shows or hides the map; `visibilityChanged` hears each change, before the map is made.
    // The map's own close button hides it through `closeRequested` when set, else directly.
    void setMapVisible(bool visible);
    std::function<void(bool)> visibilityChanged;
    std::function<void()> closeRequested;

    // The player appears or disappears: a shown map hears the fleet only in between.
    void appear();
    void disappear();

private:
    void updateMask();

    const VideoMapServices services_;
    const FleetUnit unit_;
    QPointer<QWidget> area_;
    QPointer<QObject> watcher_;
    std::unique_ptr<VideoUnitMap> map_;
    bool appeared_ = false;
};

// The floating map of a recorded-video player on the unit where it was at the moment shown:
// the map area over the player, the bar's map button (and M) that show and hide it, and the
// follower. The unit's messages of the period open the map when they came with any and it is
// hidden; they never close one the user opened. Main queue only.
class RecordedFloatingMap : public std::enable_shared_from_this<RecordedFloatingMap> {
public:
    // Messages over [from, to] (Unix seconds). `playedMoment`: the moment shown, Unix seconds;
    // `shownOrHidden`: the map was shown or hidden (the player lays itself out again).
    static std::shared_ptr<RecordedFloatingMap> make(const RecordedMapServices& services, double from, double to,
                                                     const Localization& texts, QWidget* player, QWidget* bar,
                                                     int buttonSide, std::function<double()> playedMoment,
                                                     std::function<void()> shownOrHidden);

    FloatingMapArea* area() const { return area_.get(); }
    const std::shared_ptr<PlaybackMapFollower>& follower() const { return follower_; }
    QAbstractButton* button() const { return button_; }
    void setMapVisible(bool visible);
    // The moment shown changed.
    void follow();
    // The button at `button` in the bar; the map floats between the player's bars, in
    // `betweenBars`, 8 inside its sides.
    void layout(const QPoint& button, const QRect& betweenBars);

    RecordedFloatingMap(const RecordedMapServices& services, double from, double to, const Localization& texts,
                        QWidget* player, std::function<double()> playedMoment, std::function<void()> shownOrHidden);
    ~RecordedFloatingMap();

private:
    const Localization& texts_;
    QPointer<QWidget> player_;
    const std::function<double()> playedMoment_;
    const std::function<void()> shownOrHidden_;
    std::shared_ptr<PlaybackMapFollower> follower_;
    std::unique_ptr<FloatingMapArea> area_;
    QPointer<QAbstractButton> button_;
};

} // namespace fleet
