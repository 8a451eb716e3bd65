#pragma once

#include "Platform/UserDefaults.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace fleet {

using Date = std::chrono::system_clock::time_point;

// How a setting's type is kept in the user defaults. A stored value reads only when it
// converts exactly: an integer from an integral number in range, a Boolean from true,
// false, 0 or 1, a text only from a text, a date only from a stored date.
template <class T>
struct UserDefaultCoding;

template <>
struct UserDefaultCoding<bool> {
    static std::optional<bool> read(const Json& value) { return json::boolean(value); }
    static Json write(bool value) { return value; }
};

template <>
struct UserDefaultCoding<std::int64_t> {
    static std::optional<std::int64_t> read(const Json& value) { return json::int64(value); }
    static Json write(std::int64_t value) { return value; }
};

template <>
struct UserDefaultCoding<double> {
    static std::optional<double> read(const Json& value) { return json::number(value); }
    static Json write(double value) { return value; }
};

template <>
struct UserDefaultCoding<std::string> {
    static std::optional<std::string> read(const Json& value) { return json::text(value); }
    static Json write(const std::string& value) { return value; }
};

// A date is kept as {"date": Unix seconds}, so that no number or text reads as one.
template <>
struct UserDefaultCoding<Date> {
    static std::optional<Date> read(const Json& value)
    {
        auto seconds = value.is_object() && value.size() == 1 ? json::read(value, "date", json::number) : std::nullopt;
        if (!seconds)
            return std::nullopt;
        return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(*seconds)));
    }
    static Json write(Date value)
    {
        return {{"date", std::chrono::duration<double>(value.time_since_epoch()).count()}};
    }
};

// One setting of a service, kept in the user defaults it is given (which outlive it) under a
// fixed key, with a default for when nothing usable is stored. It keeps no copy: every read
// and write goes to the user defaults. For an optional type, writing nothing removes the key.
template <class T>
class UserDefault {
public:
    UserDefault(UserDefaults& defaults, std::string key, T defaultValue)
        : key(std::move(key)), defaultValue(std::move(defaultValue)), defaults_(defaults)
    {
    }

    T value() const
    {
        auto stored = defaults_.object(key);
        if (stored)
            if (auto read = Coding::read(*stored))
                return *read;
        return defaultValue;
    }

    void setValue(const T& value) const
    {
        if constexpr (isOptional) {
            if (!value)
                defaults_.remove(key);
            else
                defaults_.set(key, Coding::write(*value));
        } else {
            defaults_.set(key, Coding::write(value));
        }
    }

    const std::string key;
    const T defaultValue;

private:
    UserDefaults& defaults_;
    template <class U>
    struct Inner {
        using type = U;
        static constexpr bool optional = false;
    };
    template <class U>
    struct Inner<std::optional<U>> {
        using type = U;
        static constexpr bool optional = true;
    };
    static constexpr bool isOptional = Inner<T>::optional;
    using Coding = UserDefaultCoding<typename Inner<T>::type>;
};

} // namespace fleet
