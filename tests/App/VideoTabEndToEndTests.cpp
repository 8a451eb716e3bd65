// The video tab as a user reaches it, against the simulated fleet with its camera units: the
// tab bar's button, the list with icons and camera counts, the search field, and a unit opened
// by mouse and by keys with the real router.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/TableView.hpp"
#include "Video/Views/MainVideoScreenViewController.hpp"
#include "Video/Views/VideoUnitsListViewController.hpp"

namespace fleet::test {
namespace {

class VideoTabEndToEndTest : public AppEndToEndTest {
protected:
    VideoTabEndToEndTest() : AppEndToEndTest({"--video-service"}) {}

    std::shared_ptr<VideoUnitsListViewController> tab() const
    {
        return tabAs<VideoUnitsListViewController>(TabContentType::video);
    }
    void openTab()
    {
        ASSERT_TRUE(AppEndToEndTest::openTab(TabContentType::video)) << "no video tab";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tab() && tab()->isViewLoaded() && tab()->view()->isVisible(); }, 5000));
    }
    std::vector<std::pair<std::string, std::size_t>> shownRows() const
    {
        std::vector<std::pair<std::string, std::size_t>> rows;
        for (const auto& row : tab()->rows())
            rows.emplace_back(row.name, row.cameraCount);
        return rows;
    }
    bool listIsOnTop() const
    {
        return !std::dynamic_pointer_cast<MainVideoScreenViewController>(top()) && tab()->view()->isVisible() &&
               !controller->navigation()->isTransitioning();
    }
    // Waits until the open video screen of the unit is on top.
    bool unitScreenShows(const std::string& name) const
    {
        return QTest::qWaitFor(
            [&] {
                auto screen = std::dynamic_pointer_cast<MainVideoScreenViewController>(top());
                return screen && screen->view()->accessibleName() == QString::fromStdString(name) &&
                       screen->view()->isVisible();
            },
            5000);
    }
};

TEST_F(VideoTabEndToEndTest, TheListShowsTheCameraUnitsSearchesAndOpensAUnitByMouseAndKeys)
{
    signIn();
    openTab();
    const std::vector<std::pair<std::string, std::size_t>> expected{
        {"Bus 019", 12}, {"Car 003", 2}, {"Tractor 005", 1}, {"Truck 001", 4}, {"Van 007", 1}, {"Van 017", 2}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows() == expected; }, longWait)) << shownRows().size();
    const auto list = [&] { return tab(); };
    EXPECT_TRUE(list()->blankView->isHidden());
    EXPECT_EQ(list()->searchBar->placeholder(), "Search through 6 units");
    EXPECT_TRUE(list()->loadingView->isHidden());
    // Every row has its icon from the server and its count.
    auto* table = list()->tableView.data();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* cell = dynamic_cast<VideoUnitTableCell*>(table->cellForRow({0, 0}));
            return cell && cell->iconImageContentView->isVisible() && !cell->iconImageView->image().isNull();
        },
        longWait));
    EXPECT_EQ(table->rectForRow({0, 0}).height(), VideoUnitsListViewController::rowHeight);
    shoot("video-tab-list.png", {1280, 800});

    // Ctrl+F, then a search that folds letter case.
    ASSERT_TRUE(tabTo(table));
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(list()->searchBar->textField()->hasFocus());
    type(QStringLiteral("tr"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows().size() == 2; }, 5000));
    EXPECT_EQ(shownRows(), (std::vector<std::pair<std::string, std::size_t>>{{"Tractor 005", 1}, {"Truck 001", 4}}));
    EXPECT_EQ(list()->searchBar->placeholder(), "Search through 2 units");
    shoot("video-tab-search.png", {1280, 800});

    // By keys: Down from the search to the rows, Return on the first; Escape goes back.
    press(Qt::Key_Down);
    ASSERT_TRUE(table->hasFocus());
    press(Qt::Key_Return);
    ASSERT_TRUE(unitScreenShows("Tractor 005"));
    // The screen took the focus: Escape reaches it where it is.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* focused = QApplication::focusWidget();
            return focused && (focused == top()->view() || top()->view()->isAncestorOf(focused));
        },
        5000));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listIsOnTop(); }, 5000));

    // The list loads again under the same term as it shows; a click on "Truck 001" opens it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows().size() == 2; }, longWait));
    ASSERT_TRUE(table->cellForRow({0, 1}));
    ASSERT_TRUE(clickRow(*table, {0, 1}));
    ASSERT_TRUE(unitScreenShows("Truck 001"));
    QTest::qWait(500); // the push slides in
    shoot("video-tab-unit.png", {1280, 800});
    ASSERT_TRUE(click(topAs<MainVideoScreenViewController>()->headerView->backButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listIsOnTop(); }, 5000));
}

TEST_F(VideoTabEndToEndTest, CommandTemplatesThatFailSayWhyTheListIsEmpty)
{
    ASSERT_TRUE(control("/sim/fault", R"({"op":"core/get_hw_cmds","kind":"error","code":5,"count":-1})"));
    signIn();
    openTab();
    const auto list = [&] { return tab(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->loadingView->isHidden(); }, longWait));
    EXPECT_TRUE(list()->rows().empty());
    EXPECT_FALSE(list()->blankView->isVisible());
    EXPECT_TRUE(list()->loadFailureView->isVisible());
    EXPECT_EQ(list()->searchBar->placeholder(), "Search through 0 units");
    shoot("video-tab-empty.png", {1280, 800});
}

} // namespace
} // namespace fleet::test
