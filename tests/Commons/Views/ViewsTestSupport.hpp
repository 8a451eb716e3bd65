#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/MainWindow.hpp"
#include "Platform/Qt/QtMainQueue.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

namespace fleet::test {

inline QString screenshotPath(const QString& name)
{
    return QStringLiteral(FLEET_BINARY_DIR "/screenshots/") + name + QStringLiteral(".png");
}

// The main queue on the Qt event loop and the app's fonts, as the app has them.
inline void setUpViews()
{
    static const bool done = [] {
        MainQueue::install(std::make_shared<QtMainQueue>());
        loadAppFonts();
        return true;
    }();
    (void)done;
}

inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

inline void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The colour of the pixel at a point of the widget as drawn.
inline QColor pixelAt(QWidget& widget, QPoint point)
{
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(qRound(point.x() * ratio), qRound(point.y() * ratio));
}

// A shown window of the phone's size with an empty root screen, from which tests present
// their modal screens.
struct TestWindow {
    MainWindow window;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();

    explicit TestWindow(QSize size = {MainWindow::defaultWidth, MainWindow::defaultHeight})
    {
        setUpViews();
        window.setRootViewController(root);
        window.resize(size);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // Presents the screen and waits until its appearance has run.
    void present(const std::shared_ptr<ViewController>& screen, bool animated = true)
    {
        bool appeared = false;
        root->present(screen, animated, [&appeared] { appeared = true; });
        waitFor([&appeared] { return appeared; });
    }
};

} // namespace fleet::test
