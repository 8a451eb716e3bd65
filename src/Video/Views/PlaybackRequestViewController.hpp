#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Video/PlaybackRequest.hpp"
#include "Video/VideoUnitsList.hpp"
#include "Video/Views/FullScreenPlaybackViewController.hpp"
#include "Video/Views/MainVideoScreenViewController.hpp"

#include <QPointer>

#include <memory>

class QAbstractButton;
class QDateEdit;
class QLabel;
class QTimeEdit;

namespace fleet {

class CustomButton;

// A unit's recorded video: the camera (a menu of the unit's cameras), the day and the start
// and end times (a calendar and two time fields in the user's zone; the day is at most today,
// the period at least a minute), and the request button. While the device is asked the screen
// shows a loading cover; its recordings open the full-screen playback; none within a minute
// shows the no-data note and the button asks again; a failure shows a 3-second banner. Leaving
// the screen drops a pending request. Escape and the back button leave when pushed alone.
class PlaybackRequestViewController final : public ViewController,
                                            public VideoSegmentScreen,
                                            public HeaderViewDelegate,
                                            public ViewLoaderContainer,
                                            public HeaderViewProtocol<PlaybackRequestViewController> {
public:
    static constexpr int buttonHeight = 52;

    // `withHeader`: pushed alone, with a header and a way back; inside the unit's video screen
    // its own header serves.
    PlaybackRequestViewController(PlaybackScreenServices services, VideoUnit unit, bool withHeader);
    ~PlaybackRequestViewController() override;

    const std::shared_ptr<PlaybackRequestModel>& model() const { return model_; }
    std::shared_ptr<FullScreenPlaybackViewController> playbackScreen() const;

    // Back and Escape (alone): the router takes the screen off its stack.
    std::function<void()> onClose;

    // The unit's camera settings were read again: the camera menu offers its cameras now, the
    // chosen one kept while it is still a camera (with its new name), else the first.
    void videoSettingsUpdated(const VideoUnit& unit) override;
    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

    QPointer<QAbstractButton> cameraButton;
    QPointer<QDateEdit> dayField;
    QPointer<QTimeEdit> fromField, toField;
    QPointer<CustomButton> requestButton;
    QPointer<QLabel> noDataLabel;

protected:
    void viewDidLoad() override;

private:
    void stateChanged(PlaybackRequestState state);
    void showPeriod();
    void chooseCamera();
    void periodEdited();
    void layout();

    const PlaybackScreenServices services_;
    VideoUnit unit_;
    const bool withHeader_;
    std::shared_ptr<PlaybackRequestModel> model_;
    bool showingPeriod_ = false;
};

} // namespace fleet
