#pragma once

#include "Models/Item.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class Localization;

// The localised title of a unit's profile field, with its unit after ", " for the six
// measured ones; a key outside the table comes back as it is.
std::string profileFieldTitle(std::string_view key, const Localization& texts);

// The profile fields to show, in the fixed display order; fields of other names are left
// out, and of two fields with one name only the first is shown.
std::vector<CustomField> orderedProfileFields(const std::vector<CustomField>& fields);

} // namespace fleet
