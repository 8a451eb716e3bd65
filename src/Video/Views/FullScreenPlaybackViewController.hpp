#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Video/PlaybackMap.hpp"
#include "Video/PlaybackTimeline.hpp"
#include "Video/Views/PlaybackTimelineView.hpp"
#include "Video/Views/VideoUnitMapView.hpp"

#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

namespace fleet {

class ClipSaveViewController;
class Localization;
class PlaybackFrameView;
class VideoFailureView;
class UnitDataMessagesService;

// What the recorded-video screens are made with (the app fills it once).
struct PlaybackScreenServices {
    const Localization* texts = nullptr;
    std::shared_ptr<DispatchQueue> mainQueue;
    std::shared_ptr<VideoServiceClient> client;
    // The request's command and the store its answer comes to.
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::function<double()> now;
    std::function<ServerZone()> zone;
    // The analytics events "video_playback" and "video_playback_save_file".
    std::function<void(const std::string& event, const std::string& parameter, bool value)> logEvent;
    // The floating map of the unit where it was at the played moment: the maps (their fleet is
    // not used: the map shows the recording's moment, not the live unit), the unit's messages
    // over a period (Unix seconds) and the address of a place. Without `maps` no map is offered.
    VideoMapServices maps;
    PlaybackMapSources mapSources;
};

// The full-screen playback of a unit's recording: the picture, a top bar with the camera and
// the day and a close button, and the bottom bar with play/pause, trim, reset and save and the
// timeline under them (106 points high with a 54-point timeline when the window is wider than
// tall, else 142 with 90). Play asks the video service for a stream at the timeline's position
// (a position in a gap plays from the next recording); the player's position moves the timeline
// every 50 ms while it plays, and playback stops at the end of the recording it is in. A scrub
// while playing asks for a stream at its end; while not playing it only moves the position.
// Trim mode shows the trim range; save opens the clip save dialog over the player, and a save
// the service took shows a banner here.
//
// A floating map shows the unit where it was at the played moment, once its messages of the
// period came (when there are any; it opens only when hidden, never closes by itself); the map
// button (or M) shows and hides it.
//
// Keys: Space plays and pauses, the arrows move the position (the timeline's keys), T switches
// trim mode, M the map, Escape leaves. Nothing plays while the screen is hidden. A recording
// the service gave no stream for, or that the player could not play, says so over the picture
// with a button that asks for it again where the timeline stands (play does too).
class FullScreenPlaybackViewController final : public ViewController {
public:
    static constexpr int portraitBarHeight = 142;
    static constexpr int landscapeBarHeight = 106;
    static constexpr int tickMs = 50;

    FullScreenPlaybackViewController(PlaybackScreenServices services, PlaybackPeriod period, std::int64_t unitId,
                                     CameraModel camera);
    ~FullScreenPlaybackViewController() override;

    const std::shared_ptr<PlaybackModel>& model() const { return model_; }
    // The unit of the floating map; set before the view loads (none: no map).
    void setMapUnit(FleetUnit unit) { mapUnit_ = std::move(unit); }
    FloatingMapArea* mapArea() const { return map_ ? map_->area() : nullptr; }
    std::shared_ptr<PlaybackMapFollower> mapFollower() const { return map_ ? map_->follower() : nullptr; }
    void setMapVisible(bool visible);
    PlaybackTimelineView* timeline() const { return timeline_; }
    QMediaPlayer* player() const { return player_; }
    // Frames shown since the screen was made (tests look for a picture).
    int framesShown() const;
    std::shared_ptr<ClipSaveViewController> clipSaveScreen() const;
    QLabel* titleLabel() const { return titleLabel_; }

    void playTapped();
    void setTrimMode(bool trim);
    void resetTrim();
    void saveTapped();
    void close();

    void cancelFromKeyboard() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

    QPointer<QAbstractButton> playButton, trimButton, resetButton, saveButton, closeButton, mapButton;
    QPointer<QWidget> bottomBar;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void layout();
    void stateChanged(PlaybackState state);
    void tick();
    void scrubStarted();
    void scrubEnded(double value);
    void updateButtons();
    void setUpMap();
    void followPlayedMoment();

    const PlaybackScreenServices services_;
    std::shared_ptr<PlaybackModel> model_;
    QPointer<PlaybackFrameView> picture_;
    QPointer<PlaybackTimelineView> timeline_;
    QPointer<QLabel> titleLabel_;
    QPointer<QLabel> statusLabel_;
    QPointer<VideoFailureView> failureView_;
    QPointer<QMediaPlayer> player_;
    QTimer ticker_;
    // The position the current stream starts at: the player's 0.
    double streamOrigin_ = 0;
    bool resumeAfterScrub_ = false;
    bool landscape_ = false;
    FleetUnit mapUnit_;
    std::shared_ptr<RecordedFloatingMap> map_;
};

} // namespace fleet
