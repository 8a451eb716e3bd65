/*
 * Plays one saved file in a tile and turns the player's signals into callbacks for the owner. load
 * makes the player and listenTo connects it; from then on state changes drive the play image, the
 * waiting indicator, the failure veil and the position ticker. The player can be lent out with
 * takePlayer and returned with takeBack, and in between the tile has none. Connections to a player
 * are cut before it is replaced or handed over. Seeks go through a helper that lives on the player
 * itself and repeats a seek that had no effect.
 */
#include "Video/Views/VideoFileTile.hpp"

#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/OutlinedLabel.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/Views/VideoFailureView.hpp"

#include <QKeyEvent>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

#include <spdlog/spdlog.h>

namespace fleet {
namespace {

constexpr int playImageSide = 36;
constexpr int titleInset = 6;
// A frame of the service's files.
constexpr qint64 seekToleranceMs = 40;
constexpr int seekCheckMs = 400;
constexpr int seekTries = 5;

// The seek a player was last asked for, checked until it holds.
class ExactSeek final : public QObject {
public:
    // The player is the parent, so the helper dies with it and stays with it when the player moves
    // between the tile and full screen.
    explicit ExactSeek(QMediaPlayer& player) : QObject(&player), player_(player)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(seekCheckMs);
        connect(&timer_, &QTimer::timeout, this, [this] { check(); });
    }
    void start(qint64 target)
    {
        target_ = target;
        // Read before the seek: check compares with it to tell whether the player moved at all.
        from_ = player_.position();
        tries_ = 0;
        player_.setPosition(target);
        timer_.start();
    }

private:
    void check()
    {
        // Paused at 2000 with target 9000, a position still at 2000 means the seek was dropped,
        // while 8990 is within 40 of the target and ends the checks. A playing player runs on by
        // about 400 between checks, so 2400 also counts as not moved: the allowance is then 440.
        const qint64 position = player_.position();
        const bool playing = player_.playbackState() == QMediaPlayer::PlayingState;
        // A seek still under way is left alone: only one that changed nothing is asked again
        // (a second seek into a running one only strains the file's connection).
        const bool dropped = std::abs(position - from_) <= seekToleranceMs + (playing ? seekCheckMs : 0) &&
                             std::abs(position - target_) > seekToleranceMs;
        // The counter rises only when a seek was dropped. It allows five repeats after the first
        // request, then the player is left where it is.
        if (!dropped || player_.mediaStatus() == QMediaPlayer::EndOfMedia || ++tries_ > seekTries)
            return;
        // The next check measures from here, since a playing player has moved on since the first
        // request.
        from_ = position;
        player_.setPosition(target_);
        timer_.start();
    }

    QMediaPlayer& player_;
    QTimer timer_;
    qint64 target_ = 0;
    qint64 from_ = 0;
    int tries_ = 0;
};

} // namespace

// Each player has at most one helper, so a newer seek replaces the target of an older one instead
// of competing with it. The helper has no Q_OBJECT, so dynamic_cast is what finds it among the
// children. Seconds are rounded to milliseconds and negatives become 0: 12.3456 gives 12346.
void seekExactly(QMediaPlayer& player, double seconds)
{
    ExactSeek* seek = nullptr;
    for (auto* child : player.children())
        if ((seek = dynamic_cast<ExactSeek*>(child)))
            break;
    if (!seek)
        seek = new ExactSeek(player);
    seek->start(static_cast<qint64>(std::llround(std::max(0.0, seconds) * 1000)));
}

VideoFileTile::VideoFileTile(const Localization& texts, QWidget* parent)
    : VideoFrameView(Scaling::fill, parent), texts_(texts)
{
    setFocusPolicy(Qt::StrongFocus);
    titleLabel_ = new OutlinedLabel(this);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setFont(systemFont(12));
    QPalette palette = titleLabel_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    titleLabel_->setPalette(palette);
    titleLabel_->setOutlineColor(Qt::black);
    titleLabel_->setOutlineWidth(1);
    activityIndicator_ = new ActivityIndicatorView(texts_, ActivityIndicatorView::Style::large, this);
    activityIndicator_->setColor(Qt::white);
    activityIndicator_->hide();
    failure_ = new VideoFailureView(texts_, this);
    failure_->tryAgain = [this] {
        if (retryRequested)
            retryRequested(*this);
    };
    ticker_.setInterval(tickMs);
    connect(&ticker_, &QTimer::timeout, this, [this] {
        if (player_ && player_->playbackState() == QMediaPlayer::PlayingState && played)
            played(position());
    });
}

VideoFileTile::~VideoFileTile()
{
    ticker_.stop();
    // Qt cuts these connections only in the QObject destructor, after this class's members are
    // gone; a signal sent while the player is released would reach them.
    if (player_)
        QObject::disconnect(player_.get(), nullptr, this, nullptr);
}

void VideoFileTile::load(const std::string& address, const QString& cameraName)
{
    titleLabel_->setText(cameraName);
    setAccessibleName(cameraName);
    address_ = address;
    // The old player is silenced first, so a late error or end of the previous file is not taken
    // for the new one's.
    if (player_)
        QObject::disconnect(player_.get(), nullptr, this, nullptr);
    player_ = makeMediaPlayer(address);
    showFailure(false);
    clearPicture();
    if (!player_)
        spdlog::warn("A saved video file has an address no player opens");
    // Called without a player too: that takes the tile off the old player's frames.
    listenTo(player_.get());
    showPlayImage(true);
}

QString VideoFileTile::cameraName() const
{
    return titleLabel_->text();
}

// Each call adds a new set of connections, so those to the same player must have been cut before,
// or each event would be reported twice.
void VideoFileTile::listenTo(QMediaPlayer* player)
{
    showFramesOf(player);
    if (!player)
        return;
    connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // A length of 0 means the player does not know it yet, so it is not reported.
        if (ms > 0 && durationKnown)
            durationKnown(ms / 1000.0);
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::EndOfMedia)
            return;
        wantsToPlay_ = false;
        ticker_.stop();
        activityIndicator_->stopAnimating();
        activityIndicator_->hide();
        showPlayImage(true);
        // Called last, so a handler that starts the tile again is not undone by the clean-up
        // above.
        if (ended)
            ended();
    });
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState) { playbackStateChanged(); });
    connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& reason) {
        // A broken or refused file: the play image, never a crash. The reason names no address.
        spdlog::warn("A saved video file does not play: {}", reason.toStdString());
        wantsToPlay_ = false;
        ticker_.stop();
        activityIndicator_->stopAnimating();
        activityIndicator_->hide();
        showFailure(true);
    });
}

// The veil raises itself over its siblings, so the title is raised again to keep the camera's name
// readable. Taking the veil away does not bring the play image back; the callers decide that.
void VideoFileTile::showFailure(bool shown)
{
    if (shown) {
        showPlayImage(false);
        failure_->showFailure();
        titleLabel_->raise();
    } else {
        failure_->hide();
    }
}

bool VideoFileTile::isFailureShown() const
{
    return failure_->isShown();
}

void VideoFileTile::playbackStateChanged()
{
    // The state is asked of the player rather than taken from the signal, so takeBack can call
    // this without one.
    const bool playing = isPlaying();
    setAccessibleDescription(playing ? text(texts_, "A11Y_VIDEO_PLAYING") : text(texts_, "A11Y_VIDEO_STOPPED"));
    if (playing) {
        activityIndicator_->stopAnimating();
        activityIndicator_->hide();
        showPlayImage(false);
        ticker_.start();
    } else {
        ticker_.stop();
    }
}

void VideoFileTile::play()
{
    // A player with an error is replaced by a new one for the same address. The position is read
    // from the old player first, so the new one continues there instead of at the start.
    if (player_ && player_->error() != QMediaPlayer::NoError) {
        // The file could not be had before (not there yet, the connection failed): another try.
        const qint64 position = player_->position();
        QObject::disconnect(player_.get(), nullptr, this, nullptr);
        player_ = makeMediaPlayer(address_);
        listenTo(player_.get());
        if (player_ && position > 0)
            player_->setPosition(position);
    }
    if (!player_)
        return;
    showFailure(false);
    wantsToPlay_ = true;
    showPlayImage(false);
    // The indicator is taken down by a change of state. A player already playing sends none, so
    // showing it then would leave it turning over the picture.
    if (player_->playbackState() != QMediaPlayer::PlayingState) {
        activityIndicator_->show();
        activityIndicator_->startAnimating();
    }
    player_->play();
}

void VideoFileTile::pause()
{
    wantsToPlay_ = false;
    ticker_.stop();
    activityIndicator_->stopAnimating();
    activityIndicator_->hide();
    // A failed file keeps its veil, without a play image under it.
    showPlayImage(!isFailureShown());
    // A stopped player is left stopped: Qt would otherwise move it to the paused state.
    if (player_ && player_->playbackState() == QMediaPlayer::PlayingState)
        player_->pause();
}

void VideoFileTile::seek(double seconds)
{
    if (player_)
        seekExactly(*player_, seconds);
}

bool VideoFileTile::isPlaying() const
{
    return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

double VideoFileTile::position() const
{
    return player_ ? player_->position() / 1000.0 : 0;
}

bool VideoFileTile::isLoading() const
{
    return activityIndicator_->isAnimating();
}

// Afterwards the tile holds no player: play, seek and pause leave the lent one alone, isPlaying is
// false and position is 0.
SharedMediaPlayer VideoFileTile::takePlayer()
{
    ticker_.stop();
    if (player_)
        QObject::disconnect(player_.get(), nullptr, this, nullptr);
    showFramesOf(nullptr);
    activityIndicator_->stopAnimating();
    activityIndicator_->hide();
    return std::exchange(player_, nullptr);
}

void VideoFileTile::takeBack(SharedMediaPlayer player)
{
    if (player_)
        QObject::disconnect(player_.get(), nullptr, this, nullptr);
    player_ = std::move(player);
    listenTo(player_.get());
    // No signal was heard while the player was away, so what the tile shows is worked out from the
    // player's present state.
    wantsToPlay_ = isPlaying();
    // The full-screen player may have played it after all, or failed it.
    showFailure(player_ && player_->error() != QMediaPlayer::NoError);
    showPlayImage(!wantsToPlay_ && !isFailureShown());
    // Called by hand because a player that returns already playing sends no state change, and the
    // ticker would not start.
    playbackStateChanged();
}

void VideoFileTile::showPlayImage(bool shown)
{
    if (playImageShown_ == shown)
        return;
    playImageShown_ = shown;
    update();
}

void VideoFileTile::paintEvent(QPaintEvent* event)
{
    // The picture goes first, so the play image and the focus frame lie on top of it.
    VideoFrameView::paintEvent(event);
    QPainter painter(this);
    if (playImageShown_) {
        QRectF area(0, 0, playImageSide, playImageSide);
        area.moveCenter(QRectF(rect()).center());
        drawVideoPlayImage(painter, area);
    }
    if (hasFocus()) {
        painter.setPen(QPen(baseColor(*this), 2));
        painter.setBrush(Qt::NoBrush);
        // Moved in by 1, half the pen's width, so the whole 2-point frame falls inside the tile.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void VideoFileTile::resizeEvent(QResizeEvent* event)
{
    VideoFrameView::resizeEvent(event);
    titleLabel_->setGeometry(titleInset, titleInset, width() - 2 * titleInset, titleLabel_->sizeHint().height());
    const QSize indicator = activityIndicator_->sizeHint();
    activityIndicator_->setGeometry((width() - indicator.width()) / 2, (height() - indicator.height()) / 2,
                                    indicator.width(), indicator.height());
}

void VideoFileTile::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && openFullScreen)
        openFullScreen(*this);
    // Accepted with or without a handler, so the double click does not go on to the parent.
    event->accept();
}

void VideoFileTile::keyPressEvent(QKeyEvent* event)
{
    // Key events arrive accepted, so returning from the handled keys keeps them from the parent;
    // other keys take the base class's path.
    switch (event->key()) {
    case Qt::Key_Space:
        if (playPauseRequested)
            playPauseRequested(*this);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (openFullScreen)
            openFullScreen(*this);
        return;
    default:
        VideoFrameView::keyPressEvent(event);
    }
}

} // namespace fleet
