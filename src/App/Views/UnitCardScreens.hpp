#pragma once

// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "Units/EditUnit/EditUnitModule.hpp"
#include "Units/ItemActionList/ItemActionListInteractor.hpp"
#include "Units/UnitInfoContainer/UnitInfoContainerModule.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"
#include "Units/Views/ItemActionListModuleConfigurator.hpp"
#include "Units/Views/ItemIcons.hpp"
#include "Units/Views/UnitDetailsModuleConfigurator.hpp"

#include <functional>
#include <memory>

namespace fleet {

class AppServices;
class Localization;
class MapsEnvironment;
class MapsModuleInput;
class UnitInfoContainerModuleInput;
class NavigationController;
class ViewController;

// The unit card and the screens it leads to, made over the app's services: the card over the
// map (opened from the map, the lists and the dashboard through `openUnitCard`), its
// information tab, and the rename screen. Also what every small card in the lists needs.
// Main queue only; lives as long as the shell.
class UnitCardScreens : public std::enable_shared_from_this<UnitCardScreens> {
public:
    UnitCardScreens(AppServices& services, MapsEnvironment& maps,
                    std::function<std::shared_ptr<NavigationController>()> navigation);

    // What every small card (a list row, the card's own) is configured with.
    UnitCardServices cardServices() const;
    UnitInfoDetailsDependencies infoDependencies() const;
    UnitInfoContainerDependencies containerDependencies() const;
    EditUnitDependencies renameDependencies() const;
    // The item action sheet of a unit or a group, wherever it opens (the card, the lists):
    // what it reads, and the screens its rows lead to.
    ItemActionListDependencies actionListDependencies() const;
    ItemActionListRoutes actionListRoutes();
    // The icons of group and list rows, from the same addresses and loader as the cards'.
    ItemIcons itemIcons() const;
    // The app's texts, for the screens made here and the list rows' cards.
    const Localization& texts() const;

    // Pushes a new card for the unit.
    std::shared_ptr<ViewController> openUnitCard(const Unit& unit);
    // Pushes the rename screen.
    std::shared_ptr<ViewController> openRename(const Unit& unit);

    // A card's history tab: its screen, what the card calls on it, and what the screen needs
    // kept alive beside it.
    struct HistoryTab {
        std::shared_ptr<ViewController> screen;
        std::weak_ptr<UnitInfoHistoryModuleInput> module;
        std::shared_ptr<void> parts;
    };
    // Makes the tab for a unit, drawing on the card's map module and telling the card's
    // container when it shows an event.
    using HistoryTabFactory = std::function<HistoryTab(const Unit&, std::weak_ptr<MapsModuleInput> map,
                                                       std::weak_ptr<UnitInfoContainerModuleInput> card)>;
    // The history tab's screen for a unit; without one, the "EVENTS" tab shows an empty page.
    HistoryTabFactory makeHistoryTab;
    // Where the card's action sheet sends its "Send command" row: the commands list.
    std::function<void(const std::vector<Unit>&)> openCommands;
    // The reports tab with the item chosen.
    std::function<void(const ReportObject&)> openReport;

private:
    AppServices& services_;
    MapsEnvironment& maps_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
};

} // namespace fleet
