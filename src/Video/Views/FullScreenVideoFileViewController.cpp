/*
 * Plays one saved file on a shared player that already exists, and gives that player away again on
 * closing. The player's signals drive the screen: a change to playing starts the ticker, and each
 * tick copies the player's position to the timeline and lets the map follow. Dragging the timeline
 * suspends those updates until the drop seeks the player. The signal connections this class makes
 * on the player have the root view as receiver, so one disconnect for that receiver cuts them all
 * before the player is handed on. The player may be null; play and seek then do nothing.
 */
#include "Video/Views/FullScreenVideoFileViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Video/Views/PlaybackBarButton.hpp"
#include "Video/Views/PlaybackTimelineView.hpp"
#include "Video/Views/VideoFailureView.hpp"
#include "Video/Views/VideoFileTile.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QShortcut>

#include <cmath>

namespace fleet {
namespace {

constexpr int topBarHeight = 48;

// A double click on the picture closes the player.
class PictureClicks final : public QObject {
public:
    PictureClicks(std::function<void()> doubleClicked, QObject* parent)
        : QObject(parent), doubleClicked_(std::move(doubleClicked))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The double click is consumed here; other events return false and go on to the picture.
        if (event->type() == QEvent::MouseButtonDblClick) {
            doubleClicked_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> doubleClicked_;
};

} // namespace

FullScreenVideoFileViewController::FullScreenVideoFileViewController(const Localization& texts, QString cameraName,
                                                                     PlaybackPeriod period, ServerZone zone,
                                                                     SharedMediaPlayer player, RecordedMapServices map)
    : texts_(texts), cameraName_(std::move(cameraName)), period_(std::move(period)), zone_(std::move(zone)),
      player_(std::move(player)), mapServices_(std::move(map))
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    // The day comes from the file's start in the given zone, so a file that runs past midnight
    // keeps its first day. The members are read because the parameters were moved from.
    const QString day = QString::fromStdString(
        dateString(zone_.local(period_.startTime), mediumDatePattern(texts_.languageCode()), texts_.languageCode()));
    title_ = cameraName_ + ", " + day;
    ticker_.setInterval(tickMs);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
}

FullScreenVideoFileViewController::~FullScreenVideoFileViewController()
{
    // The ticker and the map hold callbacks that use this object, so both are stopped or dropped
    // while the members they read still exist.
    ticker_.stop();
    map_.reset();
    // The player belongs to its tile again: nothing of this screen listens to it any more.
    if (player_ && view())
        QObject::disconnect(player_.get(), nullptr, view(), nullptr);
}

bool FullScreenVideoFileViewController::isPlaying() const
{
    // Asks the player rather than state_, which records what this screen last did and can differ
    // from it: after the end state_ is stop while the player is paused.
    return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

int FullScreenVideoFileViewController::framesShown() const
{
    return picture_ ? picture_->framesShown() : 0;
}

double FullScreenVideoFileViewController::playedMoment() const
{
    // The player counts milliseconds from the file's start: a file starting at 1000 with the
    // player at 2500 gives 1002.5. Without a player it is the start itself.
    return period_.startTime + (player_ ? player_->position() / 1000.0 : 0);
}

void FullScreenVideoFileViewController::loadView()
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::black);
    root->setPalette(palette);
    setView(root);
}

void FullScreenVideoFileViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(title_);

    picture_ = new VideoFrameView(VideoFrameView::Scaling::fit, root);
    picture_->setAccessibleName(title_);
    picture_->installEventFilter(new PictureClicks([this] { close(); }, picture_));
    picture_->showFramesOf(player_.get());
    failureView = new VideoFailureView(texts_, picture_);
    // The failure view's button takes the same path as play, because playTapped reloads the source
    // when the player holds an error.
    failureView->tryAgain = [this] { playTapped(); };

    auto* top = new PlaybackBarBackground(root);
    top->setObjectName("fileTopBar");
    auto* closing = new PlaybackBarButton(PlaybackBarButton::Glyph::close, top);
    closing->setAccessibleName(text(texts_, "A11Y_CLOSE"));
    QObject::connect(closing, &QAbstractButton::clicked, root, [this] { close(); });
    closeButton = closing;
    titleLabel = makeLabel(systemFont(17), Qt::white, top);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setText(title_);

    bottomBar = new PlaybackBarBackground(root);
    bottomBar->setObjectName("fileBottomBar");
    auto* play = new PlaybackBarButton(PlaybackBarButton::Glyph::play, bottomBar);
    QObject::connect(play, &QAbstractButton::clicked, root, [this] { playTapped(); });
    playButton = play;

    timeline_ = new PlaybackTimelineView(texts_, period_, zone_, bottomBar);
    // While this flag is set tick() leaves the timeline alone, otherwise the running player would
    // pull the handle back every 50 ms.
    timeline_->onStart = [this] { userChangingTime_ = true; };
    timeline_->onEnd = [this](double value) {
        userChangingTime_ = false;
        if (!player_)
            return;
        // The value is in seconds from the file's start, while the map wants Unix seconds: a drop
        // at 12 in a file starting at 1000 moves the map to 1012. The map is moved here because no
        // tick does it while the player is paused.
        seekExactly(*player_, value);
        timeline_->setValue(value);
        if (map_)
            map_->follower()->moveTo(period_.startTime + value);
    };
    // Needs the bottom bar, which it is given, and comes before the first layout(), which places
    // the play button according to whether there is a map.
    setUpMap();

    if (player_) {
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, root,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia)
                                 reachedEnd();
                         });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, root, [this] { showFailure(); });
        QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, root, [this](QMediaPlayer::PlaybackState) {
            if (isPlaying()) {
                state_ = State::play;
                ticker_.start();
            }
            updatePlayButton();
        });
        // A player handed over at 7500 ms puts the timeline at 7.5 at once, without waiting for a
        // tick.
        timeline_->setValue(player_->position() / 1000.0);
        // A playing player plays on; a paused one (or one at its end) starts.
        if (isPlaying()) {
            // A player already playing sends no state change, so the state and the ticker are set
            // by hand; in the next branch play() brings them through the signal above.
            state_ = State::play;
            ticker_.start();
        } else if (player_->error() == QMediaPlayer::NoError) {
            player_->play();
        } else {
            // The error came before errorOccurred was connected, so it has to be looked up and
            // shown here.
            showFailure();
        }
    }

    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), root);
    // The shortcut works only while the focus is on the root or one of its children, which is why
    // viewDidAppear() brings the focus inside.
    space->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(space, &QShortcut::activated, root, [this] { playTapped(); });
    for (const auto key : {Qt::Key_Left, Qt::Key_Right}) {
        auto* arrow = new QShortcut(QKeySequence(key), root);
        arrow->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(arrow, &QShortcut::activated, root, [this, key] {
            // The arrow is passed on as a key press, so the timeline moves the position by its own
            // rules wherever the focus is. sendEvent returns after delivery, so an event on the
            // stack is enough.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(timeline_, &press);
        });
    }
    root->setFocusPolicy(Qt::StrongFocus);
    closeOnEscape();
    onResize(*root, [this] { layout(); });
    updatePlayButton();
    layout();
}

void FullScreenVideoFileViewController::setUpMap()
{
    if (!mapServices_)
        return;
    // A file starting at 10000 asks for messages from 9400 on. The two callbacks let the map read
    // the played moment and ask for a new layout.
    map_ = RecordedFloatingMap::make(
        mapServices_, period_.startTime - savedFileMessagesLookBack, period_.endTime, texts_, view(), bottomBar,
        playbackButtonSide, [this] { return playedMoment(); }, [this] { layout(); });
    mapButton = map_->button();
}

void FullScreenVideoFileViewController::setMapVisible(bool visible)
{
    if (map_)
        map_->setMapVisible(visible);
}

void FullScreenVideoFileViewController::followPlayedMoment()
{
    if (map_)
        map_->follow();
}

void FullScreenVideoFileViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    const int height = root->height();
    const bool landscape = width > height;
    const int barHeight = landscape ? landscapeBarHeight : portraitBarHeight;
    picture_->setGeometry(0, 0, width, height);
    if (auto* top = root->findChild<QWidget*>("fileTopBar")) {
        top->setGeometry(0, 0, width, topBarHeight);
        closeButton->move(4, (topBarHeight - playbackButtonSide) / 2);
        // The title is inset equally on both sides, though only the left has a button, so it stays
        // centred in the window.
        titleLabel->setGeometry(playbackButtonSide + 8, 0, std::max(0, width - 2 * (playbackButtonSide + 8)),
                                topBarHeight);
    }
    bottomBar->setGeometry(0, height - barHeight, width, barHeight);
    timeline_->setLandscape(landscape);
    const int timelineHeight = landscape ? PlaybackTimelineView::landscapeHeight : PlaybackTimelineView::portraitHeight;
    timeline_->setGeometry(0, barHeight - timelineHeight, width, timelineHeight);
    // The timeline sits at the bar's lower edge and the buttons are centred in the strip above it:
    // 106 - 54 and 142 - 90 both leave 52 points. They never go higher than 2 points from the top.
    const int buttonsTop = std::max(2, (barHeight - timelineHeight - playbackButtonSide) / 2);
    // With a map, its button takes the first place at 16 and play moves one button and a gap of 8
    // to the right.
    playButton->move(map_ ? 16 + playbackButtonSide + 8 : 16, buttonsTop);
    if (map_)
        map_->layout({16, buttonsTop}, QRect(0, topBarHeight, width, height - barHeight - topBarHeight));
}

void FullScreenVideoFileViewController::tick()
{
    if (!isPlaying() || userChangingTime_)
        return;
    timeline_->setValue(player_->position() / 1000.0);
    followPlayedMoment();
}

void FullScreenVideoFileViewController::reachedEnd()
{
    // The file ended: it waits at its start, the play image shown; nothing else opens.
    state_ = State::stop;
    ticker_.stop();
    if (player_) {
        // Pausing and seeking to 0 lets the next play start from the beginning. The state change
        // this may send only refreshes the button, so state_ stays stop.
        player_->pause();
        seekExactly(*player_, 0);
    }
    timeline_->setValue(0);
    if (map_)
        map_->follower()->moveTo(period_.startTime);
    updatePlayButton();
}

void FullScreenVideoFileViewController::showFailure()
{
    state_ = State::pause;
    ticker_.stop();
    failureView->showFailure();
    updatePlayButton();
}

void FullScreenVideoFileViewController::playTapped()
{
    if (!player_)
        return;
    if (player_->error() != QMediaPlayer::NoError) {
        // The same player (its tile's) asks for the file again, from where it stood.
        const QUrl source = player_->source();
        // The position is read before the source is cleared, since a new source starts at 0.
        // Clearing first makes setting the same address a real change, so the file is loaded
        // again.
        const qint64 position = player_->position();
        player_->setSource(QUrl());
        player_->setSource(source);
        if (position > 0)
            player_->setPosition(position);
    }
    failureView->hide();
    if (isPlaying()) {
        state_ = State::pause;
        ticker_.stop();
        player_->pause();
    } else {
        // The ticker is not started here but by the playbackStateChanged handler, once the player
        // really plays.
        state_ = State::play;
        player_->play();
    }
    updatePlayButton();
}

void FullScreenVideoFileViewController::updatePlayButton()
{
    if (!playButton)
        return;
    const bool playing = isPlaying();
    // The cast holds because viewDidLoad() puts a PlaybackBarButton here. The glyph is a plain
    // assignment, hence the update() below.
    static_cast<PlaybackBarButton*>(playButton.data())->glyph =
        playing ? PlaybackBarButton::Glyph::pause : PlaybackBarButton::Glyph::play;
    playButton->setAccessibleName(text(texts_, playing ? "A11Y_PAUSE" : "A11Y_PLAY"));
    playButton->setEnabled(player_ != nullptr);
    playButton->update();
}

void FullScreenVideoFileViewController::close()
{
    if (closing_)
        return;
    // Escape, the button and a double click all end here; the flag makes a second call do nothing.
    closing_ = true;
    ticker_.stop();
    if (map_)
        map_->area()->setMapVisible(false);
    if (player_ && view())
        QObject::disconnect(player_.get(), nullptr, view(), nullptr);
    if (picture_)
        picture_->showFramesOf(nullptr);
    // The callback is moved out and cleared so it can run only once. It and the player are kept in
    // locals because dismiss() may release this screen, and nothing after it touches a member.
    auto done = std::move(closed);
    closed = nullptr;
    auto player = player_;
    dismiss(false);
    if (done)
        done(std::move(player));
}

void FullScreenVideoFileViewController::viewDidAppear()
{
    if (map_)
        map_->area()->appear();
    // Focus already inside the screen is left where it is; otherwise the timeline takes it, so the
    // keys work at once.
    if (!view()->isAncestorOf(QApplication::focusWidget()))
        timeline_->setFocus(Qt::OtherFocusReason);
}

void FullScreenVideoFileViewController::viewWillDisappear()
{
    if (map_)
        map_->area()->disappear();
    ticker_.stop();
}

} // namespace fleet
