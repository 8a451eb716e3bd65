#pragma once

namespace fleet {

// Tells assistive technologies what the map shows: besides its widgets (the scale line), the
// map is a list whose items are the units whose markers are in view, each named after the
// unit and its state, selected while it is the chosen unit, with a press action that opens
// the unit as a click on its marker does. The map view installs it; calling it again does
// nothing.
void installMapAccessibility();

} // namespace fleet
