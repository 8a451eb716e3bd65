#pragma once

#include "Base/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// A keyed list of an item's sub-records as item data changes it: an object of entries under
// the list's key, and one entry under the key followed by "u" as [id, entry], where a null
// entry takes the record of that id away. A snapshot and a stored record each apply it their
// own way: the snapshot replaces its list, the store merges by id.
template <class Record>
struct KeyedListUpdate {
    // The records of the object's entries that read, in the object's order; none when the
    // data holds no object under the key.
    std::optional<std::vector<Record>> entries;
    // Whether every entry of that object is an object itself.
    bool onlyObjects = false;
    // The record of [id, entry] when the entry is an object that reads.
    std::optional<Record> changed;
    // The id of [id, null].
    std::optional<std::int64_t> removedId;

    // `read(name, entry)` gives the record of one entry, or none; the name of the single
    // entry is its id in decimal.
    template <class Read>
    static KeyedListUpdate decode(const Json& data, std::string_view key, Read read)
    {
        KeyedListUpdate update;
        if (const Json* entries = json::member(data, key); entries && entries->is_object()) {
            std::vector<Record> records;
            update.onlyObjects = true;
            for (const auto& [name, entry] : entries->items()) {
                update.onlyObjects = update.onlyObjects && entry.is_object();
                if (auto record = read(name, entry))
                    records.push_back(std::move(*record));
            }
            update.entries = std::move(records);
        }
        const Json* change = json::member(data, std::string(key) + "u");
        if (!change || !change->is_array() || change->size() < 2)
            return update;
        auto id = json::int64((*change)[0]);
        const Json& entry = (*change)[1];
        if (id && entry.is_object())
            update.changed = read(std::to_string(*id), entry);
        else if (id && entry.is_null())
            update.removedId = id;
        return update;
    }
};

// Replaces every record with the new one's id by the new one, appended at the end.
template <class Record>
void replaceById(std::vector<Record>& records, Record record)
{
    std::erase_if(records, [&](const Record& r) { return r.id == record.id; });
    records.push_back(std::move(record));
}

} // namespace fleet
