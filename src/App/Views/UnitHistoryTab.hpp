#pragma once

#include "App/Views/UnitCardScreens.hpp"

namespace fleet {

class AppServices;

// The unit card's "EVENTS" tab over the app's services: the unit's history screen, drawing on
// the card's map module and putting the card in its event mode when an event is shown.
UnitCardScreens::HistoryTabFactory unitHistoryTabFactory(AppServices& services);

} // namespace fleet
