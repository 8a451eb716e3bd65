#pragma once

#include "Models/Unit.hpp"
#include "Models/UnitUpdate.hpp"
#include "Storage/StoredRecord.hpp"

#include <array>
#include <string_view>

namespace fleet {

// The stored unit, primary key `id`. Its parts (icon, position, counter, sensors, commands,
// fields...) are kept inside its document; the geofences it was last found in are stored
// geofence copies in the link list `lastGeofences`.
struct RlmUnit {
    static constexpr const char* className = "RlmUnit";

    // A new stored unit with every field of the unit but the three field lists and the
    // ignition state, which only later server data and state writes set.
    static NewObject init(const Unit& unit);
    // The properties kept in columns of their own: the moving state, which every poll writes,
    // and the address found for the position, which follows each move. A file written before
    // the address had its column keeps it in the documents, where it is read until written.
    static constexpr std::array<std::string_view, 10> movingState = {
        "position",      "counter",     "sensors",        "messageParams", "trip",
        "ignitionState", "isConnected", "lastUpdateTime", "flags",         "lastAddress"};

    // The unit of a stored one; the video settings are not stored.
    static Unit toUnit(const Object& object, const Store& store);
    // The same of an object a delivery read, its moving state read straight from the stored
    // texts where they allow, without a tree of them.
    static Unit readUnit(const ObjectRead& read, const Store& store);
    // A stored position's text as the unit holds it; none for null or a text that does not read.
    static std::optional<Position> readPosition(std::string_view text);
    // Sets the moving state of the unit from the columns of an object a delivery read.
    static void readMovingState(Unit& unit, const ObjectRead& read);
    // Applies a unit's item data (full or partial) in place and gives the children it
    // replaced. The caller writes the object and deletes them in the same transaction.
    static ReplacedChildren update(Object& object, const Json* data);
    static ReplacedChildren apply(Object& object, const UnitUpdate& update);
    // Applies item data to the stored unit of the id in the transaction: data that changes
    // only the moving state is written without reading the unit, any other data to the unit
    // read and written whole. Nothing when no unit has the id.
    static void apply(Transaction& transaction, std::int64_t id, const Json& data);
    // The same write built from the data alone, so that it can be built on any thread ahead
    // of the transaction it runs in; empty when the data changes nothing.
    // `moving` holds the members of the data that the poll reader read typed.
    static PreparedWrite prepare(std::int64_t id, const Json& data, MovingStateData moving = {});
    // Writes the address of the stored unit of the id, without reading the unit; nothing when
    // no unit has the id or it has that address already.
    static void writeLastAddress(Transaction& transaction, std::int64_t id, const std::string& address);
};

} // namespace fleet
