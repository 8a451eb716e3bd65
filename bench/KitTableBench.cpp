// The kit's table at fleet size, every figure measured in one run so that their ratios hold
// on a loaded machine: a scroll step (move by 20 points and paint) at 10,000 rows against the
// same at 100 rows; a change of 1,000 rows spread over the 10,000 against a change of only the
// rows on screen; a model reset (new row count, every row's height asked, the visible rows
// made and painted) at 10,000 rows against 100. Rows are the item lists' compact cells in a
// shown window. Times are the main thread's processor time, medians of rounds.
//
//   kit_table_bench [rows]   (10,000 by default; run offscreen: QT_QPA_PLATFORM=offscreen)

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Qt/AppFonts.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include "BenchClock.hpp"

#include <QApplication>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

// Names of units, as many as asked, in compact cells with one shared icon.
class UnitRows final : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 0;
    int configured = 0;
    QImage icon;

    int numberOfRows(TableView&, int) override { return rows; }
    qreal heightForRow(TableView&, IndexPath) override { return 56; }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        ++configured;
        auto& cell = table.dequeue<CompactItemCell>(QStringLiteral("unit"), indexPath);
        cell.titleLabel->setText(QStringLiteral("Truck %1").arg(indexPath.row + 1));
        cell.iconImageView->setImage(icon);
        return cell;
    }
};

struct Bench {
    MainWindow window;
    TableView* table = new TableView;
    std::shared_ptr<UnitRows> rows = std::make_shared<UnitRows>();

    Bench(const IconFontProvider& icons, const ConfigManager& config) : window(themeOf(config))
    {
        rows->icon = icons.image(IconFontCode::units, toQColor(config.baseColorCode()), std::nullopt, std::nullopt, 20);
        table->registerCell<CompactItemCell>(QStringLiteral("unit"));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window.setCentralWidget(table);
        window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        window.show();
        QApplication::processEvents();
    }

    void reset(int count)
    {
        rows->rows = count;
        table->reloadData();
        table->viewport()->repaint();
    }

    // One step of 20 points down, painted; back to the top at the end of the list.
    void scrollStep()
    {
        qreal next = table->contentOffset() + 20;
        if (next > table->contentHeight() - table->viewport()->height())
            next = 0;
        table->setContentOffset(next);
        table->viewport()->repaint();
    }

    int cellsAlive() const { return static_cast<int>(table->viewport()->findChildren<TableViewCell*>().size()); }
};

double timed(const std::function<void()>& work, int repeat)
{
    const double start = threadMilliseconds();
    for (int i = 0; i < repeat; ++i)
        work();
    return (threadMilliseconds() - start) / repeat;
}

int run(int fleet, const IconFontProvider& icons, const ConfigManager& config)
{
    Bench bench(icons, config);
    constexpr int rounds = 9;
    constexpr int small = 100;
    const int changed = std::min(1000, fleet);

    std::vector<IndexPath> spread;
    for (int i = 0; i < changed; ++i)
        spread.push_back({0, static_cast<int>(static_cast<long long>(i) * fleet / changed)});

    std::vector<double> scrollLarge, scrollSmall, changeSpread, changeVisible, resetLarge, resetSmall;
    int configuredBySpread = 0, configuredByVisible = 0, visibleRows = 0, alive = 0;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, so a burst of load on the machine falls on both sides of each ratio.
        resetLarge.push_back(timed([&] { bench.reset(fleet); }, 3));
        resetSmall.push_back(timed([&] { bench.reset(small); }, 3));

        bench.reset(fleet);
        bench.table->setContentOffset(fleet * 56.0 / 2);
        scrollLarge.push_back(timed([&] { bench.scrollStep(); }, 50));
        alive = std::max(alive, bench.cellsAlive());

        bench.table->setContentOffset(0);
        const auto onScreen = bench.table->indexPathsForVisibleRows();
        visibleRows = static_cast<int>(onScreen.size());
        bench.rows->configured = 0;
        changeSpread.push_back(timed(
            [&] {
                bench.table->reloadRows(spread);
                bench.table->viewport()->repaint();
            },
            5));
        configuredBySpread = bench.rows->configured / 5;
        bench.rows->configured = 0;
        changeVisible.push_back(timed(
            [&] {
                bench.table->reloadRows(onScreen);
                bench.table->viewport()->repaint();
            },
            5));
        configuredByVisible = bench.rows->configured / 5;

        bench.reset(small);
        scrollSmall.push_back(timed([&] { bench.scrollStep(); }, 50));
    }

    const auto line = [](const char* what, double large, double base, const char* baseName) {
        std::printf("%-34s %9.3f ms   %-28s %9.3f ms   ratio %5.2f\n", what, large, baseName, base, large / base);
    };
    std::printf("kit table, %d rows of compact cells in a %dx%d window, medians of %d rounds\n", fleet,
                MainWindow::defaultWidth, MainWindow::defaultHeight, rounds);
    std::printf("rows on screen %d, cells alive while scrolling %d rows: %d\n", visibleRows, fleet, alive);
    line("scroll step (20 pt, painted)", median(scrollLarge), median(scrollSmall), "at 100 rows");
    std::printf("%-34s cells filled %d of %d changed rows\n", "", configuredBySpread, changed);
    line("change of 1,000 rows", median(changeSpread), median(changeVisible), "of the rows on screen");
    std::printf("%-34s cells filled %d\n", "", configuredByVisible);
    line("model reset", median(resetLarge), median(resetSmall), "at 100 rows");
    return 0;
}

} // namespace
} // namespace fleet

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fleet::loadAppFonts();
    const fleet::IconFontLoader icons;
    const fleet::ConfigManager config(fleet::ConfigManager::resourceFolder() / "Config" / "config.json");
    const int rows = argc > 1 ? std::max(200, std::atoi(argv[1])) : 10000;
    return fleet::run(rows, icons, config);
}
