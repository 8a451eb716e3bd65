#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSize>

class QWidget;

namespace fleet {

class ViewController;

// The text font at a size in points of the layout (device-independent pixels).
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

// Keeps the widget covering its parent's whole area as the parent is resized.
void fillParent(QWidget* widget);

// A drop shadow around the widget; the widget's own drawing is not clipped by it.
void addShadow(QWidget& widget, const QColor& color, QPointF offset, qreal opacity, qreal radius);
void removeShadow(QWidget& widget);

// The widget drawn into an image at the given scale (device pixels per point).
QImage snapshotImage(QWidget& widget, qreal scale);

// Every direct child button with an icon gets that icon drawn in the colour; nested children
// are left alone.
void tintButtonImages(QWidget& widget, const QColor& color);

// The screen whose view holds the widget; none when it is in no screen.
ViewController* parentViewController(const QWidget* widget);

// The window that has the keyboard focus; none before the first window is shown.
QWidget* keyWindow();

// The top inset of the screen's content: the status-bar area of a phone. Desktop windows have
// none, so the rule's fallback of 20 points holds.
qreal topInset();

// The "screen": the app's window, which is what a phone's screen is to its screens. Its size
// is the key window's, or the default window size before one is shown.
QSize mainScreenSize();

// Sizes of the screen, read once. A desktop is no phone, so every phone test is false.
struct ScreenMetrics {
    static qreal width();
    static qreal height();
    static qreal maxLength();
    static constexpr bool isPhoneShorterThan568 = false;
    static constexpr bool isPhone568 = false;
    static constexpr bool isSmallPhone = false;
    static constexpr bool isPhone667 = false;
    static constexpr bool isPhone736 = false;
    static constexpr bool isPhone812 = false;
};

} // namespace fleet
