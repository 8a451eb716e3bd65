/*
 * Keeps the differences between the screens that embed the map in two switches. mapsSetup fills
 * the values a module is made with, and applyHostSettings then calls the finished module, so a
 * host's behaviour is the sum of both. Neither switch has a default: a new host passes through
 * both unchanged until it gets its own cases.
 */
#include "Maps/MapsHosts.hpp"

#include "Maps/MapStrategy.hpp"

namespace fleet {

namespace {
constexpr float geofenceMinZoom = 3.0F;
constexpr double historyBottomPadding = 120;
} // namespace

MapsPresenter::Setup mapsSetup(MapsHost host, std::optional<CameraPosition> camera)
{
    MapsPresenter::Setup setup;
    switch (host) {
    case MapsHost::mapTab:
    case MapsHost::notificationDetails:
        break;
    case MapsHost::unitCard:
    case MapsHost::videoFiles:
    case MapsHost::fullScreenPlayer:
        setup.shouldHideControls = true;
        break;
    case MapsHost::historyDetails:
        setup.mapPadding.bottom = historyBottomPadding;
        break;
    case MapsHost::geofenceList:
    case MapsHost::geofenceGroup:
        setup.minZoom = geofenceMinZoom;
        break;
    case MapsHost::geofenceEditor:
        setup.minZoom = geofenceMinZoom;
        // Only the editor takes the caller's camera; for the other hosts the argument is ignored.
        setup.initialCameraPosition = camera;
        break;
    }
    return setup;
}

void applyHostSettings(MapsHost host, MapsModuleInput& module)
{
    switch (host) {
    case MapsHost::mapTab:
    case MapsHost::unitCard:
    case MapsHost::notificationDetails:
        break;
    case MapsHost::historyDetails:
        module.setShouldDisableTrafficJams(true);
        break;
    case MapsHost::geofenceList:
    case MapsHost::geofenceEditor:
    case MapsHost::geofenceGroup:
        module.setShouldHideControls(false);
        module.setControlsVisible(true);
        module.setGeofenceForceVisible(true);
        // The geofence list keeps the module's own long tap action; the editor and the group lose
        // it.
        if (host != MapsHost::geofenceList)
            module.setLongTapAction(LongTapAction::none);
        break;
    case MapsHost::videoFiles:
    case MapsHost::fullScreenPlayer:
        module.setShouldHideControls(true);
        module.setControlsVisible(false);
        module.setLayerSelectionHidden(true);
        module.withStrategy([](MapStrategy& map) { map.setGesturesEnabled(false); });
        module.setAddressVisible(true);
        // The video files screen shares the settings above but keeps its long tap action.
        if (host == MapsHost::fullScreenPlayer)
            module.setLongTapAction(LongTapAction::none);
        break;
    }
}

} // namespace fleet
