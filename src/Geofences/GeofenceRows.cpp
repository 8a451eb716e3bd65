/*
 * Keeps a list's geofences sorted by folded name and then id, searches them, and turns the shown
 * ones into rows and measurement texts. SortedGeofences holds three parallel vectors, the
 * geofences, their sort keys and their search keys, where one index means the same geofence in all
 * three. A search returns positions in that list; ShownGeofences carries such positions with a
 * shared pointer to the list, and GeofenceRows maps a row through them to build its view model.
 * Positions hold only for the list they were taken from, since an insertion or removal shifts
 * those behind it.
 */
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
    // A measured value of zero counts as given; only an absent one makes the geofence incomplete.
    return geofence.area && geofence.perimeter && usableBoundary(geofence);
}

bool geofenceNameOrder(const Geofence& a, const Geofence& b)
{
    return storedNameOrder(a.name, a.id, b.name, b.id);
}

SortedGeofences::SortedGeofences(std::vector<Geofence> geofences)
{
    std::vector<FoldedName> keys;
    keys.reserve(geofences.size());
    for (const auto& geofence : geofences)
        keys.push_back(foldName(geofence.name));
    // Only indices are sorted, as the comparison reads keys and geofences by their old positions:
    // names "b", "a" give the order 1, 0. Nothing may be moved out before the sort has ended.
    std::vector<std::uint32_t> order(geofences.size());
    std::iota(order.begin(), order.end(), 0U);
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        if (int result = compareFoldedNames(keys[a], keys[b]))
            return result < 0;
        return geofences[a].id < geofences[b].id;
    };
    // The store delivers its geofences in this order but for equal names of two resources: one
    // look costs a sort's last pass only.
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::stable_sort(order.begin(), order.end(), less);
    geofences_.reserve(order.size());
    sortKeys_.reserve(order.size());
    searchKeys_.reserve(order.size());
    for (auto index : order) {
        // The search key is made before the geofence is moved from, because it reads the name.
        searchKeys_.push_back(NameSearchTerm::folded(geofences[index].name));
        geofences_.push_back(std::move(geofences[index]));
        sortKeys_.push_back(std::move(keys[index]));
    }
}

std::optional<std::size_t> SortedGeofences::indexOf(const Geofence& geofence) const
{
    // A scan, not a binary search: the list is ordered by name, and the geofence passed in may
    // carry a newer name than the listed one.
    for (std::size_t i = 0; i < geofences_.size(); ++i)
        if (geofences_[i] == geofence)
            return i;
    return std::nullopt;
}

bool SortedGeofences::precedes(const FoldedName& key, std::int64_t id, std::size_t index) const
{
    if (int result = compareFoldedNames(key, sortKeys_[index]))
        return result < 0;
    return id < geofences_[index].id;
}

void SortedGeofences::upsert(Geofence geofence)
{
    // The old entry goes first, under whatever name it had, so a renamed geofence is not listed
    // twice and the search below runs over the final neighbours.
    remove(geofence);
    FoldedName key = foldName(geofence.name);
    // After the last equal one, as a stable sort of the list with it appended would put it.
    std::size_t low = 0, high = geofences_.size();
    // Everything before low stays ahead of the new geofence, everything from high on follows it.
    // With equal names and ids 3 and 5 listed, id 4 tests index 1 (goes before, high = 1), then
    // index 0 (does not, low = 1) and lands at 1.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (precedes(key, geofence.id, middle))
            high = middle;
        else
            low = middle + 1;
    }
    const auto at = static_cast<std::ptrdiff_t>(low);
    // Both keys go in before the geofence is moved, and all three vectors take the same position
    // to stay parallel.
    searchKeys_.insert(searchKeys_.begin() + at, NameSearchTerm::folded(geofence.name));
    sortKeys_.insert(sortKeys_.begin() + at, std::move(key));
    geofences_.insert(geofences_.begin() + at, std::move(geofence));
}

bool SortedGeofences::replace(const Geofence& geofence)
{
    auto index = indexOf(geofence);
    if (!index)
        return false;
    // With the same name and id neither the order nor the two keys can change, so overwriting in
    // place is enough. A new name needs new keys and perhaps another place.
    if (geofences_[*index].name == geofence.name)
        geofences_[*index] = geofence;
    else
        upsert(geofence);
    return true;
}

bool SortedGeofences::replaceAll(const std::vector<Geofence>& geofences)
{
    const Lookup lookup(*this);
    bool listed = false;
    std::vector<Geofence> renamed;
    for (const auto& geofence : geofences) {
        const auto index = lookup.indexOf(geofence);
        if (!index)
            continue;
        listed = true;
        if (geofences_[*index].name == geofence.name)
            geofences_[*index] = geofence;
        else
            renamed.push_back(geofence);
    }
    // Moving one shifts the positions the table holds: the renamed go after the others.
    for (auto& geofence : renamed)
        upsert(std::move(geofence));
    return listed;
}

SortedGeofences::Lookup::Lookup(const SortedGeofences& list)
{
    // If a resource and id occur twice, emplace keeps the first position, the one a scan from the
    // front would find.
    for (std::size_t i = 0; i < list.size(); ++i)
        positions_.emplace(std::pair{list[i].resourceId, list[i].id}, i);
}

std::optional<std::size_t> SortedGeofences::Lookup::indexOf(const Geofence& geofence) const
{
    const auto found = positions_.find({geofence.resourceId, geofence.id});
    if (found == positions_.end())
        return std::nullopt;
    return found->second;
}

bool SortedGeofences::remove(const Geofence& geofence)
{
    auto index = indexOf(geofence);
    if (!index)
        return false;
    const auto at = static_cast<std::ptrdiff_t>(*index);
    geofences_.erase(geofences_.begin() + at);
    sortKeys_.erase(sortKeys_.begin() + at);
    searchKeys_.erase(searchKeys_.begin() + at);
    return true;
}

std::vector<std::uint32_t> SortedGeofences::matching(const NameSearchTerm& term) const
{
    std::vector<std::uint32_t> positions;
    // An empty term matches everything, so the positions are simply 0 to size - 1 and no key is
    // read.
    if (term.isEmpty()) {
        positions.resize(geofences_.size());
        std::iota(positions.begin(), positions.end(), 0U);
        return positions;
    }
    for (std::size_t i = 0; i < searchKeys_.size(); ++i)
        if (term.matchesFolded(searchKeys_[i]))
            positions.push_back(static_cast<std::uint32_t>(i));
    return positions;
}

std::optional<std::size_t> ShownGeofences::indexOf(const Geofence& geofence) const
{
    // The result is a row, not a position in the whole list: with shown = {4, 9}, the geofence at
    // position 9 gives 1. One that is listed but filtered out gives none.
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
    // An entry whose value does not read as an integer is left out, which isVisible treats like a
    // missing flag.
    for (const auto& [key, value] : entries->items())
        if (auto flag = json::int64(value))
            flags.emplace(key, *flag);
    return flags;
}

GeofenceViewModel GeofenceViewModel::make(const Geofence& geofence, bool isVisible, const GeofenceImageAddress& address)
{
    GeofenceViewModel model{geofence, std::nullopt, geofenceTypeIcon(geofence.type), isVisible};
    // The address function may be unset, and an empty path counts as none, so iconPath is set only
    // when there is something to load.
    if (address)
        if (auto path = address(geofence); path && !path->empty())
            model.iconPath = std::move(path);
    return model;
}

// A null flags pointer becomes an empty map, so isVisible can dereference flags_ without a check.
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
    // A geofence without an entry in the flags is hidden.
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
    // An absent measure, like every type other than these two, takes the metric branches.
    const bool imperial = measure == MeasureUnitsType::us || measure == MeasureUnitsType::ip;
    static constexpr std::string_view squared = "\u00B2";
    GeofenceMeasurementTexts made;
    // A missing measurement is shown as zero, "0.000" and the unit, not as an empty text.
    const double area = geofence.area.value_or(0);
    if (!imperial)
        made.area = measurementText(area / 10000, texts.text("HECTARE"), texts);
    else if (area > 25000)
        made.area = measurementText(area / 27878400, texts.text("mi") + std::string(squared), texts);
    else
        made.area = measurementText(area, texts.text("FT") + std::string(squared), texts);
    const double perimeter = geofence.perimeter.value_or(0);
    // The limits are exclusive: 1000 metres stay "1000" in metres and 1500 become "1.500" in
    // kilometres; likewise 5000 feet stay feet and 6000 become 1.136 miles.
    if (!imperial)
        made.perimeter = perimeter > 1000 ? measurementText(perimeter / 1000, texts.text("km"), texts)
                                          : measurementText(perimeter, texts.text("M"), texts);
    else
        made.perimeter = perimeter > 5000 ? measurementText(perimeter / 5280, texts.text("mi"), texts)
                                          : measurementText(perimeter, texts.text("FT"), texts);
    return made;
}

} // namespace fleet
