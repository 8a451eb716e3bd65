#pragma once

#include "Units/ItemActionList/ItemActionListInteractor.hpp"

namespace fleet {

class AppServices;

// What every item action sheet of the app reads, over the app's services.
ItemActionListDependencies itemActionListDependencies(AppServices& services);

} // namespace fleet
