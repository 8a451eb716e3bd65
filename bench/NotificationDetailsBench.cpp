// A message of 1 MB with links and numbers, stored in the received-push store and read back,
// opening its details: from the screen's making to its first paint in the window, and the
// longest time the main queue is then held while the text settles (the next second). Measured
// against a message of one sentence, in one run. Times are wall-clock, medians of rounds.
//
//   notification_details_bench [bytes]   (1,000,000 by default; run offscreen: tools/headless.sh)

#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/Theme.hpp"
#include "Notifications/NotificationDetailsModule.hpp"
#include "Notifications/Views/NotificationDetailsViewController.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/RlmXJNotification.hpp"

#include "BenchClock.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <vector>

namespace fleet {
namespace {

using bench::median;
using WallClock = std::chrono::steady_clock;

constexpr std::int64_t userId = 7;

double millisecondsSince(WallClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(WallClock::now() - start).count();
}

class NoMapRouter final : public NotificationDetailsRouterInput {
public:
    std::shared_ptr<MapsModuleInput> embedMap(std::weak_ptr<MapsModuleOutput>) override { return nullptr; }
    void close() override {}
};

// A text of `bytes` bytes: sentences with a number and an address each.
std::string longText(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 80);
    for (int i = 0; text.size() < bytes; ++i)
        text += "Call +44 20 7946 " + std::to_string(1000 + i % 9000) +
                " or see https://fleet.example/track?id=" + std::to_string(i) + ". ";
    return text;
}

// Stores the message as a server's load brings it, and reads it back as the list does.
XJNotification storedMessage(PushStorage& store, std::string text, std::int64_t time)
{
    const PushRecordContext context{userId, false, "https://fleet.example.org"};
    Json message = {
        {"t", time},
        {"f", 0x14},
        {"tp", "unm"},
        {"p", {{"uid", 3001}, {"tm", time}, {"nf", "Speeding"}, {"text", std::move(text)}, {"x", 37.6}, {"y", 55.7}}}};
    std::promise<void> saved;
    store.saveLoadedMessages({std::move(message)}, context, [&](auto) { saved.set_value(); });
    saved.get_future().wait();
    std::promise<std::optional<XJNotification>> read;
    store.performOnIOQueue([&](std::shared_ptr<const PushStorage> self) {
        const auto opened = self ? self->openStore() : nullptr;
        for (const auto& stored : opened ? opened->objects(RlmXJNotification::className) : std::vector<Object>{})
            if (stored["time"] == time)
                return read.set_value(RlmXJNotification::toNotification(stored, opened.get()));
        read.set_value(std::nullopt);
    });
    if (auto found = read.get_future().get())
        return *found;
    std::printf("the message was not stored\n");
    std::exit(2);
}

struct Opened {
    double openMs = 0;  // made, shown and painted
    double stallMs = 0; // the longest hold of the main queue in the second after
    double raiseMs = 0; // the panel raised over the map and painted
    double raisedStallMs = 0;
};

// The longest gap of a timer that should fire every 5 ms, over a second: what a user's input
// would wait for.
double longestStall()
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, static_cast<double>(now - last));
        last = now;
    });
    tick.start(5);
    while (clock.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return longest;
}

Opened open(QWidget* root, const Localization& texts, const XJNotification& message)
{
    Opened figures;
    const auto start = WallClock::now();
    auto screen = std::make_shared<NotificationDetailsViewController>(texts, NotificationDetailsViewDependencies{});
    auto presenter = std::make_shared<NotificationDetailsPresenter>(
        message, screen->weakAs<NotificationDetailsViewInput>(), nullptr, std::make_shared<NoMapRouter>(),
        NotificationDetailsDependencies{});
    screen->output = presenter;
    QWidget* shown = screen->view();
    shown->setParent(root);
    shown->setGeometry(root->rect());
    shown->show();
    shown->repaint();
    figures.openMs = millisecondsSince(start);

    figures.stallMs = longestStall();
    if (screen->canExpand()) {
        const auto raise = WallClock::now();
        screen->setDescriptionOnTop(true, false);
        shown->repaint();
        figures.raiseMs = millisecondsSince(raise);
        figures.raisedStallMs = longestStall();
    }
    shown->hide();
    shown->setParent(nullptr);
    return figures;
}

int run(std::size_t bytes)
{
    const auto folder = std::filesystem::temp_directory_path() / ("details-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Shared: its queue hands its tasks the store they run on.
    const auto store = std::make_shared<PushStorage>(PushStorage::makeConfiguration(folder));
    const auto longMessage = storedMessage(*store, longText(bytes), 1700000000);
    const auto shortMessage = storedMessage(*store, "Truck 12 went over the speed limit: 97 km/h", 1700000060);

    MainWindow window(themeOf(ConfigManager(ConfigManager::resourceFolder() / "Config" / "config.json")));
    auto rootScreen = std::make_shared<ViewController>();
    window.setRootViewController(rootScreen);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    Localization texts{Localization::defaultStringsFolder(), "en"};

    const int rounds = 7;
    std::vector<double> longOpen, longStall, longRaise, longRaisedStall, shortOpen, shortStall;
    for (int round = 0; round < rounds; ++round) {
        const auto a = open(rootScreen->view(), texts, longMessage);
        longOpen.push_back(a.openMs);
        longStall.push_back(a.stallMs);
        longRaise.push_back(a.raiseMs);
        longRaisedStall.push_back(a.raisedStallMs);
        const auto b = open(rootScreen->view(), texts, shortMessage);
        shortOpen.push_back(b.openMs);
        shortStall.push_back(b.stallMs);
    }
    std::filesystem::remove_all(folder);
    const double opened = median(longOpen);
    std::printf("a stored message's details, made to painted (wall-clock, medians of %d rounds, window %d x %d)\n",
                rounds, 1280, 800);
    std::printf("  %zu bytes with links and numbers: %.1f ms to open, the main queue held %.1f ms at most after\n",
                longMessage.text.size(), opened, median(longStall));
    std::printf("  its panel raised to show all of it: %.1f ms, the main queue held %.1f ms at most after\n",
                median(longRaise), median(longRaisedStall));
    std::printf("  one sentence: %.1f ms to open, held %.1f ms at most after\n", median(shortOpen), median(shortStall));
    std::printf("  goal: under 100 ms to open\n");
    return opened < 100 ? 0 : 1;
}

} // namespace
} // namespace fleet

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fleet::loadAppFonts();
    const std::size_t bytes = argc > 1 ? static_cast<std::size_t>(std::max(1000, std::atoi(argv[1]))) : 1000000;
    return fleet::run(bytes);
}
