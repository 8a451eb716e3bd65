#pragma once

#include "Models/Item.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A unit's item data (full or partial) as the server sends it, read once. A snapshot
// (`Unit::apply`) and the stored record (`RlmUnit::apply`) both take their changes from it;
// every member is none (or false) when the data leaves it out or it does not read.
struct UnitUpdate {
    std::optional<std::string> name;           // "nm"
    std::optional<ItemImage> image;            // "uri" / "ugi"
    std::optional<std::uint64_t> accessRights; // "uacl"; -1 is every right
    std::optional<std::uint64_t> flags;        // "f"
    // "t" of the last message ("lmsg"), else "t" of an update record ("tp": "ud").
    std::optional<double> lastUpdateTime;
    // The last message's position ("lmsg"), then "pos"; `positionGiven` when "pos" is an
    // object, read or not.
    std::optional<Position> lastMessagePosition;
    std::optional<Position> position;
    bool positionGiven = false;
    std::optional<std::vector<Command>> commands;              // "cmds", when every entry is an object
    std::optional<std::vector<CustomProp>> customProps;        // "prp": the whole list
    std::optional<std::vector<CustomProp>> changedCustomProps; // "prpu": only these
    std::optional<std::vector<VPProp>> vpProps;                // "vp", when every value is an integer
    std::optional<std::vector<Sensor>> sensors;                // "sens": the whole list
    // "sensu": [sequence number, sensor]; the sensor is none when it is taken away.
    struct SensorChange {
        std::string sequenceNumber;
        std::optional<Sensor> sensor;
    };
    std::optional<SensorChange> changedSensor;
    std::optional<std::vector<MessageParam>> messageParams; // "prms"
    Counter counter;                                        // "cnm", "cneh", "cnkb"
    std::optional<std::int64_t> hw;
    std::optional<std::string> phone, phone2, uid;                              // "ph", "ph2", "uid"
    std::optional<std::vector<CustomField>> fields, adminFields, profileFields; // "flds", "aflds", "pflds"
    std::optional<MeasureUnitsType> measureUnits;                               // "mu"; an unknown one is SI
    std::optional<bool> isConnected;                                            // "netconn"

    // Nothing of a value that is not an object.
    static UnitUpdate decode(const Json& data);

    bool hasCounter() const { return counter.distance || counter.engineHours || counter.gprsTrafficKBs; }
    // Whether it changes nothing but the unit's moving state: position, last message time,
    // the whole sensor and parameter lists, counters, connection and flags.
    bool isLiveStateOnly() const;
};

} // namespace fleet
