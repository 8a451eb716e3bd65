#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Video/Views/LiveVideoTile.hpp"
#include "Video/Views/VideoUnitMapView.hpp"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

namespace fleet {

class ActivityIndicatorView;
class GradientView;
class Localization;
class VideoFailureView;

// One camera's live stream over the whole window, the picture fitted. It plays the player the
// tile handed over without asking for a stream (it plays a paused one at once), or asks for
// one when there is none. Pausing pauses; playing again always asks for a new stream, whose
// player replaces the old one. The top bar (the camera's name, back) and the bottom bar
// (play/pause) hide 3 s after they show; a click shows or hides them at once. Escape, back, F
// or a double click close it and hand the current player (maybe none) back to the tile.
// With a map, the live bar's map button (or M) shows and hides a floating map of the unit in a
// corner between the bars, shown at first when the grid shows its map. A stream that fails
// (none given, or its player's error) says so over the picture, with a button to try again.
class FullScreenLiveViewController final : public ViewController {
public:
    enum class State {
        initial,
        loading,
        play,
        pause
    };
    static constexpr int topBarHeight = 56;    // the bar's 36 and the 20 a window without insets keeps above it
    static constexpr int bottomBarHeight = 56; // the live bar, the same wide or tall
    static constexpr int hideDelayMs = 3000;

    FullScreenLiveViewController(const Localization& texts, std::shared_ptr<LiveCamerasModel> model,
                                 std::shared_ptr<LiveCamera> camera, SharedMediaPlayer player);
    ~FullScreenLiveViewController() override;

    // The unit's floating map; set before the view loads.
    void setMap(VideoMapServices maps, FleetUnit unit, bool initiallyVisible);
    FloatingMapArea* mapArea() const { return mapArea_.get(); }
    void setMapVisible(bool visible);

    // Runs once, when the player closes, with the player it holds then.
    std::function<void(SharedMediaPlayer)> closed;

    State state() const { return state_; }
    const SharedMediaPlayer& player() const { return player_; }
    const std::shared_ptr<LiveCamera>& camera() const { return camera_; }
    bool areBarsVisible() const { return barsVisible_; }
    bool isHideTimerPending() const { return hideTimer_.isActive(); }

    QPointer<VideoFrameView> pictureView;
    QPointer<GradientView> topBar;
    QPointer<QLabel> titleLabel;
    QPointer<QAbstractButton> backButton;
    QPointer<QWidget> bottomBar;
    QPointer<QAbstractButton> playButton;
    QPointer<QAbstractButton> mapButton;
    QPointer<ActivityIndicatorView> activityIndicator;
    QPointer<VideoFailureView> failureView;

    // The play button: true asks for a new stream, false pauses.
    void playTapped(bool play);
    // A click on the picture: the bars show or hide at once.
    void togglesBars();
    void close();

    void cancelFromKeyboard() override { close(); }
    void viewDidAppear() override;
    void viewWillDisappear() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    friend class FullScreenPicture;
    void setState(State state);
    void showFailure();
    void setPlayer(SharedMediaPlayer player);
    void setBarsVisible(bool visible);
    void restartHideTimer();
    void layout();
    void updatePlayButton();
    void windowStateChanged();
    void keepFocus();

    const Localization& texts_;
    const std::shared_ptr<LiveCamerasModel> model_;
    const std::shared_ptr<LiveCamera> camera_;
    SharedMediaPlayer player_;
    VideoMapServices maps_;
    FleetUnit unit_;
    bool mapInitiallyVisible_ = false;
    std::unique_ptr<FloatingMapArea> mapArea_;
    State state_ = State::initial;
    bool barsVisible_ = true;
    bool closing_ = false;
    // Numbers the stream asks; an answer of one a pause or a newer play overtook is dropped.
    std::uint64_t ask_ = 0;
    QTimer hideTimer_;
    bool watchingWindow_ = false;
};

} // namespace fleet
