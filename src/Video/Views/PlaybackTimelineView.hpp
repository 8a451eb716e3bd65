#pragma once

#include "Video/PlaybackRequest.hpp"
#include "Video/PlaybackTimeline.hpp"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

class DateFormatter;
class Localization;

// The timeline under the full-screen playback, painted. In play mode the strip spans the whole
// period, the recorded stretches on it and a thumb line at the position; in trim mode it shows
// one minute round a fixed centre line and the trim range's two handles over it, with the clip's
// length. Times read "HH:mm:ss" in the user's zone.
//
// The user scrubs with the mouse (a drag of the thumb or, in trim mode, of the strip; a click
// in play mode jumps, reported with the whole second), the wheel over the strip and the arrow
// keys; each scrub reports `onStart` then `onEnd` with the new position, as a drag does (a click
// reports only `onEnd`). The handles are dragged with the mouse. A period of no length shows
// a disabled timeline. Main queue only.
class PlaybackTimelineView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int portraitHeight = 90;
    static constexpr int landscapeHeight = 54;
    // How far an arrow key and a wheel step move the position, seconds.
    static constexpr double keyStep = 5;

    PlaybackTimelineView(const Localization& texts, PlaybackPeriod period, ServerZone zone, QWidget* parent = nullptr);
    ~PlaybackTimelineView() override;

    double value() const { return value_; }
    // The player's position; the trim range follows it.
    void setValue(double value);
    bool isTrimMode() const { return trim_; }
    // Entering trim mode resets the range to its widest.
    void setTrimMode(bool trim);
    void setLandscape(bool landscape);
    const TrimRange& trimRange() const { return range_; }
    // Whether the trim range holds a clip worth saving (more than a second recorded, no drag).
    bool isSavingAvailable() const { return savingAvailable_; }
    bool isDragging() const { return drag_ != Drag::none; }
    // Whether a handle's time label shows (while that handle is dragged).
    bool isHandleLabelShown() const { return labelShown_; }
    const std::vector<TimelineStretch>& stretches() const { return stretches_; }

    // Geometry, for the mouse and for tests: the strip, the x of a position, and in trim mode
    // the centres of the two handles.
    QRectF stripRect() const;
    double xOfValue(double value) const;
    double startHandleCenter() const;
    double endHandleCenter() const;

    std::function<void()> onStart;
    std::function<void(double value)> onEnd;
    std::function<void(bool available)> onSavingAvailable;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Drag {
        none,
        thumb,
        strip,
        startHandle,
        endHandle
    };
    double valueOfX(double x) const;
    double halfTrack() const;
    void moveTo(double value);
    void scrubBy(double seconds);
    void endDrag(bool cancelled);
    void updateSaving();
    QString timeText(double unixTime) const;

    const Localization& texts_;
    const PlaybackPeriod period_;
    const ServerZone zone_;
    const std::vector<TimelineStretch> stretches_;
    std::unique_ptr<DateFormatter> formatter_;
    TrimRange range_;
    double value_ = 0;
    bool trim_ = false;
    bool landscape_ = false;
    bool savingAvailable_ = false;
    bool labelShown_ = false;
    Drag drag_ = Drag::none;
    bool moved_ = false;
    double pressX_ = 0;
    double pressValue_ = 0;
    double pressOffset_ = 0;
    // A scrub by wheel or keys reports its end once the steps pause.
    QTimer scrubEnd_;
    bool scrubbing_ = false;
};

} // namespace fleet
