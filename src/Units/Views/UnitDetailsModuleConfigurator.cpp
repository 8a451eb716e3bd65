/*
 * Builds a presenter for one unit on a card view and connects the two, returning that same
 * presenter as the module.
 */
#include "Units/Views/UnitDetailsModuleConfigurator.hpp"

#include "Units/UnitDetails/UnitDetailsPresenter.hpp"

namespace fleet {

std::shared_ptr<UnitDetailsModuleInput> configureUnitDetails(UnitDetailsView& view, const Unit& unit,
                                                             std::weak_ptr<UnitDetailsContainer> container,
                                                             const UnitCardServices& services,
                                                             const Localization& texts)
{
    auto presenter = makeUnitDetailsModule(view.input(), unit, std::move(container), services.dependencies, texts);
    // The loader is set before `output`, so the view can already load icons when the presenter is
    // attached.
    view.setIconLoader(services.iconLoader);
    view.output = presenter;
    return presenter;
}

} // namespace fleet
