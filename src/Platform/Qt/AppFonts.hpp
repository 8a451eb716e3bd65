#pragma once

#include <QString>

namespace fleet {

// Loads the fonts the app draws with: DejaVu Sans as the text font and the icon font of
// Material Design Icons. Returns the icon font's family name, or an empty text when the
// font file is missing (icons are then left out, the app still runs).
QString loadAppFonts();

} // namespace fleet
