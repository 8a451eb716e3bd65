#pragma once

#include "Commons/ResultViewState.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/ViewHelpers.hpp"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace fleet {

class Localization;

class ViewController;

// Helpers every screen may use: the result banner at the top of a screen (ResultBanner.hpp) and
// the pop-up with one button over the whole window. Main queue only.

// A PopUpWithButton ("GOT_IT") across the top of the window that holds the widget; one at a
// time: nothing happens while one is shown. The button removes it. Returns whether it showed.
bool showWindowPopUp(QWidget& anyWidgetOfTheWindow, const QString& message, const Localization& texts);

} // namespace fleet
