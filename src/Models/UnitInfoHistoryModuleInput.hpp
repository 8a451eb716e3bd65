#pragma once

namespace fleet {

class Unit;

// The unit card's history tab as the card drives it. Here because two features meet over it:
// the card calls it, the history screens give it.
class UnitInfoHistoryModuleInput {
public:
    virtual ~UnitInfoHistoryModuleInput() = default;
    // The card's unit changed (a new snapshot, or another unit chosen on the map).
    virtual void update(const Unit& unit) = 0;
    // Unmarks the row of the last shown event, once the map shows the unit live again.
    virtual void reloadLastSelectedEventRow() = 0;
    // Draws the last shown event on the map again (a rebuilt map, a moved panel).
    virtual void showLastSelectedEvent() = 0;
};

} // namespace fleet
