#pragma once

#include "Models/Group.hpp"
#include "Models/Unit.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class DataStorage;

// The observed lists of stored units and groups that every unit list of the app shows, and
// the one order of units by name.

// By name (case-folded, digit runs by value, so "Truck 2" before "Truck 10"), equal names
// by the smaller id first. Each name is folded once.
void sortUnitsByName(std::vector<Unit>& units);
void sortGroupsByName(std::vector<Group>& groups);
// The same for units shared with the live fleet's snapshots.
void sortSharedUnitsByName(std::vector<std::shared_ptr<const Unit>>& units);

// The ids of a set as a list; callers never rely on its order.
std::vector<std::int64_t> arrayFromIdSet(const std::set<std::int64_t>& ids);

// A search term folded once: case and diacritics removed ("Ábaco" and "abaco" are alike).
class NameSearchTerm {
public:
    explicit NameSearchTerm(std::string_view term);
    bool isEmpty() const { return folded_.empty(); }
    // Whether the name holds the term as a substring, ignoring case and diacritics.
    bool matches(std::string_view name) const;
    // The same for a name folded once beforehand (`folded`), so a list searched at every
    // keystroke folds its names only when they change.
    bool matchesFolded(std::string_view foldedName) const;
    // A name as the term compares it: case-folded, decomposed, without combining marks, in UTF-8
    // (a match of UTF-8 bytes is a match of whole characters).
    static std::string folded(std::string_view name);

private:
    std::u32string folded_;
    std::string foldedUtf8_;
};

// Observes the stored units (groups) whose ids are listed, in id order, and whose names hold
// the term: without ids every stored one and the term is not applied; with ids and an empty
// or absent term the ids alone decide. The term is matched in code, never in the query.
//
// May be called from any thread: the observation is registered on the store's result thread,
// where `tokenHandler` gets its token (empty when the service is gone or the store cannot be
// opened) and every change is delivered. An `update` carries the index lists of the filtered
// list: deletions in the previous one, insertions and modifications in the new one; a unit
// whose rename takes it into or out of the term counts as inserted or deleted.
void observeUnitsOnStorageQueue(std::weak_ptr<const DataStorage> storage, std::optional<std::vector<std::int64_t>> ids,
                                std::optional<std::string> term,
                                std::function<void(const QueryCollectionChange<Unit>&)> onChange,
                                TokenHandler tokenHandler);
void observeGroupsOnStorageQueue(std::weak_ptr<const DataStorage> storage, std::optional<std::vector<std::int64_t>> ids,
                                 std::optional<std::string> term,
                                 std::function<void(const QueryCollectionChange<Group>&)> onChange,
                                 TokenHandler tokenHandler);

} // namespace fleet
