#pragma once

#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/FloatingPanel.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Geofences/GeofenceListPresenter.hpp"
#include "Geofences/GeofencesInteractor.hpp"
#include "Geofences/GeofencesModule.hpp"
#include "Geofences/Views/GeofenceCells.hpp"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <memory>

namespace fleet {

class AnalyticsProvider;
class MapsModuleInput;
class UserDefaults;

// What the tab builds its two lists from.
struct GeofencesListsAssembly {
    GeofencesListDependencies lists;
    GeofencesRoutes routes;
    GeofenceImageAddress imageAddress;
    GeofenceIconLoader iconLoader;
    std::shared_ptr<AnalyticsProvider> analytics;
};

// The geofences tab's screen: the header in the base colour (the search field, the add button,
// the GEOFENCES and GROUPS segments), the map under it with the info bar of the selected
// geofence at its top, and the panel with the list of the chosen segment: a bottom sheet with
// three stops in a narrow window, a side panel at the map's right in a desktop's width (its
// width kept). Ctrl+F goes to the search field, Down from it to the list; Alt+Up and Alt+Down in
// the panel move it a stop.
//
// It is also the tab's router: it builds each list's module into the panel, the one shown before
// going with its screen.
class GeofenceListViewController final : public ViewController,
                                         public GeofenceListViewInput,
                                         public GeofenceListRouterInput,
                                         public SearchBarDelegate,
                                         public CustomSegmentedControlDelegate {
public:
    static constexpr int headerHeight = 94;
    static constexpr int infoBarHeight = 30;
    static constexpr double halfFraction = 0.42;
    static constexpr double tipHeight = 63;
    static constexpr const char* panelWidthKey = "geofencesPanelWidth";

    // `texts` outlives the screen; `defaults` keeps the side panel's width when given.
    GeofenceListViewController(const Localization& texts, GeofencesListsAssembly assembly, UserDefaults* defaults);
    ~GeofenceListViewController() override;

    std::shared_ptr<GeofenceListPresenter> output;
    // Called once the view is built, before the presenter hears of it: the app puts the map
    // module in (addMapViewController).
    std::function<void(GeofenceListViewController&)> embedMap;

    // The map module's screen, under everything else; its input takes the padding.
    void addMapViewController(std::shared_ptr<ViewController> map, std::weak_ptr<MapsModuleInput> module);

    // GeofenceListViewInput
    void selectSegment(GeofencesListContent content) override;
    void setAddButtonHidden(bool hidden) override;
    void setSearchPlaceholder(const std::string& text) override;
    void clearSearch() override;
    void showInfo(const GeofenceMeasurementTexts& texts) override;
    void hideInfo() override;
    void movePanel(FloatingPanelState state, bool animated, std::function<void()> completion) override;
    void updateMapPadding() override;

    // GeofenceListRouterInput
    std::weak_ptr<GeofencesModuleInput> showGeofencesList(std::weak_ptr<GeofencesModuleOutput> output) override;
    std::weak_ptr<GeofencesGroupsModuleInput>
    showGroupsList(std::weak_ptr<GeofencesGroupsModuleOutput> output) override;

    // SearchBarDelegate, CustomSegmentedControlDelegate
    void searchBarTextDidChange(SearchBar& bar, const QString& text) override;
    void searchBarSearchButtonClicked(SearchBar& bar) override;
    void customSegmentedControl(CustomSegmentedControl& control, int index) override;

    void viewWillAppear() override;
    void viewDidDisappear() override;

    SearchBar* searchBar() const { return searchBar_; }
    QToolButton* addButton() const { return addButton_; }
    CustomSegmentedControl* segments() const { return segments_; }
    QWidget* infoBar() const { return infoBar_; }
    QLabel* areaLabel() const { return area_; }
    QLabel* perimeterLabel() const { return perimeter_; }
    FloatingPanel* panel() const { return panel_; }
    std::shared_ptr<ViewController> listController() const { return list_; }
    std::shared_ptr<ViewController> mapController() const { return map_; }

protected:
    void viewDidLoad() override;

private:
    void layout();
    void showInPanel(std::shared_ptr<ViewController> list);
    MyPanelLayout panelLayout() const;

    const Localization& texts_;
    GeofencesListsAssembly assembly_;
    UserDefaults* defaults_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    SearchBar* searchBar_ = nullptr;
    QToolButton* addButton_ = nullptr;
    CustomSegmentedControl* segments_ = nullptr;
    QWidget* infoBar_ = nullptr;
    ImageView* areaIcon_ = nullptr;
    QLabel* area_ = nullptr;
    ImageView* perimeterIcon_ = nullptr;
    QLabel* perimeter_ = nullptr;
    FloatingPanel* panel_ = nullptr;
    std::shared_ptr<ViewController> map_;
    std::weak_ptr<MapsModuleInput> mapModule_;
    std::shared_ptr<ViewController> list_;
    bool clearing_ = false;
};

} // namespace fleet
