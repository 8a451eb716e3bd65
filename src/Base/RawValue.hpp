#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace fleet {

namespace detail {

// Whether the value is one of its enumeration's cases: the compiler spells a case by its name
// in the function's signature, and any other value as a cast ("(fleet::Ringtone)12").
template <auto value>
constexpr bool namesACase()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "value = ";
    constexpr auto at = signature.find(marker);
    static_assert(at != std::string_view::npos, "the compiler's function signature has an unknown form");
    return signature[at + marker.size()] != '(';
}

} // namespace detail

// The number of cases of an enumeration numbered 0, 1, 2… in declaration order: the first
// value from 0 on that names no case. A table with one entry per case checks its size against
// it at compile time, so that a new case cannot be left without its entry.
template <class E, std::size_t next = 0>
constexpr std::size_t caseCount()
{
    if constexpr (next < 1024 && detail::namesACase<static_cast<E>(next)>())
        return caseCount<E, next + 1>();
    else
        return next;
}

// The text raw values of an enumeration whose cases are numbered 0, 1, 2… in declaration
// order. Each such enumeration specialises RawValues with `names`, one per case, in order.
template <class E>
struct RawValues;

template <class E>
concept TextRawValued = requires
{
    RawValues<E>::names.size();
};

namespace detail {

template <TextRawValued E>
constexpr const auto& rawValueNames()
{
    static_assert(RawValues<E>::names.size() == caseCount<E>(), "the raw value table needs one name per case");
    return RawValues<E>::names;
}

} // namespace detail

template <TextRawValued E>
constexpr std::string_view rawValue(E value)
{
    return detail::rawValueNames<E>()[static_cast<std::size_t>(value)];
}

// The case whose raw value equals the text exactly (letter case included); nothing for any
// other text.
template <TextRawValued E>
constexpr std::optional<E> fromRawValue(std::string_view text)
{
    const auto& names = detail::rawValueNames<E>();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return static_cast<E>(i);
    return std::nullopt;
}

// Every case, in declaration order.
template <TextRawValued E>
constexpr auto allCases()
{
    std::array<E, detail::rawValueNames<E>().size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

} // namespace fleet
