#pragma once

#include "HistoryModel.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace fleet {

// The summary of one history day (made in memory only).
struct TotalEvent {
    enum class State {
        track,
        ignition
    };

    std::uint64_t id = 0;
    HistoryModel::TimeAndCoordinate from;
    HistoryModel::TimeAndCoordinate to;
    double totalTripDistance = 0;
    double totalParkingDuration = 0;
    double totalTripDuration = 0;
    State state = State::ignition;
    std::optional<std::vector<std::string>> trackMessages;
    // Ignition-on seconds and sensor name of at most three sensors.
    std::vector<std::pair<double, std::string>> totalIgnitionsDurations;
};

// The greatest finite double: the end of an event that has no end (not infinity).
inline constexpr double openEventEnd = std::numeric_limits<double>::max();

// A Unix time as an event id: truncated toward zero. Times that do not fit (negative, not
// finite, 2^64 and beyond) are clamped, since the cast would be undefined.
std::uint64_t eventIdOfTime(double time);

// A value kept on the heap and copied with its holder.
template <class T>
class OutOfLine {
public:
    OutOfLine(const T& value) : value_(std::make_unique<T>(value)) {}
    OutOfLine(T&& value) : value_(std::make_unique<T>(std::move(value))) {}
    OutOfLine(const OutOfLine& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const OutOfLine& other)
    {
        if (this != &other)
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;

    T& get() { return *value_; }
    const T& get() const { return *value_; }

private:
    std::unique_ptr<T> value_;
};

// Any history event, held by value: the kinds of the record and the day summary side by
// side in one list. The large kinds live out of line, so that an event is the size of the
// small ones: a day's list is moved, sorted and copied whole on its way to the screen.
class EventProtocol {
    template <class T>
    static constexpr bool outOfLine = std::is_same_v<T, HistoryModel::Trip> ||
                                      std::is_same_v<T, HistoryModel::Speeding> || std::is_same_v<T, HistoryModel::Lls>;
    template <class T>
    using Stored = std::conditional_t<outOfLine<T>, OutOfLine<T>, T>;

public:
    using Kind =
        std::variant<Stored<HistoryModel::Trip>, Stored<HistoryModel::Speeding>, HistoryModel::Ignition,
                     HistoryModel::Counter, Stored<HistoryModel::Lls>, HistoryModel::NotificationEvent, TotalEvent>;

    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, EventProtocol> && std::is_constructible_v<Kind, T>)
        EventProtocol(T&& event)
        : kind_(std::forward<T>(event))
    {
    }

    std::uint64_t eventId() const;
    // A notification's two points are one computed point; writing either sets its time and
    // position and drops the address. Every other kind replaces its stored point whole.
    HistoryModel::TimeAndCoordinate from() const;
    HistoryModel::TimeAndCoordinate to() const;
    void setFrom(const HistoryModel::TimeAndCoordinate& point);
    void setTo(const HistoryModel::TimeAndCoordinate& point);
    double fromTime() const;
    double toTime() const;
    // Where the event is pinned on the map.
    double pointLatitude() const;
    double pointLongitude() const;

    // A known start (not 0) and a known end (not the open end).
    bool hasTimeBounds() const { return fromTime() != 0 && toTime() != openEventEnd; }

    template <class T>
    const T* as() const
    {
        return const_cast<EventProtocol*>(this)->as<T>();
    }
    template <class T>
    T* as()
    {
        auto* stored = std::get_if<Stored<T>>(&kind_);
        if constexpr (outOfLine<T>)
            return stored ? &stored->get() : nullptr;
        else
            return stored;
    }

private:
    Kind kind_;
};

// Equality of the kinds that have one: trips and speedings by start and end time, fuel
// events by `timeDiff`, ignition intervals by sensor, start and end. Other members (formats,
// addresses, names, values) take no part.
bool operator==(const HistoryModel::Trip& a, const HistoryModel::Trip& b);
bool operator==(const HistoryModel::Speeding& a, const HistoryModel::Speeding& b);
bool operator==(const HistoryModel::Lls& a, const HistoryModel::Lls& b);
bool operator==(const HistoryModel::Ignition& a, const HistoryModel::Ignition& b);

// The order of ignition intervals as the screens know it: <, <= and >= compare the starts,
// > compares the ends, so a > b is not b < a. That is no strict weak order: never sort with
// these; sorts in this subsystem use explicit keys.
bool operator<(const HistoryModel::Ignition& a, const HistoryModel::Ignition& b);
bool operator<=(const HistoryModel::Ignition& a, const HistoryModel::Ignition& b);
bool operator>=(const HistoryModel::Ignition& a, const HistoryModel::Ignition& b);
bool operator>(const HistoryModel::Ignition& a, const HistoryModel::Ignition& b);

// The five event lists of a record as events, each in its order.
template <class T>
std::vector<EventProtocol> events(const std::optional<std::vector<T>>& list)
{
    std::vector<EventProtocol> result;
    if (list) {
        result.reserve(list->size());
        for (const auto& element : *list)
            result.emplace_back(element);
    }
    return result;
}

} // namespace fleet

template <>
struct std::hash<fleet::HistoryModel::Trip> {
    std::size_t operator()(const fleet::HistoryModel::Trip& trip) const noexcept;
};
template <>
struct std::hash<fleet::HistoryModel::Speeding> {
    std::size_t operator()(const fleet::HistoryModel::Speeding& speeding) const noexcept;
};
template <>
struct std::hash<fleet::HistoryModel::Lls> {
    std::size_t operator()(const fleet::HistoryModel::Lls& lls) const noexcept;
};
