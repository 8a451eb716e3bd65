#pragma once

#include "Maps/MapsModule.hpp"
#include "Monitoring/LiveFleet.hpp"

#include <functional>
#include <memory>

namespace fleet {

// Keeps one unit's marker on the small map beside its video (above the live grid, floating over
// the full-screen live player). The unit is the live fleet's: the manager holds no copy of the
// fleet, only the unit it shows, replaced by the fleet's newer state of it. Given a map, it shows
// the unit there at once; the first delivery of the fleet places the marker again, and each later
// change of the unit moves it and the map to it, unless the map follows the user's own location.
// A unit that left the fleet stays where it was last seen. Without a fleet the unit stays as given.
// It is the map module's output and ignores what the map reports but the making of its view.
//
// The fleet is read only while the manager is resumed: the screen that shows the map pauses it
// when it hides. Main queue only (the fleet delivers there).
class VideoUnitMapManager final : public MapsModuleOutput, public std::enable_shared_from_this<VideoUnitMapManager> {
public:
    using MarkerMaker = std::function<MarkerViewModel(const Unit&)>;

    static std::shared_ptr<VideoUnitMapManager> make(std::shared_ptr<LiveFleet> fleet, FleetUnit unit,
                                                     MarkerMaker makeMarker);

    const FleetUnit& currentUnit() const { return unit_; }
    // The map the unit is shown on, held weakly; the unit is placed there at once, not animated.
    void setMap(std::weak_ptr<MapsModuleInput> map);
    const std::weak_ptr<MapsModuleInput>& map() const { return map_; }

    // The map view was made (at start, or anew for another map type): its gestures go off, as
    // every video map stands still under the user's hand, and the unit is shown on it again.
    void didCreateMap(MapType type) override;
    // After that, for a screen that shows more on the map.
    std::function<void()> mapCreated;

    // Starts (again) hearing the fleet: the unit as the fleet holds it now is placed on the map.
    void resume();
    void pause();
    bool isResumed() const { return subscription_ && subscription_.isActive(); }

    VideoUnitMapManager(std::shared_ptr<LiveFleet> fleet, FleetUnit unit, MarkerMaker makeMarker);

private:
    void fleetChanged(const FleetSnapshot& snapshot, const FleetChange& change);
    // The unit's marker as the map's only one, the markers regrouped.
    void placeMarker();
    // The map shows the unit (not animated) and its marker moves there.
    void followUnit();

    const std::shared_ptr<LiveFleet> fleet_;
    FleetUnit unit_;
    const MarkerMaker makeMarker_;
    std::weak_ptr<MapsModuleInput> map_;
    FleetSubscription subscription_;
};

} // namespace fleet
