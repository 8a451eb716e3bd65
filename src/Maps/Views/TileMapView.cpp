#include "Maps/Views/TileMapView.hpp"

#include "Maps/PixelBlend.hpp"
#include "Network/ImageManager.hpp"

#include "Maps/Views/MapAccessibility.hpp"
#include "Maps/Views/MapScaleLine.hpp"
#include "Maps/WebMercator.hpp"
#include "Platform/Localization.hpp"

#include <QAccessible>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>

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
// A host that zooms about its focus sizes an overlay with + and −, and places it with the arrows.
constexpr double keyboardFineZoom = 0.25;
constexpr double keyboardNudge = 8;
constexpr int parentLevels = 6;
constexpr double inertiaFriction = 4.0;  // per second, exponential
constexpr double inertiaMinSpeed = 30.0; // logical pixels per second
constexpr double dragThreshold = 4.0;

bool whollyTransparent(const QImage& premultiplied)
{
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        if (std::any_of(row, row + premultiplied.width(), [](QRgb pixel) { return pixel != 0; }))
            return false;
    }
    return true;
}

QImage decodeTile(const ImageData& data)
{
    QImage image;
    if (!data || !image.loadFromData(reinterpret_cast<const uchar*>(data->data()), static_cast<int>(data->size())))
        return {};
    const bool opaque = !image.hasAlphaChannel();
    // Converted in place where the formats allow it: no second copy of the pixels.
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A layer over the map (the geofences) is empty on most of its tiles: such a tile is kept
    // as one transparent pixel, which draws exactly as nothing, scaled or not.
    if (!opaque && whollyTransparent(image)) {
        QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    return image;
}

} // namespace

TileMapView::TileMapView(std::shared_ptr<TileLoader> loader, ContextProvider context, const IconFontProvider& icons,
                         const Localization& texts, Style style, QWidget* parent)
    // Qt keeps the first accessible interface made for a widget, and one is made as soon as
    // the widget is named: the map's own must be known before that.
    : QWidget((installMapAccessibility(), parent)), loader_(std::move(loader)), context_(std::move(context)),
      style_(style), sprites_(icons, style.baseColor, style.directionColor),
      receiver_(new Receiver, [](Receiver* receiver) { receiver->deleteLater(); }), retryTimer_(new QTimer(this)),
      cameraAnimation_(new QVariantAnimation(this)), inertia_(new QTimer(this)),
      scaleLine_(new MapScaleLine(texts, this)), painters_(QThreadPool::globalInstance()), workers_(*painters_)
{
    layerFiller_ = new QTimer(this);
    layerFiller_->setSingleShot(true);
    connect(layerFiller_, &QTimer::timeout, this, [this] {
        // A few milliseconds at a time, so that input is never kept waiting.
        if (layerDirty_ || layerScale_ == 0)
            return;
        captionsLeft_ = captionsPerTurn;
        startBoundedTurn(imagesUntilMs);
        layerOnWorker_ = true;
        if (!completeCaptions(layerScale_)) {
            imagesBounded_ = layerOnWorker_ = false;
            layerFiller_->start();
            return;
        }
        QElapsedTimer spent;
        spent.start();
        if (!fillAroundView(layerScale_, [&] { return spent.elapsed() < 4; }) || !captionlessTiles_.empty())
            layerFiller_->start();
        imagesBounded_ = layerOnWorker_ = false;
    });
    iconsArrived_ = new QTimer(this);
    iconsArrived_->setSingleShot(true);
    iconsArrived_->setInterval(100);
    connect(iconsArrived_, &QTimer::timeout, this, [this] { applyArrivedIcons(); });
    iconAsker_ = new QTimer(this);
    iconAsker_->setSingleShot(true);
    connect(iconAsker_, &QTimer::timeout, this, [this] { askForIcons(); });
    setMarkerPaintThreads(std::min(4, QThread::idealThreadCount()));
    receiver_->view = this;
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(texts.text("MAP")));
    movingText_ = QString::fromStdString(texts.text("A11Y_MOVING"));
    parkedText_ = QString::fromStdString(texts.text("A11Y_PARKING"));
    clusterText_ = QString::fromStdString(texts.text("A11Y_CLUSTER"));
    readerNews_ = new QTimer(this);
    readerNews_->setSingleShot(true);
    readerNews_->setInterval(300);
    connect(readerNews_, &QTimer::timeout, this, [this] { tellReadersWhatTheMapShows(*this); });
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
    heldFrame_.reset(); // the kept picture shows the sources before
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
    ++tilesVersion_;
    tiles_.clear();
    pending_.clear();
    failed_.clear();
    heldFrame_.reset(); // the kept picture shows the tiles before the rebuild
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
    // Measured against the widget's size, which a widget not shown yet has before its resize
    // event: padding for a viewport still at its old size would be refused.
    if (camera_.width() != width() || camera_.height() != height())
        camera_.setViewport(width(), height());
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

QPointF TileMapView::zoomAnchor(const QPointF& pointer) const
{
    if (!zoomsAboutFocus_)
        return pointer;
    const Point f = camera_.focus();
    return {f.x, f.y};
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
    auto own = std::make_shared<std::vector<MarkerViewModel>>(std::move(models));
    setUnitMarkers(own);
    ownModels_ = std::move(own);
}

void TileMapView::setUnitMarkers(std::shared_ptr<const std::vector<MarkerViewModel>> shared)
{
    ownModels_.reset();
    const std::vector<MarkerViewModel>& models = *shared;
    // A unit's image is kept while it would look the same.
    std::vector<Sprite> kept(models.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        auto old = modelIndex_.find(models[i].id);
        if (old == modelIndex_.end() || old->second >= markerSprites_.size())
            continue;
        Sprite& sprite = markerSprites_[old->second];
        if (sprite.scale != 0 && !sprite.drawnFrom.isImageDifferent(models[i]) &&
            sprite.drawnFrom.title == models[i].title)
            kept[i] = std::move(sprite);
    }
    markerSprites_ = std::move(kept);
    modelIndex_.clear();
    modelIndex_.reserve(models.size());
    unitPoints_.resize(models.size());
    hidden_.assign(models.size(), 0);
    for (std::size_t i = 0; i < models.size(); ++i) {
        modelIndex_[models[i].id] = i;
        unitPoints_[i] = unitPointOf(models[i]);
        hidden_[i] = hiddenIds_.contains(models[i].id);
    }
    models_ = std::move(shared);
    if (selectedUnit_ && !modelIndex_.contains(*selectedUnit_))
        selectedUnit_.reset();
    layerDirty_ = true;
    QWidget::update();
}

void TileMapView::updateUnitMarker(const MarkerViewModel& model, bool force)
{
    auto it = modelIndex_.find(model.id);
    if (it == modelIndex_.end()) {
        // A marker layer has added the model last to the models it shares.
        if (!ownModels_)
            return setUnitMarkers(models_);
        auto models = *ownModels_;
        models.push_back(model);
        setViewModels(std::move(models));
        return;
    }
    const std::size_t index = it->second;
    Sprite& sprite = markerSprites_[index];
    if (force ||
        (sprite.scale != 0 && (sprite.drawnFrom.isImageDifferent(model) || sprite.drawnFrom.title != model.title)))
        sprite = {};
    // Its icon may be another now, asked for when the unit is next passed (asking for one
    // known or asked for already is a look-up).
    sprite.iconAsked = false;
    if (ownModels_)
        (*ownModels_)[index] = model;
    unitPoints_[index] = unitPointOf(model);
    // A unit behind its cluster is drawn nowhere until a regrouping shows it; another is moved
    // on the layer by the next paint, which draws again only the tiles it left or reaches.
    if (hidden_[index])
        return;
    markModelMoved(index);
    QWidget::update();
}

void TileMapView::markModelMoved(std::size_t index)
{
    if (!layerDirty_ && index < isMoved_.size() && !isMoved_[index]) {
        isMoved_[index] = 1;
        movedModels_.push_back(static_cast<std::uint32_t>(index));
    }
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
    for (std::size_t i = 0; i < models_->size(); ++i)
        hidden_[i] = hiddenIds_.contains((*models_)[i].id);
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
    return drawnClusters_;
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
    const MarkerViewModel& model = (*models_)[modelIndex];
    Sprite& kept = markerSprites_[modelIndex];
    const bool titled = titlesVisible_ && model.title && !model.title->empty();
    auto drawCaption = [&] { return !titled || sprites_.hasCaption(*model.title, scale) || mayDrawCaption(); };
    if (kept.scale == scale && kept.withTitle == titlesVisible_) {
        // With this turn's captions drawn, a caption still to draw waits without a look-up.
        if (kept.captionPending && captionsLeft_ > 0 && drawCaption()) {
            kept.images.caption = sprites_.unitCaption(*model.title, scale);
            kept.captionPending = false;
            captionDrawn(modelIndex);
        }
        return kept.images;
    }
    static const UnitMarkerImages none;
    // Left for a later turn already: asked again for its other images and on every tile.
    if (kept.imagesPending && kept.pendingTurn == boundedTurn_ && imagesBounded_)
        return none;
    auto leave = [&]() -> const UnitMarkerImages& {
        kept.imagesPending = true;
        kept.pendingTurn = boundedTurn_;
        return none;
    };
    const bool withIcon = iconsVisible_ && iconLoader_ && model.unitIconImagePath && !model.unitIconImagePath->empty();
    // The icon is asked for when the unit is first passed, whether the turn has time left for
    // its images or not (for a little longer): the icons come as soon as they would if the
    // turn drew them all.
    if (withIcon && !kept.iconAsked &&
        (!imagesBounded_ || boundedClock_.elapsed() < boundedUntilMs_ + iconsFoundAfterMs)) {
        kept.iconAsked = true;
        if (unitIcons_.emplace(*model.unitIconImagePath, std::nullopt).second) {
            // Asked for by later turns: a fleet's first drawing would otherwise ask for every
            // unit's icon in its one turn.
            iconsToAsk_.push_back(*model.unitIconImagePath);
            if (!iconAsker_->isActive())
                iconAsker_->start();
        }
    }
    // Finding the images a unit shares has a share of the turn of its own: a fleet's first
    // showing finds thousands, and those left over show in later turns.
    if (imagesBounded_ && (foundSpentNs_ >= findImagesMsPerTurn * 1'000'000 || !turnHasTimeLeft()))
        return leave();
    QElapsedTimer spent;
    spent.start();
    bool drew = false;
    struct Spent {
        QElapsedTimer& clock;
        const bool& drew;
        qint64& found;
        qint64& drawn;
        ~Spent() { (drew ? drawn : found) += clock.nsecsElapsed(); }
    } counted{spent, drew, foundSpentNs_, imagesSpentNs_};
    // Images not drawn before wait for a turn with time left for them.
    auto build = [&](bool known, auto draw) -> const UnitMarkerImages& {
        if (!known && !mayDrawImages())
            return leave();
        drew = !known;
        ++markerImageBuilds_;
        kept = {draw(), model, scale, titlesVisible_};
        kept.captionPending = titled && !kept.images.caption;
        return kept.images;
    };
    if (withIcon) {
        if (auto icon = unitIcons_.find(*model.unitIconImagePath); icon != unitIcons_.end() && icon->second) {
            const UnitIcon& shown = *icon->second;
            return build(sprites_.hasUnitIconImages(model, shown.look, shown.image.isNull(), scale), [&] {
                return sprites_.unitIconImages(model, shown.look, shown.image, titlesVisible_, scale, drawCaption());
            });
        }
    }
    return build(sprites_.hasUnitImages(model, scale),
                 [&] { return sprites_.unitImages(model, titlesVisible_, scale, drawCaption()); });
}

void TileMapView::captionDrawn(std::size_t modelIndex)
{
    if (modelIndex < entryOfModel_.size() && entryOfModel_[modelIndex] != noEntry)
        ++layerEntries_[entryOfModel_[modelIndex]].stamp;
}

void TileMapView::startBoundedTurn(qint64 untilMs)
{
    boundedUntilMs_ = untilMs;
    imagesBounded_ = true;
    imagesSpentNs_ = 0;
    foundSpentNs_ = 0;
    ++boundedTurn_;
    boundedClock_.start();
}

bool TileMapView::turnHasTimeLeft() const
{
    return boundedClock_.elapsed() < boundedUntilMs_;
}

bool TileMapView::mayDrawImages() const
{
    return !imagesBounded_ || (imagesSpentNs_ < newImagesMsPerTurn * 1'000'000 && turnHasTimeLeft());
}

void TileMapView::askForIcons()
{
    if (!iconLoader_) {
        iconsToAsk_.clear();
        return;
    }
    QElapsedTimer spent;
    spent.start();
    std::size_t next = 0;
    for (; next < iconsToAsk_.size() && spent.elapsed() < 3; ++next) {
        const std::string url = iconsToAsk_[next];
        std::weak_ptr<bool> alive = alive_;
        iconLoader_(url, [this, alive, url](QImage image) {
            if (alive.expired())
                return;
            // Alike images share one look, whatever address they came from.
            std::string look = image.isNull()
                                   ? std::string()
                                   : std::to_string(image.width()) + "x" + std::to_string(image.height()) + ":" +
                                         std::to_string(qHashBits(image.constBits(), image.sizeInBytes()));
            unitIcons_[url] = UnitIcon{std::move(image), std::move(look)};
            // The markers of the icons that came meanwhile are drawn again with them, in one
            // go: a fleet's icons come one by one.
            arrivedIcons_.insert(url);
            if (!iconsArrived_->isActive())
                iconsArrived_->start();
        });
    }
    iconsToAsk_.erase(iconsToAsk_.begin(), iconsToAsk_.begin() + std::ptrdiff_t(next));
    if (!iconsToAsk_.empty())
        iconAsker_->start();
}

void TileMapView::applyArrivedIcons()
{
    if (arrivedIcons_.empty())
        return;
    // Their markers are drawn again where they stand, as a move draws them: the layer stays.
    for (std::size_t i = 0; i < models_->size(); ++i)
        if ((*models_)[i].unitIconImagePath && arrivedIcons_.contains(*(*models_)[i].unitIconImagePath)) {
            markerSprites_[i] = {};
            if (!hidden_[i] && i < entryOfModel_.size() && entryOfModel_[i] != noEntry)
                markModelMoved(i);
        }
    arrivedIcons_.clear();
    QWidget::update();
}

bool TileMapView::mayDrawCaption()
{
    if (captionsLeft_ == 0 || (imagesBounded_ && !turnHasTimeLeft()))
        return false;
    --captionsLeft_;
    return true;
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
    // The whole map, every caption and marker drawn.
    captionsLeft_ = SIZE_MAX;
    if (!layerDirty_ && layerScale_ == scale)
        completeCaptions(scale);
    paintMap(painter, scale);
    captionsLeft_ = captionsPerTurn;
}

void TileMapView::paintMap(QPainter& painter, qreal scale)
{
    drawBackdrop(painter, scale);
    drawPolylines(painter);
    drawMarkers(painter, scale);
    drawAttribution(painter);
}

void TileMapView::setBackdropKept(bool kept)
{
    backdropKept_ = kept;
    QWidget::update();
}

std::optional<QImage::Format> TileMapView::backdropFormat(QPainter& painter, qreal scale) const
{
    // Copied pixel for pixel only where the backdrop covers the device wholly, on whole
    // device pixels, and in the device's own format; anything else is drawn directly.
    if (!backdropKept_ || style_.background.alpha() != 255 || scale != std::round(scale) || !painter.device())
        return std::nullopt;
    QPaintDevice& device = *painter.device();
    const qreal perPoint = device.devType() == QInternal::Widget ? 1 : device.devicePixelRatioF();
    if (QSizeF(device.width(), device.height()) / perPoint != QSizeF(camera_.width(), camera_.height()))
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.m12() != 0 || transform.m21() != 0 || transform.m11() != transform.m22() ||
        (transform.m11() != 1 && transform.m11() != scale) || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
        return std::nullopt;
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image)
        return std::nullopt;
    const QImage::Format format = static_cast<const QImage*>(target)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
        return std::nullopt;
    return format;
}

void TileMapView::drawBackdrop(QPainter& painter, qreal scale)
{
    const QRectF area(0, 0, camera_.width(), camera_.height());
    std::vector<TilePass> passes = planTiles(scale);
    const std::optional<QImage::Format> format = backdropFormat(painter, scale);
    if (!format) {
        painter.fillRect(area, style_.background);
        drawTiles(painter, passes);
        return;
    }
    const Frame frame = frameNow(scale, *format);
    // Shown again where it was hidden, the map shows the picture it kept until the tiles in
    // view that it gave back have come again; a move, a failed tile or a rebuild ends it.
    if (heldFrame_) {
        if (*heldFrame_ == frame && !planComplete_ && !pending_.empty() && !backdrop_.isNull()) {
            painter.drawImage(QPointF(0, 0), backdrop_);
            return;
        }
        heldFrame_.reset();
    }
    // Between two polls only the markers change: the tiles under them are copied, not
    // scaled and filtered again.
    Backdrop wanted{std::move(passes), (area.size() * scale).toSize(), scale, *format, tilesVersion_};
    if (!(wanted == backdropOf_) || backdrop_.isNull()) {
        if (backdrop_.size() != wanted.pixels || backdrop_.format() != wanted.format)
            backdrop_ = QImage(wanted.pixels, wanted.format);
        backdrop_.setDevicePixelRatio(scale);
        QPainter canvas(&backdrop_);
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        canvas.fillRect(area, style_.background);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        drawTiles(canvas, wanted.passes);
        canvas.end();
        backdropOf_ = std::move(wanted);
        ++backdropRenders_;
    }
    backdropFrame_ = frame;
    painter.drawImage(QPointF(0, 0), backdrop_);
}

TileMapView::Frame TileMapView::frameNow(qreal scale, QImage::Format format) const
{
    return Frame{camera_.centerPoint(),
                 camera_.focus(),
                 camera_.zoom(),
                 camera_.bearing(),
                 QSize(int(std::lround(camera_.width() * scale)), int(std::lround(camera_.height() * scale))),
                 scale,
                 format};
}

std::size_t TileMapView::decodedTilesOnDisk() const
{
    return tiles_.sumOf([](const DecodedTile& tile) { return tile.onDisk ? 1 : 0; });
}

std::size_t TileMapView::decodedTileBytes() const
{
    return tiles_.sumOf([](const DecodedTile& tile) { return std::size_t(tile.image.sizeInBytes()); });
}

void TileMapView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden by the app (its screen left for another tab or screen), the map keeps no decoded
    // tile that the disk cache gives back in a few milliseconds: only the picture of the last
    // frame, which shows while they come again. Without that picture they stay, or the map
    // would show blank tiles when it comes back. Tiles kept nowhere else stay either way.
    if (event->spontaneous() || backdrop_.isNull() || !backdropKept_)
        return;
    const std::size_t dropped = tiles_.eraseIf([](const std::string&, const DecodedTile& tile) { return tile.onDisk; });
    if (dropped == 0)
        return;
    ++tilesVersion_;
    heldFrame_ = backdropFrame_;
}

std::vector<TileMapView::TilePass> TileMapView::planTiles(qreal scale)
{
    std::vector<TilePass> passes;
    if (layers_.empty())
        return passes;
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
        const bool exact = std::abs(side - std::round(side)) < 1e-3 && std::fmod(camera_.bearing(), 90) == 0;
        TilePass& pass = passes.emplace_back(TilePass{focus.x, focus.y, camera_.bearing(), !exact, {}});
        for (const VisibleTile& visible : camera_.visibleTiles(z)) {
            // Whole logical pixels on both edges keep neighbours free of seams.
            const double left = std::floor((visible.drawnX / n - centre.x) * world);
            const double top = std::floor((visible.id.y / n - centre.y) * world);
            const double right = std::floor(((visible.drawnX + 1) / n - centre.x) * world);
            const double bottom = std::floor(((visible.id.y + 1) / n - centre.y) * world);
            const QRectF rect(left, top, right - left, bottom - top);
            std::string key = memoryKey(layer, visible.id, context);
            wanted.insert(key);
            if (const DecodedTile* found = tiles_.find(key)) {
                pass.draws.push_back({rect, std::move(key), QRectF(), &found->image});
                continue;
            }
            complete = false;
            requestTile(layer, visible.id, key, context);
            for (int level = 1; level <= parentLevels && level <= visible.id.z; ++level) {
                const TileId parent{visible.id.z - level, visible.id.x >> level, visible.id.y >> level};
                std::string parentKey = memoryKey(layer, parent, context);
                const DecodedTile* found = tiles_.find(parentKey);
                if (!found)
                    continue;
                const QImage* image = &found->image;
                const int parts = 1 << level;
                const double w = double(image->width()) / parts;
                const double h = double(image->height()) / parts;
                const QRectF source((visible.id.x - (parent.x << level)) * w, (visible.id.y - (parent.y << level)) * h,
                                    w, h);
                pass.draws.push_back({rect, std::move(parentKey), source, image});
                break;
            }
        }
    }
    if (loader_)
        loader_->prune([&](MapTileType type, const TileId& tile) {
            for (const TileLayerSpec& layer : layers_)
                if (layer.type == type && wanted.count(memoryKey(layer, tile, context)))
                    return true;
            return false;
        });
    planComplete_ = complete;
    if (complete && !loadedOnce_) {
        loadedOnce_ = true;
        QTimer::singleShot(0, this, [this] { mapDidLoad.emit(); });
    }
    return passes;
}

void TileMapView::drawTiles(QPainter& painter, const std::vector<TilePass>& passes) const
{
    for (const TilePass& pass : passes) {
        painter.save();
        painter.translate(pass.focusX, pass.focusY);
        painter.rotate(-pass.bearing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, pass.smooth);
        for (const TileDraw& draw : pass.draws) {
            if (draw.source.isEmpty())
                painter.drawImage(draw.rect, *draw.image);
            else
                painter.drawImage(draw.rect, *draw.image, draw.source);
        }
        painter.restore();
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
    const bool onDisk = loader_->keepsOnDisk(type, tile, context);
    loader_->load(type, tile, context, [receiver, key, type, tile, onDisk](Result<ImageData, TileLoadError> result) {
        QImage image = result.isSuccess() ? decodeTile(result.value()) : QImage();
        const bool undecodable = result.isSuccess() && image.isNull();
        const bool cancelled = !result.isSuccess() && result.error() == TileLoadError::cancelled;
        auto strong = receiver.lock();
        if (!strong)
            return;
        Receiver* target = strong.get();
        QMetaObject::invokeMethod(
            target,
            [target, key, type, tile, image = std::move(image), undecodable, cancelled, onDisk]() mutable {
                if (target->view)
                    target->view->tileArrived(key, type, tile, std::move(image), undecodable, cancelled, onDisk);
            },
            Qt::QueuedConnection);
    });
}

void TileMapView::tileArrived(const std::string& key, MapTileType type, TileId tile, QImage image, bool undecodable,
                              bool cancelled, bool onDisk)
{
    if (!pending_.erase(key))
        return; // invalidated meanwhile
    // A tile dropped while it was out of view has not failed: it is asked again as soon as a
    // paint wants it, not after the failed tiles' wait.
    if (cancelled)
        return;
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
    tiles_.insert(key, DecodedTile{std::move(image), onDisk});
    ++tilesVersion_;
    QWidget::update();
}

namespace {

std::uint64_t tileKey(int tx, int ty)
{
    return (std::uint64_t(std::uint32_t(tx)) << 32) | std::uint32_t(ty);
}

int floorDiv(std::int64_t value, int side)
{
    return static_cast<int>(value >= 0 ? value / side : -((-value + side - 1) / side));
}

// The tiles that the device pixels [from, to) of one axis fall on.
std::pair<int, int> tileSpan(std::int64_t from, std::int64_t to, int side)
{
    return {floorDiv(from, side), floorDiv(to - 1, side)};
}

} // namespace

void TileMapView::drawMarkers(QPainter& painter, qreal scale)
{
    QElapsedTimer spent;
    spent.start();
    const Point centre = camera_.centerPoint();
    const double world = camera_.worldSize();
    double dxUnit = layerCentre_.x - centre.x;
    dxUnit -= std::round(dxUnit);
    const double cosB = std::cos(camera_.bearing() * 3.141592653589793 / 180);
    const double sinB = std::sin(camera_.bearing() * 3.141592653589793 / 180);
    const double ox = dxUnit * world, oy = (layerCentre_.y - centre.y) * world;
    // The frame's offset on the screen: the world offset turned like the map.
    QPointF offset(ox * cosB + oy * sinB, -ox * sinB + oy * cosB);
    const QSize viewport(int(std::ceil(camera_.width())), int(std::ceil(camera_.height())));
    constexpr double farthest = 1 << 20; // keeps the tiles' numbers small
    if (layerDirty_ || layerScale_ != scale || layerZoom_ != camera_.zoom() || layerBearing_ != camera_.bearing() ||
        layerViewport_ != viewport || std::abs(offset.x()) > farthest || std::abs(offset.y()) > farthest ||
        !moveLayerEntries(scale)) {
        layOutMarkerLayer(scale);
        offset = {};
    }
    const QPoint shift(int(std::lround(offset.x() * scale)), int(std::lround(offset.y() * scale)));
    const QPoint moved = shift - layerShift_;
    layerShift_ = shift;
    layerOffset_ = QPointF(shift) / scale;
    ++layerFrame_;
    fillVisibleLayerTiles(scale);
    // A new layout shows once its tiles in view are drawn: until then the layer shown before
    // it stays, so that a regrouping or a zoom never leaves the map without markers.
    if (!layerShown_ && layerReadyInView()) {
        layerShown_ = true;
        shownLayer_.reset();
    }
    if (layerShown_ || !shownLayer_ || !drawShownLayer(painter, scale)) {
        const QSize pixels = (QSizeF(viewport) * scale).toSize();
        const auto [tx0, tx1] = tileSpan(-shift.x(), std::int64_t(pixels.width()) - shift.x(), layerTileSide);
        const auto [ty0, ty1] = tileSpan(-shift.y(), std::int64_t(pixels.height()) - shift.y(), layerTileSide);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                auto tile = layerTiles_.find(tileKey(tx, ty));
                if (tile != layerTiles_.end() && !tile->second.image.isNull())
                    painter.drawImage(layerOffset_ + QPointF(tx, ty) * (layerTileSide / scale), tile->second.image);
            }
    }
    if (userLocation_) {
        const MarkerSprite& sprite = sprites_.userLocationSprite(scale);
        const Point p = camera_.screenPoint(*userLocation_);
        painter.drawImage(QPointF(p.x - sprite.anchor.x(), p.y - sprite.anchor.y()), sprite.image);
    }
    // The tiles around the view, those the pan heads for first, while the frame has time;
    // the rest when the event loop is idle.
    if (!moved.isNull())
        layerHeading_ = moved;
    constexpr qint64 frameBudgetMs = 4;
    if (!fillAroundView(scale, [&] { return spent.elapsed() < frameBudgetMs; }) || !captionlessTiles_.empty())
        layerFiller_->start();
}

void TileMapView::setMarkerPaintThreads(int count)
{
    paintThreads_ = std::max(1, count);
    layerDirty_ = true;
    QWidget::update();
}

double TileMapView::unitReach(std::size_t modelIndex)
{
    Sprite& sprite = markerSprites_[modelIndex];
    if (sprite.reach < 0 || sprite.reachWithTitle != titlesVisible_) {
        sprite.reach = sprites_.unitReach((*models_)[modelIndex], titlesVisible_);
        sprite.reachWithTitle = titlesVisible_;
    }
    return sprite.reach;
}

void TileMapView::layOutMarkerLayer(qreal scale)
{
    ++markerLayerRenders_;
    layerDirty_ = false;
    const qreal shownScale = layerScale_;
    const double shownZoom = layerZoom_, shownBearing = layerBearing_;
    const Point shownCentre = layerCentre_;
    layerScale_ = scale;
    layerZoom_ = camera_.zoom();
    layerBearing_ = camera_.bearing();
    layerViewport_ = QSize(int(std::ceil(camera_.width())), int(std::ceil(camera_.height())));
    layerCentre_ = camera_.centerPoint();
    layerShift_ = {};
    ++layerGeneration_;
    liveGeneration_->store(layerGeneration_);
    // The layer the screen shows stays until the new one's tiles in view are drawn; a layout
    // that never showed gives way to the next one.
    if (layerShown_ && layerScale_ == shownScale) {
        ShownLayer shown{{}, layerProjector_, shownCentre, shownScale, shownZoom, shownBearing,
                         std::move(layerEntries_), std::move(hitCells_), std::move(layerClusters_)};
        for (auto& [key, tile] : layerTiles_)
            if (tile.ready && !tile.image.isNull())
                shown.tiles.emplace(key, std::move(tile.image));
        shownLayer_ = std::move(shown);
    } else if (layerShown_) {
        shownLayer_.reset();
    }
    layerShown_ = false;
    for (auto& [key, tile] : layerTiles_)
        if (!tile.image.isNull() && spareTiles_.size() < maxSpareTiles)
            spareTiles_.push_back(std::move(tile.image));
    layerTiles_.clear();
    captionlessTiles_.clear();
    layerEntries_.clear();
    movedModels_.clear();
    isMoved_.assign(models_->size(), 0);
    entryOfModel_.assign(models_->size(), noEntry);
    drawnMarkers_ = drawnClusters_ = 0;
    markerLayerPixels_ = 0;
    // Every marker is in the layout, wherever it stands: which images reach into a tile
    // must not depend on where the view stood when the layer was laid out.
    layerProjector_ = camera_.projector();
    const MapCamera::Projector& projector = layerProjector_;
    auto add = [&](const Point& unit, double reach, std::size_t index, EntryKind kind) {
        const Point at = projector.screenPoint(unit);
        if (std::isfinite(at.x) && std::isfinite(at.y))
            layerEntries_.push_back({at, reach, static_cast<std::uint32_t>(index), kind, false,
                                     kind == EntryKind::unit ? (*models_)[index].id : 0});
    };
    // Pins and clusters lie lowest, as markers without a z-index of their own.
    for (std::size_t i = 0; i < extraMarkers_.size(); ++i) {
        const MarkerViewModel& marker = extraMarkers_[i];
        if (!marker.hasCoordinate())
            continue;
        const MarkerSize size = marker.stateImageSize.value_or(MarkerSize{64, 64});
        add(mercator::project({*marker.latitude, *marker.longitude}), std::hypot(size.width, size.height) + 4, i,
            EntryKind::pin);
    }
    if (notificationMarker_)
        add(mercator::project(*notificationMarker_), 96, 0, EntryKind::notification);
    for (std::size_t i = 0; i < clusterMarkers_.size(); ++i)
        if (clusterMarkers_[i].onMap)
            add(mercator::project(clusterMarkers_[i].position), 32, i, EntryKind::cluster);
    for (std::size_t i = 0; i < models_->size(); ++i)
        if (!hidden_[i] && (*models_)[i].hasCoordinate()) {
            const std::size_t before = layerEntries_.size();
            add(unitPoints_[i], unitReach(i), i, EntryKind::unit);
            if (layerEntries_.size() > before)
                entryOfModel_[i] = static_cast<std::uint32_t>(before);
        }
    layerClusters_ = clusterMarkers_;
    indexHits();
    indexEntries();
}

namespace {

// A cell's key that sorts by column, then by row, negative numbers before the others.
std::uint64_t orderedCellKey(std::int32_t column, std::int32_t row)
{
    return (std::uint64_t(std::uint32_t(column) ^ 0x80000000u) << 32) | (std::uint32_t(row) ^ 0x80000000u);
}

std::int32_t layerCellOf(double devicePixels, int side)
{
    return static_cast<std::int32_t>(std::clamp(std::floor(devicePixels / side), -1e9, 1e9));
}

} // namespace

void TileMapView::indexEntries()
{
    entryCells_.clear();
    entryCells_.reserve(layerEntries_.size());
    entryReach_ = 0;
    for (std::size_t i = 0; i < layerEntries_.size(); ++i) {
        const LayerEntry& entry = layerEntries_[i];
        entryReach_ = std::max(entryReach_, entry.reach);
        entryCells_.push_back({orderedCellKey(layerCellOf(entry.at.x * layerScale_, layerTileSide),
                                              layerCellOf(entry.at.y * layerScale_, layerTileSide)),
                               static_cast<std::uint32_t>(i)});
    }
    std::sort(entryCells_.begin(), entryCells_.end());
}

// The entries that may reach into the device pixels [left, right) × [top, bottom) of the
// frame, in drawing order: those standing within the farthest reach of them.
std::vector<std::uint32_t> TileMapView::entriesNear(double left, double right, double top, double bottom) const
{
    const double reach = entryReach_ * layerScale_;
    const std::int32_t cx0 = layerCellOf(left - reach, layerTileSide), cx1 = layerCellOf(right + reach, layerTileSide);
    const std::int32_t cy0 = layerCellOf(top - reach, layerTileSide), cy1 = layerCellOf(bottom + reach, layerTileSide);
    std::vector<std::uint32_t> near;
    for (std::int32_t cx = cx0; cx <= cx1; ++cx) {
        const auto from = std::lower_bound(entryCells_.begin(), entryCells_.end(),
                                           std::pair<std::uint64_t, std::uint32_t>{orderedCellKey(cx, cy0), 0});
        const auto to = std::lower_bound(from, entryCells_.end(),
                                         std::pair<std::uint64_t, std::uint32_t>{orderedCellKey(cx, cy1) + 1, 0});
        for (auto it = from; it != to; ++it)
            near.push_back(it->second);
    }
    std::sort(near.begin(), near.end());
    return near;
}

bool TileMapView::moveLayerEntries(qreal scale)
{
    if (movedModels_.empty())
        return true;
    const int side = layerTileSide;
    std::unordered_set<std::uint64_t> left;
    std::vector<std::uint32_t> movedEntries;
    movedEntries.reserve(movedModels_.size());
    auto leave = [&](const LayerEntry& entry) {
        const double x = entry.at.x * scale, y = entry.at.y * scale, r = entry.reach * scale;
        const auto [tx0, tx1] = tileSpan(std::int64_t(std::floor(x - r)), std::int64_t(std::ceil(x + r)) + 1, side);
        const auto [ty0, ty1] = tileSpan(std::int64_t(std::floor(y - r)), std::int64_t(std::ceil(y + r)) + 1, side);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx)
                left.insert(tileKey(tx, ty));
    };
    for (std::uint32_t model : movedModels_) {
        isMoved_[model] = 0;
        // A unit without an entry (no place at the layout) or without a place now changes
        // what the layout holds.
        if (model >= entryOfModel_.size() || entryOfModel_[model] == noEntry || !(*models_)[model].hasCoordinate())
            return false;
        LayerEntry& entry = layerEntries_[entryOfModel_[model]];
        const Point at = layerProjector_.screenPoint(unitPoints_[model]);
        if (!std::isfinite(at.x) || !std::isfinite(at.y))
            return false;
        leave(entry);
        entry.at = at;
        entry.reach = unitReach(model);
        ++entry.stamp;
        leave(entry);
        movedEntries.push_back(entryOfModel_[model]);
    }
    movedModels_.clear();
    // The tiles show what they showed until they are drawn again.
    for (std::uint64_t key : left)
        if (auto tile = layerTiles_.find(key); tile != layerTiles_.end())
            markLayerTileStale(tile->second);
    reindexMoved(movedEntries);
    return true;
}

void TileMapView::indexHits()
{
    hitCells_.clear();
    hitCells_.reserve(layerEntries_.size());
    for (std::size_t i = 0; i < layerEntries_.size(); ++i) {
        const LayerEntry& entry = layerEntries_[i];
        if (entry.kind != EntryKind::unit && entry.kind != EntryKind::cluster)
            continue;
        const auto cx = static_cast<std::int32_t>(std::floor(entry.at.x / hitCellSide));
        const auto cy = static_cast<std::int32_t>(std::floor(entry.at.y / hitCellSide));
        hitCells_.push_back({tileKey(cx, cy), static_cast<std::uint32_t>(i)});
    }
    std::sort(hitCells_.begin(), hitCells_.end());
}

namespace {

using CellIndex = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// The index with the pairs of the moved entries replaced by `fresh`, sorted as a new index
// would be: a poll moves a few hundred of ten thousand units, and sorting again cost more.
void replaceCells(CellIndex& index, const std::vector<char>& isMoved, CellIndex fresh)
{
    std::sort(fresh.begin(), fresh.end());
    CellIndex kept;
    kept.reserve(index.size());
    for (const auto& cell : index)
        if (!isMoved[cell.second])
            kept.push_back(cell);
    index.clear();
    std::merge(kept.begin(), kept.end(), fresh.begin(), fresh.end(), std::back_inserter(index));
}

} // namespace

void TileMapView::reindexMoved(const std::vector<std::uint32_t>& entries)
{
    std::vector<char> isMoved(layerEntries_.size(), 0);
    CellIndex hits, cells;
    for (std::uint32_t i : entries) {
        if (isMoved[i])
            continue;
        isMoved[i] = 1;
        const LayerEntry& entry = layerEntries_[i];
        entryReach_ = std::max(entryReach_, entry.reach);
        hits.push_back({tileKey(static_cast<std::int32_t>(std::floor(entry.at.x / hitCellSide)),
                                static_cast<std::int32_t>(std::floor(entry.at.y / hitCellSide))),
                        i});
        cells.push_back({orderedCellKey(layerCellOf(entry.at.x * layerScale_, layerTileSide),
                                        layerCellOf(entry.at.y * layerScale_, layerTileSide)),
                         i});
    }
    replaceCells(hitCells_, isMoved, std::move(hits));
    replaceCells(entryCells_, isMoved, std::move(cells));
}

// Parts of a unit entry: 0 the caption, 1 the selection disc, 2 the arrow, 3 the body; of any
// other entry, 0 its one image.
const MarkerSprite* TileMapView::entrySprite(const LayerEntry& entry, qreal scale, int part)
{
    switch (entry.kind) {
    case EntryKind::pin:
        return part == 0 ? &sprites_.pinSprite(extraMarkers_[entry.index], scale) : nullptr;
    case EntryKind::notification:
        return part == 0 ? &sprites_.notificationSprite(scale) : nullptr;
    case EntryKind::cluster:
        return part == 0 ? &sprites_.clusterSprite(layerClusters_[entry.index].unitIds.size(), scale) : nullptr;
    case EntryKind::unit: {
        const UnitMarkerImages& images = spriteFor(entry.index, scale);
        switch (part) {
        case 0:
            return images.caption.get();
        case 1:
            return selectedUnit_ && (*models_)[entry.index].id == *selectedUnit_ ? &sprites_.selectionSprite(scale)
                                                                              : nullptr;
        case 2:
            return images.arrow.get();
        default:
            return images.body.get();
        }
    }
    }
    return nullptr;
}

struct TileMapView::MarkerDraws {
    // Copies of the images that draws read, made by one batch and shared by the later batches
    // that take its markers' draws: their pixels stay while a drawing reads them, and a poll
    // that moves a few units copies only their images, not every marker's in view.
    using Hold = std::vector<QImage>;
    // One image of a marker with what placing it needs.
    struct Draw {
        Point at;     // the entry's place in the frame, logical pixels
        double reach; // the entry's reach when the batch was made
        QPointF anchor;
        // The image's pixels, which its copy in the hold keeps; only a premultiplied image
        // with pixels is blended (`blendable`).
        const uchar* bits;
        qsizetype stride;
        int width, height;
        std::uint32_t entry;
        std::uint32_t slot; // the copy's place in its hold
        bool blendable;
        bool marks; // a cluster's image or a unit's arrow or body: the entry shows where it covers a tile
        bool late;  // a unit's arrow, body or selection: over every caption
    };
    // A marker's images among `draws`, which may be taken again while the stamp is the
    // entry's and they are `kept` (not while its shared images are still to be drawn); those
    // `captionless` leave their tiles for the turns that draw the missing captions. Its images
    // are all in one hold.
    struct Found {
        std::uint32_t entry, stamp, first, count;
        std::uint32_t hold; // into `holds`
        bool kept, captionless;
    };
    std::vector<Draw> draws;  // by marker, in the order of `found`
    std::vector<Found> found; // by entry
    // The holds the draws read: this batch's own first, then those of earlier batches.
    std::vector<std::shared_ptr<const Hold>> holds;
    // Beyond this many holds, the markers of the least used are copied into the batch's own
    // hold: a long run of polls never keeps more than a few.
    static constexpr std::size_t maxHolds = 8;

    // Copies the images of the markers whose holds the fewest read into `own`, the first
    // hold, until half the room for holds is left.
    void gatherHolds(Hold& own)
    {
        std::vector<std::size_t> uses(holds.size(), 0);
        for (const Found& f : found)
            uses[f.hold] += f.count;
        std::vector<std::uint32_t> order(holds.size() - 1);
        std::iota(order.begin(), order.end(), 1u);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return uses[a] < uses[b]; });
        std::vector<char> gathered(holds.size(), 0);
        for (std::size_t k = 0; k + maxHolds / 2 < order.size(); ++k)
            gathered[order[k]] = 1;
        std::vector<std::uint32_t> place(holds.size(), 0);
        std::vector<std::shared_ptr<const Hold>> left;
        for (std::size_t h = 0; h < holds.size(); ++h)
            if (!gathered[h]) {
                place[h] = static_cast<std::uint32_t>(left.size());
                left.push_back(holds[h]);
            }
        for (Found& f : found) {
            if (gathered[f.hold]) {
                const Hold& from = *holds[f.hold];
                for (std::uint32_t d = f.first; d < f.first + f.count; ++d) {
                    own.push_back(from[draws[d].slot]);
                    draws[d].slot = static_cast<std::uint32_t>(own.size() - 1);
                }
            }
            f.hold = place[f.hold];
        }
        holds = std::move(left);
    }
};

struct TileMapView::LayerDrawing {
    std::uint64_t generation = 0, number = 0;
    qreal scale = 1;
    std::size_t threads = 1;
    std::vector<std::uint64_t> keys;
    // The markers' images in drawing order: pins and clusters, then every caption, then the
    // units over them, so that a caption never hides another unit's marker.
    std::shared_ptr<const MarkerDraws> markers;
    // What `plan` finds: by tile, the placements that reach into it in drawing order; the
    // entries that show; those whose images reach farther than their entry was found by.
    std::vector<Placement> placements;
    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<std::uint32_t> shown;
    std::vector<std::pair<std::uint32_t, double>> grown;
    std::size_t blended = 0;
    std::vector<QImage> canvases; // by tile; null where nothing reaches into it

    void plan()
    {
        constexpr int side = layerTileSide;
        int bx0 = INT_MAX, bx1 = INT_MIN, by0 = INT_MAX, by1 = INT_MIN;
        for (std::uint64_t key : keys) {
            const int tx = int(std::int32_t(key >> 32)), ty = int(std::int32_t(key & 0xFFFFFFFFu));
            bx0 = std::min(bx0, tx), bx1 = std::max(bx1, tx), by0 = std::min(by0, ty), by1 = std::max(by1, ty);
        }
        const int columns = bx1 - bx0 + 1;
        std::vector<int> slotOf(std::size_t(columns) * std::size_t(by1 - by0 + 1), -1);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int tx = int(std::int32_t(keys[i] >> 32)), ty = int(std::int32_t(keys[i] & 0xFFFFFFFFu));
            slotOf[std::size_t(ty - by0) * columns + std::size_t(tx - bx0)] = int(i);
        }
        lists.assign(keys.size(), {});
        for (const bool late : {false, true})
            for (const MarkerDraws::Draw& draw : markers->draws) {
                if (draw.late != late)
                    continue;
                const QPoint pixel(int(std::lround((draw.at.x - draw.anchor.x()) * scale)),
                                   int(std::lround((draw.at.y - draw.anchor.y()) * scale)));
                const int w = draw.width, h = draw.height;
                // Every marker image is drawn on a premultiplied canvas; any other is left out.
                if (!draw.blendable)
                    continue;
                // Every image must lie within the reach its entry was found by.
                const double reach =
                    std::max({std::abs(pixel.x() / scale - draw.at.x), std::abs((pixel.x() + w) / scale - draw.at.x),
                              std::abs(pixel.y() / scale - draw.at.y), std::abs((pixel.y() + h) / scale - draw.at.y)});
                if (reach > draw.reach)
                    grown.emplace_back(draw.entry, reach + 1);
                const auto [tx0, tx1] = tileSpan(pixel.x(), std::int64_t(pixel.x()) + w, side);
                const auto [ty0, ty1] = tileSpan(pixel.y(), std::int64_t(pixel.y()) + h, side);
                bool covered = false;
                for (int ty = std::max(ty0, by0); ty <= std::min(ty1, by1); ++ty)
                    for (int tx = std::max(tx0, bx0); tx <= std::min(tx1, bx1); ++tx) {
                        const int slot = slotOf[std::size_t(ty - by0) * columns + std::size_t(tx - bx0)];
                        if (slot < 0)
                            continue;
                        if (!covered) {
                            placements.push_back({draw.bits, draw.stride, w, h, pixel});
                            blended += std::size_t(w) * std::size_t(h);
                        }
                        covered = true;
                        lists[std::size_t(slot)].push_back(static_cast<std::uint32_t>(placements.size() - 1));
                    }
                if (covered && draw.marks)
                    shown.push_back(draw.entry);
            }
        canvases.resize(keys.size());
    }

    std::size_t bands() const
    {
        return std::clamp<std::size_t>(placements.size() / markersPerBand, 1, std::min(threads, keys.size()));
    }

    // Blends tile `j` into its canvas, made when it has none; reads nothing but this drawing.
    void paint(std::size_t j)
    {
        constexpr int side = layerTileSide;
        QImage& canvas = canvases[j];
        if (lists[j].empty()) {
            canvas = QImage();
            return;
        }
        if (canvas.size() != QSize(side, side) || canvas.format() != QImage::Format_ARGB32_Premultiplied)
            canvas = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(scale);
        uchar* const bits = canvas.bits();
        const qsizetype stride = canvas.bytesPerLine();
        const std::uint64_t key = keys[j];
        const int originX = int(std::int32_t(key >> 32)) * side, originY = int(std::int32_t(key & 0xFFFFFFFFu)) * side;
        for (int y = 0; y < side; ++y)
            std::memset(bits + y * stride, 0, std::size_t(side) * 4);
        for (std::uint32_t p : lists[j]) {
            const Placement& placement = placements[p];
            const int px = placement.pixel.x() - originX, py = placement.pixel.y() - originY;
            const int r0 = std::max(0, py), r1 = std::min(side, py + placement.height);
            const int c0 = std::max(0, px), c1 = std::min(side, px + placement.width);
            for (int y = r0; y < r1; ++y)
                blendSourceOver(reinterpret_cast<std::uint32_t*>(bits + y * stride) + c0,
                                reinterpret_cast<const std::uint32_t*>(placement.bits + (y - py) * placement.stride) +
                                    (c0 - px),
                                c1 - c0);
        }
    }
};

bool TileMapView::needsDrawing(const LayerTile& tile) const
{
    // One on its way from a worker is drawn here only by a turn that draws everything now.
    if (tile.drawing != 0)
        return !layerOnWorker_;
    return tile.stale || !tile.ready;
}

void TileMapView::renderLayerTiles(const std::vector<std::uint64_t>& keys, qreal scale)
{
    if (keys.empty())
        return;
    const int side = layerTileSide;
    int bx0 = INT_MAX, bx1 = INT_MIN, by0 = INT_MAX, by1 = INT_MIN;
    for (std::uint64_t key : keys) {
        const int tx = int(std::int32_t(key >> 32)), ty = int(std::int32_t(key & 0xFFFFFFFFu));
        bx0 = std::min(bx0, tx), bx1 = std::max(bx1, tx), by0 = std::min(by0, ty), by1 = std::max(by1, ty);
    }
    // The batch's device pixels, in the frame.
    const double left = double(bx0) * side, right = double(bx1 + 1) * side;
    const double top = double(by0) * side, bottom = double(by1 + 1) * side;
    auto nearBatch = [&](const LayerEntry& entry) {
        const double x = entry.at.x * scale, y = entry.at.y * scale, r = entry.reach * scale;
        return x + r >= left && x - r < right && y + r >= top && y - r < bottom;
    };
    // The GUI thread finds each marker's images (drawing those not drawn yet); where they go
    // on the tiles and the blending are the drawing's, here or on a worker. A marker that
    // neither moved nor changed since one of the batch's tiles was drawn keeps the images found
    // then: a poll that moves a few units over every tile in view looks up only theirs.
    auto drawing = std::make_shared<LayerDrawing>();
    drawing->keys = keys;
    drawing->scale = scale;
    drawing->threads = std::size_t(paintThreads_);
    auto markers = std::make_shared<MarkerDraws>();
    struct Earlier {
        const MarkerDraws* draws;
        std::size_t next; // the first of its markers not passed yet
    };
    std::vector<Earlier> earlier;
    for (std::uint64_t key : keys)
        if (auto tile = layerTiles_.find(key); tile != layerTiles_.end() && tile->second.markerDraws &&
                                               std::none_of(earlier.begin(), earlier.end(), [&](const Earlier& e) {
                                                   return e.draws == tile->second.markerDraws.get();
                                               }))
            earlier.push_back({tile->second.markerDraws.get(), 0});
    // The batch's markers in the order of their entries, which each earlier batch's are in too.
    bool missing = false; // the marker's caption or images, which later turns draw
    std::uint32_t hold = 0; // of the marker's images, in the batch's holds
    auto own = std::make_shared<MarkerDraws::Hold>();
    markers->holds.push_back(own);
    // The batch's place for a hold of an earlier batch's, added when first used; markers next
    // to each other in the order mostly share one.
    const MarkerDraws::Hold* lastHold = nullptr;
    std::uint32_t lastIndex = 0;
    auto holdIndex = [&](const std::shared_ptr<const MarkerDraws::Hold>& earlierHold) {
        if (earlierHold.get() == lastHold)
            return lastIndex;
        const auto at = std::find(markers->holds.begin(), markers->holds.end(), earlierHold);
        lastIndex = static_cast<std::uint32_t>(at - markers->holds.begin());
        if (at == markers->holds.end())
            markers->holds.push_back(earlierHold);
        lastHold = earlierHold.get();
        return lastIndex;
    };
    auto takeKept = [&](std::uint32_t index, const LayerEntry& entry) {
        for (Earlier& e : earlier) {
            const std::vector<MarkerDraws::Found>& found = e.draws->found;
            while (e.next < found.size() && found[e.next].entry < index)
                ++e.next;
            if (e.next < found.size() && found[e.next].entry == index) {
                const MarkerDraws::Found& f = found[e.next];
                if (f.kept && f.stamp == entry.stamp) {
                    markers->draws.insert(markers->draws.end(), e.draws->draws.begin() + f.first,
                                          e.draws->draws.begin() + f.first + f.count);
                    missing = f.captionless;
                    hold = f.count == 0 ? 0 : holdIndex(e.draws->holds[f.hold]);
                    return true;
                }
            }
        }
        return false;
    };
    auto add = [&](const MarkerSprite* sprite, const LayerEntry& entry, std::uint32_t index, bool marks, bool late) {
        if (!sprite)
            return;
        own->push_back(sprite->image);
        const QImage& image = own->back();
        markers->draws.push_back(
            {entry.at, entry.reach, sprite->anchor, image.constBits(), image.bytesPerLine(), image.width(),
             image.height(), index, static_cast<std::uint32_t>(own->size() - 1),
             image.width() > 0 && image.height() > 0 && image.format() == QImage::Format_ARGB32_Premultiplied, marks,
             late});
    };
    const std::vector<std::uint32_t> near = entriesNear(left, right, top, bottom);
    markers->draws.reserve(near.size() * 3);
    markers->found.reserve(near.size());
    bool captionless = false;
    for (std::uint32_t i : near) {
        const LayerEntry& entry = layerEntries_[i];
        if (!nearBatch(entry))
            continue;
        const auto first = static_cast<std::uint32_t>(markers->draws.size());
        // Taken before the images are found: a caption drawn meanwhile changes it.
        const std::uint32_t stamp = entry.stamp;
        bool kept = true;
        missing = false;
        hold = 0;
        if (takeKept(i, entry)) {
            // As found for an earlier batch.
        } else if (entry.kind != EntryKind::unit) {
            add(entrySprite(entry, scale, 0), entry, i, entry.kind == EntryKind::cluster, false);
        } else {
            if (const MarkerSprite* caption = entrySprite(entry, scale, 0)) {
                add(caption, entry, i, false, false);
            } else {
                const Sprite& unit = markerSprites_[entry.index];
                missing = unit.captionPending || unit.imagesPending;
                kept = !unit.imagesPending;
            }
            // A unit whose images wait for a later turn has none of its other parts either.
            if (kept)
                for (int part = 1; part <= 3; ++part)
                    add(entrySprite(entry, scale, part), entry, i, true, true);
        }
        captionless = captionless || missing;
        markers->found.push_back(
            {i, stamp, first, static_cast<std::uint32_t>(markers->draws.size()) - first, hold, kept, missing});
    }
    if (markers->holds.size() > MarkerDraws::maxHolds)
        markers->gatherHolds(*own);
    for (std::uint64_t key : keys)
        if (captionless)
            captionlessTiles_.insert(key);
        else
            captionlessTiles_.erase(key);
    drawing->markers = markers;
    for (std::uint64_t key : keys) {
        LayerTile& tile = layerTiles_[key];
        tile.usedAt = layerFrame_;
        tile.markerDraws = markers;
    }

    if (layerOnWorker_ && markers->draws.size() >= workerDraws) {
        // The GUI thread goes on with its turn: the tiles come back to it when drawn and show
        // from then on, unless a newer layout or drawing of theirs came meanwhile.
        drawing->generation = layerGeneration_;
        drawing->number = ++layerDrawings_;
        drawing->canvases.resize(keys.size());
        for (std::size_t j = 0; j < keys.size() && !spareTiles_.empty(); ++j) {
            drawing->canvases[j] = std::move(spareTiles_.back());
            spareTiles_.pop_back();
        }
        for (std::uint64_t key : keys)
            layerTiles_[key].drawing = drawing->number;
        std::weak_ptr<Receiver> receiver = receiver_;
        const std::shared_ptr<const std::atomic<std::uint64_t>> live = liveGeneration_;
        // As many bands as the share's threads: none waits for another's thread.
        drawing->threads = std::min<std::size_t>(drawing->threads, std::size_t(workers_.threads()));
        workers_.run([drawing, receiver, live, share = workers_]() mutable {
            if (live->load() != drawing->generation)
                return; // laid out anew meanwhile
            drawing->plan();
            // Each band's tiles go back on their own; the first band's carry what the plan found.
            const auto band = [drawing, receiver](std::size_t band, std::size_t bands) {
                const std::size_t count = drawing->keys.size();
                std::vector<std::pair<std::uint64_t, QImage>> done;
                for (std::size_t j = count * band / bands; j < count * (band + 1) / bands; ++j) {
                    drawing->paint(j);
                    done.emplace_back(drawing->keys[j], std::move(drawing->canvases[j]));
                }
                const auto strong = receiver.lock();
                if (!strong)
                    return;
                Receiver* target = strong.get();
                QMetaObject::invokeMethod(
                    target,
                    [target, plan = band == 0 ? drawing : nullptr, generation = drawing->generation,
                     number = drawing->number, done = std::move(done)]() mutable {
                        if (target->view)
                            target->view->layerTilesArrived(generation, number, std::move(done), plan.get());
                    },
                    Qt::QueuedConnection);
            };
            const std::size_t bands = drawing->bands();
            for (std::size_t b = 1; b < bands; ++b)
                share.run([band, b, bands] { band(b, bands); });
            band(0, bands);
        });
        return;
    }
    drawing->canvases.reserve(keys.size());
    for (std::uint64_t key : keys)
        drawing->canvases.push_back(std::move(layerTiles_[key].image));
    drawing->plan();
    if (!drawing->grown.empty()) {
        // An image reached farther than its entry was thought to: tiles drawn before may
        // miss it, so all are drawn again with the reach now known, showing what they showed
        // until then.
        for (std::size_t j = 0; j < keys.size(); ++j)
            layerTiles_[keys[j]].image = std::move(drawing->canvases[j]);
        applyGrownReach(*drawing);
        renderLayerTiles(keys, scale);
        // The tiles in view among those let go are drawn with the next paint.
        QWidget::update();
        return;
    }
    // The bands are shared out among the GUI thread and the threads of Qt's one pool that are
    // free now: a band no pool thread took is drawn here, so a pool busy with other work never
    // holds the paint up, and the pool's threads serve every view rather than one set each.
    const std::size_t bands = drawing->bands();
    std::atomic<std::size_t> nextBand{0};
    const std::size_t count = keys.size();
    const auto paintBands = [&] {
        for (std::size_t band; (band = nextBand.fetch_add(1)) < bands;)
            for (std::size_t j = count * band / bands; j < count * (band + 1) / bands; ++j)
                drawing->paint(j);
    };
    QSemaphore helped;
    int helpers = 0;
    for (std::size_t band = 1; band < bands; ++band)
        if (painters_->tryStart([&paintBands, &helped] {
                paintBands();
                helped.release();
            }))
            ++helpers;
    paintBands();
    helped.acquire(helpers);
    std::vector<std::pair<std::uint64_t, QImage>> done;
    for (std::size_t j = 0; j < count; ++j) {
        layerTiles_[keys[j]].drawing = 0;
        done.emplace_back(keys[j], std::move(drawing->canvases[j]));
    }
    placeDrawnTiles(0, std::move(done), drawing.get());
}

void TileMapView::applyGrownReach(const LayerDrawing& drawing)
{
    for (const auto& [entry, reach] : drawing.grown) {
        layerEntries_[entry].reach = std::max(layerEntries_[entry].reach, reach);
        ++layerEntries_[entry].stamp; // the images found for it are placed by the reach they had
        entryReach_ = std::max(entryReach_, layerEntries_[entry].reach);
    }
    for (auto& [key, tile] : layerTiles_)
        markLayerTileStale(tile);
    for (LayerEntry& entry : layerEntries_)
        entry.drawn = false;
    drawnMarkers_ = drawnClusters_ = 0;
}

void TileMapView::placeDrawnTiles(std::uint64_t drawing, std::vector<std::pair<std::uint64_t, QImage>> tiles,
                                  const LayerDrawing* plan)
{
    for (auto& [key, image] : tiles) {
        auto found = layerTiles_.find(key);
        // Let go meanwhile, or moved on again: a newer drawing is on its way.
        if (found == layerTiles_.end() || found->second.drawing != drawing) {
            if (!image.isNull() && spareTiles_.size() < maxSpareTiles)
                spareTiles_.push_back(std::move(image));
            continue;
        }
        LayerTile& tile = found->second;
        if (!tile.image.isNull() && spareTiles_.size() < maxSpareTiles)
            spareTiles_.push_back(std::move(tile.image));
        tile.image = std::move(image);
        tile.ready = true;
        tile.stale = false;
        tile.drawing = 0;
    }
    if (!plan)
        return;
    markerLayerPixels_ += plan->blended;
    for (std::uint32_t index : plan->shown)
        if (LayerEntry& entry = layerEntries_[index]; !entry.drawn) {
            entry.drawn = true;
            ++drawnMarkers_;
            if (entry.kind == EntryKind::cluster)
                ++drawnClusters_;
        }
    if (!plan->grown.empty()) {
        applyGrownReach(*plan);
        QWidget::update();
    }
}

void TileMapView::layerTilesArrived(std::uint64_t generation, std::uint64_t drawing,
                                    std::vector<std::pair<std::uint64_t, QImage>> tiles, const LayerDrawing* plan)
{
    if (generation != layerGeneration_)
        return;
    placeDrawnTiles(drawing, std::move(tiles), plan);
    QWidget::update();
}

void TileMapView::markLayerTileStale(LayerTile& tile)
{
    tile.stale = true;
    tile.drawing = 0; // what is on its way was planned before the move
}

std::size_t TileMapView::captionlessTileCount() const
{
    std::size_t count = captionlessTiles_.size();
    for (const auto& [key, tile] : layerTiles_)
        count += tile.drawing != 0 && !captionlessTiles_.contains(key);
    // Those in view that the next paint draws (again) show something else now.
    if (layerScale_ != 0 && !layerDirty_)
        for (std::uint64_t key : layerTilesAround(0)) {
            const auto tile = layerTiles_.find(key);
            count += (tile == layerTiles_.end() || (tile->second.drawing == 0 && needsDrawing(tile->second))) &&
                     !captionlessTiles_.contains(key);
        }
    return count;
}

bool TileMapView::layerReadyInView() const
{
    for (std::uint64_t key : layerTilesAround(0))
        if (auto tile = layerTiles_.find(key); tile == layerTiles_.end() || !tile->second.ready)
            return false;
    return true;
}

std::optional<QPointF> TileMapView::shownLayerOffset(qreal scale) const
{
    if (layerShown_ || !shownLayer_ || shownLayer_->scale != scale || shownLayer_->zoom != camera_.zoom() ||
        shownLayer_->bearing != camera_.bearing())
        return std::nullopt;
    const Point now = camera_.projector().screenPoint(shownLayer_->centre);
    const Point then = shownLayer_->projector.screenPoint(shownLayer_->centre);
    return QPointF(std::lround((now.x - then.x) * scale), std::lround((now.y - then.y) * scale)) / scale;
}

bool TileMapView::drawShownLayer(QPainter& painter, qreal scale)
{
    const ShownLayer& shown = *shownLayer_;
    if (shown.scale != scale || shown.bearing != camera_.bearing())
        return false;
    painter.save();
    if (const auto offset = shownLayerOffset(scale)) {
        painter.translate(*offset);
    } else {
        // A zoom since: the layer scaled about where its centre stands now, for the few turns
        // until the new layout's tiles are drawn.
        const double k = std::exp2(camera_.zoom() - shown.zoom);
        const Point now = camera_.projector().screenPoint(shown.centre);
        const Point then = shown.projector.screenPoint(shown.centre);
        painter.translate(now.x - k * then.x, now.y - k * then.y);
        painter.scale(k, k);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    for (const auto& [key, image] : shown.tiles)
        painter.drawImage(QPointF(int(std::int32_t(key >> 32)), int(std::int32_t(key & 0xFFFFFFFFu))) *
                              (layerTileSide / scale),
                          image);
    painter.restore();
    return true;
}

// The tiles of the view ring `ring` tiles wide around it, in the frame.
std::vector<std::uint64_t> TileMapView::layerTilesAround(int ring) const
{
    const QSize pixels = (QSizeF(layerViewport_) * layerScale_).toSize();
    const auto [tx0, tx1] = tileSpan(-layerShift_.x(), std::int64_t(pixels.width()) - layerShift_.x(), layerTileSide);
    const auto [ty0, ty1] = tileSpan(-layerShift_.y(), std::int64_t(pixels.height()) - layerShift_.y(), layerTileSide);
    std::vector<std::uint64_t> keys;
    for (int ty = ty0 - ring; ty <= ty1 + ring; ++ty)
        for (int tx = tx0 - ring; tx <= tx1 + ring; ++tx)
            keys.push_back(tileKey(tx, ty));
    return keys;
}

void TileMapView::fillVisibleLayerTiles(qreal scale)
{
    std::vector<std::uint64_t> missing;
    for (std::uint64_t key : layerTilesAround(0)) {
        auto tile = layerTiles_.find(key);
        if (tile == layerTiles_.end() || needsDrawing(tile->second))
            missing.push_back(key);
        else
            tile->second.usedAt = layerFrame_;
    }
    renderLayerTiles(missing, scale);
    // Tiles two rings beyond the view are let go.
    const std::vector<std::uint64_t> kept = layerTilesAround(2);
    if (layerTiles_.size() > kept.size()) {
        const std::unordered_set<std::uint64_t> keep(kept.begin(), kept.end());
        for (auto it = layerTiles_.begin(); it != layerTiles_.end();) {
            if (keep.contains(it->first)) {
                ++it;
                continue;
            }
            if (!it->second.image.isNull() && spareTiles_.size() < maxSpareTiles)
                spareTiles_.push_back(std::move(it->second.image));
            captionlessTiles_.erase(it->first);
            it = layerTiles_.erase(it);
        }
    }
}

bool TileMapView::completeCaptions(qreal scale)
{
    if (captionlessTiles_.empty())
        return true;
    const int side = layerTileSide;
    for (const LayerEntry& entry : layerEntries_) {
        if (entry.kind != EntryKind::unit)
            continue;
        Sprite& sprite = markerSprites_[entry.index];
        if (!sprite.imagesPending && (!sprite.captionPending || sprite.scale != scale))
            continue;
        const double x = entry.at.x * scale, y = entry.at.y * scale, r = entry.reach * scale;
        const auto [tx0, tx1] = tileSpan(std::int64_t(std::floor(x - r)), std::int64_t(std::ceil(x + r)) + 1, side);
        const auto [ty0, ty1] = tileSpan(std::int64_t(std::floor(y - r)), std::int64_t(std::ceil(y + r)) + 1, side);
        bool onCaptionless = false;
        for (int ty = ty0; ty <= ty1 && !onCaptionless; ++ty)
            for (int tx = tx0; tx <= tx1 && !onCaptionless; ++tx)
                onCaptionless = captionlessTiles_.contains(tileKey(tx, ty));
        if (!onCaptionless)
            continue;
        // The shared images first, within the turn's share: the tiles are drawn again once
        // all are there, not for each few of them.
        if (sprite.imagesPending) {
            spriteFor(entry.index, scale);
            if (sprite.imagesPending)
                return false;
            if (!sprite.captionPending)
                continue;
        }
        const std::optional<std::string>& title = (*models_)[entry.index].title;
        if (!title)
            continue;
        if (!sprites_.hasCaption(*title, scale) && !mayDrawCaption())
            return false;
        sprite.images.caption = sprites_.unitCaption(*title, scale);
        sprite.captionPending = false;
        captionDrawn(entry.index);
    }
    std::vector<std::uint64_t> keys(captionlessTiles_.begin(), captionlessTiles_.end());
    std::sort(keys.begin(), keys.end());
    captionlessTiles_.clear();
    renderLayerTiles(keys, scale);
    QWidget::update();
    return captionlessTiles_.empty();
}

bool TileMapView::fillAroundView(qreal scale, const std::function<bool()>& timeLeft)
{
    // The ring's missing tiles, nearest first to a point ahead of the view in the pan's way.
    const QSize pixels = (QSizeF(layerViewport_) * scale).toSize();
    const double aheadX = pixels.width() / 2.0 - layerShift_.x() + 40.0 * layerHeading_.x();
    const double aheadY = pixels.height() / 2.0 - layerShift_.y() + 40.0 * layerHeading_.y();
    std::vector<std::pair<double, std::uint64_t>> missing;
    for (std::uint64_t key : layerTilesAround(1))
        if (auto tile = layerTiles_.find(key); tile == layerTiles_.end() || needsDrawing(tile->second)) {
            const double x = (int(std::int32_t(key >> 32)) + 0.5) * layerTileSide - aheadX;
            const double y = (int(std::int32_t(key & 0xFFFFFFFFu)) + 0.5) * layerTileSide - aheadY;
            missing.push_back({x * x + y * y, key});
        }
    std::sort(missing.begin(), missing.end());
    std::size_t next = 0;
    while (next < missing.size() && timeLeft())
        renderLayerTiles({missing[next++].second}, scale);
    return next == missing.size();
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
    captionsLeft_ = captionsPerTurn;
    startBoundedTurn(paintImagesUntilMs);
    layerOnWorker_ = true;
    paintMap(painter, devicePixelRatioF());
    imagesBounded_ = layerOnWorker_ = false;
    // The first drawing of a new number of units, for the whole app's measurements.
    if (models_->size() != shownUnitsLogged_) {
        shownUnitsLogged_ = models_->size();
        spdlog::info("map: {} units shown", shownUnitsLogged_);
    }
    // Only while a reader listens: the markers in view are compared with what it was told.
    if (QAccessible::isActive() && !readerNews_->isActive())
        readerNews_->start();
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
    const bool nudge = zoomsAboutFocus_ && !(event->modifiers() & Qt::ControlModifier);
    const double stepX = nudge ? keyboardNudge : width() * keyboardPanFraction;
    const double stepY = nudge ? keyboardNudge : height() * keyboardPanFraction;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Menu || (shift && event->key() == Qt::Key_F10)) {
        const Point f = camera_.focus();
        if (auto place = coordinate(QPointF(f.x, f.y)))
            didLongPress.emit(*place);
        event->accept();
        return;
    }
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
        if (zoomsAboutFocus_)
            zoomAbout(camera_.zoom() + keyboardFineZoom, zoomAnchor({}));
        else
            zoomIn();
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
    case Qt::Key_PageDown:
        if (zoomsAboutFocus_)
            zoomAbout(camera_.zoom() - keyboardFineZoom, zoomAnchor({}));
        else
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
        zoomAbout(camera_.zoom() + 1, zoomAnchor(event->position()));
}

void TileMapView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120; a touchpad sends small steps, which zoom smoothly.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0 && gesturesEnabled_) {
        mapWillMoveByGesture.emit();
        zoomAbout(camera_.zoom() + steps * 0.5, zoomAnchor(event->position()));
    }
    event->accept();
}

bool TileMapView::event(QEvent* event)
{
    // The type comes first: the children the constructor's initialisers make send ChildAdded
    // here before the members declared after them are set.
    const bool gesture = event->type() == QEvent::Gesture || event->type() == QEvent::NativeGesture;
    if (!gesture || !gesturesEnabled_)
        return QWidget::event(event);
    if (event->type() == QEvent::Gesture) {
        // A pinch on a touch screen zooms about the middle of the fingers.
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->state() == Qt::GestureStarted)
                mapWillMoveByGesture.emit();
            if ((pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) && pinch->scaleFactor() > 0)
                zoomAbout(camera_.zoom() + std::log2(pinch->scaleFactor()),
                          zoomAnchor(mapFromGlobal(pinch->centerPoint())));
            gestures->accept(pinch);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAbout(camera_.zoom() + std::log2(1 + gesture->value()), zoomAnchor(gesture->position()));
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
    // The markers of the layer the screen shows near the pointer, the topmost first: units
    // over clusters. A unit answers by its id, with its images where the layer put it, so a
    // poll that changed the models since the layout, or a tile not drawn again yet, never
    // makes the click miss or find another unit.
    if (layerScale_ == 0)
        return;
    // While the layer shown before a layout still shows, a click finds what it shows.
    const std::optional<QPointF> shownOffset = shownLayerOffset(layerScale_);
    const std::vector<LayerEntry>& layerEntries = shownOffset ? shownLayer_->entries : layerEntries_;
    const auto& hitCells = shownOffset ? shownLayer_->hitCells : hitCells_;
    const std::vector<ClusterMarker>& layerClusters = shownOffset ? shownLayer_->clusters : layerClusters_;
    const QPointF inFrame = point - shownOffset.value_or(layerOffset_);
    auto rectOf = [&](const MarkerSprite& sprite, const LayerEntry& entry) {
        const QPointF topLeft(std::lround((entry.at.x - sprite.anchor.x()) * layerScale_) / layerScale_,
                              std::lround((entry.at.y - sprite.anchor.y()) * layerScale_) / layerScale_);
        return QRectF(topLeft, sprite.image.deviceIndependentSize());
    };
    // No arrow or body reaches farther than a cell and a half from its place.
    const auto x0 = static_cast<std::int32_t>(std::floor(inFrame.x() / hitCellSide)) - 2;
    const auto y0 = static_cast<std::int32_t>(std::floor(inFrame.y() / hitCellSide)) - 2;
    std::vector<std::uint32_t> near;
    for (std::int32_t cy = y0; cy <= y0 + 4; ++cy)
        for (std::int32_t cx = x0; cx <= x0 + 4; ++cx) {
            const std::uint64_t key = tileKey(cx, cy);
            auto it = std::lower_bound(hitCells.begin(), hitCells.end(), std::make_pair(key, std::uint32_t(0)));
            for (; it != hitCells.end() && it->first == key; ++it)
                near.push_back(it->second);
        }
    std::sort(near.begin(), near.end(), std::greater<>());
    for (std::uint32_t i : near) {
        const LayerEntry& entry = layerEntries[i];
        MarkerTap tap;
        if (entry.kind == EntryKind::cluster) {
            const ClusterMarker& cluster = layerClusters[entry.index];
            if (!rectOf(sprites_.clusterSprite(cluster.unitIds.size(), layerScale_), entry).contains(inFrame))
                continue;
            tap.clusterUnitIds = cluster.unitIds;
            tap.position = cluster.position;
        } else {
            const auto found = modelIndex_.find(entry.unitId);
            if (found == modelIndex_.end() || !(*models_)[found->second].hasCoordinate())
                continue;
            const UnitMarkerImages& images = spriteFor(found->second, layerScale_);
            QRectF rect;
            if (images.arrow)
                rect |= rectOf(*images.arrow, entry);
            if (images.body)
                rect |= rectOf(*images.body, entry);
            if (!rect.contains(inFrame))
                continue;
            const MarkerViewModel& model = (*models_)[found->second];
            tap.unitId = model.id;
            tap.position = {*model.latitude, *model.longitude};
        }
        didTapMarker.emit(tap);
        return;
    }
}

std::vector<TileMapView::ShownUnit> TileMapView::shownUnits() const
{
    std::vector<ShownUnit> shown;
    const QRectF view = rect();
    // The layer shown before a layout while it still shows.
    const std::optional<QPointF> shownOffset = shownLayerOffset(layerScale_);
    const std::vector<LayerEntry>& layerEntries = shownOffset ? shownLayer_->entries : layerEntries_;
    const std::vector<ClusterMarker>& layerClusters = shownOffset ? shownLayer_->clusters : layerClusters_;
    const QPointF layerOffset = shownOffset.value_or(layerOffset_);
    for (const LayerEntry& entry : layerEntries) {
        if (entry.kind == EntryKind::cluster) {
            const ClusterMarker& cluster = layerClusters[entry.index];
            const QRectF area(QPointF(entry.at.x, entry.at.y) + layerOffset - QPointF(16, 16), QSizeF(32, 32));
            if (view.intersects(area))
                shown.push_back({0, clusterText_ + QStringLiteral(", ") + QString::number(cluster.unitIds.size()), area,
                                 false, cluster.id});
            continue;
        }
        if (entry.kind != EntryKind::unit)
            continue;
        // A unit the models lost since the layout is gone from the screen with the next paint.
        const auto found = modelIndex_.find(entry.unitId);
        if (found == modelIndex_.end())
            continue;
        const QPointF at = QPointF(entry.at.x, entry.at.y) + layerOffset;
        // The marker's images where they are drawn at this density, else a finger's width.
        QRectF area;
        const Sprite& sprite = markerSprites_[found->second];
        if (sprite.scale == layerScale_)
            for (const SharedSprite* part : {&sprite.images.arrow, &sprite.images.body})
                if (*part)
                    area |= QRectF(at - (*part)->anchor, (*part)->image.deviceIndependentSize());
        if (area.isEmpty())
            area = QRectF(at - QPointF(12, 12), QSizeF(24, 24));
        if (!view.intersects(area))
            continue;
        const MarkerViewModel& model = (*models_)[found->second];
        QString name = QString::fromStdString(model.title.value_or(std::string()));
        if (model.stateImage && model.stateImage->kind != MarkerImage::Kind::named) {
            const QString& state = model.stateImage->kind == MarkerImage::Kind::movingState ? movingText_ : parkedText_;
            name = name.isEmpty() ? state : name + QStringLiteral(", ") + state;
        }
        shown.push_back({model.id, std::move(name), area, selectedUnit_ == model.id, 0});
    }
    return shown;
}

void TileMapView::openCluster(std::uint64_t clusterId)
{
    for (const ClusterMarker& cluster : clusterMarkers_) {
        if (cluster.id == clusterId && cluster.onMap) {
            MarkerTap tap;
            tap.clusterUnitIds = cluster.unitIds;
            tap.position = cluster.position;
            didTapMarker.emit(tap);
            return;
        }
    }
}

void TileMapView::openUnit(std::int64_t id)
{
    const auto found = modelIndex_.find(id);
    if (found == modelIndex_.end() || !(*models_)[found->second].hasCoordinate())
        return;
    const MarkerViewModel& model = (*models_)[found->second];
    MarkerTap tap;
    tap.unitId = model.id;
    tap.position = {*model.latitude, *model.longitude};
    didTapMarker.emit(tap);
}

} // namespace fleet
