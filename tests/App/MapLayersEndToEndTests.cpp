// The map's layers against the simulated fleet server, which serves every tile source the
// configuration names: the layer menu offers only the layers that draw for the build and the
// account, each of them draws its own tiles, a stored layer that cannot draw falls back to the
// platform's tiles without the setting being rewritten, and the server's renderer is told the
// density the tiles are asked for.
#include "AppEndToEndFixture.hpp"

#include "App/Views/MapsEnvironment.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Maps/Views/MainMapScreenViewController.hpp"
#include "Storage/DataStorage.hpp"

namespace fleet {
namespace {

using namespace fleet::test;

// The block colour each of the simulated server's public sources paints on every tile.
struct LayerLook {
    MapLayerType layer;
    const char* name;
    std::optional<QRgb> block; // none: the platform's own tiles
};
const LayerLook layerLooks[] = {
    {MapLayerType::nexolt, "platform", std::nullopt},
    {MapLayerType::osm, "openstreetmap", qRgb(0xD9, 0xD0, 0xC9)},
    {MapLayerType::googleDefault, "keyed-default", qRgb(0xD4, 0xD8, 0xDF)},
    {MapLayerType::googleSatelite, "keyed-satellite", qRgb(0x3C, 0x5A, 0x2E)},
    {MapLayerType::googleTerrain, "keyed-terrain", qRgb(0xC9, 0xB8, 0x8A)},
    {MapLayerType::googleHybrid, "keyed-hybrid", qRgb(0x2E, 0x4A, 0x5C)},
};

class MapLayersTest : public AppEndToEndTest {
protected:
    using AppEndToEndTest::AppEndToEndTest;

    void openMap()
    {
        signIn();
        ASSERT_TRUE(openTab(TabContentType::map));
        ASSERT_TRUE(tabAs<MainMapScreenViewController>(TabContentType::map));
        ASSERT_TRUE(QTest::qWaitFor([this] { return map() && map()->strategy(); }, longWait)) << "no map was made";
    }
    MapsViewController* map() const
    {
        auto screen = tabAs<MainMapScreenViewController>(TabContentType::map);
        return screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
    }
    // The layers of the layer menu, in its order; the menu is closed again.
    std::vector<QString> offeredRows()
    {
        QPointer<ChoiceMenu> menu = openLayerMenu();
        std::vector<QString> titles;
        if (!menu)
            return titles;
        for (QAction* row : menu->rowActions())
            titles.push_back(row->text());
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return top()->presentedViewController() == nullptr; }, 3000))
            << "Escape closes the layer menu";
        activate();
        return titles;
    }
    QPointer<ChoiceMenu> openLayerMenu()
    {
        if (!click(map()->layerSelectionButton()))
            return nullptr;
        QPointer<ChoiceMenu> menu;
        const bool shown = QTest::qWaitFor(
            [&] {
                auto sheet = std::dynamic_pointer_cast<ActionSheetViewController>(top()->presentedViewController());
                if (sheet && sheet->menu() && sheet->menu()->isVisible())
                    menu = sheet->menu();
                return !menu.isNull();
            },
            3000);
        return shown ? menu : nullptr;
    }
    // Waits until the map has drawn every tile it asked for, then counts the pixels of the map
    // that show no tile (the map's own background) and those of the colour. A map that has not
    // drawn them in that time counts as bare: a case that waits for the tiles reads it again,
    // where a failure recorded here would fail it for a slow tile it then sees.
    std::pair<double, std::size_t> drawnPixels(std::optional<QRgb> colour)
    {
        TileMapView* view = map()->mapView();
        if (!QTest::qWaitFor([&] { return view->isLoaded() && view->pendingTileCount() == 0; }, 15000))
            return {1.0, 0};
        QTest::qWait(300);
        const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = TileMapView::Style{}.background.rgb();
        std::size_t bare = 0, coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                bare += (line[x] & 0xFFFFFF) == (background & 0xFFFFFF);
                coloured += colour && (line[x] & 0xFFFFFF) == (*colour & 0xFFFFFF);
            }
        }
        return {double(bare) / std::max<qsizetype>(1, qsizetype(image.width()) * image.height()), coloured};
    }
    std::optional<Settings> storedSettings() const
    {
        return services->dataStorage()->getSettingsSync(services->session().user()->id);
    }
};

// An account that may use the keyed raster tiles, in a build that names every source.
class EveryLayerTest : public MapLayersTest {
protected:
    EveryLayerTest() : MapLayersTest({"--google-service"}) {}
};

TEST_F(EveryLayerTest, EveryOfferedLayerDrawsItsOwnTiles)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    // The account's default map is the keyed one, as the provider decided at sign-in.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return map()->strategy()->appliedLayer() == MapLayerType::googleDefault; }, 10000));
    const auto rows = offeredRows();
    ASSERT_EQ(rows.size(), std::size(layerLooks)) << "six layers and no cancel row";

    for (std::size_t i = 0; i < std::size(layerLooks); ++i) {
        const LayerLook& look = layerLooks[i];
        SCOPED_TRACE(look.name);
        QPointer<ChoiceMenu> menu = openLayerMenu();
        ASSERT_TRUE(menu);
        for (std::size_t down = 0; down < i; ++down)
            ASSERT_TRUE(press(Qt::Key_Down));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(QTest::qWaitFor([&] { return map()->strategy()->appliedLayer() == look.layer; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return top()->presentedViewController() == nullptr; }, 3000));
        activate();
        const auto [bare, coloured] = drawnPixels(look.block);
        EXPECT_LT(bare, 0.01) << "the map shows tiles everywhere";
        if (look.block) {
            EXPECT_GT(coloured, 500u) << "the tiles are the chosen source's";
        }
        shoot(std::string("map-layer-") + look.name + "-1280x800.png", {1280, 800});
        const auto settings = storedSettings();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->mapLayer, look.layer) << "the choice is the user's setting";
    }
}

// An account without the keyed tiles' service.
using AccountLayersTest = MapLayersTest;

TEST_F(AccountLayersTest, AStoredLayerThatCannotDrawHereFallsBackToThePlatformsTiles)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    EXPECT_EQ(offeredRows().size(), 2u) << "the platform's tiles and OpenStreetMap";
    // Another client stored a layer that draws nothing here: the map draws the platform's
    // tiles, and the setting stays what the user chose there.
    auto& settingsService = *controller->maps().factory().services.settingsService;
    for (const auto& [stored, layer] : {std::pair{"3", MapLayerType::googleTerrain}, {"13", MapLayerType::yandex}}) {
        SCOPED_TRACE(stored);
        settingsService.updateSettings({{"m_ml", "12"}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return map()->strategy()->appliedLayer() == MapLayerType::osm; }, longWait));
        settingsService.updateSettings({{"m_ml", stored}});
        ASSERT_TRUE(QTest::qWaitFor(
            [&, layer = layer] {
                const auto settings = storedSettings();
                return settings && settings->mapLayer == layer;
            },
            longWait));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return map()->strategy()->appliedLayer() == MapLayerType::nexolt; }, longWait));
        // The new layer's tiles are asked for after it is applied: the map is read until it shows them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return drawnPixels(std::nullopt).first < 0.01; }, longWait));
        EXPECT_TRUE(QTest::qWaitFor(
            [&, stored = stored] {
                const auto user = services->session().user();
                if (!user)
                    return false;
                const auto found = user->customProps.find("m_ml");
                return found != user->customProps.end() && found->second == stored;
            },
            longWait))
            << "the setting is not rewritten";
    }
    shoot("map-layer-fallback-1280x800.png", {1280, 800});
}

// A build that names no public tile source (the shipped configuration).
class PlatformTilesOnlyTest : public MapLayersTest {
protected:
    void adjust(AppServicesOptions& options) override { options.configuration.clear(); }
};

TEST_F(PlatformTilesOnlyTest, OnlyThePlatformsTilesAreOffered)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    const auto rows = offeredRows();
    ASSERT_EQ(rows.size(), 1u) << "the platform's tiles alone";
}

// A screen of twice the density: the renderer hears the density the tiles are asked for.
class DenseScreenTest : public MapLayersTest {
protected:
    void adjust(AppServicesOptions& options) override { options.screenScale = 2; }
};

TEST_F(DenseScreenTest, TheRendererIsToldTheDensityOfTheTiles)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    std::optional<Json> locales;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            locales = simControl("GET", "/sim/requests?op=render/set_locale");
            return locales && !(*locales)["requests"].empty();
        },
        10000));
    const auto tiles = controller->maps().factory().view.tileContext();
    EXPECT_EQ(tileDensity(tiles.screenScale), 3);
    for (const auto& params : (*locales)["requests"])
        EXPECT_EQ(params.value("density", 0), tileDensity(tiles.screenScale)) << params.dump();
}

} // namespace
} // namespace fleet
