#pragma once

#include "Video/Views/LiveVideoTile.hpp"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

namespace fleet {

// Moves a saved file's player exactly to `seconds` from its start. Qt's GStreamer player drops
// a seek that meets a pause or play still under way, so the seek is checked a moment later
// and asked again until the player stands there (paused) or plays on from there.
void seekExactly(QMediaPlayer& player, double seconds);

class ActivityIndicatorView;
class Localization;
class OutlinedLabel;
class VideoFailureView;

// One saved file of an event, played beside the event's other cameras: the picture, the
// camera's name over it, a play image while it does not play and an indicator while it waits
// to start. The tile owns the file's player and reports what only the player knows: the real
// length of the file, its end, and the played position every 50 ms while it plays. A double
// click, Return or Enter asks to open it full screen; Space asks to play or pause the event. A
// file the player could not have or play says so over the picture, with a button that asks
// to try again (`retryRequested`).
class VideoFileTile final : public VideoFrameView {
    Q_OBJECT
public:
    static constexpr int tickMs = 50;

    explicit VideoFileTile(const Localization& texts, QWidget* parent = nullptr);
    ~VideoFileTile() override;

    // A player for the file's address (none when no player opens it); the name over the picture.
    void load(const std::string& address, const QString& cameraName);
    QString cameraName() const;

    // Plays; a player that failed to open the file tries it again first.
    void play();
    void pause();
    // The player goes exactly to `seconds` from the file's start.
    void seek(double seconds);
    bool isPlaying() const;
    // Seconds from the file's start, as the player has it.
    double position() const;

    // The player goes to the full-screen player, which shows its frames itself; the tile keeps
    // showing the last picture and hears nothing of the player until it comes back.
    SharedMediaPlayer takePlayer();
    void takeBack(SharedMediaPlayer player);
    const SharedMediaPlayer& player() const { return player_; }
    bool isPlayImageShown() const { return playImageShown_; }
    bool isLoading() const;
    bool isFailureShown() const;

    // The file's real length, once the player knows it (seconds).
    std::function<void(double seconds)> durationKnown;
    // The player played the file to its end.
    std::function<void()> ended;
    // The played position while the player plays (seconds).
    std::function<void(double seconds)> played;
    std::function<void(VideoFileTile&)> openFullScreen;
    std::function<void(VideoFileTile&)> playPauseRequested;
    std::function<void(VideoFileTile&)> retryRequested;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void listenTo(QMediaPlayer* player);
    void playbackStateChanged();
    void showPlayImage(bool shown);
    void showFailure(bool shown);

    const Localization& texts_;
    std::string address_;
    SharedMediaPlayer player_;
    QPointer<OutlinedLabel> titleLabel_;
    QPointer<ActivityIndicatorView> activityIndicator_;
    QPointer<VideoFailureView> failure_;
    QTimer ticker_;
    bool playImageShown_ = true;
    bool wantsToPlay_ = false;
};

} // namespace fleet
