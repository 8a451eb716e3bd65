/*
 * Shows one unit's saved video files as a two-column grid of players, over a bottom bar with a
 * play button and one shared timeline, and with a map above the grid when wanted. The model
 * decides what is visible, playing and sought: tiles, button and timeline report user actions and
 * player progress to it, and its callbacks rebuild, play, pause or seek the tiles and move the
 * timeline and map. viewDidLoad builds the widgets and sets those callbacks before it starts the
 * model, then brings each part up to date once. A tile can lend its player to a full-screen
 * controller, which hands it back on closing.
 */
#include "Video/Views/UnitVideoFilesViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/Views/CameraVisibilityViewController.hpp"
#include "Video/Views/FullScreenVideoFileViewController.hpp"
#include "Video/Views/PlaybackBarButton.hpp"
#include "Video/Views/PlaybackTimelineView.hpp"
#include "Video/Views/VideoFileTile.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMediaPlayer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>

namespace fleet {
namespace {

// Hears the resizes of the grid's viewport and the window's minimising.
class FilesGridWatcher final : public QObject {
public:
    FilesGridWatcher(std::function<void()> resized, std::function<void()> windowState, QObject* parent)
        : QObject(parent), resized_(std::move(resized)), windowState_(std::move(windowState))
    {
    }
    // One watcher serves the root, the scroll viewport and the window, and does not look at which
    // of them sent the event, so a resize of any of them runs the layout again.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            resized_();
        else if (event->type() == QEvent::WindowStateChange)
            windowState_();
        // False lets the event go on to its widget; the watcher only listens.
        return false;
    }

private:
    // Both are called without a check, so neither may be empty.
    std::function<void()> resized_, windowState_;
};

} // namespace

UnitVideoFilesViewController::UnitVideoFilesViewController(const Localization& texts,
                                                           std::shared_ptr<UnitVideoFilesModel> model,
                                                           std::shared_ptr<CameraVisibilityStore> visibility,
                                                           std::function<ServerZone()> zone, RecordedMapServices map)
    : texts_(texts), model_(std::move(model)), visibility_(std::move(visibility)), zone_(std::move(zone)),
      mapServices_(std::move(map))
{
}

// The model is shared, the camera panel gets it too, so it can outlive this screen. Its callbacks
// are cleared here so that it does not go on calling into a closed one.
UnitVideoFilesViewController::~UnitVideoFilesViewController()
{
    if (watchedWindow_ && watcher_)
        watchedWindow_->removeEventFilter(watcher_);
    model_->stateChanged = nullptr;
    model_->visibleFilesChanged = nullptr;
    model_->fileChanged = nullptr;
    model_->periodChanged = nullptr;
    model_->playedTimeChanged = nullptr;
    model_->mapVisibilityChanged = nullptr;
    map_.reset();
}

void UnitVideoFilesViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::black);
    root->setPalette(palette);
    const QString title = text(model_->headerTitle());
    root->setAccessibleName(title);

    setupHeaderView(texts_);
    setupHeaderViewConstraints();
    headerView->titleLabel->setText(title);
    headerView->backButton->show();
    headerView->cameraVisibilityButton->show();
    QObject::connect(headerView->cameraVisibilityButton, &QAbstractButton::clicked, root,
                     [this] { model_->cameraVisibilityPressed(); });

    scrollArea = new QScrollArea(root);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size the grid itself: layout() works out the height from the number
    // of rows.
    scrollArea->setWidgetResizable(false);
    scrollArea->viewport()->setAutoFillBackground(false);
    gridView = new QWidget;
    gridView->setAccessibleName(title);
    scrollArea->setWidget(gridView);
    scaffolding::placeBelow(*this, scrollArea, headerView, gap);

    bottomBar = new PlaybackBarBackground(root);
    bottomBar->setObjectName("filesBottomBar");
    // The button is a child of the bar, so it is dimmed and disabled together with it.
    auto* play = new PlaybackBarButton(PlaybackBarButton::Glyph::play, bottomBar);
    QObject::connect(play, &QAbstractButton::clicked, root, [this] { playTapped(); });
    playButton = play;

    installLoadingView(*root, texts_);

    watcher_ = new FilesGridWatcher([this] { layout(); }, [this] { windowStateChanged(); }, root);
    // The root is watched because the bar is placed by its size; the viewport is watched because
    // its width, which sets the tile widths, can change on its own, for example when a scroll bar
    // appears.
    root->installEventFilter(watcher_);
    scrollArea->viewport()->installEventFilter(watcher_);

    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), root);
    // With this context the key works while the root or a widget inside it has the focus, and not
    // from other windows.
    space->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(space, &QShortcut::activated, root, [this] { playTapped(); });
    closeOnEscape();

    // This controller holds the model and the model stores these callbacks, so a strong capture
    // would make a cycle that keeps both alive.
    auto weak = weakAs<UnitVideoFilesViewController>();
    model_->stateChanged = [weak](UnitVideoFilesState state) {
        if (auto self = weak.lock())
            self->stateChanged(state);
    };
    model_->visibleFilesChanged = [weak] {
        if (auto self = weak.lock())
            self->rebuildTiles();
    };
    model_->fileChanged = [weak](const std::shared_ptr<SavedVideoFile>& file) {
        if (auto self = weak.lock())
            self->fileChanged(file);
    };
    model_->periodChanged = [weak] {
        if (auto self = weak.lock())
            self->makeTimeline();
    };
    model_->playedTimeChanged = [weak](double time) {
        auto self = weak.lock();
        if (!self)
            return;
        // A drag in progress wins over the player's time; otherwise each report would pull the
        // thumb away from the mouse.
        if (self->timeline_ && !self->timeline_->isDragging())
            self->timeline_->setValue(time);
        self->followPlayedMoment();
    };
    model_->mapVisibilityChanged = [weak](bool) {
        if (auto self = weak.lock())
            self->updateMap();
    };
    makeTimeline();
    model_->start();
    // Without map services follower_ stays null, and updateMap() then never makes a map, whatever
    // the model says about its visibility.
    if (mapServices_) {
        const auto& period = model_->period();
        follower_ = mapServices_.follow(period.startTime - savedFileMessagesLookBack, period.endTime);
        follower_->load([weak](bool hasMessages) {
            if (auto self = weak.lock())
                self->model_->messagesLoaded(hasMessages);
        });
    }
    // Pulls the model's present values once, for anything no callback has reported. Repeating work
    // already done is harmless: updateMap() returns early when nothing changed and rebuildTiles()
    // keeps the tiles it has.
    updateMap();
    rebuildTiles();
    stateChanged(model_->state());
    layout();
}

// Entries without a widget are left out, so the result can be shorter than tiles_.
std::vector<VideoFileTile*> UnitVideoFilesViewController::tiles() const
{
    std::vector<VideoFileTile*> shown;
    for (const auto& tile : tiles_)
        if (tile.view)
            shown.push_back(tile.view);
    return shown;
}

// Matches by the file's address, not its name. Null means the file has no tile now, which can
// happen while its player is in full screen.
VideoFileTile* UnitVideoFilesViewController::tileOf(const SavedVideoFile& file) const
{
    for (const auto& tile : tiles_)
        if (tile.file.get() == &file)
            return tile.view;
    return nullptr;
}

PlaybackTimelineView* UnitVideoFilesViewController::timeline() const
{
    return timeline_;
}

// No effect on the bar, or one of another kind, reads as fully opaque, 1.0.
double UnitVideoFilesViewController::barOpacity() const
{
    auto* dim = bottomBar ? qobject_cast<QGraphicsOpacityEffect*>(bottomBar->graphicsEffect()) : nullptr;
    return dim ? dim->opacity() : 1.0;
}

// Null both when nothing is presented and when something else is, such as the camera panel, so
// callers also use it as a test.
std::shared_ptr<FullScreenVideoFileViewController> UnitVideoFilesViewController::fullScreen() const
{
    return std::dynamic_pointer_cast<FullScreenVideoFileViewController>(presentedViewController());
}

// Makes tiles_ match the model's visible files, in the model's order. With tiles A, B, C and
// visible files C, D, the tile of C is moved over, one for D is made, and A and B are paused and
// deleted.
void UnitVideoFilesViewController::rebuildTiles()
{
    // By difference: a file that stays keeps its tile and player; one that went is stopped.
    std::vector<Tile> kept;
    for (const auto& file : model_->visibleFiles()) {
        const auto found =
            std::find_if(tiles_.begin(), tiles_.end(), [&](const Tile& tile) { return tile.file == file; });
        if (found != tiles_.end() && found->view) {
            kept.push_back(std::move(*found));
            // Erasing each kept entry leaves in tiles_ just those to be removed after the loop.
            tiles_.erase(found);
            continue;
        }
        // Taking over the file's present seek count keeps fileChanged() from repeating an old
        // seek; the position itself is applied below, after loading.
        Tile made{file, new VideoFileTile(texts_, gridView), file->seeks};
        VideoFileTile* tile = made.view;
        // The tile's callbacks hold the file and the controller weakly and do nothing once either
        // is gone.
        std::weak_ptr<SavedVideoFile> weakFile = file;
        auto weak = weakAs<UnitVideoFilesViewController>();
        tile->durationKnown = [weak, weakFile](double seconds) {
            auto self = weak.lock();
            if (auto held = weakFile.lock(); self && held)
                self->model_->durationChanged(held, seconds);
        };
        tile->played = [weak, weakFile](double seconds) {
            auto self = weak.lock();
            if (auto held = weakFile.lock(); self && held)
                self->model_->playerTimeChanged(held, seconds);
        };
        tile->ended = [weak, weakFile] {
            auto self = weak.lock();
            if (auto held = weakFile.lock(); self && held)
                self->model_->playerEnded(held);
        };
        tile->openFullScreen = [weak](VideoFileTile& opened) {
            if (auto self = weak.lock())
                self->openFullScreen(opened);
        };
        tile->playPauseRequested = [weak](VideoFileTile&) {
            if (auto self = weak.lock())
                self->playTapped();
        };
        // A file that failed plays again with the event: on its own when the event plays on.
        tile->retryRequested = [weak](VideoFileTile& failed) {
            auto self = weak.lock();
            if (!self)
                return;
            // While the event plays, only the failed tile is started. playTapped() would toggle,
            // and so pause all the others.
            if (self->model_->isPlaying() && self->model_->state() != UnitVideoFilesState::stop)
                failed.play();
            else
                self->playTapped();
        };
        // Loading comes first, since the seek and the play apply to the loaded file. A seek time
        // of zero needs no seek, as a new player starts there.
        tile->load(file->file.url, text(file->name));
        if (file->seekTime > 0)
            tile->seek(file->seekTime);
        if (file->isPlaying)
            tile->play();
        tile->show();
        kept.push_back(std::move(made));
    }
    bool hadFocus = false;
    for (auto& gone : tiles_)
        if (gone.view) {
            // The focus is read before the tile is deleted, because deleting a widget takes the
            // focus from it. isAncestorOf() does not count the widget itself, hence the second
            // test.
            hadFocus = hadFocus || gone.view->isAncestorOf(QApplication::focusWidget()) || gone.view->hasFocus();
            gone.view->pause();
            delete gone.view.data();
        }
    // Must come before focusContent(), which picks the first entry of tiles_; until here the list
    // still holds the tiles just deleted.
    tiles_ = std::move(kept);
    // The keyboard stays in the screen when the tile that had it goes.
    if (hadFocus)
        focusContent();
    for (std::size_t i = 1; i < tiles_.size(); ++i)
        QWidget::setTabOrder(tiles_[i - 1].view, tiles_[i].view);
    // No camera shown: the bar is dimmed and takes no input.
    const bool any = !tiles_.empty();
    bottomBar->setEnabled(any);
    if (playButton)
        playButton->setEnabled(any);
    if (any) {
        // Qt deletes the installed effect when it is replaced by null, so the bar is opaque again
        // and nothing is left to free.
        bottomBar->setGraphicsEffect(nullptr);
    } else if (!bottomBar->graphicsEffect()) {
        // The widget takes ownership of the effect. Made only when there is none, so repeated
        // rebuilds with no tiles keep the same one.
        auto* dim = new QGraphicsOpacityEffect(bottomBar);
        dim->setOpacity(dimmedBarOpacity);
        bottomBar->setGraphicsEffect(dim);
    }
    updatePlayButton();
    layout();
}

// Keeps one rule: a map exists exactly when there is a follower and the model wants the map shown.
// When that already holds, only the played moment is passed on.
void UnitVideoFilesViewController::updateMap()
{
    const bool wanted = follower_ && model_->isMapVisible();
    if (wanted == (map_ != nullptr)) {
        followPlayedMoment();
        return;
    }
    auto& placed = ScreenLayout::of(*view());
    if (!wanted) {
        // The follower is given a null map before the old one is destroyed, so the order of these
        // two lines matters.
        followOnMap(follower_, nullptr, 0);
        map_.reset();
        placed.setTop(scrollArea, gap);
        return;
    }
    // One map at a time: a map shown again is a new module.
    map_ = std::make_unique<VideoUnitMap>(mapServices_.recordedMaps(), VideoMapPlace::aboveGrid,
                                          std::make_shared<const Unit>(follower_->unit()));
    if (QWidget* mapView = map_->view()) {
        mapView->setParent(view());
        ScreenLayout::Placement strip;
        strip.below = headerView;
        strip.height = VideoUnitMap::height;
        placed.place(mapView, strip);
        // A newly parented widget lies on top of its siblings; lowering it keeps the bar and the
        // loading view above the map.
        mapView->lower();
        mapView->show();
    }
    placed.setTop(scrollArea, VideoUnitMap::height + gap);
    followOnMap(follower_, map_.get(), model_->playedMoment());
    // A map made while the screen is hidden waits for viewDidAppear() to tell it to appear.
    if (appeared_)
        map_->appear();
}

void UnitVideoFilesViewController::followPlayedMoment()
{
    if (follower_)
        follower_->moveTo(model_->playedMoment());
}

// Places everything that depends on the current size or the number of tiles. It can run early,
// from a resize or from makeTimeline(), so it returns when there is no scroll area and skips parts
// not made yet.
void UnitVideoFilesViewController::layout()
{
    QWidget* root = view();
    if (!root || !scrollArea)
        return;
    // Rounds up: 3 tiles give (3 + 1) / 2 = 2 rows, the last one half filled.
    const int rows = static_cast<int>((tiles_.size() + 1) / 2);
    int width = scrollArea->viewport()->width();
    // The bar's height is added at the end so that the last row can be scrolled clear of the bar
    // lying over it.
    const int contentHeight = rows * rowHeight + std::max(0, rows - 1) * gap + barHeight;
    const int tileWidth = std::max(1, (width - gap) / 2);
    gridView->resize(width, std::max(contentHeight, scrollArea->viewport()->height()));
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2);
        // The right column takes what is left of the width, so an odd pixel leaves no gap at the
        // edge: with 401 pixels to share, the left tile gets 200 and the right 201.
        tiles_[i].view->setGeometry(column * (tileWidth + gap), row * (rowHeight + gap),
                                    column == 0 ? tileWidth : width - tileWidth - gap, rowHeight);
    }
    // The bar lies over the bottom of the grid.
    bottomBar->setGeometry(0, root->height() - barHeight, root->width(), barHeight);
    bottomBar->raise();
    // These are the bar's own coordinates: the timeline fills its bottom, and the button is
    // centred in the space above, at least 2 pixels from the top.
    if (timeline_)
        timeline_->setGeometry(0, barHeight - PlaybackTimelineView::portraitHeight, root->width(),
                               PlaybackTimelineView::portraitHeight);
    if (playButton)
        playButton->move(16, std::max(2, (barHeight - PlaybackTimelineView::portraitHeight - playbackButtonSide) / 2));
    if (loadingView)
        loadingView->setGeometry(root->rect());
}

// A timeline's period is fixed when it is made, so a changed period needs a new widget, which also
// ends any drag on the old one.
void UnitVideoFilesViewController::makeTimeline()
{
    // A new timeline for every new period: the real length is known only once the players say.
    delete timeline_.data();
    timeline_ = new PlaybackTimelineView(texts_, model_->period(), zone_ ? zone_() : ServerZone{}, bottomBar);
    timeline_->onStart = [this] { model_->beginTimeChange(); };
    timeline_->onEnd = [this](double value) { model_->endTimeChange(value); };
    // A new timeline starts at 0; without this the thumb would jump to the start until the next
    // played time arrives.
    timeline_->setValue(model_->playedTime());
    timeline_->show();
    layout();
}

// Applies the model's wishes for one file to its tile; a file without a tile changes nothing but
// the play button.
void UnitVideoFilesViewController::fileChanged(const std::shared_ptr<SavedVideoFile>& file)
{
    for (auto& tile : tiles_) {
        if (tile.file != file || !tile.view)
            continue;
        // Seeks are told apart by count, not by position, so two seeks to the same time both take
        // effect. With 3 in the tile and 4 in the file it seeks once; later changes with the count
        // still 4 leave the position alone.
        if (tile.seeks != file->seeks) {
            tile.seeks = file->seeks;
            tile.view->seek(file->seekTime);
        }
        if (file->isPlaying)
            tile.view->play();
        else
            tile.view->pause();
    }
    updatePlayButton();
}

void UnitVideoFilesViewController::stateChanged(UnitVideoFilesState state)
{
    switch (state) {
    case UnitVideoFilesState::loading:
        if (loadingView)
            loadingView->titleLabel->setText(text(texts_, "LOADING_WAIT"));
        showLoading();
        break;
    case UnitVideoFilesState::initial:
        hideLoading();
        break;
    case UnitVideoFilesState::stop:
        hideLoading();
        // Stopping puts the thumb back at the start.
        if (timeline_)
            timeline_->setValue(0);
        break;
    case UnitVideoFilesState::filesVisibility:
        hideLoading();
        // The panel is not put over another presented controller, be it an earlier panel or the
        // full-screen player.
        if (!presentedViewController()) {
            auto panel = std::make_shared<CameraVisibilityViewController>(texts_, model_->unitId(), visibility_, model_,
                                                                          static_cast<bool>(follower_));
            panel->onClosed = [weak = weakAs<UnitVideoFilesViewController>()] {
                if (auto self = weak.lock())
                    self->focusContent();
            };
            present(std::move(panel), true);
        }
        break;
    }
    updatePlayButton();
}

void UnitVideoFilesViewController::updatePlayButton()
{
    if (!playButton)
        return;
    // A stopped event counts as not playing even if the model's flag is still set. playTapped()
    // uses the same test, so the glyph shows what a tap will do.
    const bool playing = model_->isPlaying() && model_->state() != UnitVideoFilesState::stop;
    // The cast relies on viewDidLoad() having stored a PlaybackBarButton here.
    static_cast<PlaybackBarButton*>(playButton.data())->glyph =
        playing ? PlaybackBarButton::Glyph::pause : PlaybackBarButton::Glyph::play;
    playButton->setAccessibleName(text(texts_, playing ? "A11Y_PAUSE" : "A11Y_PLAY"));
    playButton->update();
}

// Shared by the button, the Space key and the tiles. Does nothing with no tiles or while a
// full-screen player is up, as that one is played separately.
void UnitVideoFilesViewController::playTapped()
{
    if (tiles_.empty() || fullScreen())
        return;
    const bool playing = model_->isPlaying() && model_->state() != UnitVideoFilesState::stop;
    model_->setPlaying(!playing);
    updatePlayButton();
}

void UnitVideoFilesViewController::openFullScreen(VideoFileTile& tile)
{
    if (fullScreen())
        return;
    const auto found =
        std::find_if(tiles_.begin(), tiles_.end(), [&](const Tile& shown) { return shown.view == &tile; });
    // A tile without a player has nothing to lend, so it does not open.
    if (found == tiles_.end() || !tile.player())
        return;
    const auto file = found->file;
    // The length the player reported is preferred to the recorded one: with 60 recorded and 58.5
    // known it is 58.5, while an unknown or zero duration falls back to 60.
    const double length =
        file->durationKnown && file->duration > 0 ? file->duration : static_cast<double>(file->file.duration);
    PlaybackPeriod period{file->file.startTime, file->file.startTime + length, {}};
    // One stretch over the whole period, since a single file has no holes in its recording.
    period.intervals.push_back({period.startTime, period.endTime});
    auto screen = std::make_shared<FullScreenVideoFileViewController>(
        texts_, text(file->name), std::move(period), zone_ ? zone_() : ServerZone{}, tile.takePlayer(), mapServices_);
    auto weak = weakAs<UnitVideoFilesViewController>();
    std::weak_ptr<SavedVideoFile> weakFile = file;
    screen->closed = [weak, weakFile](SharedMediaPlayer player) {
        auto self = weak.lock();
        auto held = weakFile.lock();
        if (!self || !held)
            return;
        // Position and state are read before the player is moved into the tile below. The position
        // is in milliseconds, so 12500 becomes 12.5 seconds; no player gives 0 and not playing.
        const double position = player ? player->position() / 1000.0 : 0;
        const bool playing =
            player && player->playbackState() == QMediaPlayer::PlayingState && player->error() == QMediaPlayer::NoError;
        // The tile may have gone in the meantime; the player is then not handed back, but the
        // model still gets the position.
        if (auto* back = self->tileOf(*held)) {
            back->takeBack(std::move(player));
            back->setFocus(Qt::OtherFocusReason);
        }
        // The grid goes on from where the full-screen player was, playing or not.
        self->model_->fullScreenClosed(position, playing);
        self->updatePlayButton();
    };
    present(std::move(screen), false);
}

void UnitVideoFilesViewController::pauseAll()
{
    if (model_->isPlaying())
        model_->setPlaying(false);
    // The tiles are paused directly as well, so they stop even when the model was not playing and
    // nothing was changed in it.
    for (auto* tile : tiles())
        tile->pause();
    updatePlayButton();
}

void UnitVideoFilesViewController::didPressBackButton(HeaderView&)
{
    cancelFromKeyboard();
}

// The back button takes this way too. Outside a navigation stack nothing happens.
void UnitVideoFilesViewController::cancelFromKeyboard()
{
    if (auto stack = navigationController())
        stack->popViewController(true);
}

void UnitVideoFilesViewController::viewDidAppear()
{
    appeared_ = true;
    if (map_)
        map_->appear();
    QWidget* window = view()->window();
    // The filter is moved only when the window is a different one, so a screen that appears again
    // does not install it twice.
    if (window != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(watcher_);
        watchedWindow_ = window;
        // When the view is itself the window, viewDidLoad() has already put the watcher on it.
        if (window && window != view())
            window->installEventFilter(watcher_);
    }
    // Focus already inside the screen is left where it is.
    if (!view()->isAncestorOf(QApplication::focusWidget()))
        focusContent();
}

// Goes to the first tile or, with no tiles, to the back button, so the keyboard always has a place
// while the header exists.
void UnitVideoFilesViewController::focusContent()
{
    if (!tiles_.empty() && tiles_.front().view)
        tiles_.front().view->setFocus(Qt::OtherFocusReason);
    else if (headerView)
        headerView->backButton->setFocus(Qt::OtherFocusReason);
}

void UnitVideoFilesViewController::viewWillDisappear()
{
    // From here on updateMap() does not tell a newly made map to appear.
    appeared_ = false;
    if (map_)
        map_->disappear();
    // A hidden screen plays nothing; a full-screen player over it keeps its own.
    if (!fullScreen())
        pauseAll();
}

void UnitVideoFilesViewController::windowStateChanged()
{
    // The event also comes for maximising and restoring, hence the test. Restoring the window does
    // not start playback again.
    if (watchedWindow_ && watchedWindow_->isMinimized())
        pauseAll();
}

} // namespace fleet
