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

#include <QHBoxLayout>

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
        auto units = std::make_shared<std::vector<Unit>>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::optional<Unit> found;
        QTest::qWaitFor(
            [&] {
                if (*done && !units->empty())
                    return true;
                if (!*done || units->empty()) {
                    *done = false;
                    services->dataStorage()->getUnits([units, done](std::vector<Unit> all) {
                        *units = std::move(all);
                        *done = true;
                    });
                    QTest::qWait(300);
                }
                return *done && !units->empty();
            },
            20000);
        if (units->empty())
            return std::nullopt;
        std::sort(units->begin(), units->end(), [](const Unit& a, const Unit& b) { return a.id < b.id; });
        return units->front();
    }

    // The first row of a kind, as the list shows it now.
    std::optional<HistoryIndexPath> rowOf(EventType type, std::optional<TripState> state = std::nullopt) const
    {
        auto& list = screen->historyDisplayManager();
        for (int section = 0; section < list.numberOfSections(); ++section)
            for (int row = 0; row < list.numberOfRows(section); ++row)
                if (list.row({section, row}).event.type == type)
                    return HistoryIndexPath{section, row};
        (void)state;
        return std::nullopt;
    }

    void choose(HistoryIndexPath path)
    {
        auto* table = screen->tableView();
        table->setFocus();
        table->setCurrentIndex(table->model()->index(table->flatRow(path), 0));
        QTest::keyClick(table, Qt::Key_Return);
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
        const double gone = std::min(86400.0, context.localTime(context.serverTime) - context.localTime(dayStart));
        EXPECT_GE(totals.totalTripDuration, 0);
        EXPECT_GE(totals.totalParkingDuration, 0);
        EXPECT_LE(totals.totalTripDuration + totals.totalParkingDuration, gone + 60)
            << "driving " << totals.totalTripDuration << " s and parking " << totals.totalParkingDuration << " s in "
            << gone << " s of the day";
        auto& list = screen->historyDisplayManager();
        for (const auto& shown : list.viewModels()) {
            if (shown.id != static_cast<std::uint64_t>(dayStart) || !shown.totalEventViewModel ||
                !shown.totalEventViewModel->titles)
                continue;
            for (const auto& title : *shown.totalEventViewModel->titles) {
                EXPECT_EQ(title.title.find('-'), std::string::npos) << title.title;
            }
        }
    }

    std::shared_ptr<UnitInfoHistoryViewController> screen;
};

TEST_F(HistoryEndToEndTest, AUnitsTodayAndYesterdayWithATripAndAParkingOnTheMap)
{
    signIn();
    const auto unit = firstUnit();
    ASSERT_TRUE(unit) << "the fleet's units did not reach the store";

    // The map, as the card embeds it.
    const IconFontLoader icons;
    auto disk = std::make_shared<SerialQueue>("history-e2e.tiles");
    TileLoaderOptions tileOptions;
    tileOptions.userAgent = "nexolt-fleet/test";
    auto loader = std::make_shared<TileLoader>(*services->httpClient(),
                                               std::make_shared<ImageCache>(folder.path / "tiles"), disk, tileOptions);
    QWidget window;
    window.resize(1180, 720);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* map = new TileMapView(
        loader,
        [this] {
            TileUrlContext context;
            context.renderBase = services->session().gisUrlHelper().url(GisServiceType::render, services->config());
            context.userId = services->session().user() ? services->session().user()->id : 0;
            context.sessionId = services->session().sessionId();
            context.serverAddress = services->config().sdkUrl();
            return context;
        },
        icons, services->texts(), TileMapView::Style{}, &window);
    MarkerImageScale scale{1};
    MapStrategy strategy(*map, scale);
    auto host = std::make_shared<MapHost>(strategy);
    layout->addWidget(map, 1);

    // The history screen beside it.
    UnitInfoHistoryScreenClock clock;
    clock.context = [this] { return services->historySession()->current().context; };
    screen = std::make_shared<UnitInfoHistoryViewController>(services->texts(), clock);
    auto module = configureUnitInfoHistory(*screen, *unit, host, {}, services->historyScreenDependencies());
    screen->view()->setFixedWidth(440);
    layout->addWidget(screen->view());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Today loads first.
    auto& list = screen->historyDisplayManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 1 && !screen->isLoadingShown(); }, 30000))
        << "today did not load";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isShownDatePicker(); }, 3000));
    const auto context = services->historySession()->current().context;
    const double today = screen->datesDisplayManager().unixDayStart(0);
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(today));
    EXPECT_TRUE(context.isSameLocalDay(today, context.serverTime));
    expectSaneTotals(*module, today, services->historySession()->current().context);
    ASSERT_TRUE(saveScreenshot(window, QString::fromStdString((screenshotFolder() / "history_today.png").string())));

    // Page Up at the top of the list brings yesterday above it.
    auto* table = screen->tableView();
    table->setFocus();
    table->QListView::scrollToTop();
    QTest::keyClick(table, Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 2 && table->isEnabled(); }, 30000))
        << "yesterday did not load";
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(today - 86400));
    EXPECT_FALSE(table->isEndLoading(HistoryListView::End::top));
    expectSaneTotals(*module, today - 86400, services->historySession()->current().context);

    // A trip: its track on the map, start and finish pinned.
    const auto trip = rowOf(EventType::trip);
    ASSERT_TRUE(trip) << "the fleet drove no trip in two days";
    choose(*trip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strategy.polylines().empty() && !screen->isLoadingShown(); }, 20000))
        << "the trip's track was not drawn";
    EXPECT_EQ(strategy.markers().extraMarkers().size(), 2u) << "start and finish";
    EXPECT_TRUE(list.row(*trip).selected);
    QTest::qWait(1500); // the tiles
    map->grab().save(QString::fromStdString((screenshotFolder() / "history_trip_map_only.png").string()));
    ASSERT_TRUE(
        saveScreenshot(window, QString::fromStdString((screenshotFolder() / "history_trip_on_map.png").string())));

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
    ASSERT_TRUE(
        saveScreenshot(window, QString::fromStdString((screenshotFolder() / "history_parking_on_map.png").string())));

    // Page Down at the bottom asks for the day after the newest: today again, in its place.
    table->setFocus();
    table->QListView::scrollToBottom();
    QTest::keyClick(table, Qt::Key_PageDown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table->isEndLoading(HistoryListView::End::bottom); }, 30000));
    EXPECT_EQ(list.numberOfSections(), 2);

    // A chip picked with the keyboard: the loading view, then that day alone.
    auto* chips = screen->datePickerView()->collectionView();
    chips->setFocus();
    chips->setCurrentIndex(chips->model()->index(0, 0));
    QTest::keyClick(chips, Qt::Key_Right);
    QTest::keyClick(chips, Qt::Key_Right);
    QTest::keyClick(chips, Qt::Key_Return);
    EXPECT_TRUE(screen->isLoadingShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 1 && !screen->isLoadingShown(); }, 30000));
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(today - 2 * 86400));
    EXPECT_EQ(screen->datesDisplayManager().displayIndexPath(), (DateIndexPath{2, 0}));
    ASSERT_TRUE(
        saveScreenshot(window, QString::fromStdString((screenshotFolder() / "history_picked_day.png").string())));

    screen.reset();
    window.close();
}

TEST_F(HistoryEndToEndTest, AUnitCardsEventsTabShowsTodayAndPutsTheCardInItsEventMode)
{
    services->userDefaults().remove("lastInfoTabIndex");
    services->userDefaults().remove("lastInfoTabState");
    signIn();
    const auto unit = firstUnit();
    ASSERT_TRUE(unit) << "the fleet's units did not reach the store";

    controller->unitCards().openUnitCard(*unit);
    settle();
    auto card = std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
    ASSERT_TRUE(card);
    card->customSegmentedControl(*card->segmentedControl, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& child : card->children())
                if ((screen = std::dynamic_pointer_cast<UnitInfoHistoryViewController>(child)))
                    return true;
            return false;
        },
        5000))
        << "the events tab holds no history screen";

    // Today, as the strip's first chip counts it.
    auto& list = screen->historyDisplayManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.numberOfSections() == 1 && !screen->isLoadingShown(); }, 30000))
        << "today did not load in the card";
    EXPECT_EQ(list.viewModels()[0].id, static_cast<std::uint64_t>(screen->datesDisplayManager().unixDayStart(0)));
    EXPECT_TRUE(screen->view()->isVisible());
    shoot("history-in-card.png", {1280, 800});

    // A chosen parking: the card goes to its event mode, its panel to the middle.
    auto presenter = std::dynamic_pointer_cast<UnitInfoContainerPresenter>(card->output);
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->mode().kind, UnitInfoMode::Kind::monitoring);
    card->setUnitDetailsViewState(DraggableViewState::max, false);
    const auto parking = rowOf(EventType::parking);
    ASSERT_TRUE(parking) << "the unit never parked today";
    choose(*parking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->mode().kind == UnitInfoMode::Kind::event; }, 5000));
    EXPECT_TRUE(presenter->mode().canUpdateMap);
    EXPECT_EQ(card->currentUnitDetailsViewState(), DraggableViewState::midl);
    EXPECT_TRUE(list.row(*parking).selected);
    QTest::qWait(800);
    shoot("history-in-card-parking.png", {1280, 800});

    // Back on the information tab the card follows the unit live again; the events tab keeps
    // its screen and unmarks the shown event's row when it comes back.
    card->customSegmentedControl(*card->segmentedControl, 0);
    EXPECT_EQ(presenter->mode().kind, UnitInfoMode::Kind::monitoring);
    card->customSegmentedControl(*card->segmentedControl, 1);
    EXPECT_FALSE(list.row(*parking).selected);
    screen.reset();
}

} // namespace
} // namespace fleet::test
