#pragma once

#include "Base/RawValue.hpp"
#include "Platform/ObservationToken.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fleet {

// What observers of the store receive: plain values copied from the stored objects.

template <class T>
struct QueryCollectionChange {
    enum class Kind {
        initial,
        update,
        error
    };
    Kind kind = Kind::initial;
    std::vector<T> values;
    // Deletions are positions in the previous list, insertions and modifications in the new one.
    std::vector<int> deletions, insertions, modifications;
    std::string error;
};

// The change keys of an observed model: its `Observed` enumeration, whose raw values are the
// names of the stored properties; property names themselves for other values.
template <class T>
struct ChangeKeysOf {
    using type = std::string;
};
template <class T>
requires requires
{
    typename T::Observed;
}
struct ChangeKeysOf<T> {
    using type = typename T::Observed;
};
template <class T>
using ChangeKey = typename ChangeKeysOf<T>::type;

// The stored property whose changes a key reports: its raw value, unless the model names
// another property for it with a `storedPropertyName` of its own.
template <class Key>
std::string_view storedPropertyOf(Key key)
{
    if constexpr (requires { storedPropertyName(key); })
        return storedPropertyName(key);
    else
        return rawValue(key);
}

// The key of a changed stored property, none when the property is no change key.
template <class Key>
std::optional<Key> changeKey(std::string_view property)
{
    if constexpr (std::is_same_v<Key, std::string>) {
        return std::string(property);
    } else {
        for (Key key : allCases<Key>())
            if (storedPropertyOf(key) == property)
                return key;
        return std::nullopt;
    }
}

template <class T>
struct ItemChange {
    enum class Kind {
        initial,
        change,
        error,
        deleted
    };
    Kind kind = Kind::initial;
    std::optional<T> value; // for initial and change
    // For change: those of the asked change keys whose stored properties changed, in the
    // order the store reports them.
    std::vector<ChangeKey<T>> keys;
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
