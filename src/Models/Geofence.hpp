#pragma once

#include "Models/GeofenceType.hpp"
#include "Models/Item.hpp"
#include "Platform/Colors.hpp"
#include "Platform/IconFontCode.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// One point of a geofence's shape, with its radius (circles and line widths).
struct GeofencePoint {
    struct PlanePoint {
        double x = 0;
        double y = 0;
        friend bool operator==(const PlanePoint&, const PlanePoint&) = default;
    };
    PlanePoint position;
    std::uint64_t radius = 0;

    // {"x", "y", "r"}, all three required; "r" an unsigned integer.
    static std::optional<GeofencePoint> fromJson(const Json& json);
    friend bool operator==(const GeofencePoint&, const GeofencePoint&) = default;
};

// A geofence's bounding box and its centre.
struct Boundary {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    double cenX = 0;
    double cenY = 0;
    friend bool operator==(const Boundary&, const Boundary&) = default;
};

// One run of a geofence title, drawn at 13 points: a glyph of the icon font, or text in
// the system font; in its own colour, or the label's when it has none.
struct TitleRun {
    std::optional<IconFontCode> glyph;
    std::string text;
    std::optional<ColorCode> color;
    friend bool operator==(const TitleRun&, const TitleRun&) = default;
};

// A zone of a resource: a line, a polygon or a circle. Identified by its resource and its
// id within it; equal geofences share `uniqueId` within one run of the app.
struct Geofence {
    enum class Observed {
        name,
        imagePath
    };

    // Computes `uniqueId` from the resource and the id; the other fields keep their
    // defaults for the caller to fill.
    Geofence(std::string name, std::int64_t id, std::int64_t resourceId);

    std::string name;
    std::int64_t id;
    std::int64_t resourceId;
    std::int64_t uniqueId;
    std::optional<double> area;
    // 0xAARRGGBB.
    std::optional<std::uint32_t> color;
    std::optional<std::string> description;
    std::optional<std::string> imagePath;
    std::optional<double> perimeter;
    std::optional<Boundary> boundary;
    std::int64_t minZoom = 0;
    std::int64_t maxZoom = 18;
    GeofenceType type = GeofenceType::line;
    std::optional<std::int64_t> libId;
    std::vector<GeofencePoint> points;

    // From a zone object; nothing when "n" or "id" does not read.
    static std::optional<Geofence> fromJson(const Json& json);
    // From a map whose first member is the zone object (zone id to zone); its "rid" is set
    // to the given resource id first.
    static std::optional<Geofence> fromKeyedZone(const Json& keyedZone, std::int64_t resourceId);

    // "resource/update_zone" with the zone's fields; the points are not among them.
    PropItem propItem() const;

    // The address of the zone's image on the server; nothing without an image path.
    std::optional<std::string> imageURLString(std::string_view sdkUrl,
                                              const std::optional<std::string>& sessionId) const;

    // The name, after a location dot in the geofence's colour (opaque) when it has one.
    std::vector<TitleRun> attributedTitle() const;
    // The titles of the geofences joined by ", " in the secondary grey; none for no
    // geofences.
    static std::optional<std::vector<TitleRun>> attributedNames(const std::vector<Geofence>& geofences);

    friend bool operator==(const Geofence& a, const Geofence& b)
    {
        return a.id == b.id && a.resourceId == b.resourceId;
    }
};

template <>
struct RawValues<Geofence::Observed> {
    static constexpr std::array<std::string_view, 2> names{"name", "imagePath"};
};

} // namespace fleet
