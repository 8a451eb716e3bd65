#pragma once

#include <functional>

class QAccessibleEvent;

namespace fleet {

class TileMapView;

// Tells assistive technologies what the map shows: besides its widgets (the scale line), the
// map is a list whose items are the unit markers and clusters in view, each named after the
// unit and its state or after the number of units it holds, a unit selected while it is the
// chosen one, with a press action that does what a click on the marker does. The map view
// installs it; calling it again does nothing.
void installMapAccessibility();

// Tells a listening screen reader which items came into view, left it or changed their name
// since it was last told. The map view calls it on the main queue while a reader is active;
// it costs a look at the markers in view.
// `tell` hands each piece of news on; empty, to the platform's reader.
void tellReadersWhatTheMapShows(TileMapView& map, const std::function<void(QAccessibleEvent&)>& tell = {});

} // namespace fleet
