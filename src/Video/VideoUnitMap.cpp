#include "Video/VideoUnitMap.hpp"

#include "Maps/MapStrategy.hpp"

#include <algorithm>

namespace fleet {

std::shared_ptr<VideoUnitMapManager> VideoUnitMapManager::make(std::shared_ptr<LiveFleet> fleet, FleetUnit unit,
                                                               MarkerMaker makeMarker)
{
    return std::make_shared<VideoUnitMapManager>(std::move(fleet), std::move(unit), std::move(makeMarker));
}

VideoUnitMapManager::VideoUnitMapManager(std::shared_ptr<LiveFleet> fleet, FleetUnit unit, MarkerMaker makeMarker)
    : fleet_(std::move(fleet)), unit_(std::move(unit)), makeMarker_(std::move(makeMarker))
{
}

void VideoUnitMapManager::setMap(std::weak_ptr<MapsModuleInput> map)
{
    map_ = std::move(map);
    auto current = map_.lock();
    if (!current || !unit_)
        return;
    if (makeMarker_)
        current->update({makeMarker_(*unit_)});
    current->show(*unit_, false);
}

void VideoUnitMapManager::didCreateMap(MapType)
{
    if (auto map = map_.lock())
        map->withStrategy([](MapStrategy& strategy) { strategy.setGesturesEnabled(false); });
    setMap(map_);
    if (mapCreated)
        mapCreated();
}

void VideoUnitMapManager::resume()
{
    if (!fleet_)
        return;
    if (!subscription_) {
        std::weak_ptr<VideoUnitMapManager> weak = weak_from_this();
        subscription_ = fleet_->subscribe(
            [weak](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) {
                if (auto self = weak.lock())
                    self->fleetChanged(*snapshot, change);
            },
            false);
        // The first hearing: the unit as the fleet holds it now; moved since it was given, the map
        // goes there as for any later move.
        bool moved = false;
        if (unit_)
            if (auto held = subscription_.snapshot()->sharedUnit(unit_->id); held && held != unit_) {
                moved = compareUnits(*unit_, *held).differs;
                unit_ = std::move(held);
            }
        placeMarker();
        if (moved)
            followUnit();
    }
    subscription_.resume();
}

void VideoUnitMapManager::pause()
{
    if (subscription_)
        subscription_.pause();
}

void VideoUnitMapManager::fleetChanged(const FleetSnapshot& snapshot, const FleetChange& change)
{
    if (!unit_)
        return;
    // Units that joined or left move nothing: only a change of the unit itself does.
    const auto& changed = change.changedUnits;
    const auto at =
        std::lower_bound(changed.begin(), changed.end(), unit_->id,
                         [](const FleetChange::ChangedUnit& entry, std::int64_t id) { return entry.id < id; });
    if (at == changed.end() || at->id != unit_->id)
        return;
    auto held = snapshot.sharedUnit(unit_->id);
    if (!held)
        return;
    unit_ = std::move(held);
    followUnit();
}

void VideoUnitMapManager::placeMarker()
{
    auto map = map_.lock();
    if (!map || !unit_ || !makeMarker_)
        return;
    const MarkerViewModel marker = makeMarker_(*unit_);
    map->update({marker});
    map->withStrategy([&](MapStrategy& strategy) {
        strategy.markers().regroup();
        strategy.markers().updateUnitMarker(marker, true);
    });
}

void VideoUnitMapManager::followUnit()
{
    auto map = map_.lock();
    // A map that follows the user's own location is left where the user put it.
    if (!map || map->userMonitoringState() != UserMonitoringState::off)
        return;
    map->show(*unit_, false);
    if (makeMarker_)
        // The module keeps the new marker, so that a later regrouping draws it where it is now.
        map->update({makeMarker_(*unit_)});
}

} // namespace fleet
