#include "EventProtocol.hpp"

#include "Base/RawValue.hpp"
#include "Models/UnitNotification.hpp"

#include <cmath>

namespace fleet {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

using Model = HistoryModel;

template <class T>
T& inPlace(T& kind)
{
    return kind;
}
template <class T>
T& inPlace(OutOfLine<T>& kind)
{
    return kind.get();
}
template <class T>
const T& inPlace(const OutOfLine<T>& kind)
{
    return kind.get();
}

// Visits the event's own value, wherever it is kept.
template <class Kind, class F>
decltype(auto) visitEvent(Kind& kind, F&& f)
{
    return std::visit([&](auto& stored) -> decltype(auto) { return f(inPlace(stored)); }, kind);
}

Model::TimeAndCoordinate notificationPoint(const Model::NotificationEvent& event)
{
    return {event.timeInterval, event.longitude.value_or(0), event.latitude.value_or(0), std::nullopt};
}

void setNotificationPoint(Model::NotificationEvent& event, const Model::TimeAndCoordinate& point)
{
    event.timeInterval = point.t;
    event.longitude = point.x;
    event.latitude = point.y;
}

std::size_t combine(std::size_t seed, double value)
{
    return seed ^ (std::hash<double>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

std::uint64_t eventIdOfTime(double time)
{
    if (!(time > 0))
        return 0;
    if (time >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(time);
}

std::uint64_t EventProtocol::eventId() const
{
    return visitEvent(kind_, Overloaded{
                                 [](const Model::Lls& e) { return eventIdOfTime(e.timeDiff); },
                                 [](const Model::NotificationEvent& e) { return eventIdOfTime(e.timeInterval); },
                                 [](const TotalEvent& e) { return e.id; },
                                 [](const auto& e) { return eventIdOfTime(e.from.t); },
                             });
}

Model::TimeAndCoordinate EventProtocol::from() const
{
    return visitEvent(kind_, Overloaded{
                                 [](const Model::NotificationEvent& e) { return notificationPoint(e); },
                                 [](const auto& e) { return e.from; },
                             });
}

Model::TimeAndCoordinate EventProtocol::to() const
{
    return visitEvent(kind_, Overloaded{
                                 [](const Model::NotificationEvent& e) { return notificationPoint(e); },
                                 [](const auto& e) { return e.to; },
                             });
}

void EventProtocol::setFrom(const Model::TimeAndCoordinate& point)
{
    visitEvent(kind_, Overloaded{
                          [&](Model::NotificationEvent& e) { setNotificationPoint(e, point); },
                          [&](auto& e) { e.from = point; },
                      });
}

void EventProtocol::setTo(const Model::TimeAndCoordinate& point)
{
    visitEvent(kind_, Overloaded{
                          [&](Model::NotificationEvent& e) { setNotificationPoint(e, point); },
                          [&](auto& e) { e.to = point; },
                      });
}

double EventProtocol::fromTime() const
{
    return visitEvent(kind_, Overloaded{
                                 [](const Model::Lls& e) { return e.timeDiff; },
                                 [](const Model::NotificationEvent& e) { return e.timeInterval; },
                                 [](const auto& e) { return e.from.t; },
                             });
}

double EventProtocol::toTime() const
{
    return visitEvent(kind_, Overloaded{
                                 [](const Model::Lls& e) { return e.timeDiff; },
                                 [](const Model::NotificationEvent& e) { return e.timeInterval; },
                                 [](const auto& e) { return e.to.t; },
                             });
}

double EventProtocol::pointLatitude() const
{
    return visitEvent(kind_, Overloaded{
                                 [](const Model::Lls& e) { return e.latDiff.value_or(0); },
                                 [](const Model::NotificationEvent& e) { return e.latitude.value_or(0); },
                                 [](const auto& e) { return e.from.y; },
                             });
}

double EventProtocol::pointLongitude() const
{
    return visitEvent(kind_, Overloaded{
                                 [](const Model::Lls& e) { return e.lonDiff.value_or(0); },
                                 [](const Model::NotificationEvent& e) { return e.longitude.value_or(0); },
                                 [](const auto& e) { return e.from.x; },
                             });
}

bool operator==(const Model::Trip& a, const Model::Trip& b)
{
    return a.from.t == b.from.t && a.to.t == b.to.t;
}

bool operator==(const Model::Speeding& a, const Model::Speeding& b)
{
    return a.from.t == b.from.t && a.to.t == b.to.t;
}

bool operator==(const Model::Lls& a, const Model::Lls& b)
{
    return a.timeDiff == b.timeDiff;
}

bool operator==(const Model::Ignition& a, const Model::Ignition& b)
{
    return a.sensorId == b.sensorId && a.from.t == b.from.t && a.to.t == b.to.t;
}

bool operator<(const Model::Ignition& a, const Model::Ignition& b)
{
    return a.from.t < b.from.t;
}

bool operator<=(const Model::Ignition& a, const Model::Ignition& b)
{
    return a.from.t <= b.from.t;
}

bool operator>=(const Model::Ignition& a, const Model::Ignition& b)
{
    return a.from.t >= b.from.t;
}

bool operator>(const Model::Ignition& a, const Model::Ignition& b)
{
    return a.to.t > b.to.t;
}

std::optional<Model::NotificationEvent> Model::NotificationEvent::fromMessage(const Json& message)
{
    const auto time = json::read(message, "t", json::number);
    const Json* parameters = json::member(message, "p");
    if (!time || !parameters || !parameters->is_object())
        return std::nullopt;
    auto trigger = json::read(*parameters, "avl_trigger_type", json::text);
    if (!trigger)
        return std::nullopt;
    NotificationEvent event;
    event.timeInterval = *time;
    event.avlTriggerTypeString = std::move(*trigger);
    event.text = json::read(message, "et", json::text);
    event.registrationTime = json::read(message, "rt", json::int64);
    event.mask = json::read(message, "mask", json::int64);
    event.messageType = json::read(message, "tp", json::text);
    event.longitude = json::read(message, "x", json::number);
    event.latitude = json::read(message, "y", json::number);
    return event;
}

namespace {

std::string_view imageStem(std::string_view trigger)
{
    using Type = UnitNotification::ControlType;
    const auto type = fromRawValue<Type>(trigger);
    if (!type)
        return "default";
    switch (*type) {
    case Type::unknown:
    case Type::speeding_gis:
        return "default";
    case Type::idling:
        return "downtime";
    default:
        return rawValue(*type);
    }
}

std::string imageName(std::string_view stem, Model::NotificationEvent::ImageForm form)
{
    switch (form) {
    case Model::NotificationEvent::ImageForm::normal:
        return std::string(stem) + "_normal_notification";
    case Model::NotificationEvent::ImageForm::active:
        return std::string(stem) + "_active_notification";
    case Model::NotificationEvent::ImageForm::pin:
        break;
    }
    return "pin_" + std::string(stem) + "_notification";
}

} // namespace

std::string Model::NotificationEvent::iconName(ImageForm form,
                                               const std::function<bool(std::string_view)>& hasImage) const
{
    auto name = imageName(imageStem(avlTriggerTypeString), form);
    if (hasImage && !hasImage(name))
        return imageName("default", form);
    return name;
}

} // namespace fleet

std::size_t std::hash<fleet::HistoryModel::Trip>::operator()(const fleet::HistoryModel::Trip& trip) const noexcept
{
    return fleet::combine(fleet::combine(0, trip.from.t), trip.to.t);
}

std::size_t
std::hash<fleet::HistoryModel::Speeding>::operator()(const fleet::HistoryModel::Speeding& speeding) const noexcept
{
    return fleet::combine(fleet::combine(0, speeding.from.t), speeding.to.t);
}

std::size_t std::hash<fleet::HistoryModel::Lls>::operator()(const fleet::HistoryModel::Lls& lls) const noexcept
{
    return fleet::combine(0, lls.timeDiff);
}
