/*
 * Starts the app with a single window around a navigation controller and runs the event loop until
 * it ends. The command line is handled first; then the folders, the user defaults, the main queue
 * and the fonts are set up, all before the window is built. With --screenshot, a timer saves a
 * picture and ends the run.
 */
#include "Commons/Views/NavigationController.hpp"
#include "Platform/AppPaths.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/MainWindow.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <spdlog/spdlog.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(fleet::AppPaths::appName));
    QApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the window to <file>, then quit."),
                                  QStringLiteral("file"));
    QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                             QStringLiteral("Wait <ms> before taking the screenshot."), QStringLiteral("ms"),
                             QStringLiteral("500"));
    parser.addOptions({screenshot, delay});
    // Ends the program itself for --help, --version or an unknown option, so the name and version
    // are set before it.
    parser.process(app);

    const auto paths = fleet::AppPaths::fromProcessEnvironment(fleet::AppPaths::appName);
    try {
        paths.create();
    } catch (const std::exception& e) {
        spdlog::critical("Cannot create the app's folders: {}", e.what());
        return 1;
    }
    fleet::UserDefaults::installStandard(std::make_shared<fleet::UserDefaults>(paths.config / "user-defaults.json"));
    fleet::MainQueue::install(std::make_shared<fleet::QtMainQueue>());
    fleet::loadAppFonts();

    fleet::MainWindow window;
    // The one stack of screens; sign-in puts its screen into it.
    window.setRootViewController(std::make_shared<fleet::NavigationController>());
    window.show();
    spdlog::debug("did launch");

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // Fires only once exec() runs the event loop; a delay that is no number reads as 0. With
        // the window as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(parser.value(delay).toInt(), &window, [&window, file] {
            const bool saved = fleet::saveScreenshot(window, file);
            // exec() returns this code, so a failed save ends the process with 1.
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
