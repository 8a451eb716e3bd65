// The dashboard's screens over fake presenters: where the tiles and card rows sit, what a click
// and the keys open, the breakdown's bars and the units list's empty state.
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/TableView.hpp"
#include "Dashboard/Views/DashboardGeosViewController.hpp"
#include "Dashboard/Views/DashboardUnitsListViewController.hpp"
#include "Dashboard/Views/DashboardViewController.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// Tiles, geofence rows and the card's header report into one list, so the order of clicks and keys
// can be checked across them.
struct RecordingOutput final : DashboardViewOutput {
    void viewIsReady() override { ++ready; }
    void viewWillAppear() override {}
    void viewDidDisappear() override {}
    void didSelectCategory(const DashboardCategoryInfo& category) override { selected.push_back(category.name); }
    void didSelectGeofences() override { selected.push_back("geofences"); }
    int ready = 0;
    std::vector<std::string> selected;
};

// The first eight entries are tiles and the rest geofences, with the index as the count: 11 gives
// tiles 0 to 7 and zones 8 to 10. The tags in the zone names would vanish from the text if a label
// read them as markup.
std::vector<DashboardCategoryInfo> categories(std::size_t count)
{
    std::vector<DashboardCategoryInfo> info;
    for (std::size_t i = 0; i < count; ++i) {
        DashboardCategoryInfo category;
        category.name = i < 8 ? "Tile number " + std::to_string(i) : "<b>Zone</b> " + std::to_string(i);
        category.count = i;
        category.colorState = i < 8 ? DashboardColorState::on : DashboardColorState::geofences;
        info.push_back(category);
    }
    return info;
}

struct DashboardScreen : ::testing::Test {
    // The output is attached before the window is shown, because showing it is what leads to
    // viewIsReady; the count of 1 confirms that this happened once. A failed assertion here keeps
    // the test body from running.
    void SetUp() override
    {
        test::setUpViews();
        screen->output = output;
        window.setRootViewController(screen);
        window.resize(375 + 0, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_EQ(output->ready, 1);
        screen->setupInitialState();
    }
    // The content's width is the view's: the window is made 375 points wide inside.
    void showAt(int width, std::size_t count)
    {
        window.resize(width, 900);
        screen->update(categories(count));
        // The window's new width reaches the scrolled content on a later turn.
        ASSERT_TRUE(test::waitFor([&] { return screen->content()->width() > std::min(width, 800) - 40; }))
            << screen->content()->width();
        QApplication::processEvents();
    }

    MainWindow window{test::appTheme()};
    std::shared_ptr<DashboardViewController> screen =
        std::make_shared<DashboardViewController>(texts, DashboardImages{});
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    // Static because the initialiser of screen above uses it. An ordinary member declared here
    // would be constructed after screen and be read too early.
    static inline const Localization texts{Localization::defaultStringsFolder(), "en"};
};

TEST_F(DashboardScreen, PlacesTheTilesAndTheCardByTheLayoutAndOpensWhatIsClicked)
{
    showAt(375, 11);
    ASSERT_EQ(screen->tiles().size(), 8u);
    ASSERT_EQ(screen->rows().size(), 4u); // the header and the first three geofences
    // The expected frames are computed from the width the content really has, not from the 375
    // requested. In the result, items[0] holds the tiles and items[1] the card's rows, where row 0
    // is the header.
    const int width = screen->content()->width();
    const auto expected = layoutDashboard(dashboardSections(11, width), width);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& frame = expected.items[0][i];
        EXPECT_EQ(screen->tiles()[i]->geometry(), QRectF(frame.x, frame.y, frame.width, frame.height).toRect()) << i;
    }
    EXPECT_EQ(screen->rows()[3]->geometry().top(), static_cast<int>(expected.items[1][3].y));
    EXPECT_EQ(screen->rows()[0]->corners, DashboardRowCorners::top);
    EXPECT_EQ(screen->rows()[3]->corners, DashboardRowCorners::bottom);
    EXPECT_FALSE(screen->rows()[3]->isSeparatorVisible);
    // The shown title is broken over two lines, while the accessible name stays on one and adds
    // the count: the first 2 belongs to the name, the second is the count.
    EXPECT_EQ(screen->tiles()[2]->title(), QStringLiteral("Tile number\n2"));
    EXPECT_EQ(screen->tiles()[2]->accessibleName(), QStringLiteral("Tile number 2, 2"));
    EXPECT_EQ(screen->rows()[0]->accessibleName(), QStringLiteral("Geofences, Show all"));
    // A geofence's name from the server is shown as it is written.
    EXPECT_EQ(screen->rows()[1]->category(), QStringLiteral("<b>Zone</b> 8"));

    QTest::mouseClick(screen->tiles()[2], Qt::LeftButton);
    QTest::mouseClick(screen->rows()[0], Qt::LeftButton);
    // The header takes row 0, so row 2 is the second geofence, "Zone" 9, and row 1 used below is
    // "Zone" 8.
    QTest::mouseClick(screen->rows()[2], Qt::LeftButton);
    // Keys: from the last tile row Down reaches the card's header; Return opens it.
    screen->tiles()[6]->setFocus();
    QTest::keyClick(screen->tiles()[6], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), screen->rows()[0]);
    QTest::keyClick(screen->rows()[0], Qt::Key_Down);
    QTest::keyClick(screen->rows()[1], Qt::Key_Return);
    // Three clicks and the Return key give four entries; the Down keys move the focus and select
    // nothing.
    EXPECT_EQ(output->selected,
              (std::vector<std::string>{"Tile number 2", "geofences", "<b>Zone</b> 9", "<b>Zone</b> 8"}));

    // No geofence: the card is its header row alone, rounded all round; a wider window lays
    // the tiles out again at its width.
    showAt(800, 8);
    ASSERT_EQ(screen->rows().size(), 1u);
    EXPECT_EQ(screen->rows()[0]->corners, DashboardRowCorners::all);
    // Two tiles share the content's width less 48, so a content 800 wide would give each (800 -
    // 48) / 2 = 376.
    EXPECT_EQ(screen->tiles()[1]->geometry().width(),
              static_cast<int>(std::round((screen->content()->width() - 48) / 2.0)));
    QWidget* root = screen->view();
    EXPECT_TRUE(saveScreenshot(*root, test::screenshotPath("dashboard-view-800")));
}

TEST(DashboardGeosScreen, DrawsEachSharesBarAcrossItsPartOfTheRow)
{
    test::TestWindow window({600, 600});
    const Localization texts(Localization::defaultStringsFolder(), "en");
    auto screen = std::make_shared<DashboardGeosViewController>(texts, DashboardImages{});
    window.present(screen, false);
    screen->setupInitialState();
    auto rows = categories(11);
    // Drops the eight tiles and leaves the three geofences, whose counts are 8, 9 and 10. The
    // shares passed next do not follow from those counts, so the bars must be drawn from the
    // shares given.
    rows.erase(rows.begin(), rows.begin() + 8);
    screen->update(rows, {0.5, 0.25, 0.25});
    QApplication::processEvents();
    ASSERT_EQ(screen->tableView->numberOfRows(0), 3);
    auto* first = dynamic_cast<DashboardGeosCategoriesCell*>(screen->tableView->cellForRow({0, 0}));
    auto* second = dynamic_cast<DashboardGeosCategoriesCell*>(screen->tableView->cellForRow({0, 1}));
    // The cast yields null for a missing cell or one of another type, so this guards the uses
    // below.
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->barWidth(), first->width() * 0.5);
    EXPECT_DOUBLE_EQ(second->barWidth(), second->width() * 0.25);
    EXPECT_FALSE(screen->blankLabel()->isVisible());
    // The bar shows in the base colour, not as a clear bar.
    const QColor bar = test::pixelAt(*first, {first->width() / 4, first->height() - 2});
    // The pixel is taken at a quarter of the width, well inside a bar that covers half of it, and
    // close to the bottom edge.
    EXPECT_EQ(bar, dashboardColor(DashboardColorState::geofences, *first));
    screen->update({}, {});
    EXPECT_TRUE(screen->blankLabel()->isVisible());
}

TEST(DashboardUnitsListScreen, ShowsTheTotalInItsBadgeAndTheEmptyTextWithoutRows)
{
    test::TestWindow window({600, 600});
    const Localization texts(Localization::defaultStringsFolder(), "en");
    auto screen = std::make_shared<DashboardUnitsListViewController>(texts, DashboardImages{});
    window.present(screen, false);
    screen->setupInitialState();
    auto van = std::make_shared<Unit>(1);
    van->name = "<i>Van</i>";
    // One row against a total of 3, so the badge cannot pass by showing the number of rows.
    screen->update({van}, 3);
    QApplication::processEvents();
    EXPECT_EQ(screen->headerView->countLabel->text(), QStringLiteral("3"));
    EXPECT_EQ(screen->rowCount(), 1u);
    EXPECT_FALSE(screen->blankLabel()->isVisible());
    EXPECT_TRUE(test::showsAsPlainText(*screen->view(), QStringLiteral("<i>Van</i>")));
    // No rows with the total still 3, as after a search without matches: the empty text depends on
    // the rows, and the badge keeps the total.
    screen->update({}, 3);
    EXPECT_TRUE(screen->blankLabel()->isVisible());
    EXPECT_EQ(screen->headerView->countLabel->text(), QStringLiteral("3"));
}

} // namespace
} // namespace fleet
