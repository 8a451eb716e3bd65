#pragma once

#include "Commons/Views/ChoiceAnchor.hpp"

// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "Commons/Views/ViewController.hpp"
#include "Maps/MainMapScreenInteractor.hpp"
#include "Maps/MainMapScreenPresenter.hpp"
#include "Maps/Views/MapSearchView.hpp"
#include "Maps/Views/MapsModuleConfigurator.hpp"
#include "Maps/Views/UnitsShortListViewController.hpp"
#include "Monitoring/MonitoredListsProvider.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace fleet {

class Localization;
class LiveFleet;

// The map tab's screen: a header in the base colour holding the search bar, the map below it
// down to the bottom, the search results list below the header (hidden until a search
// begins) and a cluster's list over the whole screen, or, in a window of a desktop's width, as
// a popover at the cluster (addPopoverChild).
class MainMapScreenViewController final : public ViewController, public MainMapScreenViewInput, public MapsContainer {
public:
    static constexpr int headerHeight = 52;

    MainMapScreenViewController();
    ~MainMapScreenViewController() override;

    void setOutput(std::shared_ptr<MainMapScreenPresenter> output) { output_ = std::move(output); }
    const std::shared_ptr<MainMapScreenPresenter>& output() const { return output_; }

    // MainMapScreenViewInput
    void endEditing() override;

    // MapsContainer
    void addMapsView(std::shared_ptr<ViewController> controller) override;
    void setSearchView(QWidget* view) override;
    void addDetailsView(QWidget*) override {}
    void addFullScreenChild(std::shared_ptr<ViewController> controller) override;
    void addListView(std::shared_ptr<ViewController> controller) override;
    // A list over the map at the anchor, `size` large (within the screen), over a clear layer
    // whose click closes it as Escape does (the child's cancelFromKeyboard()).
    void addPopoverChild(std::shared_ptr<ViewController> controller, const ChoiceAnchor& anchor, QSize size);
    void removeChild(const ViewController* controller);

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

    QWidget* headerView() const { return header_; }
    QWidget* searchView() const { return searchView_; }
    const std::shared_ptr<ViewController>& mapsController() const { return maps_; }
    // The lists shown over the map, in the order added.
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }

    void layOut();

    // The note over the map that says why it is empty while the Units tab is on groups and no
    // group is monitored, with a button that monitors units instead. `applies` is asked on
    // each appearance and each change of the monitored lists.
    struct EmptyGroupsNote {
        QString text;
        QString button;
        std::function<bool()> applies;
        std::function<void()> showUnits;
    };
    void setEmptyGroupsNote(EmptyGroupsNote note);
    void updateEmptyGroupsNote();
    QWidget* emptyGroupsNote() const { return note_; }
    // Held as long as the screen: the announcements of the monitored lists.
    std::vector<ObservationToken> listObservations;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<MainMapScreenPresenter> output_;
    QWidget* header_ = nullptr;
    QPointer<QWidget> searchView_;
    std::shared_ptr<ViewController> maps_;
    std::shared_ptr<ViewController> list_;
    std::vector<std::shared_ptr<ViewController>> children_;
    struct Popover {
        const ViewController* child = nullptr;
        ChoiceAnchor anchor;
        QSize size;
        QPointer<QWidget> catcher;
    };
    std::vector<Popover> popovers_;
    EmptyGroupsNote noteSetting_;
    QPointer<QWidget> note_;
};

// What the map tab needs of the app.
struct MainMapScreenDependencies {
    const MapsModuleFactory* maps = nullptr;
    const Localization* texts = nullptr; // outlives the screen
    std::shared_ptr<LiveFleet> fleet;
    // The monitored lists, for the note of an empty groups list; none shows no note.
    std::shared_ptr<MonitoredListsProvider> lists;
    std::shared_ptr<DispatchQueue> mainQueue;
    MainMapScreenPresenter::MarkerDiffers markerDiffers;
    std::function<void(const Unit&)> openUnitCard;
    std::function<void(const std::string&)> logScreen;
    UnitIconLoader icons;
};

class MainMapScreenRouter final : public MainMapScreenRouterInput {
public:
    MainMapScreenRouter(std::weak_ptr<MainMapScreenViewController> container,
                        const MainMapScreenDependencies& dependencies);

    std::weak_ptr<MapsModuleInput> embedMap(std::weak_ptr<MapsModuleOutput> output) override;
    std::weak_ptr<MapSearchModuleInput> embedSearch(std::weak_ptr<MapSearchModuleOutput> output) override;
    std::weak_ptr<UnitsShortListModuleInput> embedSearchList(std::weak_ptr<UnitsListModuleOutput> output) override;
    void showClusterList(std::vector<MarkerViewModel> models, std::weak_ptr<UnitsListModuleOutput> output) override;
    void removeClusterList() override;
    void openUnitCard(const Unit& unit) override;

private:
    class SearchModule;
    std::weak_ptr<MainMapScreenViewController> container_;
    MainMapScreenDependencies dependencies_;
    std::shared_ptr<SearchModule> search_;
    std::weak_ptr<ViewController> clusterList_;
};

// The wired map tab: its screen (which holds the module) and its presenter.
struct MainMapScreen {
    std::shared_ptr<MainMapScreenViewController> controller;
    std::weak_ptr<MainMapScreenPresenter> presenter;
    std::weak_ptr<MainMapScreenInteractor> interactor;
};
// `dependencies.maps` must outlive the screen's loading.
MainMapScreen makeMainMapScreen(const MainMapScreenDependencies& dependencies);

} // namespace fleet
