/*
 * Builds the value a map marker is drawn from, either out of a unit and its session's context or
 * out of a bare coordinate. For a unit, the position's course and speed settle the angles, the
 * state image and its size, and whether a direction arrow is set. The result holds image names, an
 * icon address and numbers but no pixels, so two of them can be compared field by field to see
 * whether a marker needs drawing again.
 */
#include "Maps/MarkerViewModel.hpp"

#include "Models/Item.hpp"
#include "Models/Unit.hpp"

#include <limits>
#include <random>

namespace fleet {

std::optional<MarkerType> markerType(std::int64_t rawValue)
{
    // The bounds are the first and last enumerators, so 3 gives a unit while -1 and 4 give
    // nothing.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<MarkerType>(rawValue);
}

MarkerViewModel MarkerViewModel::fromUnit(const Unit& unit, const MarkerContext& context)
{
    return fromUnit(unit, context, IconURLBuilder(context.sdkUrl, context.sessionId, context.screenScale));
}

MarkerViewModel MarkerViewModel::fromUnit(const Unit& unit, const MarkerContext& context, const IconURLBuilder& icons)
{
    constexpr double pi = 3.141592653589793;
    MarkerViewModel model;
    model.id = unit.id;
    model.title = unit.name;
    model.type = MarkerType::unit;

    const auto& position = unit.position;
    std::optional<double> courseAngle;
    if (position) {
        model.latitude = position->latitude;
        model.longitude = position->longitude;
        // A negative course leaves the angle unset; a course of 90 becomes about 1.571 radians.
        if (position->course >= 0)
            courseAngle = static_cast<double>(position->course) * pi / 180;
    }
    // A unit without a position counts as stopped and leaves here without coordinates.
    const bool moving = position && position->speed > 0;
    if (unit.isIconRotated())
        model.rotationUnitIconAngle = courseAngle;
    if (moving)
        model.rotationStateIconAngle = courseAngle;
    model.stateImage = moving ? MarkerImage::moving() : MarkerImage::stopped();
    if (unit.imageInfo)
        if (auto url = icons(*unit.imageInfo))
            model.unitIconImagePath = std::move(*url);
    model.iconImageSize = MarkerSize{36, 36};
    model.isStayIcon = !moving;
    model.stateImageSize = model.isStayIcon ? MarkerSize{24, 24} : MarkerSize{32, 32};

    // Whether arrows show at all is the map's switch (the marker layer's).
    model.rotationDirectionIconAngle = courseAngle;
    // The arrow needs both movement and a position still current at the server's time. The test of
    // `moving` comes first, so a unit without a position never reaches the second one.
    if (moving && !unit.isPositionOutdated(context.serverTime))
        model.directionImage = MarkerImage::direction();
    return model;
}

MarkerViewModel MarkerViewModel::atCoordinate(double latitude, double longitude, std::optional<MarkerImage> image,
                                              std::optional<MarkerSize> imageSize, MarkerType type)
{
    // Each thread seeds and keeps its own generator, so calls from several threads share no state
    // and need no lock.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int64_t> ids(0, std::numeric_limits<std::int64_t>::max() - 1);
    MarkerViewModel model;
    model.id = ids(generator);
    model.latitude = latitude;
    model.longitude = longitude;
    model.stateImage = std::move(image);
    model.stateImageSize = imageSize;
    model.type = type;
    return model;
}

// Coordinates and title are not compared: a unit that drives on along the same course keeps its
// drawn image.
bool MarkerViewModel::isImageDifferent(const MarkerViewModel& other) const
{
    return unitIconImagePath != other.unitIconImagePath || rotationUnitIconAngle != other.rotationUnitIconAngle ||
           stateImage != other.stateImage || stateImageSize != other.stateImageSize ||
           rotationStateIconAngle != other.rotationStateIconAngle ||
           rotationDirectionIconAngle != other.rotationDirectionIconAngle || directionImage != other.directionImage;
}

} // namespace fleet
