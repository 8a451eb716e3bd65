#pragma once

#include "Units/UnitDetails/UnitDetailsModule.hpp"
#include "Units/Views/UnitDetailsView.hpp"

#include <memory>

namespace fleet {

class Localization;

// What every small card needs, filled once by the shell: the session, store and poll it
// reads, and how its icon is loaded.
struct UnitCardServices {
    UnitDetailsDependencies dependencies;
    UnitDetailsView::IconLoader iconLoader;
};

// Assembles the card's module on the view for the unit: the view then owns the presenter (a
// module already on the view is replaced and released). `container` is the unit card screen
// when the card sits in one, none in list rows. Returns the module, which callers hold
// weakly; they then call updateView() and observeSettings(), in that order.
std::shared_ptr<UnitDetailsModuleInput> configureUnitDetails(UnitDetailsView& view, const Unit& unit,
                                                             std::weak_ptr<UnitDetailsContainer> container,
                                                             const UnitCardServices& services,
                                                             const Localization& texts);

} // namespace fleet
