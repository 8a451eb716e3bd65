#pragma once

class QString;
class QWidget;

namespace fleet {

// Tells assistive technologies (AT-SPI over D-Bus on a Linux desktop) what the kit's own
// widgets are. Qt knows its standard widgets; the kit draws its rows, choices, segments,
// spinners and banners itself, and without this they would all read as a bare "panel":
// - a table is a list and each of its cells a list item, selectable, selected and focused
//   as the table shows it, with a press action that chooses the row as Enter does;
// - a choice of a checkbox list is a radio button (exactly one is ticked) that can be ticked;
// - a segmented control is a tab list and its segments tabs, the selected one checked;
// - a header is a tool bar named after its title, the spinners are busy animations named
//   "A11Y_LOADING", and a result banner is an alert message.
// The main window installs it; calling it again does nothing.
void installKitAccessibility();

// Marks a view the keyboard reaches whose owner acts on Return (Enter, Space) pressed on it,
// as a tap-gestured view acts on a tap: it reads as a button, and pressing it sends Return.
// Call it before the view is named: Qt keeps the first interface it made for a widget.
void setActsOnReturn(QWidget& view);

// A row that opens and closes what lies under it (a section's header): assistive
// technologies read it as expandable and expanded or collapsed, and hear of each change.
void setExpandedState(QWidget& row, bool expanded);

// What a widget shows, as its name for assistive technologies: the texts of its visible
// labels, in order, joined by commas.
QString shownTexts(QWidget& widget);

} // namespace fleet
