#pragma once

#include "Platform/ObservationToken.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// What observers of the store receive: plain values copied from the stored objects.

template <class T>
struct QueryCollectionChange {
    enum class Kind { initial, update, error };
    Kind kind = Kind::initial;
    std::vector<T> values;
    // Deletions are positions in the previous list, insertions and modifications in the new one.
    std::vector<int> deletions, insertions, modifications;
    std::string error;
};

template <class T>
struct ItemChange {
    enum class Kind { initial, change, error, deleted };
    Kind kind = Kind::initial;
    std::optional<T> value; // for initial and change
    // For change: those of the asked change keys (raw values of the model's `Observed`
    // keys, which are the stored property names) whose properties changed.
    std::vector<std::string> keys;
    std::string error;
};

// Ends its observation when released, also from inside the change handler.
using DataStorageUpdateToken = ObservationToken;

// Receives the token of a new observation, or an empty token when there is none (the service
// is gone, the store cannot be opened or the observed object is not stored).
using TokenHandler = std::function<void(DataStorageUpdateToken)>;

// Told once whether the write was committed.
using WriteCompletion = std::function<void(bool committed)>;

} // namespace fleet
