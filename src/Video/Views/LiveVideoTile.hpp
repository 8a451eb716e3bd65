#pragma once

#include "Video/LiveCameras.hpp"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QMediaPlayer;
class QPainter;
class QRectF;

namespace fleet {

class ActivityIndicatorView;
class Localization;
class OutlinedLabel;
class VideoFailureView;

// A media player as the video screens share it: it paints into a sink of its own, made with
// it, and the view that shows it paints that sink's frames; it goes to the full-screen player
// and back by changing the view that listens. (Qt's players do not take a new sink while they
// play.) Deleted on the main queue.
using SharedMediaPlayer = std::shared_ptr<QMediaPlayer>;
// A player for a stream address; none when the address is not a URL a player can open.
SharedMediaPlayer makeMediaPlayer(const std::string& address);

// The play image over a tile that does not play: a white ring with a triangle, drawn rather
// than loaded so it is sharp at every scale.
void drawVideoPlayImage(QPainter& painter, const QRectF& area);

// Paints the frames of the player it shows: filling the widget (cropped) or fitted in it
// (black bars). The last frame stays when the player pauses or goes.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    enum class Scaling {
        fill,
        fit
    };
    explicit VideoFrameView(Scaling scaling, QWidget* parent = nullptr);

    // The player whose frames this view paints from now on; none stops listening.
    void showFramesOf(QMediaPlayer* player);
    // Frames painted since the view was made (tests look at them).
    int framesShown() const { return frames_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // Where the last frame is drawn in the view (none without one).
    QRectF pictureRect() const;
    void clearPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Scaling scaling_;
    QMetaObject::Connection framesConnection_;
    QImage picture_;
    int frames_ = 0;
};

// One camera of the live grid: the picture whole (fitted, its aspect kept), the camera's name over it, a play image
// while it does not play and an indicator while its stream is being prepared. A click starts or stops the camera, a
// double click (no click then) or Return opens it full screen, Space plays it. A stream the service did not give, or
// that the player could not play, says so over the picture with a button that tries again (`failed` tells the grid,
// which stops the camera).
class LiveVideoTile final : public VideoFrameView {
    Q_OBJECT
public:
    LiveVideoTile(const Localization& texts, QWidget* parent = nullptr);
    ~LiveVideoTile() override;

    const std::shared_ptr<LiveCamera>& camera() const { return camera_; }
    // Shows `camera`; a tile bound to another camera drops its player first.
    void bind(std::shared_ptr<LiveCamera> camera);

    // The camera's play switch changed: starting shows the indicator, stopping pauses.
    void playingChanged();
    // The stream answer: true plays the camera's stream in a new player, false shows the play
    // image again (and keeps the player it had).
    void streamAnswered(bool ready);
    // The window went to the background: the player pauses, the camera's switch stays.
    void pauseForBackground();

    // The player goes to the full-screen player, which paints it in its own sink.
    SharedMediaPlayer takePlayer();
    // The full-screen player closed: its player (maybe none) comes back to this tile. Whether
    // it plays is returned.
    bool takeBack(SharedMediaPlayer player);

    const SharedMediaPlayer& player() const { return player_; }
    bool isPlayImageShown() const { return playImageShown_; }
    bool isLoading() const;

    bool isFailureShown() const;

    std::function<void(LiveVideoTile&)> tapped;
    std::function<void(LiveVideoTile&)> openFullScreen;
    std::function<void(LiveVideoTile&)> failed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setPlayer(SharedMediaPlayer player);
    void showPlayImage(bool shown);
    void showFailure();

    const Localization& texts_;
    std::shared_ptr<LiveCamera> camera_;
    SharedMediaPlayer player_;
    QPointer<OutlinedLabel> titleLabel_;
    QPointer<ActivityIndicatorView> activityIndicator_;
    QPointer<VideoFailureView> failure_;
    QTimer clickTimer_;
    bool playImageShown_ = true;
};

} // namespace fleet
