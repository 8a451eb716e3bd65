#include "App/AppServices.hpp"
#include "App/DemoServer.hpp"
#include "App/ForwardedLinks.hpp"
#include "App/Views/AppController.hpp"
#include "App/Views/KitGallery.hpp"
#include "App/Views/SingleInstance.hpp"
#include "App/Views/TerminationSignals.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/Analytics/LoggingFacility.hpp"
#include "Platform/AppPaths.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/PushSource.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/DesktopServices.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtLocationSource.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Session/KeychainManager.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string_view>

namespace {

// A later start hands a push payload over as a link with this prefix.
const QString pushLinkPrefix =
    QString::fromUtf8(fleet::pushLinkPrefix.data(), static_cast<qsizetype>(fleet::pushLinkPrefix.size()));

// The payload of a --push file as one line of JSON; empty when it is no JSON object.
QString readPushPayload(const QString& file)
{
    std::ifstream stream(file.toStdString(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const auto payload = fleet::Json::parse(bytes, nullptr, false);
    if (!stream || payload.is_discarded() || !payload.is_object())
        return {};
    return QString::fromStdString(payload.dump());
}

// Whether the machine has a device OpenGL may draw with: a kernel graphics device (DRM) or
// the proprietary NVIDIA driver's.
bool hasGpuDevice()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card"))
            return true;
    }
    return std::filesystem::exists("/dev/nvidia0", error);
}

} // namespace

namespace {

// Saves a picture of the window after the delay and quits, when asked to.
void scheduleScreenshot(const QCommandLineParser& parser, const QCommandLineOption& screenshot,
                        const QCommandLineOption& delay, fleet::MainWindow& window)
{
    if (!parser.isSet(screenshot))
        return;
    const QString file = parser.value(screenshot);
    QTimer::singleShot(parser.value(delay).toInt(), &window, [&window, file] {
        const bool saved = fleet::saveScreenshot(window, file);
        QApplication::exit(saved ? 0 : 1);
    });
}

// The kit's gallery in a window of its own: no server, no account, and nothing of the user's
// settings read or written.
int showGallery(const QString& palette, const QString& language, const std::filesystem::path& configFile,
                const std::function<void(fleet::MainWindow&)>& ready)
{
    if (palette != QLatin1String("light") && palette != QLatin1String("dark")) {
        std::cerr << "nexolt-fleet: --palette takes light or dark.\n";
        return 2;
    }
    if (language != QLatin1String("en") && language != QLatin1String("ru") && language != QLatin1String("es")) {
        std::cerr << "nexolt-fleet: --language takes en, ru or es.\n";
        return 2;
    }
    const fleet::Localization texts(fleet::Localization::defaultStringsFolder(), language.toStdString());
    std::shared_ptr<fleet::ConfigManager> config;
    try {
        config = fleet::AppServices::loadConfiguration(configFile);
    } catch (const fleet::ConfigurationError& e) {
        std::cerr << "nexolt-fleet: " << e.what() << " The gallery does not start.\n";
        return 2;
    }
    fleet::loadAppFonts();
    const fleet::IconFontLoader icons;
    // Either palette is forced, whatever the desktop's own theme is.
    QApplication::setPalette(palette == QLatin1String("dark") ? fleet::darkDesktopPalette()
                                                              : QApplication::style()->standardPalette());

    fleet::MainWindow window(fleet::themeOf(*config));
    window.setWindowTitle(QString::fromStdString(texts.text("KIT_GALLERY")));
    window.setRootViewController(fleet::makeKitGallery({icons, *config, texts}));
    window.show();
    ready(window);
    return QApplication::exec();
}

// The program's options, for the app and for the help printed without it.
struct CommandLine {
    CommandLine()
    {
        parser.setApplicationDescription(QStringLiteral("Nexolt Fleet: live monitoring of a vehicle fleet."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({demo, config, screenshot, delay, push, gallery, palette, language});
        parser.addPositionalArgument(QStringLiteral("url"),
                                     QStringLiteral("A sign-in link of the app (nexoltfleet://…)."),
                                     QStringLiteral("[url]"));
    }
    QCommandLineParser parser;
    QCommandLineOption demo{QStringLiteral("demo"),
                            QStringLiteral("Start the simulated fleet server on loopback and sign in to it.")};
    QCommandLineOption config{
        QStringLiteral("config"),
        QStringLiteral("Use the white-label configuration in <file> instead of the built-in one."),
        QStringLiteral("file")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the window to <file>, then quit."),
                                  QStringLiteral("file")};
    QCommandLineOption delay{QStringLiteral("screenshot-delay"),
                             QStringLiteral("Wait <ms> before taking the screenshot."), QStringLiteral("ms"),
                             QStringLiteral("500")};
    QCommandLineOption push{QStringLiteral("push"),
                            QStringLiteral("Deliver the push message payload in <file> (a JSON object) to the running "
                                           "app, as the push service would; for development."),
                            QStringLiteral("file")};
    QCommandLineOption gallery{QStringLiteral("gallery"),
                               QStringLiteral("Show the gallery of the app's controls instead of the app.")};
    QCommandLineOption palette{QStringLiteral("palette"),
                               QStringLiteral("With --gallery: the desktop palette to show it under, light or dark."),
                               QStringLiteral("name"), QStringLiteral("light")};
    QCommandLineOption language{QStringLiteral("language"),
                                QStringLiteral("With --gallery: the language of its texts, en, ru or es."),
                                QStringLiteral("code"), QStringLiteral("en")};
};

void describeApplication()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(fleet::AppPaths::appName));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
}

// Whether the arguments ask only for the help or the version, which need no display.
bool asksForHelpOrVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-?" ||
            argument == "-v" || argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        describeApplication();
        CommandLine help;
        help.parser.process(core); // prints and ends the program
        return 0;
    }
    // OpenGL is probed at the start, and with a GPU the window composes through it, ready for
    // the web sign-in page. Where it is the software renderer (no GPU: a virtual machine, a
    // remote or virtual display) it starts two threads per core, which the probe does not
    // need; the pages then draw in software (below). A value the user set is kept.
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "0");
    // With no GPU device at all, X's OpenGL can only be that software renderer: Qt is kept
    // from loading it (the context shared with the web engine held some 50 MB of it) and the
    // pages draw in software from the start. A choice the user made is kept.
    if (!hasGpuDevice() && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") &&
        !qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    fleet::MainWindow::letScreenReadersReadWebPages();
    QApplication app(argc, argv);
    fleet::MainWindow::chooseWebPageRenderer();
    fleet::AppController::limitQtPool();
    describeApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Nexolt Fleet"));
    QApplication::setDesktopFileName(QStringLiteral("com.nexolt.fleet"));

    CommandLine line;
    QCommandLineParser& parser = line.parser;
    const QCommandLineOption &demo = line.demo, &config = line.config, &screenshot = line.screenshot,
                             &delay = line.delay, &push = line.push, &gallery = line.gallery, &palette = line.palette,
                             &language = line.language;
    parser.process(app);

    const auto configFile = parser.isSet(config) ? std::filesystem::path(parser.value(config).toStdString())
                                                 : fleet::ConfigManager::resourceFolder() / "Config" / "config.json";
    if (parser.isSet(gallery))
        return showGallery(parser.value(palette), parser.value(language), configFile,
                           [&](fleet::MainWindow& window) { scheduleScreenshot(parser, screenshot, delay, window); });

    // The demo keeps its folders and saved account apart from the user's own.
    const bool isDemo = parser.isSet(demo);
    const std::string appName = isDemo ? std::string(fleet::AppPaths::appName) + "-demo" : fleet::AppPaths::appName;
    // One app per user: a second start hands its link to the running one. A screenshot run
    // stands alone.
    const bool standsAlone = parser.isSet(screenshot);
    QStringList links = parser.positionalArguments();
    if (parser.isSet(push)) {
        const QString payload = readPushPayload(parser.value(push));
        if (payload.isEmpty()) {
            std::cerr << "nexolt-fleet: " << parser.value(push).toStdString()
                      << " holds no push payload (a JSON object).\n";
            return 2;
        }
        links.push_back(pushLinkPrefix + payload);
    }
    fleet::SingleInstance instance(QString::fromStdString(appName));
    if (!standsAlone) {
        if (instance.forwardToRunning(links)) {
            std::cout << "nexolt-fleet: handed over to the running app.\n";
            return 0;
        }
        instance.listen();
    }

    fleet::quitOnTerminationSignals();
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

    std::unique_ptr<fleet::DemoServer> server;
    fleet::AppServicesOptions options;
    options.paths = paths;
    options.mainQueue = mainQueue;
    options.locationSource = fleet::QtLocationSource::createDefault();
    options.soundPlayer = std::make_shared<fleet::QtSoundPlayer>();
    options.screenSaver = std::make_shared<fleet::DBusScreenSaverInhibitor>(QApplication::applicationDisplayName());
    options.power = std::make_shared<fleet::UPowerSource>();
    options.openUrl = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    };
    options.configFile = configFile;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        options.screenScale = screen->devicePixelRatio();
    if (isDemo) {
        // A fleet of 50 close units is grouped, as its user would have set it; the platform has
        // sent the user a few messages.
        server = std::make_unique<fleet::DemoServer>(
            fleet::DemoServer::defaultProgram(), std::chrono::seconds(20),
            std::vector<std::string>{"--group-units", "--video-service", "--video-media", "--user-messages", "3"});
        if (!server->isRunning()) {
            std::cerr << "nexolt-fleet: " << server->error() << "\n";
            return 1;
        }
        options.caFile = server->certificateFile();
        options.serverUrl = server->baseUrl();
        options.configuration = server->tileSources();
        options.secretSchema = "com.nexolt.fleet.demo";
        // The simulated platform's remote configuration offers the camera settings.
        if (options.build.remoteConfigUrl.empty())
            options.build.remoteConfigUrl = server->baseUrl() + "/remote-config";
    }

    std::unique_ptr<fleet::AppServices> services;
    try {
        services = std::make_unique<fleet::AppServices>(options);
    } catch (const fleet::ConfigurationError& e) {
        std::cerr << "nexolt-fleet: " << e.what() << " The app does not start.\n";
        return 2;
    }

    int status = 0;
    {
        // The demo starts signed in: its account is the saved current one, which the login
        // screen signs in with at once.
        if (isDemo)
            server->rememberAccount(services->keychain());
        fleet::MainWindow window(fleet::themeOf(services->config()));
        fleet::InjectedPushSource pushes;
        fleet::FreedesktopNotifier notifier(QApplication::applicationDisplayName(), QApplication::desktopFileName());
        auto controller = std::make_shared<fleet::AppController>(
            *services, window, [](fleet::SignInScreens& screens) { return screens.makeLoginModule(); });
        controller->setPushDelivery(&pushes, &notifier);
        controller->launch();
        const auto take = [&controller, &pushes](const QString& text) {
            const auto line = fleet::readForwardedLine(text.toStdString());
            if (line && line->kind == fleet::ForwardedLine::Kind::push)
                pushes.inject(line->payload);
            else if (line && line->kind == fleet::ForwardedLine::Kind::link)
                controller->openLink(line->link);
        };
        for (const QString& link : links)
            take(link);
        instance.onLink = [&controller, take](const QString& link) {
            if (link.isEmpty() || !link.startsWith(pushLinkPrefix))
                controller->raiseWindow();
            if (!link.isEmpty())
                take(link);
        };

        scheduleScreenshot(parser, screenshot, delay, window);
        QObject::connect(&app, &QApplication::aboutToQuit, &window, [&controller] { controller->saveWindowState(); });
        status = QApplication::exec();
        spdlog::debug("Application did terminate!");
        // The link handler holds the controller: it goes first, so that the controller ends
        // here, before the window and the services it refers to.
        instance.onLink = nullptr;
    }
    services.reset();
    server.reset();
    return status;
}
