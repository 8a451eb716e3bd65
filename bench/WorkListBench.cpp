// The units list at fleet size: the main queue's share of one poll. A poll changed 1,000 of
// 10,000 monitored units; the live fleet has built the new snapshot, whose list the rows are,
// and the main queue swaps them in, rebinds the rows on screen and paints them. Measured against
// the same poll on a list of 100 units (all changed), in one run so the ratio holds on a
// loaded machine. Times are the main thread's processor time, medians of rounds.
//
//   work_list_bench [units]   (10,000 by default; run offscreen: QT_QPA_PLATFORM=offscreen)

#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Units/UnitsList/UnitsListPresenter.hpp"
#include "Units/Views/UnitsListViewController.hpp"

#include "BenchClock.hpp"

#include <QApplication>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

class NoInteractor final : public UnitsListInteractorInput {
public:
    void loadUnits(std::string) override {}
    void setShown(bool) override {}
};
class NoRouter final : public UnitsListRouterInput {
public:
    void openUnitInfo(const Unit&) override {}
    void showActions(ItemActionListEntity) override {}
};
class PassThrough final : public UnitsListViewOutput {
public:
    std::weak_ptr<UnitsListViewController> view;
    void viewIsReady() override
    {
        if (auto screen = view.lock())
            screen->setupInitialState();
    }
    void didSelect(const Unit&) override {}
    void didLongPress(const Unit&) override {}
    void didBeginScrolling() override {}
    void viewDidShow() override {}
    void viewDidHide() override {}
};

UnitRows fleetOf(int count, int poll, int changedEvery)
{
    std::vector<FleetUnit> units;
    units.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Unit unit(i + 1);
        char name[32];
        std::snprintf(name, sizeof name, "Truck %05d", i + 1);
        unit.name = name;
        Position position;
        position.time = 1767268800;
        position.latitude = 50 + i * 1e-4;
        position.longitude = 10 + i * 1e-4;
        // The units a poll changed move on and change speed.
        position.speed = i % changedEvery == 0 ? poll % 90 : 0;
        position.latitude += i % changedEvery == 0 ? poll * 1e-5 : 0;
        unit.position = position;
        unit.lastUpdateTime = 1767268800;
        units.push_back(std::make_shared<const Unit>(std::move(unit)));
    }
    return std::make_shared<const std::vector<FleetUnit>>(std::move(units));
}

// One list screen in a window, fed by its presenter, whose main queue the bench pumps.
struct Screen {
    MainWindow window{themeOf(ConfigManager(ConfigManager::resourceFolder() / "Config" / "config.json"))};
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    Localization texts{Localization::defaultStringsFolder(), "en"};
    std::shared_ptr<UnitsListViewController> view =
        std::make_shared<UnitsListViewController>(texts, UnitRowCardFactory());
    std::shared_ptr<PassThrough> output = std::make_shared<PassThrough>();
    std::shared_ptr<UnitsListPresenter> presenter =
        std::make_shared<UnitsListPresenter>(main, std::make_shared<NoInteractor>(), std::make_shared<NoRouter>());

    Screen()
    {
        output->view = view;
        view->output = output;
        presenter->view = view;
        auto root = std::make_shared<ViewController>();
        window.setRootViewController(root);
        window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        window.show();
        view->view()->setParent(root->view());
        view->view()->setGeometry(root->view()->rect());
        view->view()->show();
        QApplication::processEvents();
    }

    // Hands the presenter a delivery on the main queue, as the interactor does.
    void deliver(UnitRows rows)
    {
        main->async([presenter = presenter, rows = std::move(rows)] { presenter->didLoad(rows); });
    }
    // The main queue's share: the swap, the rebinding and the paint of the visible rows.
    double applyOnMain()
    {
        const double start = threadMilliseconds();
        main->pump();
        view->tableView()->viewport()->repaint();
        return threadMilliseconds() - start;
    }
};

int run(int fleet)
{
    Screen large;
    Screen small;
    large.deliver(fleetOf(fleet, 0, 10));
    large.applyOnMain();
    small.deliver(fleetOf(100, 0, 1));
    small.applyOnMain();

    const int rounds = 15;
    std::vector<double> largeTimes;
    std::vector<double> smallTimes;
    int inPlace = 0;
    for (int round = 1; round <= rounds; ++round) {
        large.deliver(fleetOf(fleet, round, 10));
        largeTimes.push_back(large.applyOnMain());
        inPlace += large.view->lastUpdate() == UnitsListViewController::LastUpdate::inPlace ? 1 : 0;
        small.deliver(fleetOf(100, round, 1));
        smallTimes.push_back(small.applyOnMain());
    }
    const double largeMs = median(largeTimes);
    const double smallMs = median(smallTimes);
    std::printf("units list, one poll on the main queue (processor time, medians of %d rounds, window %d x %d)\n",
                rounds, MainWindow::defaultWidth, MainWindow::defaultHeight);
    std::printf("  %d units, %d changed: %.2f ms (goal < 16 ms); rows rebound in place in %d of %d rounds\n", fleet,
                fleet / 10, largeMs, inPlace, rounds);
    std::printf("  100 units, all changed: %.2f ms\n", smallMs);
    std::printf("  ratio: %.2f x\n", smallMs > 0 ? largeMs / smallMs : 0.0);
    return largeMs < 16 ? 0 : 1;
}

} // namespace
} // namespace fleet

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fleet::loadAppFonts();
    const int units = argc > 1 ? std::max(200, std::atoi(argv[1])) : 10000;
    return fleet::run(units);
}
