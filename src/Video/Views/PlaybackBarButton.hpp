#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace fleet {

constexpr int playbackButtonSide = 40;

// A white glyph button of the recorded-video players' bars, drawn so it is sharp at every scale.
class PlaybackBarButton final : public QAbstractButton {
public:
    enum class Glyph {
        play,
        pause,
        trim,
        reset,
        save,
        close
    };
    PlaybackBarButton(Glyph glyph, QWidget* parent);
    Glyph glyph;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The players' bars' background, dark and see-through over the picture.
class PlaybackBarBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The map button of a player's bar (`side` points square) and the M key anywhere in the
// player's `screen`; both run `toggle`.
QAbstractButton* makeMapButton(QWidget* bar, QWidget* screen, int side, std::function<void()> toggle);

} // namespace fleet
