// Where the geofences tab's map opens, against the simulated fleet: on the account's zones, or on
// the monitored units when the account has none, never on the world's origin; and a circle
// proposed there by the add button is one of that view, sent as it was proposed.
#include "GeofenceScreensFixture.hpp"

#include "Commons/Views/FloatingPanel.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Geofences/AddGeofencePresenter.hpp"
#include "Maps/WebMercator.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Storage/DataStorage.hpp"

namespace fleet::test {
namespace {

// Framing is checked in two ways that need each other. Pixel positions prove that the places lie
// where no panel hides them, and ground distances prove that the map is zoomed in on them. A map
// of the whole world would pass the first check and fail the second.
class GeofencesTabMapEndToEndTest : public GeofenceScreensTest {
protected:
    // The part of the map that neither panel covers, in the map's own coordinates.
    static QRect freePart(const TileMapView& map, const FloatingPanel& panel)
    {
        QRect free = map.rect();
        // The panel's geometry is relative to its parent, so the corner is translated into the
        // map's coordinates, which needs that parent to be an ancestor of the map. A panel with a
        // side inset cuts the free part at the right, any other cuts it at the bottom. QRect's
        // right and bottom are inclusive, hence the - 1: a panel whose left edge is at 840 leaves
        // columns up to 839.
        const QRect covered(map.mapFrom(panel.parentWidget(), panel.geometry().topLeft()), panel.size());
        if (panel.sideInset() > 0)
            free.setRight(std::min(free.right(), covered.left() - 1));
        else
            free.setBottom(std::min(free.bottom(), covered.top() - 1));
        return free;
    }
    // The places that stand outside that part of the tab's map.
    std::vector<Coordinate> outsideTheTabsView(const std::vector<Coordinate>& places) const
    {
        std::vector<Coordinate> outside;
        auto tab = geofencesTab().lock();
        auto* map = tabMap();
        // While the tab or its map does not exist yet, every place counts as outside, so a wait
        // for an empty result goes on instead of ending early.
        if (!tab || !map)
            return places;
        const QRect free = freePart(*map, *tab->panel());
        for (const auto& place : places)
            if (!free.contains(map->point(place).toPoint()))
                outside.push_back(place);
        return outside;
    }
    // The ground distance across the middle of that part of a map.
    static double freeWidthMetres(const TileMapView& map, const FloatingPanel& panel)
    {
        const QRect free = freePart(map, panel);
        const auto west = map.coordinate(QPointF(free.left(), free.center().y()));
        const auto east = map.coordinate(QPointF(free.right(), free.center().y()));
        // A map may give no coordinate for a point. The width is then 0, and a radius compared
        // with a fraction of it fails.
        return west && east ? mercator::distance(*west, *east) : 0;
    }
    // The middle of each zone's bounding box, latitude (Y) first: minY 50 and maxY 52 give 51.
    // Zones without a boundary are left out.
    std::vector<Coordinate> zoneCentres() const
    {
        std::vector<Coordinate> centres;
        for (const auto& zone : services->dataStorage()->getGeofencesSync())
            if (zone.boundary)
                centres.push_back(
                    {(zone.boundary->minY + zone.boundary->maxY) / 2, (zone.boundary->minX + zone.boundary->maxX) / 2});
        return centres;
    }
    // Framed: every place inside the free part, and together across a good part of it.
    void expectFramed(const std::vector<Coordinate>& places, const char* what)
    {
        // An empty list would count as framed at once, and places[0] is read below. A fatal
        // failure here ends this method but not the test that called it.
        ASSERT_FALSE(places.empty());
        // The result is kept rather than asserted on the spot, so that the message below can say
        // where the map was looking when the time ran out.
        const bool inside = QTest::qWaitFor([&] { return outsideTheTabsView(places).empty(); }, longWait);
        auto* map = tabMap();
        ASSERT_TRUE(map);
        const auto centre = map->coordinate(QRectF(map->rect()).center());
        EXPECT_TRUE(inside) << "the map does not show all the " << what << "; it looks at "
                            << (centre ? centre->latitude : 0) << ", " << (centre ? centre->longitude : 0);
        // The limits start at the wrong ends, so the first place sets both of them.
        double west = 180, east = -180;
        for (const auto& place : places) {
            west = std::min(west, place.longitude);
            east = std::max(east, place.longitude);
        }
        const auto tab = geofencesTab().lock();
        // Both ends take the first place's latitude, which leaves the east-west extent alone. With
        // 400 km across the free part, the places have to span more than 100 km.
        const double spread = mercator::distance({places[0].latitude, west}, {places[0].latitude, east});
        EXPECT_GT(spread, freeWidthMetres(*map, *tab->panel()) / 4) << "the " << what << " fill the view";
    }
};

// On the zones, then a new circle by the add button: proposed and sent with a radius that is a
// fraction of the view's width.
TEST_F(GeofencesTabMapEndToEndTest, TheMapOpensOnTheZonesAndANewCircleThereFitsTheView)
{
    signIn();
    openGeofencesTab();
    expectFramed(zoneCentres(), "zones");
    shoot("geofences-tab-framed-1280x800.png", {1280, 800});

    const auto tab = [&] { return geofencesTab().lock(); };
    ASSERT_TRUE(tab());
    ASSERT_TRUE(click(tab()->addButton()));
    auto editor = waitForTop<AddGeofenceViewController>("the editor");
    std::uint64_t proposed = 0;
    double viewWidth = 0;
    // The radius and the view's width are read in the same pass, once the map is loaded and the
    // ring is placed, so that they describe the same view. A radius of 0 keeps the wait going.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto shown = editor.lock();
            auto* maps = shown ? dynamic_cast<MapsViewController*>(shown->map()->controller().get()) : nullptr;
            auto ring = shown ? shown->ringPlace() : std::nullopt;
            if (!maps || !maps->mapView() || !maps->mapView()->isLoaded() || !ring)
                return false;
            proposed = ringRadius(*ring);
            viewWidth = freeWidthMetres(*maps->mapView(), *shown->panel());
            return proposed > 0;
        },
        longWait));
    // In a view 2000 m wide the proposed radius has to be under 500 m.
    EXPECT_LT(proposed, viewWidth / 4) << "a circle of the view, not of the continent";
    shoot("geofence-editor-new-framed-1280x800.png", {1280, 800});

    answerPrompt(qtext("GEOFENCE_NAME"), QStringLiteral("Yard gate"), [&] { return editorNamed(editor, "Yard gate"); });
    // A fatal failure inside a helper returns from that helper alone, so the test has to ask for
    // it and stop here.
    ASSERT_FALSE(HasFatalFailure());
    // The editor is locked anew for each use. A shared pointer kept in the test would hold the
    // editor alive, and the wait for it to expire would never succeed.
    const auto shown = [&] { return editor.lock(); };
    ASSERT_TRUE(shown());
    ASSERT_TRUE(click(shown()->header()->saveButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.expired(); }, longWait)) << "the editor did not save and close";
    const auto creates = sentCalls("resource/update_zone");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].value("n", ""), "Yard gate");
    // A missing "w" reads as 0, which cannot equal the proposed radius, since the wait above ended
    // on one greater than 0.
    EXPECT_EQ(creates[0].value("w", std::uint64_t{0}), proposed);
}

// With every zone gone the map opens on the monitored units instead.
TEST_F(GeofencesTabMapEndToEndTest, WithoutZonesTheMapOpensOnTheMonitoredUnits)
{
    signIn();
    // Deleting before all eight zones have arrived would miss the later ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->dataStorage()->getGeofencesSync().size() == 8; }, longWait));
    for (const auto& zone : services->dataStorage()->getGeofencesSync())
        services->geofenceRequests()
            ->deleteZone(zone.resourceId, zone.id, [](const std::optional<NetworkServiceError>&) {})
            ->execute();
    // The deletions ignore their own errors. One that fails shows up here as a zone still in the
    // store, and the message names it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->dataStorage()->getGeofencesSync().empty(); }, longWait))
        << "the poll did not take the zones away: " << [&] {
               std::string ids;
               for (const auto& zone : services->dataStorage()->getGeofencesSync())
                   ids += std::to_string(zone.id) + " " + zone.name + "; ";
               return ids;
           }();
    std::vector<Coordinate> units;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The condition runs many times, and without clearing, each pass would add the same
            // units again.
            units.clear();
            const auto fleet = services->liveFleet()->snapshot();
            for (const auto& unit : fleet->units())
                if (unit->position)
                    units.push_back({unit->position->latitude, unit->position->longitude});
            return fleet->isLoaded() && !units.empty();
        },
        longWait));

    // The tab is opened only now, with the zones gone and the units' positions known, because the
    // test is about where the map first opens. The index is checked first, since a negative one
    // would become a huge number in the cast.
    const int index = tabIndex(TabContentType::geofences);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabMap() && tabMap()->isLoaded(); }, longWait));
    expectFramed(units, "monitored units");
}

// The group editor opens on its geofences, hidden ones too, not on the world.
TEST_F(GeofencesTabMapEndToEndTest, TheGroupEditorOpensOnItsGeofences)
{
    signIn();
    openGeofencesTab();
    showGroups();
    chooseFromRowMenu(groupRow("Customer sites"), "EDIT");
    auto editor = waitForTop<AddGeofenceViewController>("the group editor");
    std::vector<Coordinate> members;
    // Members are told by their even ids: zone 4 counts and zone 3 does not. The count checked
    // below also keeps members[0] valid.
    for (const auto& zone : services->dataStorage()->getGeofencesSync())
        if (zone.id % 2 == 0 && zone.boundary)
            members.push_back(
                {(zone.boundary->minY + zone.boundary->maxY) / 2, (zone.boundary->minX + zone.boundary->maxX) / 2});
    ASSERT_EQ(members.size(), 4u);
    const auto outside = [&] {
        auto shown = editor.lock();
        auto* maps = shown ? dynamic_cast<MapsViewController*>(shown->map()->controller().get()) : nullptr;
        // Until the map is loaded all members count as outside, so the wait for 0 cannot end
        // early.
        if (!maps || !maps->mapView() || !maps->mapView()->isLoaded())
            return members.size();
        const QRect free = freePart(*maps->mapView(), *shown->panel());
        // std::count_if gives a signed number. The cast makes both returns the same type, which
        // the lambda's deduced return type requires.
        return static_cast<std::size_t>(std::count_if(members.begin(), members.end(), [&](const Coordinate& place) {
            return !free.contains(maps->mapView()->point(place).toPoint());
        }));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return outside() == 0; }, longWait))
        << outside() << " of the group's geofences outside the editor's map";
    double west = 180, east = -180;
    for (const auto& place : members) {
        west = std::min(west, place.longitude);
        east = std::max(east, place.longitude);
    }
    auto shown = editor.lock();
    ASSERT_TRUE(shown);
    auto* maps = dynamic_cast<MapsViewController*>(shown->map()->controller().get());
    // The same measure as in expectFramed, repeated here because that method looks at the tab's
    // map and not at the editor's.
    const double spread = mercator::distance({members[0].latitude, west}, {members[0].latitude, east});
    EXPECT_GT(spread, freeWidthMetres(*maps->mapView(), *shown->panel()) / 4) << "the geofences fill the view";
    shoot("geofence-group-editor-1280x800.png", {1280, 800});
}

} // namespace
} // namespace fleet::test
