#pragma once

#include "Geofences/GeofenceVisibility.hpp"
#include "Geofences/GeofencesModule.hpp"
#include "Maps/MapsModule.hpp"
#include "Models/Resource.hpp"
#include "Models/User.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

class Localization;

struct GeofenceListDependencies {
    std::shared_ptr<GeofenceVisibility> visibility;
    std::function<std::optional<User>()> sessionUser;
    // A stored resource, read on the calling thread.
    std::function<std::optional<Resource>(std::int64_t id)> resource;
    const Localization* texts = nullptr; // outlives the tab
    // The box the map opens on: around the account's geofences, else around the monitored
    // units; none while neither is known.
    std::function<std::optional<Boundary>()> openingFrame;
};

// The geofences tab: a map under a header (search, add, the GEOFENCES and GROUPS segments), a
// panel over it with the list of the chosen segment, and an info bar with the selected
// geofence's area and perimeter. Selecting lowers the panel to half and frames the selection on
// the map; typing a search raises it and filters the list shown. The chosen segment is kept on
// the server in the user's "znsvlist" as "m" (1 geofences, 0 groups; anything else reads as
// geofences), written once at every load of the tab and at every change; a write the server
// refuses leaves its old value. The add button opens the editor of the segment shown, offered
// only when the account resource grants editing geofences and the app has that editor.
//
// The map opens framed on the account's geofences, else on the monitored units, else on the
// map's default place, never on the world's origin; it stays framed so, through the map's first
// layout, a resize and what is known later, until the user moves the map or selects something.
//
// Threads: the main queue only.
class GeofenceListPresenter final : public GeofenceListViewOutput,
                                    public GeofencesModuleOutput,
                                    public GeofencesGroupsModuleOutput,
                                    public MapsModuleOutput,
                                    public std::enable_shared_from_this<GeofenceListPresenter> {
public:
    static constexpr double geofencePadding = 36;
    static constexpr double groupPadding = 50;
    static constexpr double openingPadding = 50;

    GeofenceListPresenter(GeofenceListDependencies dependencies, std::weak_ptr<GeofenceListRouterInput> router,
                          GeofencesRoutes routes);

    std::weak_ptr<GeofenceListViewInput> view;
    std::weak_ptr<GeofencesMap> map;

    // The list the user chose last; geofences without a choice.
    GeofencesListContent content() const;
    const std::optional<Geofence>& selectedGeofence() const { return selected_; }
    std::shared_ptr<GeofencesModuleInput> geofencesList() const { return geofences_.lock(); }
    std::shared_ptr<GeofencesGroupsModuleInput> groupsList() const { return groups_.lock(); }

    // The tab shown or hidden: a hidden tab's lists do no work.
    void setActive(bool active);

    // GeofenceListViewOutput
    void viewIsReady() override;
    void addButtonPressed() override;
    void didChangeContent(GeofencesListContent content) override;
    void searchTextChanged(const std::string& text) override;
    void panelDidMove(double offset) override;

    // GeofencesModuleOutput
    void didSelectGeofence(const std::optional<Geofence>& geofence) override;
    void didShowGeofences(std::size_t count, const std::optional<Geofence>& selected) override;
    // GeofencesGroupsModuleOutput
    void didSelectGroup(const GeofencesGroupViewModel& group) override;
    void didSelectGroupedGeofence(const Geofence& geofence) override { didSelectGeofence(geofence); }
    void didShowGroups(std::size_t count) override;
    // MapsModuleOutput
    void didCreateMap(MapType type) override;
    void mapWillMoveByGesture() override { cameraTaken_ = true; }

    // More may be known of what the map opens on (the stored geofences, the fleet): it is framed
    // on it again, until the user took the camera.
    void frameOpeningMap();

    // The editors' saves.
    void didSaveGeofence(const Geofence& geofence);
    void didSaveGroup(const GeofenceGroup& group);

private:
    void setContent(GeofencesListContent content);
    void showList(GeofencesListContent content);
    void updateAddButton();
    void showInfo(const Geofence& geofence);
    template <class F>
    void onView(F&& call);

    GeofenceListDependencies dependencies_;
    std::weak_ptr<GeofenceListRouterInput> router_;
    GeofencesRoutes routes_;
    std::weak_ptr<GeofencesModuleInput> geofences_;
    std::weak_ptr<GeofencesGroupsModuleInput> groups_;
    GeofencesListContent shown_ = GeofencesListContent::geofences;
    std::optional<Geofence> selected_;
    bool active_ = true;
    void applyOpeningFrame();

    // The box the map opens on, framed again at every change of the map's size or padding until
    // the user moves the map or selects something; without one, the default place once.
    std::optional<Boundary> openingBox_;
    bool cameraTaken_ = false;
    bool placed_ = false;
};

} // namespace fleet
