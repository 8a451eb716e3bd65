#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <functional>
#include <memory>

class QEvent;
class QLabel;
class QObject;
class QVariantAnimation;
class QWidget;

namespace fleet {

class ViewController;

// The text font at a size in points of the layout (device-independent pixels).
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

// The colour of a label's (or other widget's) text.
void setTextColor(QWidget& widget, const QColor& color);
// The colour with its alpha multiplied by the fraction.
QColor withAlpha(QColor color, qreal fraction);
// A title on the left of the area and a detail on its right: the detail at its own width
// (at most half the area), the title in the rest, 8 points apart.
void layoutTitleAndDetail(QLabel& title, QLabel& detail, const QRect& area);

// A label in the font and text colour.
QLabel* makeLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);

// Runs the handler for each event of the object before the object sees it; a true result
// takes the event away from it. The handler lives as long as the object.
void installEventHandler(QObject& object, std::function<bool(QEvent&)> handler);
// Runs the callback whenever the widget is resized or shown.
void onResize(QWidget& widget, std::function<void()> callback);
// Tells each time the widget comes on screen (true) or leaves it (false): its own show or
// hide, its page's, its window's.
void onShownOrHidden(QWidget& widget, std::function<void(bool shown)> changed);

// Keeps the widget covering its parent's whole area as the parent is resized.
void fillParent(QWidget* widget);

// A screen's root in the kit's palette over a background of its own colour.
void setScreenBackground(QWidget& root, const QColor& color);

// A drop shadow around the widget; the widget's own drawing is not clipped by it. A widget that
// fills itself opaque keeps its shadow's image between paints (the widget is drawn afresh).
void addShadow(QWidget& widget, const QColor& color, QPointF offset, qreal opacity, qreal radius);
void removeShadow(QWidget& widget);

// A phone view's alpha: the widget and its children drawn with that opacity. The widget
// carries one graphics effect at a time, so an alpha below 1 takes the place of a shadow;
// an alpha of 1 removes the effect again.
void setAlpha(QWidget& widget, qreal alpha);
qreal alpha(const QWidget& widget);
// An animation of the widget's alpha from its current value to `to`, owned by `owner` (the
// widget itself when none is given); the caller starts it. An animation whose slots hold a
// screen strongly must not be owned by that screen's own view, or the view's deletion would
// delete the screen from inside itself.
QVariantAnimation* alphaAnimation(QWidget& widget, qreal to, int durationMs, QObject* owner = nullptr);

// An animation from 0 to 1 over the duration along the easing curve, owned by `owner`, that
// calls `step` with each value (the last one 1); the caller starts it. The same rule of
// ownership as for alphaAnimation holds.
QVariantAnimation* progressAnimation(QObject& owner, int durationMs, QEasingCurve easing,
                                     std::function<void(qreal progress)> step);

// A click in the view outside the text input that has the keyboard focus takes the focus
// away (the keyboard goes away); the click still reaches the control under it.
void addDismissKeyboardTapGesture(QWidget& view);

// A handle that lets a widget be held weakly where delegates are held by std::weak_ptr (a
// table's data source, a row's owner): it owns nothing, and the weak references expire when
// the widget lets the handle go, which it does as it is destroyed.
template <class T>
std::shared_ptr<T> nonOwningHandle(T* object)
{
    return std::shared_ptr<T>(object, [](T*) {});
}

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

} // namespace fleet
