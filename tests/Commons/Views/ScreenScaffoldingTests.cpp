/*
 * Builds small screens from the scaffolding pieces and checks where the pieces land, how the
 * search bar gets its look, and how Escape and Down move the focus between a search field, its
 * results and the screen. The two screens in front do their work in viewDidLoad(): they create the
 * pieces, then place them. The tests call view() before they read members such as headerView or
 * searchBar, because the set-up has to have run by then. Styling the bar takes a further turn of
 * the event loop, so that test waits for it.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <gtest/gtest.h>

#include <QListWidget>

namespace fleet {
namespace {

// A list screen with a search bar, as the report templates screen is built.
class SearchListScreen final : public ViewController,
                               public TableViewProtocol<SearchListScreen>,
                               public SafeAreaLayoutGuideViewProtocol<SearchListScreen>,
                               public HeaderViewProtocol<SearchListScreen>,
                               public SearchBarViewProtocol<SearchListScreen>,
                               public HeaderViewDelegate,
                               public SearchBarDelegate {
public:
    // A member, so that it exists before viewDidLoad() hands it to the header and the search bar.
    const Localization texts = test::appTexts();
    QString searched;
    void searchBarTextDidChange(SearchBar&, const QString& text) override { searched = text; }

protected:
    // The pieces are all made before the first one is placed. The table is made first but pinned
    // last, since its top edge follows from the search bar's bottom edge.
    void viewDidLoad() override
    {
        setupTableView(TableView::Style::plain);
        setupHeaderView(texts);
        setupSafeAreaLayoutGuideView();
        setupSearchBar(texts);
        setupHeaderViewConstraints();
        setupSafeAreaLayoutGuideViewConstraints();
        setupSearchBarConstraints();
        pinTableViewBelowSearchBar();
    }
};

// A screen that lays out its own header and keeps only the top band.
class BandScreen final : public ViewController,
                         public SafeAreaLayoutGuideViewProtocol<BandScreen>,
                         public TableViewProtocol<BandScreen> {
protected:
    void viewDidLoad() override
    {
        setupSafeAreaLayoutGuideView();
        pinSafeAreaLayoutGuideViewToTop();
        setupTableView(TableView::Style::grouped);
        // Pinned to the safe area and not to the band, so the table starts at y 0 and shares its
        // first 20 points with the band.
        pinTableViewToSafeArea();
    }
};

TEST(ScreenScaffolding, PlacesBandHeaderSearchBarAndTableAsTheirConstraintsSay)
{
    test::setUpViews();
    auto screen = std::make_shared<SearchListScreen>();
    QWidget* root = screen->view();
    root->resize(390, 844);
    root->show();
    // Top to bottom: the header ends at 44, a gap of 8 puts the bar at 52, its 36 points end at
    // 88, and another 8 put the table at 96. The bar's width is 390 less 8 on both sides, 374.
    EXPECT_EQ(screen->headerView->geometry(), QRect(0, 0, 390, 44));
    EXPECT_EQ(screen->safeAreaLayoutGuideView->height(), 0) << "a desktop window has no status bar above the header";
    EXPECT_EQ(screen->safeAreaLayoutGuideView->layer().backgroundColor, baseColor(*screen->safeAreaLayoutGuideView));
    EXPECT_EQ(screen->searchBar->geometry(), QRect(8, 52, 374, 36));
    EXPECT_EQ(screen->tableView->geometry(), QRect(0, 96, 390, 844 - 96));
    EXPECT_EQ(screen->tableView->style(), TableView::Style::plain);

    // The placements have to follow a resize at once, with no event loop turn between: the table
    // becomes 504 high and the bar 484 wide, while the tops stay put.
    root->resize(500, 600);
    EXPECT_EQ(screen->tableView->geometry(), QRect(0, 96, 500, 600 - 96));
    EXPECT_EQ(screen->searchBar->width(), 500 - 16);

    // The header refers to its delegate weakly, hence lock(). The cast selects the
    // HeaderViewDelegate base of the screen, whose address can differ from the screen's own.
    auto delegate = screen->headerView->delegate.lock();
    EXPECT_EQ(delegate.get(), static_cast<HeaderViewDelegate*>(screen.get()));
    screen->searchBar->setText(QStringLiteral("van"));
    EXPECT_EQ(screen->searched, "van");
}

TEST(ScreenScaffolding, TheSearchBarTakesTheSharedStyleOnTheNextTurnOfTheMainQueue)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    auto screen = std::make_shared<SearchListScreen>();
    screen->view();
    SearchBar& bar = *screen->searchBar;
    // Must come before anything that runs the event loop; waitFor() below is what lets the queued
    // styling happen.
    EXPECT_TRUE(bar.placeholder().isEmpty()) << "styled only after the screen's set-up";
    ASSERT_TRUE(test::waitFor([&] { return !bar.placeholder().isEmpty(); }));
    EXPECT_EQ(bar.placeholder(), QString::fromStdString(texts.text("SEARCH")));
    EXPECT_EQ(bar.searchBarStyle(), SearchBar::Style::minimal);
    EXPECT_EQ(bar.textField()->palette().color(QPalette::Text), activeColor(bar));
    EXPECT_EQ(bar.textField()->palette().color(QPalette::PlaceholderText), activeColor(bar));
    EXPECT_EQ(bar.searchIconColor(), activeColor(bar));
    EXPECT_EQ(bar.textField()->layer().cornerRadius, 10);
    EXPECT_EQ(bar.textField()->layer().backgroundColor, namedQColor("white_with_alpha_10"));

    // A placeholder of the screen's own is kept.
    SearchBar own(texts);
    own.setPlaceholder(QStringLiteral("Units"));
    own.applyDefaultStyle();
    EXPECT_EQ(own.placeholder(), "Units");
    // Colouring comes after the default style and changes the rounding: 6 here, against the 10
    // checked on the screen's bar above.
    own.setTextFieldColor(Qt::red);
    EXPECT_EQ(own.textField()->layer().cornerRadius, 6) << "a minimal bar colours the field's layer, rounded by 6";
}

TEST(ScreenScaffolding, ATopBandWithoutHeaderIsTwentyPointsHigh)
{
    test::setUpViews();
    auto screen = std::make_shared<BandScreen>();
    screen->view()->resize(390, 844);
    screen->view()->show();
    EXPECT_EQ(screen->safeAreaLayoutGuideView->geometry(), QRect(0, 0, 390, 20));
    EXPECT_EQ(screen->tableView->geometry(), QRect(0, 0, 390, 844));
    EXPECT_EQ(screen->tableView->style(), TableView::Style::grouped);
}

// Escape in a search field clears it, a second one leaves it for the results, and only then
// does the screen hear it; Down goes from the field to the first result.
TEST(SearchBarKeys, EscapeClearsThenLeavesAndDownGoesToTheResults)
{
    const Localization texts = test::appTexts();
    test::TestWindow host(QSize(760, 560));
    struct Screen final : ViewController {
        int cancels = 0;
        void cancelFromKeyboard() override { ++cancels; }
        // Routes an unclaimed Escape to cancelFromKeyboard(), so cancels counts the presses that
        // neither the field nor the list kept.
        void viewDidLoad() override { closeOnEscape(); }
    };
    auto screen = std::make_shared<Screen>();
    host.present(screen, false);
    auto* bar = new SearchBar(texts, screen->view());
    auto* list = new QListWidget(screen->view());
    list->addItems({QStringLiteral("Truck 1"), QStringLiteral("Truck 2")});
    bar->setGeometry(0, 0, 300, 44);
    list->setGeometry(0, 44, 300, 200);
    bar->show();
    list->show();
    bar->results = list;
    QLineEdit* field = bar->textField();
    field->setFocus();
    // Gives the first Escape something to clear; on an empty field it would already leave.
    QTest::keyClicks(field, "tru");

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty()) << "the first Escape clears";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(screen->cancels, 0);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(list->hasFocus()) << "the second leaves the field for the results";
    EXPECT_EQ(screen->cancels, 0);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(screen->cancels, 1) << "the third is the screen's";

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_TRUE(list->hasFocus());
    // Without results named, the empty field's Escape moves on to the next control.
    bar->results = nullptr;
    // The field is still empty from before, so a single Escape is enough to leave it, and cancels
    // stays at the 1 counted earlier.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(screen->cancels, 1);
}

} // namespace
} // namespace fleet
