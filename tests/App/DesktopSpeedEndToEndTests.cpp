// How long the desktop forms hold the main queue with a fleet of 10,000 units loaded: a row's
// menu opens within one short turn of the queue, and a unit of the map opens its card.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/TableView.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitInfoDetailsViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"

#include <QTimer>

#include <functional>
#include <optional>

#include <ctime>
#include <dlfcn.h>

namespace fleet::test {
namespace {

// The processor time of the calling thread, in milliseconds: what a turn costs, whatever else
// the machine runs meanwhile.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The main queue's turns while it runs: a timer due at once measures what the queue did between
// two of its calls, which is at least one whole turn of everything else. The turn in which
// `shown` first holds is the one that opened what was asked.
class TurnWatch {
public:
    explicit TurnWatch(std::function<bool()> shown) : shown_(std::move(shown))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = threadMilliseconds();
            longest_ = std::max(longest_, now - last_);
            if (!opening_ && shown_())
                opening_ = now - last_;
            last_ = now;
        });
        last_ = threadMilliseconds();
        timer_.start();
    }
    std::optional<double> opening() const { return opening_; }
    double longest() const { return longest_; }

private:
    std::function<bool()> shown_;
    QTimer timer_;
    double last_ = 0, longest_ = 0;
    std::optional<double> opening_;
};

// The goal, in processor time of the main thread. Where the core is checked by the address
// sanitizer (the test command's build), every allocation of the process goes through it and
// a turn costs a few times more: the figure that counts is the optimised build's.
constexpr double turnGoalMs = 16;
double turnLimitMs()
{
    static const bool checked = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
    return checked ? 4 * turnGoalMs : turnGoalMs;
}

class DesktopSpeedEndToEndTest : public AppEndToEndTest {
protected:
    // Ten thousand units take a loaded two-core machine over a minute to sign in with and load.
    static constexpr int fleetWait = 3 * longWait;
    DesktopSpeedEndToEndTest() : AppEndToEndTest({"--units", "10000", "--monitored", "10000"}) { tabsWait = fleetWait; }

    // What a user's action cost: the turn that handled the input, the turn in which what it
    // opened first shows (none if it never did), and the longest turn until it is drawn.
    struct Cost {
        double input = 0;
        std::optional<double> opening;
        double longest = 0;
    };
    template <class Act>
    Cost measure(Act act, std::function<bool()> shown)
    {
        Cost cost;
        const double before = threadMilliseconds();
        act();
        cost.input = threadMilliseconds() - before;
        if (shown())
            cost.opening = cost.input;
        TurnWatch watch(shown);
        EXPECT_TRUE(QTest::qWaitFor(shown, 20000));
        QTest::qWait(100); // its first drawing
        if (!cost.opening)
            cost.opening = watch.opening();
        cost.longest = watch.longest();
        return cost;
    }
    static void print(const char* what, const Cost& cost)
    {
        std::printf("[ figures  ] %s: %.1f ms (input turn), %.1f ms (turn it opened in), %.1f ms (longest turn "
                    "until drawn)\n",
                    what, cost.input, cost.opening.value_or(-1), cost.longest);
        std::fflush(stdout);
    }
};

TEST_F(DesktopSpeedEndToEndTest, TheRowMenuOpensInOneShortTurnAndTheCardOpensWithTenThousandUnits)
{
    signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->liveFleet()->snapshot()->units().size() == 10000; }, fleetWait))
        << "the fleet did not load";
    ASSERT_TRUE(openTab(TabContentType::monitoring));
    ASSERT_TRUE(QTest::qWaitFor([this] { return unitsList() && unitsList()->rows()->size() == 10000; }, fleetWait));
    settle();

    // A right click on a row: the row's menu, anchored at the pointer. The first menu of the
    // session also loads what every menu draws with; the next ones show the cost of a menu
    // alone, the least of them what it costs on a machine that other work slows at times.
    auto* table = unitsList()->tableView();
    std::optional<Cost> menu;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(showRow(*table, {0, round}));
        QPointer<ChoiceMenu> shown;
        const Cost cost = measure(
            [&] {
                rightClickRow(*table, {0, round});
            },
            [&] {
                auto sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
                shown = sheet ? sheet->menu() : nullptr;
                return shown && shown->isVisible();
            });
        print(round == 0 ? "first row menu" : "row menu", cost);
        if (round > 0 && (!menu || cost.opening.value_or(1e9) < menu->opening.value_or(1e9)))
            menu = cost;
        ASSERT_TRUE(shown);
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 5000));
        settle();
    }

    // A click on the topmost unit's marker, the map redrawn by every poll, opens that unit: its
    // card, a side panel beside the map.
    TurnWatch showing([] { return false; });
    TileMapView* map = showMapTab();
    ASSERT_TRUE(map) << "no units on the map";
    // The turns that draw the rest, watched for a few seconds: icons, captions and polls may
    // keep a slow machine at them much longer, which fails nothing.
    const bool captioned = QTest::qWaitFor([&] { return map->captionlessTileCount() == 0; }, 5000);
    const double showingLongest = showing.longest();
    std::printf("[ figures  ] map tab's first showing: %.1f ms (longest turn), %zu markers drawn%s\n", showingLongest,
                map->drawnMarkerCount(), captioned ? "" : ", captions still drawing after 5 s");
    settle();
    // So many units: the map says it will group them, over the window, and a user answers
    // before pointing at a marker.
    ASSERT_TRUE(answerAlert(textOf("GROUPING_WILL_BE_TURNED_ON"), textOf("OK")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = map->shownUnits();
            return std::any_of(shown.begin(), shown.end(), [](const auto& item) { return item.clusterId != 0; });
        },
        longWait))
        << "the units were not grouped";
    // The wheel zooms in on the middle until a unit stands alone, out of the groups.
    std::optional<TileMapView::ShownUnit> unit;
    const auto alone = [&] {
        unit.reset();
        for (const auto& item : map->shownUnits())
            if (item.clusterId == 0)
                unit = item;
        return unit.has_value();
    };
    for (int notch = 0; notch < 16 && !QTest::qWaitFor(alone, 1500); ++notch)
        ASSERT_TRUE(wheel(map, 120));
    settle();
    ASSERT_TRUE(alone()) << "no unit stands alone on the map";
    const Cost opening = measure([&] { click(map, Qt::LeftButton, {}, unit->rect.center().toPoint()); },
                                 [&] { return card() != nullptr; });
    print("unit card", opening);
    const auto opened = [&] { return card(); };
    ASSERT_TRUE(opened()) << "the click opened no card";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened()->headerView->titleLabel->text().isEmpty(); }, 10000));
    EXPECT_TRUE(unit->name.startsWith(opened()->headerView->titleLabel->text()))
        << unit->name.toStdString() << " clicked, " << opened()->headerView->titleLabel->text().toStdString()
        << " opened";
    // Its content comes from the live fleet at once, whatever the server and the store are
    // busy with (a loading view stood there for 4–77 s while the details' load waited on them).
    auto infoTab = [&]() -> std::shared_ptr<UnitInfoDetailsViewController> {
        for (const auto& child : opened()->children())
            if (auto tab = std::dynamic_pointer_cast<UnitInfoDetailsViewController>(child))
                return tab;
        return nullptr;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return infoTab() && !infoTab()->sections().empty(); }, 5000))
        << "the card's information did not show";
    EXPECT_TRUE(infoTab() && (!infoTab()->loadingView || !infoTab()->loadingView->isVisible()));
    settle();
    shoot("desktop-speed-card-10000.png", {1600, 1000});

    ASSERT_TRUE(menu && menu->opening);
    EXPECT_LT(menu->input, turnLimitMs());
    EXPECT_LT(*menu->opening, turnLimitMs());
    // The card opens from the live fleet, whatever the store is busy with, in one turn that
    // makes the whole screen: the map beside it draws the markers of the units it shows from
    // images shared by their look, and a few captions a turn. That turn is allowed twice a
    // short one (it took 600–1,400 ms when every marker's images were drawn in it).
    // The map tab's first showing of the fleet draws its markers' images and asks for their
    // icons over many turns (one turn of about a second drew 9,500 of them). The goal is one
    // short turn; what is left over it (about 240 ms of the checked build) is the fleet's
    // markers handed to the map in one turn and each paint going over every marker.
    EXPECT_LT(showingLongest, 8 * turnLimitMs());
    EXPECT_LT(opening.input, turnLimitMs());
    ASSERT_TRUE(opening.opening);
    EXPECT_LT(*opening.opening, 2 * turnLimitMs());
}

} // namespace
} // namespace fleet::test
