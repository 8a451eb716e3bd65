#pragma once

#include "Models/Unit.hpp"

#include <string>
#include <utility>
#include <vector>

namespace fleet {

class Localization;

// Turns the server's report of a unit's latest sensor states ("unit/get_events" with
// "lls", "ignition" and "sensors") into the rows of the unit card's sensors section, and
// writes the server's formatted values back into the unit's sensors.
class SensorsParser {
public:
    // The (name, value text) rows in display order. Every sensor of the unit stays in its
    // list: one the reply gives a formatted value takes it, the others keep theirs.
    static std::vector<std::pair<std::string, std::string>> parse(const Json& reply, Unit& unit,
                                                                  const Localization& texts);
};

} // namespace fleet
