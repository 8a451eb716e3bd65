/*
 * Checks that icon codes turn into their raw strings and back without loss, and that strings just
 * outside the table, or with extra characters, read as no code.
 */
#include "Platform/IconFontCode.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(IconFontCode, RawValuesFollowTheTable)
{
    EXPECT_EQ(rawValue(IconFontCode::units), "\xEE\xA4\x80");       // U+E900
    EXPECT_EQ(rawValue(IconFontCode::check), "\xEE\xA4\x88");       // U+E908
    EXPECT_EQ(rawValue(IconFontCode::customField), "\xEE\xA4\xB0"); // U+E930
    EXPECT_EQ(rawValue(IconFontCode::video), "tabbar_video");
    EXPECT_EQ(glyphCodePoint(IconFontCode::movementArrow), U'\uE918');
    // The raw value of video is a name, not one private-use character, so there is no code point
    // to give.
    EXPECT_EQ(glyphCodePoint(IconFontCode::video), std::nullopt);
}

TEST(IconFontCode, EveryRawValueReadsBack)
{
    // Counts from 0 up to video, so the enumerators must run without gaps and video must stay
    // last: one added after it would go unchecked.
    for (int index = 0; index <= static_cast<int>(IconFontCode::video); ++index) {
        const auto code = static_cast<IconFontCode>(index);
        EXPECT_EQ(iconFontCode(rawValue(code)), code) << index;
    }
}

TEST(IconFontCode, OtherTextsAreNoCode)
{
    EXPECT_EQ(iconFontCode("\xEE\xA4\xB1"), std::nullopt); // U+E931, past the table
    EXPECT_EQ(iconFontCode("\xEE\xA3\xBF"), std::nullopt); // U+E8FF, before it
    EXPECT_EQ(iconFontCode(""), std::nullopt);
    EXPECT_EQ(iconFontCode("check"), std::nullopt);
    EXPECT_EQ(iconFontCode("\xEE\xA4\x88 "), std::nullopt);
    EXPECT_EQ(iconFontCode("tabbar_video"), IconFontCode::video);
}

} // namespace
} // namespace fleet
