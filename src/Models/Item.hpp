#pragma once

#include "Base/Json.hpp"
#include "Base/RawValue.hpp"
#include "Base/StableHash.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// A server item (unit, unit group, resource, user) with its id. Each kind builds itself
// from the server's item JSON with its own `fromJson`, which reads "id" and then applies the
// same JSON with `update`; later partial updates go through `update` as well. Every reader
// converts values exactly (Platform/Json.hpp), and a value that does not convert counts as
// absent: a present, readable key replaces its whole field, any other key leaves it.
class Item {
public:
    explicit Item(std::int64_t id) : id(id) {}
    virtual ~Item() = default;

    // The base item reads nothing.
    virtual void update(const Json& json);

    // The id an item JSON names, when it reads as a signed 64-bit integer.
    static std::optional<std::int64_t> idFromJson(const Json& json);

    // An item of kind T built from its JSON: every field initial, then the JSON applied
    // with `update`. Nothing when "id" does not read.
    template <class T>
    static std::optional<T> build(const Json& json)
    {
        auto id = idFromJson(json);
        if (!id)
            return std::nullopt;
        T item(*id);
        item.update(json);
        return item;
    }

    std::int64_t id;

protected:
    Item(const Item&) = default;
    Item& operator=(const Item&) = default;
    Item(Item&&) = default;
    Item& operator=(Item&&) = default;
};

// Records that lists, pickers and the store handle alike.
template <class T>
concept ItemNamed = requires(const T& item)
{
    {
        item.id
        } -> std::convertible_to<std::int64_t>;
    {
        item.name
        } -> std::convertible_to<std::string>;
};

// Sub-records of resources, which carry an id unique across resources as well.
template <class T>
concept ItemSupportable = requires(const T& item)
{
    {
        item.id
        } -> std::convertible_to<std::int64_t>;
    {
        item.uniqueId
        } -> std::convertible_to<std::int64_t>;
};

// The change keys of an observable record: an enumeration whose text raw values equal its
// case names, which are the names of the stored record's properties.
template <class E>
concept ItemChangeKeys = std::is_enum_v<E> && TextRawValued<E>;

// A record whose stored form can be observed names its change keys as `Observed`.
template <class T>
concept ItemChangeSubscribable = ItemChangeKeys<typename T::Observed>;

// The unique id of a sub-record of a resource (geofence, geofence group, report binding):
// a 64-bit hash of "<resourceId>_<id>".
std::int64_t makeUniqueId(std::int64_t resourceId, std::int64_t id);

// What a request on an editable sub-record does.
enum class PropItemCallMode {
    create,
    update,
    delete_,
    enable
};

template <>
struct RawValues<PropItemCallMode> {
    static constexpr std::array<std::string_view, 4> names{"create", "update", "delete", "enable"};
};

// An editable sub-record of an item: the id of the item that owns it, the Remote API
// operation that updates it and its request parameters.
struct PropItem {
    std::int64_t id = 0;
    std::string svc;
    Json params = Json::object();

    // The params of a request in that mode: the record's params with "callMode" added; a
    // delete sends only "id" and "itemId" (the text "0" for a missing one) besides it.
    Json requestParams(PropItemCallMode mode) const;
};

// The measurement system of an item.
enum class MeasureUnitsType : int {
    si = 0,
    us = 1,
    ip = 2,
    siGal = 3
};

std::optional<MeasureUnitsType> measureUnitsType(std::int64_t rawValue);
// The "mu" of an item: 0 to 3 give their case, any other integer gives `si`; nothing when
// the value is not an integer.
std::optional<MeasureUnitsType> readMeasureUnits(const Json& value);

// The access-right bits of the signed-in user on an item ("uacl"): an unsigned value as it
// is, -1 as all 64 bits set; nothing for any other value.
std::optional<std::uint64_t> readAccessRights(const Json& value);

// The last known position of a unit.
struct Position {
    std::optional<double> time;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    std::int64_t speed = 0;
    std::int64_t course = 0;
    std::int64_t satellitesCount = 0;
    std::optional<std::uint64_t> flags;

    // Nothing when "y", "x", "z", "s", "c" or "sc" is missing or does not read.
    static std::optional<Position> fromJson(const Json& json);
    // The same from the values of those members and of "t" and "f", in `memberNames` order
    // (null where the object has none), as a reader that builds no object finds them.
    static constexpr std::array<std::string_view, 8> memberNames{"y", "x", "z", "s", "c", "sc", "t", "f"};
    static std::optional<Position> fromMembers(const std::array<const Json*, 8>& members);
    friend bool operator==(const Position&, const Position&) = default;
};

// One sensor of a unit.
struct Sensor {
    std::string sequenceNumber;
    std::int64_t id = 0;
    std::string name;
    std::string type;
    std::string configuration;
    std::string value;

    // One entry of the unit's "sens" object: the key is the sensor's sequence number.
    static std::optional<Sensor> fromEntry(const std::string& key, const Json& object);
    static constexpr std::array<std::string_view, 5> memberNames{"id", "n", "t", "c", "v"};
    static std::optional<Sensor> fromMembers(const std::string& key, const std::array<const Json*, 5>& members);
    // The same into a sensor that holds its sequence number already, so that a reader fills
    // the sensor where it keeps it rather than moving it there; false when the members do not
    // read as a sensor (the sensor is then partly written).
    static bool readMembers(Sensor& sensor, const std::array<const Json*, 5>& members);
    friend bool operator==(const Sensor&, const Sensor&) = default;
};

struct Counter {
    std::optional<double> distance;
    std::optional<double> engineHours;
    std::optional<double> gprsTrafficKBs;
    friend bool operator==(const Counter&, const Counter&) = default;
};

// One parameter of the unit's last message. Equal when the names are equal.
struct MessageParam {
    std::string name;
    std::optional<std::string> value;
    std::optional<double> time;

    // One entry of the unit's "prms" object; an object that is not a dictionary still
    // gives the parameter, without value and time.
    static MessageParam fromEntry(const std::string& key, const Json& object);
    static constexpr std::array<std::string_view, 2> memberNames{"v", "at"};
    static MessageParam fromMembers(const std::string& key, const std::array<const Json*, 2>& members);
    // The same into a parameter that holds its name already.
    static void readMembers(MessageParam& param, const std::array<const Json*, 2>& members);

    friend bool operator==(const MessageParam& a, const MessageParam& b) { return a.name == b.name; }
};

struct CustomProp {
    std::string name;
    std::string value;
    friend bool operator==(const CustomProp&, const CustomProp&) = default;
};

// The "prp" of an item, the whole list of its custom properties: every member of an object,
// in its order, with the value in the text form of the server's untyped values; nothing when
// the value is not an object.
std::optional<std::vector<CustomProp>> readCustomProps(const Json& value);
// The value of one member of "prpu", which changes single properties: a string as it is, a
// number as its decimal text; nothing for any other value.
std::optional<std::string> changedPropText(const Json& value);

// A custom, administrative or profile field.
struct CustomField {
    std::string name;
    std::string value;

    // Nothing when the object is not a dictionary or "n" or "v" is not a text.
    static std::optional<CustomField> fromJson(const Json& object);
    friend bool operator==(const CustomField&, const CustomField&) = default;
};

struct VPProp {
    std::string name;
    std::int64_t value = 0;
    friend bool operator==(const VPProp&, const VPProp&) = default;
};

// A command that the unit's device accepts. Equal when the names are equal; ordered by the
// names compared without regard to letter case.
struct Command {
    std::string name;
    std::uint64_t accessLevel = 0;
    std::string linkType;
    std::string commandType;
    std::string params;

    static std::optional<Command> fromJson(const Json& json);

    friend bool operator==(const Command& a, const Command& b) { return a.name == b.name; }
    friend bool operator<(const Command& a, const Command& b);
};

// An item's icon on the server.
struct ItemImage {
    std::optional<std::string> uri;
    std::optional<std::int64_t> ugi;

    friend bool operator==(const ItemImage&, const ItemImage&) = default;

    // The icon of an item update: a new image when "uri" or "ugi" reads (the other one then
    // absent), nothing when neither does.
    static std::optional<ItemImage> fromJson(const Json& json);
};

// The address of an item's icon: the server address, the icon's path, "?b=" and the size in
// pixels for the screen scale (64 below 2, 128 at 2, 150 above), then "&sid=" and the
// session id, which goes only to the configured server. Nothing when the image has no path.
std::optional<std::string> makeIconURLString(const ItemImage& image, std::string_view sdkUrl,
                                             const std::optional<std::string>& sessionId, double screenScale);

// makeIconURLString for many images of one server and session: the server's address is read
// once, not for every icon (a list of thousands of units makes its addresses at each delivery).
class IconURLBuilder {
public:
    IconURLBuilder(std::string_view sdkUrl, std::optional<std::string> sessionId, double screenScale);
    std::optional<std::string> operator()(const ItemImage& image) const;

private:
    std::string server_;
    bool serverIsUrl_ = false;
    bool hasHost_ = false;
    std::string sizeItem_;
    std::string sessionItem_;
};

// A path that the server gave, percent-encoded with the URL query character set, which keeps
// its slashes and the like.
std::string serverPathEncoded(std::string_view path);

} // namespace fleet
