#include "DecimalText.hpp"

#include <charconv>
#include <cmath>

namespace fleet {

std::string secondsText(double seconds)
{
    if (!std::isfinite(seconds))
        return "0.0";
    if (seconds == 0)
        seconds = 0; // no "-0.0"
    // Fixed notation with the fewest digits that read back; the general form would write a
    // round time such as 1800000000 in scientific notation.
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

} // namespace fleet
