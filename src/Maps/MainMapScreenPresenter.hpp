#pragma once

#include "Maps/MainMapScreen.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <span>

namespace fleet {

class DispatchQueue;

// The map tab's decisions: it turns the live fleet's units into markers for the embedded map,
// fits the camera to a new list's markers once they are on a made map (which on a first start
// may be made after them), redraws the markers of changed units in small batches, opens the
// search and cluster lists and the unit card. It holds the fleet's snapshot, never a copy of
// its units. Main queue only.
class MainMapScreenPresenter final : public MapsModuleOutput,
                                     public MapSearchModuleOutput,
                                     public UnitsListModuleOutput,
                                     public MainMapScreenInteractorOutput,
                                     public std::enable_shared_from_this<MainMapScreenPresenter> {
public:
    // The markers of units, made in one go (the session is read once per call).
    using MarkerMaker = std::function<std::vector<MarkerViewModel>(std::span<const FleetUnit>)>;
    // Called on the main queue, a maker that may run on any thread (the session read once).
    using MarkerMakerFactory = std::function<MarkerMaker()>;
    // Whether a unit's marker must be drawn again (`now` against the unit drawn before).
    using MarkerDiffers = std::function<bool(const Unit& now, const Unit& drawn)>;
    // With more units than this the markers are dropped while the tab is hidden.
    static constexpr std::size_t clearingThreshold = 700;
    static constexpr std::chrono::milliseconds batchInterval{100};

    MainMapScreenPresenter(std::shared_ptr<DispatchQueue> mainQueue, MarkerMaker makeMarker, MarkerDiffers differs = {},
                           std::function<void(const std::string&)> logScreen = {});

    void setView(std::weak_ptr<MainMapScreenViewInput> view) { view_ = std::move(view); }
    void setInteractor(std::shared_ptr<MainMapScreenInteractorInput> interactor)
    {
        interactor_ = std::move(interactor);
    }
    void setRouter(std::shared_ptr<MainMapScreenRouterInput> router) { router_ = std::move(router); }
    // Where the markers of a whole drawing (the first, and each after the tab was hidden) are
    // made, off the main queue; the map takes them on the main queue, the changes heard
    // meanwhile after them. Without it they are made in the turn that draws them.
    void setWorkQueue(std::shared_ptr<DispatchQueue> queue, MarkerMakerFactory makers)
    {
        workQueue_ = std::move(queue);
        makers_ = std::move(makers);
    }

    // The view's side.
    void viewIsReady();
    void viewWillAppear();
    void viewDidDisappear();

    // MainMapScreenInteractorOutput
    void fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) override;
    void showSearchResults(std::vector<FleetUnit> units) override;
    // MapsModuleOutput (and the interactor's choice from a list)
    void didSelect(const Unit& unit) override;
    void didTapCluster(const std::vector<MarkerViewModel>& models) override;
    void didCreateMap(MapType type) override;
    // UnitsListModuleOutput
    void didSelectUnit(std::int64_t id) override;
    void didCloseUnitsList() override;
    // MapSearchModuleOutput
    void searchDidBegin() override;
    void search(const std::string& term) override;
    void searchDidEnd() override;

    // The units on the map, in name order: the fleet's snapshot last heard.
    const std::vector<FleetUnit>& units() const { return snapshot_->units(); }
    bool isScreenAppear() const { return isScreenAppear_; }
    bool wasMapCleared() const { return wasMapCleared_; }
    std::weak_ptr<MapsModuleInput> mapsModule() const { return mapsModule_; }

private:
    void cleanUp(bool disappearing);
    void setMapControlsVisible(bool visible);
    std::vector<MarkerViewModel> markers(std::span<const FleetUnit> units) const;
    // Brings the map from the snapshot it shows to the one last heard; with the change between
    // the two when it is known.
    void redraw(const FleetChange* change);
    void drawAll(bool fitCamera);
    void showAll(std::vector<MarkerViewModel> models);
    // Regroups the map's markers and, when a whole drawing asked for it and its markers are
    // on a made map, fits the camera to them.
    void placeMarkers(MapsModuleInput& map);
    void drawChanged(std::vector<FleetUnit> changed);
    void runBatch(std::shared_ptr<const std::vector<FleetUnit>> changed, std::size_t begin, std::size_t end,
                  std::shared_ptr<std::size_t> remaining, std::uint64_t drawing);

    std::shared_ptr<DispatchQueue> mainQueue_;
    MarkerMaker makeMarker_;
    std::shared_ptr<DispatchQueue> workQueue_;
    MarkerMakerFactory makers_;
    // A step for every whole drawing: what an older one started is dropped.
    std::uint64_t drawing_ = 0;
    bool drawingMade_ = true; // the markers of the last whole drawing have reached the map
    bool fitPending_ = false; // a whole drawing asked to fit the camera, not done yet
    MarkerDiffers differs_;
    std::function<void(const std::string&)> logScreen_;
    std::weak_ptr<MainMapScreenViewInput> view_;
    std::shared_ptr<MainMapScreenInteractorInput> interactor_;
    std::shared_ptr<MainMapScreenRouterInput> router_;
    std::weak_ptr<MapsModuleInput> mapsModule_;
    std::weak_ptr<MapSearchModuleInput> search_;
    std::weak_ptr<UnitsShortListModuleInput> searchList_;

    bool isScreenAppear_ = false;
    bool wasMapCleared_ = false;
    bool searching_ = false; // from the search's beginning to its end
    std::shared_ptr<const FleetSnapshot> snapshot_ = std::make_shared<FleetSnapshot>();
    // The snapshot whose units the map shows; none before the first drawing.
    std::shared_ptr<const FleetSnapshot> drawn_;
};

} // namespace fleet
