#include "Geofences/GeofenceRows.hpp"

#include "Geofences/GeofenceListActions.hpp"
#include "Models/ZoneVisibility.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"

#include <algorithm>
#include <numeric>

namespace fleet {

bool isComplete(const Geofence& geofence)
{
    return geofence.area && geofence.perimeter && usableBoundary(geofence);
}

bool geofenceNameOrder(const Geofence& a, const Geofence& b)
{
    return storedNameOrder(a.name, a.id, b.name, b.id);
}

namespace {

bool entryOrder(const SortedGeofences::Entry& a, const SortedGeofences::Entry& b)
{
    if (int result = compareFoldedNames(a.sortKey, b.sortKey))
        return result < 0;
    return a.geofence.id < b.geofence.id;
}

} // namespace

SortedGeofences::Entry SortedGeofences::entry(Geofence geofence)
{
    Entry made{std::move(geofence), {}, {}};
    made.sortKey = foldName(made.geofence.name);
    made.searchKey = NameSearchTerm::folded(made.geofence.name);
    return made;
}

SortedGeofences::SortedGeofences(std::vector<Geofence> geofences)
{
    entries_.reserve(geofences.size());
    for (auto& geofence : geofences)
        entries_.push_back(entry(std::move(geofence)));
    std::stable_sort(entries_.begin(), entries_.end(), entryOrder);
}

std::vector<Geofence> SortedGeofences::geofences() const
{
    std::vector<Geofence> all;
    all.reserve(entries_.size());
    for (const auto& entry : entries_)
        all.push_back(entry.geofence);
    return all;
}

std::optional<std::size_t> SortedGeofences::indexOf(const Geofence& geofence) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].geofence == geofence)
            return i;
    return std::nullopt;
}

void SortedGeofences::upsert(Geofence geofence)
{
    remove(geofence);
    Entry made = entry(std::move(geofence));
    // After the last equal one, as a stable sort of the list with it appended would put it.
    auto place = std::upper_bound(entries_.begin(), entries_.end(), made, entryOrder);
    entries_.insert(place, std::move(made));
}

bool SortedGeofences::replace(const Geofence& geofence)
{
    auto index = indexOf(geofence);
    if (!index)
        return false;
    if (entries_[*index].geofence.name == geofence.name)
        entries_[*index].geofence = geofence;
    else
        upsert(geofence);
    return true;
}

bool SortedGeofences::remove(const Geofence& geofence)
{
    auto index = indexOf(geofence);
    if (!index)
        return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

std::vector<std::uint32_t> SortedGeofences::matching(const NameSearchTerm& term) const
{
    std::vector<std::uint32_t> positions;
    if (term.isEmpty()) {
        positions.resize(entries_.size());
        std::iota(positions.begin(), positions.end(), 0U);
        return positions;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (term.matchesFolded(entries_[i].searchKey))
            positions.push_back(static_cast<std::uint32_t>(i));
    return positions;
}

std::optional<std::size_t> ShownGeofences::indexOf(const Geofence& geofence) const
{
    for (std::size_t i = 0; i < shown.size(); ++i)
        if ((*all)[shown[i]] == geofence)
            return i;
    return std::nullopt;
}

VisibilityFlags visibilityFlags(const Json& zonesList)
{
    VisibilityFlags flags;
    const Json* entries = json::member(zonesList, "e");
    if (!entries || !entries->is_object())
        return flags;
    for (const auto& [key, value] : entries->items())
        if (auto flag = json::int64(value))
            flags.emplace(key, *flag);
    return flags;
}

std::string_view geofenceTypeIcon(GeofenceType type)
{
    switch (type) {
    case GeofenceType::line:
        return "ic_line";
    case GeofenceType::polygon:
        return "ic_poly";
    case GeofenceType::circle:
        return "ic_circle";
    }
    return "ic_poly";
}

GeofenceViewModel GeofenceViewModel::make(const Geofence& geofence, bool isVisible, const GeofenceImageAddress& address)
{
    GeofenceViewModel model{geofence, std::nullopt, geofenceTypeIcon(geofence.type), isVisible};
    if (address)
        if (auto path = address(geofence); path && !path->empty())
            model.iconPath = std::move(path);
    return model;
}

GeofenceRows::GeofenceRows(ShownGeofences shown, std::shared_ptr<const VisibilityFlags> flags,
                           GeofenceImageAddress address)
    : shown_(std::move(shown)), flags_(flags ? std::move(flags) : std::make_shared<const VisibilityFlags>()),
      address_(std::move(address))
{
}

bool GeofenceRows::isVisible(std::size_t row) const
{
    const Geofence& geofence = shown_[row];
    auto found = flags_->find(zoneVisibility::key(geofence.resourceId, geofence.id));
    return found != flags_->end() && zoneVisibility::isShownAlone(found->second);
}

GeofenceViewModel GeofenceRows::viewModel(std::size_t row) const
{
    return GeofenceViewModel::make(shown_[row], isVisible(row), address_);
}

namespace {

std::string measurementText(double value, std::string_view unit, const Localization& texts)
{
    // The number of decimals follows the value before rounding: 999.9996 shows as 1000.000.
    return localizedFixed(value, value >= 1000 ? 0 : 3, texts.languageCode()) + " " + std::string(unit);
}

} // namespace

GeofenceMeasurementTexts geofenceMeasurementTexts(const Geofence& geofence, std::optional<MeasureUnitsType> measure,
                                                  const Localization& texts)
{
    const bool imperial = measure == MeasureUnitsType::us || measure == MeasureUnitsType::ip;
    static constexpr std::string_view squared = "\u00B2";
    GeofenceMeasurementTexts made;
    const double area = geofence.area.value_or(0);
    if (!imperial)
        made.area = measurementText(area / 10000, texts.text("HECTARE"), texts);
    else if (area > 25000)
        made.area = measurementText(area / 27878400, texts.text("mi") + std::string(squared), texts);
    else
        made.area = measurementText(area, texts.text("FT") + std::string(squared), texts);
    const double perimeter = geofence.perimeter.value_or(0);
    if (!imperial)
        made.perimeter = perimeter > 1000 ? measurementText(perimeter / 1000, texts.text("km"), texts)
                                          : measurementText(perimeter, texts.text("M"), texts);
    else
        made.perimeter = perimeter > 5000 ? measurementText(perimeter / 5280, texts.text("mi"), texts)
                                          : measurementText(perimeter, texts.text("FT"), texts);
    return made;
}

} // namespace fleet
