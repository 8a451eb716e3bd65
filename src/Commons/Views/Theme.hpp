#pragma once

#include <QColor>

namespace fleet {

// The theme colours of the white-label configuration, read at the moment a component paints
// or is made and kept no longer than that component.

// The base colour: header bands, selected segments, spinners, switches and buttons.
QColor baseColor();
// The active (accent) colour: titles and icons on the base colour.
QColor activeColor();

} // namespace fleet
