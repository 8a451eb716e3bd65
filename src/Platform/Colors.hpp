#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// A colour as one 32-bit value 0xAARRGGBB: alpha in the top byte, then red, green, blue.
// The configuration's theme colours and the named palette are given in this form.
using ColorCode = std::uint32_t;

// The channels of a code, each between 0 and 1. A code below 0x01000000 has alpha 0 and is
// therefore fully transparent.
struct ColorComponents {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    bool operator==(const ColorComponents&) const = default;
};

ColorComponents colorComponents(ColorCode code);

// Each argument keeps only its low eight bits.
constexpr ColorCode colorCode(int byteRed, int green, int blue, int alpha)
{
    return (static_cast<ColorCode>(alpha & 0xFF) << 24) | (static_cast<ColorCode>(byteRed & 0xFF) << 16) |
           (static_cast<ColorCode>(green & 0xFF) << 8) | static_cast<ColorCode>(blue & 0xFF);
}

// Reads the "#" colour texts of the configuration: #RGB, #RRGGBB and #AARRGGBB.
class ColorCodeConverter {
public:
    // Drops every "#"; six digits get the alpha "FF" in front, three digits are doubled
    // one by one after "FF" (#1A2 becomes FF11AA22); any other text stays as it is.
    static std::string normalizedHexCode(std::string_view text);

    // The code of a text that begins with "#": the normalised text read as a hexadecimal
    // number up to its first character that is not a hexadecimal digit (#12G456 gives
    // 0xFF12). None without "#", without a leading digit, or when the value needs more
    // than 32 bits.
    static std::optional<ColorCode> colorCode(std::string_view hexText);
};

// The colour of the app's palette with this name ("dark_gray_5", "red_1", ...). The palette
// is a fixed resource, so a name it lacks is a fault of the calling code: the program stops.
ColorCode namedColor(std::string_view name);

class AppearanceConstantsProvider {
public:
    virtual ~AppearanceConstantsProvider() = default;
    virtual ColorCode lightGrayColorCode() const = 0;
};

// The constants of the app's look; a value without state, made where it is needed.
class AppearanceConstants final : public AppearanceConstantsProvider {
public:
    ColorCode lightGrayColorCode() const override { return 0xFFE5E5E5; }
};

} // namespace fleet
