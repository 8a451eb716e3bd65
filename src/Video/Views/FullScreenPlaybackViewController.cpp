/*
 * Plays recordings of one camera over a period, with a timeline to scrub and trim, a floating map
 * and a way to save a clip. The model holds the state and the position: taps, keys and scrubs go
 * to it, and the handler set while the view loads turns its states into player, ticker and label
 * changes. A stream counts its own time from zero, so each tick adds the position it was started
 * at before telling the model, the timeline and the map. The handler uses the widgets unchecked,
 * so it is set only after they are made.
 */
#include "Video/Views/FullScreenPlaybackViewController.hpp"

#include "Commons/ResultViewState.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/VideoRoutes.hpp"
#include "Video/Views/ClipSaveViewController.hpp"
#include "Video/Views/PlaybackBarButton.hpp"
#include "Video/Views/VideoFailureView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

#include <spdlog/spdlog.h>

namespace fleet {

// The picture: the sink's frames fitted into the view on black; the last one stays on a pause.
class PlaybackFrameView final : public QWidget {
public:
    explicit PlaybackFrameView(QWidget* parent) : QWidget(parent)
    {
        // Qt then skips erasing the background, so paintEvent has to cover the whole rectangle
        // itself, as its black fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The widget is the connection's context, so a frame sent from another thread is handled
        // in the widget's own thread, where touching picture_ and calling update() is allowed.
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            // An invalid frame carries no picture; taking it would replace the last good one with
            // black.
            if (!frame.isValid())
                return;
            picture_ = frame.toImage();
            ++frames;
            update();
        });
    }
    QVideoSink sink;
    int frames = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (picture_.isNull())
            return;
        // Scales to the largest size that fits with the frame's proportions: a 1920x1080 frame in
        // a 1000x1000 view becomes 1000x562.5, and centring puts its top at 218.75, with black
        // above and below.
        QRectF target(QPointF(0, 0), QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio));
        target.moveCenter(QRectF(rect()).center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture_);
    }

private:
    QImage picture_;
};

namespace {

constexpr int playbackTopBarHeight = 48;

} // namespace

// The model is built from services_, not from the parameter that was just moved from, so services_
// must stay declared ahead of model_ in the class.
FullScreenPlaybackViewController::FullScreenPlaybackViewController(PlaybackScreenServices services,
                                                                   PlaybackPeriod period, std::int64_t unitId,
                                                                   CameraModel camera)
    : services_(std::move(services)),
      model_(PlaybackModel::make({services_.client, services_.mainQueue}, std::move(period), unitId, std::move(camera)))
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    ticker_.setInterval(tickMs);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
}

// The map goes first because its callbacks reach into this object and its button sits in the
// bottom bar; the model and the view still exist at this point.
FullScreenPlaybackViewController::~FullScreenPlaybackViewController()
{
    ticker_.stop();
    map_.reset();
    // The player goes before the view's children: the picture, made first, would go first,
    // and with it the sink that the player's pipeline hands its frames to from its own threads.
    // Deleting the player ends that pipeline, its HTTP source with it, here.
    if (player_) {
        player_->stop();
        delete player_.data();
    }
}

// Counts the valid frames the picture received, not the repaints; zero until the view has loaded.
int FullScreenPlaybackViewController::framesShown() const
{
    return picture_ ? picture_->frames : 0;
}

// Null when nothing is presented, and also when the presented screen is of another kind.
std::shared_ptr<ClipSaveViewController> FullScreenPlaybackViewController::clipSaveScreen() const
{
    return std::dynamic_pointer_cast<ClipSaveViewController>(presentedViewController());
}

void FullScreenPlaybackViewController::loadView()
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::black);
    root->setPalette(palette);
    setView(root);
}

// The order matters: the picture before the player that draws into its sink, the bottom bar before
// the buttons, timeline and map placed in it, and the state handler after all of them.
void FullScreenPlaybackViewController::viewDidLoad()
{
    const Localization& texts = *services_.texts;
    QWidget* root = view();
    const auto& period = model_->period();
    // Without a zone callback the day in the title is worked out with a default ServerZone.
    const auto zone = services_.zone ? services_.zone() : ServerZone{};
    const QString day = QString::fromStdString(
        dateString(zone.local(period.startTime), mediumDatePattern(texts.languageCode()), texts.languageCode()));
    const QString title = text(model_->camera().name) + ", " + day;
    root->setAccessibleName(title);

    picture_ = new PlaybackFrameView(root);
    picture_->setAccessibleName(title);
    player_ = new QMediaPlayer(root);
    player_->setVideoSink(&picture_->sink);
    // The state check lets only a stream that is playing end this way; an end reported after a
    // pause or a stop leaves the model as it is.
    QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, root, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && model_->state() == PlaybackState::play) {
            ticker_.stop();
            model_->stop();
        }
    });
    QObject::connect(player_, &QMediaPlayer::playbackStateChanged, root,
                     [this](QMediaPlayer::PlaybackState) { updateButtons(); });
    // A pause makes stateChanged show the failure only when the model itself says the stream
    // failed, so an error of the player has to show it here, after the pause.
    QObject::connect(player_, &QMediaPlayer::errorOccurred, root, [this](QMediaPlayer::Error, const QString& reason) {
        // The reason names no address.
        spdlog::warn("A recording does not play: {}", reason.toStdString());
        ticker_.stop();
        model_->pause();
        failureView_->showFailure();
    });

    auto* top = new PlaybackBarBackground(root);
    top->setObjectName("playbackTopBar");
    auto* close = new PlaybackBarButton(PlaybackBarButton::Glyph::close, top);
    close->setAccessibleName(text(texts, "A11Y_CLOSE"));
    QObject::connect(close, &QAbstractButton::clicked, root, [this] { this->close(); });
    closeButton = close;
    titleLabel_ = makeLabel(systemFont(17), Qt::white, top);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setText(title);
    top->setGeometry(0, 0, root->width(), playbackTopBarHeight);

    failureView_ = new VideoFailureView(texts, picture_);
    // Tries again from where the timeline stands now, which need not be where the failed stream
    // began.
    failureView_->tryAgain = [this] { model_->requestStream(timeline_->value()); };

    statusLabel_ = makeLabel(systemFont(15), Qt::white, root);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setAlignment(Qt::AlignCenter);
    statusLabel_->hide();

    bottomBar = new PlaybackBarBackground(root);
    bottomBar->setObjectName("playbackBottomBar");
    const auto button = [&](PlaybackBarButton::Glyph glyph, const char* name) {
        auto* made = new PlaybackBarButton(glyph, bottomBar);
        made->setAccessibleName(text(texts, name));
        return made;
    };
    playButton = button(PlaybackBarButton::Glyph::play, "A11Y_PLAY");
    trimButton = button(PlaybackBarButton::Glyph::trim, "A11Y_TRIM");
    resetButton = button(PlaybackBarButton::Glyph::reset, "A11Y_TRIM_RESET");
    saveButton = button(PlaybackBarButton::Glyph::save, "Save to files");
    QObject::connect(playButton, &QAbstractButton::clicked, root, [this] { playTapped(); });
    QObject::connect(trimButton, &QAbstractButton::clicked, root, [this] { setTrimMode(!timeline_->isTrimMode()); });
    QObject::connect(resetButton, &QAbstractButton::clicked, root, [this] { resetTrim(); });
    QObject::connect(saveButton, &QAbstractButton::clicked, root, [this] { saveTapped(); });

    timeline_ = new PlaybackTimelineView(texts, period, zone, bottomBar);
    timeline_->onStart = [this] { scrubStarted(); };
    timeline_->onEnd = [this](double value) { scrubEnded(value); };
    // The flag passed in is ignored: updateButtons asks the timeline again, together with its trim
    // mode.
    timeline_->onSavingAvailable = [this](bool) { updateButtons(); };

    setUpMap();
    model_->setStateHandler([this](PlaybackState state) { stateChanged(state); });
    // The first position: the start of the first recording.
    model_->movePosition(0);
    // Read back from the model, since the position it settles on can differ from the 0 it was
    // given.
    timeline_->setValue(model_->position());
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), root);
    space->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(space, &QShortcut::activated, root, [this] { playTapped(); });
    auto* trimKey = new QShortcut(QKeySequence(Qt::Key_T), root);
    trimKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(trimKey, &QShortcut::activated, root, [this] { setTrimMode(!timeline_->isTrimMode()); });
    // The arrows move the position wherever the focus is in the player.
    for (const auto key : {Qt::Key_Left, Qt::Key_Right}) {
        auto* arrow = new QShortcut(QKeySequence(key), root);
        arrow->setContext(Qt::WidgetWithChildrenShortcut);
        // Hands the timeline a key press of its own, so its key handling does the moving.
        // sendEvent returns only after the event is handled, which is why the event can live on
        // the stack.
        QObject::connect(arrow, &QShortcut::activated, root, [this, key] {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(timeline_, &press);
        });
    }
    // The shortcuts above work only while the focus is in this view, so the root takes focus too,
    // for instance on a click beside the controls.
    root->setFocusPolicy(Qt::StrongFocus);
    closeOnEscape();
    onResize(*root, [this] { layout(); });
    updateButtons();
    layout();
}

// Runs on each resize and whenever the map asks for it through the callback given in setUpMap.
void FullScreenPlaybackViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    const int height = root->height();
    // A square window counts as portrait.
    landscape_ = width > height;
    const int barHeight = landscape_ ? landscapeBarHeight : portraitBarHeight;
    picture_->setGeometry(0, 0, width, height);
    if (auto* top = root->findChild<QWidget*>("playbackTopBar")) {
        top->setGeometry(0, 0, width, playbackTopBarHeight);
        closeButton->move(4, (playbackTopBarHeight - playbackButtonSide) / 2);
        // The same margin on both sides keeps the title centred in the window although only the
        // left side has a button; a very narrow window gives width 0, not a negative one.
        titleLabel_->setGeometry(playbackButtonSide + 8, 0, std::max(0, width - 2 * (playbackButtonSide + 8)),
                                 playbackTopBarHeight);
    }
    bottomBar->setGeometry(0, height - barHeight, width, barHeight);
    timeline_->setLandscape(landscape_);
    const int timelineHeight =
        landscape_ ? PlaybackTimelineView::landscapeHeight : PlaybackTimelineView::portraitHeight;
    timeline_->setGeometry(0, barHeight - timelineHeight, width, timelineHeight);
    // Centres the buttons in the strip above the timeline, at least 2 from the bar's top: a strip
    // 10 taller than a button gives 5, one only 2 taller would give 1 and gets 2.
    const int buttonsTop = std::max(2, (barHeight - timelineHeight - playbackButtonSide) / 2);
    // The map button, when there is one, takes the first place at 16, and play moves right by one
    // button and a gap of 8.
    playButton->move(map_ ? 16 + playbackButtonSide + 8 : 16, buttonsTop);
    if (map_)
        map_->layout({16, buttonsTop},
                     QRect(0, playbackTopBarHeight, width, height - barHeight - playbackTopBarHeight));
    // Laid out from the right edge inwards: trim, save, reset, with 8 between them. Save and reset
    // are hidden outside trim mode, so trim keeps its place when they come and go.
    trimButton->move(width - 16 - playbackButtonSide, buttonsTop);
    saveButton->move(width - 16 - 2 * playbackButtonSide - 8, buttonsTop);
    resetButton->move(width - 16 - 3 * playbackButtonSide - 16, buttonsTop);
    statusLabel_->setGeometry(0, (height - 40) / 2, width, 40);
}

// Derives the buttons from the model and the timeline and keeps no state of its own, so it can be
// called after any change. The checks cover calls made before the play button or the timeline
// exists.
void FullScreenPlaybackViewController::updateButtons()
{
    if (!playButton)
        return;
    const bool playing = model_->state() == PlaybackState::play;
    static_cast<PlaybackBarButton*>(playButton.data())->glyph =
        playing ? PlaybackBarButton::Glyph::pause : PlaybackBarButton::Glyph::play;
    playButton->setAccessibleName(text(*services_.texts, playing ? "A11Y_PAUSE" : "A11Y_PLAY"));
    // A period of zero length has nothing to play.
    playButton->setEnabled(model_->period().length() > 0);
    playButton->update();
    const bool trim = timeline_ && timeline_->isTrimMode();
    resetButton->setVisible(trim);
    saveButton->setVisible(trim);
    saveButton->setEnabled(trim && timeline_->isSavingAvailable());
}

// The one place where the model's states act on the player and the ticker; other methods mostly
// change the model and let this follow.
void FullScreenPlaybackViewController::stateChanged(PlaybackState state)
{
    const Localization& texts = *services_.texts;
    statusLabel_->setVisible(state == PlaybackState::loading);
    // The service gave no stream: the player says so until the next try.
    if (state == PlaybackState::pause && model_->streamFailed())
        failureView_->showFailure();
    else if (state == PlaybackState::loading || state == PlaybackState::play)
        failureView_->hide();
    if (state == PlaybackState::loading)
        statusLabel_->setText(text(texts, "LOADING_WAIT"));
    switch (state) {
    case PlaybackState::play: {
        const QUrl address(QString::fromStdString(model_->streamAddress()));
        // An address that does not parse never reaches the player; the model goes back to pause.
        if (!address.isValid()) {
            model_->pause();
            break;
        }
        // Must be taken before playing starts: the player's clock begins at 0 for each stream, and
        // tick adds this origin to it.
        streamOrigin_ = model_->position();
        player_->setSource(address);
        player_->play();
        ticker_.start();
        break;
    }
    case PlaybackState::pause:
        ticker_.stop();
        // Pausing only a playing player matters, because QMediaPlayer would take a stopped one
        // into its paused state.
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        break;
    case PlaybackState::stop:
        ticker_.stop();
        player_->stop();
        timeline_->setValue(model_->position());
        followPlayedMoment();
        break;
    // The old stream is held while the new one is awaited, and its last frame stays under the
    // waiting text. The timeline already moves to the model's position.
    case PlaybackState::loading:
        ticker_.stop();
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        timeline_->setValue(model_->position());
        followPlayedMoment();
        break;
    case PlaybackState::initial:
        break;
    }
    updateButtons();
}

void FullScreenPlaybackViewController::tick()
{
    if (model_->state() != PlaybackState::play || !player_)
        return;
    // Seconds from the period's start: a stream begun at 120 whose player stands at 3500 ms gives
    // 123.5.
    const double position = streamOrigin_ + player_->position() / 1000.0;
    model_->setPlayingPosition(position);
    timeline_->setValue(model_->position());
    followPlayedMoment();
    // The recording the stream plays ends here; the gap after it is not played.
    const auto& interval = model_->currentInterval();
    // A tick can land past the end, so the position is set back to it before the stop, whose
    // handler then shows it. With a period from 1000 and a recording ending at 1600, a played time
    // of 1600.2 becomes position 600.
    if (interval && model_->playedTime() >= interval->endTime) {
        model_->setPlayingPosition(interval->endTime - model_->period().startTime);
        model_->stop();
    }
}

// Playing never resumes the paused player: it asks for a new stream at the timeline's value, which
// also gives tick a fresh origin. A tap while loading pauses as well.
void FullScreenPlaybackViewController::playTapped()
{
    if (model_->state() == PlaybackState::play || model_->state() == PlaybackState::loading) {
        model_->pause();
        return;
    }
    model_->requestStream(timeline_->value());
}

// The model keeps its state during a scrub; stopping the ticker is what keeps tick from pulling
// the timeline back under the user's hand.
void FullScreenPlaybackViewController::scrubStarted()
{
    resumeAfterScrub_ = model_->state() == PlaybackState::play || model_->state() == PlaybackState::loading;
    if (resumeAfterScrub_) {
        ticker_.stop();
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
    }
}

// If it was playing or loading, a new stream is asked for at the new value, and the loading state
// updates the timeline and the map. Otherwise no state change is relied on, so both are updated
// here.
void FullScreenPlaybackViewController::scrubEnded(double value)
{
    if (resumeAfterScrub_) {
        resumeAfterScrub_ = false;
        model_->requestStream(value);
        return;
    }
    model_->movePosition(value);
    timeline_->setValue(model_->position());
    followPlayedMoment();
}

void FullScreenPlaybackViewController::setTrimMode(bool trim)
{
    timeline_->setTrimMode(trim);
    updateButtons();
}

void FullScreenPlaybackViewController::resetTrim()
{
    timeline_->setTrimMode(true);
    updateButtons();
}

// Checks the trim mode and the range itself and does not rely on the button being disabled.
// Playback is paused before the played time is read, so the save screen gets the moment at which
// it stopped.
void FullScreenPlaybackViewController::saveTapped()
{
    if (!timeline_->isTrimMode() || !timeline_->isSavingAvailable())
        return;
    if (model_->state() == PlaybackState::play || model_->state() == PlaybackState::loading)
        model_->pause();
    const auto clip = timeline_->trimRange().clip();
    auto screen = std::make_shared<ClipSaveViewController>(
        *services_.texts,
        std::make_shared<ClipSaveModel>(PlaybackDependencies{services_.client, services_.mainQueue}, model_->unitId(),
                                        model_->camera().id, clip, model_->playedTime()));
    if (services_.logEvent)
        screen->model()->reportSaved = [log = services_.logEvent](bool saved) {
            log("video_playback_save_file", "is_video_playback_file_saved", saved);
        };
    // A strong pointer in onSaved would make a cycle, as this controller holds the screen it
    // presents. If the player is gone by then, the banner is skipped. shared_from_this needs the
    // controller to be owned by a shared_ptr.
    std::weak_ptr<FullScreenPlaybackViewController> weak =
        std::static_pointer_cast<FullScreenPlaybackViewController>(shared_from_this());
    screen->onSaved = [weak] {
        if (auto self = weak.lock())
            showResultBanner(*self, text(*self->services_.texts, "FILES_ARE_BEING_SAVED_MESSAGE"),
                             ResultViewState::success, 80.0, 5.0);
    };
    present(std::move(screen), true);
}

// Without both the map services and a unit there is no map: map_ stays empty, which the other
// methods check for, and play keeps the first place in the bar.
void FullScreenPlaybackViewController::setUpMap()
{
    if (!services_.maps || !mapUnit_)
        return;
    const auto& period = model_->period();
    map_ = RecordedFloatingMap::make(
        {services_.maps, mapUnit_, services_.mapSources, services_.mainQueue}, period.startTime, period.endTime,
        *services_.texts, view(), bottomBar, playbackButtonSide, [this] { return model_->playedTime(); },
        [this] { layout(); });
    mapButton = map_->button();
}

void FullScreenPlaybackViewController::setMapVisible(bool visible)
{
    if (map_)
        map_->setMapVisible(visible);
}

// Called wherever the shown position changes, on ticks, scrubs, loading and stops, so that the map
// keeps to the same moment as the timeline.
void FullScreenPlaybackViewController::followPlayedMoment()
{
    if (map_)
        map_->follow();
}

void FullScreenPlaybackViewController::close()
{
    ticker_.stop();
    if (map_)
        map_->area()->setMapVisible(false);
    model_->pause();
    // The pause above only holds the stream; stopping ends its playback before the screen is
    // dismissed.
    if (player_)
        player_->stop();
    dismiss(false);
}

void FullScreenPlaybackViewController::cancelFromKeyboard()
{
    close();
}

void FullScreenPlaybackViewController::viewDidAppear()
{
    if (map_)
        map_->area()->appear();
    // The shortcuts need the focus inside the view. Focus already on a child is left alone; with
    // no focused widget at all the test is false too, and the timeline takes it.
    if (!view()->isAncestorOf(QApplication::focusWidget()))
        timeline_->setFocus(Qt::OtherFocusReason);
}

void FullScreenPlaybackViewController::viewWillDisappear()
{
    if (map_)
        map_->area()->disappear();
    // A hidden player plays nothing.
    ticker_.stop();
    // Only an active state is paused, so a stopped or untouched model keeps its state; the handler
    // then pauses the player.
    if (model_->state() == PlaybackState::play || model_->state() == PlaybackState::loading)
        model_->pause();
}

} // namespace fleet
