#include "BuildPaths.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Platform/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <atomic>
#include <optional>

using namespace fleet;
using namespace std::chrono_literals;

namespace {

QString screenshotPath(const QString& name)
{
    return QString::fromStdString(
        (fleet::build::binaryFolder() / "screenshots" / (name.toStdString() + ".png")).string());
}

bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

} // namespace

TEST(QtMainQueue, RunsPostedAndDelayedWorkOnTheGuiThread)
{
    auto main = std::make_shared<QtMainQueue>();
    SerialQueue worker("test.qt");
    std::atomic<bool> onMain{false};
    std::atomic<int> order{0};
    int delayedAt = -1, directAt = -1;
    worker.async([&] {
        EXPECT_FALSE(main->isCurrent());
        main->asyncAfter(30ms, [&] { delayedAt = order++; });
        main->async([&] {
            onMain = main->isCurrent();
            directAt = order++;
        });
    });
    ASSERT_TRUE(waitFor([&] { return delayedAt >= 0; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(directAt, 0);
    EXPECT_EQ(delayedAt, 1);
}

TEST(MainWindow, ShowsAPhoneSizedWindowThatDrawsItsContent)
{
    const QString iconFamily = loadAppFonts();
    EXPECT_EQ(iconFamily, QStringLiteral("Material Design Icons"));

    MainWindow window(Theme{QColor(0x40, 0x87, 0xFE), Qt::white});
    auto* label = new QLabel(QStringLiteral("Grüße — Привет"), window.centralWidget());
    auto* icon = new QLabel(QString(QChar(0xF2DC)), window.centralWidget());
    icon->setFont(QFont(iconFamily, 28));
    auto* layout = new QVBoxLayout(window.centralWidget());
    layout->addWidget(label);
    layout->addWidget(icon);
    layout->addStretch();
    window.show();
    EXPECT_EQ(window.size(), QSize(MainWindow::defaultWidth, MainWindow::defaultHeight));
    EXPECT_TRUE(QFontMetrics(icon->font()).inFontUcs4(0xF2DC));

    const QString file = screenshotPath(QStringLiteral("main-window"));
    ASSERT_TRUE(saveScreenshot(window, file));
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatio());
    // The white window with its text and icon: some pixels are dark, most are white.
    int dark = 0, white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < 80)
                ++dark;
            else if (c.lightness() > 250)
                ++white;
        }
    EXPECT_GT(dark, 100);
    EXPECT_GT(white, image.width() * image.height() / 2);
}

// A screen reader reads the server's sign-in page only when the web engine is asked to put it on
// the accessibility bus; a user's own setting stays.
TEST(MainWindow, PutsTheWebPagesOnTheAccessibilityBusUnlessTheUserSaidOtherwise)
{
    const char* name = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
    const QByteArray before = qgetenv(name);
    const bool wasSet = qEnvironmentVariableIsSet(name);
    for (const std::optional<QByteArray>& users : {std::optional<QByteArray>(), std::optional(QByteArray("0"))}) {
        if (users)
            qputenv(name, *users);
        else
            qunsetenv(name);
        MainWindow::letScreenReadersReadWebPages();
        EXPECT_EQ(qgetenv(name), users.value_or("1"));
    }
    if (wasSet)
        qputenv(name, before);
    else
        qunsetenv(name);
}
