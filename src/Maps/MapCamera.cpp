#include "Maps/MapCamera.hpp"

#include "Maps/WebMercator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fleet {

namespace {

Point rotated(const Point& p, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

} // namespace

void MapCamera::setViewport(double width, double height)
{
    width_ = std::max(0.0, width);
    height_ = std::max(0.0, height);
}

bool MapCamera::setPadding(const MapPadding& padding)
{
    if (padding.left + padding.right >= width_ || padding.top + padding.bottom >= height_)
        return false;
    padding_ = padding;
    return true;
}

void MapCamera::setZoomLimits(double minZoom, double maxZoom)
{
    minZoom_ = std::min(minZoom, maxZoom);
    maxZoom_ = maxZoom;
    setZoom(zoom_);
}

void MapCamera::setCenter(const Coordinate& center)
{
    center_ = {std::clamp(center.latitude, -mercator::maxLatitude, mercator::maxLatitude),
               mercator::wrapLongitude(center.longitude)};
}

void MapCamera::setZoom(double zoom)
{
    zoom_ = std::clamp(std::isfinite(zoom) ? zoom : minZoom_, minZoom_, maxZoom_);
}

void MapCamera::setBearing(double bearing)
{
    if (!std::isfinite(bearing))
        return;
    bearing_ = std::fmod(bearing, 360);
    if (bearing_ < 0)
        bearing_ += 360;
}

CameraPosition MapCamera::position() const
{
    return {center_, static_cast<float>(zoom_), bearing_};
}

void MapCamera::setPosition(const CameraPosition& position)
{
    setCenter(position.center);
    setZoom(position.zoom);
    setBearing(position.bearing);
}

double MapCamera::worldSize() const
{
    return tileSize * std::exp2(zoom_);
}

Point MapCamera::centerPoint() const
{
    return mercator::project(center_);
}

Point MapCamera::focus() const
{
    return {padding_.left + (width_ - padding_.left - padding_.right) / 2,
            padding_.top + (height_ - padding_.top - padding_.bottom) / 2};
}

Point MapCamera::toScreen(const Point& unit) const
{
    const Point c = centerPoint();
    const double world = worldSize();
    const Point offset = rotated({(unit.x - c.x) * world, (unit.y - c.y) * world}, -bearing_);
    const Point f = focus();
    return {f.x + offset.x, f.y + offset.y};
}

Point MapCamera::toUnit(const Point& screen) const
{
    const Point f = focus();
    const Point offset = rotated({screen.x - f.x, screen.y - f.y}, bearing_);
    const Point c = centerPoint();
    const double world = worldSize();
    return {c.x + offset.x / world, c.y + offset.y / world};
}

Point MapCamera::screenPoint(const Coordinate& coordinate) const
{
    Point unit = mercator::project(coordinate);
    const double cx = centerPoint().x;
    unit.x -= std::round(unit.x - cx); // the copy of the world nearest the target
    return toScreen(unit);
}

MapCamera::Projector MapCamera::projector() const
{
    Projector projector;
    projector.centre_ = centerPoint();
    projector.focus_ = focus();
    projector.world_ = worldSize();
    const double a = -bearing_ * std::numbers::pi / 180;
    projector.cos_ = std::cos(a);
    projector.sin_ = std::sin(a);
    return projector;
}

std::optional<Coordinate> MapCamera::coordinate(const Point& screenPoint) const
{
    const Point unit = toUnit(screenPoint);
    if (!(unit.y >= 0 && unit.y <= 1))
        return std::nullopt;
    Coordinate result = mercator::unproject(unit);
    result.longitude = mercator::wrapLongitude(result.longitude);
    return result;
}

void MapCamera::panBy(double dx, double dy)
{
    const Point f = focus();
    Point unit = toUnit({f.x - dx, f.y - dy});
    unit.y = std::clamp(unit.y, 0.0, 1.0);
    setCenter(mercator::unproject(unit));
}

void MapCamera::zoomAround(double zoom, const Point& anchor)
{
    const Point before = toUnit(anchor);
    setZoom(zoom);
    keepUnder(before, anchor);
}

void MapCamera::rotateAround(double bearing, const Point& anchor)
{
    const Point before = toUnit(anchor);
    setBearing(bearing);
    keepUnder(before, anchor);
}

void MapCamera::keepUnder(const Point& unit, const Point& anchor)
{
    const Point f = focus();
    const Point offset = rotated({anchor.x - f.x, anchor.y - f.y}, bearing_);
    const double world = worldSize();
    Point center{unit.x - offset.x / world, unit.y - offset.y / world};
    center.y = std::clamp(center.y, 0.0, 1.0);
    setCenter(mercator::unproject(center));
}

int MapCamera::tileZoom(int minSourceZoom, int maxSourceZoom, int extra) const
{
    const int z = static_cast<int>(std::floor(zoom_ + 0.5)) + extra;
    return std::clamp(z, minSourceZoom, std::max(minSourceZoom, maxSourceZoom));
}

std::vector<VisibleTile> MapCamera::visibleTiles(int z) const
{
    std::vector<VisibleTile> tiles;
    if (width_ <= 0 || height_ <= 0 || z < 0 || z > 30)
        return tiles;
    const Point corners[] = {toUnit({0, 0}), toUnit({width_, 0}), toUnit({0, height_}), toUnit({width_, height_})};
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double n = std::exp2(z);
    const int count = static_cast<int>(n);
    const int x0 = static_cast<int>(std::floor(minX * n));
    const int x1 = static_cast<int>(std::floor(maxX * n));
    const int y0 = std::clamp(static_cast<int>(std::floor(minY * n)), 0, count - 1);
    const int y1 = std::clamp(static_cast<int>(std::floor(maxY * n)), 0, count - 1);
    if (minY > 1 || maxY < 0)
        return tiles;
    // A rotated viewport's bounding box holds tiles that never show; keep those whose square
    // meets the viewport.
    const bool rotatedView = std::fmod(bearing_, 90) != 0;
    const Point centre = toUnit({width_ / 2, height_ / 2});
    const double halfDiagonal = std::hypot(width_, height_) / 2 / worldSize();
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (rotatedView) {
                // A cheap test: the tile's centre within half the viewport's diagonal plus
                // half the tile's diagonal of the viewport's centre.
                const double tx = (x + 0.5) / n - centre.x;
                const double ty = (y + 0.5) / n - centre.y;
                if (std::hypot(tx, ty) > halfDiagonal + 0.7072 / n)
                    continue;
            }
            const int wrapped = ((x % count) + count) % count;
            tiles.push_back({{z, wrapped, y}, x});
        }
    }
    const Point c{centre.x * n, centre.y * n};
    std::stable_sort(tiles.begin(), tiles.end(), [&](const VisibleTile& a, const VisibleTile& b) {
        const double da = std::hypot(a.drawnX + 0.5 - c.x, a.id.y + 0.5 - c.y);
        const double db = std::hypot(b.drawnX + 0.5 - c.x, b.id.y + 0.5 - c.y);
        return da < db;
    });
    return tiles;
}

void MapCamera::fit(const Coordinate& southWest, const Coordinate& northEast, double inset)
{
    const Point a = mercator::project(southWest);
    const Point b = mercator::project(northEast);
    const double dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const double roomX = std::max(1.0, width_ - padding_.left - padding_.right - 2 * inset);
    const double roomY = std::max(1.0, height_ - padding_.top - padding_.bottom - 2 * inset);
    double zoom = maxZoom_;
    if (dx > 0 || dy > 0) {
        const double fitX = dx > 0 ? std::log2(roomX / (dx * tileSize)) : maxZoom_;
        const double fitY = dy > 0 ? std::log2(roomY / (dy * tileSize)) : maxZoom_;
        zoom = std::min(fitX, fitY);
    }
    setZoom(zoom);
    setCenter(mercator::unproject({(a.x + b.x) / 2, (a.y + b.y) / 2}));
}

} // namespace fleet
