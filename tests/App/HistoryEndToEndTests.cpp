// A unit's history against the simulated fleet: the history screen beside a map in a window,
// driven by keys as a user would.
#include "AppEndToEndFixture.hpp"

#include "App/HistoryMapOnStrategy.hpp"
#include "App/Views/UnitCardScreens.hpp"
#include "History/HistoryContext.hpp"
#include "History/UnitInfoHistoryInteractor.hpp"
#include "History/UnitInfoHistoryPresenter.hpp"
#include "History/Views/HistoryDatesStripView.hpp"
#include "History/Views/HistoryListView.hpp"
#include "History/Views/UnitInfoHistoryViewController.hpp"
#include "Maps/MapStrategy.hpp"
#include "Maps/TileLoader.hpp"
#include "Maps/Views/TileMapView.hpp"
#include "Network/ImageCache.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"

#include <QAccessible>
#include <QHBoxLayout>

#include <ctime>

namespace fleet::test {
namespace {

// The card's map as the history screen reaches it.
class MapHost final : public HistoryMapHost {
public:
    explicit MapHost(MapStrategy& strategy) : map_(strategy) {}
    HistoryMap* currentMap() override { return &map_; }

private:
    HistoryMapOnStrategy map_;
};

class HistoryEndToEndTest : public AppEndToEndTest {
protected:
    std::optional<Unit> firstUnit()
    {
        // One read at a time: the next is asked for once the last found the store still empty.
        auto units = std::make_shared<std::vector<Unit>>();
        auto reading = std::make_shared<std::atomic<bool>>(false);
        const bool found = QTest::qWaitFor(
            [&] {
                if (*reading)
                    return false;
                if (!units->empty())
                    return true;
                *reading = true;
                services->dataStorage()->getUnits([units, reading](std::vector<Unit> all) {
                    *units = std::move(all);
                    *reading = false;
                });
                return false;
            },
            20000);
        if (!found)
            return std::nullopt;
        std::sort(units->begin(), units->end(), [](const Unit& a, const Unit& b) { return a.id < b.id; });
        return units->front();
    }

    // The first row of a kind, as the list shows it now.
    std::optional<HistoryIndexPath> rowOf(EventType type, std::optional<TripState> state = std::nullopt) const
    {
        auto& list = screen()->historyDisplayManager();
        for (int section = 0; section < list.numberOfSections(); ++section)
            for (int row = 0; row < list.numberOfRows(section); ++row)
                if (list.row({section, row}).event.type == type)
                    return HistoryIndexPath{section, row};
        (void)state;
        return std::nullopt;
    }

    bool loaded(std::size_t days) const
    {
        return screen()->historyDisplayManager().numberOfSections() == static_cast<int>(days) &&
               !screen()->isLoadingShown() && screen()->tableView()->isEnabled();
    }
    const HistoryTransferModel* transferModel(double dayStart) const
    {
        const auto* presenter = dynamic_cast<const UnitInfoHistoryPresenter*>(module.get());
        if (!presenter || !presenter->interactor)
            return nullptr;
        for (const auto& day : presenter->interactor->transferModels())
            if (day.fromTime == dayStart)
                return &day;
        return nullptr;
    }

    // A click on the row.
    void choose(HistoryIndexPath path)
    {
        auto* table = screen()->tableView();
        ASSERT_TRUE(clickItem(*table, table->model()->index(table->flatRow(path), 0)));
    }
    // The wheel turned over the list until it shows its first rows (or its last).
    static void wheelToEnd(QAbstractItemView& list, bool top)
    {
        for (int turn = 0; turn < 200; ++turn) {
            const QScrollBar* bar = list.verticalScrollBar();
            if (bar->value() == (top ? bar->minimum() : bar->maximum()))
                return;
            ASSERT_TRUE(wheel(list.viewport(), top ? 15 : -15));
        }
        FAIL() << "the wheel did not reach the list's end";
    }

    // A day's driving and parking, as the simulated fleet's replies gave them: neither is
    // negative, and together they fill at most the part of the day gone by (the parking time
    // is rounded up to a whole minute). The total row shows no negative duration either.
    void expectSaneTotals(const UnitInfoHistoryModuleInput& module, double dayStart, const HistoryContext& context)
    {
        const auto* presenter = dynamic_cast<const UnitInfoHistoryPresenter*>(&module);
        ASSERT_TRUE(presenter && presenter->interactor);
        const auto& days = presenter->interactor->transferModels();
        const auto day = std::find_if(days.begin(), days.end(), [&](const auto& d) { return d.fromTime == dayStart; });
        ASSERT_NE(day, days.end());
        const auto& totals = day->totalEvent;
        const double gone = std::min(context.dayOf(dayStart).length(), context.serverTime - dayStart);
        EXPECT_GE(totals.totalTripDuration, 0);
        EXPECT_GE(totals.totalParkingDuration, 0);
        EXPECT_LE(totals.totalTripDuration + totals.totalParkingDuration, gone + 60)
            << "driving " << totals.totalTripDuration << " s and parking " << totals.totalParkingDuration << " s in "
            << gone << " s of the day";
        auto& list = screen()->historyDisplayManager();
        for (const auto& shown : list.viewModels()) {
            if (shown.id != static_cast<std::uint64_t>(dayStart) || !shown.totalEventViewModel ||
                !shown.totalEventViewModel->titles)
                continue;
            for (const auto& title : *shown.totalEventViewModel->titles) {
                EXPECT_EQ(title.title.find('-'), std::string::npos) << title.title;
            }
        }
    }

    // Moves the server's clock on to the morning after its zone's next change of the clocks
    // (the last Sundays of March and October, 01:00 UTC), before anyone signs in.
    void moveServerToTheDayAfterAClockChange()
    {
        const auto state = simControl("GET", "/sim/state");
        ASSERT_TRUE(state && state->contains("tm"));
        const double now = (*state)["tm"].get<double>();
        auto lastSunday = [](int year, int month) {
            std::tm day{};
            day.tm_year = year - 1900;
            day.tm_mon = month; // the first of the next month, less a day
            day.tm_mday = 1;
            day.tm_hour = 1;
            const std::time_t t = timegm(&day) - 86400;
            std::tm last{};
            gmtime_r(&t, &last);
            return static_cast<double>(t) - last.tm_wday * 86400.0;
        };
        const std::time_t seconds = static_cast<std::time_t>(now);
        std::tm today{};
        gmtime_r(&seconds, &today);
        double change = 0;
        for (int year = today.tm_year + 1900; change == 0; ++year)
            for (int month : {3, 10})
                if (const double at = lastSunday(year, month); change == 0 && at > now + 86400)
                    change = at;
        // Monday, 10:00 UTC: late morning in the zone, with a morning's driving behind.
        const auto moved = simControl("POST", "/sim/clock", Json{{"advance", change + 33 * 3600 - now}});
        ASSERT_TRUE(moved) << "the server's clock did not move";
    }

    // The history screen of a unit beside a map, as the card holds them, in a window of its own.
    void openScreen(const Unit& unit)
    {
        auto disk = std::make_shared<SerialQueue>("history-e2e.tiles");
        TileLoaderOptions tileOptions;
        tileOptions.userAgent = "nexolt-fleet/test";
        auto loader = std::make_shared<TileLoader>(
            *services->httpClient(), std::make_shared<ImageCache>(folder.path / "tiles"), disk, tileOptions);
        historyWindow = std::make_unique<QWidget>();
        historyWindow->resize(1180, 720);
        auto* layout = new QHBoxLayout(historyWindow.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        map = new TileMapView(
            loader,
            [this] {
                TileUrlContext context;
                context.renderBase = services->session().gisUrlHelper().url(GisServiceType::render, services->config());
                context.userId = services->session().user() ? services->session().user()->id : 0;
                context.sessionId = services->session().sessionId();
                context.serverAddress = services->config().sdkUrl();
                return context;
            },
            icons, services->texts(), TileMapView::Style{}, historyWindow.get());
        mapStrategy = std::make_unique<MapStrategy>(*map, markerScale);
        mapHost = std::make_shared<MapHost>(*mapStrategy);
        layout->addWidget(map, 1);

        UnitInfoHistoryScreenClock clock;
        clock.context = [this] { return services->historySession()->current().context; };
        ownScreen = std::make_shared<UnitInfoHistoryViewController>(services->texts(), clock);
        module = configureUnitInfoHistory(*ownScreen, unit, mapHost, {}, services->historyScreenDependencies());
        ownScreen->view()->setFixedWidth(440);
        layout->addWidget(ownScreen->view());
        historyWindow->show();
        // The window system gives a window it maps the keyboard.
        historyWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(historyWindow.get(), longWait));
    }
    void TearDown() override
    {
        ownScreen.reset();
        module.reset();
        historyWindow.reset();
        AppEndToEndTest::TearDown();
    }

    const IconFontLoader icons;
    MarkerImageScale markerScale{1};
    std::unique_ptr<QWidget> historyWindow;
    TileMapView* map = nullptr;
    std::unique_ptr<MapStrategy> mapStrategy;
    std::shared_ptr<MapHost> mapHost;
    std::shared_ptr<UnitInfoHistoryModuleInput> module;
    // The history screen this fixture made (in a window of its own); none when a case uses the
    // card's.
    std::shared_ptr<UnitInfoHistoryViewController> ownScreen;
    // The history screen shown: the fixture's own, else the one of the card's events tab.
    std::shared_ptr<UnitInfoHistoryViewController> screen() const
    {
        if (ownScreen)
            return ownScreen;
        if (auto shown = card())
            for (const auto& child : shown->children())
                if (auto history = std::dynamic_pointer_cast<UnitInfoHistoryViewController>(child))
                    return history;
        return nullptr;
    }
};

TEST_F(HistoryEndToEndTest, AUnitsTodayAndYesterdayWithATripAndAParkingOnTheMap)
{
    signIn();
    const auto unit = firstUnit();
    ASSERT_TRUE(unit) << "the fleet's units did not reach the store";

    openScreen(*unit);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(historyWindow.get()));
    auto& strategy = *mapStrategy;

    // Today loads first.
    auto& list = screen()->historyDisplayManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 1 && !screen()->isLoadingShown(); }, 30000))
        << "today did not load";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isShownDatePicker(); }, 3000));
    const auto context = services->historySession()->current().context;
    const double today = screen()->datesDisplayManager().unixDayStart(0);
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(today));
    EXPECT_TRUE(context.isSameLocalDay(today, context.serverTime));
    expectSaneTotals(*module, today, services->historySession()->current().context);
    ASSERT_TRUE(
        saveScreenshot(*historyWindow, QString::fromStdString((screenshotFolder() / "history_today.png").string())));

    // Page Up at the top of the list brings yesterday above it.
    auto* table = screen()->tableView();
    wheelToEnd(*table, true);
    ASSERT_TRUE(tabTo(table));
    press(Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 2 && table->isEnabled(); }, 30000))
        << "yesterday did not load";
    const double yesterday = context.dayOf(today - 1).start;
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(yesterday));
    EXPECT_FALSE(table->isEndLoading(HistoryListView::End::top));
    expectSaneTotals(*module, yesterday, services->historySession()->current().context);

    // A trip: its track on the map, start and finish pinned.
    const auto trip = rowOf(EventType::trip);
    ASSERT_TRUE(trip) << "the fleet drove no trip in two days";
    choose(*trip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strategy.polylines().empty() && !screen()->isLoadingShown(); }, 20000))
        << "the trip's track was not drawn";
    EXPECT_EQ(strategy.markers().extraMarkers().size(), 2u) << "start and finish";
    EXPECT_TRUE(list.row(*trip).selected);
    // What a screen reader hears of the trip and the day's total: each figure after the word
    // its icon stands for, and the chosen row as selected.
    {
        auto* reader = QAccessible::queryAccessibleInterface(table);
        ASSERT_TRUE(reader && reader->tableInterface());
        auto heard = [&](HistoryIndexPath path) {
            auto* cell = reader->tableInterface()->cellAt(table->flatRow(path), 0);
            return cell ? std::make_pair(cell->text(QAccessible::Name), bool(cell->state().selected))
                        : std::make_pair(QString(), false);
        };
        const auto [tripName, tripSelected] = heard(*trip);
        EXPECT_TRUE(tripName.startsWith(QStringLiteral("Trip, "))) << tripName.toStdString();
        for (const char* word : {"Duration ", "Distance ", "Top speed "})
            EXPECT_TRUE(tripName.contains(QLatin1String(word))) << tripName.toStdString();
        EXPECT_TRUE(tripSelected);
        const auto [totalName, totalSelected] = heard({trip->section, 0});
        EXPECT_TRUE(totalName.startsWith(QStringLiteral("Day total, "))) << totalName.toStdString();
        for (const char* word : {"Driving ", "Distance ", "Parking "})
            EXPECT_TRUE(totalName.contains(QLatin1String(word))) << totalName.toStdString();
        EXPECT_FALSE(totalSelected);
    }
    QTest::qWait(1500); // the tiles
    map->grab().save(QString::fromStdString((screenshotFolder() / "history_trip_map_only.png").string()));
    ASSERT_TRUE(saveScreenshot(*historyWindow,
                               QString::fromStdString((screenshotFolder() / "history_trip_on_map.png").string())));

    // A parking: one pin, no track.
    const auto parking = rowOf(EventType::parking);
    ASSERT_TRUE(parking) << "the fleet never parked in two days";
    choose(*parking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strategy.polylines().empty(); }, 5000));
    ASSERT_EQ(strategy.markers().extraMarkers().size(), 1u);
    const auto& pin = strategy.markers().extraMarkers().front();
    ASSERT_TRUE(pin.stateImage);
    EXPECT_EQ(pin.stateImage->name, "pin_parking");
    EXPECT_TRUE(list.row(*parking).selected);
    EXPECT_FALSE(list.row(*trip).selected) << "one row is selected at a time";
    QTest::qWait(800);
    ASSERT_TRUE(saveScreenshot(*historyWindow,
                               QString::fromStdString((screenshotFolder() / "history_parking_on_map.png").string())));

    // Page Down at the bottom asks for the day after the newest: today again, in its place.
    wheelToEnd(*table, false);
    ASSERT_TRUE(tabTo(table));
    press(Qt::Key_PageDown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table->isEndLoading(HistoryListView::End::bottom); }, 30000));
    EXPECT_EQ(list.numberOfSections(), 2);

    // A chip picked with the keyboard: the loading view, then that day alone.
    auto* chips = screen()->datePickerView()->collectionView();
    ASSERT_TRUE(tabTo(chips));
    press(Qt::Key_Home);
    ASSERT_EQ(chips->currentIndex().row(), 0);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    EXPECT_TRUE(screen()->isLoadingShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 1 && !screen()->isLoadingShown(); }, 30000));
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(screen()->datesDisplayManager().unixDayStart(2)));
    EXPECT_EQ(screen()->datesDisplayManager().displayIndexPath(), (DateIndexPath{2, 0}));
    // The picked chip, and it alone, is selected for a screen reader.
    {
        auto* reader = QAccessible::queryAccessibleInterface(chips);
        ASSERT_TRUE(reader && reader->tableInterface());
        std::vector<int> selected;
        for (int row = 0; row < 10; ++row)
            if (auto* cell = reader->tableInterface()->cellAt(row, 0); cell && cell->state().selected)
                selected.push_back(row);
        EXPECT_EQ(selected, (std::vector<int>{screen()->datePickerView()->row({2, 0})}));
        EXPECT_EQ(reader->tableInterface()->selectedCellCount(), 1);
    }
    ASSERT_TRUE(saveScreenshot(*historyWindow,
                               QString::fromStdString((screenshotFolder() / "history_picked_day.png").string())));
}

TEST_F(HistoryEndToEndTest, AUnitCardsEventsTabShowsTodayAndPutsTheCardInItsEventMode)
{
    services->userDefaults().remove("lastInfoTabIndex");
    services->userDefaults().remove("lastInfoTabState");
    signIn();
    const auto unit = firstUnit();
    ASSERT_TRUE(unit) << "the fleet's units did not reach the store";

    ASSERT_TRUE(openUnitCard(unit->name));
    settle();
    ASSERT_TRUE(click(card()->segmentedControl->buttons()[1]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen() != nullptr; }, 5000)) << "the events tab holds no history screen";

    // Today, as the strip's first chip counts it.
    auto& list = screen()->historyDisplayManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 1 && !screen()->isLoadingShown(); }, 30000))
        << "today did not load in the card";
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(screen()->datesDisplayManager().unixDayStart(0)));
    EXPECT_TRUE(screen()->view()->isVisible());
    shoot("history-in-card.png", {1280, 800});

    // A chosen parking: the card goes to its event mode, its panel to the middle.
    const auto presenter = [&] { return std::dynamic_pointer_cast<UnitInfoContainerPresenter>(card()->output); };
    ASSERT_TRUE(presenter());
    EXPECT_EQ(presenter()->mode().kind, UnitInfoMode::Kind::monitoring);
    // The panel up to the whole height, by Alt+Up.
    for (int up = 0; up < 3 && card()->currentUnitDetailsViewState() != DraggableViewState::max; ++up) {
        press(Qt::Key_Up, Qt::AltModifier);
        if (QTest::qWaitFor([&] { return card()->currentUnitDetailsViewState() == DraggableViewState::max; }, 2000))
            break;
    }
    ASSERT_EQ(card()->currentUnitDetailsViewState(), DraggableViewState::max);
    const auto parking = rowOf(EventType::parking);
    ASSERT_TRUE(parking) << "the unit never parked today";
    choose(*parking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter()->mode().kind == UnitInfoMode::Kind::event; }, 5000));
    EXPECT_TRUE(presenter()->mode().canUpdateMap);
    EXPECT_EQ(card()->currentUnitDetailsViewState(), DraggableViewState::midl);
    EXPECT_TRUE(list.row(*parking).selected);
    QTest::qWait(800);
    shoot("history-in-card-parking.png", {1280, 800});

    // Back on the information tab the card follows the unit live again; the events tab keeps
    // its screen and unmarks the shown event's row when it comes back.
    ASSERT_TRUE(click(card()->segmentedControl->buttons()[0]));
    EXPECT_EQ(presenter()->mode().kind, UnitInfoMode::Kind::monitoring);
    ASSERT_TRUE(click(card()->segmentedControl->buttons()[1]));
    EXPECT_FALSE(list.row(*parking).selected);
}

TEST_F(HistoryEndToEndTest, ThreeDaysByKeyboardAcrossAChangeOfTheClocks)
{
    moveServerToTheDayAfterAClockChange();
    signIn();
    const auto unit = firstUnit();
    ASSERT_TRUE(unit) << "the fleet's units did not reach the store";
    openScreen(*unit);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(historyWindow.get()));
    auto& list = screen()->historyDisplayManager();
    auto& strip = screen()->datesDisplayManager();
    auto* table = screen()->tableView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(1); }, 30000)) << "today did not load";

    const auto context = services->historySession()->current().context;
    const double today = strip.unixDayStart(0);
    const auto changeDay = context.dayOf(today - 1);
    const auto dayBefore = context.dayOf(changeDay.start - 1);
    ASSERT_NE(changeDay.length(), 86400) << "the session knows no change of the clocks yesterday";
    EXPECT_EQ(context.dayOf(today).length(), 86400);

    // Home loads today again, slowly; Page Up meanwhile is refused, and leaves no gap behind.
    ASSERT_TRUE(simControl("POST", "/sim/fault",
                           Json{{"op", "events/load"}, {"kind", "slow"}, {"delayMs", 1500}, {"count", 1}}));
    ASSERT_TRUE(tabTo(table));
    press(Qt::Key_Home);
    ASSERT_TRUE(screen()->isLoadingShown());
    // Page Up to the top, then once more at the top.
    for (int page = 0; page < 50 && table->verticalScrollBar()->value() > table->verticalScrollBar()->minimum(); ++page)
        press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(1); }, 30000)) << "today did not load again";

    // Page Up: the day of the change, whole, above today.
    for (int page = 0; page < 50 && table->verticalScrollBar()->value() > table->verticalScrollBar()->minimum(); ++page)
        press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(2); }, 30000))
        << "the day of the change did not load; the list rests at " << table->verticalScrollBar()->value() << " of "
        << table->verticalScrollBar()->minimum() << "–" << table->verticalScrollBar()->maximum();
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(changeDay.start)) << "no day skipped";
    EXPECT_EQ(strip.displayIndexPath(), (DateIndexPath{1, 0}));
    const auto* change = transferModel(changeDay.start);
    ASSERT_TRUE(change);
    const auto& totals = change->totalEvent;
    // Driving and parking fill the day's own length; the parking time is rounded up to a minute.
    EXPECT_GE(totals.totalTripDuration + totals.totalParkingDuration, changeDay.length());
    EXPECT_LT(totals.totalTripDuration + totals.totalParkingDuration, changeDay.length() + 60);
    ASSERT_TRUE(change->events);
    for (const auto& event : *change->events)
        EXPECT_LT(event.fromTime(), changeDay.end) << "an event of the day after";
    ASSERT_TRUE(saveScreenshot(*historyWindow,
                               QString::fromStdString((screenshotFolder() / "history_clock_change_day.png").string())));

    // Down from the top goes through the rows, choosing each: a trip draws its track.
    for (int step = 0; step < 80 && table->currentIndex().row() > 0; ++step)
        press(Qt::Key_Up);
    std::optional<HistoryIndexPath> trip;
    for (int step = 0; step < 80 && !trip; ++step) {
        press(Qt::Key_Down);
        const auto at = table->indexPath(table->currentIndex().row());
        if (at && list.row(*at).event.type == EventType::trip)
            trip = at;
    }
    ASSERT_TRUE(trip) << "no trip in two days";
    EXPECT_TRUE(list.row(*trip).selected);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !mapStrategy->polylines().empty() && !screen()->isLoadingShown(); }, 20000))
        << "the trip's track was not drawn";
    EXPECT_EQ(mapStrategy->markers().extraMarkers().size(), 2u) << "start and finish";
    press(Qt::Key_Up);
    const auto above = table->indexPath(table->currentIndex().row());
    ASSERT_TRUE(above);
    EXPECT_EQ(list.row(*above).selected, list.row(*above).event.isSelectable);
    QTest::qWait(1200); // the tiles
    ASSERT_TRUE(saveScreenshot(*historyWindow,
                               QString::fromStdString((screenshotFolder() / "history_keyboard_rows.png").string())));

    // Right: the day before the change alone, as its chip picks it; Left: the change day again.
    press(Qt::Key_Right);
    EXPECT_TRUE(screen()->isLoadingShown());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loaded(1) && list.viewModels()[0].id == static_cast<std::uint64_t>(dayBefore.start); }, 30000))
        << "the day before the change did not load";
    EXPECT_EQ(strip.displayIndexPath(), (DateIndexPath{2, 0}));
    ASSERT_TRUE(saveScreenshot(*historyWindow,
                               QString::fromStdString((screenshotFolder() / "history_day_before.png").string())));
    press(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loaded(1) && list.viewModels()[0].id == static_cast<std::uint64_t>(changeDay.start); }, 30000));
    EXPECT_EQ(strip.displayIndexPath(), (DateIndexPath{1, 0}));

    // Home: today.
    press(Qt::Key_Home);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loaded(1) && list.viewModels()[0].id == static_cast<std::uint64_t>(today); }, 30000));
    EXPECT_EQ(strip.displayIndexPath(), (DateIndexPath{0, 0}));
}

} // namespace
} // namespace fleet::test
