#pragma once

#include <QString>

class QWidget;

namespace fleet {

// Draws the widget as it stands and saves it as a PNG; true when the file was written.
bool saveScreenshot(QWidget& widget, const QString& file);

} // namespace fleet
