#pragma once

#include "Models/KeyedListUpdate.hpp"
#include "Storage/StoredRecord.hpp"

#include <functional>
#include <string>
#include <vector>

namespace fleet {

// A keyed list of an owner's stored children that server data updates (`KeyedListUpdate`).
// The children are objects of their own when the owner's class declares `property` a link
// list, and entries of the owner's document otherwise.
struct StoredList {
    std::string property;
    std::string className;
    // The child's member that holds the id its entries are named by.
    std::string identifiedBy;
};

// Merges new stored children into the owner's list and gives the children they replace: the
// stored children with their ids, while the new ones are appended in their order.
ReplacedChildren mergeStoredChildren(std::vector<NewObject> children, const StoredList& list, Object& owner,
                                     Transaction& transaction);

// Merges a list's update into the owner's list and gives the children it replaced or removed:
// the records of an object of entries, then the single change, each merged as above, or
// [id, null], which removes the first child with that id. A stored child stays when its entry
// does not read, so that a damaged entry never costs the child it names. `stored(record)`
// gives a record's new stored child. New children that are objects of their own are stored
// at once; the caller writes the owner and deletes what is given back (`commitUpdate`).
template <class Record, class Stored>
ReplacedChildren mergeStoredList(const KeyedListUpdate<Record>& update, const StoredList& list, Stored stored,
                                 Object& owner, Transaction& transaction);

// Takes the children that `pick` chooses (only the first of them when `firstOnly`) out of the
// owner's list of children of `className`, keeping the others in their order.
ReplacedChildren takeChildren(Transaction& transaction, Object& owner, const std::string& property,
                              const std::string& className, const std::function<bool(const Json&)>& pick,
                              bool firstOnly = false);

template <class Record, class Stored>
ReplacedChildren mergeStoredList(const KeyedListUpdate<Record>& update, const StoredList& list, Stored stored,
                                 Object& owner, Transaction& transaction)
{
    ReplacedChildren replaced;
    if (update.entries) {
        std::vector<NewObject> children;
        children.reserve(update.entries->size());
        for (const auto& record : *update.entries)
            children.push_back(stored(record));
        replaced = mergeStoredChildren(std::move(children), list, owner, transaction);
    }
    if (update.changed) {
        std::vector<NewObject> children;
        children.push_back(stored(*update.changed));
        appendReplaced(replaced, mergeStoredChildren(std::move(children), list, owner, transaction));
    } else if (update.removedId) {
        const auto id = *update.removedId;
        appendReplaced(replaced,
                       takeChildren(
                           transaction, owner, list.property, list.className,
                           [&](const Json& child) { return json::read(child, list.identifiedBy, json::int64) == id; },
                           true));
    }
    return replaced;
}

} // namespace fleet
