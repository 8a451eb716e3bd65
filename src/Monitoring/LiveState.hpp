#pragma once

#include "Base/Json.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace fleet {

// Whether the user watches a list of units or a list of unit groups.
enum class MonitoringListType {
    units,
    groups
};

// The server's class id of an item ("cls" of its data); none when there is no data or no
// integer there.
std::optional<std::int64_t> itemClassId(const Json* info);

// An id written in decimal digits (with an optional minus sign) and nothing else, as the server
// writes ids inside texts ("12", "7_99").
std::optional<std::int64_t> decimalId(std::string_view text);

} // namespace fleet
