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

// The members of a unit's item data that make its moving state, each read as `UnitUpdate::decode`
// reads it: the poll reader reads them straight from the reply's bytes into this, and only the
// data's other members (rare in a poll) become JSON. They touch no other kind of item.
struct MovingStateData {
    enum Member : unsigned {
        pos = 1u << 0,
        lmsg = 1u << 1,
        t = 1u << 2,
        tp = 1u << 3,
        f = 1u << 4,
        sens = 1u << 5,
        prms = 1u << 6,
        cnm = 1u << 7,
        cneh = 1u << 8,
        cnkb = 1u << 9,
        netconn = 1u << 10,
    };
    // The members the data holds, whatever their values.
    unsigned present = 0;
    bool positionIsObject = false;     // "pos"
    std::optional<Position> position;  // "pos", when it reads
    std::optional<double> messageTime; // "t" of "lmsg"
    std::optional<Position> messagePosition;
    std::optional<double> time;                             // "t"
    bool isUpdateRecord = false;                            // "tp" is "ud"
    std::optional<std::int64_t> flags;                      // "f"
    std::optional<std::vector<Sensor>> sensors;             // "sens", when every entry is an object
    std::optional<std::vector<MessageParam>> messageParams; // "prms", the same
    Counter counter;                                        // "cnm", "cneh", "cnkb"
    std::optional<bool> isConnected;                        // "netconn"

    // The member of that name; none for any other.
    static std::optional<Member> memberOf(std::string_view name);
    // The moving-state members of a data object moved out of it, read.
    static MovingStateData take(Json& data);

    bool has(Member member) const { return (present & member) != 0; }
    bool empty() const { return present == 0; }
    // Reads a member's value, in place of what the member held.
    void read(Member member, const Json& value);
    // Whole entry lists, in the order a read object iterates them: by key, a repeated key
    // taking its last entry. A sensor entry's key is its sequence number; the entries at the
    // ascending positions `unread` do not read as sensors: they are left out, yet still
    // replace an earlier entry of their key.
    void setSensors(std::vector<Sensor> entries, const std::vector<std::size_t>& unread = {});
    void setMessageParams(std::vector<MessageParam> entries);
    // The members of later data of the same item replace these, member by member, as the
    // later data's members replace those of earlier data.
    void merge(MovingStateData&& later);
    // What `UnitUpdate::decode` reads from these members; the second moves the lists.
    void applyTo(UnitUpdate& update) const&;
    void applyTo(UnitUpdate& update) &&;

    // Every value compared, the parameters' values and times too.
    friend bool operator==(const MovingStateData& a, const MovingStateData& b);

private:
    void copy(Member member, MovingStateData&& from);
};

} // namespace fleet
