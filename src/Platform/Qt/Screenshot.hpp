#pragma once

#include <QString>

class QWidget;

namespace fleet {

// Draws the widget as it stands and saves it as a PNG; true when the file was written. A
// window is drawn with the menus and dialogs open over it.
bool saveScreenshot(QWidget& widget, const QString& file);

} // namespace fleet
