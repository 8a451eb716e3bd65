#pragma once

#include "Storage/StoredRecord.hpp"

#include <functional>
#include <optional>
#include <string>

namespace fleet {

// A keyed list of an owner's stored children that server data updates: the whole list under
// `key`, an object of entries named by their ids, or one entry under `key` + "u" as
// [id, entry], where a null entry removes it. The children are objects of their own when the
// owner's class declares `property` a link list, and entries of the owner's document
// otherwise.
struct StoredList {
    std::string key;
    std::string property;
    std::string className;
    // The child's member that holds the id its entries are named by.
    std::string identifiedBy;
    // The new stored child of one entry (its name and value); none when it does not read.
    std::function<std::optional<NewObject>(const std::string& name, const Json& entry)> read;
};

// Merges the list's data into the owner's list and gives the children it replaced or removed.
// The entries of an object replace the stored children with their ids and are appended in
// the object's order; a stored child stays when its entry does not read, so that a damaged
// entry never costs the child it names. [id, null] removes the first child with that id.
// New children that are objects of their own are stored at once; the caller writes the owner
// and deletes what is given back (`commitUpdate`).
ReplacedChildren mergeStoredList(const Json& data, const StoredList& list, Object& owner, Transaction& transaction);

// Takes the children that `pick` chooses (only the first of them when `firstOnly`) out of the
// owner's list of children of `className`, keeping the others in their order.
ReplacedChildren takeChildren(Transaction& transaction, Object& owner, const std::string& property,
                              const std::string& className, const std::function<bool(const Json&)>& pick,
                              bool firstOnly = false);

// Adds the children of a later step of an update to those replaced so far.
void appendReplaced(ReplacedChildren& replaced, ReplacedChildren more);

} // namespace fleet
