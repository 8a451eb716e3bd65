#include "Maps/Views/TileMapView.hpp"

#include "Network/ImageManager.hpp"
#include "Maps/PixelBlend.hpp"

#include "Platform/Localization.hpp"
#include "Maps/Views/MapScaleLine.hpp"
#include "Maps/WebMercator.hpp"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

// The view's observers are our own signals, whose `emit` is a member here.
#undef emit

namespace fleet {

// The bridge from the loader's threads to the GUI thread: it outlives the view for as long
// as a delivery holds it, and is deleted on the GUI thread.
struct TileMapView::Receiver : QObject {
    TileMapView* view = nullptr;
};

namespace {

constexpr double keyboardPanFraction = 0.125;
constexpr double keyboardRotation = 15;
constexpr int parentLevels = 6;
constexpr double inertiaFriction = 4.0;   // per second, exponential
constexpr double inertiaMinSpeed = 30.0;  // logical pixels per second
constexpr double dragThreshold = 4.0;

QImage decodeTile(const ImageData& data)
{
    QImage image;
    if (data && image.loadFromData(reinterpret_cast<const uchar*>(data->data()), static_cast<int>(data->size())))
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {};
}

} // namespace

TileMapView::TileMapView(std::shared_ptr<TileLoader> loader, ContextProvider context, const IconFontProvider& icons,
                         Style style, QWidget* parent)
    : QWidget(parent), loader_(std::move(loader)), context_(std::move(context)), style_(style),
      sprites_(icons, style.baseColor, style.directionColor),
      receiver_(new Receiver, [](Receiver* receiver) { receiver->deleteLater(); }), retryTimer_(new QTimer(this)),
      cameraAnimation_(new QVariantAnimation(this)), inertia_(new QTimer(this)), scaleLine_(new MapScaleLine(this)),
      painters_(new QThreadPool(this))
{
    setMarkerPaintThreads(std::min(4, QThread::idealThreadCount()));
    receiver_->view = this;
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(localized("MAP")));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setMinimumSize(200, 150);
    clock_.start();
    grabGesture(Qt::PinchGesture);

    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, [this] { QWidget::update(); });

    cameraAnimation_->setDuration(300);
    cameraAnimation_->setStartValue(0.0);
    cameraAnimation_->setEndValue(1.0);
    cameraAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(cameraAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toReal();
        camera_.setZoom(animationFromZoom_ + (animationToZoom_ - animationFromZoom_) * t);
        const Point p{animationFrom_.x + (animationTo_.x - animationFrom_.x) * t,
                      animationFrom_.y + (animationTo_.y - animationFrom_.y) * t};
        camera_.setCenter(mercator::unproject(p));
        cameraChanged();
    });

    inertia_->setInterval(16);
    connect(inertia_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.elapsed();
        const double dt = std::max<qint64>(1, now - inertiaLast_) / 1000.0;
        inertiaLast_ = now;
        camera_.panBy(velocity_.x() * dt, velocity_.y() * dt);
        velocity_ *= std::exp(-inertiaFriction * dt);
        if (std::hypot(velocity_.x(), velocity_.y()) < inertiaMinSpeed)
            inertia_->stop();
        cameraChanged();
    });

    layers_ = {tileLayerSpec(MapTileType::nexolt)};
    applyZoomLimits();
}

TileMapView::IconLoader TileMapView::iconLoaderOver(ImageManager& images, std::shared_ptr<DispatchQueue> mainQueue)
{
    return [&images, mainQueue](const std::string& url, std::function<void(QImage)> done) {
        images.loadImage(url, mainQueue, [&images, url, done](ImageData data, ImageSource, const std::string& error) {
            QImage image;
            if (data && error.empty() &&
                !image.loadFromData(reinterpret_cast<const uchar*>(data->data()), static_cast<int>(data->size())))
                images.removeImage(url); // kept but not an image: the next load fetches it again
            done(image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        });
    };
}

TileMapView::~TileMapView()
{
    receiver_->view = nullptr;
}

void TileMapView::setTileLayers(std::vector<TileLayerSpec> layers)
{
    std::stable_sort(layers.begin(), layers.end(),
                     [](const TileLayerSpec& a, const TileLayerSpec& b) { return a.zIndex < b.zIndex; });
    layers_ = std::move(layers);
    pending_.clear();
    failed_.clear();
    loadedOnce_ = false;
    applyZoomLimits();
    cameraChanged();
}

void TileMapView::setMinLimitZoom(std::optional<float> zoom)
{
    minLimitZoom_ = zoom;
    applyZoomLimits();
    cameraChanged();
}

void TileMapView::applyZoomLimits()
{
    if (zoomRange_) {
        camera_.setZoomLimits(zoomRange_->first, zoomRange_->second);
        return;
    }
    const double maxZoom = layers_.empty() ? 20 : layers_.front().maxZoom;
    camera_.setZoomLimits(minLimitZoom_.value_or(2.0f), maxZoom);
}

void TileMapView::setAttribution(const QString& text)
{
    attribution_ = text;
    QWidget::update();
}

void TileMapView::invalidateTiles()
{
    ++tileGeneration_;
    tiles_.clear();
    pending_.clear();
    failed_.clear();
    QWidget::update();
}

void TileMapView::setCameraPosition(const CameraPosition& position)
{
    stopMotion();
    camera_.setPosition(position);
    cameraChanged();
}

void TileMapView::moveCamera(const Coordinate& target, std::optional<double> zoom, bool animated)
{
    stopMotion();
    if (!animated) {
        camera_.setCenter(target);
        if (zoom)
            camera_.setZoom(*zoom);
        cameraChanged();
        return;
    }
    tracker_.beginAnimatedMove(target);
    animationFrom_ = camera_.centerPoint();
    animationTo_ = mercator::project(target);
    animationTo_.x -= std::round(animationTo_.x - animationFrom_.x); // the short way round
    animationFromZoom_ = camera_.zoom();
    animationToZoom_ = zoom.value_or(camera_.zoom());
    cameraAnimation_->start();
}

void TileMapView::setMapPadding(const MapPadding& padding)
{
    if (camera_.setPadding(padding))
        cameraChanged();
}

void TileMapView::zoomIn()
{
    const Point f = camera_.focus();
    zoomAbout(std::floor(camera_.zoom() + 1e-6) + 1, QPointF(f.x, f.y));
}

void TileMapView::zoomOut()
{
    const Point f = camera_.focus();
    zoomAbout(std::ceil(camera_.zoom() - 1e-6) - 1, QPointF(f.x, f.y));
}

void TileMapView::zoomAbout(double zoom, const QPointF& anchor)
{
    stopMotion();
    camera_.zoomAround(zoom, {anchor.x(), anchor.y()});
    cameraChanged();
}

void TileMapView::rotateBy(double degrees)
{
    stopMotion();
    const Point f = camera_.focus();
    camera_.rotateAround(camera_.bearing() + degrees, f);
    cameraChanged();
}

void TileMapView::rotateToNorth()
{
    stopMotion();
    camera_.setBearing(0);
    cameraChanged();
}

std::optional<Coordinate> TileMapView::coordinate(const QPointF& point) const
{
    return camera_.coordinate({point.x(), point.y()});
}

QPointF TileMapView::point(const Coordinate& coordinate) const
{
    const Point p = camera_.screenPoint(coordinate);
    return {p.x, p.y};
}

void TileMapView::stopMotion()
{
    inertia_->stop();
    cameraAnimation_->stop();
}

void TileMapView::cameraChanged()
{
    const CameraChange change = tracker_.cameraDidChange(camera_);
    // The ruler measures the ground under its own width, at its vertical centre.
    const QPointF left = scaleLine_->geometry().topLeft() + QPointF(0, scaleLine_->height() / 2.0);
    const auto a = coordinate(left);
    const auto b = coordinate(left + QPointF(scaleLine_->width(), 0));
    scaleLine_->update(a && b ? mercator::distance(*a, *b) : 0);
    if (change.zoomChanged)
        layerDirty_ = true;
    cameraDidChange.emit(change);
    QWidget::update();
}

// --- Markers ---

namespace {

Point unitPointOf(const MarkerViewModel& model)
{
    if (!model.hasCoordinate())
        return {std::nan(""), std::nan("")};
    return mercator::project({*model.latitude, *model.longitude});
}

} // namespace

void TileMapView::setViewModels(std::vector<MarkerViewModel> models)
{
    // A unit's image is kept while it would look the same.
    std::vector<Sprite> kept(models.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        auto old = modelIndex_.find(models[i].id);
        if (old == modelIndex_.end() || old->second >= markerSprites_.size())
            continue;
        Sprite& sprite = markerSprites_[old->second];
        if (sprite.scale != 0 && !sprite.drawnFrom.isImageDifferent(models[i]) && sprite.drawnFrom.title == models[i].title)
            kept[i] = std::move(sprite);
    }
    markerSprites_ = std::move(kept);
    modelIndex_.clear();
    unitPoints_.resize(models.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        modelIndex_[models[i].id] = i;
        unitPoints_[i] = unitPointOf(models[i]);
    }
    models_ = std::move(models);
    hidden_.assign(models_.size(), 0);
    for (std::size_t i = 0; i < models_.size(); ++i)
        hidden_[i] = hiddenIds_.contains(models_[i].id);
    if (selectedUnit_ && !modelIndex_.contains(*selectedUnit_))
        selectedUnit_.reset();
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::updateUnitMarker(const MarkerViewModel& model, bool force)
{
    auto it = modelIndex_.find(model.id);
    if (it == modelIndex_.end()) {
        auto models = models_;
        models.push_back(model);
        setViewModels(std::move(models));
        return;
    }
    const std::size_t index = it->second;
    MarkerViewModel& current = models_[index];
    const bool moved = current.latitude != model.latitude || current.longitude != model.longitude;
    Sprite& sprite = markerSprites_[index];
    if (force || (sprite.scale != 0 && (sprite.drawnFrom.isImageDifferent(model) || sprite.drawnFrom.title != model.title)))
        sprite = {};
    current = model;
    unitPoints_[index] = unitPointOf(model);
    (void)moved;
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setTitlesVisible(bool visible)
{
    titlesVisible_ = visible;
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setHiddenUnits(std::vector<std::int64_t> ids)
{
    hiddenIds_ = std::unordered_set<std::int64_t>(ids.begin(), ids.end());
    for (std::size_t i = 0; i < models_.size(); ++i)
        hidden_[i] = hiddenIds_.contains(models_[i].id);
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setClusterMarkers(const std::vector<ClusterMarker>& clusters)
{
    clusterMarkers_ = clusters;
    layerDirty_ = true;
    QWidget::update();
}

std::size_t TileMapView::drawnClusterCount() const
{
    return static_cast<std::size_t>(
        std::count_if(drawnMarkers_.begin(), drawnMarkers_.end(), [](const DrawnMarker& m) { return m.isCluster; }));
}

void TileMapView::setExtraMarkers(const std::vector<MarkerViewModel>& markers)
{
    extraMarkers_ = markers;
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setIconsVisible(bool visible)
{
    if (iconsVisible_ == visible)
        return;
    iconsVisible_ = visible;
    for (Sprite& sprite : markerSprites_)
        sprite = {};
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setSelectedUnit(std::optional<std::int64_t> id)
{
    selectedUnit_ = id;
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setNotificationMarker(std::optional<Coordinate> place)
{
    notificationMarker_ = place;
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setPolylines(const std::vector<MapPolyline>& lines)
{
    polylines_ = lines;
    std::stable_sort(polylines_.begin(), polylines_.end(),
                     [](const MapPolyline& a, const MapPolyline& b) { return a.zIndex < b.zIndex; });
    QWidget::update();
}

void TileMapView::setZoomRange(double minZoom, double maxZoom)
{
    zoomRange_ = std::make_pair(minZoom, maxZoom);
    applyZoomLimits();
    cameraChanged();
}

void TileMapView::animateToZoom(double zoom)
{
    stopMotion();
    animationFrom_ = animationTo_ = camera_.centerPoint();
    animationFromZoom_ = camera_.zoom();
    animationToZoom_ = std::clamp(zoom, camera_.minZoom(), camera_.maxZoom());
    cameraAnimation_->start();
}

void TileMapView::animateToBearing(double bearing)
{
    stopMotion();
    camera_.setBearing(bearing);
    cameraChanged();
}

void TileMapView::fitBounds(const CoordinateBounds& bounds, double padding)
{
    if (!bounds.valid)
        return;
    stopMotion();
    // A widget not shown yet has its size but has not had its resize event: fit to the size.
    if (camera_.width() != width() || camera_.height() != height())
        camera_.setViewport(width(), height());
    camera_.fit(bounds.southWest, bounds.northEast, padding);
    cameraChanged();
}

void TileMapView::setUserLocation(std::optional<Coordinate> location)
{
    userLocation_ = location;
    tracker_.setUserLocation(location);
    QWidget::update();
}

const UnitMarkerImages& TileMapView::spriteFor(std::size_t modelIndex, qreal scale)
{
    const MarkerViewModel& model = models_[modelIndex];
    Sprite& kept = markerSprites_[modelIndex];
    if (kept.scale == scale && kept.withTitle == titlesVisible_)
        return kept.images;
    if (iconsVisible_ && iconLoader_ && model.unitIconImagePath && !model.unitIconImagePath->empty()) {
        const std::string& url = *model.unitIconImagePath;
        auto icon = unitIcons_.find(url);
        if (icon == unitIcons_.end()) {
            unitIcons_.emplace(url, std::nullopt);
            std::weak_ptr<bool> alive = alive_;
            iconLoader_(url, [this, alive, url](QImage image) {
                if (alive.expired())
                    return;
                unitIcons_[url] = std::move(image);
                // The markers of that icon are drawn again, with it.
                for (std::size_t i = 0; i < models_.size(); ++i)
                    if (models_[i].unitIconImagePath == url)
                        markerSprites_[i] = {};
                layerDirty_ = true;
                QWidget::update();
            });
        } else if (icon->second) {
            ++markerImageBuilds_;
            kept = {sprites_.unitIconImages(model, url, *icon->second, titlesVisible_, scale), model, scale, titlesVisible_};
            return kept.images;
        }
    }
    ++markerImageBuilds_;
    kept = {sprites_.unitImages(model, titlesVisible_, scale), model, scale, titlesVisible_};
    return kept.images;
}

// --- Drawing ---

std::string TileMapView::memoryKey(const TileLayerSpec& layer, const TileId& tile, const TileUrlContext& context) const
{
    if (auto key = tileCacheKey(layer.type, tile, context))
        return *key;
    // Tiles kept nowhere else are still kept for drawing, until the next rebuild.
    return std::to_string(static_cast<int>(layer.type)) + "/" + std::to_string(context.rendererCount) + "/" +
           std::to_string(tileGeneration_) + "/" + std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" +
           std::to_string(tile.y);
}

void TileMapView::render(QPainter& painter)
{
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    painter.fillRect(QRectF(0, 0, camera_.width(), camera_.height()), style_.background);
    drawTiles(painter, scale);
    drawPolylines(painter);
    drawMarkers(painter, scale);
    drawAttribution(painter);
}

void TileMapView::drawTiles(QPainter& painter, qreal scale)
{
    if (layers_.empty())
        return;
    TileUrlContext context = context_ ? context_() : TileUrlContext{};
    context.screenScale = scale;
    const Point focus = camera_.focus();
    const Point centre = camera_.centerPoint();
    const double world = camera_.worldSize();
    bool complete = true;
    std::unordered_set<std::string> wanted;

    for (const TileLayerSpec& layer : layers_) {
        // Sources that do not render for the screen's density are drawn one level finer on a
        // high-density screen, so that their pixels stay sharp.
        const int extra = !layer.scalesWithScreen && scale >= 1.5 ? 1 : 0;
        const int z = camera_.tileZoom(layer.minZoom, layer.maxZoom, extra);
        const double n = std::exp2(z);
        const double side = world / n;
        painter.save();
        painter.translate(focus.x, focus.y);
        painter.rotate(-camera_.bearing());
        const bool exact = std::abs(side - std::round(side)) < 1e-3 && std::fmod(camera_.bearing(), 90) == 0;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
        for (const VisibleTile& visible : camera_.visibleTiles(z)) {
            // Whole logical pixels on both edges keep neighbours free of seams.
            const double left = std::floor((visible.drawnX / n - centre.x) * world);
            const double top = std::floor((visible.id.y / n - centre.y) * world);
            const double right = std::floor(((visible.drawnX + 1) / n - centre.x) * world);
            const double bottom = std::floor(((visible.id.y + 1) / n - centre.y) * world);
            const QRectF rect(left, top, right - left, bottom - top);
            const std::string key = memoryKey(layer, visible.id, context);
            wanted.insert(key);
            if (const QImage* image = tiles_.find(key)) {
                painter.drawImage(rect, *image);
                continue;
            }
            complete = false;
            requestTile(layer, visible.id, key, context);
            for (int level = 1; level <= parentLevels && level <= visible.id.z; ++level) {
                const TileId parent{visible.id.z - level, visible.id.x >> level, visible.id.y >> level};
                const QImage* image = tiles_.find(memoryKey(layer, parent, context));
                if (!image)
                    continue;
                const int parts = 1 << level;
                const double w = double(image->width()) / parts;
                const double h = double(image->height()) / parts;
                const QRectF source((visible.id.x - (parent.x << level)) * w, (visible.id.y - (parent.y << level)) * h, w, h);
                painter.drawImage(rect, *image, source);
                break;
            }
        }
        painter.restore();
    }
    if (loader_)
        loader_->prune([&](MapTileType type, const TileId& tile) {
            for (const TileLayerSpec& layer : layers_)
                if (layer.type == type && wanted.count(memoryKey(layer, tile, context)))
                    return true;
            return false;
        });
    if (complete && !loadedOnce_) {
        loadedOnce_ = true;
        QTimer::singleShot(0, this, [this] { mapDidLoad.emit(); });
    }
}

void TileMapView::requestTile(const TileLayerSpec& layer, const TileId& tile, const std::string& key,
                              const TileUrlContext& context)
{
    if (!loader_ || pending_.count(key))
        return;
    if (auto failed = failed_.find(key); failed != failed_.end()) {
        if (std::chrono::steady_clock::now() < failed->second)
            return;
        failed_.erase(failed);
    }
    pending_.insert(key);
    std::weak_ptr<Receiver> receiver = receiver_;
    const MapTileType type = layer.type;
    loader_->load(type, tile, context, [receiver, key, type, tile](Result<ImageData, TileLoadError> result) {
        QImage image = result.isSuccess() ? decodeTile(result.value()) : QImage();
        const bool undecodable = result.isSuccess() && image.isNull();
        auto strong = receiver.lock();
        if (!strong)
            return;
        Receiver* target = strong.get();
        QMetaObject::invokeMethod(
            target,
            [target, key, type, tile, image = std::move(image), undecodable]() mutable {
                if (target->view)
                    target->view->tileArrived(key, type, tile, std::move(image), undecodable);
            },
            Qt::QueuedConnection);
    });
}

void TileMapView::tileArrived(const std::string& key, MapTileType type, TileId tile, QImage image, bool undecodable)
{
    if (!pending_.erase(key))
        return; // invalidated meanwhile
    if (image.isNull()) {
        if (undecodable && loader_ && context_)
            loader_->discard(type, tile, context_());
        // Asked again later; meanwhile the ancestor or the background shows.
        constexpr auto retry = std::chrono::seconds(20);
        failed_[key] = std::chrono::steady_clock::now() + retry;
        if (!retryTimer_->isActive())
            retryTimer_->start(int(std::chrono::milliseconds(retry).count()) + 50);
        return;
    }
    tiles_.insert(key, std::move(image));
    QWidget::update();
}

void TileMapView::drawMarkers(QPainter& painter, qreal scale)
{
    // The markers are drawn into a layer a margin larger than the view; a pan only moves the
    // layer, which is drawn again when the pan leaves the margin or anything else changes.
    const Point centre = camera_.centerPoint();
    const double world = camera_.worldSize();
    double dxUnit = layerCentre_.x - centre.x;
    dxUnit -= std::round(dxUnit);
    const double cosB = std::cos(camera_.bearing() * 3.141592653589793 / 180);
    const double sinB = std::sin(camera_.bearing() * 3.141592653589793 / 180);
    const double ox = dxUnit * world, oy = (layerCentre_.y - centre.y) * world;
    // The layer's offset on the screen: the world offset turned like the map.
    QPointF offset(ox * cosB + oy * sinB, -ox * sinB + oy * cosB);
    const QSize viewport(int(std::ceil(camera_.width())), int(std::ceil(camera_.height())));
    if (layerDirty_ || layerScale_ != scale || layerZoom_ != camera_.zoom() || layerBearing_ != camera_.bearing() ||
        layerViewport_ != viewport || std::abs(offset.x()) > markerLayerMargin ||
        std::abs(offset.y()) > markerLayerMargin) {
        renderMarkerLayer(scale);
        offset = {};
    }
    layerOffset_ = QPointF(std::round(offset.x() * scale) / scale, std::round(offset.y() * scale) / scale);
    // Pins alone (a track's, an event's) are drawn too, with no unit on the map.
    if (!layerContent_.isEmpty())
        painter.drawImage(layerOffset_ - QPointF(markerLayerMargin, markerLayerMargin) + QPointF(layerContent_.topLeft()) / scale,
                          markerLayer_, QRectF(layerContent_));
    if (userLocation_) {
        const MarkerSprite& sprite = sprites_.userLocationSprite(scale);
        const Point p = camera_.screenPoint(*userLocation_);
        painter.drawImage(QPointF(p.x - sprite.anchor.x(), p.y - sprite.anchor.y()), sprite.image);
    }
}

void TileMapView::setMarkerPaintThreads(int count)
{
    paintThreads_ = std::max(1, count);
    painters_->setMaxThreadCount(std::max(1, paintThreads_ - 1));
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::renderMarkerLayer(qreal scale)
{
    ++markerLayerRenders_;
    layerDirty_ = false;
    layerScale_ = scale;
    layerZoom_ = camera_.zoom();
    layerBearing_ = camera_.bearing();
    layerViewport_ = QSize(int(std::ceil(camera_.width())), int(std::ceil(camera_.height())));
    layerCentre_ = camera_.centerPoint();
    drawnMarkers_.clear();
    placements_.clear();
    const QSizeF logical(layerViewport_.width() + 2 * markerLayerMargin, layerViewport_.height() + 2 * markerLayerMargin);
    const QSize pixels = (logical * scale).toSize();
    if (markerLayer_.size() != pixels || markerLayer_.devicePixelRatio() != scale) {
        markerLayer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        markerLayer_.setDevicePixelRatio(scale);
        markerLayer_.fill(Qt::transparent);
        layerContent_ = {};
    }
    const QRectF bounds = QRectF(QPointF(0, 0), logical).adjusted(-60, -60, 60, 60);
    const MapCamera::Projector projector = camera_.projector();
    // Where one image of a marker goes; false when the marker's place is off the layer.
    auto placeImage = [&](const MarkerSprite& sprite, const QPointF& at) {
        const QPoint pixel(int(std::lround((at.x() - sprite.anchor.x()) * scale)),
                           int(std::lround((at.y() - sprite.anchor.y()) * scale)));
        const QPointF topLeft(pixel.x() / scale, pixel.y() / scale);
        placements_.push_back({&sprite, topLeft, pixel});
        return QRectF(topLeft, sprite.image.deviceIndependentSize());
    };
    auto layerPoint = [&](const Point& unit) -> std::optional<QPointF> {
        const Point p = projector.screenPoint(unit);
        const QPointF at(p.x + markerLayerMargin, p.y + markerLayerMargin);
        if (!bounds.contains(at))
            return std::nullopt;
        return at;
    };
    // The clusters first, then every caption, then the unit markers over them: a caption
    // never hides another unit's marker.
    struct Unit {
        const UnitMarkerImages* images;
        QPointF at;
        std::size_t index;
    };
    std::vector<Unit> units;
    auto addUnit = [&](std::size_t index, const Point& unit) {
        if (auto at = layerPoint(unit))
            units.push_back({&spriteFor(index, scale), *at, index});
    };
    // Pins and clusters lie lowest, as markers without a z-index of their own.
    for (const MarkerViewModel& marker : extraMarkers_)
        if (marker.hasCoordinate())
            if (auto at = layerPoint(mercator::project({*marker.latitude, *marker.longitude})))
                placeImage(sprites_.pinSprite(marker, scale), *at);
    if (notificationMarker_)
        if (auto at = layerPoint(mercator::project(*notificationMarker_)))
            placeImage(sprites_.notificationSprite(scale), *at);
    for (std::size_t i = 0; i < clusterMarkers_.size(); ++i) {
        const ClusterMarker& marker = clusterMarkers_[i];
        if (marker.onMap)
            if (auto at = layerPoint(mercator::project(marker.position)))
                drawnMarkers_.push_back({placeImage(sprites_.clusterSprite(marker.unitIds.size(), scale), *at), marker.id, true});
    }
    for (std::size_t i = 0; i < models_.size(); ++i)
        if (!hidden_[i] && models_[i].hasCoordinate())
            addUnit(i, unitPoints_[i]);
    for (const Unit& unit : units)
        if (unit.images->caption)
            placeImage(*unit.images->caption, unit.at);
    for (const Unit& unit : units) {
        QRectF rect;
        if (selectedUnit_ && models_[unit.index].id == *selectedUnit_)
            placeImage(sprites_.selectionSprite(scale), unit.at);
        if (unit.images->arrow)
            rect |= placeImage(*unit.images->arrow, unit.at);
        if (unit.images->body)
            rect |= placeImage(*unit.images->body, unit.at);
        if (!rect.isEmpty())
            drawnMarkers_.push_back({rect, static_cast<std::uint64_t>(models_[unit.index].id), false});
    }

    for (int y = layerContent_.top(); y <= layerContent_.bottom(); ++y)
        std::memset(markerLayer_.scanLine(y) + std::size_t(layerContent_.left()) * 4, 0,
                    std::size_t(layerContent_.width()) * 4);
    QRect content;
    markerLayerPixels_ = 0;
    for (const Placement& placement : placements_) {
        content |= QRect(placement.pixel, placement.sprite->image.size());
        markerLayerPixels_ += std::size_t(placement.sprite->image.width()) * std::size_t(placement.sprite->image.height());
    }
    // A pixel more on each side for any rounding in the drawing.
    layerContent_ = content.adjusted(-1, -1, 1, 1) & markerLayer_.rect();
    if (layerContent_.isEmpty())
        return;

    // The layer is blended in strips of rows, each strip with the markers that reach into it,
    // in their order: every pixel sees the same images in the same order as when drawn in one
    // go, and one strip's rows stay in the processor's cache while its markers are blended
    // (in marker order the rows would be fetched from memory for every image). A large fleet
    // is drawn by several threads at once, each on its own run of strips; the images are
    // only read.
    uchar* bits = markerLayer_.bits();
    const qsizetype stride = markerLayer_.bytesPerLine();
    const int top = layerContent_.top(), rows = layerContent_.height();
    const int strips = (rows + stripRows - 1) / stripRows;
    stripStart_.assign(std::size_t(strips) + 1, 0);
    auto stripsOf = [&](const Placement& placement) {
        const int py = placement.pixel.y();
        const int first = std::max(py, top) - top, last = std::min(py + placement.sprite->image.height(), top + rows) - 1 - top;
        return std::make_pair(first / stripRows, last < first ? -1 : last / stripRows);
    };
    for (const Placement& placement : placements_) {
        const auto [s0, s1] = stripsOf(placement);
        for (int s = s0; s <= s1; ++s)
            ++stripStart_[std::size_t(s) + 1];
    }
    for (int s = 0; s < strips; ++s)
        stripStart_[std::size_t(s) + 1] += stripStart_[std::size_t(s)];
    stripItems_.resize(stripStart_.back());
    stripFill_.assign(stripStart_.begin(), stripStart_.end() - 1);
    for (std::uint32_t i = 0; i < placements_.size(); ++i) {
        const auto [s0, s1] = stripsOf(placements_[i]);
        for (int s = s0; s <= s1; ++s)
            stripItems_[stripFill_[std::size_t(s)]++] = i;
    }

    // Every marker image sits on whole pixels, so a strip blends its rows directly: a
    // painter's call per image would cost more than the few hundred pixels it blends.
    const int layerWidth = markerLayer_.width();
    auto paintStrips = [this, bits, stride, top, rows, layerWidth](int from, int to) {
        for (int s = from; s < to; ++s) {
            const int y0 = top + s * stripRows, y1 = std::min(top + rows, y0 + stripRows);
            for (std::size_t k = stripStart_[std::size_t(s)]; k < stripStart_[std::size_t(s) + 1]; ++k) {
                const Placement& placement = placements_[stripItems_[k]];
                const QImage& image = placement.sprite->image;
                if (image.format() != QImage::Format_ARGB32_Premultiplied)
                    continue; // every marker image is drawn on a premultiplied canvas
                const int px = placement.pixel.x(), py = placement.pixel.y();
                const int r0 = std::max(y0, py), r1 = std::min(y1, py + image.height());
                const int c0 = std::max(0, px), c1 = std::min(layerWidth, px + image.width());
                if (r0 >= r1 || c0 >= c1)
                    continue;
                for (int y = r0; y < r1; ++y)
                    blendSourceOver(reinterpret_cast<std::uint32_t*>(bits + y * stride) + c0,
                                    reinterpret_cast<const std::uint32_t*>(image.constScanLine(y - py)) + (c0 - px), c1 - c0);
            }
        }
    };
    const int bands = static_cast<int>(std::clamp<std::size_t>(placements_.size() / markersPerBand, 1,
                                                               std::size_t(std::clamp(paintThreads_, 1, std::max(1, strips)))));
    for (int band = 1; band < bands; ++band)
        painters_->start([paintStrips, band, bands, strips] { paintStrips(strips * band / bands, strips * (band + 1) / bands); });
    paintStrips(0, strips / bands);
    painters_->waitForDone();
}

void TileMapView::drawPolylines(QPainter& painter)
{
    if (polylines_.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF visible = QRectF(0, 0, camera_.width(), camera_.height()).adjusted(-64, -64, 64, 64);
    QPolygonF line;
    for (const MapPolyline& polyline : polylines_) {
        line.clear();
        for (const Coordinate& place : polyline.path) {
            const Point p = camera_.screenPoint(place);
            line << QPointF(p.x, p.y);
        }
        if (line.isEmpty() || !line.boundingRect().adjusted(-1, -1, 1, 1).intersects(visible))
            continue;
        const QColor colour = QColor::fromRgba(polyline.argb);
        QPen pen(colour, polyline.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
    }
    painter.restore();
}

void TileMapView::drawAttribution(QPainter& painter)
{
    if (attribution_.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(attribution_) + 10, metrics.height() + 4);
    const QRectF box(camera_.width() - size.width(), camera_.height() - size.height(), size.width(), size.height());
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, attribution_);
}

void TileMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter);
}

void TileMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    camera_.setViewport(width(), height());
    scaleLine_->move(12, height() - scaleLine_->height() - 12);
    cameraChanged();
}

// --- Input ---

void TileMapView::panWithKeys(double dx, double dy)
{
    stopMotion();
    camera_.panBy(dx, dy);
    cameraChanged();
}

void TileMapView::keyPressEvent(QKeyEvent* event)
{
    const double stepX = width() * keyboardPanFraction;
    const double stepY = height() * keyboardPanFraction;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        shift ? rotateBy(-keyboardRotation) : panWithKeys(stepX, 0);
        break;
    case Qt::Key_Right:
        shift ? rotateBy(keyboardRotation) : panWithKeys(-stepX, 0);
        break;
    case Qt::Key_Up:
        panWithKeys(0, stepY);
        break;
    case Qt::Key_Down:
        panWithKeys(0, -stepY);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_PageUp:
        zoomIn();
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
    case Qt::Key_PageDown:
        zoomOut();
        break;
    case Qt::Key_N:
        rotateToNorth();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TileMapView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::RightButton) {
        if (auto place = coordinate(event->position()))
            didLongPress.emit(*place);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    stopMotion();
    pressPoint_ = event->position();
    lastPoint_ = event->position();
    dragging_ = false;
    samples_.clear();
    samples_.push_back({clock_.elapsed(), event->position()});
}

void TileMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressPoint_ || !gesturesEnabled_)
        return;
    const QPointF position = event->position();
    if (!dragging_) {
        if (QLineF(*pressPoint_, position).length() < dragThreshold)
            return;
        dragging_ = true;
        mapWillMoveByGesture.emit();
    }
    const QPointF delta = position - lastPoint_;
    lastPoint_ = position;
    camera_.panBy(delta.x(), delta.y());
    samples_.push_back({clock_.elapsed(), position});
    if (samples_.size() > 8)
        samples_.erase(samples_.begin());
    cameraChanged();
}

void TileMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressPoint_)
        return;
    pressPoint_.reset();
    if (!dragging_) {
        handleTap(event->position());
        return;
    }
    dragging_ = false;
    // The speed of the last tenth of a second of the drag carries the map on.
    const qint64 now = clock_.elapsed();
    std::pair<qint64, QPointF> first{now, event->position()};
    for (const auto& sample : samples_)
        if (now - sample.first <= 100) {
            first = sample;
            break;
        }
    const double dt = (now - first.first) / 1000.0;
    if (dt > 0.005) {
        velocity_ = (event->position() - first.second) / dt;
        if (std::hypot(velocity_.x(), velocity_.y()) > inertiaMinSpeed * 4) {
            inertiaLast_ = now;
            inertia_->start();
        }
    }
}

void TileMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && gesturesEnabled_)
        zoomAbout(camera_.zoom() + 1, event->position());
}

void TileMapView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120; a touchpad sends small steps, which zoom smoothly.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0 && gesturesEnabled_) {
        mapWillMoveByGesture.emit();
        zoomAbout(camera_.zoom() + steps * 0.5, event->position());
    }
    event->accept();
}

bool TileMapView::event(QEvent* event)
{
    if (!gesturesEnabled_ && (event->type() == QEvent::Gesture || event->type() == QEvent::NativeGesture))
        return QWidget::event(event);
    if (event->type() == QEvent::Gesture) {
        // A pinch on a touch screen zooms about the middle of the fingers.
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->state() == Qt::GestureStarted)
                mapWillMoveByGesture.emit();
            if ((pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) && pinch->scaleFactor() > 0)
                zoomAbout(camera_.zoom() + std::log2(pinch->scaleFactor()), mapFromGlobal(pinch->centerPoint()));
            gestures->accept(pinch);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAbout(camera_.zoom() + std::log2(1 + gesture->value()), gesture->position());
            return true;
        }
        if (gesture->gestureType() == Qt::RotateNativeGesture) {
            rotateBy(-gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

void TileMapView::handleTap(const QPointF& point)
{
    const QPointF inLayer = point - layerOffset_ + QPointF(markerLayerMargin, markerLayerMargin);
    for (auto it = drawnMarkers_.rbegin(); it != drawnMarkers_.rend(); ++it) {
        if (!it->rect.contains(inLayer))
            continue;
        // The marker as it stands now: one that left since it was drawn answers nothing.
        MarkerTap tap;
        if (it->isCluster) {
            auto cluster = std::find_if(clusterMarkers_.begin(), clusterMarkers_.end(),
                                        [&](const ClusterMarker& marker) { return marker.id == it->key; });
            if (cluster == clusterMarkers_.end())
                return;
            tap.clusterUnitIds = cluster->unitIds;
            tap.position = cluster->position;
        } else {
            auto index = modelIndex_.find(static_cast<std::int64_t>(it->key));
            if (index == modelIndex_.end() || !models_[index->second].hasCoordinate())
                return;
            const MarkerViewModel& model = models_[index->second];
            tap.unitId = model.id;
            tap.position = {*model.latitude, *model.longitude};
        }
        didTapMarker.emit(tap);
        return;
    }
}

} // namespace fleet
