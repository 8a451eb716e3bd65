#pragma once

#include "Commons/ResultViewState.hpp"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace fleet {

class Localization;

class ViewController;

// Helpers every screen may use: the result banner at the top of a screen and the pop-up with
// one button over the whole window. Main queue only.

// The banner slides down from under the screen's HeaderView (or shows at once at the top of a
// screen without one), stays `duration` seconds and goes again; 0.5 s each way. onShown runs
// when it has arrived, completion after it was removed. A second banner lies over the first.
void showResultBanner(ViewController& screen, const QString& text, ResultViewState state, std::optional<qreal> height,
                      double duration, std::function<void()> onShown = {}, std::function<void()> completion = {});

// A PopUpWithButton ("GOT_IT") across the top of the window that holds the widget; one at a
// time: nothing happens while one is shown. The button removes it. Returns whether it showed.
bool showWindowPopUp(QWidget& anyWidgetOfTheWindow, const QString& message, const Localization& texts);

constexpr int resultBannerSlideMs = 500;

// A screen's root in the kit's palette over a background of its own colour.
void setScreenBackground(QWidget& root, const QColor& color);

} // namespace fleet
