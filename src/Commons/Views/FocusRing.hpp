#pragma once

class QWidget;

namespace fleet {

// Shows, around the control that has the keyboard focus, a ring in the theme's base colour
// with a white edge (seen on white and on the base colour alike), while the focus moves by
// keys (Tab, Shift+Tab, a shortcut, a screen's own move); a click moves the focus without
// it, until the next key moves it. Text fields, tables (which frame their current row) and
// widgets that call `drawsOwnFocus` show the focus themselves and get no ring. The ring
// follows its control as the control or a parent moves or resizes, and lets every input
// through. GUI thread; the main window installs it; calling it again does nothing.
void installFocusRing();

// The widget shows its focus itself.
void drawsOwnFocus(QWidget& widget);

} // namespace fleet
