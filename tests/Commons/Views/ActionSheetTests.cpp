#include "ViewsTestSupport.hpp"

#include "Commons/Views/ActionSheetTableViewCell.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

class SheetOwner final : public ActionSheetViewControllerDelegate {
public:
    std::vector<int> chosen;
    void actionSheetDidSelectAction(int index) override { chosen.push_back(index); }
};

struct SheetFixture {
    const Localization texts = test::appTexts();
    test::TestWindow host;
    std::shared_ptr<SheetOwner> owner = std::make_shared<SheetOwner>();
    std::shared_ptr<ActionSheetViewController> sheet = std::make_shared<ActionSheetViewController>(
        texts, QStringList{QStringLiteral("Rename"), QStringLiteral("Share"), QStringLiteral("Cancel")}, owner);

    SheetFixture()
    {
        host.present(sheet, false);
        (void)test::waitFor([this] { return sheet->actionSheetViewHeight() == 192; });
    }

    QPoint row(int index) const { return QPoint(100, index * 64 + 32); }
    void tapRow(int index)
    {
        QTest::mouseClick(sheet->actionSheetView->tableView->viewport(), Qt::LeftButton, {}, row(index));
    }
    bool closed() const { return !host.root->presentedViewController(); }
};

TEST(ActionSheet, ThreeTitlesMakeA192PointSheetWithTheCancelRowInTheThemeColour)
{
    SheetFixture f;
    CustomActionSheetView& view = *f.sheet->actionSheetView;
    EXPECT_EQ(view.height(), 192);
    EXPECT_EQ(view.geometry().bottom() + 1, f.host.window.height());
    EXPECT_EQ(static_cast<View*>(f.sheet->view())->layer().backgroundColor, namedQColor("dark_gray_5_with_alpha_50"));
    TableView& table = *view.tableView;
    ASSERT_EQ(table.numberOfRows(0), 3);
    for (int row = 0; row < 3; ++row) {
        auto* cell = static_cast<BasicTableViewCell*>(table.cellForRow({0, row}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->height(), 64);
        EXPECT_EQ(cell->textLabel->palette().color(QPalette::WindowText),
                  row == 2 ? baseColor(*cell) : namedQColor("dark_gray_5"));
        EXPECT_EQ(cell->textLabel->font().pixelSize(), 15);
    }
    const QString file = test::screenshotPath(QStringLiteral("action-sheet"));
    EXPECT_TRUE(saveScreenshot(f.host.window, file));
}

TEST(ActionSheet, AChosenRowIsReportedOnceAfterTheSheetHasShrunk)
{
    SheetFixture f;
    test::AnimationClock clock;
    f.tapRow(0);
    f.tapRow(1); // a second tap while it closes
    clock.advance(150);
    EXPECT_TRUE(f.owner->chosen.empty()) << "not before the sheet has shrunk";
    EXPECT_LT(f.sheet->actionSheetViewHeight(), 192);
    EXPECT_GT(f.sheet->actionSheetViewHeight(), 0);
    clock.advance(100);
    EXPECT_TRUE(f.owner->chosen.empty()) << "still shrinking 50 ms before the end";
    clock.advance(100);
    ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
    EXPECT_EQ(f.owner->chosen, (std::vector<int>{0}));
    EXPECT_EQ(f.sheet->actionSheetViewHeight(), 0);
}

TEST(ActionSheet, TheCancelRowAndATapOutsideCloseWithoutTellingTheOwner)
{
    {
        SheetFixture f;
        f.tapRow(2);
        ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
        EXPECT_TRUE(f.owner->chosen.empty());
    }
    {
        SheetFixture f;
        QTest::mouseClick(f.sheet->view(), Qt::LeftButton, {}, QPoint(100, 100)); // on the dimmed backdrop
        ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
        EXPECT_TRUE(f.owner->chosen.empty());
    }
}

TEST(ActionSheet, TheKeyboardChoosesARowAndEscapeClosesWithoutAChoice)
{
    {
        SheetFixture f;
        TableView& table = *f.sheet->actionSheetView->tableView;
        ASSERT_TRUE(table.hasFocus()) << "the sheet takes the focus when it appears";
        EXPECT_EQ(table.currentRow(), (IndexPath{0, 0}));
        QTest::keyClick(&table, Qt::Key_Down);
        QTest::keyClick(&table, Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
        EXPECT_EQ(f.owner->chosen, std::vector<int>{1});
    }
    {
        SheetFixture f;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
        EXPECT_TRUE(f.owner->chosen.empty());
    }
}

TEST(ActionSheet, WithItsOwnerGoneARowTapStillClosesTheSheet)
{
    SheetFixture f;
    f.owner.reset();
    f.tapRow(1);
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
}

TEST(ActionSheetTableViewCell, ShowsTheTitleAndClearsTheSubtitle)
{
    test::setUpViews();
    struct Row {
        std::string title;
    };
    ActionSheetTableViewCell cell;
    cell.subtitleLabel->setText(QStringLiteral("left from another row"));
    cell.configure(Row{"Inside the geofence"});
    EXPECT_EQ(cell.titleLabel->text(), QStringLiteral("Inside the geofence"));
    EXPECT_EQ(cell.subtitleLabel->text(), QString());
    EXPECT_EQ(cell.titleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_5"));
    EXPECT_EQ(cell.subtitleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_2"));
}

} // namespace
} // namespace fleet
