#include "Units/Views/ItemActionListModuleConfigurator.hpp"

#include "Units/ItemActionList/ItemActionListPresenter.hpp"

namespace fleet {

ItemActionListRouter::ItemActionListRouter(std::weak_ptr<ViewController> sheet, ItemActionListRoutes routes)
    : sheet_(std::move(sheet)), routes_(std::move(routes))
{
}

void ItemActionListRouter::dismiss()
{
    auto sheet = sheet_.lock();
    if (!sheet)
        return;
    if (auto presenting = sheet->presentingViewController())
        presenting->dismiss(false);
}

void ItemActionListRouter::openEditUnit(const Unit& unit)
{
    dismiss();
    if (routes_.openEditUnit)
        routes_.openEditUnit(unit);
}

void ItemActionListRouter::openCommands(const std::vector<Unit>& units)
{
    dismiss();
    if (routes_.openCommands)
        routes_.openCommands(units);
}

void ItemActionListRouter::openReport(const ReportObject& object)
{
    dismiss();
    if (routes_.openReport)
        routes_.openReport(object);
}

std::shared_ptr<ItemActionListViewController>
assembleItemActionList(ItemActionListEntity item, ItemActionListDependencies dependencies, const Localization& texts,
                       ItemActionListRoutes routes, ItemActionListCallers callers)
{
    auto controller = std::make_shared<ItemActionListViewController>(texts);
    auto router = std::make_shared<ItemActionListRouter>(controller, std::move(routes));
    auto interactor = std::make_shared<ItemActionListInteractor>(std::move(dependencies));
    auto presenter = std::make_shared<ItemActionListPresenter>(std::move(item), interactor, router, texts);
    presenter->view = controller;
    presenter->geofenceListModuleInput = callers.geofencesList;
    presenter->geofencesGroupsListModuleInput = callers.geofencesGroupsList;
    presenter->moduleOutput = callers.moduleOutput;
    controller->output = presenter;
    return controller;
}

} // namespace fleet
