#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// The icons of the app's icon font "zqd". Each case up to customField is one glyph of the
// font at U+E900 plus the case's number; video is no glyph but the name of the image
// "tabbar_video", which the video tab shows instead.
enum class IconFontCode {
    units,
    map,
    notification,
    statistics,
    settings,
    edit,
    more,
    cross,
    check,
    trash,
    arrowRight,
    arrowBottom,
    arrowTop,
    start,
    duration,
    path,
    speed,
    send,
    fuel,
    locationOffScreen,
    arrowLeft,
    parking,
    ignition,
    myLocation,
    movementArrow,
    parkingSquare,
    shareLocation,
    calendar,
    reportTemplate,
    reports,
    additionalInfo,
    locationInactive,
    locationActive,
    editIcon,
    addIcon,
    calendarOnIcon,
    calendarOffIcon,
    shareIcon,
    streetView,
    copy,
    description,
    unvisible,
    geofence,
    maxSpeed,
    mpg,
    ltOnHundreedKM,
    ignitionSmall,
    engineHours,
    customField,
    video,
};

// The glyph's code point; none for video.
std::optional<char32_t> glyphCodePoint(IconFontCode code);

// The code's text: the glyph's one character in UTF-8, or "tabbar_video" for video.
std::string rawValue(IconFontCode code);

// The code whose raw value is exactly this text; none for any other text.
std::optional<IconFontCode> iconFontCode(std::string_view rawValue);

} // namespace fleet
