#pragma once

#include <string>

namespace fleet {

// What the scale ruler shows for a ground distance: a metric length above the bar and an
// imperial one below it, each ending at its own tick, both measured from the bar's right
// end. Positions are points from the ruler's left edge.
struct ScaleLineLayout {
    std::string metersNumber; // "500", "1"
    std::string metersUnit;   // the key of the unit word: "m" or "km"
    std::string feetNumber;
    std::string feetUnit; // "ft" or "mi"
    double topLineCenterX = 1.5;
    double bottomLineCenterX = 1.5;
    double centerLineLeading = 0;
    friend bool operator==(const ScaleLineLayout&, const ScaleLineLayout&) = default;
};

class MapScaleLineModel {
public:
    static constexpr double width = 90;
    static constexpr double height = 31;
    static constexpr double lineThickness = 3;
    static constexpr double feetPerMeter = 3.28084;

    // Lays the ruler out for the ground distance in metres across its width; a distance
    // that is not above 0 (no map under an end) keeps the last lengths.
    void apply(double distance);
    const ScaleLineLayout& layout() const { return layout_; }

private:
    ScaleLineLayout layout_;
};

} // namespace fleet
