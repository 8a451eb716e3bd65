// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/OutlinedLabel.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"
#include "Maps/Views/MapControlButton.hpp"
#include "Maps/Views/MapScaleLine.hpp"
#include "Maps/Views/MapsModuleConfigurator.hpp"
#include "Network/ImageCache.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#undef emit

namespace fleet {
namespace {

// A screen that holds a map, as every host does: the map view fills it.
class MapHostScreen final : public ViewController, public MapsContainer, public MapsModuleOutput {
public:
    // Makes the layout on view() itself, and a QWidget takes just one layout, so a screen serves a
    // single call; embed() makes a new screen each time. The zero margins let the map's view cover
    // the screen, on which the geometry checks rely.
    void addMapsView(std::shared_ptr<ViewController> controller) override
    {
        map = controller;
        auto* layout = new QVBoxLayout(view());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
    }
    void addDetailsView(QWidget*) override {}
    // Counts map views, not controllers: a change of map type raises it from 1 to 2 while `map`
    // stays the same controller.
    void didCreateMap(MapType) override { ++mapsMade; }
    std::shared_ptr<ViewController> map;
    int mapsMade = 0;
};

// Records each write and stores nothing, so the settings in the storage stay as they were after
// the module writes. A test that wants them changed has to call save().
struct RecordingWriter : SettingsService {
    std::vector<std::map<std::string, std::string>> writes;
    void updateSettings(std::map<std::string, std::string> properties) override { writes.push_back(properties); }
};

// A stopped unit without a direction image or angles: it draws no arrow unless a test sets those
// fields itself.
MarkerViewModel markerAt(std::int64_t id, double latitude, double longitude)
{
    MarkerViewModel model;
    model.id = id;
    model.latitude = latitude;
    model.longitude = longitude;
    model.stateImage = MarkerImage::stopped();
    model.stateImageSize = MarkerSize{24, 24};
    model.title = "Unit " + std::to_string(id);
    return model;
}

// The factory holds plain pointers to icons, texts and scale. They are declared before it, so they
// are destroyed after it; keep that order when adding members.
class MapsViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::setUpViews();
        storage = DataStorage::create(folder.path());
        settings.id = user.id;
        settings.mapLayer = MapLayerType::osm;
        // embed() waits until the zoom and the unit names are on, so these two switches are what
        // tells it that the stored settings have reached the map.
        settings.isZoomButtons = true;
        settings.isUnitNames = true;
        ASSERT_TRUE(storage->saveSettings(settings));

        auto& s = factory.services;
        s.storage = storage;
        s.mainQueue = queue;
        s.sessionUser = [this] { return std::optional<User>(user); };
        s.settingsService = writer;
        // The two lambdas share `permission`, so a test can read what the module left there: it
        // starts true and is false once the grouping alert has been answered.
        s.canAutomaticallyChangeSettings = [this] { return permission; };
        s.setCanAutomaticallyChangeSettings = [this](bool value) { permission = value; };
        s.makeMarker = [](const Unit& unit) { return markerAt(unit.id, 52.5, 13.4); };
        auto& v = factory.view;
        // The loader gets no image cache, so tiles from one test cannot turn up in another.
        v.tileLoader = std::make_shared<TileLoader>(http, nullptr, disk, TileLoaderOptions{});
        v.tileContext = [] { return TileUrlContext{}; };
        v.icons = &icons;
        v.texts = &texts;
        v.imageScale = &scale;
    }

    // Embeds a map for the host in a shown window and waits for its first settings.
    std::shared_ptr<MapsModuleInput> embed(MapsHost host)
    {
        screen = std::make_shared<MapHostScreen>();
        window.window.setRootViewController(screen);
        window.window.resize(480, 640);
        // The screen goes in twice: by reference as the container that takes the map's view, and
        // weakly as the output that hears didCreateMap.
        auto module = MapsModuleConfigurator::embed(factory, host, *screen, std::weak_ptr<MapHostScreen>(screen));
        // Has to come before the settings wait, which goes through map() and strategy() without
        // checking them.
        test::waitFor([this] { return map() && map()->mapView() && map()->strategy(); });
        // The settings observation's first delivery.
        test::waitFor([this] { return map()->isZoomVisible() && map()->strategy()->markers().isTitlesVisible(); });
        // Lets whatever else that delivery queued run, so that a test starts from a settled map.
        test::spin(50);
        return module;
    }
    // Null until embed() has made a screen. The cast is unchecked and relies on the module handing
    // over a MapsViewController.
    MapsViewController* map() const { return screen ? static_cast<MapsViewController*>(screen->map.get()) : nullptr; }
    // Changes add up: each call edits the fixture's one Settings and saves it whole, so a switch
    // set by an earlier call stays set. The map hears of it later, through its observation, so
    // callers wait for the effect.
    void save(const std::function<void(Settings&)>& change)
    {
        change(settings);
        ASSERT_TRUE(storage->saveSettings(settings));
    }

    test::TestWindow window;
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<QtMainQueue> queue = std::make_shared<QtMainQueue>();
    CurlHttpClient http;
    std::shared_ptr<SerialQueue> disk = std::make_shared<SerialQueue>("test.tiles");
    IconFontLoader icons;
    const Localization texts = test::appTexts("ru");
    MarkerImageScale scale{1};
    std::shared_ptr<RecordingWriter> writer = std::make_shared<RecordingWriter>();
    bool permission = true;
    User user{9};
    Settings settings;
    MapsModuleFactory factory;
    std::shared_ptr<MapHostScreen> screen;
};

TEST_F(MapsViewControllerTest, AnEmbeddedMapFollowsTheStoredSettingsAndIsRebuiltOnlyForAnotherMapType)
{
    auto module = embed(MapsHost::mapTab);
    ASSERT_TRUE(map());
    EXPECT_EQ(screen->mapsMade, 1);
    // A QPointer turns null when its object is destroyed, so the last check proves that the old
    // view is gone and not just replaced.
    QPointer<TileMapView> first = map()->mapView();
    EXPECT_EQ(map()->strategy()->appliedLayer(), MapLayerType::osm);

    // Another layer of the same map view, and switches: the same map takes them.
    save([](Settings& s) {
        s.mapLayer = MapLayerType::googleSatelite;
        s.isUnitIcons = true;
        s.isGroupUnits = true;
    });
    // Only the icons are waited for. The grouping and the layer are then checked at once, so they
    // must already be applied by the time the icons are on.
    ASSERT_TRUE(test::waitFor([&] { return map()->strategy()->markers().isIconsVisible(); }));
    EXPECT_TRUE(map()->strategy()->markers().isGroupingEnabled());
    EXPECT_EQ(map()->strategy()->appliedLayer(), MapLayerType::googleSatelite);
    EXPECT_EQ(map()->mapView(), first.data());

    // The direction switch alone reaches the map.
    save([](Settings& s) { s.isShowDirection = true; });
    EXPECT_TRUE(test::waitFor([&] { return map()->strategy()->markers().isDirectionVisible(); }));

    // A layer of another map type makes a new map view, with every switch applied again.
    save([](Settings& s) { s.mapLayer = MapLayerType::yandex; });
    ASSERT_TRUE(test::waitFor([&] { return screen->mapsMade == 2; }));
    // A new map shows the direction until told otherwise: the icons and the grouping show
    // that the switches came.
    EXPECT_TRUE(test::waitFor([&] {
        // Fetched anew on each try, since the strategy may have been replaced together with the
        // map view.
        const auto& markers = map()->strategy()->markers();
        return markers.isIconsVisible() && markers.isGroupingEnabled() && markers.isDirectionVisible();
    }));
    EXPECT_TRUE(first.isNull());
}

TEST_F(MapsViewControllerTest, TheDirectionSwitchRedrawsTheArrowsOnTheMapAtOnce)
{
    save([](Settings& s) { s.isShowDirection = true; });
    auto module = embed(MapsHost::mapTab);
    MarkerViewModel moving = markerAt(1, 52.5, 13.4);
    moving.stateImage = MarkerImage::moving();
    moving.stateImageSize = MarkerSize{32, 32};
    moving.rotationStateIconAngle = moving.rotationDirectionIconAngle = 1.0;
    moving.directionImage = MarkerImage::direction();
    // The second unit has no direction image, so every arrow pixel counted below belongs to the
    // first.
    module->update({moving, markerAt(2, 52.51, 13.41)});
    // Halfway between the two units, so both are in view.
    map()->strategy()->moveCamera({52.505, 13.405}, false);
    // The pixels of the arrows' colour (give or take its smoothed edges) on the map as the
    // widget draws it.
    const QColor arrow = TileMapView::Style{}.directionColor;
    // Counts a pixel when its three channel differences add up to less than 60: off by 20, 15 and
    // 10 gives 45 and counts, off by 20 in each gives 60 and does not. The comparison yields 0 or
    // 1, which is what gets added.
    auto arrowPixels = [&] {
        const QImage image = map()->mapView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::size_t count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                count += std::abs(qRed(line[x]) - arrow.red()) + std::abs(qGreen(line[x]) - arrow.green()) +
                             std::abs(qBlue(line[x]) - arrow.blue()) <
                         60;
        }
        return count;
    };
    ASSERT_TRUE(test::waitFor([&] { return arrowPixels() > 5; })) << "the moving unit's arrow is drawn";

    // Off: the arrow goes at once, though no unit moved; the view models keep where it points.
    save([](Settings& s) { s.isShowDirection = false; });
    EXPECT_TRUE(test::waitFor([&] { return arrowPixels() == 0; })) << "the arrow is still drawn";
    EXPECT_TRUE(map()->strategy()->markers().viewModels()[0].directionImage);
    // Read after the arrow has gone, so that a higher count later proves the changed unit got a
    // new image, and that the zero arrow pixels are not those of the old one.
    const std::size_t builds = map()->mapView()->markerImageBuilds();
    // A unit that changes while the switch is off is drawn without its arrow too.
    moving.rotationStateIconAngle = moving.rotationDirectionIconAngle = 2.0;
    map()->strategy()->markers().updateUnitMarker(moving, false);
    // Nothing signals that an arrow stayed away, so the test gives it a fixed time to appear.
    test::spin(100);
    EXPECT_EQ(arrowPixels(), 0u);
    EXPECT_GT(map()->mapView()->markerImageBuilds(), builds);

    save([](Settings& s) { s.isShowDirection = true; });
    EXPECT_TRUE(test::waitFor([&] { return arrowPixels() > 5; })) << "the arrow is back";
}

TEST_F(MapsViewControllerTest, ShowingTheAddressLabelTwiceMovesTheMapEdgesOnce)
{
    auto module = embed(MapsHost::mapTab);
    module->setAddressVisible(true);
    module->setAddressVisible(true);
    // An offset added by each call would give twice this value.
    EXPECT_EQ(map()->mapTopOffset(), MapsViewController::addressOffset);
    EXPECT_EQ(map()->mapView()->geometry().top(), -MapsViewController::addressOffset);
    // The map sticks out by the offset at both ends, which keeps its centre in place: with a view
    // of 640 and an offset of, say, 40, the top is -40, the height 720 and the centre still 320.
    EXPECT_EQ(map()->mapView()->height(), map()->view()->height() + 2 * MapsViewController::addressOffset);
    EXPECT_FALSE(map()->addressLabel()->isHidden());
    // One call undoes the two before it: visibility is a state, not a count.
    module->setAddressVisible(false);
    EXPECT_EQ(map()->mapView()->geometry(), map()->view()->rect());
    EXPECT_TRUE(map()->addressLabel()->isHidden());
}

TEST_F(MapsViewControllerTest, TheZoomButtonsShowOnlyWithTheControlsAndTheSetting)
{
    save([](Settings& s) { s.isZoomButtons = false; });
    auto module = embed(MapsHost::unitCard);
    // The card starts with hidden controls.
    EXPECT_TRUE(map()->compassButton()->isHidden());
    EXPECT_TRUE(map()->zoomButtonsView()->isHidden());
    save([](Settings& s) { s.isZoomButtons = true; });
    ASSERT_TRUE(test::waitFor([&] { return map()->isZoomVisible(); }));
    // The setting has arrived, yet the controls are still hidden, and the buttons need both.
    EXPECT_TRUE(map()->zoomButtonsView()->isHidden());
    module->setControlsVisible(true);
    EXPECT_FALSE(map()->zoomButtonsView()->isHidden());
    save([](Settings& s) { s.isZoomButtons = false; });
    ASSERT_TRUE(test::waitFor([&] { return !map()->isZoomVisible(); }));
    EXPECT_TRUE(map()->zoomButtonsView()->isHidden());
    // The setting governs the zoom buttons alone. This is the widget's hidden flag; how visible
    // the compass is on a map facing north is a matter of its opacity.
    EXPECT_FALSE(map()->compassButton()->isHidden());
}

TEST_F(MapsViewControllerTest, VideoMapsHideTheirControlsAndLayersAndShowTheAddress)
{
    auto module = embed(MapsHost::videoFiles);
    EXPECT_TRUE(map()->layerSelectionButton()->isHidden());
    EXPECT_TRUE(map()->myLocationButton()->isHidden());
    // The stored settings have the zoom buttons on, so it is the host that hides them here.
    EXPECT_TRUE(map()->zoomButtonsView()->isHidden());
    EXPECT_FALSE(map()->addressLabel()->isHidden());
    EXPECT_EQ(map()->mapTopOffset(), MapsViewController::addressOffset);
}

TEST_F(MapsViewControllerTest, PaddingThatLeavesTenPointsOrLessIsRefused)
{
    auto module = embed(MapsHost::mapTab);
    const int height = map()->view()->height();
    const QPoint zoomAt = map()->zoomButtonsView()->pos();
    // Top and bottom together take the height less 10. For a height of 640 that is 315 each, 630
    // in all, which leaves exactly 10 and is still refused; the next padding takes 629, leaves 11
    // and is accepted.
    const double half = (height - 10) / 2.0;
    module->setMapPadding(MapPadding{half, 0, half, 0});
    EXPECT_EQ(map()->zoomButtonsView()->pos(), zoomAt);
    // 11 points left: the controls move and the map is padded.
    module->setMapPadding(MapPadding{0, 0, double(height - 11), 0});
    EXPECT_EQ(map()->zoomButtonsView()->y(), zoomAt.y() - (height - 11));
    module->setMapPadding(MapPadding{0, 0, 100, 0});
    // Measured from the first position: a new padding replaces the last one and is not added to
    // it.
    EXPECT_EQ(map()->zoomButtonsView()->y(), zoomAt.y() - 100);
}

TEST_F(MapsViewControllerTest, TheCompassShowsWhileTurnedAndFadesOutAfterATurnNorth)
{
    auto module = embed(MapsHost::mapTab);
    EXPECT_EQ(map()->compassOpacity(), 0);
    // Reported by hand; the test does not turn the map's camera.
    map()->bearingDidChange(40);
    EXPECT_EQ(map()->compassOpacity(), 1);
    map()->compassButton()->click();
    // One second should land in the middle of the fade, so the wide bounds below tell a gradual
    // fade from a compass that vanishes at once or has not begun to fade.
    test::spin(1000);
    EXPECT_GT(map()->compassOpacity(), 0.2);
    EXPECT_LT(map()->compassOpacity(), 0.8);
    test::waitFor([&] { return map()->compassOpacity() == 0; }, 3000);
    EXPECT_EQ(map()->compassOpacity(), 0);
}

// A control keeps its drawing between frames: whatever changed since, it shows what a control
// made anew in the same state shows.
TEST(MapControlButtonTest, DrawsAsANewControlAfterItsLookChanges)
{
    test::setUpViews();
    // Its image in the middle and a mark off the centre, which shows the turn.
    const auto paint = [](QPainter& painter, const QRectF& box, const MapControlButton& button) {
        MapControlButton::drawImage(painter, box, button);
        painter.fillRect(QRectF(box.center(), QSizeF(10, 3)), Qt::red);
    };
    QImage dot(8, 8, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::blue);
    struct Case {
        const char* name;
        std::function<void(MapControlButton&)> change;
    };
    const Case cases[] = {
        {"turned", [](MapControlButton& b) { b.angle = 90; }},
        {"faded", [](MapControlButton& b) { b.opacity = 0.5; }},
        {"disabled", [](MapControlButton& b) { b.setEnabled(false); }},
        {"image", [&](MapControlButton& b) { b.setImage(dot); }},
        {"focused", [](MapControlButton& b) { b.setFocus(Qt::TabFocusReason); }},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* kept = new MapControlButton(QStringLiteral("Kept"), paint, &window);
        auto* fresh = new MapControlButton(QStringLiteral("Fresh"), paint, &window);
        fresh->move(0, MapsViewController::controlSize);
        window.show();
        window.activateWindow();
        // Without an active window the control would not get the focus, and the "focused" case
        // would change nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        kept->clearFocus(); // which the window gave the first control
        // Makes the kept control draw its old look first; otherwise there would be no earlier
        // drawing for it to show by mistake.
        const QImage before = kept->grab().toImage();
        c.change(*kept);
        const QImage after = kept->grab().toImage();
        // Only after `after` is taken: focusing the fresh control takes the focus from the kept
        // one.
        c.change(*fresh);
        // Guards the comparison that follows, which would also hold if the change altered nothing
        // in either control.
        EXPECT_FALSE(after == before) << c.name;
        EXPECT_TRUE(after == fresh->grab().toImage()) << c.name;
    }
}

TEST_F(MapsViewControllerTest, MoreThanAHundredMarkersWithoutGroupingAskOnceToGroup)
{
    auto module = embed(MapsHost::mapTab);
    std::vector<MarkerViewModel> markers;
    for (int i = 1; i <= 100; ++i)
        markers.push_back(markerAt(i, 52 + i * 0.001, 13.4));
    // Exactly 100 does not ask; the 101st marker does.
    module->update(markers);
    test::spin(50);
    EXPECT_FALSE(map()->shownSheet());
    markers.push_back(markerAt(101, 52.2, 13.4));
    module->update(markers);
    ASSERT_TRUE(test::waitFor([&] { return map()->shownSheet() != nullptr; }));
    auto alert = std::dynamic_pointer_cast<AlertController>(map()->shownSheet());
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 1u);
    // The alert's button may not exist as soon as the alert is shown.
    test::waitFor([&] { return alert->button(*alert->actions()[0]) != nullptr; });
    alert->button(*alert->actions()[0])->click();
    ASSERT_TRUE(test::waitFor([&] { return !writer->writes.empty(); }));
    // Compares the whole map, so both keys must come in a single write with no other key beside
    // them.
    EXPECT_EQ(writer->writes.back(), (std::map<std::string, std::string>{{"m_gu", "1"}, {"m_ui", "0"}}));
    EXPECT_FALSE(permission);
    // Never again for this user, however many markers.
    ASSERT_TRUE(test::waitFor([&] { return !map()->presentedViewController(); }));
    // The writer stored nothing, so grouping is still off and 102 markers are over the limit: it
    // is not grouping that keeps the alert away.
    markers.push_back(markerAt(102, 52.3, 13.4));
    module->update(markers);
    // Called by hand, so that the map's appearing again is covered as well as the update.
    map()->viewWillAppear();
    test::spin(50);
    EXPECT_FALSE(map()->presentedViewController());
}

} // namespace
} // namespace fleet
