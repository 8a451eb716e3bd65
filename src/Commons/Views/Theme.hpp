#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace fleet {

// The theme colours of the white-label configuration, read at the moment a component paints
// or is made and kept no longer than that component.

// The base colour: header bands, selected segments, spinners, switches and buttons.
QColor baseColor();
// The active (accent) colour: titles and icons on the base colour.
QColor activeColor();

// The kit's own palette: every role of every colour group set from the named colours and the
// theme colours, so that nothing the kit draws takes a colour from the system theme (a dark
// desktop would otherwise turn text light on the kit's white surfaces).
QPalette kitPalette();

// The palette of a desktop in its dark theme (light text on dark surfaces in every role), to
// look at the kit as a user of such a desktop sees it: the gallery's dark option and the tests
// that check the kit's own palette hold under it.
QPalette darkDesktopPalette();

// Gives the widget the kit's palette in every role it has not set itself; its children inherit
// it. Every window and screen root of the kit gets it.
void applyKitPalette(QWidget& widget);

} // namespace fleet
