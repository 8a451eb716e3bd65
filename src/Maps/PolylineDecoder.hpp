#pragma once

#include "Maps/MapTypes.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// The points of a path in the encoded-polyline form (five fractional digits, each value
// the difference to the previous point in 5-bit chunks offset by 63). Nothing for a text
// that is not in that form: a character outside "?"…"~", a value cut short, or a latitude
// without its longitude.
std::optional<std::vector<Coordinate>> decodePolyline(std::string_view encoded);
// The path in that form, each value rounded to five fractional digits.
std::string encodePolyline(const std::vector<Coordinate>& path);

} // namespace fleet
