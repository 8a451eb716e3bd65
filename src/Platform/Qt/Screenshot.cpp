#include "Screenshot.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <vector>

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
        // How many dialogs down from the window a window stands (a dialog asked from a dialog is
        // two), 0 when it is not over the window.
        const auto depth = [&widget](const QWidget* other) {
            int levels = 1;
            for (const QWidget* up = other->parentWidget(); up; up = up->window()->parentWidget(), ++levels)
                if (up->window() == &widget)
                    return levels;
            return 0;
        };
        std::vector<QWidget*> shown;
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != &widget && other->isVisible() && depth(other) > 0)
                shown.push_back(other);
        // Parents before their children, so that each is drawn over the one it was asked from.
        std::stable_sort(shown.begin(), shown.end(),
                         [&](const QWidget* a, const QWidget* b) { return depth(a) < depth(b); });
        for (QWidget* other : shown)
            painter.drawPixmap(other->mapToGlobal(QPoint(0, 0)) - origin, other->grab());
    }
    return picture.save(file, "PNG");
}

} // namespace fleet
