#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fleet {

// A text that is an optional sign followed by one or more digits 0-9 and nothing else (no
// blanks), within the signed 64-bit range. Custom properties carry their numbers this way.
std::optional<std::int64_t> decimalInteger(std::string_view text);

// True when the text is such an integer and not zero; false otherwise.
bool decimalBoolValue(std::string_view text);

} // namespace fleet
