#pragma once

#include "Base/ObservationToken.hpp"
#include "Units/EditList/ItemsManager.hpp"
#include "Units/ItemActionList/ItemActionListEntity.hpp"
#include "Units/ObjectsList/ObjectsListModule.hpp"
#include "Units/Views/ItemIcons.hpp"
#include "Units/Views/UnitRowCard.hpp"

#include <functional>
#include <memory>

namespace fleet {

class DataStorage;
class LiveFleet;
class MonitoredListsProvider;
class NavigationController;
class ObjectsListViewController;
class UserDefaults;
class ViewController;

// What the work-list tab and the screens it opens are made with; the composition root fills
// it in from its services.
struct WorkListDependencies {
    std::shared_ptr<DispatchQueue> mainQueue;
    std::shared_ptr<MonitoredListsProvider> lists;
    // The units every list shows.
    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<DataStorage> storage;
    UserDefaults* defaults = nullptr;
    // The app's texts; they outlive the tab.
    const Localization* texts = nullptr;
    std::shared_ptr<AnalyticsProvider> analytics;
    ItemsManagerDependencies itemsManagers;
    // The one navigation stack, which the editing screen is pushed on.
    std::function<std::shared_ptr<NavigationController>()> navigation;
    // The unit card screen of the unit (the card's own module plugs in here).
    std::function<void(const Unit&)> openUnit;
    // A wired item action sheet for the item, presented without animation over the top screen.
    std::function<std::shared_ptr<ViewController>(ItemActionListEntity)> makeActionSheet;
    // The card each unit row embeds; the placeholder card when empty.
    UnitRowCardFactory cards;
    // The icons of the group rows and of the editing screen's rows, loaded as the unit rows'.
    ItemIcons itemIcons;
    // The session's "time zone applied" announcement; its slot may run on any thread.
    std::function<ObservationToken(std::function<void()>)> observeTimeZone;
};

// The work-list tab, wired: its presenter chooses and embeds the units or groups list.
std::shared_ptr<ObjectsListViewController> makeWorkListTab(WorkListDependencies dependencies);

} // namespace fleet
