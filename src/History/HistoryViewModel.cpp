#include "HistoryViewModel.hpp"

#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"

#include <array>
#include <map>

#include <fmt/format.h>

namespace fleet {

namespace {

using HistoryTrip = HistoryModel::Trip;

constexpr std::array<std::string_view, 10> eventTypeNames{"PARKING",      "TOTAL",       "NO_DATA",  "TRIP",
                                                          "FUEL_FILLING", "FUEL_THEFT",  "SPEEDING", "FUEL_EXPENSE",
                                                          "IGNITION",     "NOTIFICATION"};

// The white space that reading words from a stream skips in the classic locale; a row
// splits its texts this way many times per day, so without building a stream each time.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string_view> pieces(std::string_view text)
{
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        if (at == text.size())
            return found;
        const std::size_t start = at;
        while (at < text.size() && !isBlank(text[at]))
            ++at;
        found.push_back(text.substr(start, at - start));
    }
}

std::string firstPiece(std::string_view text)
{
    const auto found = pieces(text);
    return found.empty() ? std::string() : std::string(found.front());
}

std::vector<TitleRun> plainText(std::string text)
{
    return {TitleRun{std::nullopt, std::move(text), std::nullopt}};
}

// The texts of one day's rows in the app language: one clock formatter, and every number,
// duration and localised word made once however many rows show it.
class RowTexts {
public:
    explicit RowTexts(const HistoryRowSettings& settings)
        : settings(settings), clock_(settings.uses12HourClock ? "hh:mm a" : "HH:mm", settings.texts.languageCode())
    {
    }
    std::string clock(double unixTime) { return clock_.string(settings.context.localTime(unixTime)); }
    const std::string& integer(std::int64_t value)
    {
        auto found = integers_.find(value);
        if (found == integers_.end())
            found = integers_.emplace(value, localizedString(value, settings.texts.languageCode())).first;
        return found->second;
    }
    const std::string& number(const std::string& serverNumber)
    {
        auto found = numbers_.find(serverNumber);
        if (found == numbers_.end())
            found = numbers_.emplace(serverNumber, localizedNumber(serverNumber, settings.texts.languageCode())).first;
        return found->second;
    }
    const std::string& word(const std::string& key)
    {
        auto found = words_.find(key);
        if (found == words_.end())
            found = words_.emplace(key, settings.texts.text(key)).first;
        return found->second;
    }
    std::string duration(double seconds) { return durationString(seconds, {word("h"), word("min"), word("s")}); }

    const HistoryRowSettings& settings;

private:
    DateFormatter clock_;
    std::map<std::int64_t, std::string> integers_;
    std::map<std::string, std::string> numbers_;
    std::map<std::string, std::string> words_;
};

TitleEntry glyphEntry(IconFontCode code, std::string title)
{
    TitleEntry entry;
    entry.icon = RowIcon::ofGlyph(code);
    entry.title = std::move(title);
    return entry;
}

TitleEntry imageEntry(std::string image, std::string title)
{
    TitleEntry entry;
    entry.icon = RowIcon::ofImage(std::move(image));
    entry.title = std::move(title);
    return entry;
}

struct TimeText {
    std::string clock;
    std::optional<std::string> marker;
};

// The start in server local time on the device's clock: the clock part and the day period,
// whose pieces are joined ("p. m." gives "p.m.").
TimeText timeText(double unixTime, RowTexts& texts)
{
    const auto text = texts.clock(unixTime);
    const auto parts = pieces(text);
    TimeText result;
    if (!parts.empty())
        result.clock = std::string(parts.front());
    if (parts.size() >= 2) {
        std::string marker;
        for (std::size_t i = 1; i < parts.size(); ++i)
            marker += parts[i];
        result.marker = std::move(marker);
    }
    return result;
}

// A decimal text written by the app with its digits kept ("10.0" stays "10.0"), only the
// separator in the app language's form.
std::string withLanguageSeparator(std::string text, std::string_view languageCode)
{
    const auto sample = localizedNumber("0.5", languageCode);
    if (sample.size() >= 3 && sample.front() == '0' && sample.back() == '5')
        if (auto dot = text.find('.'); dot != std::string::npos)
            text.replace(dot, 1, sample.substr(1, sample.size() - 2));
    return text;
}

bool hasCoordinates(const HistoryModel::TimeAndCoordinate& point)
{
    return point.x != 0 && point.y != 0;
}

std::string speedUnit(RowTexts& texts)
{
    return texts.word(texts.settings.imperial() ? "MPH" : "KMH");
}

void tripRow(const HistoryTrip& trip, EventViewModel& row, RowTexts& texts)
{
    const auto& settings = texts.settings;
    auto& titles = *row.titles;
    if (trip.to.t != openEventEnd && trip.from.t != 0 && trip.isShowDuration)
        titles.push_back(glyphEntry(IconFontCode::duration, texts.duration(trip.to.t - trip.from.t)));
    if (trip.state == TripState::trip) {
        titles.push_back(glyphEntry(IconFontCode::path, texts.number(firstPiece(trip.format.distance)) +
                                                            texts.word(settings.imperial() ? "MP" : "km")));
        titles.push_back(glyphEntry(IconFontCode::maxSpeed, texts.integer(trip.max_speed) + speedUnit(texts)));
        row.normalIcon = RowIcon::ofImage("speed_normal");
        row.selectedIcon = RowIcon::ofImage("speed_active");
        return;
    }
    row.subtitle = addressSubtitle(trip.from.address, hasCoordinates(trip.from), settings.texts);
    row.normalIcon = RowIcon::ofImage("parking_normal");
    row.selectedIcon = RowIcon::ofImage("parking_active");
    if (trip.ignition)
        titles.push_back(glyphEntry(IconFontCode::ignitionSmall, texts.duration(trip.ignition->hours)));
    row.isSelectable = hasCoordinates(trip.from);
}

RowIcon limitIcon(std::string image, const std::string& limit, std::string color)
{
    RowIcon icon = RowIcon::ofImage(std::move(image));
    icon.overlayText = limit;
    icon.overlayColor = std::move(color);
    return icon;
}

} // namespace

std::string_view rawValue(EventType type)
{
    return eventTypeNames[static_cast<std::size_t>(type)];
}

std::optional<EventType> eventType(std::string_view raw)
{
    for (std::size_t i = 0; i < eventTypeNames.size(); ++i)
        if (eventTypeNames[i] == raw)
            return static_cast<EventType>(i);
    return std::nullopt;
}

std::optional<EventType> rowType(const EventProtocol& event)
{
    if (const auto* trip = event.as<HistoryTrip>())
        return trip->state == TripState::trip ? EventType::trip : EventType::parking;
    if (const auto* lls = event.as<HistoryModel::Lls>())
        return lls->filled > 0 ? EventType::fuelFilling : EventType::fuelTheft;
    if (event.as<HistoryModel::Speeding>())
        return EventType::speeding;
    if (event.as<HistoryModel::Ignition>())
        return EventType::ignition;
    if (event.as<HistoryModel::NotificationEvent>())
        return EventType::notification;
    if (event.as<TotalEvent>())
        return EventType::total;
    return std::nullopt;
}

std::optional<EventViewModel::CollapseState> collapseState(std::int64_t raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<EventViewModel::CollapseState>(raw);
}

std::string EventViewModel::backgroundColor() const
{
    switch (type) {
    case EventType::notification:
        return "light_orange_1";
    case EventType::trip:
        return "light_green_1";
    case EventType::total:
        return "theme";
    default:
        return "white";
    }
}

bool EventViewModel::hasSpeedingChild() const
{
    for (const auto& child : childs)
        if (child.type == EventType::speeding)
            return true;
    return false;
}

bool HistoryRowSettings::imperial() const
{
    return context.measureUnits == MeasureUnitsType::us || context.measureUnits == MeasureUnitsType::ip;
}

std::string fuelAmountText(const HistoryModel::Lls& lls, bool inGallons, const Localization& texts)
{
    if (lls.filled > 0)
        return lls.format.filled;
    return localizedNumber(firstPiece(lls.format.theft), texts.languageCode()) + texts.text(inGallons ? "gal" : "lt");
}

std::optional<std::vector<TitleRun>> addressSubtitle(const std::optional<HistoryModel::Address>& address,
                                                     bool withCoordinates, const Localization& texts)
{
    if (!withCoordinates)
        return plainText(texts.text("NO_DATA"));
    if (!address)
        return std::nullopt;
    if (address->address)
        return plainText(*address->address);
    if (!address->geofences)
        return std::nullopt;
    return Geofence::attributedNames(*address->geofences);
}

namespace {

std::optional<EventViewModel> makeRow(const EventProtocol& event, bool showsTime, RowTexts& texts)
{
    const auto& settings = texts.settings;
    const double t = event.fromTime();
    const auto time = timeText(t, texts);
    const auto type = rowType(event);
    if (!type || *type == EventType::total)
        return std::nullopt;
    EventViewModel row;
    row.id = eventIdOfTime(t);
    row.type = *type;
    row.titles = std::vector<TitleEntry>{};
    if (showsTime) {
        row.leftDetailTitle = time.clock;
        row.leftDetailSubtitle = time.marker;
    }
    auto& titles = *row.titles;
    if (const auto* trip = event.as<HistoryTrip>()) {
        tripRow(*trip, row, texts);
    } else if (const auto* lls = event.as<HistoryModel::Lls>()) {
        const bool gallons = settings.context.measureUnits.value_or(MeasureUnitsType::si) != MeasureUnitsType::si;
        titles.push_back(glyphEntry(IconFontCode::fuel, lls->filled > 0 ? lls->format.filled
                                                                        : texts.number(firstPiece(lls->format.theft)) +
                                                                              texts.word(gallons ? "gal" : "lt")));
        row.subtitle = addressSubtitle(lls->from.address, hasCoordinates(lls->from), settings.texts);
        row.isSelectable = hasCoordinates(lls->from);
        row.sensorId = event.eventId();
        const bool filling = lls->filled > 0;
        row.normalIcon = RowIcon::ofImage(filling ? "fuel filling_normal" : "fuel theft _normal");
        row.selectedIcon = RowIcon::ofImage(filling ? "fuel filling_active" : "fuel theft_active");
    } else if (const auto* speeding = event.as<HistoryModel::Speeding>()) {
        if (!showsTime)
            titles.push_back(glyphEntry(IconFontCode::start, time.clock + " " + time.marker.value_or("")));
        titles.push_back(glyphEntry(IconFontCode::speed, texts.integer(speeding->max_speed) + speedUnit(texts)));
        TitleEntry excess;
        excess.title = "+ " + texts.integer(speeding->max_speed - speeding->limit) + speedUnit(texts) + " ";
        excess.bgColor = "light_red_1";
        titles.push_back(excess);
        row.normalIcon = limitIcon("ic_90_normal", texts.integer(speeding->limit), "dark_gray_5");
        row.selectedIcon = limitIcon("ic_90_active", texts.integer(speeding->limit), "white");
    } else if (const auto* ignition = event.as<HistoryModel::Ignition>()) {
        if (ignition->to.t != openEventEnd && ignition->from.t != 0)
            titles.push_back(glyphEntry(IconFontCode::duration, texts.duration(ignition->to.t - ignition->from.t)));
        row.normalIcon = RowIcon::ofImage("ignition_normal");
        row.selectedIcon = RowIcon::ofImage("ic_ignition_active");
        row.subtitle = plainText(ignition->name.value_or(""));
        row.isSelectable = hasCoordinates(ignition->from);
    } else if (const auto* notification = event.as<HistoryModel::NotificationEvent>()) {
        row.iconColor = "orange_1";
        using Form = HistoryModel::NotificationEvent::ImageForm;
        row.normalIcon = RowIcon::ofImage(notification->iconName(Form::normal, settings.hasImage));
        row.selectedIcon = RowIcon::ofImage(notification->iconName(Form::active, settings.hasImage));
        if (notification->text && !notification->text->empty()) {
            row.subtitle = plainText("");
            row.collapsableText = notification->text;
        } else {
            row.subtitle = plainText(texts.word(notification->messageType.value_or("")));
        }
        row.isSelectable =
            notification->longitude && *notification->longitude != 0 && notification->latitude.value_or(0) != 0;
        row.collapseState = EventViewModel::CollapseState::off;
    } else {
        return std::nullopt;
    }
    return row;
}

std::optional<EventViewModel> makeConsumptionRow(double consumption, double distance, RowTexts& texts)
{
    const auto& settings = texts.settings;
    if (!(consumption >= 0.5))
        return std::nullopt;
    const bool imperial = settings.imperial();
    const double rate = imperial ? distance / consumption : 100 / (distance / consumption);
    EventViewModel row;
    row.id = 0;
    row.type = EventType::fuelExpense;
    const bool gallons = settings.context.measureUnits.value_or(MeasureUnitsType::si) != MeasureUnitsType::si;
    TitleEntry amount =
        glyphEntry(IconFontCode::fuel, fmt::format("{:.1f}", consumption) + texts.word(gallons ? "gal" : "lt"));
    TitleEntry rateEntry;
    rateEntry.icon = RowIcon::ofGlyph(imperial ? IconFontCode::mpg : IconFontCode::ltOnHundreedKM, 30);
    rateEntry.title = fmt::format("{:.1f}", rate);
    rateEntry.iconWidth = 30;
    row.titles = std::vector<TitleEntry>{amount, rateEntry};
    row.normalIcon = RowIcon::ofImage("fuel consumption_normal");
    row.isSelectable = false;
    return row;
}

} // namespace

std::optional<EventViewModel> HistoryViewModel::eventRow(const EventProtocol& event, bool showsTime,
                                                         const HistoryRowSettings& settings)
{
    RowTexts texts(settings);
    return makeRow(event, showsTime, texts);
}

std::optional<EventViewModel> HistoryViewModel::consumptionRow(double consumption, double distance,
                                                               const HistoryRowSettings& settings)
{
    RowTexts texts(settings);
    return makeConsumptionRow(consumption, distance, texts);
}

std::vector<EventViewModel> HistoryViewModel::makeEventViewModels(const std::vector<EventProtocol>& events,
                                                                  MeasureUnitsType measureUnits, double dayStart,
                                                                  const HistoryRowSettings& settings)
{
    std::vector<EventViewModel> rows;
    rows.reserve(events.size());
    RowTexts texts(settings);
    const double first = events.empty() ? 0 : events.front().fromTime();
    const bool firstStartsOnDay = settings.context.isSameLocalDay(first, dayStart);
    const bool metric = measureUnits == MeasureUnitsType::si || measureUnits == MeasureUnitsType::siGal;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const auto& event = events[index];
        bool showsTime = true;
        if (index == 0) {
            showsTime = firstStartsOnDay && event.hasTimeBounds();
        } else if (index + 1 == events.size()) {
            if (const auto* ignition = event.as<HistoryModel::Ignition>())
                showsTime = ignition->to.t - ignition->from.t < 172800;
            else
                showsTime = event.hasTimeBounds();
        }
        const auto* trip = event.as<HistoryTrip>();
        if (!trip || trip->state == TripState::parking) {
            if (auto row = makeRow(event, showsTime, texts))
                rows.push_back(std::move(*row));
            continue;
        }
        std::vector<EventViewModel> childs;
        if (trip->consumption)
            if (auto child = makeConsumptionRow(
                    *trip->consumption, static_cast<double>(trip->distance) / (metric ? 1000.0 : 5280.0), texts))
                childs.push_back(std::move(*child));
        if (trip->speedings)
            for (const auto& speeding : *trip->speedings)
                if (auto child = makeRow(EventProtocol(speeding), false, texts))
                    childs.push_back(std::move(*child));
        if (auto row = makeRow(event, showsTime, texts)) {
            row->collapseState =
                childs.empty() ? EventViewModel::CollapseState::none : EventViewModel::CollapseState::off;
            row->childs = std::move(childs);
            rows.push_back(std::move(*row));
        }
    }
    return rows;
}

EventViewModel HistoryViewModel::makeTotalEventViewModel(const TotalEvent& totalEvent, double dayStart,
                                                         const HistoryRowSettings& settings)
{
    const auto date = dateString(settings.context.localTime(dayStart), "dd MMM", settings.texts.languageCode());
    const auto label = pieces(date);
    EventViewModel row;
    row.id = eventIdOfTime(dayStart);
    row.type = EventType::total;
    // The date formatter already writes the language's digits; they are kept as written
    // ("05", not "5").
    row.leftDetailTitle = label.empty() ? std::string() : std::string(label.front());
    row.leftDetailSubtitle = label.empty() ? std::string() : std::string(label.back());
    std::vector<TitleEntry> titles;
    if (totalEvent.state == TotalEvent::State::ignition) {
        for (const auto& [duration, name] : totalEvent.totalIgnitionsDurations) {
            TitleEntry entry = imageEntry("total_ignition", durationString(duration, settings.texts));
            entry.subtitle = name;
            titles.push_back(std::move(entry));
        }
    } else {
        const double distance = totalEvent.totalTripDistance;
        const auto distanceText = distance > 10 ? fmt::format("{:.0f}", distance) : fmt::format("{:.1f}", distance);
        titles.push_back(imageEntry("speed_total", durationString(totalEvent.totalTripDuration, settings.texts)));
        titles.push_back(imageEntry("track_total", withLanguageSeparator(distanceText, settings.texts.languageCode()) +
                                                       settings.texts.text(settings.imperial() ? "MP" : "km")));
        titles.push_back(imageEntry("parking_total", durationString(totalEvent.totalParkingDuration, settings.texts)));
        row.normalIcon = RowIcon::ofImage("speed_total");
    }
    row.titles = std::move(titles);
    return row;
}

HistoryViewModel::HistoryViewModel(const HistoryTransferModel& day, MeasureUnitsType measureUnits,
                                   const HistoryRowSettings& settings)
    : id(eventIdOfTime(day.fromTime))
{
    static const std::vector<EventProtocol> none;
    const auto& events = day.events ? *day.events : none;
    eventViewModels = makeEventViewModels(events, measureUnits, day.fromTime, settings);
    for (const auto& event : events)
        if (!event.as<HistoryModel::NotificationEvent>()) {
            totalEventViewModel = makeTotalEventViewModel(day.totalEvent, day.fromTime, settings);
            break;
        }
}

std::vector<EventViewModel> HistoryViewModel::visibleEventViewModels() const
{
    std::size_t count = totalEventViewModel ? 1 : 0;
    if (eventViewModels)
        for (const auto& row : *eventViewModels)
            count += 1 + (row.collapseState == EventViewModel::CollapseState::on ? row.childs.size() : 0);
    std::vector<EventViewModel> rows;
    rows.reserve(count);
    if (totalEventViewModel)
        rows.push_back(*totalEventViewModel);
    if (eventViewModels)
        for (const auto& row : *eventViewModels) {
            rows.push_back(row);
            if (row.collapseState == EventViewModel::CollapseState::on)
                rows.insert(rows.end(), row.childs.begin(), row.childs.end());
        }
    return rows;
}

std::optional<HistoryModel::Speeding> HistoryViewModel::speedingOfChild(const std::vector<EventProtocol>& events,
                                                                        std::uint64_t speedingId)
{
    for (const auto& event : events) {
        const auto* trip = event.as<HistoryTrip>();
        if (!trip || trip->state == TripState::parking || !trip->speedings)
            continue;
        for (const auto& speeding : *trip->speedings)
            if (eventIdOfTime(speeding.from.t) == speedingId)
                return speeding;
    }
    return std::nullopt;
}

} // namespace fleet
