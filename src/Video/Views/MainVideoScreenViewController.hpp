#pragma once

#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Video/CameraVisibilityStore.hpp"
#include "Video/LiveCameras.hpp"
#include "Video/VideoUnitsList.hpp"
#include "Video/Views/VideoUnitMapView.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace fleet {

class ActionFactory;
class AnalyticsProvider;
class CameraSettingsViewController;
class DataStorage;
class DispatchQueue;
class LiveCamerasViewController;
class Localization;
class MainVideoScreenViewController;
class VideoServiceClient;

// The three parts of a unit's video screen, in the order of its segments.
enum class VideoScreenSegment {
    live,
    playback,
    files
};

// What a segment's screen may hear of the video screen that holds it (a segment's controller
// adopts it besides ViewController).
class VideoSegmentScreen {
public:
    virtual ~VideoSegmentScreen() = default;
    // The unit's camera settings were read again (after a camera screen changed them).
    virtual void videoSettingsUpdated(const VideoUnit&) {}
    // The header's checklist button (shown in the files segment).
    virtual void checklistPressed() {}
};

// What the video screens are made with; the app fills it once (AppServices).
struct VideoScreenServices {
    const Localization* texts = nullptr;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Live streams and the archive's calls; completions on the video queue.
    std::shared_ptr<VideoServiceClient> client;
    std::shared_ptr<CameraVisibilityStore> visibility;
    std::shared_ptr<AnalyticsProvider> analytics;
    // The Remote API calls of the camera screens (settings, channel mask), and the store the
    // unit's channel mask is kept in once the server took it.
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // The unit's map above the live grid and floating over its full-screen player; without it
    // the screens show no map and the visibility panel offers none.
    VideoMapServices maps;
    // The segments of the archive, made the first time their segment is chosen; a segment
    // without a maker is not offered.
    std::function<std::shared_ptr<ViewController>(MainVideoScreenViewController&screen)> makePlayback, makeFiles;
};

// One unit's video: the unit's name in the header, a segmented control (live, playback,
// files; those without a screen are left out, and the control with them when one is left)
// and below it the chosen segment's screen, made on its first choice and kept (switching
// away hides it, switching back shows the same one). Header buttons: back (also Escape),
// the camera visibility panel and the camera settings (live and playback segments; the
// settings only when offered), the checklist (files segment).
class MainVideoScreenViewController final : public ViewController,
                                            public HeaderViewDelegate,
                                            public CustomSegmentedControlDelegate,
                                            public HeaderViewProtocol<MainVideoScreenViewController> {
public:
    static constexpr int segmentBarHeight = 56;

    MainVideoScreenViewController(VideoScreenServices services, VideoUnit unit, bool isEditSettingsAvailable);
    ~MainVideoScreenViewController() override;

    const VideoUnit& unit() const { return unit_; }
    const VideoScreenServices& services() const { return services_; }
    bool isEditSettingsAvailable() const { return isEditSettingsAvailable_; }
    // The segments offered, in the control's order.
    const std::vector<VideoScreenSegment>& segments() const { return segments_; }
    VideoScreenSegment currentSegment() const { return current_; }
    void showSegment(VideoScreenSegment segment);
    // Every segment screen made so far, in the order made.
    std::vector<std::shared_ptr<ViewController>> children() const;
    std::shared_ptr<LiveCamerasViewController> liveCameras() const;
    const std::shared_ptr<LiveCamerasModel>& liveCamerasModel() const { return liveModel_; }

    // Back and Escape: the router takes the screen off its stack.
    std::function<void()> onClose;
    // The recorded video as a screen of its own, pushed by the router: the playback segment
    // opens it when there is no playback segment screen. Set before the view loads.
    std::function<void()> openPlayback;
    // A camera screen wrote the unit's settings: the list reads them again.
    std::function<void()> didChangeVideoSettings;
    // The list read the unit's settings again: every segment hears them.
    void videoSettingsUpdated(const VideoSettings& settings);

    // The visibility panel over this screen (the live grid's map and cameras).
    void openCameraVisibility();
    // The camera settings, pushed on the stack; their writes reach the list once answered.
    void openCameraSettings();
    std::shared_ptr<CameraSettingsViewController> cameraSettings() const { return settingsScreen_.lock(); }

    QPointer<QWidget> segmentBar;
    QPointer<CustomSegmentedControl> segmentedControl;
    QPointer<QWidget> containerView;

    void didPressBackButton(HeaderView&) override;
    void customSegmentedControl(CustomSegmentedControl& control, int didSelectSegmentAt) override;
    void cancelFromKeyboard() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

protected:
    void viewDidLoad() override;

private:
    struct Child {
        VideoScreenSegment segment;
        std::shared_ptr<ViewController> controller;
    };
    std::shared_ptr<ViewController> childFor(VideoScreenSegment segment);
    std::shared_ptr<ViewController> currentChild() const;
    void updateHeaderButtons();
    void layout();
    void settingsWritten(bool accepted);
    std::function<void(bool)> settingsAnswer();

    const VideoScreenServices services_;
    VideoUnit unit_;
    const bool isEditSettingsAvailable_;
    std::vector<VideoScreenSegment> segments_;
    VideoScreenSegment current_ = VideoScreenSegment::live;
    std::vector<Child> children_;
    std::shared_ptr<LiveCamerasModel> liveModel_;
    // The store's answer to the visibility panel last opened.
    ObservationToken visibilityToken_;
    std::weak_ptr<CameraSettingsViewController> settingsScreen_;
    bool appeared_ = false;
};

} // namespace fleet
