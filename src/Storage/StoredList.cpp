/*
 * Merges new children into an owner's stored list, or takes chosen ones out, for lists of object
 * ids and lists of embedded documents alike. `mergeStoredChildren` takes out the stored children
 * that share an id with the new ones, then appends the new. The owner is changed in memory only,
 * so the caller must write it and delete the children given back.
 */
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

} // namespace

ReplacedChildren mergeStoredChildren(std::vector<NewObject> children, const StoredList& list, Object& owner,
                                     Transaction& transaction)
{
    std::set<std::int64_t> ids;
    // A child whose id does not read replaces nothing and is simply appended.
    for (const auto& child : children)
        if (auto id = json::read(child.props, list.identifiedBy, json::int64))
            ids.insert(*id);
    // Must run before the append, or the new children would be taken out too. Stored 1, 2, 3
    // merged with new 2, 4 gives 1, 3, 2, 4 and returns the old 2.
    ReplacedChildren replaced = takeChildren(transaction, owner, list.property, list.className, [&](const Json& child) {
        auto id = json::read(child, list.identifiedBy, json::int64);
        return id && ids.contains(*id);
    });
    if (isLinkList(transaction, owner, list.property)) {
        appendLinked(transaction, owner, list.property, std::move(children));
    } else {
        // Already an array here, since `takeChildren` writes one back even when the property was
        // absent.
        Json& stored = owner.props[list.property];
        for (auto& child : children)
            stored.push_back(std::move(child.props));
    }
    return replaced;
}

ReplacedChildren takeChildren(Transaction& transaction, Object& owner, const std::string& property,
                              const std::string& className, const std::function<bool(const Json&)>& pick,
                              bool firstOnly)
{
    ReplacedChildren taken;
    Json kept = Json::array();
    // With `firstOnly`, once one child is taken the rest are kept without asking `pick`.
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

} // namespace fleet
