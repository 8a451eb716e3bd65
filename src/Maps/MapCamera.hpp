#pragma once

#include "Maps/MapTypes.hpp"

#include <cmath>
#include <optional>
#include <vector>

namespace fleet {

// Room the host keeps free at the map's edges (controls, panels); the camera target stands
// at the centre of what is left. Logical pixels.
struct MapPadding {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const MapPadding&, const MapPadding&) = default;
};

// A tile the viewport shows, with the column it is drawn at: past the antimeridian the
// world repeats, so `drawnX` may lie outside 0…2^z−1 while `id.x` is always inside.
struct VisibleTile {
    TileId id;
    int drawnX = 0;
    friend bool operator==(const VisibleTile&, const VisibleTile&) = default;
};

// The camera of a Web-Mercator map: a target, a fractional zoom (256 logical pixels span the
// world at zoom 0) and a bearing, over a viewport in logical pixels. Plain value, one thread.
class MapCamera {
public:
    static constexpr double tileSize = 256;

    void setViewport(double width, double height);
    double width() const { return width_; }
    double height() const { return height_; }

    // Padding that would leave no room keeps the old padding; false then.
    bool setPadding(const MapPadding& padding);
    const MapPadding& padding() const { return padding_; }

    // Bounds of the zoom; the zoom is brought inside them at once.
    void setZoomLimits(double minZoom, double maxZoom);
    double minZoom() const { return minZoom_; }
    double maxZoom() const { return maxZoom_; }

    // Shows the box between two corners with `inset` logical pixels to spare on every side
    // (beyond the padding), as close as the zoom limits allow; a box of one point is shown
    // at the largest zoom.
    void fit(const Coordinate& southWest, const Coordinate& northEast, double inset);

    void setCenter(const Coordinate& center);
    Coordinate center() const { return center_; }
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    // Degrees clockwise from north, kept within 0…360.
    void setBearing(double bearing);
    double bearing() const { return bearing_; }
    CameraPosition position() const;
    void setPosition(const CameraPosition& position);

    // The screen point where the camera target is drawn.
    Point focus() const;
    // The screen point of a coordinate, on the copy of the world nearest the target.
    Point screenPoint(const Coordinate& coordinate) const;

    // The camera's unit-square-to-screen mapping taken once, for placing many points that
    // were projected before (the map's markers in every frame).
    class Projector {
    public:
        // As `screenPoint` gives for the coordinate the unit-square point came from.
        Point screenPoint(Point unit) const
        {
            unit.x -= std::round(unit.x - centre_.x);
            const double dx = (unit.x - centre_.x) * world_, dy = (unit.y - centre_.y) * world_;
            return {focus_.x + dx * cos_ - dy * sin_, focus_.y + dx * sin_ + dy * cos_};
        }

    private:
        friend class MapCamera;
        Point centre_, focus_;
        double world_ = 0, cos_ = 1, sin_ = 0;
    };
    Projector projector() const;
    // The coordinate under a screen point; none beyond the map's north or south edge.
    std::optional<Coordinate> coordinate(const Point& screenPoint) const;

    // Moves the map's content by (dx, dy) on the screen.
    void panBy(double dx, double dy);
    // Sets the zoom while the place under the anchor stays under it.
    void zoomAround(double zoom, const Point& anchor);
    void rotateAround(double bearing, const Point& anchor);

    // The zoom level whose tiles the camera draws for a source of that maximum zoom; `extra`
    // levels finer where a screen has more pixels than the source's tiles.
    int tileZoom(int minSourceZoom, int maxSourceZoom, int extra = 0) const;
    // The tiles of zoom `z` that cover the viewport (also where it is rotated), nearest the
    // focus first.
    std::vector<VisibleTile> visibleTiles(int z) const;

    // The world's width in logical pixels at the current zoom.
    double worldSize() const;
    // The unit-square point of the target.
    Point centerPoint() const;

private:
    Point toScreen(const Point& unit) const;
    Point toUnit(const Point& screen) const;
    // Moves the target so that the unit-square point stands under the screen point.
    void keepUnder(const Point& unit, const Point& anchor);

    double width_ = 0;
    double height_ = 0;
    MapPadding padding_;
    double minZoom_ = 0;
    double maxZoom_ = 22;
    Coordinate center_;
    double zoom_ = 0;
    double bearing_ = 0;
};

} // namespace fleet
