/*
 * Turns the command line into one of two runs and gives the process its exit status. The gallery
 * run builds its own defaults, texts and configuration and stops there; the app run settles which
 * process is the single instance, makes its folders, sets up logging, builds the services and then
 * the window. Both runs end in the Qt event loop and share the screenshot timer. Order matters:
 * folders come before the logs inside them, the demo server before the services that take its
 * address, and teardown goes the opposite way.
 */
#include "App/AppServices.hpp"
#include "App/DemoServer.hpp"
#include "App/Views/AppController.hpp"
#include "App/Views/KitGallery.hpp"
#include "App/Views/SingleInstance.hpp"
#include "Platform/Analytics/LoggingFacility.hpp"
#include "Platform/AppPaths.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Platform/Qt/QtLocationSource.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Platform/UserDefaults.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <filesystem>
#include <functional>
#include <iostream>

namespace {

// Saves a picture of the window after the delay and quits, when asked to.
void scheduleScreenshot(const QCommandLineParser& parser, const QCommandLineOption& screenshot,
                        const QCommandLineOption& delay, fleet::MainWindow& window)
{
    if (!parser.isSet(screenshot))
        return;
    const QString file = parser.value(screenshot);
    // The window is the timer's context, so the callback is dropped if the window goes first. The
    // file name is copied because this function has returned by the time the timer fires. Without
    // the option the wait is its default, 500 ms; text that is not a number converts to 0, which
    // means the next turn of the event loop.
    QTimer::singleShot(parser.value(delay).toInt(), &window, [&window, file] {
        const bool saved = fleet::saveScreenshot(window, file);
        // This code becomes the result of exec(), which both runs return from main: 0 when the
        // picture was saved, 1 when it was not.
        QApplication::exit(saved ? 0 : 1);
    });
}

// The kit's gallery in a window of its own: no server, no account, and nothing of the user's
// settings read or written (its defaults live in a folder of this run).
int showGallery(const QString& palette, const QString& language, const std::filesystem::path& configFile,
                const std::function<void(fleet::MainWindow&)>& ready)
{
    // The parser accepts any text as an option's value, so the allowed ones are checked here,
    // before anything is created. A wrong value or configuration ends with 2, a folder or server
    // that cannot be made with 1.
    if (palette != QLatin1String("light") && palette != QLatin1String("dark")) {
        std::cerr << "nexolt-fleet: --palette takes light or dark.\n";
        return 2;
    }
    if (language != QLatin1String("en") && language != QLatin1String("ru") && language != QLatin1String("es")) {
        std::cerr << "nexolt-fleet: --language takes en, ru or es.\n";
        return 2;
    }
    // The folder is deleted when this object is destroyed, so it must stay in scope until the
    // event loop has returned.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::cerr << "nexolt-fleet: cannot make a temporary folder for the gallery.\n";
        return 1;
    }
    auto defaults = std::make_shared<fleet::UserDefaults>(std::filesystem::path(folder.path().toStdString()) / "defaults.json");
    // Written before the defaults become the standard ones, so their first reader already finds
    // the chosen language.
    defaults->set(fleet::Localization::languageKey, language.toStdString());
    // As the app's services do: the date formats read the language from the standard
    // defaults, the texts from the installed tables, the kit's theme colours from the
    // installed configuration.
    fleet::UserDefaults::installStandard(defaults);
    fleet::Localization::install(
        std::make_shared<fleet::Localization>(fleet::Localization::defaultStringsFolder(), language.toStdString()));
    std::shared_ptr<fleet::ConfigManager> config;
    try {
        config = fleet::AppServices::loadConfiguration(configFile);
    } catch (const fleet::ConfigurationError& e) {
        std::cerr << "nexolt-fleet: " << e.what() << " The gallery does not start.\n";
        return 2;
    }
    fleet::ConfigManager::installShared(config);
    fleet::loadAppFonts();
    // Declared before the window and so destroyed after it: the gallery is built with this loader.
    const fleet::IconFontLoader icons;
    // Either palette is forced, whatever the desktop's own theme is.
    QApplication::setPalette(palette == QLatin1String("dark") ? fleet::darkDesktopPalette()
                                                               : QApplication::style()->standardPalette());

    fleet::MainWindow window;
    window.setWindowTitle(QString::fromStdString(fleet::localized("KIT_GALLERY")));
    window.setRootViewController(fleet::makeKitGallery({icons, *config}));
    window.show();
    // Runs with the window already shown but the event loop not yet started, so a timer set here
    // fires only inside exec().
    ready(window);
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // Must exist before any widget, and before the parser, which reads the arguments left once Qt
    // has taken out its own.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(fleet::AppPaths::appName));
    QApplication::setApplicationDisplayName(QStringLiteral("Nexolt Fleet"));
    QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    QApplication::setDesktopFileName(QStringLiteral("com.nexolt.fleet"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Nexolt Fleet: live monitoring of a vehicle fleet."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption demo(QStringLiteral("demo"),
                            QStringLiteral("Start the simulated fleet server on loopback and sign in to it."));
    QCommandLineOption config(QStringLiteral("config"),
                              QStringLiteral("Use the white-label configuration in <file> instead of the built-in one."),
                              QStringLiteral("file"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the window to <file>, then quit."),
                                  QStringLiteral("file"));
    QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                             QStringLiteral("Wait <ms> before taking the screenshot."), QStringLiteral("ms"),
                             QStringLiteral("500"));
    QCommandLineOption gallery(QStringLiteral("gallery"),
                               QStringLiteral("Show the gallery of the app's controls instead of the app."));
    QCommandLineOption palette(QStringLiteral("palette"),
                               QStringLiteral("With --gallery: the desktop palette to show it under, light or dark."),
                               QStringLiteral("name"), QStringLiteral("light"));
    QCommandLineOption language(QStringLiteral("language"),
                                QStringLiteral("With --gallery: the language of its texts, en, ru or es."),
                                QStringLiteral("code"), QStringLiteral("en"));
    parser.addOptions({demo, config, screenshot, delay, gallery, palette, language});
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A sign-in link of the app (nexoltfleet://…)."),
                                 QStringLiteral("[url]"));
    // Ends the process itself for --help, --version or an unknown option, so the code below sees
    // only known options.
    parser.process(app);

    const auto configFile = parser.isSet(config) ? std::filesystem::path(parser.value(config).toStdString())
                                                 : fleet::ConfigManager::resourceFolder() / "Config" / "config.json";
    // Returns before the single-instance check, so a gallery can open beside a running app. The
    // lambda may capture locals by reference because it is called before showGallery returns.
    if (parser.isSet(gallery))
        return showGallery(parser.value(palette), parser.value(language), configFile, [&](fleet::MainWindow& window) {
            scheduleScreenshot(parser, screenshot, delay, window);
        });

    // The demo keeps its folders and saved account apart from the user's own.
    const bool isDemo = parser.isSet(demo);
    // This name goes to both the instance check and the folders, so a demo and the ordinary app
    // can run side by side.
    const std::string appName = isDemo ? std::string(fleet::AppPaths::appName) + "-demo" : fleet::AppPaths::appName;
    // One app per user: a second start hands its link to the running one. A screenshot run
    // stands alone.
    const bool standsAlone = parser.isSet(screenshot);
    fleet::SingleInstance instance(QString::fromStdString(appName));
    if (!standsAlone) {
        if (instance.forwardToRunning(parser.positionalArguments())) {
            std::cout << "nexolt-fleet: handed over to the running app.\n";
            return 0;
        }
        instance.listen();
    }

    const auto paths = fleet::AppPaths::fromProcessEnvironment(appName);
    try {
        paths.create();
    } catch (const std::exception& e) {
        std::cerr << "nexolt-fleet: cannot create the app's folders: " << e.what() << "\n";
        return 1;
    }
    fleet::LoggingFacility::setUp(paths.state / "logs");
    spdlog::debug("launch: logging to {}", (paths.state / "logs").string());

    auto mainQueue = std::make_shared<fleet::QtMainQueue>();
    fleet::loadAppFonts();

    // Stays null outside the demo. It is declared out here because the server has to outlive the
    // services that talk to it.
    std::unique_ptr<fleet::DemoServer> server;
    fleet::AppServicesOptions options;
    options.paths = paths;
    options.mainQueue = mainQueue;
    options.locationSource = fleet::QtLocationSource::createDefault();
    options.configFile = configFile;
    if (isDemo) {
        server = std::make_unique<fleet::DemoServer>(fleet::DemoServer::defaultProgram());
        // A failed start shows in the server's state, so it is checked before its certificate and
        // address are read.
        if (!server->isRunning()) {
            std::cerr << "nexolt-fleet: " << server->error() << "\n";
            return 1;
        }
        options.caFile = server->certificateFile();
        options.serverUrl = server->baseUrl();
        options.secretSchema = "com.nexolt.fleet.demo";
    }

    std::unique_ptr<fleet::AppServices> services;
    try {
        services = std::make_unique<fleet::AppServices>(options);
    } catch (const fleet::ConfigurationError& e) {
        std::cerr << "nexolt-fleet: " << e.what() << " The app does not start.\n";
        return 2;
    }

    // The inner block destroys the controller and then the window while the services they use
    // still exist; the status is kept outside it to survive that.
    int status = 0;
    {
        fleet::MainWindow window;
        auto controller = std::make_shared<fleet::AppController>(*services, window);
        controller->launch();
        if (isDemo)
            controller->signIn(fleet::KeychainUser{fleet::DemoServer::demoUser, server->baseUrl(),
                                                   fleet::DemoServer::demoToken});
        // Links given to this start are opened after the launch and, in the demo, after the
        // sign-in.
        for (const QString& url : parser.positionalArguments())
            controller->openLink(url.toStdString());
        // Called for a link handed over by a later start. An empty one only brings the window
        // forward.
        instance.onLink = [&window, &controller](const QString& link) {
            window.showNormal();
            window.raise();
            window.activateWindow();
            if (!link.isEmpty())
                controller->openLink(link.toStdString());
        };

        scheduleScreenshot(parser, screenshot, delay, window);
        // Emitted as the event loop ends, while the window and controller are still alive. The
        // screenshot's exit passes through here too.
        QObject::connect(&app, &QApplication::aboutToQuit, &window, [&controller] { controller->saveWindowState(); });
        status = QApplication::exec();
        spdlog::debug("Application did terminate!");
    }
    // The services go first, since in the demo they are clients of the server; without a demo the
    // second reset does nothing.
    services.reset();
    server.reset();
    return status;
}
