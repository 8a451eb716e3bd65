#pragma once

#include "Platform/Colors.hpp"

#include <optional>
#include <string_view>

#include <QColor>

namespace fleet {

// The colour of a code 0xAARRGGBB in the standard RGB space; never fails.
QColor toQColor(ColorCode code);

// The colour of a "#" colour text, read as ColorCodeConverter::colorCode reads it.
std::optional<QColor> toQColor(std::string_view hexText);

// The palette colour of that name; a name the palette lacks stops the program.
QColor namedQColor(std::string_view name);

} // namespace fleet
