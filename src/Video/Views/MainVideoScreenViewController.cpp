/*
 * Runs a unit's video screen: a header, a segment bar and a container that shows one child
 * controller at a time. The constructor makes the live cameras model, viewDidLoad() works out
 * which segments are offered, and showSegment() makes each child on first use and swaps it in,
 * passing on the appearance calls. New settings enter through videoSettingsUpdated() and go to the
 * model, an open settings screen and the children made so far. Settings written from the pushed
 * camera screens answer through settingsAnswer() on the main queue, after which the owner is asked
 * to read them again.
 */
#include "Video/Views/MainVideoScreenViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/CameraSettingsEdits.hpp"
#include "Video/VideoServiceClient.hpp"
#include "Video/Views/CameraSettingsScreens.hpp"
#include "Video/Views/CameraVisibilityViewController.hpp"
#include "Video/Views/LiveCamerasViewController.hpp"

#include <QApplication>

namespace fleet {
namespace {

// Indexed by the value of VideoScreenSegment, so the order here must follow that enum.
constexpr const char* segmentTitleKeys[] = {"STREAM_NAV_TITLE", "PLAYBACK_NAV_TITLE", "FILES_NAV_TITLE"};

// Makes the function the live model asks for streams. Whatever happens, done is called through the
// main queue, and a failed request and a client that has gone both arrive there as no stream.
LiveStreamRequest streamRequestOver(const VideoScreenServices& services)
{
    // The client is held weakly, so a model that outlives the services' owner does not keep it
    // alive. It is locked for the length of the call.
    return [client = std::weak_ptr(services.client), main = services.mainQueue](
               std::int64_t unitId, int channel, std::function<void(std::optional<PlayableStream>)> done) {
        auto current = client.lock();
        if (!current) {
            main->async([done = std::move(done)] { done(std::nullopt); });
            return;
        }
        current->streamFromDevice(
            unitId, channel, [main, done = std::move(done)](const Result<PlayableStream, VideoServiceError>& answer) {
                // The answer is a reference that may not last beyond this callback, so its value
                // is copied before the move to the main queue.
                std::optional<PlayableStream> stream;
                if (answer.isSuccess())
                    stream = answer.value();
                main->async([done, stream = std::move(stream)] { done(stream); });
            });
    };
}

} // namespace

// unit.unit and services.texts must not be null, as they are used unchecked here and in
// viewDidLoad(). The model is made now rather than with the view, so that videoSettingsUpdated()
// has one to reload before the view loads.
MainVideoScreenViewController::MainVideoScreenViewController(VideoScreenServices services, VideoUnit unit,
                                                             bool isEditSettingsAvailable)
    : services_(std::move(services)), unit_(std::move(unit)), isEditSettingsAvailable_(isEditSettingsAvailable)
{
    LiveCamerasDependencies live;
    // Reads services_, since the parameter it came from has already been moved away.
    live.requestStream = streamRequestOver(services_);
    // Analytics may be absent. The callback holds its own pointer and not this controller, so it
    // does not depend on the controller's lifetime.
    live.streamAnswered = [analytics = services_.analytics](bool started) {
        if (analytics)
            analytics->logEvent("video_stream", {{"is_video_stream_started", started}});
    };
    live.visibility = services_.visibility;
    live.texts = services_.texts;
    liveModel_ = std::make_shared<LiveCamerasModel>(unit_.unit->id, std::move(live));
    liveModel_->reload(unit_.settings);
}

MainVideoScreenViewController::~MainVideoScreenViewController() = default;

void MainVideoScreenViewController::viewDidLoad()
{
    const Localization& texts = *services_.texts;
    // Fixes the segments for the life of the view, so openPlayback must be set before the view
    // loads to count. Live comes first and is always there.
    segments_ = {VideoScreenSegment::live};
    if (services_.makePlayback || openPlayback)
        segments_.push_back(VideoScreenSegment::playback);
    if (services_.makeFiles)
        segments_.push_back(VideoScreenSegment::files);
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(unit_.unit->name));
    setupHeaderView(texts);
    setupHeaderViewConstraints();
    headerView->titleLabel->setText(text(unit_.unit->name));
    headerView->backButton->show();
    headerView->setTitleRightConstant(-40);
    // root is the context of these connections, so they end with the view and do not call a
    // controller whose view is gone.
    QObject::connect(headerView->cameraVisibilityButton, &QAbstractButton::clicked, root,
                     [this] { openCameraVisibility(); });
    QObject::connect(headerView->camerasSettingsButton, &QAbstractButton::clicked, root,
                     [this] { openCameraSettings(); });
    QObject::connect(headerView->checklistButton, &QAbstractButton::clicked, root, [this] {
        // A child that is not a VideoSegmentScreen, or no child at all, casts to null and the
        // press does nothing.
        if (auto* segment = dynamic_cast<VideoSegmentScreen*>(currentChild().get()))
            segment->checklistPressed();
    });

    segmentBar = new QWidget(root);
    segmentBar->setAutoFillBackground(true);
    QPalette band = segmentBar->palette();
    band.setColor(QPalette::Window, baseColor(*root));
    segmentBar->setPalette(band);
    segmentedControl = new CustomSegmentedControl(segmentBar);
    QStringList titles;
    // Titles go by segment value, not by position. With live and files offered, files is the
    // second button but still takes the third key.
    for (auto segment : segments_)
        titles << text(texts, segmentTitleKeys[static_cast<int>(segment)]);
    segmentedControl->setButtonTitles(titles);
    // A weak reference, so the control does not keep its own controller alive.
    segmentedControl->delegate = weakAs<CustomSegmentedControlDelegate>();
    segmentedControl->setAccessibleName(text(texts, "A11Y_VIDEO_SEGMENTS"));
    // One segment left: nothing to choose.
    segmentBar->setVisible(segments_.size() > 1);

    containerView = new QWidget(root);
    containerView->setAutoFillBackground(true);
    QPalette container = containerView->palette();
    container.setColor(QPalette::Window, namedQColor("light_gray_1"));
    containerView->setPalette(container);

    ScreenLayout::Placement bar;
    bar.below = headerView;
    // With no height for the bar, the container moves up to the header's lower edge.
    bar.height = segments_.size() > 1 ? segmentBarHeight : 0;
    ScreenLayout::of(*root).place(segmentBar, bar);
    ScreenLayout::Placement content;
    content.below = segmentBar;
    ScreenLayout::of(*root).place(containerView, content);
    // The control and the child are placed by hand in layout(), so both widgets have to report
    // their size changes.
    onResize(*segmentBar, [this] { layout(); });
    onResize(*containerView, [this] { layout(); });
    headerView->raise();

    root->setFocusPolicy(Qt::StrongFocus);
    closeOnEscape();
    // Comes last because it needs segments_, the control, the header buttons and the container.
    showSegment(VideoScreenSegment::live);
}

// Insets the control 16 at the sides and 12 above and below, so a bar 320 wide gives it 288. The
// max() keeps a bar of no height from giving -24. Children out of view are not resized here;
// showSegment() fits them when they come back.
void MainVideoScreenViewController::layout()
{
    if (segmentBar && segmentedControl)
        segmentedControl->setGeometry(16, 12, std::max(0, segmentBar->width() - 32),
                                      std::max(0, segmentBar->height() - 24));
    if (auto child = currentChild(); child && containerView)
        child->view()->setGeometry(containerView->rect());
}

// Returns the segment's controller, made at the first request and kept for later ones, so a
// segment keeps its state while others are shown. Null means there is no factory or it made
// nothing; that is not remembered, and the next call tries again.
std::shared_ptr<ViewController> MainVideoScreenViewController::childFor(VideoScreenSegment segment)
{
    for (const auto& child : children_)
        if (child.segment == segment)
            return child.controller;
    std::shared_ptr<ViewController> made;
    switch (segment) {
    case VideoScreenSegment::live:
        // The view shares liveModel_, so settings and visibility changes applied to the model
        // reach the grid without going through this controller.
        made = std::make_shared<LiveCamerasViewController>(*services_.texts, liveModel_, services_.maps, unit_.unit);
        break;
    case VideoScreenSegment::playback:
        if (services_.makePlayback)
            made = services_.makePlayback(*this);
        break;
    case VideoScreenSegment::files:
        if (services_.makeFiles)
            made = services_.makeFiles(*this);
        break;
    }
    if (made)
        children_.push_back({segment, made});
    return made;
}

// Unlike childFor(), makes nothing: it is null until the current segment's controller exists.
std::shared_ptr<ViewController> MainVideoScreenViewController::currentChild() const
{
    for (const auto& child : children_)
        if (child.segment == current_)
            return child.controller;
    return nullptr;
}

std::vector<std::shared_ptr<ViewController>> MainVideoScreenViewController::children() const
{
    std::vector<std::shared_ptr<ViewController>> made;
    for (const auto& child : children_)
        made.push_back(child.controller);
    return made;
}

std::shared_ptr<LiveCamerasViewController> MainVideoScreenViewController::liveCameras() const
{
    for (const auto& child : children_)
        if (child.segment == VideoScreenSegment::live)
            return std::static_pointer_cast<LiveCamerasViewController>(child.controller);
    return nullptr;
}

// Switches to segment if it is offered, and otherwise changes nothing. The old child is taken down
// before current_ changes, since currentChild() finds it through current_.
void MainVideoScreenViewController::showSegment(VideoScreenSegment segment)
{
    const auto offered = std::find(segments_.begin(), segments_.end(), segment);
    if (offered == segments_.end())
        return;
    if (segment == VideoScreenSegment::playback && !services_.makePlayback && openPlayback) {
        // The recorded video is a screen of its own: the control stays where it was.
        if (segmentedControl) {
            // The user's click has already moved the control to playback, so it is set back to the
            // segment still in view. With live, playback and files offered and live shown, that is
            // index 0.
            const auto current = std::find(segments_.begin(), segments_.end(), current_);
            segmentedControl->selectSegment(static_cast<int>(current - segments_.begin()));
        }
        openPlayback();
        return;
    }
    // The first call, from viewDidLoad(), finds no child here. A child that is not visible gets no
    // disappearance calls.
    if (auto previous = currentChild(); previous && previous->isViewLoaded() && previous->view()->isVisible()) {
        previous->viewWillDisappear();
        previous->view()->hide();
        previous->viewDidDisappear();
    }
    // Set before the header buttons and layout() are brought up to date, as both go by current_.
    current_ = segment;
    if (segmentedControl)
        segmentedControl->selectSegment(static_cast<int>(offered - segments_.begin()));
    updateHeaderButtons();
    auto child = childFor(segment);
    if (!child || !containerView)
        return;
    QWidget* shown = child->view();
    // Asking for the view loads it on first use. setParent() hides a widget, so show() has to come
    // after it, and the geometry is set in between so the child first appears at its full size.
    if (shown->parentWidget() != containerView)
        shown->setParent(containerView);
    shown->setGeometry(containerView->rect());
    child->viewWillAppear();
    shown->show();
    // While the screen itself has not appeared, the child waits: viewDidAppear() passes the call
    // on later. Without this check the segment shown from viewDidLoad() would be told too early.
    if (appeared_)
        child->viewDidAppear();
}

void MainVideoScreenViewController::updateHeaderButtons()
{
    if (!headerView)
        return;
    const bool files = current_ == VideoScreenSegment::files;
    headerView->cameraVisibilityButton->setVisible(!files);
    // The files segment swaps both camera buttons for the checklist. Elsewhere the settings button
    // also needs the right to edit.
    headerView->camerasSettingsButton->setVisible(!files && isEditSettingsAvailable_);
    headerView->checklistButton->setVisible(files);
}

// index is a position among the offered segments, not an enum value. With live and files offered,
// 1 means files. An index out of range is ignored.
void MainVideoScreenViewController::customSegmentedControl(CustomSegmentedControl&, int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < segments_.size())
        showSegment(segments_[static_cast<std::size_t>(index)]);
}

void MainVideoScreenViewController::videoSettingsUpdated(const VideoSettings& settings)
{
    // Stored first, because the segments below are handed unit_ whole and the settings screens
    // opened later start from it.
    unit_.settings = settings;
    liveModel_->reload(settings);
    // The settings screen is held weakly, so this reaches it just while something else, such as
    // the navigation stack, keeps it.
    if (auto screen = settingsScreen_.lock())
        screen->settingsUpdated(settings);
    // Segments not made yet are not told.
    for (const auto& child : children_)
        if (auto* segment = dynamic_cast<VideoSegmentScreen*>(child.controller.get()))
            segment->videoSettingsUpdated(unit_);
}

void MainVideoScreenViewController::openCameraVisibility()
{
    if (services_.visibility) {
        CameraVisibilityStore::Subscriber subscriber;
        // The model is held weakly, so a subscription that lasts longer than this screen does not
        // keep it alive.
        subscriber.changed = [model = std::weak_ptr(liveModel_)](const std::vector<VideoEntity>& entities) {
            if (auto live = model.lock())
                live->applyVisibility(entities);
        };
        subscriber.finished = [] {};
        // The token is a member so that the subscription is held beyond this call. Opening the
        // panel again replaces it.
        visibilityToken_ = services_.visibility->subscribe(unit_.unit->id, std::nullopt, std::move(subscriber));
    }
    auto panel = std::make_shared<CameraVisibilityViewController>(
        *services_.texts, unit_.unit->id, services_.visibility, liveModel_, static_cast<bool>(services_.maps));
    present(std::move(panel), true);
}

// Pops `screen` when it is on top of `stack`.
static std::function<void()> popping(const std::shared_ptr<NavigationController>& stack,
                                     const std::shared_ptr<ViewController>& screen)
{
    // The closure is stored in the onClose of the very screen it closes, so a strong pointer would
    // make a cycle and the screen would never be freed. A screen with another above it is left
    // alone, as popping then would remove the wrong one.
    return [stack = std::weak_ptr(stack), shown = std::weak_ptr(screen)] {
        auto current = stack.lock();
        if (current && current->topViewController() == shown.lock())
            current->popViewController(true);
    };
}

// Makes the callback that the writes report to. It hops to the main queue before touching the
// controller, and an answer that comes after the controller has gone is dropped.
std::function<void(bool)> MainVideoScreenViewController::settingsAnswer()
{
    return [weak = weakAs<MainVideoScreenViewController>(), main = services_.mainQueue](bool accepted) {
        main->async([weak, accepted] {
            if (auto self = weak.lock())
                self->settingsWritten(accepted);
        });
    };
}

void MainVideoScreenViewController::openCameraSettings()
{
    auto stack = navigationController();
    // Without a navigation stack or the actions that write settings, the button does nothing.
    if (!stack || !services_.actions)
        return;
    auto screen = std::make_shared<CameraSettingsViewController>(*services_.texts, unit_.settings);
    const std::int64_t unitId = unit_.unit->id;
    // Captures what the write needs instead of this, so saving does not depend on this controller
    // still being there.
    screen->save = [actions = services_.actions, unitId, answer = settingsAnswer()](auto written) {
        writeVideoSettings(*actions, unitId, written, answer);
    };
    screen->openSelection = [this, weak = weakAs<MainVideoScreenViewController>(), stack = std::weak_ptr(stack)] {
        // The captured this is used only after the lock succeeds, and self then keeps the
        // controller alive to the end of the call.
        auto self = weak.lock();
        auto current = stack.lock();
        if (!self || !current)
            return;
        // Settings are read when the selection opens, so it includes updates that came in after
        // the camera screen was made.
        auto selection = std::make_shared<CameraSelectionViewController>(*services_.texts, unit_.settings);
        selection->save = [actions = services_.actions, storage = services_.storage, unitId = unit_.unit->id,
                           answer = settingsAnswer()](std::string mask, auto written) {
            writeCameraSelection(*actions, storage, unitId, mask, written, answer);
        };
        selection->onClose = popping(current, selection);
        current->pushViewController(selection, true);
    };
    screen->onClose = popping(stack, screen);
    // Remembered before the push, which moves screen away and leaves it null.
    settingsScreen_ = screen;
    stack->pushViewController(std::move(screen), true);
}

void MainVideoScreenViewController::settingsWritten(bool accepted)
{
    // The user has left the camera screen by now: the banner shows where the user is.
    if (!accepted)
        if (auto stack = navigationController())
            if (auto top = stack->topViewController())
                showResultBanner(*top, text(*services_.texts, "VIDEO_SETTINGS_NOT_SAVED"), ResultViewState::error,
                                 std::nullopt, 2.0);
    // Read again whatever came of it: a refused write may still have changed some of them.
    if (didChangeVideoSettings)
        didChangeVideoSettings();
}

void MainVideoScreenViewController::didPressBackButton(HeaderView&)
{
    // The back button shares the keyboard's way out, so both end in onClose, and nothing happens
    // when that is not set.
    cancelFromKeyboard();
}

void MainVideoScreenViewController::cancelFromKeyboard()
{
    if (onClose)
        onClose();
}

void MainVideoScreenViewController::viewWillAppear()
{
    // A child whose view is not loaded is passed over, so that this call does not load it.
    if (auto child = currentChild(); child && child->isViewLoaded())
        child->viewWillAppear();
}

void MainVideoScreenViewController::viewDidAppear()
{
    // Set before the child is told, so a segment chosen from now on gets its own viewDidAppear()
    // in showSegment().
    appeared_ = true;
    if (auto child = currentChild())
        child->viewDidAppear();
    // Focus already inside the screen, such as on a tile, is kept. Otherwise the root takes it so
    // that key presses reach this screen.
    if (!view()->isAncestorOf(QApplication::focusWidget()))
        view()->setFocus(Qt::OtherFocusReason);
}

void MainVideoScreenViewController::viewWillDisappear()
{
    // From here showSegment() holds back viewDidAppear() until the screen appears again.
    appeared_ = false;
    if (auto child = currentChild(); child && child->isViewLoaded())
        child->viewWillDisappear();
}

} // namespace fleet
