#pragma once

#include "Units/ItemActionList/ItemActionListInteractor.hpp"
#include "Units/ItemActionList/ItemActionListModule.hpp"
#include "Units/Views/ItemActionListViewController.hpp"

#include <functional>
#include <memory>

namespace fleet {

// Where the sheet's router leads: the screens of other features, given by the composition
// root. A route that is not set does nothing once the sheet is dismissed.
struct ItemActionListRoutes {
    std::function<void(const Unit&)> openEditUnit;
    std::function<void(const std::vector<Unit>&)> openCommands;
    std::function<void(const ReportObject&)> openReport;
};

// Dismisses the sheet (without animation) from the screen that presented it, then follows
// the route.
class ItemActionListRouter final : public ItemActionListRouterInput {
public:
    ItemActionListRouter(std::weak_ptr<ViewController> sheet, ItemActionListRoutes routes);

    bool canOpenEditUnit() const override { return static_cast<bool>(routes_.openEditUnit); }
    bool canOpenCommands() const override { return static_cast<bool>(routes_.openCommands); }
    bool canOpenReport() const override { return static_cast<bool>(routes_.openReport); }

    void openEditUnit(const Unit& unit) override;
    void openCommands(const std::vector<Unit>& units) override;
    void openReport(const ReportObject& object) override;
    void dismiss() override;

private:
    std::weak_ptr<ViewController> sheet_;
    ItemActionListRoutes routes_;
};

// What a screen that opens the sheet passes besides the item: the list modules and output
// that hear the choices (each optional, held weakly).
struct ItemActionListCallers {
    std::weak_ptr<GeofencesListModuleInput> geofencesList;
    std::weak_ptr<GeofencesGroupsListModuleInput> geofencesGroupsList;
    std::weak_ptr<ItemActionsListModuleOutput> moduleOutput;
};

// A wired sheet for the item; the caller presents it without animation.
// `texts` outlives the sheet.
std::shared_ptr<ItemActionListViewController>
assembleItemActionList(ItemActionListEntity item, ItemActionListDependencies dependencies, const Localization& texts,
                       ItemActionListRoutes routes, ItemActionListCallers callers = {});

} // namespace fleet
