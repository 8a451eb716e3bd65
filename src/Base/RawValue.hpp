#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace fleet {

// The text raw values of an enumeration whose cases are numbered 0, 1, 2… in declaration
// order. Each such enumeration specialises RawValues with `names`, one per case, in order.
template <class E>
struct RawValues;

template <class E>
concept TextRawValued = requires { RawValues<E>::names.size(); };

template <TextRawValued E>
constexpr std::string_view rawValue(E value)
{
    return RawValues<E>::names[static_cast<std::size_t>(value)];
}

// The case whose raw value equals the text exactly (letter case included); nothing for any
// other text.
template <TextRawValued E>
constexpr std::optional<E> fromRawValue(std::string_view text)
{
    const auto& names = RawValues<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return static_cast<E>(i);
    return std::nullopt;
}

// Every case, in declaration order.
template <TextRawValued E>
constexpr auto allCases()
{
    std::array<E, RawValues<E>::names.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

} // namespace fleet
