#include "Maps/Views/TileMapView.hpp"

#include "Platform/Localization.hpp"
#include "Maps/Views/MapScaleLine.hpp"
#include "Maps/WebMercator.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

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
      cameraAnimation_(new QVariantAnimation(this)), inertia_(new QTimer(this)), scaleLine_(new MapScaleLine(this))
{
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
    if (change.userLocationLeftCenter)
        userLocationDidLeaveCenter.emit();
    // The ruler measures the ground under its own width, at its vertical centre.
    const QPointF left = scaleLine_->geometry().topLeft() + QPointF(0, scaleLine_->height() / 2.0);
    const auto a = coordinate(left);
    const auto b = coordinate(left + QPointF(scaleLine_->width(), 0));
    scaleLine_->update(a && b ? mercator::distance(*a, *b) : 0);
    cameraDidChange.emit();
    zoomLimitsDidChange.emit(change.canZoomIn, change.canZoomOut);
    if (change.newBearing)
        bearingDidChange.emit(*change.newBearing);
    if (change.zoomChanged)
        regroup();
    QWidget::update();
}

// --- Markers ---

void TileMapView::setViewModels(std::vector<MarkerViewModel> models)
{
    std::unordered_map<std::int64_t, Sprite> kept;
    modelIndex_.clear();
    for (std::size_t i = 0; i < models.size(); ++i) {
        modelIndex_[models[i].id] = i;
        auto old = markerSprites_.find(models[i].id);
        if (old != markerSprites_.end() && !old->second.drawnFrom.isImageDifferent(models[i]) &&
            old->second.drawnFrom.title == models[i].title)
            kept.emplace(models[i].id, std::move(old->second));
    }
    markerSprites_ = std::move(kept);
    models_ = std::move(models);
    clustering_.clearItems();
    clustering_.addItems(models_);
    regroup();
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
    MarkerViewModel& current = models_[it->second];
    const bool moved = current.latitude != model.latitude || current.longitude != model.longitude;
    auto sprite = markerSprites_.find(model.id);
    if (force || (sprite != markerSprites_.end() &&
                  (sprite->second.drawnFrom.isImageDifferent(model) || sprite->second.drawnFrom.title != model.title)))
        markerSprites_.erase(model.id);
    current = model;
    layerDirty_ = true;
    if (moved) {
        clustering_.clearItems();
        clustering_.addItems(models_);
        regroup();
    } else {
        QWidget::update();
    }
}

void TileMapView::setGroupingEnabled(bool enabled)
{
    groupingEnabled_ = enabled;
    regroup();
}

void TileMapView::setTitlesVisible(bool visible)
{
    titlesVisible_ = visible;
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::regroup()
{
    grouped_ = groupingEnabled_ && static_cast<float>(camera_.zoom()) < clustersHiddenFromZoom;
    if (grouped_)
        clusters_ = clustering_.clusters(static_cast<float>(camera_.zoom()));
    else
        clusters_ = {};
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::setUserLocation(std::optional<Coordinate> location)
{
    userLocation_ = location;
    tracker_.setUserLocation(location);
    QWidget::update();
}

const MarkerSprite& TileMapView::spriteFor(std::size_t modelIndex, qreal scale)
{
    const MarkerViewModel& model = models_[modelIndex];
    auto it = markerSprites_.find(model.id);
    if (it != markerSprites_.end() && it->second.scale == scale && it->second.withTitle == titlesVisible_)
        return it->second.sprite;
    ++markerImageBuilds_;
    Sprite sprite{sprites_.unitSprite(model, titlesVisible_, scale), model, scale, titlesVisible_};
    return (markerSprites_[model.id] = std::move(sprite)).sprite;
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
    if (!drawnMarkers_.empty())
        painter.drawImage(layerOffset_ - QPointF(markerLayerMargin, markerLayerMargin), markerLayer_);
    if (userLocation_) {
        const MarkerSprite& sprite = sprites_.userLocationSprite(scale);
        const Point p = camera_.screenPoint(*userLocation_);
        painter.drawImage(QPointF(p.x - sprite.anchor.x(), p.y - sprite.anchor.y()), sprite.image);
    }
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
    const QSizeF logical(layerViewport_.width() + 2 * markerLayerMargin, layerViewport_.height() + 2 * markerLayerMargin);
    const QSize pixels = (logical * scale).toSize();
    if (markerLayer_.size() != pixels)
        markerLayer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    markerLayer_.setDevicePixelRatio(scale);
    markerLayer_.fill(Qt::transparent);
    QPainter painter(&markerLayer_);
    const QRectF bounds = QRectF(QPointF(0, 0), logical).adjusted(-60, -60, 60, 60);
    auto place = [&](const MarkerSprite& sprite, const Coordinate& position, std::size_t entry, bool isCluster) {
        const Point p = camera_.screenPoint(position);
        const double x = p.x + markerLayerMargin, y = p.y + markerLayerMargin;
        if (!bounds.contains(x, y))
            return;
        const QPointF topLeft(std::round((x - sprite.anchor.x()) * scale) / scale,
                              std::round((y - sprite.anchor.y()) * scale) / scale);
        painter.drawImage(topLeft, sprite.image);
        drawnMarkers_.push_back({QRectF(topLeft, sprite.image.deviceIndependentSize()), entry, isCluster});
    };
    if (grouped_) {
        for (std::size_t i = 0; i < clusters_.size(); ++i) {
            const auto& entry = clusters_[i];
            if (entry.count > 1) {
                place(sprites_.clusterSprite(entry.count, scale), entry.position, i, true);
            } else if (entry.count == 1) {
                const auto item = clusters_.items(entry)[0];
                auto index = modelIndex_.find(item.unitId);
                if (index != modelIndex_.end())
                    place(spriteFor(index->second, scale), item.position, index->second, false);
            }
        }
    } else {
        for (std::size_t i = 0; i < models_.size(); ++i)
            if (models_[i].hasCoordinate())
                place(spriteFor(i, scale), {*models_[i].latitude, *models_[i].longitude}, i, false);
    }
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
    if (!pressPoint_)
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
    if (event->button() == Qt::LeftButton)
        zoomAbout(camera_.zoom() + 1, event->position());
}

void TileMapView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120; a touchpad sends small steps, which zoom smoothly.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        mapWillMoveByGesture.emit();
        zoomAbout(camera_.zoom() + steps * 0.5, event->position());
    }
    event->accept();
}

bool TileMapView::event(QEvent* event)
{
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
        if (it->isCluster) {
            std::vector<MarkerViewModel> members;
            for (const ClusterItem& item : clusters_.items(clusters_[it->entry]))
                if (auto index = modelIndex_.find(item.unitId); index != modelIndex_.end())
                    members.push_back(models_[index->second]);
            didTapCluster.emit(members);
        } else {
            didTapUnit.emit(models_[it->entry]);
        }
        return;
    }
}

} // namespace fleet
