/*
 * Draws the recorded period as a strip and turns mouse, wheel and arrow keys into a position on
 * it. The position, value_, is in seconds from the start of the period, and range_ follows it in
 * unix time. The owner moves it with setValue, the user's input with moveTo; while drag_ or
 * scrubbing_ is set the user has it and setValue is ignored. onStart tells of the beginning of a
 * move and onEnd of the position it ended at. In trim mode the strip slides under a fixed centre
 * line and two handles set the clip, while updateSaving reports whether it can be saved.
 */
#include "Video/Views/PlaybackTimelineView.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace fleet {

namespace {

constexpr int timelineSideInset = 16;
constexpr int timelineLabelHeight = 16;
constexpr int timelineLabelWidth = 70;
constexpr int timelineBottomInset = 4;
constexpr int trimHandleWidth = 16;
constexpr int trimBorder = 4;
constexpr double trimWindowSeconds = 60; // seconds across the strip in trim mode
constexpr double timelineDragThreshold = 3;
constexpr int timelineScrubPauseMs = 400;

} // namespace

PlaybackTimelineView::PlaybackTimelineView(const Localization& texts, PlaybackPeriod period, ServerZone zone,
                                           QWidget* parent)
    : QWidget(parent), texts_(texts), period_(std::move(period)), zone_(std::move(zone)),
      stretches_(timelineStretches(period_)),
      formatter_(std::make_unique<DateFormatter>("HH:mm:ss", texts.languageCode())),
      range_(period_.startTime, period_.endTime, period_.startTime)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text(texts_, "A11Y_PLAYBACK_TIMELINE"));
    setMouseTracking(false);
    // A period of no length has nothing to scrub.
    setEnabled(period_.length() > 0);
    scrubEnd_.setSingleShot(true);
    scrubEnd_.setInterval(timelineScrubPauseMs);
    connect(&scrubEnd_, &QTimer::timeout, this, [this] {
        // Cleared first: updateSaving reads the flag, and a setValue made from onEnd would
        // otherwise be refused.
        scrubbing_ = false;
        updateSaving();
        if (onEnd)
            onEnd(value_);
    });
}

PlaybackTimelineView::~PlaybackTimelineView() = default;

QSize PlaybackTimelineView::sizeHint() const
{
    return {320, landscape_ ? landscapeHeight : portraitHeight};
}

// The strip is laid out up from the bottom, above the time labels: its lower edge is at height - 4
// - 16 - 10. With a height of 100 in portrait it runs from 10 to 70. Painting and hit testing both
// use this rectangle, so they agree.
QRectF PlaybackTimelineView::stripRect() const
{
    const double stripHeight = landscape_ ? 24 : 60;
    const double bottom = height() - timelineBottomInset - timelineLabelHeight - 10;
    return {double(timelineSideInset), bottom - stripHeight, std::max(0.0, double(width() - 2 * timelineSideInset)),
            stripHeight};
}

// In trim mode the current value sits at the centre and the strip spans 60 seconds: on a strip 600
// wide a moment 5 seconds later is 50 to the right. Otherwise the whole period spans the strip.
// The result may lie outside the strip in trim mode, so painting clips it.
double PlaybackTimelineView::xOfValue(double value) const
{
    const QRectF strip = stripRect();
    if (trim_)
        return strip.center().x() + (value - value_) * strip.width() / trimWindowSeconds;
    const double length = period_.length();
    return strip.left() + (length > 0 ? value / length * strip.width() : 0);
}

// The inverse of xOfValue outside trim mode only; a strip drag in trim mode does its own sum. In a
// widget 632 wide with a period of 3600 seconds, x = 316 gives 300 / 600 * 3600 = 1800. Points
// past either end give that end.
double PlaybackTimelineView::valueOfX(double x) const
{
    const QRectF strip = stripRect();
    const double length = period_.length();
    if (length <= 0 || strip.width() <= 0)
        return 0;
    return std::clamp((x - strip.left()) / strip.width() * length, 0.0, length);
}

// How far a handle can travel on its side of the centre: half the width once both handles and the
// 2-wide centre line are taken off. For a width of 362 that is (362 - 32 - 2) / 2 = 164. At least
// 1, because the handle drags divide by it.
double PlaybackTimelineView::halfTrack() const
{
    return std::max(1.0, (width() - 2.0 * trimHandleWidth - 2) / 2);
}

// At offset 0 the handle's inner edge touches the centre line, and at TrimRange::maxSeconds its
// outer edge touches the widget's left edge. With a width of 362 the centre goes from 172 to 8.
// The end handle mirrors this, from 190 to 354.
double PlaybackTimelineView::startHandleCenter() const
{
    return (width() - 2) / 2.0 - halfTrack() * range_.startOffset() / TrimRange::maxSeconds - trimHandleWidth / 2.0;
}

double PlaybackTimelineView::endHandleCenter() const
{
    return (width() + 2) / 2.0 + halfTrack() * range_.endOffset() / TrimRange::maxSeconds + trimHandleWidth / 2.0;
}

void PlaybackTimelineView::setValue(double value)
{
    // The user's drag holds the position until it ends.
    if (drag_ != Drag::none || scrubbing_)
        return;
    value_ = std::clamp(value, 0.0, period_.length());
    range_.updateCurrentTime(period_.startTime + value_);
    updateSaving();
    update();
}

// The same step as setValue without the refusal, for use by the user's own input, which runs while
// drag_ or scrubbing_ is set. value_ and range_ have to change together, or the clip's times would
// belong to another position.
void PlaybackTimelineView::moveTo(double value)
{
    value_ = std::clamp(value, 0.0, period_.length());
    range_.updateCurrentTime(period_.startTime + value_);
    updateSaving();
    update();
}

// The range gets the current position before it is reset, and this happens on leaving trim mode as
// well as on entering it.
void PlaybackTimelineView::setTrimMode(bool trim)
{
    trim_ = trim;
    range_.updateCurrentTime(period_.startTime + value_);
    range_.reset();
    updateSaving();
    update();
}

void PlaybackTimelineView::setLandscape(bool landscape)
{
    landscape_ = landscape;
    setFixedHeight(landscape ? landscapeHeight : portraitHeight);
    update();
}

// Must be called after each change of the mode, position, range, drag or scrubbing, since nothing
// else recomputes the answer. Saving is off while the position is moving, but stays possible while
// a handle is dragged. Offsets are rounded to whole seconds, 4.6 counting as 5, and the callback
// runs only when the answer changes.
void PlaybackTimelineView::updateSaving()
{
    const bool available =
        trim_ && drag_ != Drag::strip && !scrubbing_ &&
        fleet::isSavingAvailable(stretches_, value_, std::round(range_.startOffset()), std::round(range_.endOffset()));
    if (available == savingAvailable_)
        return;
    savingAvailable_ = available;
    if (onSavingAvailable)
        onSavingAvailable(available);
}

QString PlaybackTimelineView::timeText(double unixTime) const
{
    return QString::fromStdString(formatter_->string(zone_.local(unixTime)));
}

void PlaybackTimelineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = stripRect();
    const QColor stretchColor = namedQColor("white_with_alpha_32");
    painter.setClipRect(QRectF(0, 0, width(), height()));

    // The recorded stretches: in trim mode only those in the visible minute are looked at.
    painter.save();
    // Stretches may reach past the strip, so they are clipped to it. The restore below lifts this
    // clip, since the thumb, the centre line and the labels extend beyond the strip.
    painter.setClipRect(strip);
    painter.fillRect(QRectF(strip.left(), strip.top(), strip.width(), 1), stretchColor);
    painter.fillRect(QRectF(strip.left(), strip.bottom() - trimBorder, strip.width(), trimBorder), stretchColor);
    auto first = stretches_.begin();
    auto last = stretches_.end();
    if (trim_) {
        const double from = value_ - trimWindowSeconds / 2 - 1;
        const double to = value_ + trimWindowSeconds / 2 + 1;
        // Both binary searches rely on the stretches being in time order without overlap. The
        // window is half a minute each way plus a second to spare: at value 100 it is 69 to 131,
        // so a stretch from 60 to 70 is drawn and one starting at 132 is not.
        first = std::lower_bound(stretches_.begin(), stretches_.end(), from,
                                 [](const TimelineStretch& s, double t) { return s.end < t; });
        last = std::upper_bound(first, stretches_.end(), to,
                                [](double t, const TimelineStretch& s) { return t < s.start; });
    }
    for (auto stretch = first; stretch != last; ++stretch) {
        const double left = xOfValue(stretch->start);
        const double right = xOfValue(stretch->end);
        // At least 1 wide, so that a short recording in a long period can still be seen.
        painter.fillRect(QRectF(left, strip.top(), std::max(1.0, right - left), strip.height()), stretchColor);
    }
    painter.restore();

    // The position: the thumb line, the centre line in trim mode.
    const double x = trim_ ? strip.center().x() : xOfValue(value_);
    const double lineTop = trim_ ? strip.top() - 4 : strip.top();
    painter.fillRect(QRectF(x - 1, lineTop, 2, strip.bottom() - lineTop + (trim_ ? 4 : 0)), Qt::white);
    if (!trim_) {
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(x, strip.bottom() + 2), 6, 6);
    }

    if (trim_) {
        const QColor amber = namedQColor("amber_1");
        const double startLeft = startHandleCenter() - trimHandleWidth / 2.0;
        const double endLeft = endHandleCenter() - trimHandleWidth / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(amber);
        painter.drawRoundedRect(QRectF(startLeft, strip.top(), trimHandleWidth, strip.height()), 4, 4);
        painter.drawRoundedRect(QRectF(endLeft, strip.top(), trimHandleWidth, strip.height()), 4, 4);
        const double borderLeft = startHandleCenter();
        const double borderWidth = endHandleCenter() - borderLeft;
        painter.fillRect(QRectF(borderLeft, strip.top(), borderWidth, trimBorder), amber);
        painter.fillRect(QRectF(borderLeft, strip.bottom() - trimBorder, borderWidth, trimBorder), amber);
        painter.setBrush(namedQColor("dark_gray_5"));
        const double grip = std::max(0.0, strip.height() - 2 * std::min(16.0, strip.height() / 4));
        for (double left : {startLeft, endLeft})
            painter.drawRoundedRect(QRectF(left + (trimHandleWidth - 2) / 2.0, strip.center().y() - grip / 2, 2, grip),
                                    1, 1);
        if (labelShown_) {
            // The label names the end being dragged: the clip's start for the start handle,
            // otherwise its end.
            const bool start = drag_ == Drag::startHandle;
            const double center = start ? startHandleCenter() : endHandleCenter();
            const auto clip = range_.clip();
            // Above the strip where the bar leaves room, else over the time labels under it.
            const double above = strip.top() - 22;
            QRectF label(center - 31, above >= 0 ? above : height() - timelineBottomInset - 20, 62, 20);
            label.moveLeft(std::clamp(label.left(), 4.0, width() - 66.0));
            painter.setBrush(amber);
            painter.drawRoundedRect(label, 2, 2);
            painter.setPen(namedQColor("dark_gray_5"));
            painter.setFont(systemFont(12));
            painter.drawText(label, Qt::AlignCenter, timeText(start ? clip.startTime : clip.endTime));
        }
    }

    // The current time over the line.
    painter.setFont(systemFont(12));
    QRectF current(x - 35, strip.center().y() - 10, 70, 20);
    // Keeps the 70-wide box 4 away from both sides. At the very start of the period, with x = 16,
    // its left edge would be at -19 and becomes 4, so the box no longer centres on the line.
    current.moveLeft(std::clamp(current.left(), 4.0, width() - 74.0));
    if (!trim_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedQColor("dark_gray_5"));
        painter.drawRoundedRect(current, 4, 4);
        painter.setPen(Qt::white);
        painter.drawText(current, Qt::AlignCenter, timeText(period_.startTime + std::round(value_)));
    }

    // The ends of the timeline and, in trim mode, the clip's length between them.
    painter.setFont(systemFont(14));
    painter.setPen(namedQColor("white_with_alpha_70"));
    const double labelTop = height() - timelineBottomInset - timelineLabelHeight;
    const QRectF startLabel(timelineSideInset, labelTop, timelineLabelWidth, timelineLabelHeight);
    const QRectF endLabel(width() - timelineSideInset - timelineLabelWidth, labelTop, timelineLabelWidth,
                          timelineLabelHeight);
    painter.drawText(startLabel, Qt::AlignLeft | Qt::AlignVCenter, timeText(timelineStartTime(period_, trim_, value_)));
    painter.drawText(endLabel, Qt::AlignRight | Qt::AlignVCenter, timeText(timelineEndTime(period_, trim_, value_)));
    if (trim_) {
        painter.setPen(Qt::white);
        painter.drawText(
            QRectF(startLabel.right() + 8, labelTop, endLabel.left() - startLabel.right() - 16, timelineLabelHeight),
            Qt::AlignCenter, text(texts_, "DURATION") + " " + QString::number(range_.duration()) + text(texts_, "SEC"));
    }
    if (hasFocus()) {
        painter.setPen(QPen(baseColor(*this), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(strip.adjusted(-2, -2, 2, 2));
    }
}

// Only notes what was grabbed and where; nothing moves and no callback runs until the pointer has
// travelled. In trim mode a press off the handles takes the strip, at any height; outside it a
// press anywhere in the widget takes the thumb.
void PlaybackTimelineView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || period_.length() <= 0)
        return QWidget::mousePressEvent(event);
    const QPointF point = event->position();
    pressX_ = point.x();
    pressValue_ = value_;
    moved_ = false;
    const QRectF strip = stripRect();
    if (trim_) {
        // Each handle claims twice its width, outward from it.
        const double startLeft = startHandleCenter() - trimHandleWidth / 2.0;
        const double endLeft = endHandleCenter() - trimHandleWidth / 2.0;
        const bool inHeight = point.y() >= strip.top() - 4 && point.y() <= strip.bottom() + 4;
        if (inHeight && point.x() >= startLeft - trimHandleWidth && point.x() <= startLeft + trimHandleWidth) {
            drag_ = Drag::startHandle;
            pressOffset_ = startHandleCenter();
        } else if (inHeight && point.x() >= endLeft && point.x() <= endLeft + 2 * trimHandleWidth) {
            drag_ = Drag::endHandle;
            pressOffset_ = endHandleCenter();
        } else {
            drag_ = Drag::strip;
        }
    } else {
        drag_ = Drag::thumb;
    }
    event->accept();
}

void PlaybackTimelineView::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::none)
        return QWidget::mouseMoveEvent(event);
    const double x = event->position().x();
    // Movement under 3 is still a click. Once past that, small steps count too, even back near the
    // press point.
    if (!moved_ && std::abs(x - pressX_) < timelineDragThreshold)
        return;
    const bool first = !moved_;
    moved_ = true;
    const QRectF strip = stripRect();
    switch (drag_) {
    case Drag::thumb:
        // Only the first step of a drag reports the start, so a press without movement never does.
        if (first && onStart)
            onStart();
        moveTo(valueOfX(x));
        break;
    case Drag::strip:
        if (first && onStart)
            onStart();
        // Worked out from the press, not from the previous step, so nothing adds up over a long
        // drag. The strip follows the pointer: 100 to the right on a strip 600 wide goes 10
        // seconds back.
        moveTo(pressValue_ - (x - pressX_) * trimWindowSeconds / std::max(1.0, strip.width()));
        break;
    case Drag::startHandle: {
        const double center = pressOffset_ + (x - pressX_);
        // The formula of startHandleCenter solved for the offset. With a width of 362, a handle
        // pulled from 172 to 90 gives (180 - 98) / 164, half of TrimRange::maxSeconds.
        const double offset =
            TrimRange::maxSeconds * ((width() - 2) / 2.0 - (center + trimHandleWidth / 2.0)) / halfTrack();
        // A refused step leaves the handle where the last accepted one put it.
        if (range_.moveStart(offset))
            labelShown_ = true;
        updateSaving();
        update();
        break;
    }
    case Drag::endHandle: {
        const double center = pressOffset_ + (x - pressX_);
        const double offset =
            TrimRange::maxSeconds * ((center - trimHandleWidth / 2.0) - (width() + 2) / 2.0) / halfTrack();
        if (range_.moveEnd(offset))
            labelShown_ = true;
        updateSaving();
        update();
        break;
    }
    case Drag::none:
        break;
    }
    event->accept();
}

void PlaybackTimelineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_ == Drag::none || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const Drag drag = drag_;
    if (!moved_ && drag == Drag::thumb) {
        // A click jumps there, to the whole second, and reports only the end.
        drag_ = Drag::none;
        moveTo(std::round(valueOfX(event->position().x())));
        if (onEnd)
            onEnd(value_);
        return;
    }
    endDrag(false);
    event->accept();
}

// Ends a drag of any kind. The fields are copied and cleared first, because updateSaving and
// setValue look at drag_. A cancelled move of the position returns to where it was at the press
// and still reports onEnd, which closes the onStart sent before. Handle drags call neither of the
// two.
void PlaybackTimelineView::endDrag(bool cancelled)
{
    const Drag drag = drag_;
    const bool moved = moved_;
    drag_ = Drag::none;
    moved_ = false;
    // The label goes with the drag, however it ended.
    labelShown_ = false;
    updateSaving();
    update();
    if ((drag == Drag::thumb || drag == Drag::strip) && moved && onEnd) {
        if (cancelled)
            moveTo(pressValue_);
        onEnd(value_);
    }
}

void PlaybackTimelineView::focusOutEvent(QFocusEvent* event)
{
    // With the focus gone the release may never arrive here, and a drag left open would keep
    // setValue shut out.
    if (drag_ != Drag::none)
        endDrag(true);
    QWidget::focusOutEvent(event);
}

// Joins a run of wheel or key steps into one move: the first step reports onStart, each step
// restarts the timer, and onEnd comes 400 ms after the last. Ignored during a drag, which already
// holds the position.
void PlaybackTimelineView::scrubBy(double seconds)
{
    if (period_.length() <= 0 || drag_ != Drag::none)
        return;
    if (!scrubbing_) {
        scrubbing_ = true;
        if (onStart)
            onStart();
    }
    moveTo(value_ + seconds);
    scrubEnd_.start();
}

void PlaybackTimelineView::wheelEvent(QWheelEvent* event)
{
    // The vertical turn wins and the horizontal one counts only without it. Whatever its size, one
    // event is one keyStep; turning up goes back in time. Away from the strip, with 8 to spare
    // above and below, the event goes to the base class.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0 || !stripRect().adjusted(0, -8, 0, 8).contains(event->position()))
        return QWidget::wheelEvent(event);
    scrubBy(delta > 0 ? -keyStep : keyStep);
    event->accept();
}

void PlaybackTimelineView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        scrubBy(event->key() == Qt::Key_Left ? -keyStep : keyStep);
        event->accept();
        return;
    }
    // Escape is taken only to cancel a drag; at other times it goes on to the base class, so that
    // a parent widget can act on it.
    if (event->key() == Qt::Key_Escape && drag_ != Drag::none) {
        endDrag(true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace fleet
