#pragma once

#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"
#include "Models/Item.hpp"
#include "Models/ItemTypes.hpp"
#include "Models/ReportTemplate.hpp"
#include "Models/ResourceUpdate.hpp"
#include "Models/UnitNotification.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// Which objects a report template of a resource may be run for.
struct ReportTemplateBinding {
    enum class Observed {
        id,
        resourceId,
        bindedIds,
        type,
        name
    };

    std::int64_t id = 0;
    std::int64_t resourceId = 0;
    std::vector<std::int64_t> bindedIds;
    std::vector<std::int64_t> bindGr;
    ItemTypes type = ItemTypes::unit;
    std::string name;

    friend bool operator==(const ReportTemplateBinding&, const ReportTemplateBinding&) = default;
};

// Whether a binding covers an object of a kind: listed by id (geofences and geofence groups by
// the unique id of their stored copy, groups of geofences in `bindGr`), or bound to every item
// of its kind (no ids), in both cases only an object of the binding's own kind; or a unit of a
// bound unit group (`groupUnitIds`) of a unit binding.
bool reportBindingCovers(const ReportTemplateBinding& binding, std::int64_t objectId, ItemTypes type,
                         const std::map<std::int64_t, std::vector<std::int64_t>>& groupUnitIds);

template <>
struct RawValues<ReportTemplateBinding::Observed> {
    static constexpr std::array<std::string_view, 5> names{"id", "resourceId", "bindedIds", "type", "name"};
};

// The container in which an account keeps its geofences, geofence groups, notification
// rules and report templates. An update that carries a list replaces it whole.
class Resource : public Item {
public:
    enum class Observed {
        name,
        customProps,
        zl,
        notifications,
        uacl,
        reportTemplates
    };

    explicit Resource(std::int64_t id);
    Resource(const Resource&) = default;
    Resource& operator=(const Resource&) = default;
    Resource(Resource&&) = default;
    Resource& operator=(Resource&&) = default;

    // Nothing when "id" does not read.
    static std::optional<Resource> fromJson(const Json& json);

    // Applies a full or partial item JSON in place.
    void update(const Json& json) override;
    void apply(const ResourceUpdate& update);

    std::uint64_t uacl = 0;
    std::string name;
    MeasureUnitsType measure = MeasureUnitsType::si;
    std::map<std::string, std::string> customProps;
    std::vector<Geofence> geofences;
    std::vector<GeofenceGroup> geofenceGroups;
    std::vector<UnitNotification> notifications;
    std::vector<ReportTemplate> reportTemplates;
};

template <>
struct RawValues<Resource::Observed> {
    static constexpr std::array<std::string_view, 6> names{"name",          "customProps", "zl",
                                                           "notifications", "uacl",        "reportTemplates"};
};

// The localised title of a kind of report object; none for resources and users.
std::optional<std::string> reportObjectTitle(ItemTypes type, const Localization& texts);
// The icon-font glyph that stands for a kind of report object (drawn at 24 points in
// "dark_gray_1"); none for resources and users.
std::optional<char32_t> reportObjectIcon(ItemTypes type);

} // namespace fleet
