/*
 * Turns a ground distance into two rounded ruler lengths, metric and imperial, with a tick
 * position for each. Both go through the same steps: lengthFor picks the length, tick places it,
 * and apply stores the results in the layout.
 */
#include "Maps/MapScaleLineModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace fleet {

namespace {

constexpr double metersPerKilometer = 1000;
constexpr double feetPerMile = 5280;

// The largest step at or below x; 5 only above 5, else 2.
double lengthFor(double x, std::initializer_list<double> steps)
{
    // The last step that fits wins, so the list must be in ascending order.
    double length = x > 5 ? 5 : 2;
    for (double step : steps)
        if (x >= step)
            length = step;
    return length;
}

std::string wholeNumber(double value)
{
    return std::to_string(static_cast<std::int64_t>(std::llround(value)));
}

double tick(double length, double distance)
{
    // For 700 m the length is 500: floor(500 * 90 / 700) is 64, so the tick's centre is at 90 - 64
    // + 1.5 = 27.5.
    constexpr double w = MapScaleLineModel::width;
    return w - std::floor(length * w / distance) + MapScaleLineModel::lineThickness / 2;
}

} // namespace

void MapScaleLineModel::apply(double distance)
{
    if (distance > 0) {
        const double x = distance;
        const double km = metersPerKilometer;
        const double meters = lengthFor(x, {10, 20, 50, 100, 200, 500, km, 2 * km, 5 * km, 10 * km, 20 * km, 50 * km,
                                            100 * km, 200 * km, 500 * km, 1000 * km, 2000 * km});
        // The unit follows the distance, but 1000 is itself a step, so the length is then at least
        // one kilometre: 1500 m shows "1" and "km".
        const bool kilometers = x >= km;
        layout_.metersNumber = wholeNumber(kilometers ? meters / km : meters);
        layout_.metersUnit = kilometers ? "km" : "m";
        layout_.topLineCenterX = tick(meters, x);

        const double f = x * feetPerMeter;
        const double mi = feetPerMile;
        const double feet = lengthFor(f, {10,       20,       50,       100,       200,       500,       1000,
                                          2000,     mi,       2 * mi,   5 * mi,    10 * mi,   20 * mi,   50 * mi,
                                          100 * mi, 200 * mi, 500 * mi, 1000 * mi, 2000 * mi, 5000 * mi, 10000 * mi});
        const bool miles = f >= mi;
        layout_.feetNumber = wholeNumber(miles ? feet / mi : feet);
        layout_.feetUnit = miles ? "mi" : "ft";
        layout_.bottomLineCenterX = tick(feet, f);
    }
    // The bar starts at the outer edge of the tick further left: with centres 27.5 and 13.5 it
    // starts at 12.
    layout_.centerLineLeading = std::min(layout_.topLineCenterX, layout_.bottomLineCenterX) - lineThickness / 2;
}

} // namespace fleet
