#pragma once

#include "Base/Signal.hpp"
#include "Maps/CameraChangeTracker.hpp"
#include "Maps/MapCamera.hpp"
#include "Maps/MapStrategy.hpp"
#include "Maps/MapTileType.hpp"
#include "Maps/MarkerViewModel.hpp"
#include "Maps/TileLoader.hpp"
#include "Maps/TileMemoryCache.hpp"
#include "Maps/Views/MarkerSprites.hpp"
#include "Maps/Views/PoolShare.hpp"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QThreadPool;
class QTimer;
class QVariantAnimation;

namespace fleet {

class Localization;

class ImageManager;

class IconFontProvider;
class MapScaleLine;

// The map: raster tile layers under the unit markers, their clusters and the user's
// position, with the scale ruler and the tile sources' credits on top.
//
// Threads: the view lives on the GUI thread and is driven from it. Tiles are fetched by the
// shared `TileLoader` and decoded on the thread that delivers them, never on the GUI thread;
// only the decoded image is handed over. While a tile is on its way the nearest loaded
// ancestor is drawn scaled, and a failed tile is asked for again after the loader's delay,
// so the view never waits on a tile. The decoded tiles are kept in a bounded memory cache.
// A hidden view gives back the decoded tiles the disk cache holds too, keeping only the
// picture it last showed of them: shown again where it was, it shows that picture until
// the tiles in view are back, so no blank tile shows meanwhile.
//
// Keyboard: arrows pan, + and − (also Page Up/Down) zoom, Shift with Left/Right rotates, N
// turns north up, the menu key or Shift+F10 is the long-press action at the camera's focus.
// Mouse: drag to pan (with inertia), wheel or pinch to zoom about the pointer, double-click to
// zoom in, right-click for the long-press action.
//
// It is the drawing surface of a `MapStrategy`: tracks, pins, the units and the clusters the
// marker layer decided on.
class TileMapView : public QWidget, public MapSurface {
    Q_OBJECT
public:
    // A copy of what the tile addresses need, taken once per frame on the GUI thread.
    using ContextProvider = std::function<TileUrlContext()>;

    struct Style {
        QColor baseColor{0x40, 0x87, 0xFE};
        QColor directionColor{0x2E, 0xB8, 0x5C};
        QColor background{0xEE, 0xEC, 0xE6};
    };

    TileMapView(std::shared_ptr<TileLoader> loader, ContextProvider context, const IconFontProvider& icons,
                const Localization& texts, Style style, QWidget* parent = nullptr);
    ~TileMapView() override;

    static constexpr std::size_t decodedTileCapacity = 300;

    // Tile layers, drawn in the order of their z-index. The first one's zoom range bounds
    // the camera, within the lower limit the host may set (2 when it sets none), unless a
    // zoom range was set.
    void setTileLayers(std::vector<TileLayerSpec> layers) override;
    void setMinLimitZoom(std::optional<float> zoom);
    void setAttribution(const QString& text);
    QString attribution() const { return attribution_; }
    // Forgets the decoded tiles of a source, as after a rebuild of the geofence layer.
    void invalidateTiles();

    const MapCamera& mapCamera() const { return camera_; }
    CameraPosition cameraPosition() const { return camera_.position(); }
    void setCameraPosition(const CameraPosition& position);

    // The surface of the strategy.
    CameraPosition camera() const override { return camera_.position(); }
    double minZoom() const override { return camera_.minZoom(); }
    double maxZoom() const override { return camera_.maxZoom(); }
    void setZoomRange(double minZoom, double maxZoom) override;
    void animateToZoom(double zoom) override;
    void animateToBearing(double bearing) override;
    std::optional<Coordinate> coordinateAt(const Point& screen) const override { return camera_.coordinate(screen); }
    Point pointOf(const Coordinate& place) const override { return camera_.screenPoint(place); }
    void setPolylines(const std::vector<MapPolyline>& lines) override;
    void invalidateGeofenceTiles() override { invalidateTiles(); }
    void setGesturesEnabled(bool enabled) override { gesturesEnabled_ = enabled; }
    float currentZoom() const override { return static_cast<float>(camera_.zoom()); }
    void moveCamera(const Coordinate& target, std::optional<double> zoom, bool animated) override;
    void fitBounds(const CoordinateBounds& bounds, double padding) override;
    void setUnitMarkers(std::shared_ptr<const std::vector<MarkerViewModel>> models) override;
    void setHiddenUnits(std::vector<std::int64_t> ids) override;
    void setClusterMarkers(const std::vector<ClusterMarker>& clusters) override;
    void setExtraMarkers(const std::vector<MarkerViewModel>& markers) override;
    void setIconsVisible(bool visible) override;
    // Where unit icons come from while icons are shown: the loader gets an icon's address and
    // hands the decoded image (null when it failed) to the completion on the GUI thread. Each
    // address is asked for once; a marker shows its state image until its icon has come.
    using IconLoader = std::function<void(const std::string& url, std::function<void(QImage)> done)>;
    void setIconLoader(IconLoader loader) { iconLoader_ = std::move(loader); }
    // The loader over the app's image cache, its completions on the main queue.
    static IconLoader iconLoaderOver(ImageManager& images, std::shared_ptr<DispatchQueue> mainQueue);
    void setSelectedUnit(std::optional<std::int64_t> id) override;
    void setUserMarker(std::optional<Coordinate> place) override { setUserLocation(place); }
    void setNotificationMarker(std::optional<Coordinate> place) override;
    void setMapPadding(const MapPadding& padding);
    void zoomIn();
    void zoomOut();
    // For a host with an overlay fixed over the camera's focus (the geofence editor's ring):
    // the wheel, a pinch, a double click and + and − zoom about the focus, not the pointer, + and −
    // in quarter steps, and the arrows nudge the map by a few pixels (Ctrl with an arrow pans by
    // the usual step).
    void setZoomsAboutFocus(bool about) { zoomsAboutFocus_ = about; }
    bool zoomsAboutFocus() const { return zoomsAboutFocus_; }
    void rotateBy(double degrees);
    void rotateToNorth();
    std::optional<Coordinate> coordinate(const QPointF& point) const;
    QPointF point(const Coordinate& coordinate) const;

    // Markers. A marker image is drawn again only when `isImageDifferent` or its caption
    // says so, or when forced. Models set here are the view's own, which `updateUnitMarker`
    // changes; those a marker layer shares it has changed already.
    void setViewModels(std::vector<MarkerViewModel> models);
    void updateUnitMarker(const MarkerViewModel& model, bool force) override;
    void setTitlesVisible(bool visible) override;
    void setUserLocation(std::optional<Coordinate> location);
    std::size_t markerImageBuilds() const { return markerImageBuilds_; }
    // Tiles of the marker layer shown without some of their captions or markers, which later
    // turns draw.
    // Tiles a worker is drawing count too, and those in view the next paint draws again.
    std::size_t captionlessTileCount() const;
    std::size_t drawnMarkerCount() const { return drawnMarkers_; }
    std::size_t markerLayerRenders() const { return markerLayerRenders_; }
    // The pixels of marker images blended into the layer's tiles since it was laid out.
    std::size_t markerLayerPixels() const { return markerLayerPixels_; }
    // Threads that draw the markers of a large fleet together, the GUI thread among them
    // (1: the GUI thread alone). Up to four by default.
    void setMarkerPaintThreads(int count);
    std::size_t drawnClusterCount() const;

    // Draws the whole map into the painter's device, as the widget shows it.
    void render(QPainter& painter);
    // The background and the map's tiles are drawn once into an image kept for the next
    // paints, as long as they would draw the same (on by default; off draws them every time).
    void setBackdropKept(bool kept);
    // How many times the kept image was drawn anew.
    std::size_t backdropRenders() const { return backdropRenders_; }
    std::size_t decodedTileCount() const { return tiles_.size(); }
    // Those of them the loader reads from the disk cache again, which a hidden view lets go.
    std::size_t decodedTilesOnDisk() const;
    // The pixels of the decoded tiles, in bytes.
    std::size_t decodedTileBytes() const;
    std::size_t pendingTileCount() const { return pending_.size(); }
    bool isLoaded() const { return loadedOnce_; }
    MapScaleLine& scaleLine() { return *scaleLine_; }

    // The unit markers and clusters that show in the view now, in drawing order (the topmost
    // last), as assistive technologies read them: `name` says the unit's name and whether it
    // moves or is parked, or how many units a cluster holds; `rect` is in the view's pixels.
    struct ShownUnit {
        std::int64_t id = 0; // the unit's; 0 for a cluster
        QString name;
        QRectF rect;
        bool selected = false;
        std::uint64_t clusterId = 0; // a cluster's, which stays while it stands in one place
    };
    std::vector<ShownUnit> shownUnits() const;
    // Does what a click on the unit's marker does; nothing when the unit has no marker.
    void openUnit(std::int64_t id);
    // Does what a click on the cluster does; nothing when no such cluster shows.
    void openCluster(std::uint64_t clusterId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Receiver;
    struct Sprite {
        UnitMarkerImages images;
        MarkerViewModel drawnFrom;
        qreal scale = 0;
        bool withTitle = false;
        bool captionPending = false;   // the caption is still to be drawn
        bool imagesPending = false;    // the shared images are still to be drawn: nothing shows yet
        std::uint64_t pendingTurn = 0; // the turn that left them
        double reach = -1;             // of the unit's images, for `reachWithTitle`; below 0: not known
        bool reachWithTitle = false;
        bool iconAsked = false; // the unit's icon is known or asked for
    };
    // One marker of the layer, in drawing order: pins, the notification, clusters, units.
    enum class EntryKind : std::uint8_t {
        pin,
        notification,
        cluster,
        unit
    };
    struct LayerEntry {
        Point at;            // logical pixels of the layer's frame
        double reach;        // how far its images can reach from `at`, in logical pixels
        std::uint32_t index; // into the pins, the clusters or the models
        EntryKind kind;
        bool drawn;          // on a tile drawn since the layout
        std::int64_t unitId; // a unit's, which stays when the models change before a new layout
        std::uint32_t stamp = 0; // a step for every move or change of its images since the layout
    };
    struct Placement {
        const uchar* bits; // the image's pixels, premultiplied
        qsizetype stride;
        int width, height;
        QPoint pixel; // device pixels of the layer's frame
    };
    // The images a batch of tiles found for the markers near it, which the tiles drawn from
    // them keep: a later batch takes a marker's images from there while its stamp is the same.
    struct MarkerDraws;
    struct LayerTile {
        QImage image; // null: no marker reaches into the tile
        std::shared_ptr<const MarkerDraws> markerDraws; // what it was last drawn from
        std::uint64_t usedAt = 0;
        bool ready = false;         // drawn once for this layout: `image` shows what it holds
        bool stale = false;         // markers moved on it since `image` was drawn
        std::uint64_t drawing = 0;  // the worker's drawing on its way for it; 0: none
    };
    // What a worker blends for a batch of tiles: the sprites' images held by copies, so no
    // pixel it reads is freed or changed on the GUI thread meanwhile.
    struct LayerDrawing;
    // The layer the screen showed before a new layout, shown (and clicked) until the new
    // layer's tiles in view are drawn.
    struct ShownLayer {
        std::unordered_map<std::uint64_t, QImage> tiles;
        MapCamera::Projector projector;
        Point centre;
        qreal scale = 0;
        double zoom = 0, bearing = 0;
        std::vector<LayerEntry> entries;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> hitCells;
        std::vector<ClusterMarker> clusters;
    };

    // One image of a tile layer's pass: the tile's own or, while it loads, a part of an
    // ancestor's; drawn in the pass's frame.
    struct TileDraw {
        QRectF rect;
        std::string key;
        QRectF source; // empty: the whole image
        const QImage* image;
        // Exact, unlike QRectF's own comparison: a kept image stands for these draws only.
        bool operator==(const TileDraw& other) const
        {
            return sameRect(rect, other.rect) && sameRect(source, other.source) && key == other.key;
        }
        static bool sameRect(const QRectF& a, const QRectF& b)
        {
            return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
        }
    };
    struct TilePass {
        double focusX, focusY;
        double bearing;
        bool smooth;
        std::vector<TileDraw> draws;
        bool operator==(const TilePass&) const = default;
    };
    // What the tiles of the frame draw: the same passes over the same tiles draw the same.
    struct Backdrop {
        std::vector<TilePass> passes;
        QSize pixels;
        qreal scale = 0;
        QImage::Format format = QImage::Format_Invalid;
        std::uint64_t tilesVersion = 0;
        bool operator==(const Backdrop&) const = default;
    };
    // Where the kept picture of the tiles stands: the same frame draws the same tiles.
    struct Frame {
        Point centre;
        Point focus;
        double zoom = 0, bearing = 0;
        QSize pixels;
        qreal scale = 0;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const Frame&) const = default;
    };
    Frame frameNow(qreal scale, QImage::Format format) const;
    // A decoded tile, and whether the loader reads it from the disk cache again.
    struct DecodedTile {
        QImage image;
        bool onDisk = false;
    };
    // The tiles of the frame, asking for those missing; `planComplete_` says whether every
    // tile in view was there.
    std::vector<TilePass> planTiles(qreal scale);
    void drawTiles(QPainter& painter, const std::vector<TilePass>& passes) const;
    void drawBackdrop(QPainter& painter, qreal scale);
    // The format of the kept image that draws into the painter's device exactly as the
    // painter would, or none.
    std::optional<QImage::Format> backdropFormat(QPainter& painter, qreal scale) const;
    void paintMap(QPainter& painter, qreal scale);
    void drawMarkers(QPainter& painter, qreal scale);
    void drawPolylines(QPainter& painter);
    void layOutMarkerLayer(qreal scale);
    // Moves the entries of the units that moved since the layout and lets go of the tiles
    // they left or reach into now; false when one needs a new layout.
    bool moveLayerEntries(qreal scale);
    // Draws the given tiles of the layer: on a worker when the batch is large and the turn
    // may leave it (`layerOnWorker_`), the tiles showing what they showed until it is done.
    void renderLayerTiles(const std::vector<std::uint64_t>& keys, qreal scale);
    // A worker's tiles, with what it found for the batch when `plan` is given.
    void layerTilesArrived(std::uint64_t generation, std::uint64_t drawing,
                           std::vector<std::pair<std::uint64_t, QImage>> tiles, const LayerDrawing* plan);
    void placeDrawnTiles(std::uint64_t drawing, std::vector<std::pair<std::uint64_t, QImage>> tiles,
                         const LayerDrawing* plan);
    // Widens the entries whose images reached farther than thought, and draws every tile again.
    void applyGrownReach(const LayerDrawing& drawing);
    // Whether every tile of the layer in view has been drawn for this layout.
    bool layerReadyInView() const;
    // Draws the layer shown before the layout where it stands now; false when it cannot show.
    bool drawShownLayer(QPainter& painter, qreal scale);
    // The previous layer's offset on the screen where it can take a click: same zoom and bearing.
    std::optional<QPointF> shownLayerOffset(qreal scale) const;
    void markLayerTileStale(LayerTile& tile);
    // Whether the tile is to be drawn (again) by this turn.
    bool needsDrawing(const LayerTile& tile) const;
    std::vector<std::uint64_t> layerTilesAround(int ring) const;
    // Draws the visible tiles not drawn yet and lets go of those far from the view.
    void fillVisibleLayerTiles(qreal scale);
    // Draws the tiles next to the view while `timeLeft` says so; true when all are drawn.
    bool fillAroundView(qreal scale, const std::function<bool()>& timeLeft);
    const MarkerSprite* entrySprite(const LayerEntry& entry, qreal scale, int part);
    double unitReach(std::size_t modelIndex);
    void drawAttribution(QPainter& painter);
    void requestTile(const TileLayerSpec& layer, const TileId& tile, const std::string& key,
                     const TileUrlContext& context);
    void tileArrived(const std::string& key, MapTileType type, TileId tile, QImage image, bool undecodable,
                     bool cancelled, bool onDisk);
    std::string memoryKey(const TileLayerSpec& layer, const TileId& tile, const TileUrlContext& context) const;
    const UnitMarkerImages& spriteFor(std::size_t modelIndex, qreal scale);
    // A unit's caption came: the images found for its marker before lack it.
    void captionDrawn(std::size_t modelIndex);
    // Whether a caption not drawn before may be drawn in this turn, counting it.
    bool mayDrawCaption();
    // Draws the captions still missing from the layer's tiles within this turn's share, and
    // the tiles again once none is missing; true when all are drawn.
    bool completeCaptions(qreal scale);
    void applyZoomLimits();
    void cameraChanged();
    void stopMotion();
    void panWithKeys(double dx, double dy);
    void zoomAbout(double zoom, const QPointF& anchor);
    // The pointer's place, or the focus for a host that zooms about it.
    QPointF zoomAnchor(const QPointF& pointer) const;
    void handleTap(const QPointF& point);

    std::shared_ptr<TileLoader> loader_;
    ContextProvider context_;
    Style style_;
    MarkerSprites sprites_;
    std::shared_ptr<Receiver> receiver_;

    std::vector<TileLayerSpec> layers_;
    std::optional<float> minLimitZoom_;
    QString attribution_;
    TileMemoryCache<DecodedTile> tiles_{decodedTileCapacity};
    bool planComplete_ = false;
    // Set while hidden and after, until the tiles in view are back: the frame whose tiles
    // `backdrop_` shows, which a paint of the same frame shows in their place meanwhile.
    std::optional<Frame> heldFrame_;
    Frame backdropFrame_; // the frame `backdrop_` last showed
    std::unordered_set<std::string> pending_;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> failed_;
    std::int64_t tileGeneration_ = 0;
    std::uint64_t tilesVersion_ = 0; // a step for every change of the decoded tiles
    bool backdropKept_ = true;
    Backdrop backdropOf_; // what backdrop_ shows
    QImage backdrop_;
    std::size_t backdropRenders_ = 0;
    bool loadedOnce_ = false;
    QTimer* retryTimer_;

    MapCamera camera_;
    CameraChangeTracker tracker_;
    QVariantAnimation* cameraAnimation_;
    Point animationFrom_, animationTo_;
    double animationFromZoom_ = 0, animationToZoom_ = 0;

    std::shared_ptr<const std::vector<MarkerViewModel>> models_ = std::make_shared<std::vector<MarkerViewModel>>();
    std::shared_ptr<std::vector<MarkerViewModel>> ownModels_; // models_, when they are the view's own
    std::unordered_map<std::int64_t, std::size_t> modelIndex_;
    std::vector<Sprite> markerSprites_; // by model; none drawn yet where the scale is 0
    std::vector<Point> unitPoints_;     // by model, on the unit square; NaN without a place
    std::unordered_set<std::int64_t> hiddenIds_;
    std::vector<char> hidden_; // by model: behind a cluster
    std::vector<ClusterMarker> clusterMarkers_;
    std::vector<MarkerViewModel> extraMarkers_;
    std::vector<MapPolyline> polylines_; // in drawing order
    std::optional<std::int64_t> selectedUnit_;
    std::optional<Coordinate> notificationMarker_;
    std::optional<std::pair<double, double>> zoomRange_;
    bool gesturesEnabled_ = true;
    bool zoomsAboutFocus_ = false;
    bool titlesVisible_ = true;
    bool iconsVisible_ = false;
    IconLoader iconLoader_;
    // By address, none while loading; the key of its image's pixels, which the markers' looks
    // are kept by (a fleet's icons are a few images under an address per unit).
    struct UnitIcon {
        QImage image;
        std::string look;
    };
    std::unordered_map<std::string, std::optional<UnitIcon>> unitIcons_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<Coordinate> userLocation_;
    std::size_t markerImageBuilds_ = 0;
    // A caption costs a hundred times a shared image: one turn draws a few dozen at most, and
    // tiles drawn without some captions are drawn again when the rest are drawn, in later turns.
    static constexpr std::size_t captionsPerTurn = 40;
    std::size_t captionsLeft_ = captionsPerTurn;
    // A fleet's first showing may need hundreds of shared images (a body and an arrow for
    // each heading): a turn draws those of a few milliseconds, and the units whose images are
    // not drawn yet show in later turns, as the captions do.
    static constexpr qint64 newImagesMsPerTurn = 4;
    // Only while a paint or the filler runs: a click, a screenshot or a test draws what it needs.
    bool imagesBounded_ = false;
    qint64 imagesSpentNs_ = 0; // drawing new shared images, this turn
    // Finding the shared images of units not drawn yet, a few thousand a turn.
    static constexpr qint64 findImagesMsPerTurn = 6;
    qint64 foundSpentNs_ = 0; // this turn
    std::uint64_t boundedTurn_ = 0;
    // The shares above end early when the turn has run this long (a paint's backdrop, the
    // layout and the blending come on top): what is left waits for a later turn.
    static constexpr qint64 imagesUntilMs = 8;
    // A paint's turn draws the rest of the window and hands it to the screen after the map
    // (a few milliseconds more): its shares end sooner, and the filler's turns take up the rest.
    static constexpr qint64 paintImagesUntilMs = 5;
    qint64 boundedUntilMs_ = imagesUntilMs; // of this turn
    // Looking up a unit's icon and queueing it to be asked for is cheap, and the icons take
    // long to come: it goes on this much longer than the turn's shares.
    static constexpr qint64 iconsFoundAfterMs = 1;
    QElapsedTimer boundedClock_; // since the turn started
    bool turnHasTimeLeft() const;
    void startBoundedTurn(qint64 untilMs);
    bool mayDrawImages() const;
    // Tiles shown without some of their captions or markers, which later turns complete.
    std::unordered_set<std::uint64_t> captionlessTiles_;
    // Icons that came since the markers were last told, applied together.
    std::unordered_set<std::string> arrivedIcons_;
    QTimer* iconsArrived_;
    void applyArrivedIcons();
    // The next paint moves the model's entry, drawing again the tiles it left or reaches now.
    void markModelMoved(std::size_t index);
    // Icons not asked for yet, asked a few milliseconds' worth a turn.
    std::vector<std::string> iconsToAsk_;
    QTimer* iconAsker_;
    void askForIcons();

    // The markers are drawn on tiles of a layer fixed to the map at the zoom, bearing and
    // density it was laid out for: a pan moves the tiles and draws only those it brings into
    // view (and, while time is left in a frame, those around it), so a pan never draws the
    // whole layer. Each tile blends, in drawing order, every image that reaches into it, so
    // its pixels are those of the layer drawn in one piece.
    static constexpr int layerTileSide = 256; // device pixels
    static constexpr std::size_t markersPerBand = 500;
    static constexpr std::size_t maxSpareTiles = 32;
    std::vector<LayerEntry> layerEntries_;
    static constexpr std::uint32_t noEntry = UINT32_MAX;
    std::vector<std::uint32_t> entryOfModel_; // by model: its entry in the layout, or none
    MapCamera::Projector layerProjector_;     // the camera's when the layer was laid out
    // Models changed since the layout, whose entries the next paint moves: the layer shows
    // and a click finds them where that paint draws them.
    std::vector<std::uint32_t> movedModels_;
    std::vector<char> isMoved_; // by model: among `movedModels_`
    // The clusters as the layer was laid out with them, which a click finds.
    std::vector<ClusterMarker> layerClusters_;
    // The units and clusters of the layer by the cell of the frame they stand in, in drawing
    // order: a click looks only at those near the pointer, drawn on a tile yet or not.
    static constexpr double hitCellSide = 64;                       // logical pixels
    std::vector<std::pair<std::uint64_t, std::uint32_t>> hitCells_; // cell, entry; sorted
    void indexHits();
    // Puts the given entries, moved since the indexes were made, where they stand now.
    void reindexMoved(const std::vector<std::uint32_t>& entries);
    // The layer's entries by the layer tile they stand on, and the farthest reach among them:
    // a batch of tiles looks only at the entries that can reach into it, in drawing order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entryCells_; // cell, entry; sorted
    double entryReach_ = 0;                                             // logical pixels
    void indexEntries();
    std::vector<std::uint32_t> entriesNear(double left, double right, double top, double bottom) const;
    std::unordered_map<std::uint64_t, LayerTile> layerTiles_;
    std::vector<QImage> spareTiles_;
    // A batch of more images than this is placed and blended on a worker.
    static constexpr std::size_t workerDraws = 256;
    bool layerOnWorker_ = false;            // only in a paint or the filler: `render` draws all now
    std::uint64_t layerGeneration_ = 0;     // a step for every layout: a late drawing is dropped
    std::uint64_t layerDrawings_ = 0;       // the number of the last drawing sent to a worker
    // The generation the workers check before they blend: a drawing for a layout gone is skipped.
    std::shared_ptr<std::atomic<std::uint64_t>> liveGeneration_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    bool layerShown_ = false;               // the layer's tiles in view were all drawn once
    std::optional<ShownLayer> shownLayer_;
    std::uint64_t layerFrame_ = 0;
    std::size_t drawnMarkers_ = 0, drawnClusters_ = 0;
    bool layerDirty_ = true;
    qreal layerScale_ = 0;
    double layerZoom_ = -1;
    double layerBearing_ = 0;
    QSize layerViewport_;
    Point layerCentre_;
    QPointF layerOffset_; // where the frame's origin stands on the screen, logical pixels
    QPoint layerShift_;   // the same in device pixels
    QPoint layerHeading_; // the last move of the frame, device pixels
    QTimer* layerFiller_;
    std::size_t markerLayerRenders_ = 0;
    std::size_t markerLayerPixels_ = 0;

    // Pointer state.
    std::optional<QPointF> pressPoint_;
    QPointF lastPoint_;
    bool dragging_ = false;
    QElapsedTimer clock_;
    std::vector<std::pair<qint64, QPointF>> samples_;
    QTimer* inertia_;
    QPointF velocity_; // logical pixels per second
    qint64 inertiaLast_ = 0;

    MapScaleLine* scaleLine_;
    QString movingText_, parkedText_, clusterText_;
    // Tells a connected screen reader what came and went in view, a few times a second at most.
    QTimer* readerNews_;
    // Qt's one pool, shared with its image scaling and conversions.
    QThreadPool* painters_;
    // The drawings a paint leaves to workers, on all of that pool's threads but one.
    PoolShare workers_;
    int paintThreads_ = 1;
    // The number of unit markers the log last said were shown.
    std::size_t shownUnitsLogged_ = 0;
};

} // namespace fleet
