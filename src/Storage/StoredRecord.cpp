/*
 * Stores records with their linked children and converts values between their types in code and
 * the form the store keeps. `insert` works from the leaves up, because a parent's link list holds
 * the identities its children get when stored. The update helpers change JSON in memory and return
 * what they displaced; `commitUpdate` then writes the owner and removes displaced children that
 * are objects of their own. Access rights are clamped to the signed range, while other unsigned
 * values keep their bits.
 */
#include "Storage/StoredRecord.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <set>

namespace fleet {

Object insert(Transaction& transaction, NewObject object)
{
    const ObjectClass& cls = transaction.objectClass(object.className);
    // Gathered before anything is stored, while the old object's links can still be read. Children
    // of links that are not owned are left out and so are never removed here.
    std::vector<Object> oldChildren;
    if (cls.primaryKey) {
        if (const Json* key = json::member(object.props, *cls.primaryKey)) {
            if (auto old = transaction.object(cls.name, *key)) {
                for (const auto& link : cls.links)
                    if (link.owned)
                        for (auto& child : transaction.linked(*old, link.property))
                            oldChildren.push_back(std::move(child));
            }
        }
    }
    // Example: the old object owns children 4 and 5, and the new one holds 4 again, by primary
    // key, and a new 6. The set holds 4 and 6, so only 5 is removed.
    std::set<std::pair<std::string, std::int64_t>> newChildren;
    for (auto& [property, children] : object.links) {
        Json ids = Json::array();
        for (auto& child : children) {
            Object stored = insert(transaction, std::move(child));
            newChildren.emplace(stored.className, stored.oid);
            ids.push_back(stored.oid);
        }
        object.props[property] = std::move(ids);
    }
    // A child with a primary key that the new object holds again was replaced in place: it
    // is the new object's child now.
    for (const auto& child : oldChildren)
        if (!newChildren.contains({child.className, child.oid}))
            transaction.remove(child);
    return transaction.add(object.className, std::move(object.props));
}

void appendLinked(Transaction& transaction, Object& owner, std::string_view property, std::vector<NewObject> children)
{
    // A missing property is created here as null, then turned into an empty array below.
    Json& ids = owner.props[std::string(property)];
    if (!ids.is_array())
        ids = Json::array();
    for (auto& child : children)
        ids.push_back(insert(transaction, std::move(child)).oid);
}

void appendReplaced(ReplacedChildren& replaced, ReplacedChildren more)
{
    replaced.insert(replaced.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

void commitUpdate(Transaction& transaction, const Object& owner, const ReplacedChildren& replaced)
{
    transaction.update(owner);
    // Keyed by class and oid, so a child listed twice is removed once.
    std::set<std::pair<std::string, std::int64_t>> deleted;
    for (const auto& child : replaced)
        if (child.oid != 0 && deleted.emplace(child.className, child.oid).second)
            transaction.remove(Object{child.className, child.oid, child.props});
}

std::int64_t storedAccessRights(std::uint64_t uacl)
{
    // The clamp must come before the cast: 2^64 - 1 becomes 2^63 - 1, where a bare cast would give
    // -1, which `accessRights` reads as no rights.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(uacl, largest));
}

std::optional<std::int64_t> storedAccessRightsUpdate(const Json& value)
{
    if (auto rights = readAccessRights(value))
        return storedAccessRights(*rights);
    return std::nullopt;
}

std::uint64_t accessRights(const Json& stored)
{
    // A value that does not read counts as 0, so it grants no rights either.
    auto value = json::int64(stored).value_or(0);
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

std::int64_t storedUnsigned(std::uint64_t value)
{
    // 2^64 - 1 is stored as -1 and `unsignedValue` turns it back unchanged. Stored values
    // therefore do not sort or compare in unsigned order.
    return std::bit_cast<std::int64_t>(value);
}

std::optional<std::uint64_t> unsignedValue(const Json& stored)
{
    // An unreadable value gives none, so callers can tell it from a stored 0.
    if (auto value = json::int64(stored))
        return std::bit_cast<std::uint64_t>(*value);
    return std::nullopt;
}

MeasureUnitsType measureUnits(const Json& stored)
{
    return measureUnitsType(json::int64(stored).value_or(0)).value_or(MeasureUnitsType::si);
}

namespace {

Json storedProp(const std::string& name, const std::string& value)
{
    return {{"name", name}, {"value", value}};
}

std::string propName(const Json& stored)
{
    return json::read(stored, "name", json::text).value_or("");
}

} // namespace

Json storedCustomProps(const std::map<std::string, std::string>& props)
{
    Json list = Json::array();
    // The map yields its entries sorted by name; the vector overload keeps the given order and any
    // repeated names.
    for (const auto& [name, value] : props)
        list.push_back(storedProp(name, value));
    return list;
}

Json storedCustomProps(const std::vector<CustomProp>& props)
{
    Json list = Json::array();
    for (const auto& prop : props)
        list.push_back(storedProp(prop.name, prop.value));
    return list;
}

std::map<std::string, std::string> customPropsMap(const Json& stored)
{
    std::map<std::string, std::string> props;
    // When a name is stored twice the later value wins: a=1 followed by a=2 reads as a=2.
    for (const auto& prop : customPropsList(stored))
        props[prop.name] = prop.value;
    return props;
}

std::vector<CustomProp> customPropsList(const Json& stored)
{
    std::vector<CustomProp> props;
    // Anything but an array gives an empty list. An entry without a readable name or value is kept
    // with empty text in its place.
    if (stored.is_array())
        for (const Json& prop : stored)
            props.push_back({propName(prop), json::read(prop, "value", json::text).value_or("")});
    return props;
}

ReplacedChildren replaceCustomProps(Json& stored, const std::vector<CustomProp>& props)
{
    ReplacedChildren replaced;
    // The old entries are copied out before `stored` is overwritten. Their oid stays 0, so
    // `commitUpdate` has nothing to remove for them.
    if (stored.is_array())
        for (const Json& prop : stored)
            replaced.push_back({"RlmCustomProp", prop});
    stored = storedCustomProps(props);
    return replaced;
}

// Stored a=1, b=2, c=3 changed by b=5, d=6 becomes a=1, c=3, b=5, d=6, and the old b=2 is
// returned. Every stored entry of a changed name is taken out, not just the first.
ReplacedChildren updateCustomPropsPartially(Json& stored, const std::vector<CustomProp>& changed)
{
    ReplacedChildren replaced;
    if (!stored.is_array())
        stored = Json::array();
    Json kept = Json::array();
    for (const Json& prop : stored) {
        const std::string name = propName(prop);
        if (std::any_of(changed.begin(), changed.end(), [&](const CustomProp& p) { return p.name == name; }))
            replaced.push_back({"RlmCustomProp", prop});
        else
            kept.push_back(prop);
    }
    for (const auto& prop : changed)
        kept.push_back(storedProp(prop.name, prop.value));
    // Assigned only at the end, because the loop above still reads `stored`.
    stored = std::move(kept);
    return replaced;
}

} // namespace fleet
