#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

class IconURLBuilder;
class Unit;

// What a marker stands for; the numbers are fixed.
enum class MarkerType : int {
    parking = 0,
    fuel = 1,
    track = 2,
    unit = 3
};
std::optional<MarkerType> markerType(std::int64_t rawValue);

// An image a marker shows, named rather than held: the views draw each kind once and keep
// it, so two markers with the same image share its pixels.
struct MarkerImage {
    enum class Kind {
        movingState,    // the movement arrow, in the configuration's base colour
        stoppedState,   // the parking square, in the base colour
        directionArrow, // the direction arrow, in "green_1"
        named,          // an image of the app's resources, by name ("pin_start" …)
    };
    Kind kind = Kind::named;
    std::string name;

    static MarkerImage moving() { return {Kind::movingState, {}}; }
    static MarkerImage stopped() { return {Kind::stoppedState, {}}; }
    static MarkerImage direction() { return {Kind::directionArrow, {}}; }
    static MarkerImage resource(std::string name) { return {Kind::named, std::move(name)}; }
    friend bool operator==(const MarkerImage&, const MarkerImage&) = default;
};

struct MarkerSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const MarkerSize&, const MarkerSize&) = default;
};

// What the session gives the marker of a unit.
struct MarkerContext {
    double serverTime = 0;
    std::string sdkUrl;                   // for the icon's address
    std::optional<std::string> sessionId; // for the icon's address
    double screenScale = 1;
};

// What one map marker shows. A value; two are equal when their ids are.
struct MarkerViewModel {
    std::int64_t id = 0;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> rotationUnitIconAngle;      // radians
    std::optional<double> rotationStateIconAngle;     // radians
    std::optional<double> rotationDirectionIconAngle; // radians
    std::optional<std::string> unitIconImagePath;
    std::optional<MarkerImage> stateImage;
    std::optional<MarkerSize> iconImageSize;
    std::optional<MarkerSize> stateImageSize;
    std::optional<MarkerImage> directionImage;
    std::optional<std::string> title;
    MarkerType type = MarkerType::unit;
    bool isStayIcon = false;

    // The marker of a live unit.
    static MarkerViewModel fromUnit(const Unit& unit, const MarkerContext& context);
    // The same with the icon's address made by `icons`, made of the context's server, session
    // and scale: the markers of a whole fleet read the server's address once, not per unit.
    static MarkerViewModel fromUnit(const Unit& unit, const MarkerContext& context, const IconURLBuilder& icons);
    // A marker at a coordinate, with a random id (0 up to, not including, 2^63 − 1).
    static MarkerViewModel atCoordinate(double latitude, double longitude, std::optional<MarkerImage> image,
                                        std::optional<MarkerSize> imageSize, MarkerType type);

    // Whether the marker's image must be drawn again for `other`: the icon, the state image
    // and its size, the direction arrow or any of the three angles differ. The state
    // image's angle counts as well, since the movement arrow is drawn turned by it and
    // would otherwise keep a stale heading.
    bool isImageDifferent(const MarkerViewModel& other) const;

    bool hasCoordinate() const { return latitude.has_value() && longitude.has_value(); }

    friend bool operator==(const MarkerViewModel& a, const MarkerViewModel& b) { return a.id == b.id; }
};

} // namespace fleet
