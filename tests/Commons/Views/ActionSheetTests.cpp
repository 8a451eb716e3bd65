/*
 * Checks a list of choices in its two forms, a sheet rising from the bottom at a phone's width and
 * a popup menu at a desktop's width. SheetFixture presents the sheet with a delegate that records
 * row indexes; MenuFixture goes through showChoices, whose rows carry their own actions. Opening
 * and closing take time, so the tests wait for a state before they read results or send input. A
 * choice is not reported until the sheet has shrunk or the menu has gone, and several tests depend
 * on that order.
 */
#include "ViewsTestSupport.hpp"
#include "WindowInput.hpp"

#include "Commons/Views/ActionSheetTableViewCell.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>

namespace fleet {
namespace {

// Keeps each reported index in order, so a second report or a wrong row shows up when the list is
// compared.
class SheetOwner final : public ActionSheetViewControllerDelegate {
public:
    std::vector<int> chosen;
    void actionSheetDidSelectAction(int index) override { chosen.push_back(index); }
};

struct SheetFixture {
    const Localization texts = test::appTexts();
    test::TestWindow host;
    std::shared_ptr<SheetOwner> owner = std::make_shared<SheetOwner>();
    // Members are built in the order of their declaration, and this initializer reads texts and
    // owner, so both have to stay above it.
    std::shared_ptr<ActionSheetViewController> sheet = std::make_shared<ActionSheetViewController>(
        texts, QStringList{QStringLiteral("Rename"), QStringLiteral("Share"), QStringLiteral("Cancel")}, owner);

    SheetFixture()
    {
        // The sheet grows after it has been presented. Three rows of 64 points make 192, and the
        // tests start from that full height.
        host.present(sheet, false);
        (void)test::waitFor([this] { return sheet->actionSheetViewHeight() == 192; });
    }

    // The middle of a row: row 1 lies at 1 × 64 + 32 = 96 points.
    QPoint row(int index) const { return QPoint(100, index * 64 + 32); }
    void tapRow(int index)
    {
        // The rows lie in the table's viewport, so the click goes there and the point is in the
        // viewport's coordinates.
        EXPECT_TRUE(test::click(sheet->actionSheetView->tableView->viewport(), Qt::LeftButton, {}, row(index)));
    }
    bool closed() const { return !host.root->presentedViewController(); }
};

TEST(ActionSheet, ThreeTitlesMakeA192PointSheetWithTheCancelRowInTheThemeColour)
{
    SheetFixture f;
    CustomActionSheetView& view = *f.sheet->actionSheetView;
    EXPECT_EQ(view.height(), 192);
    // QRect::bottom is top + height - 1, so 1 is added to get the edge that meets the bottom of
    // the window.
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
    // The clock moves the animation by hand, so the checks fall at exact moments whatever the
    // speed of the machine: 150 ms, 250 ms, and 350 ms, which is past the end at 300.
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
    // Just the first tap counts. Once the sheet has begun to close, row 1 can be tapped but is not
    // reported.
    EXPECT_EQ(f.owner->chosen, (std::vector<int>{0}));
    EXPECT_EQ(f.sheet->actionSheetViewHeight(), 0);
}

TEST(ActionSheet, TheCancelRowAndATapOutsideCloseWithoutTellingTheOwner)
{
    {
        // Each way of closing gets a fixture of its own, since the sheet is gone after the first.
        SheetFixture f;
        // Cancel is row 2 of the table like the others, but its index must not reach the owner.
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
        // Row 0 is current at the start, so one Down leads to row 1, the index reported below.
        QTest::keyClick(&table, Qt::Key_Down);
        QTest::keyClick(&table, Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
        EXPECT_EQ(f.owner->chosen, std::vector<int>{1});
    }
    {
        SheetFixture f;
        // Sent to the widget that has the focus, as a key from the keyboard would be, and not to a
        // table picked by the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
        EXPECT_TRUE(f.owner->chosen.empty());
    }
}

TEST(ActionSheet, WithItsOwnerGoneARowTapStillClosesTheSheet)
{
    SheetFixture f;
    // Drops the fixture's reference to the owner. Closing the sheet must not depend on there being
    // an owner to tell.
    f.owner.reset();
    f.tapRow(1);
    EXPECT_TRUE(test::waitFor([&] { return f.closed(); }));
}

// A window of a desktop's width with a button at its top right that opens a choice of
// three rows: an ordinary one, a disabled one and a destructive one.
struct MenuFixture {
    const Localization texts = test::appTexts();
    // A width of 760 gives the menu form; the default size of TestWindow is narrow enough for the
    // sheet.
    test::TestWindow host{QSize(760, 560)};
    // Both buttons are children of the root's view, which deletes them, so plain pointers are
    // enough here.
    QPushButton* opener = new QPushButton(QStringLiteral("More"), host.root->view());
    QPushButton* under = new QPushButton(QStringLiteral("Under"), host.root->view());
    int underClicks = 0;
    std::vector<QString> chosen;
    // Each action combines its own finding with this one, so a single action that runs too early
    // leaves it false for good. It also stays true if no action runs, so the tests check chosen as
    // well.
    bool sheetGoneWhenChosen = true;
    std::shared_ptr<ActionSheetViewController> sheet;

    MenuFixture()
    {
        host.window.move(0, 0);
        opener->setGeometry(640, 10, 100, 30);
        under->setGeometry(100, 400, 200, 60);
        opener->show();
        under->show();
        QObject::connect(under, &QPushButton::clicked, [this] { ++underClicks; });
    }
    // Makes a row whose action records its title and whether the presentation and the menu were
    // both gone when it ran. The action captures this, so the fixture must stay in place as long
    // as the row can be chosen.
    ChoiceRow row(QString title)
    {
        ChoiceRow made;
        made.title = title;
        made.action = [this, title] {
            chosen.push_back(title);
            sheetGoneWhenChosen = sheetGoneWhenChosen && !host.root->presentedViewController() && !menu();
        };
        return made;
    }
    // Opens Rename, a disabled Share and a destructive Delete. With no anchor the place is worked
    // out from the last press or the focused control. The method returns nothing because ASSERT
    // needs a void function.
    void open(std::optional<ChoiceAnchor> anchor)
    {
        ChoiceRow rename = row(QStringLiteral("Rename"));
        ChoiceRow share = row(QStringLiteral("Share"));
        share.isEnabled = false;
        ChoiceRow remove = row(QStringLiteral("Delete"));
        remove.isDestructive = true;
        sheet = ActionSheetViewController::showChoices(*host.root, texts, {rename, share, remove}, anchor);
        ASSERT_TRUE(sheet);
        // The menu may not be up yet when showChoices returns, and its geometry and keys can be
        // used once it is visible.
        ASSERT_TRUE(test::waitFor([this] { return menu() && menu()->isVisible(); }));
    }
    // Null before open has run and again after the menu has gone, so the tests ask for it anew and
    // do not keep the pointer across a close.
    ChoiceMenu* menu() const { return sheet ? sheet->menu().data() : nullptr; }
    // Both parts have to be gone: the controller that was presented and the popup it showed.
    bool closed() const { return !host.root->presentedViewController() && !menu(); }
    // The rectangle is in the menu's own coordinates. The menu is dereferenced here, so it has to
    // be open.
    QRect rowRect(int index) const { return menu()->actionGeometry(menu()->rowActions()[std::size_t(index)]); }
};

TEST(ActionSheetMenu, AtDesktopWidthTheRowsOpenAsAMenuUnderTheControlWithTheFirstRowCurrent)
{
    MenuFixture f;
    f.open(ChoiceAnchor::below(*f.opener));
    ChoiceMenu& menu = *f.menu();
    EXPECT_TRUE(f.sheet->isMenuForm());
    EXPECT_FALSE(f.sheet->actionSheetView->isVisible()) << "no sheet rises under the menu";
    // Under the button, towards the window: the button is in the window's right half.
    const QRect button(f.opener->mapToGlobal(QPoint(0, 0)), f.opener->size());
    EXPECT_EQ(menu.geometry().top(), button.bottom() + 1);
    // The button ends 20 points before the window's right edge, so the menu shares its right edge
    // and extends to the left.
    EXPECT_EQ(menu.geometry().right(), button.right());
    const auto rows = menu.rowActions();
    ASSERT_EQ(rows.size(), 3u) << "the rows in order, no cancel row";
    EXPECT_EQ(rows[0]->text(), QStringLiteral("Rename"));
    EXPECT_EQ(rows[2]->text(), QStringLiteral("Delete"));
    EXPECT_FALSE(rows[1]->isEnabled());
    EXPECT_EQ(menu.activeAction(), rows[0]);
    EXPECT_TRUE(f.opener->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), &menu);

    // The destructive row is drawn in red, the others are not; the paper stays the kit's
    // white under a dark desktop palette.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(darkDesktopPalette());
    // The current row's band on the disabled row, away from the two compared.
    menu.setActiveAction(rows[1]);
    const QImage image = menu.grab().toImage();
    // The palette belongs to the whole application, so it is put back as soon as the picture is
    // taken and cannot colour other tests.
    QApplication::setPalette(saved);
    // Counts pixels that are clearly red and not of one exact colour, because the edges of letters
    // are blended with the paper. The picture can have several pixels to a point, so the
    // coordinates are multiplied by its pixel ratio.
    auto redPixels = [&](QRect area) {
        int count = 0;
        const qreal ratio = image.devicePixelRatio();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(qRound(x * ratio), qRound(y * ratio));
                count += c.red() > 180 && c.green() < 110 && c.blue() < 110;
            }
        return count;
    };
    EXPECT_GT(redPixels(f.rowRect(2)), 10);
    EXPECT_EQ(redPixels(f.rowRect(0)), 0);
    // Read near the left edge, clear of the title, so that the paper itself is compared and not a
    // letter.
    EXPECT_EQ(image.pixelColor(2, f.rowRect(0).center().y() * image.devicePixelRatio()), QColor(Qt::white));
    EXPECT_TRUE(saveScreenshot(f.host.window, test::screenshotPath(QStringLiteral("action-sheet-menu"))));
}

// Glyphs are tinted in the theme colour, the current row's band is of the same colour: on it
// the glyph takes the band's text colour, or it would vanish.
TEST(ActionSheetMenu, TheCurrentRowsIconTakesTheBandsTextColour)
{
    MenuFixture f;
    const QColor theme = baseColor(*f.host.root->view());
    QPixmap glyph(20, 20);
    // The content of a new QPixmap is undefined, and stray pixels could be counted further down.
    glyph.fill(Qt::transparent);
    // A solid square of 12 × 12 = 144 pixels can be counted by exact colour, and the limit of 60
    // leaves room for a menu that draws it smaller. The temporary painter ends with this
    // statement, before the pixmap is made into an icon.
    QPainter(&glyph).fillRect(4, 4, 12, 12, theme);
    ChoiceRow first = f.row(QStringLiteral("Rename"));
    first.icon = QIcon(glyph);
    ChoiceRow second = f.row(QStringLiteral("Share"));
    second.icon = QIcon(glyph);
    // Opened directly and not through open, whose rows have no icons.
    f.sheet =
        ActionSheetViewController::showChoices(*f.host.root, f.texts, {first, second}, ChoiceAnchor::below(*f.opener));
    ASSERT_TRUE(test::waitFor([&] { return f.menu() && f.menu()->isVisible(); }));
    ChoiceMenu& menu = *f.menu();
    ASSERT_EQ(menu.activeAction(), menu.rowActions()[0]);
    const QImage image = menu.grab().toImage();
    // Pixels of the colour in the icon's column of the row.
    auto pixels = [&](QRect row, const QColor& colour) {
        int count = 0;
        const qreal ratio = image.devicePixelRatio();
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x < row.left() + 30; ++x)
                count += image.pixelColor(qRound(x * ratio), qRound(y * ratio)) == colour;
        return count;
    };
    EXPECT_GT(pixels(f.rowRect(0), menu.palette().color(QPalette::HighlightedText)), 60) << "the glyph on the band";
    EXPECT_GT(pixels(f.rowRect(1), theme), 60) << "the glyph of a row that is not current";
}

TEST(ActionSheetMenu, TheKeysChooseSkippingADisabledRowAndEscapeChoosesNothing)
{
    // Rename is current at the start and Share is disabled, so one Down lands on Delete. Return,
    // Enter and Space choose the current row; Escape chooses nothing, even after the current row
    // has moved.
    const struct {
        std::vector<Qt::Key> keys;
        std::vector<QString> chosen;
    } cases[] = {
        {{Qt::Key_Return}, {QStringLiteral("Rename")}},
        {{Qt::Key_Down, Qt::Key_Enter}, {QStringLiteral("Delete")}},
        {{Qt::Key_Down, Qt::Key_Space}, {QStringLiteral("Delete")}},
        {{Qt::Key_Escape}, {}},
        {{Qt::Key_Down, Qt::Key_Escape}, {}},
    };
    for (const auto& c : cases) {
        MenuFixture f;
        f.open(std::nullopt);
        for (Qt::Key key : c.keys)
            QTest::keyClick(f.menu(), key);
        ASSERT_TRUE(test::waitFor([&] { return f.closed() && f.chosen.size() == c.chosen.size(); }))
            << c.keys.size() << " keys, the last " << c.keys.back();
        // For Escape the wait above ends without an action, as both lists are empty. The extra
        // time lets an action that comes late or twice show up in the comparison.
        test::spin(20);
        EXPECT_EQ(f.chosen, c.chosen) << c.keys.size() << " keys, the last " << c.keys.back();
        EXPECT_TRUE(f.sheetGoneWhenChosen) << "the action ran while the menu was still up";
    }
}

// On a desktop the window system reports the pointer leaving a menu that opens away from it;
// the row the keys made current must stay, or the first Return only picks a row.
TEST(ActionSheetMenu, AMenuOpenedAwayFromThePointerTakesTheFirstReturnAfterTheWindowSystemsLeave)
{
    MenuFixture f;
    f.open(ChoiceAnchor::below(*f.opener));
    QEvent leave(QEvent::Leave);
    // The event goes to the window handle and not to the widget, because that is where the window
    // system's events enter Qt.
    QApplication::sendEvent(f.menu()->windowHandle(), &leave);
    EXPECT_EQ(f.menu()->activeAction(), f.menu()->rowActions()[0]);
    test::press(Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return f.closed() && !f.chosen.empty(); })) << "the first Return chose nothing";
    EXPECT_EQ(f.chosen, std::vector<QString>{QStringLiteral("Rename")});
}

TEST(ActionSheetMenu, AClickChoosesARowAndAClickOutsideClosesWithoutReachingWhatIsUnder)
{
    {
        MenuFixture f;
        f.open(ChoiceAnchor::below(*f.opener));
        QTest::mouseClick(f.menu(), Qt::LeftButton, {}, f.rowRect(1).center()); // disabled: nothing
        // Without this pause the check could pass before a wrong close had time to happen.
        test::spin(20);
        EXPECT_TRUE(f.menu() && f.menu()->isVisible());
        QTest::mouseClick(f.menu(), Qt::LeftButton, {}, f.rowRect(2).center());
        ASSERT_TRUE(test::waitFor([&] { return f.closed() && !f.chosen.empty(); }));
        EXPECT_EQ(f.chosen, std::vector<QString>{QStringLiteral("Delete")});
        EXPECT_TRUE(f.sheetGoneWhenChosen);
    }
    {
        MenuFixture f;
        f.open(ChoiceAnchor::below(*f.opener));
        // Through the window system, as a user's click comes: a popup sees it first.
        const QPoint underCentre = f.under->mapTo(&f.host.window, f.under->rect().center());
        QTest::mouseClick(f.host.window.windowHandle(), Qt::LeftButton, {}, underCentre);
        ASSERT_TRUE(test::waitFor([&] { return f.closed(); }));
        // Gives a click that is passed on late the time to be counted.
        test::spin(20);
        EXPECT_TRUE(f.chosen.empty());
        EXPECT_EQ(f.underClicks, 0) << "the click that closed the menu reached the button under it";
        QTest::mouseClick(f.host.window.windowHandle(), Qt::LeftButton, {}, underCentre);
        EXPECT_EQ(f.underClicks, 1) << "the window takes clicks again once the menu has gone";
    }
}

TEST(ActionSheetMenu, WithoutAnAnchorItOpensAtTheLastPressUnderAPressedButtonOrUnderTheFocusedControl)
{
    {
        MenuFixture f;
        QTest::mouseClick(f.host.root->view(), Qt::RightButton, {}, QPoint(340, 220));
        f.open(std::nullopt);
        // The press was on the bare view, not on a button, so the menu's corner goes to the very
        // point pressed.
        EXPECT_EQ(f.menu()->geometry().topLeft(), f.host.root->view()->mapToGlobal(QPoint(340, 220)));
    }
    {
        MenuFixture f;
        QTest::mouseClick(f.under, Qt::LeftButton, {}, QPoint(40, 20));
        f.open(std::nullopt);
        // Here the press hit a button, so its exact point, 40, 20, is not used: the menu goes
        // under the button. The button is in the left half of the window, so the left edges line
        // up.
        EXPECT_EQ(f.menu()->geometry().topLeft(), f.under->mapToGlobal(QPoint(0, f.under->height())));
    }
    {
        MenuFixture f;
        f.opener->setFocus();
        // With the keyboard used last, the place comes from the control that has the focus.
        QTest::keyClick(f.opener, Qt::Key_Menu);
        f.open(std::nullopt);
        const QRect button(f.opener->mapToGlobal(QPoint(0, 0)), f.opener->size());
        EXPECT_EQ(f.menu()->geometry().top(), button.bottom() + 1);
    }
}

TEST(ActionSheetMenu, AnActionThatClosesTheScreenUnderTheMenuFindsNothingLeftToRun)
{
    MenuFixture f;
    // The screen that offers the choice goes away with the row it chose.
    auto screen = std::make_shared<ViewController>();
    f.host.present(screen, false);
    ChoiceRow close;
    close.title = QStringLiteral("Close");
    // Dismissing from the root takes away the screen that showChoices was called on, while the
    // action of its row is still running.
    close.action = [&] { f.host.root->dismiss(false); };
    bool opened = false;
    {
        // The sheet is held by a local of this block and not by the fixture, so after the block
        // the test no longer keeps it alive.
        auto sheet = ActionSheetViewController::showChoices(*screen, f.texts, {close});
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::waitFor([&] { return sheet->menu() && sheet->menu()->isVisible(); }));
        opened = true;
        QTest::keyClick(sheet->menu(), Qt::Key_Return);
    }
    ASSERT_TRUE(opened);
    // With just a weak reference left in the test, the screen expires when the controllers let go
    // of it. A sheet or menu that still held it would make the wait fail.
    std::weak_ptr<ViewController> weakScreen = screen;
    screen.reset();
    EXPECT_TRUE(test::waitFor([&] { return weakScreen.expired(); }));
    EXPECT_FALSE(f.host.root->presentedViewController());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(ActionSheetMenu, InAPhonesWidthTheSameRowsRiseAsASheetWithTheDestructiveRowInRed)
{
    const Localization texts = test::appTexts();
    test::TestWindow host; // a phone's width
    ChoiceRow keep{QStringLiteral("Keep"), {}};
    ChoiceRow remove{QStringLiteral("Delete"), {}};
    remove.isDestructive = true;
    auto sheet = ActionSheetViewController::showChoices(*host.root, texts, {keep, remove});
    ASSERT_TRUE(sheet);
    // Two choices make three rows, because the sheet adds a cancel row that the menu form does
    // without.
    ASSERT_TRUE(test::waitFor([&] { return sheet->actionSheetViewHeight() == 3 * 64; }));
    EXPECT_FALSE(sheet->isMenuForm());
    EXPECT_FALSE(sheet->menu());
    TableView& table = *sheet->actionSheetView->tableView;
    auto* cell = static_cast<BasicTableViewCell*>(table.cellForRow({0, 1}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel->palette().color(QPalette::WindowText), namedQColor("red_1"));
}

TEST(ActionSheetTableViewCell, ShowsTheTitleAndClearsTheSubtitle)
{
    test::setUpViews();
    // configure accepts the row's own type, so a struct known to this test alone will do as long
    // as it has a title.
    struct Row {
        std::string title;
    };
    ActionSheetTableViewCell cell;
    // Plays the part of a cell used before. Row has no subtitle, so configure has to clear the
    // label, or the old text would stand under the new title.
    cell.subtitleLabel->setText(QStringLiteral("left from another row"));
    cell.configure(Row{"Inside the geofence"});
    EXPECT_EQ(cell.titleLabel->text(), QStringLiteral("Inside the geofence"));
    EXPECT_EQ(cell.subtitleLabel->text(), QString());
    EXPECT_EQ(cell.titleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_5"));
    EXPECT_EQ(cell.subtitleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_2"));
}

} // namespace
} // namespace fleet
