#pragma once

#include "Models/ItemTypes.hpp"
#include "Models/ReportTemplate.hpp"
#include "Models/Resource.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The built-in image of an object without an icon address: a geofence's shape, or the
// default image of its kind.
enum class ReportObjectImage {
    none,
    line,
    polygon,
    circle,
    unitDefault
};

// The object a report runs on: a unit, a unit group, a geofence or a geofence group.
struct ReportObjectModel {
    // A unit's or group's item id; a geofence's (group's) id within its resource.
    std::int64_t id = 0;
    std::optional<std::int64_t> uniqueId;
    std::optional<std::int64_t> resourceId;
    // A unit group's member units.
    std::optional<std::vector<std::int64_t>> ids;
    // The icon's address on the server, with the session id (never a cache key or a log line).
    std::optional<std::string> iconImagePath;
    ReportObjectImage icon = ReportObjectImage::none;
    std::string name;
    ItemTypes type = ItemTypes::unit;

    friend bool operator==(const ReportObjectModel&, const ReportObjectModel&) = default;
};

// How icon addresses are made: the server's base address, the session id and the screen scale.
struct ReportIconAddresses {
    std::string sdkUrl;
    std::optional<std::string> sessionId;
    double screenScale = 1;
};

// The models of many units or groups of one delivery, the server's address read once.
std::vector<ReportObjectModel> reportObjectModels(const std::vector<std::shared_ptr<const Unit>>& units,
                                                  const ReportIconAddresses& icons);
std::vector<ReportObjectModel> reportObjectModels(const std::vector<std::shared_ptr<const Group>>& groups,
                                                  const ReportIconAddresses& icons);
std::vector<ReportObjectModel> reportObjectModels(const std::vector<Unit>& units, const ReportIconAddresses& icons);
std::vector<ReportObjectModel> reportObjectModels(const std::vector<Group>& groups, const ReportIconAddresses& icons);
// The same in the one name order below (a store delivery comes in id order): the order is
// worked out from the names first, then each model is made once, in its place.
std::vector<ReportObjectModel> sortedReportObjectModels(const std::vector<Unit>& units,
                                                        const ReportIconAddresses& icons);
std::vector<ReportObjectModel> sortedReportObjectModels(const std::vector<Group>& groups,
                                                        const ReportIconAddresses& icons);

// A unit or group without an icon keeps its place and shows the default image.
ReportObjectModel reportObjectModel(const Unit& unit, const ReportIconAddresses& icons);
ReportObjectModel reportObjectModel(const Group& group, const ReportIconAddresses& icons);
ReportObjectModel reportObjectModel(const Geofence& geofence, const ReportIconAddresses& icons);
ReportObjectModel reportObjectModel(const GeofenceGroup& group);
ReportObjectModel reportObjectModel(const ReportObject& object, const ReportIconAddresses& icons);

// The kinds a report template may run on; templates of other kinds are never offered.
bool isReportKind(ItemTypes type);

// The one order of templates and objects: names compared case-folded with digit runs by
// value, equal names by the smaller id.
void sortReportTemplates(std::vector<ReportTemplate>& templates);
void sortReportObjects(std::vector<ReportObjectModel>& objects);
// The offered templates of a stored list: the four report kinds only, in the order above.
std::vector<ReportTemplate> offeredReportTemplates(std::vector<ReportTemplate> templates);

// The items of `items` whose names hold `text` (case-folded); all of them for an empty text.
template <class T>
std::vector<T> filteredByName(const std::vector<T>& items, const std::string& text);

// The template of an object preselected from an item's sheet: that of the first covering
// binding in name order, when that template is stored (later bindings are not tried).
std::optional<ReportTemplate>
reportTemplateFor(std::int64_t objectId, ItemTypes type, std::vector<ReportTemplateBinding> bindings,
                  const std::vector<Group>& groups,
                  const std::function<std::optional<ReportTemplate>(std::int64_t resourceId, std::int64_t templateId)>&
                      storedTemplate);

// The localised-text key of an empty object list of a kind; empty for other kinds.
std::string_view emptyReportObjectsKey(ItemTypes type);

// Which ids the object choice offers: the bound ids when at least one of them is stored,
// else the monitored ones, else every stored item (none).
std::optional<std::vector<std::int64_t>> offeredReportObjectIds(const std::vector<std::int64_t>& boundIds,
                                                                bool anyBoundStored,
                                                                const std::vector<std::int64_t>& monitoredIds);

} // namespace fleet

#include "Storage/StoredItemQueries.hpp"

namespace fleet {

template <class T>
std::vector<T> filteredByName(const std::vector<T>& items, const std::string& text)
{
    if (text.empty())
        return items;
    const NameSearchTerm term(text);
    std::vector<T> kept;
    for (const auto& item : items)
        if (term.matches(item.name))
            kept.push_back(item);
    return kept;
}

} // namespace fleet
