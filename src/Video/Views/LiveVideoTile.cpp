/*
 * Builds media players for stream addresses and shows one camera's live picture in a tile. A
 * player paints into its own sink, and VideoFrameView turns that sink's frames into an image it
 * draws scaled, so a player changes screens by changing which view listens. In LiveVideoTile the
 * grid calls bind(), then playingChanged() and streamAnswered() as the camera's switch and stream
 * change. takePlayer() and takeBack() lend the player out and return it. The play image, the
 * indicator and the failure view share the tile, and each state change sets all that it affects.
 */
#include "Video/Views/LiveVideoTile.hpp"

#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/OutlinedLabel.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/Views/VideoFailureView.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

#include <spdlog/spdlog.h>

namespace fleet {
namespace {

constexpr int playImageSide = 44;
constexpr int titleInset = 6;

} // namespace

// The play image: a white ring with a triangle, drawn rather than loaded so it is sharp at
// every scale.
void drawVideoPlayImage(QPainter& painter, const QRectF& area)
{
    // The caller's pen, brush and hints come back at restore(), so a widget can go on painting
    // with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(namedQColor("black_with_alpha_70"));
    // Half of the 2-wide pen falls outside the ellipse's outline, so the inset of 1 keeps the
    // whole ring within area.
    painter.drawEllipse(area.adjusted(1, 1, -1, -1));
    const qreal side = area.width() * 0.36;
    // A triangle centred by its box looks too far left, so it is moved right. In an area 44 wide,
    // side is 15.84 and the shift about 1.9.
    const QPointF centre = area.center() + QPointF(side * 0.12, 0);
    QPainterPath triangle;
    triangle.moveTo(centre + QPointF(-side / 2, -side / 2));
    triangle.lineTo(centre + QPointF(side / 2, 0));
    triangle.lineTo(centre + QPointF(-side / 2, side / 2));
    triangle.closeSubpath();
    painter.fillPath(triangle, Qt::white);
    painter.restore();
}

SharedMediaPlayer makeMediaPlayer(const std::string& address)
{
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return nullptr;
    // The last owner may let go inside one of the player's own signals, so the player is stopped
    // at once but deleted later from the event loop.
    SharedMediaPlayer player(new QMediaPlayer, [](QMediaPlayer* made) {
        made->stop();
        made->deleteLater();
    });
    // The sink is a child of the player and goes with it, so a view must not hold on to the sink
    // longer than the player.
    player->setVideoSink(new QVideoSink(player.get()));
    player->setSource(url);
    return player;
}

VideoFrameView::VideoFrameView(Scaling scaling, QWidget* parent) : QWidget(parent), scaling_(scaling)
{
    // Qt no longer clears the background before painting, so paintEvent() must fill the whole
    // widget, with or without a picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoFrameView::showFramesOf(QMediaPlayer* player)
{
    // The old connection goes first, even when player is null, so that two players never paint
    // into one view. The picture stays until a new frame or clearPicture() replaces it.
    QObject::disconnect(framesConnection_);
    QVideoSink* sink = player ? player->videoSink() : nullptr;
    if (!sink)
        return;
    framesConnection_ = connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // An empty frame is skipped rather than drawn, which leaves the last good picture in view.
        if (!frame.isValid())
            return;
        picture_ = frame.toImage();
        ++frames_;
        update();
    });
}

void VideoFrameView::clearPicture()
{
    picture_ = QImage();
    update();
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), scaling_ == Scaling::fill ? namedQColor("dark_gray_5") : QColor(Qt::black));
    if (picture_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With Scaling::fill the picture's rectangle reaches past the widget on one axis, and this
    // cuts it off.
    painter.setClipRect(rect());
    painter.drawImage(pictureRect(), picture_);
}

// Scales the picture with its aspect kept and centres it. A 1920x1080 picture in a 320x240 view is
// 320x180 at y 30 when fitted; when filling it is about 426.7x240 at x -53.3.
QRectF VideoFrameView::pictureRect() const
{
    if (picture_.isNull())
        return {};
    const QSizeF scaled =
        QSizeF(picture_.size())
            .scaled(QSizeF(size()), scaling_ == Scaling::fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), scaled);
    target.moveCenter(QRectF(rect()).center());
    return target;
}

LiveVideoTile::LiveVideoTile(const Localization& texts, QWidget* parent)
    : VideoFrameView(Scaling::fit, parent), texts_(texts)
{
    setFocusPolicy(Qt::StrongFocus);
    titleLabel_ = new OutlinedLabel(this);
    // A camera's name is shown as typed, even if it looks like markup.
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
        // tapped switches the camera over, so a camera that is already playing is left alone here
        // instead of being stopped.
        if (tapped && camera_ && !camera_->isPlaying)
            tapped(*this);
    };
    clickTimer_.setSingleShot(true);
    // A click waits to see whether it becomes a double click, which is no click.
    clickTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&clickTimer_, &QTimer::timeout, this, [this] {
        if (tapped)
            tapped(*this);
    });
}

LiveVideoTile::~LiveVideoTile() = default;

void LiveVideoTile::bind(std::shared_ptr<LiveCamera> camera)
{
    // Compared before camera_ is replaced. Binding the same camera again keeps the player and the
    // picture, and refreshes the name and the play state.
    if (camera_ != camera) {
        setPlayer(nullptr);
        clearPicture();
    }
    camera_ = std::move(camera);
    const QString name = camera_ ? text(camera_->name) : QString();
    titleLabel_->setText(name);
    setAccessibleName(name);
    playingChanged();
}

void LiveVideoTile::playingChanged()
{
    const bool playing = camera_ && camera_->isPlaying;
    setAccessibleDescription(playing ? text(texts_, "A11Y_VIDEO_PLAYING") : text(texts_, "A11Y_VIDEO_STOPPED"));
    if (playing) {
        failure_->hide();
        // The indicator starts only when a stream request is under way. The player is not touched
        // here: streamAnswered() brings the new one.
        if (camera_->request != 0) {
            showPlayImage(false);
            activityIndicator_->show();
            activityIndicator_->startAnimating();
        }
        return;
    }
    activityIndicator_->stopAnimating();
    activityIndicator_->hide();
    // A failure says so itself, with its own way to start again.
    showPlayImage(!failure_->isShown());
    // The stopped camera's player is paused and kept, so its last frame stays behind the play
    // image.
    if (player_)
        player_->pause();
}

void LiveVideoTile::streamAnswered(bool ready)
{
    activityIndicator_->stopAnimating();
    activityIndicator_->hide();
    SharedMediaPlayer made = ready && camera_ ? makeMediaPlayer(camera_->stream.address) : nullptr;
    if (!made) {
        // No stream, or an address no player opens: the user may try again.
        showFailure();
        return;
    }
    // The player is connected before play(), so that an error during playback reaches
    // showFailure(). Setting it also lets go of the previous player; a failed answer returns
    // earlier and keeps that one.
    setPlayer(std::move(made));
    showPlayImage(false);
    player_->play();
}

void LiveVideoTile::pauseForBackground()
{
    activityIndicator_->stopAnimating();
    activityIndicator_->hide();
    showPlayImage(true);
    if (player_)
        player_->pause();
}

SharedMediaPlayer LiveVideoTile::takePlayer()
{
    // A click still waiting out the double-click interval would otherwise call tapped after the
    // player has gone.
    clickTimer_.stop();
    if (player_)
        QObject::disconnect(player_.get(), nullptr, this, nullptr);
    // Frames come from the sink, not the player, so the disconnect above does not cover them. The
    // tile keeps its last picture meanwhile.
    showFramesOf(nullptr);
    return std::exchange(player_, nullptr);
}

bool LiveVideoTile::takeBack(SharedMediaPlayer player)
{
    // Null leaves player_ as it is, which after takePlayer() means none, and the play image then
    // shows.
    if (player)
        setPlayer(std::move(player));
    const bool playing =
        player_ && player_->playbackState() == QMediaPlayer::PlayingState && player_->error() == QMediaPlayer::NoError;
    showPlayImage(!playing);
    return playing;
}

bool LiveVideoTile::isLoading() const
{
    return activityIndicator_->isAnimating();
}

void LiveVideoTile::setPlayer(SharedMediaPlayer player)
{
    if (player_ == player)
        return;
    // The old player may live on with another owner, so its errors must stop reaching this tile.
    if (player_)
        QObject::disconnect(player_.get(), nullptr, this, nullptr);
    player_ = std::move(player);
    showFramesOf(player_.get());
    if (!player_)
        return;
    connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& reason) {
        // A refused or broken stream: the play image, never a crash. The reason names no address.
        spdlog::warn("A camera's live stream does not play: {}", reason.toStdString());
        showFailure();
    });
}

void LiveVideoTile::showFailure()
{
    activityIndicator_->stopAnimating();
    activityIndicator_->hide();
    showPlayImage(false);
    failure_->showFailure();
    titleLabel_->raise();
    // Called last: if the grid stops the camera from here, playingChanged() runs with the failure
    // view already set up.
    if (failed)
        failed(*this);
}

bool LiveVideoTile::isFailureShown() const
{
    return failure_->isShown();
}

void LiveVideoTile::showPlayImage(bool shown)
{
    if (playImageShown_ == shown)
        return;
    playImageShown_ = shown;
    update();
}

void LiveVideoTile::paintEvent(QPaintEvent* event)
{
    // The base fills the whole widget, so the play image and the focus frame have to be painted
    // after it.
    VideoFrameView::paintEvent(event);
    QPainter painter(this);
    if (playImageShown_) {
        QRectF area(0, 0, playImageSide, playImageSide);
        // In a 320x180 tile the 44-point image lands at 138, 68.
        area.moveCenter(QRectF(rect()).center());
        drawVideoPlayImage(painter, area);
    }
    if (hasFocus()) {
        painter.setPen(QPen(baseColor(*this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void LiveVideoTile::resizeEvent(QResizeEvent* event)
{
    VideoFrameView::resizeEvent(event);
    titleLabel_->setGeometry(titleInset, titleInset, width() - 2 * titleInset, titleLabel_->sizeHint().height());
    const QSize indicator = activityIndicator_->sizeHint();
    activityIndicator_->setGeometry((width() - indicator.width()) / 2, (height() - indicator.height()) / 2,
                                    indicator.width(), indicator.height());
}

void LiveVideoTile::mouseReleaseEvent(QMouseEvent* event)
{
    // The tile gets the release even when the mouse was dragged off it, and that is no click.
    // tapped waits for the timer.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clickTimer_.start();
    event->accept();
}

void LiveVideoTile::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Drops the click that the first release of this double click started.
    clickTimer_.stop();
    if (event->button() == Qt::LeftButton && openFullScreen)
        openFullScreen(*this);
    event->accept();
}

void LiveVideoTile::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Keys have no double press to wait for, so tapped is called at once, without the timer.
        if (tapped)
            tapped(*this);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F:
        if (openFullScreen)
            openFullScreen(*this);
        return;
    default:
        // The base ignores other keys, which lets them go on to the parent widgets.
        VideoFrameView::keyPressEvent(event);
    }
}

} // namespace fleet
