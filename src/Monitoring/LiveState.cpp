#include "LiveState.hpp"

#include <charconv>

namespace fleet {

std::optional<std::int64_t> itemClassId(const Json* info)
{
    if (!info)
        return std::nullopt;
    return json::read(*info, "cls", json::int64);
}

std::optional<std::int64_t> decimalId(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace fleet
