/*
 * Plays one live camera across the whole window, under bars that hide on a timer and an optional
 * floating map. It can take over a running player from the caller, and close() hands the current
 * one back. playTapped starts and stops: a start asks the model for a stream, and the answer
 * builds a new player, while setState keeps the indicator, the failure view and the button in
 * step. Each call takes a new number in ask_, so only the latest request's answer counts. setMap
 * has to be called before viewDidLoad, where the map's widgets are made.
 */
#include "Video/Views/FullScreenLiveViewController.hpp"

#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/GradientView.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/Views/PlaybackBarButton.hpp"
#include "Video/Views/VideoFailureView.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include <utility>

namespace fleet {
namespace {

constexpr int barButtonSide = 40;
constexpr int backButtonSide = 48;

// The live bar's play and pause button: a triangle to play, two bars to pause.
class PlayPauseButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // Tells the picture and also the action: the click handler and the Space shortcut pass it to
    // playTapped, so true means that a press starts the stream. updatePlayButton sets it and asks
    // for the repaint.
    bool showsPlay = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 40 point button leaves a 20 by 20 picture after 10 is taken off each side. Each
        // pause bar is a third of that, about 6.7 wide, with an equal gap between them.
        const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        if (showsPlay) {
            QPainterPath triangle;
            triangle.moveTo(area.topLeft());
            triangle.lineTo(area.right(), area.center().y());
            triangle.lineTo(area.bottomLeft());
            triangle.closeSubpath();
            painter.fillPath(triangle, Qt::white);
        } else {
            const qreal bar = area.width() / 3;
            painter.fillRect(QRectF(area.left(), area.top(), bar, area.height()), Qt::white);
            painter.fillRect(QRectF(area.right() - bar, area.top(), bar, area.height()), Qt::white);
        }
        // The button paints all of itself, so the keyboard focus would be invisible unless it were
        // drawn here too.
        if (hasFocus()) {
            painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

// The bottom bar: "black_with_alpha_70", its top corners rounded.
class LiveBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF area(rect());
        // The shape reaches 12 below the widget, where painting is cut off, so its lower rounded
        // corners fall out of sight and the bar meets the window's edge squarely.
        path.addRoundedRect(area.adjusted(0, 0, 0, 12), 12, 12);
        painter.fillPath(path, namedQColor("black_with_alpha_70"));
    }
};

} // namespace

// The picture: a click shows or hides the bars (once it is sure it is no double click), a
// double click closes the player.
class FullScreenPicture final : public VideoFrameView {
public:
    FullScreenPicture(FullScreenLiveViewController& owner, QWidget* parent)
        : VideoFrameView(Scaling::fit, parent), owner_(owner)
    {
        click_.setSingleShot(true);
        // The wait is the platform's own double click time, so the bars react to a single click
        // with that much delay.
        click_.setInterval(QApplication::doubleClickInterval());
        QObject::connect(&click_, &QTimer::timeout, this, [this] { owner_.togglesBars(); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            click_.start();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        click_.stop();
        if (event->button() == Qt::LeftButton)
            owner_.close();
    }

private:
    FullScreenLiveViewController& owner_;
    QTimer click_;
};

// The player may be null; viewDidLoad then asks for a stream itself.
FullScreenLiveViewController::FullScreenLiveViewController(const Localization& texts,
                                                           std::shared_ptr<LiveCamerasModel> model,
                                                           std::shared_ptr<LiveCamera> camera, SharedMediaPlayer player)
    : texts_(texts), model_(std::move(model)), camera_(std::move(camera)), player_(std::move(player))
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(hideDelayMs);
    // The timer is a member, so this connection, which captures the controller, ends with it.
    QObject::connect(&hideTimer_, &QTimer::timeout, [this] { setBarsVisible(false); });
}

FullScreenLiveViewController::~FullScreenLiveViewController()
{
    hideTimer_.stop();
    // Released in the destructor's body, while the other members still exist, because the map's
    // callback refers back to this controller.
    mapArea_.reset();
}

// Only stores the values. viewDidLoad reads them once, so a later call adds no map.
void FullScreenLiveViewController::setMap(VideoMapServices maps, FleetUnit unit, bool initiallyVisible)
{
    maps_ = std::move(maps);
    unit_ = std::move(unit);
    mapInitiallyVisible_ = initiallyVisible;
}

void FullScreenLiveViewController::setMapVisible(bool visible)
{
    if (!mapArea_)
        return;
    mapArea_->setMapVisible(visible);
    layout();
    // The player is modal: the keyboard stays in it whatever the map's going took with it, also
    // when the focus moves on only once the map's widgets went.
    if (!visible) {
        keepFocus();
        // The zero delay runs this once control is back in the event loop. With view() as its
        // context, the call is dropped if the view goes first.
        QTimer::singleShot(0, view(), [this] { keepFocus(); });
    }
    // The name tells what the next press will do. It is read back from the map area, so it follows
    // what is really shown and not what was asked for.
    if (mapButton)
        mapButton->setAccessibleName(text(texts_, mapArea_->isMapShown() ? "A11Y_HIDE_MAP" : "A11Y_SHOW_MAP"));
}

void FullScreenLiveViewController::loadView()
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::black);
    root->setPalette(palette);
    setView(root);
}

void FullScreenLiveViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(text(camera_->name));
    // Made first, because later siblings stack above earlier ones and the bars and the map belong
    // over the picture.
    pictureView = new FullScreenPicture(*this, root);
    pictureView->setAccessibleName(text(camera_->name));

    topBar = new GradientView(root);
    titleLabel = makeLabel(systemFont(17), Qt::white, topBar);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setText(text(camera_->name));
    auto* back = new ImageButton(topBar);
    back->setImage(HeaderView::glyph(IconFontCode::arrowLeft, Qt::white));
    back->setAccessibleName(text(texts_, "A11Y_BACK"));
    back->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(back, &QAbstractButton::clicked, root, [this] { close(); });
    backButton = back;

    bottomBar = new LiveBar(root);
    auto* play = new PlayPauseButton(bottomBar);
    play->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(play, &QAbstractButton::clicked, root, [this, play] { playTapped(play->showsPlay); });
    playButton = play;
    // Both the services and the unit are needed. Without them mapArea_ and mapButton stay null,
    // which is why the other methods test them before use.
    if (maps_ && unit_) {
        mapArea_ = std::make_unique<FloatingMapArea>(maps_, unit_, root);
        mapArea_->closeRequested = [this] { setMapVisible(false); };
        mapButton = makeMapButton(bottomBar, root, barButtonSide, [this] { setMapVisible(!mapArea_->isMapShown()); });
    }

    activityIndicator = new ActivityIndicatorView(texts_, ActivityIndicatorView::Style::large, root);
    activityIndicator->setColor(Qt::white);
    activityIndicator->hide();
    // As a child of the picture, the failure view stays under the bars, so Back can still be
    // reached after a failure.
    failureView = new VideoFailureView(texts_, pictureView);
    failureView->tryAgain = [this] { playTapped(true); };

    auto* f = new QShortcut(QKeySequence(Qt::Key_F), root);
    // The shortcut works only while the focus is on the root or inside it, one more reason for
    // keepFocus().
    f->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f, &QShortcut::activated, root, [this] { close(); });
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), root);
    space->setContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut gets its key before the focused widget does, so Space plays or pauses even while
    // the Back button has the focus.
    QObject::connect(space, &QShortcut::activated, root,
                     [this] { playTapped(static_cast<PlayPauseButton*>(playButton.data())->showsPlay); });
    root->setFocusPolicy(Qt::StrongFocus);
    closeOnEscape();

    // Resizes lay the bars out again.
    onResize(*root, [this] { layout(); });

    if (player_) {
        // The tile's player goes on in this picture; a paused one plays at once.
        setPlayer(player_);
        // A player in error is started again even if it still reports that it is playing.
        if (player_->playbackState() != QMediaPlayer::PlayingState || player_->error() != QMediaPlayer::NoError)
            player_->play();
    } else {
        playTapped(true);
    }
    // The branch with a player given never goes through setState, so the button is matched to
    // state_ here.
    updatePlayButton();
    if (mapArea_)
        setMapVisible(mapInitiallyVisible_);
    layout();
    restartHideTimer();
}

void FullScreenLiveViewController::viewDidAppear()
{
    // The window minimised: the stream pauses, as the play button would.
    if (QWidget* window = view()->window(); window && window != view() && !watchingWindow_) {
        watchingWindow_ = true;
        // The window can outlive this controller, so the handler holds a weak pointer and does
        // nothing once that has expired.
        installEventHandler(*window, [weak = std::weak_ptr(std::static_pointer_cast<FullScreenLiveViewController>(
                                          shared_from_this()))](QEvent& event) {
            if (event.type() == QEvent::WindowStateChange)
                if (auto self = weak.lock())
                    self->windowStateChanged();
            return false;
        });
    }
    view()->setFocus(Qt::OtherFocusReason);
    if (mapArea_)
        mapArea_->appear();
}

// Takes the keyboard back only when it has left the view. While closing or hidden that would rob
// the screen that comes next.
void FullScreenLiveViewController::keepFocus()
{
    if (!closing_ && view()->isVisible() && !view()->isAncestorOf(QApplication::focusWidget()))
        view()->setFocus(Qt::OtherFocusReason);
}

void FullScreenLiveViewController::viewWillDisappear()
{
    if (mapArea_)
        mapArea_->disappear();
}

void FullScreenLiveViewController::playTapped(bool play)
{
    // A pause takes a new number as well, which makes a pending answer stale. If play took 5 and
    // the pause after it 6, the answer carrying 5 finds ask_ at 6 and returns, so the stream does
    // not start behind the user's back.
    const std::uint64_t ask = ++ask_;
    if (!play) {
        setState(State::pause);
        return;
    }
    // Set before the request, so that an answer given at once has the last word on the state.
    setState(State::loading);
    model_->requestStream(
        camera_, [weak = std::weak_ptr(std::static_pointer_cast<FullScreenLiveViewController>(shared_from_this())),
                  ask](bool ready) {
            auto self = weak.lock();
            if (!self || self->ask_ != ask || self->closing_)
                return;
            if (!ready) {
                self->showFailure();
                return;
            }
            // A live stream is never resumed in place: the new stream's player replaces the old.
            self->setPlayer(makeMediaPlayer(self->camera_->stream.address));
            // No player for the address counts as a failed stream.
            if (!self->player_) {
                self->showFailure();
                return;
            }
            self->player_->play();
            self->setState(State::play);
        });
}

// Brings the widgets in line with the state and pauses the player for loading and pause. It never
// starts one: for State::play the caller has already called play().
void FullScreenLiveViewController::setState(State state)
{
    state_ = state;
    // Pause leaves the failure view as it is; showFailure depends on that.
    if (state != State::pause)
        failureView->hide();
    if (state == State::loading) {
        activityIndicator->show();
        activityIndicator->startAnimating();
        // The old player is stopped while its replacement is asked for, so it does not run on
        // under the indicator.
        if (player_)
            player_->pause();
    } else {
        activityIndicator->stopAnimating();
        activityIndicator->hide();
        if (state == State::pause && player_)
            player_->pause();
    }
    updatePlayButton();
}

void FullScreenLiveViewController::setPlayer(SharedMediaPlayer player)
{
    // The old player is shared and may live on elsewhere; without this, its later errors would
    // still show a failure here.
    if (player_)
        QObject::disconnect(player_.get(), &QMediaPlayer::errorOccurred, view(), nullptr);
    player_ = std::move(player);
    pictureView->showFramesOf(player_.get());
    if (player_)
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, view(), [this] {
            if (!closing_)
                showFailure();
        });
}

void FullScreenLiveViewController::showFailure()
{
    // The pause stops the player and turns the button to play, so the button offers the same new
    // start as the failure view's own retry.
    setState(State::pause);
    failureView->showFailure();
}

void FullScreenLiveViewController::updatePlayButton()
{
    auto* button = static_cast<PlayPauseButton*>(playButton.data());
    // Loading shows the pause bars too. A press then calls playTapped(false), which drops the
    // pending request.
    button->showsPlay = state_ == State::pause;
    button->setAccessibleName(button->showsPlay ? text(texts_, "A11Y_VIDEO_PLAY") : text(texts_, "A11Y_VIDEO_PAUSE"));
    button->update();
}

// Bars brought up by a click get a full new delay. When they are hidden by hand, the pending hide
// is stopped as it has nothing left to do.
void FullScreenLiveViewController::togglesBars()
{
    setBarsVisible(!barsVisible_);
    if (barsVisible_)
        restartHideTimer();
    else
        hideTimer_.stop();
}

void FullScreenLiveViewController::setBarsVisible(bool visible)
{
    barsVisible_ = visible;
    topBar->setVisible(visible);
    bottomBar->setVisible(visible);
    // The map's frame depends on barsVisible_, so it has to be worked out again each time.
    layout();
}

void FullScreenLiveViewController::restartHideTimer()
{
    // A pending hide is replaced, so the bars stay 3 s after they last showed.
    hideTimer_.start();
}

void FullScreenLiveViewController::layout()
{
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    pictureView->setGeometry(0, 0, w, h);
    topBar->setGeometry(0, 0, w, topBarHeight);
    backButton->setGeometry(4, topBarHeight - backButtonSide, backButtonSide, backButtonSide);
    // The title keeps the same 52 free on both sides, although only the left has a button, so it
    // is centred in the window. At a width of 800 it is 696 wide and its middle lies at 400.
    titleLabel->setGeometry(backButtonSide + 4, topBarHeight - 12 - 24, std::max(0, w - 2 * (backButtonSide + 4)), 24);
    bottomBar->setGeometry(0, h - bottomBarHeight, w, bottomBarHeight);
    playButton->setGeometry((w - barButtonSide) / 2, 8, barButtonSide, barButtonSide);
    if (mapButton)
        mapButton->setGeometry(8, 8, barButtonSide, barButtonSide);
    if (mapArea_) {
        // Between the bars, or with them hidden from below the window's top to 8 above its bottom.
        const int top = barsVisible_ ? topBarHeight : 20;
        const int bottom = barsVisible_ ? h - bottomBarHeight : h - 8;
        // In a window 800 by 600 with the bars hidden, the map gets x 8, y 20, width 784 and
        // height 592 - 20 = 572. Very small windows would give negative sizes, which are held at
        // zero.
        mapArea_->setFrame(QRect(8, top, std::max(0, w - 16), std::max(0, bottom - top)));
        mapArea_->area()->raise();
    }
    const QSize indicator = activityIndicator->sizeHint();
    activityIndicator->setGeometry((w - indicator.width()) / 2, (h - indicator.height()) / 2, indicator.width(),
                                   indicator.height());
    // The order of the raise() calls is the stacking order: the map over the picture, the bars
    // over the map, the indicator over all of them.
    topBar->raise();
    bottomBar->raise();
    activityIndicator->raise();
}

void FullScreenLiveViewController::windowStateChanged()
{
    // A stream still loading is stopped too. Restoring the window starts nothing: the user has to
    // press play.
    if (QWidget* window = view()->window(); window && window->isMinimized() && state_ != State::pause)
        playTapped(false);
}

void FullScreenLiveViewController::close()
{
    if (closing_)
        return;
    // Set first, because the stream's answer, the error handler and keepFocus() all test it and
    // stand back from here on.
    closing_ = true;
    hideTimer_.stop();
    // Goes straight to the map area; the controller's own setMapVisible would also lay out the
    // view and pull the focus back into it.
    if (mapArea_)
        mapArea_->setMapVisible(false);
    // The picture and the error handler let go of the player before it is handed back, since it
    // may go on playing elsewhere.
    pictureView->showFramesOf(nullptr);
    if (player_)
        QObject::disconnect(player_.get(), &QMediaPlayer::errorOccurred, view(), nullptr);
    SharedMediaPlayer player = std::exchange(player_, nullptr);
    auto handBack = std::move(closed);
    // Dismissing may drop the last other reference to this controller; this one keeps it alive to
    // the end of the method.
    auto self = shared_from_this();
    if (auto presenting = presentingViewController())
        presenting->dismiss(false);
    // The caller hears of the close after the dismissal, and also when there is no player to
    // return: the argument is then null.
    if (handBack)
        handBack(std::move(player));
}

} // namespace fleet
