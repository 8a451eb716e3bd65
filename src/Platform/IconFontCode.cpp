/*
 * Turns an icon code into its text and back by arithmetic on one run of code points; video is kept
 * apart because its text is an image name. The way back encodes one glyph after another and
 * compares, so both directions share utf8.
 */
#include "IconFontCode.hpp"

namespace fleet {

namespace {

constexpr char32_t firstGlyph = 0xE900;
// video must stay the last case: its number, 49, is the count of glyphs, U+E900 to U+E930.
constexpr int glyphCount = static_cast<int>(IconFontCode::video);
constexpr std::string_view videoImageName = "tabbar_video";

// Code points of the private-use area take three bytes in UTF-8.
std::string utf8(char32_t codePoint)
{
    // For map, U+E901, the bytes are EE A4 81.
    return {
        static_cast<char>(0xE0 | (codePoint >> 12)),
        static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)),
        static_cast<char>(0x80 | (codePoint & 0x3F)),
    };
}

} // namespace

std::optional<char32_t> glyphCodePoint(IconFontCode code)
{
    if (code == IconFontCode::video)
        return std::nullopt;
    return firstGlyph + static_cast<char32_t>(code);
}

std::string rawValue(IconFontCode code)
{
    if (const auto codePoint = glyphCodePoint(code))
        return utf8(*codePoint);
    return std::string(videoImageName);
}

std::optional<IconFontCode> iconFontCode(std::string_view rawValue)
{
    if (rawValue == videoImageName)
        return IconFontCode::video;
    for (int index = 0; index < glyphCount; ++index) {
        if (rawValue == utf8(firstGlyph + static_cast<char32_t>(index)))
            return static_cast<IconFontCode>(index);
    }
    return std::nullopt;
}

} // namespace fleet
