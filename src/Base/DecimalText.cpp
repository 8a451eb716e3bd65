#include "DecimalText.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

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

std::optional<double> readCNumber(std::string_view text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) || !cLocale)
        return std::nullopt;
    const std::string copy(text); // strtod_l needs the terminating zero
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale);
    if (end != copy.c_str() + copy.size())
        return std::nullopt;
    return value;
}

std::string shortestNumberText(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
    if (text.find_first_of(".eEn") == std::string::npos) // "inf" and "nan" hold an 'n'
        text += ".0";
    return text;
}

} // namespace fleet
