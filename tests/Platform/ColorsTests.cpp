#include "BuildPaths.hpp"
#include "Platform/Colors.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Base/Json.hpp"

namespace fleet {
namespace {

struct HexCase {
    const char* text;
    std::optional<ColorCode> code;
};

TEST(ColorCodeConverter, ReadsTheHashForms)
{
    // clang-format off
    const HexCase cases[] = {
        {"#FFF", 0xFFFFFFFF},
        {"#1A2", 0xFF11AA22},
        {"#336699", 0xFF336699},
        {"#80336699", 0x80336699},
        {"#00ff0000", 0x00FF0000},
        {"#12G456", 0xFF12},          // the scan stops at the first letter that is not a digit
        {"##336699", 0xFF336699},     // every "#" is dropped
        {"336699", std::nullopt},     // no "#"
        {"#", std::nullopt},
        {"", std::nullopt},
        {"#G12", 0xFF},               // three characters get "FF" in front, so the scan finds digits
        {"#GG112233", std::nullopt},  // no leading digit
        {"# FFF", std::nullopt},      // no white space is skipped
        {"#123456789", std::nullopt}, // more than 32 bits
        {"#00000000FFF", 0xFFF},      // leading zeros are not bits
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ColorCodeConverter::colorCode(c.text), c.code) << c.text;
}

TEST(ColorCodeConverter, NormalisesToEightDigits)
{
    EXPECT_EQ(ColorCodeConverter::normalizedHexCode("#1A2"), "FF11AA22");
    EXPECT_EQ(ColorCodeConverter::normalizedHexCode("#336699"), "FF336699");
    EXPECT_EQ(ColorCodeConverter::normalizedHexCode("#12G456"), "FF12G456");
    EXPECT_EQ(ColorCodeConverter::normalizedHexCode("#80336699"), "80336699");
    EXPECT_EQ(ColorCodeConverter::normalizedHexCode("#1234"), "1234");
}

TEST(ColorCode, SplitsIntoChannels)
{
    EXPECT_EQ(colorComponents(0xFF0000FF), (ColorComponents{0, 0, 1, 1}));
    EXPECT_EQ(colorComponents(0x80FFFFFF), (ColorComponents{1, 1, 1, 128.0 / 255.0}));
    EXPECT_EQ(colorComponents(0x00FF0000).alpha, 0);
    EXPECT_EQ(colorCode(0x1FF, 0x180, -1, 0x40), 0x40FF80FFu);
}

// Every name the screens ask for must be in the palette, or the program stops at the call.
TEST(NamedColor, ThePaletteHoldsEveryNameInUse)
{
    const char* names[] = {
        "dark_gray_1",
        "dark_gray_2",
        "dark_gray_3",
        "dark_gray_4",
        "dark_gray_5",
        "dark_gray_5_with_alpha_10",
        "dark_gray_5_with_alpha_50",
        "light_gray_1",
        "light_gray_2",
        "light_gray_3",
        "light_gray_4",
        "light_red_1",
        "light_green_1",
        "light_orange_1",
        "light_blue_1",
        "red_1",
        "red_2",
        "green_1",
        "green_2",
        "blue_1",
        "blue_2",
        "orange_1",
        "orange_2",
        "purple_1",
        "purple_2",
        "brown_1",
        "brown_2",
        "pink_1",
        "amber_1",
        "pressed_primary",
        "white_with_alpha_10",
        "white_with_alpha_32",
        "white_with_alpha_50",
        "white_with_alpha_70",
        "black_with_alpha_70",
    };
    for (const char* name : names)
        EXPECT_GE(namedColor(name) >> 24, 0x1Au) << name;
    EXPECT_EQ(namedColor("dark_gray_5_with_alpha_50") & 0xFFFFFF, namedColor("dark_gray_5") & 0xFFFFFF);
    EXPECT_EQ(namedColor("dark_gray_5_with_alpha_50") >> 24, 0x80u);

    std::ifstream file(fleet::build::sourceFolder() / "Config" / "Colors.json");
    const Json table = Json::parse(file);
    EXPECT_EQ(table.size(), std::size(names));
}

TEST(NamedColorDeathTest, AnUnknownNameStopsTheProgram)
{
    EXPECT_DEATH(namedColor("dark_grey_5"), "");
}

TEST(AppearanceConstants, LightGray)
{
    const AppearanceConstants constants;
    const AppearanceConstantsProvider& provider = constants;
    EXPECT_EQ(provider.lightGrayColorCode(), 0xFFE5E5E5u);
}

} // namespace
} // namespace fleet
