#pragma once

#include "Models/Geofence.hpp"
#include "Models/Resource.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class Localization;

// Which list the geofences tab shows.
enum class GeofencesListContent {
    geofences = 0,
    geofencesGroups = 1
};

// Whether the server has given the geofence's measurements and bounds: area, perimeter and box.
bool isComplete(const Geofence& geofence);

// The one order of the geofence lists: by name (case folded, digit runs by value, no locale),
// equal names by the smaller id.
bool geofenceNameOrder(const Geofence& a, const Geofence& b);

// The geofences of a list in that order, each name folded once for the order and once for the
// search, so that a search at every keystroke and a re-sort after one change fold no name again.
// The keys lie apart from the geofences: a sort moves indices, not geofences, and a search reads
// only its keys. A plain value: the lists share one through a pointer to const and make a new one
// to change it.
class SortedGeofences {
public:
    SortedGeofences() = default;
    // Sorts the geofences (stable: equal name and id keep their order).
    explicit SortedGeofences(std::vector<Geofence> geofences);

    std::size_t size() const { return geofences_.size(); }
    bool empty() const { return geofences_.empty(); }
    const Geofence& operator[](std::size_t index) const { return geofences_[index]; }
    const std::vector<Geofence>& geofences() const { return geofences_; }

    // The position of the geofence of the same resource and id; none when it is not listed.
    std::optional<std::size_t> indexOf(const Geofence& geofence) const;
    // Puts the geofence in its place, over the one of its resource and id when there is one.
    void upsert(Geofence geofence);
    // Replaces the listed geofence of its resource and id where it stands (its name is the same).
    bool replace(const Geofence& geofence);
    // replace() of each, with one look-up table for them all: a completion brings back every
    // geofence of the list at once, and a scan of the list for each would hold the main queue.
    // Whether any was listed.
    bool replaceAll(const std::vector<Geofence>& geofences);
    bool remove(const Geofence& geofence);

    // The positions of the geofences whose names hold the term, in order; all for an empty term.
    std::vector<std::uint32_t> matching(const NameSearchTerm& term) const;

    // Finds listed geofences by resource and id without a scan each; valid while the list it
    // was made of is unchanged.
    class Lookup {
    public:
        explicit Lookup(const SortedGeofences& list);
        std::optional<std::size_t> indexOf(const Geofence& geofence) const;

    private:
        std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> positions_;
    };

private:
    // A geofence of the key and id goes before the one listed at the index.
    bool precedes(const FoldedName& key, std::int64_t id, std::size_t index) const;

    std::vector<Geofence> geofences_;
    std::vector<FoldedName> sortKeys_;
    std::vector<std::string> searchKeys_; // NameSearchTerm::folded of the names
};

// The geofences a list shows: positions in a sorted list it shares.
struct ShownGeofences {
    std::shared_ptr<const SortedGeofences> all = std::make_shared<const SortedGeofences>();
    std::vector<std::uint32_t> shown;

    std::size_t size() const { return shown.size(); }
    const Geofence& operator[](std::size_t index) const { return (*all)[shown[index]]; }
    std::optional<std::size_t> indexOf(const Geofence& geofence) const;
};

// The user's zones visibility flags ("znsvlist" entry "e") by geofence key, read once for a
// redraw of the rows.
using VisibilityFlags = std::map<std::string, std::int64_t>;
VisibilityFlags visibilityFlags(const Json& zonesList);

// The address of a geofence's own image on the server (it carries the session id, so it is
// never logged), none without one.
using GeofenceImageAddress = std::function<std::optional<std::string>(const Geofence&)>;

// One row of a geofence wherever geofences are listed: the geofence, its own image or the
// image of its type, and whether the user shows it on the map (a hidden one bears "ic_eye_no").
struct GeofenceViewModel {
    static constexpr double rowHeight = 53;

    Geofence geofence;
    std::optional<std::string> iconPath;
    std::string_view typeIcon; // "ic_line", "ic_poly" or "ic_circle"; shown without an own image
    bool isVisible = false;

    static GeofenceViewModel make(const Geofence& geofence, bool isVisible, const GeofenceImageAddress& address);
};

// The rows of the geofences list: the shown geofences, each row built when it comes on screen,
// visible for bit 0 of its flags (1 or 3).
class GeofenceRows {
public:
    GeofenceRows() = default;
    GeofenceRows(ShownGeofences shown, std::shared_ptr<const VisibilityFlags> flags, GeofenceImageAddress address);

    std::size_t size() const { return shown_.size(); }
    const Geofence& geofence(std::size_t row) const { return shown_[row]; }
    bool isVisible(std::size_t row) const;
    GeofenceViewModel viewModel(std::size_t row) const;
    const ShownGeofences& shown() const { return shown_; }

private:
    ShownGeofences shown_;
    std::shared_ptr<const VisibilityFlags> flags_ = std::make_shared<const VisibilityFlags>();
    GeofenceImageAddress address_;
};

// The info bar's texts of a geofence: its area and perimeter in the measure of its resource
// (metric without a stored resource), "%.0f" from 1000 up and "%.3f" below, in the language's
// numbers, then a blank and the unit.
struct GeofenceMeasurementTexts {
    std::string area;
    std::string perimeter;
};
GeofenceMeasurementTexts geofenceMeasurementTexts(const Geofence& geofence, std::optional<MeasureUnitsType> measure,
                                                  const Localization& texts);

} // namespace fleet
