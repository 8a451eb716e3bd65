/*
 * Turns colour texts into 32-bit codes, codes into channels, and palette names into codes. The
 * palette is read from a JSON table by the same converter that serves other colour texts, once, at
 * the first lookup, and is then shared read-only. Entries that do not read are logged and left out
 * at that point; the abort comes only when a missing name is looked up.
 */
#include "Colors.hpp"

#include "Base/HexDigit.hpp"
#include "Base/Json.hpp"

#include <cstdlib>
#include <map>

#include <spdlog/spdlog.h>

namespace fleet {

extern const char* const colorTableJson;

namespace {

using Palette = std::map<std::string, ColorCode, std::less<>>;

// A broken table is a fault of the build's resources; the names that do read stay usable
// and the lookup of the others stops the program as for any unknown name.
Palette readPalette()
{
    Palette palette;
    // With exceptions off, a parse error gives a discarded value, which is no object and so fails
    // the next check.
    const Json table = Json::parse(colorTableJson, nullptr, false);
    if (!table.is_object()) {
        spdlog::critical("The colour table is not a JSON object");
        return palette;
    }
    for (const auto& [name, value] : table.items()) {
        const auto text = json::text(value);
        const auto code = text ? ColorCodeConverter::colorCode(*text) : std::nullopt;
        if (!code) {
            spdlog::critical("The colour table holds no colour text for \"{}\"", name);
            continue;
        }
        palette.emplace(name, *code);
    }
    return palette;
}

const Palette& palette()
{
    // Initialised once, even when several threads make the first lookup together.
    static const Palette table = readPalette();
    return table;
}

} // namespace

ColorComponents colorComponents(ColorCode code)
{
    // For example 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
    return {
        .red = static_cast<double>((code >> 16) & 0xFF) / 255.0,
        .green = static_cast<double>((code >> 8) & 0xFF) / 255.0,
        .blue = static_cast<double>(code & 0xFF) / 255.0,
        .alpha = static_cast<double>(code >> 24) / 255.0,
    };
}

std::string ColorCodeConverter::normalizedHexCode(std::string_view text)
{
    std::string digits;
    digits.reserve(text.size() + 2);
    for (char c : text) {
        if (c != '#')
            digits.push_back(c);
    }
    if (digits.size() == 6)
        return "FF" + digits;
    if (digits.size() == 3)
        return std::string{'F', 'F', digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    return digits;
}

std::optional<ColorCode> ColorCodeConverter::colorCode(std::string_view hexText)
{
    if (!hexText.starts_with('#'))
        return std::nullopt;
    const std::string digits = normalizedHexCode(hexText);
    // Wider than the result, so that a ninth significant digit shows up as a value above
    // 0xFFFFFFFF instead of wrapping round.
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
        ++count;
    }
    // "#" alone and "#xy" end here, with no digit read.
    if (count == 0)
        return std::nullopt;
    return static_cast<ColorCode>(value);
}

ColorCode namedColor(std::string_view name)
{
    const auto& table = palette();
    // The map's transparent comparison lets a string_view be looked up without building a string.
    const auto found = table.find(name);
    if (found == table.end()) {
        spdlog::critical("The colour palette has no colour named \"{}\"", name);
        std::abort();
    }
    return found->second;
}

} // namespace fleet
