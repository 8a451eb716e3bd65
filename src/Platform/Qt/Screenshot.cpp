#include "Screenshot.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace fleet {

bool saveScreenshot(QWidget& widget, const QString& file)
{
    QApplication::processEvents();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QPixmap picture = widget.grab();
    if (widget.isWindow()) {
        // Menus and dialogs over the window are windows of their own: they are drawn in where
        // they stand, as the user sees them.
        QPainter painter(&picture);
        const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != &widget && other->isVisible() && other->parentWidget() &&
                other->parentWidget()->window() == &widget)
                painter.drawPixmap(other->mapToGlobal(QPoint(0, 0)) - origin, other->grab());
    }
    return picture.save(file, "PNG");
}

} // namespace fleet
