#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Video/PlaybackRequest.hpp"
#include "Video/PlaybackTimeline.hpp"
#include "Video/Views/LiveVideoTile.hpp"
#include "Video/Views/VideoUnitMapView.hpp"

#include <QPointer>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QLabel;

namespace fleet {

class Localization;
class PlaybackTimelineView;
class VideoFailureView;

// One saved file over the whole window, on the player its tile handed over (it never loads
// the file itself): the picture fitted, a top bar with the camera and the day and a close
// button, and the bottom bar with play/pause and the file's timeline (106 points high with a
// 54-point timeline when the window is wider than tall, else 142 with 90). A playing player
// plays on (no restart), a paused one starts. The timeline follows the player every 50 ms,
// except while the user drags it; the drop seeks the player there exactly. At the file's end
// the player waits at its start with the play image. Space plays and pauses, the arrows move
// the position; Escape, the close button or a double click close it and hand the same player
// back. A file the player could not have or play says so over the picture; its button, play or
// Space ask the same player for the file again.
//
// Where the screen is given a map, a floating map shows the unit where it was at the played
// moment (the file's start plus the player's position, Unix seconds); it opens once the unit's
// messages of the file's period came with any (when hidden: it never closes by itself). The map
// button (or M) shows and hides it.
// How far before a saved file its map's messages start: a clip of seconds seldom holds a
// message of its own, and a tracker standing still reports about every ten minutes, so the
// unit's place at the clip's moments is the last message before them.
constexpr double savedFileMessagesLookBack = 600;

class FullScreenVideoFileViewController final : public ViewController {
public:
    static constexpr int portraitBarHeight = 142;
    static constexpr int landscapeBarHeight = 106;
    static constexpr int tickMs = 50;

    enum class State {
        initial,
        play,
        stop,
        pause
    };

    // `period`: the file's start and end, Unix seconds, as the timeline shows them.
    FullScreenVideoFileViewController(const Localization& texts, QString cameraName, PlaybackPeriod period,
                                      ServerZone zone, SharedMediaPlayer player, RecordedMapServices map = {});
    ~FullScreenVideoFileViewController() override;

    // Runs once, when the player closes, with the same player.
    std::function<void(SharedMediaPlayer)> closed;

    State state() const { return state_; }
    const SharedMediaPlayer& player() const { return player_; }
    bool isPlaying() const;
    PlaybackTimelineView* timeline() const { return timeline_; }
    QString title() const { return title_; }
    int framesShown() const;
    // The moment shown, Unix seconds.
    double playedMoment() const;
    FloatingMapArea* mapArea() const { return map_ ? map_->area() : nullptr; }
    std::shared_ptr<PlaybackMapFollower> mapFollower() const { return map_ ? map_->follower() : nullptr; }
    void setMapVisible(bool visible);

    void playTapped();
    void close();

    void cancelFromKeyboard() override { close(); }
    void viewDidAppear() override;
    void viewWillDisappear() override;

    QPointer<QAbstractButton> playButton, closeButton, mapButton;
    QPointer<QWidget> bottomBar;
    QPointer<QLabel> titleLabel;
    QPointer<VideoFailureView> failureView;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void layout();
    void tick();
    void updatePlayButton();
    void reachedEnd();
    void showFailure();
    void setUpMap();
    void followPlayedMoment();

    const Localization& texts_;
    const QString cameraName_;
    const PlaybackPeriod period_;
    const ServerZone zone_;
    SharedMediaPlayer player_;
    QString title_;
    QPointer<VideoFrameView> picture_;
    QPointer<PlaybackTimelineView> timeline_;
    QTimer ticker_;
    State state_ = State::initial;
    bool userChangingTime_ = false;
    bool closing_ = false;
    const RecordedMapServices mapServices_;
    std::shared_ptr<RecordedFloatingMap> map_;
};

} // namespace fleet
