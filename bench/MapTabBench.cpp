// The map tab with a fleet of 10,000 monitored units: the whole app signed in to the simulated
// fleet server, the map tab shown, and the main queue watched while polls move the units. It
// prints the longest turns of the tab's first showing (from the click, through the alert that
// offers grouping, until every marker in view is drawn with its caption), then the longest
// time one main-queue turn took while the poll's changes reached the markers (the goal is
// 16 ms), the same without the turns that paint the window, the ratios
// of both to the goal, the most processor time one turn took (what the turn's own work costs,
// whatever the machine's load), and the five longest turns with the main thread's processor
// time in each and its time waiting in the run queue for a processor (the rest of the wall
// time it slept: a lock, or work it waited for on another thread), and the painting turns'
// average wall and processor time. Qt's pool is sized as the app sizes it. Run it
// offscreen with a session bus:
//   taskset -c 2-7 nice bash tools/headless.sh build/default/bench/map_tab_bench
#include "Monitoring/MonitoringManager.hpp"

#include "App/AppServices.hpp"
#include "App/DemoServer.hpp"
#include "App/Views/AppController.hpp"
#include "App/Views/MapsEnvironment.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/Theme.hpp"
#include "Maps/Views/MainMapScreenViewController.hpp"
#include "Platform/AppPaths.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/Session.hpp"

#include "BenchClock.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace fleet;
using bench::threadMilliseconds;

namespace {

// The calling thread's time in the run queue so far, from the kernel's scheduler statistics
// ("<on a processor> <waiting for one> <slices>" in nanoseconds); 0 where they are not kept.
class RunQueueClock {
public:
    RunQueueClock() : file_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunQueueClock()
    {
        if (file_ >= 0)
            ::close(file_);
    }
    RunQueueClock(const RunQueueClock&) = delete;
    RunQueueClock& operator=(const RunQueueClock&) = delete;
    double milliseconds() const
    {
        char text[128] = {};
        unsigned long long onProcessor = 0, waiting = 0;
        if (file_ < 0 || ::pread(file_, text, sizeof text - 1, 0) <= 0 ||
            std::sscanf(text, "%llu %llu", &onProcessor, &waiting) != 2)
            return 0;
        return double(waiting) / 1e6;
    }

private:
    int file_; // the main thread's: the application is made there
};

// Times every event the main thread handles at the outermost level: one turn of the queue.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMilliseconds();
        const double queuedStart = measuring ? runQueue_.milliseconds() : 0;
        const auto type = event->type();
        // Named before the call: the receiver may be gone after it (a timer that deletes it).
        const char* receiverClass = receiver->metaObject()->className();
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        if (measuring) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const bool paint = type == QEvent::UpdateRequest || type == QEvent::Paint || type == QEvent::UpdateLater;
            worst = std::max(worst, ms);
            if (!paint && ms > worstWithoutPaint) {
                worstWithoutPaint = ms;
                worstKind = std::string(receiverClass) + " event " + std::to_string(int(type));
            }
            if (ms > 16)
                ++overBudget;
            const double cpuMs = threadMilliseconds() - cpuStart;
            const double queuedMs = runQueue_.milliseconds() - queuedStart;
            mostProcessor = std::max(mostProcessor, cpuMs);
            if (paint) {
                ++paints;
                paintWallMs += ms;
                paintCpuMs += cpuMs;
            }
            longest.push_back(
                {ms, cpuMs, queuedMs,
                 paint ? std::string("paint") : std::string(receiverClass) + " event " + std::to_string(int(type))});
            std::sort(longest.begin(), longest.end(), [](const Turn& a, const Turn& b) { return a.wallMs > b.wallMs; });
            if (longest.size() > 5)
                longest.pop_back();
            ++turns;
        }
        return handled;
    }
    void restart()
    {
        worst = worstWithoutPaint = mostProcessor = 0;
        worstKind.clear();
        overBudget = turns = paints = 0;
        paintWallMs = paintCpuMs = 0;
        longest.clear();
    }
    void print() const
    {
        std::printf("worst main-queue turn: %.1f ms (%.2fx the 16 ms goal)\n", worst, worst / 16);
        std::printf("worst main-queue turn without painting: %.1f ms (%.2fx the 16 ms goal), %s\n", worstWithoutPaint,
                    worstWithoutPaint / 16, worstKind.c_str());
        std::printf("most processor time in one turn: %.1f ms (%.2fx the 16 ms goal)\n", mostProcessor,
                    mostProcessor / 16);
        for (const auto& turn : longest)
            std::printf("  turn: %.1f ms wall, %.1f ms processor, %.1f ms waiting for a processor, %s\n", turn.wallMs,
                        turn.cpuMs, turn.queuedMs, turn.kind.c_str());
        if (paints > 0)
            std::printf("painting: %zu turns, %.2f ms wall and %.2f ms processor each on average\n", paints,
                        paintWallMs / double(paints), paintCpuMs / double(paints));
    }
    bool measuring = false;
    double worst = 0, worstWithoutPaint = 0;
    double mostProcessor = 0; // of the main thread in one turn
    std::string worstKind;
    std::size_t overBudget = 0, turns = 0, paints = 0;
    double paintWallMs = 0, paintCpuMs = 0; // of the turns that paint the window
    struct Turn {
        double wallMs, cpuMs, queuedMs;
        std::string kind;
    };
    std::vector<Turn> longest; // the five longest, longest first

private:
    int depth_ = 0;
    RunQueueClock runQueue_;
};

std::map<std::int64_t, std::pair<double, double>> positions(const MapsViewController& map)
{
    std::map<std::int64_t, std::pair<double, double>> result;
    for (const auto& model : const_cast<MapsViewController&>(map).strategy()->markers().viewModels())
        if (model.hasCoordinate())
            result[model.id] = {*model.latitude, *model.longitude};
    return result;
}

std::size_t moved(const std::map<std::int64_t, std::pair<double, double>>& before,
                  const std::map<std::int64_t, std::pair<double, double>>& after)
{
    std::size_t count = 0;
    for (const auto& [id, place] : after)
        if (auto was = before.find(id); was != before.end() && was->second != place)
            ++count;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TimedApplication app(argc, argv);
    // Qt's pool as the app sizes it: the map's blending and image conversions share it.
    AppController::limitQtPool();
    // The fleet's size: 10,000 unless the first argument names another.
    const int fleetSize = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const auto server = std::make_unique<DemoServer>(
        std::filesystem::path(FLEET_SIM_SERVER_PATH), std::chrono::seconds(60),
        std::vector<std::string>{"--units", std::to_string(fleetSize), "--monitored", std::to_string(fleetSize)});
    if (!server->isRunning()) {
        std::fprintf(stderr, "map_tab_bench: the fleet server did not start: %s\n", server->error().c_str());
        return 1;
    }
    const auto home = std::filesystem::temp_directory_path() / ("map-tab-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    AppServicesOptions options;
    options.paths =
        AppPaths::fromEnvironment("nexolt-fleet-bench", [&home](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME")
                return home.string();
            return std::nullopt;
        });
    options.paths.create();
    options.configFile = ConfigManager::resourceFolder() / "Config" / "config.json";
    options.caFile = server->certificateFile();
    options.serverUrl = server->baseUrl();
    options.secretSchema = "com.nexolt.Fleet.Bench.p" + std::to_string(::getpid());
    options.mainQueue = std::make_shared<QtMainQueue>();
    options.pollInterval = 3;
    int status = 0;
    {
        AppServices services(options);
        // What's new, shown once per version, would cover the map.
        services.userDefaults().set(services.options().appVersion, true);
        const KeychainUser account{DemoServer::demoUser, server->baseUrl(), DemoServer::demoToken};
        services.keychain().save(account);
        services.keychain().setCurrentUser(account);
        MainWindow window(themeOf(services.config()));
        auto controller = std::make_shared<AppController>(
            services, window, [](SignInScreens& screens) { return screens.makeLoginModule(); });
        controller->launch();
        window.resize(1280, 800);
        QElapsedTimer total;
        total.start();
        if (!QTest::qWaitFor(
                [&] {
                    return controller->mainTabViewController() &&
                           !controller->mainTabViewController()->tabScreens().empty();
                },
                400000)) {
            std::fprintf(stderr, "map_tab_bench: the main tabs did not open\n");
            return 1;
        }
        auto tabs = controller->mainTabViewController();
        // The push of the tabs has ended, however long a loaded machine made it.
        if (!QTest::qWaitFor([&] { return tabs->isShownInWindow(); }, 30000)) {
            std::fprintf(stderr, "map_tab_bench: the main tabs did not appear\n");
            return 1;
        }
        int index = -1;
        for (std::size_t i = 0; i < tabs->tabScreens().size(); ++i)
            if (tabs->tabScreens()[i].kind == TabContentType::map)
                index = int(i);
        // The tab's first showing: from the click to every marker drawn with its caption.
        app.measuring = true;
        QElapsedTimer showing;
        showing.start();
        tabs->tabSelected(index);
        auto screen = std::dynamic_pointer_cast<MainMapScreenViewController>(tabs->selectedViewController());
        auto* map = screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
        if (!map || !QTest::qWaitFor(
                        [&] {
                            return map->strategy() &&
                                   map->strategy()->markers().viewModels().size() * 100 >= std::size_t(fleetSize) * 95;
                        },
                        500000)) {
            std::fprintf(stderr, "map_tab_bench: the map did not show the fleet (%zu markers)\n",
                         map && map->strategy() ? map->strategy()->markers().viewModels().size() : 0);
            return 1;
        }
        const double loaded = double(total.elapsed());
        // The user confirms the alert the map shows for a fleet this large, once it shows: the
        // map under it may be drawn only then.
        auto dismissAlert = [&] {
            if (auto alert = map->shownSheet())
                alert->dismiss(false);
        };
        const bool drawn = QTest::qWaitFor(
            [&] {
                dismissAlert();
                return map->mapView() && map->mapView()->drawnMarkerCount() > 0 &&
                       map->mapView()->captionlessTileCount() == 0;
            },
            10000);
        if (!drawn)
            std::printf("the map did not draw every marker and tile within 10 s\n");
        app.measuring = false;
        const double shown = double(showing.elapsed()) / 1000;
        std::printf("screen shown: %d\n", int(screen->output()->isScreenAppear()));
        std::printf("map tab's first showing, %zu markers drawn in %.2f s, %zu main-queue turns, %zu over 16 ms:\n",
                    map->mapView() ? map->mapView()->drawnMarkerCount() : 0, shown, app.turns, app.overBudget);
        app.print();
        app.restart();
        dismissAlert();
        services.appInfo().setCanAutomaticallyChangeSettingsOnMap(false);
        if (!std::getenv("MAP_TAB_BENCH_UNGROUPED")) {
            controller->maps().factory().services.settingsService->updateSettings({{"m_gu", "1"}, {"m_ui", "0"}});
            if (!QTest::qWaitFor([&] { return map->strategy()->markers().isGroupingEnabled(); }, 20000))
                std::printf("the map did not group its markers within 20 s\n");
        }
        QTest::qWait(1500);

        app.measuring = true;
        std::size_t movedTotal = 0;
        for (int poll = 0; poll < 2; ++poll) {
            const auto before = positions(*map);
            if (!QTest::qWaitFor([&] { return moved(before, positions(*map)) > 0; }, 120000)) {
                std::fprintf(stderr, "map_tab_bench: no unit moved\n");
                status = 1;
                break;
            }
            QTest::qWait(1500); // every batch and the regrouping
            movedTotal += moved(before, positions(*map));
        }
        app.measuring = false;
        std::printf("map tab, %d monitored units (%zu markers), grouping on: fleet on the map after %.1f s\n",
                    fleetSize, map->strategy()->markers().viewModels().size(), loaded / 1000);
        std::printf("two polls moved %zu markers; %zu main-queue turns watched, %zu over 16 ms\n", movedTotal,
                    app.turns, app.overBudget);
        app.print();
        services.keychain().setUsers({});
        services.keychain().deleteCurrentUser();
        controller.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
