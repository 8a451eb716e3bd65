// The map tab by keys and by the wheel, as a desktop user drives it against the simulated fleet
// server: + and - zoom wherever the focus is on the map, Ctrl and the wheel zoom about the
// pointer, the zoom buttons follow the user's switch, the search's results are reached with the
// arrows and opened with Enter, and Escape clears the search and then leaves it for the map.
#include "AppEndToEndFixture.hpp"

#include "App/Views/MapsEnvironment.hpp"
#include "Maps/Views/MainMapScreenViewController.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"

#include <cmath>

namespace fleet {
namespace {

using namespace fleet::test;

class MapKeysTest : public AppEndToEndTest {
protected:
    void openMap()
    {
        signIn();
        ASSERT_TRUE(openTab(TabContentType::map));
        ASSERT_TRUE(screen());
        ASSERT_TRUE(QTest::qWaitFor([this] { return map() && map()->strategy(); }, longWait)) << "no map was made";
        // The camera fits the units as their markers come, before a key moves it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !map()->strategy()->markers().viewModels().empty(); }, 20000));
    }
    std::shared_ptr<MainMapScreenViewController> screen() const
    {
        return tabAs<MainMapScreenViewController>(TabContentType::map);
    }
    MapsViewController* map() const
    {
        auto screen = this->screen();
        return screen ? static_cast<MapsViewController*>(screen->mapsController().get()) : nullptr;
    }
    double zoom() const { return map()->mapView()->cameraPosition().zoom; }
    MapSearchView* search() const { return static_cast<MapSearchView*>(screen()->searchView()); }
    QLineEdit* field() const { return search()->searchBar()->textField(); }
    UnitsShortListViewController* results() const
    {
        for (auto* widget : screen()->view()->findChildren<QWidget*>())
            if (auto* owner = dynamic_cast<UnitsShortListViewController*>(ViewController::owning(widget));
                owner && widget == owner->view())
                return owner;
        return nullptr;
    }
    // Clicks into the search field and types, as a user does.
    void typeInSearch(const QString& text)
    {
        ASSERT_TRUE(click(field()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return field()->hasFocus(); }, 3000));
        ASSERT_TRUE(type(text));
    }
    // The names of the units whose first letters are the first name's, at least two of them.
    QString sharedPrefix() const
    {
        std::vector<std::string> names;
        for (const auto& model : map()->strategy()->markers().viewModels())
            if (model.title)
                names.push_back(*model.title);
        std::sort(names.begin(), names.end());
        for (std::size_t length = 1; !names.empty() && length < names.front().size(); ++length) {
            const std::string prefix = names.front().substr(0, length);
            const auto count = std::count_if(names.begin(), names.end(),
                                             [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
            if (count >= 2 && count < static_cast<long>(names.size()))
                return QString::fromStdString(prefix);
        }
        return names.empty() ? QString() : QString::fromStdString(names.front().substr(0, 1));
    }
};

TEST_F(MapKeysTest, PlusMinusAndCtrlWheelZoomWhereverTheFocusIsOnTheMap)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    TileMapView* view = map()->mapView();
    // Into the map by the keyboard: the first control of the map takes the focus.
    ASSERT_TRUE(tabTo(map()->layerSelectionButton()));
    const double start = zoom();
    struct Press {
        const char* what;
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double change;
    };
    const Press presses[] = {
        {"+ on the layer button", map()->layerSelectionButton(), Qt::Key_Plus, Qt::NoModifier, +1},
        {"- on the layer button", map()->layerSelectionButton(), Qt::Key_Minus, Qt::NoModifier, -1},
        {"= (the + key unshifted) on the map", view, Qt::Key_Equal, Qt::NoModifier, +1},
        {"the keypad's - on the map", view, Qt::Key_Minus, Qt::KeypadModifier, -1},
        {"Ctrl and + on the map", view, Qt::Key_Plus, Qt::ControlModifier, +1},
        {"Ctrl and - on the compass", map()->compassButton(), Qt::Key_Minus, Qt::ControlModifier, -1},
    };
    double expected = std::floor(start + 1e-6);
    if (start - expected > 1e-6) {
        // A zoom between two levels goes to the next whole one first.
        ASSERT_TRUE(press(Qt::Key_Plus));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(zoom() - (expected + 1)) < 1e-3; }, 3000));
        expected += 1;
    }
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        ASSERT_TRUE(tabTo(press.target));
        ASSERT_TRUE(fleet::test::press(press.key, press.modifiers));
        expected += press.change;
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(zoom() - expected) < 1e-3; }, 3000))
            << zoom() << " after, " << expected << " expected";
    }

    // Ctrl and the wheel zoom about the pointer: the place under it stays under it.
    const QPoint anchor(view->width() * 3 / 10, view->height() * 6 / 10);
    const auto place = view->coordinate(QPointF(anchor));
    ASSERT_TRUE(place);
    const double before = zoom();
    ASSERT_TRUE(wheel(view, 30, Qt::ControlModifier, anchor));
    EXPECT_NEAR(zoom(), before + 1, 1e-3);
    const auto after = view->coordinate(QPointF(anchor));
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->latitude, place->latitude, 1e-6);
    EXPECT_NEAR(after->longitude, place->longitude, 1e-6);
    shoot("map-keys-zoomed-1280x800.png", {1280, 800});
}

TEST_F(MapKeysTest, TheZoomButtonsFollowTheUsersSwitch)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    auto storage = services->dataStorage();
    const auto id = services->session().user()->id;
    EXPECT_TRUE(QTest::qWaitFor([&] { return map()->zoomButtonsView()->isHidden(); }, 10000))
        << "the switch is off for a new user";
    for (const bool shown : {true, false, true}) {
        SCOPED_TRACE(shown);
        auto settings = storage->getSettingsSync(id);
        ASSERT_TRUE(settings);
        settings->isZoomButtons = shown;
        storage->saveSettings(*settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return map()->zoomButtonsView()->isVisible() == shown; }, 10000));
    }
    // A click on the shown button zooms in.
    const double before = zoom();
    ASSERT_TRUE(click(map()->zoomInButton()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoom() > before + 0.5; }, 3000));
    shoot("map-keys-zoom-buttons-1280x800.png", {1280, 800});
}

TEST_F(MapKeysTest, TheArrowsReachTheSearchResultsAndEnterOpensTheUnit)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    const QString prefix = sharedPrefix();
    ASSERT_FALSE(prefix.isEmpty());
    typeInSearch(prefix);
    UnitsShortListViewController* list = results();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return list->view()->isVisible() && list->displayManager()->viewModels.size() >= 2; }, 5000));
    shoot("map-keys-search-results-1280x800.png", {1280, 800});
    ASSERT_TRUE(press(Qt::Key_Down));
    ASSERT_TRUE(list->tableView()->hasFocus()) << "Down goes to the results";
    ASSERT_TRUE(press(Qt::Key_Down));
    ASSERT_EQ(list->tableView()->currentRow(), std::optional<IndexPath>(IndexPath{0, 1}));
    const std::string second = list->displayManager()->viewModels[1].title.value_or("");
    shoot("map-keys-search-second-row-1280x800.png", {1280, 800});
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card() != nullptr; }, 5000)) << "Enter opened no card";
    EXPECT_EQ(card()->headerView->titleLabel->text().toStdString(), second);
    EXPECT_TRUE(field()->text().isEmpty()) << "the search is over";
}

TEST_F(MapKeysTest, EscapeClearsTheSearchThenLeavesItForTheMap)
{
    ASSERT_NO_FATAL_FAILURE(openMap());
    const QString prefix = sharedPrefix();
    typeInSearch(prefix);
    UnitsShortListViewController* list = results();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }, 5000));
    EXPECT_TRUE(map()->compassButton()->isHidden()) << "the map's controls give way to the results";

    ASSERT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(field()->text().isEmpty()) << "the first Escape clears the search";
    EXPECT_TRUE(field()->hasFocus());
    ASSERT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->view()->isVisible(); }, 3000)) << "the second leaves it";
    EXPECT_FALSE(map()->compassButton()->isHidden()) << "the map's controls are back";
    EXPECT_TRUE(map()->mapView()->hasFocus()) << "the keys go to the map";
    EXPECT_EQ(top(), mainTabs()) << "the tab stays";
    shoot("map-keys-search-left-1280x800.png", {1280, 800});
    // + goes to the next whole level: from a fitted zoom between two levels, less than one up.
    const double next = std::floor(zoom() + 1e-6) + 1;
    ASSERT_TRUE(press(Qt::Key_Plus));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(zoom() - next) < 1e-3; }, 3000))
        << zoom() << " after, " << next << " expected";

    // From the results, Escape leaves the search as well, and the next search starts afresh.
    typeInSearch(prefix);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }, 5000));
    ASSERT_TRUE(press(Qt::Key_Down));
    ASSERT_TRUE(list->tableView()->hasFocus());
    ASSERT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->view()->isVisible(); }, 3000));
    EXPECT_TRUE(field()->text().isEmpty()) << "the search is over, its text with it";
    EXPECT_FALSE(map()->compassButton()->isHidden());
}

} // namespace
} // namespace fleet
