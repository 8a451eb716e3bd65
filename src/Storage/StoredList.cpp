#include "Storage/StoredList.hpp"

#include <algorithm>
#include <set>

namespace fleet {
namespace {

bool isLinkList(Transaction& transaction, const Object& owner, const std::string& property)
{
    const auto& links = transaction.objectClass(owner.className).links;
    return std::any_of(links.begin(), links.end(), [&](const LinkList& link) { return link.property == property; });
}

std::optional<std::int64_t> childId(const StoredList& list, const Json& child)
{
    return json::read(child, list.identifiedBy, json::int64);
}

ReplacedChildren mergeEntries(const Json& entries, const StoredList& list, Object& owner, Transaction& transaction)
{
    std::vector<NewObject> children;
    std::set<std::int64_t> ids;
    for (const auto& [name, entry] : entries.items()) {
        auto child = list.read(name, entry);
        if (!child)
            continue;
        if (auto id = childId(list, child->props))
            ids.insert(*id);
        children.push_back(std::move(*child));
    }
    ReplacedChildren replaced = takeChildren(transaction, owner, list.property, list.className, [&](const Json& child) {
        auto id = childId(list, child);
        return id && ids.contains(*id);
    });
    if (isLinkList(transaction, owner, list.property)) {
        appendLinked(transaction, owner, list.property, std::move(children));
    } else {
        Json& stored = owner.props[list.property];
        for (auto& child : children)
            stored.push_back(std::move(child.props));
    }
    return replaced;
}

} // namespace

ReplacedChildren mergeStoredList(const Json& data, const StoredList& list, Object& owner, Transaction& transaction)
{
    ReplacedChildren replaced;
    if (const Json* entries = json::member(data, list.key); entries && entries->is_object())
        replaced = mergeEntries(*entries, list, owner, transaction);
    const Json* change = json::member(data, list.key + "u");
    if (!change || !change->is_array() || change->size() < 2)
        return replaced;
    auto id = json::int64((*change)[0]);
    const Json& entry = (*change)[1];
    ReplacedChildren changed;
    if (id && entry.is_object())
        changed = mergeEntries(Json{{std::to_string(*id), entry}}, list, owner, transaction);
    else if (id && entry.is_null())
        changed = takeChildren(
            transaction, owner, list.property, list.className, [&](const Json& child) { return childId(list, child) == *id; },
            true);
    appendReplaced(replaced, std::move(changed));
    return replaced;
}

ReplacedChildren takeChildren(Transaction& transaction, Object& owner, const std::string& property,
                              const std::string& className, const std::function<bool(const Json&)>& pick, bool firstOnly)
{
    ReplacedChildren taken;
    Json kept = Json::array();
    auto picked = [&](const Json& child) { return (!firstOnly || taken.empty()) && pick(child); };
    if (isLinkList(transaction, owner, property)) {
        for (auto& child : transaction.linked(owner, property)) {
            if (picked(child.props))
                taken.push_back({child.className, std::move(child.props), child.oid});
            else
                kept.push_back(child.oid);
        }
    } else if (const Json* stored = json::member(owner.props, property); stored && stored->is_array()) {
        for (const Json& child : *stored) {
            if (picked(child))
                taken.push_back({className, child, 0});
            else
                kept.push_back(child);
        }
    }
    owner.props[property] = std::move(kept);
    return taken;
}

void appendReplaced(ReplacedChildren& replaced, ReplacedChildren more)
{
    replaced.insert(replaced.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace fleet
