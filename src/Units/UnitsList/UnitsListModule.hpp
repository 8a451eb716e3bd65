#pragma once

#include "Models/Unit.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Units/ItemActionList/ItemActionListEntity.hpp"
#include "Units/ObjectsList/ObjectsListModule.hpp"

#include <memory>
#include <string>
#include <vector>

namespace fleet {

// The row of a unit, as the units list and the units under a group show it.
struct UnitRowModel {
    static constexpr double fullHeight = 105;
    static constexpr double shortHeight = 67;
    // 105 points for a unit with data to show, 67 otherwise.
    static double height(const Unit& unit) { return unit.hasData() ? fullHeight : shortHeight; }
};

// The rows a list shows: the live fleet's units, shared with its snapshot and the view.
using UnitRows = std::shared_ptr<const std::vector<FleetUnit>>;

// The units list as its presenter sees it; main queue.
class UnitsListViewInput {
public:
    virtual ~UnitsListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    virtual void scrollToTop() = 0;
    // The new rows: a list of the same length and the same row heights rebinds the rows on
    // screen in place (their cards stay and get the new units); any other reloads the table.
    virtual void update(UnitRows rows) = 0;
    // Every row on screen is bound again.
    virtual void reloadData() = 0;
    // Whether the list is on screen: its tab chosen and its window shown.
    virtual bool isShown() const = 0;
};

// Shared by the units list and the groups list.
class UnitsListRouterInput {
public:
    virtual ~UnitsListRouterInput() = default;
    // The unit card screen of the unit.
    virtual void openUnitInfo(const Unit& unit) = 0;
    // The item action sheet, presented without animation over the top screen.
    virtual void showActions(ItemActionListEntity item) = 0;
};

class UnitsListInteractorInput {
public:
    virtual ~UnitsListInteractorInput() = default;
    virtual void loadUnits(std::string term) = 0;
    // A hidden list does no work; shown again, it hears at once what changed meanwhile.
    virtual void setShown(bool shown) = 0;
};

// The presenter as the view sees it; main queue.
class UnitsListViewOutput {
public:
    virtual ~UnitsListViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void didSelect(const Unit& unit) = 0;
    // Once per press (or right click, or the context-menu key) on a unit row.
    virtual void didLongPress(const Unit& unit) = 0;
    virtual void didBeginScrolling() = 0;
    // The list came on screen: its tab was chosen or its window shown.
    virtual void viewDidShow() = 0;
    // The list went off screen: another tab was chosen or its window hidden.
    virtual void viewDidHide() = 0;
};

} // namespace fleet
