#pragma once

#include "Geofences/GeofenceDescriptionPresenter.hpp"
#include "Geofences/GeofenceEditorModule.hpp"
#include "Maps/MapTypes.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

class AppServices;
class Localization;
class MapsEnvironment;
class NavigationController;
class ViewController;

// The rule editor of a new geofence rule, as the geofence screens open it; unset members are not
// offered. A listed geofence or group is named at once; one an editor is drawing (a geofence, or
// with `isGroup` a group) is saved by that editor first, which the rule editor's save asks of
// `editor`; the rule editor as the editor reaches it.
struct GeofenceRuleWizards {
    std::function<void(const Geofence&)> forGeofence;
    std::function<void(const GeofenceGroup&)> forGroup;
    std::function<std::weak_ptr<GeofenceNotificationWizard>(bool isGroup, std::int64_t resourceId,
                                                            std::weak_ptr<GeofenceNotificationWizardOutput> editor)>
        forDrawn;
};

// What the editor is opened for: a new circle (at the map's place when it is opened from a map),
// or an existing geofence or its copy; `saved` hears of every geofence it saved. Its rule row
// shows when `rules` can open the rule editor for it.
struct GeofenceEditorRequest {
    AddGeofenceMode mode = AddGeofenceMode::create;
    std::optional<Geofence> geofence;
    std::optional<CameraPosition> camera;
    std::function<void(const Geofence&)> saved;
    GeofenceRuleWizards rules;
};

// Builds the geofence editor over the app's services (its own save service, the map module of
// the editor host with the ring, the settings panel over the store) and pushes it on the stack.
// The screen, or none when there is no stack to push it on.
std::shared_ptr<ViewController> openGeofenceEditor(AppServices& services, MapsEnvironment& maps,
                                                   const std::shared_ptr<NavigationController>& navigation,
                                                   GeofenceEditorRequest request);

// What the group editor is opened for: a new group, or one of the groups list with the box of its
// visible geofences; `saved` hears of every group it saved; its rule row as the geofence editor's.
struct GeofenceGroupEditorRequest {
    std::optional<GeofenceGroup> group;
    std::optional<Boundary> boundary;
    // Where the map opens without a box (a new group: where the tab's map looks).
    std::optional<CameraPosition> camera;
    std::function<void(const GeofenceGroup&)> saved;
    GeofenceRuleWizards rules;
};

// Builds the group editor (the settings panel in its group mode over the store, the map module of
// the group editor host) and pushes it on the stack; the screen, or none without a stack.
std::shared_ptr<ViewController> openGeofenceGroupEditor(AppServices& services, MapsEnvironment& maps,
                                                        const std::shared_ptr<NavigationController>& navigation,
                                                        GeofenceGroupEditorRequest request);

// The description page of a geofence or a group (the lists open it to read) or of the one an
// editor holds (to type); `saved` hears a saved text and tells `finished` how its save went (a
// list sends it to the server; an editor takes it at once), and the page waits for that.
struct GeofenceDescriptionRequest {
    GeofenceEditableDescriptionSubject subject;
    std::function<void(const NameValueViewModel&, GeofenceEditableDescriptionModuleOutput::Finished finished)> saved;
};
// Pushes the page on the stack; the page, or none without a stack.
std::shared_ptr<ViewController> openGeofenceDescription(AppServices& services,
                                                        const std::shared_ptr<NavigationController>& navigation,
                                                        GeofenceDescriptionRequest request);
// The page's subject for a geofence's or a group's stored description.
GeofenceEditableDescriptionSubject descriptionSubject(const Localization& texts,
                                                      const std::optional<Geofence>& geofence,
                                                      const std::optional<GeofenceGroup>& group);

// A description's markup as plain text; it fetches nothing (no image, no style sheet).
std::string geofenceDescriptionText(const std::string& html);

} // namespace fleet
