#pragma once

#include "Models/Item.hpp"
#include "Storage/ObjectStore.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet {

// The pieces every stored record is made of. A record is an object of the store: a JSON
// document of its properties, in which child values without identity (a position, a
// custom property) are plain members, and lists of objects queried on their own (a
// resource's geofences) are link lists of object ids.

// An object that is not stored yet, with the new objects of its link lists; `insert`
// stores the children first and links them by their store identities.
struct NewObject {
    std::string className;
    Json props = Json::object();
    std::vector<std::pair<std::string, std::vector<NewObject>>> links;
};

// Adds the object and its linked children. An object that replaces one of the same primary
// key takes the old one's owned children out of the store with it, so that no child is left
// outside every list; a child with a primary key that the new object holds again stays.
Object insert(Transaction& transaction, NewObject object);
// Stores new children and appends them to a link list of `owner`; the caller writes the owner.
void appendLinked(Transaction& transaction, Object& owner, std::string_view property, std::vector<NewObject> children);

// A child record that an update replaced or dropped, for the caller to delete in the same
// transaction. A child held inside its owner's document (oid 0) is gone with the owner's
// write; one kept as an object of its own is deleted from the store, which also takes it
// out of every list.
struct ReplacedChild {
    std::string className;
    Json props;
    std::int64_t oid = 0;
};
using ReplacedChildren = std::vector<ReplacedChild>;
// Adds the children of a later step of an update to those replaced so far.
void appendReplaced(ReplacedChildren& replaced, ReplacedChildren more);

// Writes the updated owner, then deletes the replaced children that are objects of their
// own, each once.
void commitUpdate(Transaction& transaction, const Object& owner, const ReplacedChildren& replaced);

// A write built ahead of the transaction it is run in.
using PreparedWrite = std::function<void(Transaction&)>;

// Access rights: the store keeps signed 64-bit values, so a mask above the largest of them
// (the all-rights value among them) is kept as that largest value.
std::int64_t storedAccessRights(std::uint64_t uacl);
// "uacl" of an update as stored: -1 (all rights) as the largest signed value, any other
// readable value as it is; none when the value does not read.
std::optional<std::int64_t> storedAccessRightsUpdate(const Json& value);
// A stored mask read back; a negative stored value has no rights.
std::uint64_t accessRights(const Json& stored);

// Unsigned 64-bit values (flags, access levels) kept bit for bit in the signed store.
std::int64_t storedUnsigned(std::uint64_t value);
std::optional<std::uint64_t> unsignedValue(const Json& stored);

// A measurement system as stored (its ordinal) and read back (0 to 3; `si` otherwise).
MeasureUnitsType measureUnits(const Json& stored);

// Optional values: none is stored as null.
template <class T>
Json storedOptional(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Custom properties as their stored list of {name, value}.
Json storedCustomProps(const std::map<std::string, std::string>& props);
Json storedCustomProps(const std::vector<CustomProp>& props);
std::map<std::string, std::string> customPropsMap(const Json& stored);
std::vector<CustomProp> customPropsList(const Json& stored);
// The whole list replaced by these ("prp" of an update). Gives the replaced properties.
ReplacedChildren replaceCustomProps(Json& stored, const std::vector<CustomProp>& props);
// The properties of these names replaced by these, kept at the end of the list ("prpu" of an
// update). Gives the replaced properties.
ReplacedChildren updateCustomPropsPartially(Json& stored, const std::vector<CustomProp>& changed);

} // namespace fleet
