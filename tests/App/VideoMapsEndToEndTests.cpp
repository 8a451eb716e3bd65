// The unit's map beside its live video, as a user meets it: above the live grid, following the
// unit as the simulated fleet moves it; switched off and on in the visibility panel; floating
// in a corner of the full-screen live player, hidden and shown by its button and by M, closed
// by its own button.
#include "VideoEndToEndFixture.hpp"

#include "Maps/MapStrategy.hpp"

#include "Commons/Views/CustomSwitch.hpp"
#include "Maps/MapsPresenter.hpp"
#include "Maps/Views/FloatingMapView.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Video/Views/CameraVisibilityViewController.hpp"
#include "Video/Views/FullScreenLiveViewController.hpp"
#include "Video/Views/LiveCamerasViewController.hpp"

#include <QScrollArea>
#include <QToolButton>

#include <cmath>

namespace fleet::test {
namespace {

class VideoMapsEndToEndTest : public VideoEndToEndTest {
protected:
    // The marker of the unit on a map module, when it holds one.
    static std::optional<MarkerViewModel> markerOf(const std::shared_ptr<MapsModuleInput>& module, std::int64_t id)
    {
        auto presenter = std::dynamic_pointer_cast<MapsPresenter>(module);
        if (!presenter)
            return std::nullopt;
        for (const auto& marker : presenter->viewModels())
            if (marker.id == id)
                return marker;
        return std::nullopt;
    }
    // Whether the map's marker and camera stand where the live fleet has the unit now.
    bool showsWhereTheFleetHasIt(VideoUnitMap& map, std::int64_t id)
    {
        const Unit* unit = services->liveFleet()->snapshot()->unit(id);
        const auto marker = markerOf(map.module(), id);
        if (!unit || !unit->position || !marker || !marker->latitude)
            return false;
        bool centred = false;
        map.module()->withStrategy([&](MapStrategy& strategy) {
            const auto target = strategy.cameraTarget();
            centred = std::abs(target.latitude - unit->position->latitude) < 1e-4 &&
                      std::abs(target.longitude - unit->position->longitude) < 1e-4;
        });
        return *marker->latitude == unit->position->latitude && centred;
    }
    std::string describe(VideoUnitMap& map, std::int64_t id)
    {
        std::string out;
        const Unit* unit = services->liveFleet()->snapshot()->unit(id);
        if (unit && unit->position)
            out += "unit " + std::to_string(unit->position->latitude) + "," + std::to_string(unit->position->longitude);
        const auto marker = markerOf(map.module(), id);
        out += marker ? " marker " + std::to_string(marker->latitude.value_or(0)) : " no marker";
        if (!map.module())
            out += " no module";
        else if (!map.module()->withStrategy([&](MapStrategy& strategy) {
                     const auto target = strategy.cameraTarget();
                     out += " camera " + std::to_string(target.latitude) + "," + std::to_string(target.longitude);
                 }))
            out += " no strategy";
        return out;
    }
    static std::string focusName()
    {
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return "none";
        const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
        return std::string(w->metaObject()->className()) + " " + w->accessibleName().toStdString() + " at " +
               std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(w->width()) + "x" +
               std::to_string(w->height()) + (w->isVisible() ? " visible" : " hidden");
    }
    std::shared_ptr<CameraVisibilityViewController> panel() const
    {
        auto screen = videoScreen();
        return screen ? std::dynamic_pointer_cast<CameraVisibilityViewController>(screen->presentedViewController())
                      : nullptr;
    }
    bool openPanel()
    {
        const bool shown = click(videoScreen()->headerView->cameraVisibilityButton) &&
                           QTest::qWaitFor([&] { return panel() && panel()->view()->isVisible(); }, 5000);
        EXPECT_TRUE(shown) << "the visibility panel did not open";
        return shown;
    }
};

TEST_F(VideoMapsEndToEndTest, TheMapAboveTheGridFollowsTheUnitAndFloatsOverTheFullScreenPlayer)
{
    signIn();
    ASSERT_TRUE(openUnit("Truck 001"));
    const std::weak_ptr<MainVideoScreenViewController> opened = videoScreen();
    const auto screen = [&] { return opened.lock(); };
    const auto grid = [&] { return screen() ? screen()->liveCameras() : nullptr; };
    ASSERT_TRUE(grid());
    const std::int64_t id = screen()->unit().unit->id;

    // Above the grid: 154 high, the tiles 2 below it, the unit's marker where the fleet has it.
    ASSERT_TRUE(grid()->map());
    QWidget* mapView = grid()->map()->view();
    ASSERT_TRUE(mapView);
    EXPECT_TRUE(mapView->isVisible());
    EXPECT_EQ(mapView->geometry(), QRect(0, 0, grid()->view()->width(), VideoUnitMap::height));
    EXPECT_EQ(grid()->scrollArea->y(), VideoUnitMap::height + LiveCamerasViewController::gap);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsWhereTheFleetHasIt(*grid()->map(), id); }, longWait));
    const auto first = services->liveFleet()->snapshot()->unit(id)->position;

    // The fleet moves on: the marker and the map follow.
    ASSERT_TRUE(control("/sim/clock", R"({"advance": 1800})"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const Unit* unit = services->liveFleet()->snapshot()->unit(id);
            return unit && unit->position && unit->position != first && showsWhereTheFleetHasIt(*grid()->map(), id);
        },
        longWait));
    shoot("video-grid-map.png", {1280, 800});

    // The panel's map row: off with Done takes the map away and the grid moves up.
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(panel()->mapRow().switchView);
    EXPECT_TRUE(panel()->mapRow().switchView->isOn());
    EXPECT_FALSE(panel()->mapRow().switchView->accessibleName().isEmpty());
    ASSERT_TRUE(click(panel()->mapRow().switchView));
    ASSERT_TRUE(click(panel()->doneButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid()->map() && !screen()->presentedViewController(); }, 5000));
    EXPECT_EQ(grid()->scrollArea->y(), LiveCamerasViewController::gap);
    // On again, closed by a click on the dimmed area: the map choice holds; a new map is made.
    ASSERT_TRUE(openPanel());
    EXPECT_FALSE(panel()->mapRow().switchView->isOn());
    ASSERT_TRUE(click(panel()->mapRow().switchView));
    ASSERT_TRUE(click(panel()->blankView, Qt::LeftButton, {}, QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid()->map() && !screen()->presentedViewController(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsWhereTheFleetHasIt(*grid()->map(), id); }, longWait))
        << describe(*grid()->map(), id);

    // Full screen: the floating map shows, as the grid's does, in the top-right corner between the bars.
    ASSERT_TRUE(doubleClick(grid()->tiles()[0]));
    const auto full = [&] { return grid()->fullScreen(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return full() && full()->view()->isVisible(); }, 5000));
    ASSERT_TRUE(full()->mapArea());
    ASSERT_TRUE(full()->mapArea()->isMapShown());
    ASSERT_TRUE(full()->mapButton);
    EXPECT_EQ(full()->mapButton->accessibleName(), "Hide map");
    QWidget* floating = full()->mapArea()->map()->view();
    QWidget* area = full()->mapArea()->area();
    EXPECT_EQ(area->geometry().top(), FullScreenLiveViewController::topBarHeight);
    EXPECT_EQ(area->geometry().bottom() + 1, full()->view()->height() - FullScreenLiveViewController::bottomBarHeight);
    EXPECT_EQ(floating->height(), VideoUnitMap::height);
    EXPECT_EQ(floating->width(), std::max(full()->view()->width(), full()->view()->height()) / 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return floating->geometry().right() == area->width() - 1; }, 5000));
    EXPECT_EQ(floating->y(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsWhereTheFleetHasIt(*full()->mapArea()->map(), id); }, longWait));
    shoot("video-full-screen-map.png", {1280, 800});

    // The map button hides it, M shows a new one, its own close button hides it again.
    ASSERT_TRUE(click(full()->mapButton));
    EXPECT_FALSE(full()->mapArea()->isMapShown());
    EXPECT_EQ(full()->mapButton->accessibleName(), "Show map");
    press(Qt::Key_M);
    ASSERT_TRUE(full()->mapArea()->isMapShown());
    auto* frame = full()->mapArea()->map()->view()->findChild<FloatingMapView*>();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(click(frame->closeButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !full()->mapArea()->isMapShown(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return full()->view()->isAncestorOf(QApplication::focusWidget()) || full()->view()->hasFocus(); }, 5000))
        << "the keyboard stays in the player, not in " << focusName();

    // Escape closes the player; the grid's map is still there.
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid()->fullScreen(); }, 5000));
    EXPECT_TRUE(grid()->map());
    EXPECT_TRUE(grid()->map()->isShown());
}

} // namespace
} // namespace fleet::test
