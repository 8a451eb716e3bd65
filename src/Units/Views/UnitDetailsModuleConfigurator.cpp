#include "Units/Views/UnitDetailsModuleConfigurator.hpp"

#include "Units/UnitDetails/UnitDetailsPresenter.hpp"

namespace fleet {

std::shared_ptr<UnitDetailsModuleInput> configureUnitDetails(UnitDetailsView& view, const Unit& unit,
                                                             std::weak_ptr<UnitDetailsContainer> container,
                                                             const UnitCardServices& services)
{
    auto presenter = makeUnitDetailsModule(view.input(), unit, std::move(container), services.dependencies);
    view.setIconLoader(services.iconLoader);
    view.output = presenter;
    return presenter;
}

} // namespace fleet
