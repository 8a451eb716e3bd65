#pragma once

#include "Maps/MapsPresenter.hpp"

#include <optional>

namespace fleet {

// The screens that embed the map, each with its own set-up of the module.
enum class MapsHost {
    mapTab,
    unitCard,
    historyDetails,
    notificationDetails,
    geofenceList,
    geofenceEditor, // creating or editing one geofence
    geofenceGroup,
    videoFiles, // the unit's video files and the all-cameras screen
    fullScreenPlayer,
};

// What a host gives the module when it is made.
MapsPresenter::Setup mapsSetup(MapsHost host, std::optional<CameraPosition> camera = std::nullopt);

// What a host does to the module right after embedding it.
void applyHostSettings(MapsHost host, MapsModuleInput& module);

} // namespace fleet
