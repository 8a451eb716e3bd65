#pragma once

#include "AppTexts.hpp"
#include "BuildPaths.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/QtMainQueue.hpp"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fleet::test {

inline QString screenshotPath(const QString& name)
{
    return QString::fromStdString(
        (fleet::build::binaryFolder() / "screenshots" / (name.toStdString() + ".png")).string());
}

// The app's fonts, as the app has them.
inline void setUpViews()
{
    static const bool done = [] {
        loadAppFonts();
        return true;
    }();
    (void)done;
}

// The theme of the build's own configuration, which the app's window carries.
inline Theme appTheme()
{
    return themeOf(ConfigManager(ConfigManager::resourceFolder() / "Config" / "config.json"));
}

inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Names from the server that would restyle a row or load a local file if a label read them
// as rich text.
inline const QString hostileNames[] = {QStringLiteral("<h1 style='font-size:60px'>Depot</h1>"),
                                       QStringLiteral("<img src=file:///etc/hostname>Van")};

// Every label under `root` that shows `name` shows it as plain text; false (with the test
// failed) when none shows it at all.
inline bool showsAsPlainText(QWidget& root, const QString& name)
{
    int shown = 0;
    for (auto* label : root.findChildren<QLabel*>())
        if (label->text().contains(name)) {
            ++shown;
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << label->metaObject()->className() << " " << label->objectName().toStdString() << ": "
                << label->text().toStdString();
        }
    EXPECT_GT(shown, 0) << "no label shows " << name.toStdString();
    return shown > 0;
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

// Qt's animation clock in the test's hand while this lives: animations move only when the
// test advances it, so a test of an animation does not depend on how fast a loaded machine
// runs.
class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    qint64 elapsed() const override { return now_; }

    // Moves every running animation on by the time, then lets what they started run.
    void advance(int milliseconds)
    {
        // Animations started since the last step reach the clock through a few queued calls.
        for (int turn = 0; turn < 20 && (turn < 4 || !isRunning()); ++turn)
            QCoreApplication::sendPostedEvents();
        now_ += milliseconds;
        QAnimationDriver::advance();
        QApplication::processEvents();
    }

protected:
    void start() override
    {
        now_ = 0; // the timer counts from the moment the driver starts
        QAnimationDriver::start();
    }

private:
    qint64 now_ = 0;
};

// A drag with the left button held, its events sent straight to one widget with times of
// the test's choosing, so that the speed at the release is known. Points are on the screen
// (global), so a widget that moves with the drag gets the positions it would get.
class MouseDrag {
public:
    MouseDrag(QWidget& target, QPointF globalStart) : target_(target), position_(globalStart)
    {
        static ulong clock = 1'000'000;
        clock += 100'000; // each drag far from the last one
        time_ = clock;
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    }

    // Moves to the point in even steps over the time.
    void moveTo(QPointF globalEnd, int durationMs, int steps = 10)
    {
        const QPointF start = position_;
        for (int step = 1; step <= steps; ++step) {
            time_ += static_cast<ulong>(durationMs / steps);
            position_ = start + (globalEnd - start) * step / steps;
            send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        }
    }
    void moveBy(QPointF distance, int durationMs, int steps = 10) { moveTo(position_ + distance, durationMs, steps); }
    void release() { send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }

private:
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, target_.mapFromGlobal(position_), position_, button, buttons, Qt::NoModifier);
        event.setTimestamp(time_);
        QApplication::sendEvent(&target_, &event);
    }

    QWidget& target_;
    QPointF position_;
    ulong time_;
};

// A shown window of the phone's size with an empty root screen, from which tests present
// their modal screens.
struct TestWindow {
    MainWindow window{appTheme()};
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
