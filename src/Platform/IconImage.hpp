#pragma once

#include "Platform/Colors.hpp"
#include "Platform/IconFontCode.hpp"

namespace fleet {

// An image that a row model names for its cell: a glyph of the icon font in a colour at a
// size in points. Keeps the models free of the toolkit; the cell draws the glyph.
struct IconImage {
    IconFontCode code = IconFontCode::arrowRight;
    ColorCode color = 0xFF000000;
    double size = 20;

    friend bool operator==(const IconImage&, const IconImage&) = default;
};

} // namespace fleet
