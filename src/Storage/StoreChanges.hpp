#pragma once

#include "Base/RawValue.hpp"
#include "Platform/ObservationToken.hpp"

#include <cstdint>
#include <functional>
#include <initializer_list>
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

// A set of the change keys of an observed model (an enumeration numbered from 0), held as bits:
// what changed of one object in one transaction, merged cheaply over many objects.
template <class Key>
requires std::is_enum_v<Key>
class ChangeKeySet {
public:
    constexpr ChangeKeySet() = default;
    constexpr ChangeKeySet(std::initializer_list<Key> keys)
    {
        for (Key key : keys)
            insert(key);
    }
    static constexpr ChangeKeySet all()
    {
        ChangeKeySet set;
        for (Key key : allCases<Key>())
            set.insert(key);
        return set;
    }

    constexpr void insert(Key key) { bits_ |= bit(key); }
    constexpr bool contains(Key key) const { return (bits_ & bit(key)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    // Whether the two sets share a key.
    constexpr bool intersects(ChangeKeySet other) const { return (bits_ & other.bits_) != 0; }
    constexpr ChangeKeySet& operator|=(ChangeKeySet other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    friend constexpr ChangeKeySet operator|(ChangeKeySet a, ChangeKeySet b) { return a |= b; }
    friend constexpr bool operator==(ChangeKeySet, ChangeKeySet) = default;
    // The keys in declaration order.
    std::vector<Key> keys() const
    {
        std::vector<Key> list;
        for (Key key : allCases<Key>())
            if (contains(key))
                list.push_back(key);
        return list;
    }

private:
    static constexpr std::uint64_t bit(Key key) { return std::uint64_t{1} << static_cast<unsigned>(key); }
    std::uint64_t bits_ = 0;
};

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
