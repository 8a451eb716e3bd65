/*
 * Shows the live cameras of one unit as a grid of tiles, with an optional map above it. The model
 * decides which cameras are shown and which play; its callbacks come back here to rebuild the
 * tiles or to tell a single tile of a change. Taps and failures in a tile go the other way, as
 * requests to the model. A rebuild keeps the tile of a camera that stays, and every change of
 * tiles, map or size ends in layoutTiles(). Opening a tile full screen lends its player to the
 * other screen, and closing that screen returns it to the camera's tile, if there still is one.
 */
#include "Video/Views/LiveCamerasViewController.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/Views/FullScreenLiveViewController.hpp"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace fleet {
namespace {

// Hears the resizes of the grid's viewport and the window's minimising.
class GridWatcher final : public QObject {
public:
    GridWatcher(std::function<void()> resized, std::function<void()> windowState, QObject* parent)
        : QObject(parent), resized_(std::move(resized)), windowState_(std::move(windowState))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The same watcher sits on the root view and on the window; returning false lets both
        // handle their events as usual.
        if (event->type() == QEvent::Resize)
            resized_();
        else if (event->type() == QEvent::WindowStateChange)
            windowState_();
        return false;
    }

private:
    std::function<void()> resized_, windowState_;
};

} // namespace

LiveCamerasViewController::LiveCamerasViewController(const Localization& texts, std::shared_ptr<LiveCamerasModel> model,
                                                     VideoMapServices maps, FleetUnit unit)
    : texts_(texts), model_(std::move(model)), maps_(std::move(maps)), unit_(std::move(unit))
{
}

LiveCamerasViewController::~LiveCamerasViewController()
{
    // The window can outlive this screen, so the watcher is taken off it here.
    if (watchedWindow_ && watcher_)
        watchedWindow_->removeEventFilter(watcher_);
    map_.reset();
}

void LiveCamerasViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    root->setPalette(palette);
    root->setAccessibleName(text(texts_, "STREAM_NAV_TITLE"));

    scrollArea = new QScrollArea(root);
    scrollArea->setAccessibleName(text(texts_, "STREAM_NAV_TITLE"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(false);
    scrollArea->viewport()->setAutoFillBackground(false);
    gridView = new QWidget;
    gridView->setAccessibleName(text(texts_, "STREAM_NAV_TITLE"));
    scrollArea->setWidget(gridView);
    auto* empty = makeLabel(systemFont(15), namedQColor("dark_gray_2"), root);
    empty->setTextFormat(Qt::PlainText);
    empty->setAlignment(Qt::AlignCenter);
    empty->setText(text(texts_, "NO_CAMERAS_SHOWN"));
    emptyLabel = empty;

    // Installed after the scroll area, the grid and the empty label exist, because a resize goes
    // straight to layoutTiles(), which uses them.
    watcher_ = new GridWatcher([this] { layoutTiles(); }, [this] { windowStateChanged(); }, root);
    root->installEventFilter(watcher_);

    // The model is shared and may outlive this screen, so its callbacks hold only a weak pointer.
    // shared_from_this() needs the screen to be owned by a shared_ptr before its view loads.
    auto weak = std::weak_ptr(std::static_pointer_cast<LiveCamerasViewController>(shared_from_this()));
    model_->camerasChanged = [weak] {
        if (auto self = weak.lock()) {
            self->updateMap();
            self->rebuildTiles();
        }
    };
    model_->playingChanged = [weak](const std::shared_ptr<LiveCamera>& camera) {
        // A camera without a tile in the grid is passed over.
        if (auto self = weak.lock())
            if (auto* tile = self->tileOf(*camera))
                tile->playingChanged();
    };
    model_->streamReady = [weak](const std::shared_ptr<LiveCamera>& camera, bool ready) {
        if (auto self = weak.lock())
            if (auto* tile = self->tileOf(*camera))
                tile->streamAnswered(ready);
    };
    // The map comes first, so the layout at the end of rebuildTiles() already counts its height.
    updateMap();
    rebuildTiles();
}

void LiveCamerasViewController::updateMap()
{
    const bool wanted = offersMap() && model_->isMapVisible();
    // A map that is already as wanted is kept; without this check each change of cameras would
    // replace it.
    if (wanted == (map_ != nullptr))
        return;
    if (!wanted) {
        map_.reset();
        layoutTiles();
        return;
    }
    // One map at a time: a map shown again is a new module with a new manager.
    map_ = std::make_unique<VideoUnitMap>(maps_, VideoMapPlace::aboveGrid, unit_);
    if (QWidget* mapView = map_->view()) {
        // setParent() hides a widget, so the map's view must be shown again explicitly.
        mapView->setParent(view());
        mapView->show();
    }
    // Before the screen has appeared the map is only made; viewDidAppear() starts it then.
    if (appeared_)
        map_->appear();
    layoutTiles();
}

std::vector<LiveVideoTile*> LiveCamerasViewController::tiles() const
{
    // Gives plain pointers to the tiles that still exist, in grid order, as a copy separate from
    // tiles_.
    std::vector<LiveVideoTile*> shown;
    for (const auto& tile : tiles_)
        if (tile)
            shown.push_back(tile.data());
    return shown;
}

LiveVideoTile* LiveCamerasViewController::tileOf(const LiveCamera& camera) const
{
    // Cameras are matched by address, not by content: an equal camera in another object finds no
    // tile.
    for (const auto& tile : tiles_)
        if (tile && tile->camera().get() == &camera)
            return tile.data();
    return nullptr;
}

void LiveCamerasViewController::rebuildTiles()
{
    const auto shown = model_->shownCameras();
    std::vector<QPointer<LiveVideoTile>> kept;
    // Tiles of cameras still shown stay as they are, player and picture included.
    for (const auto& camera : shown) {
        // Tiles are moved over in the model's order. With tiles A, B, C and shown cameras C, A, D,
        // the new list is C, A and a fresh D, and B is what remains to be deleted.
        auto found = std::find_if(tiles_.begin(), tiles_.end(),
                                  [&](const auto& tile) { return tile && tile->camera() == camera; });
        // The old entry is set to null once its tile is taken over, so the clean-up loop below
        // does not delete a tile that is still in use.
        if (found != tiles_.end()) {
            kept.push_back(*found);
            *found = nullptr;
            continue;
        }
        auto* tile = new LiveVideoTile(texts_, gridView);
        tile->bind(camera);
        tile->tapped = [this](LiveVideoTile& tapped) {
            // A tap asks for the opposite of what the camera does now; the model holds the playing
            // flag, not this screen.
            model_->setPlaying(tapped.camera(), !tapped.camera()->isPlaying);
        };
        tile->openFullScreen = [this](LiveVideoTile& opened) { openFullScreen(opened); };
        // A stream that failed stops its camera: a click or Space starts it again.
        tile->failed = [this](LiveVideoTile& stopped) { model_->setPlaying(stopped.camera(), false); };
        tile->show();
        kept.push_back(tile);
    }
    // Runs before tiles_ is replaced, as the old list is the only place where the removed tiles
    // can still be found.
    for (auto& gone : tiles_)
        if (gone) {
            gone->pauseForBackground();
            delete gone.data();
        }
    tiles_ = std::move(kept);
    // Tab follows the tiles' order.
    for (std::size_t i = 1; i < tiles_.size(); ++i)
        QWidget::setTabOrder(tiles_[i - 1], tiles_[i]);
    emptyLabel->setVisible(tiles_.empty());
    layoutTiles();
}

void LiveCamerasViewController::layoutTiles()
{
    QWidget* root = view();
    QWidget* mapView = map_ ? map_->view() : nullptr;
    // The gap stays above the grid even when there is no map. In a window shorter than the map the
    // heights below are held at 0 instead of going negative.
    const int top = (mapView ? VideoUnitMap::height : 0) + gap;
    if (mapView)
        mapView->setGeometry(0, 0, root->width(), VideoUnitMap::height);
    scrollArea->setGeometry(0, top, root->width(), std::max(0, root->height() - top));
    emptyLabel->setGeometry(16, top, std::max(0, root->width() - 32), std::max(0, root->height() - top));
    if (isDesktopWidth(*root))
        layoutDesktopGrid();
    else
        layoutPhoneGrid();
}

void LiveCamerasViewController::layoutPhoneGrid()
{
    // Two tiles to a row, rounded up: 5 cameras take 3 rows.
    const int rows = static_cast<int>((tiles_.size() + 1) / 2);
    auto rowHeightFor = [](int width) {
        // The height is 9/16 of half the width, within limits: a tile 1600 wide would be 900 high
        // and is cut to 420.
        return std::clamp(std::max(1, (width - gap) / 2) * 9 / 16, minimumRowHeight, 420);
    };
    int width = scrollArea->width();
    // If the rows do not fit, the scroll bar's width is taken off first and the sizes are worked
    // out again from what is left.
    if (rows * (rowHeightFor(width) + gap) > scrollArea->height())
        width -= scrollArea->verticalScrollBar()->sizeHint().width();
    const int tileWidth = std::max(1, (width - gap) / 2);
    const int rowHeight = rowHeightFor(width);
    columns_ = tiles_.empty() ? 0 : std::min<int>(2, static_cast<int>(tiles_.size()));
    gridView->resize(width, std::max(0, rows * rowHeight + (rows - 1) * gap));
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2);
        // The second column takes all the remaining width, so an odd pixel lost in the halving
        // does not leave a strip at the edge.
        tiles_[i]->setGeometry(column * (tileWidth + gap), row * (rowHeight + gap),
                               column == 0 ? tileWidth : width - tileWidth - gap, rowHeight);
    }
}

void LiveCamerasViewController::layoutDesktopGrid()
{
    const int count = static_cast<int>(tiles_.size());
    const int width = scrollArea->width();
    const int height = scrollArea->height();
    // The column count that gives the largest 16:9 tiles with every tile in view.
    int columns = 1;
    int tileWidth = 0;
    // Each column count is tried, and the tile is limited by width or by height. Leaving the gaps
    // out, 4 cameras in 1600 x 900 give 400 for one column, 800 for two, 533 for three and 400 for
    // four, so two wins. On a tie the smaller count stays.
    for (int candidate = 1; candidate <= count; ++candidate) {
        // Division rounded up: 5 cameras in 3 columns need (5 + 2) / 3 = 2 rows.
        const int rows = (count + candidate - 1) / candidate;
        const int byWidth = (width - (candidate - 1) * gap) / candidate;
        const int byHeight = (height - (rows - 1) * gap) / rows * 16 / 9;
        const int fitted = std::min(byWidth, byHeight);
        if (fitted > tileWidth) {
            tileWidth = fitted;
            columns = candidate;
        }
    }
    // Too many cameras for that: as many columns of tiles of a readable size as fit, scrolled.
    if (tileWidth < minimumTileWidth) {
        const int scrolled = width - scrollArea->verticalScrollBar()->sizeHint().width();
        // n tiles have only n - 1 gaps between them, so one gap is added to the width before
        // dividing by tile plus gap. The clamp keeps at least one column, also with no cameras, so
        // the next line never divides by 0.
        columns = std::clamp((scrolled + gap) / (minimumTileWidth + gap), 1, std::max(1, count));
        tileWidth = std::max(1, (scrolled - (columns - 1) * gap) / columns);
    }
    columns_ = count == 0 ? 0 : columns;
    const int tileHeight = tileWidth * 9 / 16;
    const int rows = count == 0 ? 0 : (count + columns - 1) / columns;
    // With no rows the formula gives minus one gap, which is raised to 0.
    const int gridHeight = std::max(0, rows * tileHeight + (rows - 1) * gap);
    // The grid stands in the middle of a width it does not fill.
    const int left = std::max(0, (width - (columns * tileWidth + (columns - 1) * gap)) / 2);
    const int top = 0;
    gridView->resize(width, gridHeight);
    for (int i = 0; i < count; ++i)
        tiles_[static_cast<std::size_t>(i)]->setGeometry(
            left + (i % columns) * (tileWidth + gap), top + (i / columns) * (tileHeight + gap), tileWidth, tileHeight);
}

void LiveCamerasViewController::openFullScreen(LiveVideoTile& tile)
{
    // A second request while a full-screen player is up is ignored, so only one player at a time
    // is lent out.
    if (fullScreen() || !tile.camera())
        return;
    auto camera = tile.camera();
    model_->didOpenFullScreen(camera);
    // From here until the screen closes, the player belongs to the full-screen view and not to the
    // tile.
    auto player = tile.takePlayer();
    // The grid under the player is hidden: its map hears nothing meanwhile.
    if (map_)
        map_->disappear();
    auto screen = std::make_shared<FullScreenLiveViewController>(texts_, model_, camera, std::move(player));
    if (offersMap())
        screen->setMap(maps_, unit_, model_->isMapVisible());
    auto weak = std::weak_ptr(std::static_pointer_cast<LiveCamerasViewController>(shared_from_this()));
    // The camera is captured rather than the tile, because a rebuild during full screen may delete
    // the tile; it is looked up again below.
    screen->closed = [weak, camera](SharedMediaPlayer player) {
        auto self = weak.lock();
        if (!self)
            return;
        self->model_->didCloseFullScreen();
        // If the grid itself is not on screen, its map stays idle until viewDidAppear().
        if (self->map_ && self->appeared_)
            self->map_->appear();
        auto* back = self->tileOf(*camera);
        if (!back)
            return;
        // The tile plays on with the player it gets back; a paused one shows the play image.
        const bool playing = back->takeBack(std::move(player));
        // The model is told what the returned player really does, since it may have been paused or
        // started in full screen.
        self->model_->setPlaying(camera, playing);
        back->setFocus(Qt::OtherFocusReason);
    };
    present(std::move(screen), false);
}

std::shared_ptr<FullScreenLiveViewController> LiveCamerasViewController::fullScreen() const
{
    return std::dynamic_pointer_cast<FullScreenLiveViewController>(presentedViewController());
}

void LiveCamerasViewController::viewDidAppear()
{
    appeared_ = true;
    if (map_)
        map_->appear();
    QWidget* window = view()->window();
    // The view can be in another window by the time it appears again, so the watcher moves with
    // it. When the view is itself the window, viewDidLoad() has already put the watcher on it.
    if (window != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(watcher_);
        watchedWindow_ = window;
        if (window && window != view())
            window->installEventFilter(watcher_);
    }
}

void LiveCamerasViewController::viewWillDisappear()
{
    appeared_ = false;
    if (map_)
        map_->disappear();
    // A hidden screen does no work.
    if (!fullScreen())
        model_->stopAll();
}

void LiveCamerasViewController::windowStateChanged()
{
    // The window state also changes on maximising and restoring; only minimising goes on to pause
    // the tiles.
    if (!watchedWindow_ || !watchedWindow_->isMinimized())
        return;
    for (auto* tile : tiles())
        tile->pauseForBackground();
}

} // namespace fleet
