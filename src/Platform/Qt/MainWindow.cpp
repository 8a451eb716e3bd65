/*
 * Gives the window its title, its starting size and a white central widget named "root", which the
 * window owns as its Qt parent.
 */
#include "MainWindow.hpp"

#include <QWidget>

namespace fleet {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Nexolt Fleet"));
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("root"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    setCentralWidget(root);
    resize(defaultWidth, defaultHeight);
}

} // namespace fleet
