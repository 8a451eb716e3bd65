#pragma once

#include "Geofences/GeofenceEditorModule.hpp"
#include "Maps/MapTypes.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

class AppServices;
class MapsEnvironment;
class NavigationController;
class ViewController;

// What the editor is opened for: a new circle (at the map's place when it is opened from a map),
// or an existing geofence or its copy; `saved` hears of every geofence it saved.
struct GeofenceEditorRequest {
    AddGeofenceMode mode = AddGeofenceMode::create;
    std::optional<Geofence> geofence;
    std::optional<CameraPosition> camera;
    std::function<void(const Geofence&)> saved;
};

// Builds the geofence editor over the app's services (its own save service, the map module of
// the editor host with the ring, the settings panel over the store) and pushes it on the stack.
// The screen, or none when there is no stack to push it on.
std::shared_ptr<ViewController> openGeofenceEditor(AppServices& services, MapsEnvironment& maps,
                                                   const std::shared_ptr<NavigationController>& navigation,
                                                   GeofenceEditorRequest request);

// A description's markup as plain text; it fetches nothing (no image, no style sheet).
std::string geofenceDescriptionText(const std::string& html);

} // namespace fleet
