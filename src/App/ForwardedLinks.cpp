/*
 * Sorts one line of socket text into a raise, link or push request by trimming it and then testing
 * its prefix.
 */
#include "ForwardedLinks.hpp"

namespace fleet {

std::optional<ForwardedLine> readForwardedLine(std::string_view line)
{
    constexpr std::string_view space = " \t\n\v\f\r";
    const auto first = line.find_first_not_of(space);
    if (first == std::string_view::npos)
        return ForwardedLine{};
    line = line.substr(first, line.find_last_not_of(space) - first + 1);
    if (!line.starts_with(pushLinkPrefix))
        return ForwardedLine{ForwardedLine::Kind::link, std::string(line), {}};
    Json payload = Json::parse(line.substr(pushLinkPrefix.size()), nullptr, false);
    // A failed parse gives a discarded value instead of an exception; "push:" alone and "push:[1]"
    // both end here.
    if (payload.is_discarded() || !payload.is_object())
        return std::nullopt;
    return ForwardedLine{ForwardedLine::Kind::push, {}, std::move(payload)};
}

} // namespace fleet
