// The notifications tab at 10,000 messages: the main queue's share of one store change that
// adds a message. The interactor has built the strip and the rows on its work queue; the main
// queue takes the strip, then the rows, finds the one new row by the messages' ids, inserts it
// into the table, hears the change end and paints the rows on screen (which format their time
// texts then). Measured against formatting the time texts of all 10,000 rows once, which a
// table that formats every row on each change would pay, in one run so the ratio holds on a
// loaded machine. Times are the main thread's processor time, medians of rounds.
//
//   notifications_list_bench [messages]   (10,000 by default; run offscreen: tools/headless.sh)

#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/Theme.hpp"
#include "Notifications/NotificationTimeFormatter.hpp"
#include "Notifications/NotificationsPresenter.hpp"
#include "Notifications/Views/NotificationsListView.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/Qt/AppFonts.hpp"

#include "BenchClock.hpp"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

constexpr double serverNow = 1767268800;
const char* const ruleNames[] = {"Speeding", "Geofence exit", "Alarm 10"};

// Answers are handed over by the bench, as the work queue would hand them.
class HeldInteractor final : public NotificationsInteractorInput {
public:
    void loadNotifications() override {}
    void notifications(std::optional<std::string>,
                       std::function<void(std::vector<NotificationInfo>)> completion) override
    {
        pending = std::move(completion);
    }
    void removeNotifications(std::vector<NotificationInfo>) override {}
    void markAllRead(std::optional<std::string>) override {}
    std::function<void(std::vector<NotificationInfo>)> pending;
};

class NoRouter final : public NotificationsRouterInput {
public:
    void openNotificationDetails(const XJNotification&) override {}
    bool canOpenNotificationSettings() const override { return false; }
    void openNotificationSettings() override {}
    void setUnreadIndicator(bool) override {}
};

NotificationInfo message(int index)
{
    NotificationInfo row;
    row.notification.name = ruleNames[index % 3];
    row.notification.userId = 7;
    row.notification.unitId = 100000 + index % 500;
    row.notification.time = static_cast<std::int64_t>(serverNow) - 3 * 86400 + index * 20;
    row.notification.text = "Truck " + std::to_string(index % 500) + " went over the speed limit";
    row.notification.params = R"({"x": 30.5, "y": 50.4})";
    char id[40];
    std::snprintf(id, sizeof id, "%032x", index);
    row.notification.uniqueId = id;
    row.name = row.notification.name;
    row.time = row.notification.time;
    row.text = row.notification.text;
    row.readed = true;
    row.position = Point{30.5, 50.4};
    row.unitName = "Truck " + std::to_string(index % 500);
    return row;
}

// Newest first, as the interactor gives them: messages 0 … count − 1.
std::vector<NotificationInfo> rowsUpTo(int count)
{
    std::vector<NotificationInfo> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = count - 1; i >= 0; --i)
        rows.push_back(message(i));
    return rows;
}

struct Tab {
    MainWindow window{themeOf(ConfigManager(ConfigManager::resourceFolder() / "Config" / "config.json"))};
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    Localization texts{Localization::defaultStringsFolder(), "en"};
    NotificationTimeFormatter formatter{texts, false};
    NotificationClock clock{serverNow, 10800, {}};
    std::shared_ptr<HeldInteractor> interactor = std::make_shared<HeldInteractor>();
    std::shared_ptr<NotificationsViewController> view;
    std::shared_ptr<NotificationsPresenter> presenter;
    const std::vector<NotificationTypeInfo> strip{{"All", false, false, true},
                                                  {"Alarm 10", false, false, false},
                                                  {"Geofence exit", false, false, false},
                                                  {"Speeding", false, false, false}};

    Tab()
    {
        NotificationsViewDependencies dependencies;
        dependencies.formattedTime = [this](const XJNotification& notification) {
            return formatter.formattedTime(notification, clock);
        };
        view = std::make_shared<NotificationsViewController>(texts, std::move(dependencies));
        presenter = NotificationsPresenter::make(
            view->weakAs<NotificationsViewInput>(),
            NotificationsPresenterDependencies{interactor, std::make_shared<NoRouter>(), main, nullptr});
        view->output = presenter;
        auto root = std::make_shared<ViewController>();
        window.setRootViewController(root);
        window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        window.show();
        view->view()->setParent(root->view());
        view->view()->setGeometry(root->view()->rect());
        view->view()->show();
        QApplication::processEvents();
    }

    // The interactor's strip and rows, as its work queue hands them over; the main queue's
    // processor time for them, up to the painted table.
    double change(std::vector<NotificationInfo> rows, bool first)
    {
        if (first)
            presenter->didLoadNotificationTypes(strip);
        else
            presenter->didUpdateNotificationTypes(strip);
        double start = threadMilliseconds();
        main->pump();
        double spent = threadMilliseconds() - start;
        // The rows are moved over on the work queue.
        auto answer = std::move(interactor->pending);
        answer(std::move(rows));
        start = threadMilliseconds();
        main->pump();
        QApplication::processEvents(); // the change's end, and the table laid out
        view->tableView->viewport()->repaint();
        spent += threadMilliseconds() - start;
        return spent;
    }

    double formatAll(const std::vector<NotificationInfo>& rows)
    {
        const double start = threadMilliseconds();
        std::size_t characters = 0;
        for (const auto& row : rows)
            characters += formatter.formattedTime(row.notification, clock).size();
        const double spent = threadMilliseconds() - start;
        if (characters == 0)
            std::printf("no time texts\n");
        return spent;
    }
};

int run(int count)
{
    Tab tab;
    tab.change(rowsUpTo(count), true);
    const int rounds = 21;
    std::vector<double> changes;
    std::vector<double> formats;
    int shown = count;
    for (int round = 0; round < rounds; ++round) {
        auto next = rowsUpTo(shown + 1);
        formats.push_back(tab.formatAll(next));
        changes.push_back(tab.change(std::move(next), false));
        ++shown;
        if (tab.view->tableView->model()->rowCount() != shown || tab.presenter->isUpdatingUI()) {
            std::printf("the table did not take the change (%d rows)\n", tab.view->tableView->model()->rowCount());
            return 2;
        }
    }
    const double changeMs = median(changes);
    const double formatMs = median(formats);
    const double ratio = formatMs > 0 ? changeMs / formatMs : 0;
    std::printf("notifications tab, one more message on the main queue (processor time, medians of %d rounds, "
                "window %d x %d)\n",
                rounds, MainWindow::defaultWidth, MainWindow::defaultHeight);
    std::printf("  %d rows + 1: strip, rows, one insertion, the end, the paint: %.2f ms\n", count, changeMs);
    std::printf("  the time texts of %d rows formatted once: %.2f ms\n", count, formatMs);
    std::printf("  ratio: %.3f (goal <= 0.5)\n", ratio);
    return ratio <= 0.5 ? 0 : 1;
}

} // namespace
} // namespace fleet

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fleet::loadAppFonts();
    const int messages = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    return fleet::run(messages);
}
