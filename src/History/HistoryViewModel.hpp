#pragma once

#include "EventProtocol.hpp"
#include "HistoryContext.hpp"
#include "HistoryTransferModel.hpp"
#include "Models/Geofence.hpp"
#include "Platform/IconFontCode.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class Localization;

// The kind of a history row.
enum class EventType {
    parking,
    total,
    noData,
    trip,
    fuelFilling,
    fuelTheft,
    speeding,
    fuelExpense,
    ignition,
    notification
};
// "PARKING", "TOTAL", "NO_DATA", "TRIP", "FUEL_FILLING", "FUEL_THEFT", "SPEEDING",
// "FUEL_EXPENSE", "IGNITION", "NOTIFICATION"; exactly these texts read back.
std::string_view rawValue(EventType type);
std::optional<EventType> eventType(std::string_view rawValue);
// The kind of the row that shows an event; none for an event without a row (a counter). A
// row and its event are found again by id and kind together: a speeding may start in the
// same second as its trip.
std::optional<EventType> rowType(const EventProtocol& event);

// What a view draws as an icon: a glyph of the icon font in the theme colour, or a named
// image, optionally with a text (a speed limit) drawn over its centre.
struct RowIcon {
    std::optional<IconFontCode> glyph;
    double pointSize = 20;
    std::string imageName;
    std::optional<std::string> overlayText;
    // A palette name, "white", or "theme" for the configured theme colour.
    std::string overlayColor;

    static RowIcon ofGlyph(IconFontCode code, double size = 20) { return {code, size, {}, std::nullopt, {}}; }
    static RowIcon ofImage(std::string name) { return {std::nullopt, 20, std::move(name), std::nullopt, {}}; }
    friend bool operator==(const RowIcon&, const RowIcon&) = default;
};

// One value of a row shown side by side with the others.
struct TitleEntry {
    std::optional<RowIcon> icon;
    std::string title;
    std::optional<std::string> subtitle;
    // A palette name, or "clear".
    std::string bgColor = "clear";
    // Absent: the icon is square.
    std::optional<double> iconWidth;
    friend bool operator==(const TitleEntry&, const TitleEntry&) = default;
};

// One row of a history day. Equal by `id` and `type` alone.
struct EventViewModel {
    enum class CollapseState {
        none = 0,
        on = 1,
        off = 2
    };

    std::uint64_t id = 0;
    std::optional<std::uint64_t> sensorId;
    EventType type = EventType::noData;
    std::optional<std::vector<TitleEntry>> titles;
    // Text runs: a place's address or geofence names, a sensor's name, a message type.
    std::optional<std::vector<TitleRun>> subtitle;
    std::optional<std::string> leftDetailTitle;
    std::optional<std::string> leftDetailSubtitle;
    std::optional<std::string> collapsableText;
    std::optional<RowIcon> normalIcon;
    std::optional<std::string> iconColor;
    std::optional<RowIcon> selectedIcon;
    CollapseState collapseState = CollapseState::none;
    std::vector<EventViewModel> childs;
    bool isSelectable = true;

    // "light_orange_1" for notifications, "light_green_1" for trips, "theme" for the total
    // row, "white" for every other row.
    std::string backgroundColor() const;
    bool hasSpeedingChild() const;

    friend bool operator==(const EventViewModel& a, const EventViewModel& b)
    {
        return a.id == b.id && a.type == b.type;
    }
};

std::optional<EventViewModel::CollapseState> collapseState(std::int64_t rawValue);

// What the rows read besides the events: the session's time values and unit system, the
// device's clock style, the app language and which images the app has.
struct HistoryRowSettings {
    // `texts` outlives the settings: the words, numbers and dates are in its language.
    explicit HistoryRowSettings(const Localization& texts) : texts(texts) {}

    const Localization& texts;
    HistoryContext context;
    bool uses12HourClock = false;
    std::function<bool(std::string_view)> hasImage;

    bool imperial() const;
};

// One history day as the screens show it: the total row and the event rows. Equal and
// ordered by `id`, the day's start.
struct HistoryViewModel {
    std::uint64_t id = 0;
    std::optional<EventViewModel> totalEventViewModel;
    std::optional<std::vector<EventViewModel>> eventViewModels;

    HistoryViewModel() = default;
    // The total row only when some event is not a notification.
    HistoryViewModel(const HistoryTransferModel& day, MeasureUnitsType measureUnits,
                     const HistoryRowSettings& settings);

    // The total row, then each row followed by its children when it is unfolded (one level).
    std::vector<EventViewModel> visibleEventViewModels() const;

    static std::vector<EventViewModel> makeEventViewModels(const std::vector<EventProtocol>& events,
                                                           MeasureUnitsType measureUnits, double dayStart,
                                                           const HistoryRowSettings& settings);
    static EventViewModel makeTotalEventViewModel(const TotalEvent& totalEvent, double dayStart,
                                                  const HistoryRowSettings& settings);
    // The row of one event; none for kinds without a row (counters, summaries).
    static std::optional<EventViewModel> eventRow(const EventProtocol& event, bool showsTime,
                                                  const HistoryRowSettings& settings);
    // The fuel-consumption child of a trip; none under half a unit.
    static std::optional<EventViewModel> consumptionRow(double consumption, double distance,
                                                        const HistoryRowSettings& settings);
    // The speeding that a row's child stands for, searched in the trips that get children
    // (every trip that is not a parking), so that every child shown can be found.
    static std::optional<HistoryModel::Speeding> speedingOfChild(const std::vector<EventProtocol>& events,
                                                                 std::uint64_t speedingId);

    friend bool operator==(const HistoryViewModel& a, const HistoryViewModel& b) { return a.id == b.id; }
    friend auto operator<=>(const HistoryViewModel& a, const HistoryViewModel& b) { return a.id <=> b.id; }
};

// The amount of a fuel event: the server's filled text, or the drained amount in the app
// language followed by "gal" or "lt".
std::string fuelAmountText(const HistoryModel::Lls& lls, bool inGallons, const Localization& texts);
// A place as a subtitle: "NO_DATA" without coordinates, the address text, or the geofences'
// names; none when there is nothing to show.
std::optional<std::vector<TitleRun>> addressSubtitle(const std::optional<HistoryModel::Address>& address,
                                                     bool hasCoordinates, const Localization& texts);

} // namespace fleet
