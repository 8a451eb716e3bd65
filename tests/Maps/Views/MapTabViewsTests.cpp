// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "AppTexts.hpp"
#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"
#include "Maps/Views/MapSearchView.hpp"
#include "Maps/Views/UnitsShortListViewController.hpp"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#undef emit

namespace fleet {
namespace {

// Writes all three kinds of call into one list, so a test can check their order as well as their
// content.
struct RecordingSearchOutput : MapSearchModuleOutput {
    std::vector<std::string> calls;
    void searchDidBegin() override { calls.push_back("begin"); }
    void search(const std::string& term) override { calls.push_back("search " + term); }
    void searchDidEnd() override { calls.push_back("end"); }
};

struct RecordingListOutput : UnitsListModuleOutput {
    std::vector<std::int64_t> selected;
    int closes = 0;
    void didSelectUnit(std::int64_t id) override { selected.push_back(id); }
    void didCloseUnitsList() override { ++closes; }
};

// Makes a row with only the fields set that the list tests look at. The title follows from the id:
// 1 becomes "Unit 1".
MarkerViewModel row(std::int64_t id, std::optional<std::string> icon)
{
    MarkerViewModel model;
    model.id = id;
    model.title = "Unit " + std::to_string(id);
    model.unitIconImagePath = std::move(icon);
    return model;
}

class MapTabViewsTest : public ::testing::Test {
protected:
    void SetUp() override { test::setUpViews(); }
    const Localization texts_ = test::appTexts("ru");
};

TEST_F(MapTabViewsTest, TheSearchBarSendsEveryTextAndItsResetSendsNone)
{
    test::TestWindow window;
    // Created with a parent, so Qt's ownership deletes it together with the window's view.
    auto* search = new MapSearchView(texts_, window.root->view());
    search->setGeometry(0, 0, 400, 52);
    search->show();
    auto output = std::make_shared<RecordingSearchOutput>();
    search->setOutput(output);
    // A text field receives keyboard focus only in an active window, and the focus is what starts
    // the search below.
    window.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window));
    // The bar speaks the app's language.
    EXPECT_EQ(search->searchBar()->accessibleName(), QString::fromUtf8("Поиск"));

    search->searchBar()->textField()->setFocus();
    // Waits for the first call, "begin", before typing, so that the keystrokes come after the
    // search has started.
    ASSERT_TRUE(test::waitFor([&] { return !output->calls.empty(); }));
    QTest::keyClicks(search->searchBar()->textField(), "ab");
    QTest::keyClick(search->searchBar()->textField(), Qt::Key_Return);
    // Starting sends the empty text once, then each key sends the whole text so far, not the
    // single letter. Return adds no entry.
    EXPECT_EQ(output->calls, (std::vector<std::string>{"begin", "search ", "search a", "search ab"}));
    // Return only hides the keyboard.
    EXPECT_FALSE(search->searchBar()->textField()->hasFocus());

    output->calls.clear();
    search->resetSearch();
    // Clearing the field must not count as typing: only "end" arrives, with no "search " for the
    // emptied text.
    EXPECT_EQ(output->calls, (std::vector<std::string>{"end"}));
    EXPECT_TRUE(search->searchBar()->text().isEmpty());
}

TEST_F(MapTabViewsTest, RowsShowNamesAndIconsAndAReusedRowShowsItsIconAreaAgain)
{
    test::TestWindow window(QSize(360, 300));
    auto output = std::make_shared<RecordingListOutput>();
    std::vector<std::string> asked;
    // The icon loader passed in answers straight away on the same thread and notes each address.
    // An address containing "broken" gets a null image, which stands for a failed load.
    auto list = std::make_shared<UnitsShortListViewController>(
        texts_, output, true, [&asked](const std::string& url, std::function<void(QImage)> done) {
            asked.push_back(url);
            QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::red);
            done(url.find("broken") == std::string::npos ? icon : QImage());
        });
    window.present(list, false);
    // Rows without an icon address, or with one that is no address, hide the icon area.
    list->setViewModels({row(1, std::nullopt), row(2, "not an address"), row(3, "https://host/icon.png")});
    QApplication::processEvents();
    auto* table = list->tableView();
    // cellForRow may give null while a row has no cell yet, so the wait below comes before the
    // cells are used.
    auto cell = [&](int index) { return static_cast<CompactItemCell*>(table->cellForRow({0, index})); };
    ASSERT_TRUE(test::waitFor([&] { return cell(0) && cell(1) && cell(2); }));
    EXPECT_TRUE(cell(0)->iconImageContentView->isHidden());
    EXPECT_TRUE(cell(1)->iconImageContentView->isHidden());
    EXPECT_FALSE(cell(2)->iconImageContentView->isHidden());
    EXPECT_EQ(cell(0)->titleLabel->text(), "Unit 1");
    // Only the third row's address reaches the loader; "not an address" is turned away before
    // that.
    EXPECT_EQ(asked, (std::vector<std::string>{"https://host/icon.png"}));
    EXPECT_FALSE(cell(2)->iconImageView->image().isNull());

    // The same cells now serve rows that all have icons: each shows its icon area again.
    list->setViewModels(
        {row(4, "https://host/icon.png"), row(5, "https://host/icon.png"), row(6, "https://host/broken.png")});
    QApplication::processEvents();
    // Row 6 counts too, although its image fails to load: the icon area depends on having a usable
    // address, not on the picture arriving.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cell(i)->iconImageContentView->isHidden()) << i;
    // The total covers both lists: icon.png from the first one, then broken.png. Rows 4 and 5
    // reuse the image already fetched.
    EXPECT_EQ(asked.size(), 2u); // each address once

    // An empty list is an empty table.
    list->setViewModels({});
    EXPECT_EQ(table->numberOfRows(0), 0);
}

TEST_F(MapTabViewsTest, AClickReportsTheRowsUnitAndAPullFromTheTopAsksOnceToHide)
{
    test::TestWindow window(QSize(360, 400));
    auto output = std::make_shared<RecordingListOutput>();
    auto list = std::make_shared<UnitsShortListViewController>(texts_, output, true);
    window.present(list, false);
    EXPECT_EQ(list->closeButton()->text(), QString::fromUtf8("Закрыть"));
    list->setViewModels({row(11, std::nullopt), row(12, std::nullopt), row(13, std::nullopt)});
    QApplication::processEvents();
    auto* table = list->tableView();
    // The row's rectangle is in content coordinates. Taking off the scroll offset gives the place
    // in the viewport, where the click is sent.
    const QRect third = table->rectForRow({0, 2}).toRect().translated(0, -int(table->contentOffset()));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, third.center());
    // The output gets the unit's id, 13, and not the row's index, 2. The row does not stay
    // selected afterwards.
    EXPECT_EQ(output->selected, (std::vector<std::int64_t>{13}));
    EXPECT_FALSE(table->indexPathForSelectedRow());

    auto& manager = *list->displayManager();
    // A drag down from the top: one request when the button is let go.
    manager.scrolled(0);
    // Negative offsets mean the list is pulled below its top. Two such steps in one drag still
    // make a single request, and it comes at dragEnded.
    manager.scrolled(-12);
    manager.scrolled(-30);
    manager.dragEnded();
    EXPECT_EQ(output->closes, 1);
    // A drag that does not start at rest on the top asks nothing.
    manager.scrolled(40);
    manager.scrolled(-5);
    // This drag went from 40 to -5. Passing the top on the way is not enough, so the count stays
    // at 1.
    manager.dragEnded();
    EXPECT_EQ(output->closes, 1);
    // Starting again at 0 arms the pull once more, and an overshoot of only 3 is enough.
    manager.scrolled(0);
    manager.scrolled(-3);
    manager.dragEnded();
    EXPECT_EQ(output->closes, 2);

    // The same with the mouse on the list, and Escape closes it too.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, QPoint(100, 20));
    // A move event has no changed button, so the held left button goes into the buttons argument.
    // Going from y 20 to 90 drags the list down by 70 pixels.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 90), QPointF(100, 90), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(100, 90));
    EXPECT_EQ(output->closes, 3);
    // The table takes the focus first, as it would when a user presses Escape in the list.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_EQ(output->closes, 4);
}

} // namespace
} // namespace fleet
