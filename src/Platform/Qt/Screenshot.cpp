#include "Screenshot.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace fleet {

bool saveScreenshot(QWidget& widget, const QString& file)
{
    QApplication::processEvents();
    QDir().mkpath(QFileInfo(file).absolutePath());
    return widget.grab().save(file, "PNG");
}

} // namespace fleet
