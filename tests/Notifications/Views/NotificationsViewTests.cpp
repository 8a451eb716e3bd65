// The notifications tab's widgets and the details screen, offscreen: the strip's geometry, the
// table's rows, edit selection and keys, the copy banner, and the details panel and its links.
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/TextButton.hpp"
#include "Notifications/NotificationsPresenter.hpp"
#include "Notifications/Views/MessageLinks.hpp"
#include "Notifications/Views/NotificationDetailsViewController.hpp"
#include "Notifications/Views/NotificationTypesStripView.hpp"
#include "Notifications/Views/NotificationsListView.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Platform/Localization.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace fleet {
namespace {

// The id and the unit's name are made from the time, so two messages with the same time stand for
// the same row, and a test can name a row by its time alone. The text is the same for all of them
// unless one is given.
NotificationInfo message(std::int64_t time, const std::string& text = "Speed 93 km/h")
{
    NotificationInfo info;
    info.notification.name = "Speeding";
    info.notification.time = time;
    info.notification.text = text;
    info.notification.uniqueId = "id-" + std::to_string(time);
    info.name = "Speeding";
    info.time = time;
    info.text = text;
    info.unitName = "Truck " + std::to_string(time);
    return info;
}

// Keeps the order it is given and does not sort, so callers pass the times as the table should
// show them, newest first.
NotificationRows rowsOf(const std::vector<std::int64_t>& times)
{
    auto rows = std::make_shared<std::vector<NotificationInfo>>();
    for (auto time : times)
        rows->push_back(message(time));
    return rows;
}

TEST(NotificationTypesStrip, ChipsLieEightPointsApartUnderAnEighteenPointInsetAndScrollWhenWide)
{
    test::setUpViews();
    NotificationTypesStripView strip;
    const std::map<QString, qreal> widths{{"a", 16}, {"b", 36}, {"c", 26}, {"wide", 176}, {"huge", 1000}};
    // Replaces the measuring of text with fixed widths, so the expected frames do not depend on
    // the fonts of the machine. A title that is not in the map makes at() throw.
    strip.titleWidth = [&](const QString& title) { return widths.at(title); };
    strip.resize(375, NotificationTypesStripView::stripHeight);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    // Replaces the strip's types, lets pending layout run and reads the frames back from the
    // model's rows, so each call stands for a fresh strip of the current width.
    const auto frames = [&](std::vector<std::string> names) {
        std::vector<NotificationTypeInfo> types;
        for (auto& name : names)
            types.push_back({std::move(name), false, false, false});
        strip.setTypes(types);
        QApplication::processEvents();
        std::vector<QRect> rects;
        for (int i = 0; i < strip.model()->rowCount(); ++i)
            rects.push_back(strip.chipFrame(i));
        return rects;
    };
    // A chip is its text plus 24 wide, and the next starts 8 after it: a text of 16 gives 40, so b
    // starts at 8 + 40 + 8 = 56, and c at 56 + 60 + 8 = 124.
    EXPECT_EQ(frames({"a", "b", "c"}), (std::vector<QRect>{{8, 18, 40, 32}, {56, 18, 60, 32}, {124, 18, 50, 32}}));
    // The last chip ends at 174, well inside the strip, so the content is as wide as the strip
    // itself and there is nothing to scroll.
    EXPECT_EQ(strip.contentWidth(), 375);
    EXPECT_EQ(frames({"wide", "wide"}), (std::vector<QRect>{{8, 18, 200, 32}, {216, 18, 200, 32}}));
    // The second chip ends at 216 + 200 = 416, and the margin of 8 after it makes 424, more than
    // the 375 there are.
    EXPECT_EQ(strip.contentWidth(), 424) << "the strip scrolls";
    // The cap is 80 % of the strip's own width, rounded up.
    EXPECT_EQ(frames({"huge"}).at(0).width(), 300);
    strip.resize(500, NotificationTypesStripView::stripHeight);
    // The cap follows the new width without the types being set again: 80 % of 500 is 400, where
    // 375 gave 300.
    EXPECT_EQ(strip.chipWidth(QStringLiteral("huge")), 400);
    EXPECT_EQ(frames({}).size(), 0u);
    EXPECT_EQ(strip.contentWidth(), strip.viewport()->width());
}

// What the tab's screen tells its presenter.
class RecordingOutput final : public NotificationsViewOutput {
public:
    // The calls with empty bodies leave no trace, so a test comparing the whole of heard is not
    // disturbed by the screen's own start.
    void viewIsReady() override {}
    void viewWillAppear() override {}
    void didTapNotificationSettings() override {}
    // Calls are kept as text in one list, so a test can compare the order of different kinds of
    // action as well as their arguments.
    void didTapEdit() override { heard.push_back("edit"); }
    void didTapCancelEditing() override { heard.push_back("cancel"); }
    void didSelectType(int index) override { heard.push_back("type " + std::to_string(index)); }
    void didSelect(const NotificationInfo& row) override { heard.push_back("open " + std::to_string(row.time)); }
    void didDelete(const NotificationInfo& row) override { heard.push_back("delete " + std::to_string(row.time)); }
    // Writes the times in the order the rows arrive, which lets a test see that the selection
    // comes in table order.
    void didDeleteSelected(std::vector<NotificationInfo> rows) override
    {
        std::string line = "delete selected";
        for (const auto& row : rows)
            line += " " + std::to_string(row.time);
        heard.push_back(line);
    }
    // Counted apart from heard, since updates of the list end on their own and would otherwise mix
    // with what the user did.
    void didFinishUpdating() override { ++finished; }
    std::vector<std::string> heard;
    int finished = 0;
};

// Gives each test a shown screen whose rows 0 to 3 hold the times 40, 30, 20 and 10, with a
// recorder in the presenter's place. The recorder changes nothing, so a row that was "deleted"
// stays in the table.
class NotificationsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::setUpViews();
        screen = std::make_shared<NotificationsViewController>(texts, NotificationsViewDependencies{});
        screen->output = output;
        screen->view()->resize(800, 600);
        screen->view()->show();
        // A fatal failure in SetUp() keeps the test's body from running, so no test clicks into a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen->view()));
        screen->showContentState();
        screen->updateNotifications(rowsOf({40, 30, 20, 10}), {}, {});
        // The end of an update is told on a later turn of the event loop. Letting it pass here
        // keeps it out of the counts a test takes afterwards.
        QApplication::processEvents();
    }
    NotificationsListView& list() { return *screen->tableView; }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // visualRect() is in the viewport's coordinates, so the click has to go to the viewport
        // and not to the list around it.
        const auto index = list().model()->index(row, 0);
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, list().visualRect(index).center());
    }
    std::string selectAllTitle() const { return screen->selectAllButton->text().toStdString(); }

    // Members are destroyed in reverse order, so the fixture lets go of the screen first, while
    // the texts and the recorder it was given still exist.
    const Localization texts = test::appTexts();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<NotificationsViewController> screen;
};

TEST_F(NotificationsScreenTest, SelectAllTwiceDeselectsAgainAndSoDoesTickingEveryRowByHand)
{
    screen->setEditing(true);
    ASSERT_TRUE(screen->toolbar->isVisible());
    EXPECT_EQ(selectAllTitle(), "Select all");
    QTest::mouseClick(screen->selectAllButton, Qt::LeftButton);
    EXPECT_EQ(selectAllTitle(), "Deselect all");
    EXPECT_EQ(list().selectedRows(), (std::vector<int>{0, 1, 2, 3}));
    QTest::mouseClick(screen->selectAllButton, Qt::LeftButton);
    EXPECT_EQ(selectAllTitle(), "Select all");
    EXPECT_TRUE(list().selectedRows().empty());

    // A click ticks one row at a time, as the check boxes show.
    for (int row = 0; row < 4; ++row) {
        // Checked before each click, so the title must still offer to select all when three of the
        // four rows are ticked; it changes with the last one.
        EXPECT_EQ(selectAllTitle(), "Select all");
        click(row);
        EXPECT_EQ(list().rowLayout(row).editState, NotificationsListView::EditState::editSelected);
    }
    EXPECT_EQ(selectAllTitle(), "Deselect all");
    // A second click on a ticked row unticks it, and one row missing is enough to bring the first
    // title back.
    click(2);
    EXPECT_EQ(selectAllTitle(), "Select all");
    EXPECT_EQ(list().rowLayout(2).editState, NotificationsListView::EditState::edit);
    // Shift extends from the current row; Ctrl+A takes every row.
    screen->tableView->setAllSelected(false);
    // Ticks row 0 and makes it the current row, from which the Shift click then takes rows 0 to 2.
    click(0);
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(list().selectedRows(), (std::vector<int>{0, 1, 2}));
    QTest::keyClick(&list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectAllTitle(), "Deselect all");

    // The toolbar's delete takes the ticked rows, top to bottom, and leaves the edit state.
    screen->tableView->setAllSelected(false);
    // Row 3 is ticked before row 1 on purpose: the times are expected as "30 10", the order of the
    // table and not that of the clicks.
    click(3);
    click(1);
    EXPECT_TRUE(output->heard.empty()) << "a click in edit mode opens nothing";
    QTest::mouseClick(screen->deleteButton, Qt::LeftButton);
    EXPECT_EQ(output->heard, (std::vector<std::string>{"delete selected 30 10"}));
    // The rows are still in the table here, so an empty selection comes from leaving the edit
    // state and not from the rows being gone.
    EXPECT_TRUE(list().selectedRows().empty());
    EXPECT_FALSE(list().isEditState());
}

TEST_F(NotificationsScreenTest, RowsShowTheBadgeOnlyWithNamesAndLeaveRoomForTheCheckBoxInEditMode)
{
    using State = NotificationsListView::EditState;
    struct Case {
        bool names;
        bool editing;
        bool badge;
        int messageTop, lines, timeTrailing;
        State state;
    };
    // The first two values are set on the screen, the rest is what the layout must give. The names
    // alone decide the badge, which moves the message down from 38 to 57 and costs it one of three
    // lines. Editing alone moves the time in from 16 to 54.
    const Case cases[] = {
        {true, false, true, 57, 2, 16, State::common}, {false, false, false, 38, 3, 16, State::common},
        {true, true, true, 57, 2, 54, State::edit},    {false, true, false, 38, 3, 54, State::edit},
        {true, false, true, 57, 2, 16, State::common}, // and back
    };
    for (const auto& c : cases) {
        screen->setShowsNotificationName(c.names);
        screen->setEditing(c.editing);
        for (int row = 0; row < 4; ++row) {
            const auto layout = list().rowLayout(row);
            EXPECT_EQ(layout.showsBadge, c.badge) << c.names << c.editing;
            EXPECT_EQ(layout.messageTop, c.messageTop);
            EXPECT_EQ(layout.messageLines, c.lines);
            EXPECT_EQ(layout.timeTrailing, c.timeTrailing);
            EXPECT_EQ(layout.editState, c.state);
        }
        // A name that is not shown must not be read out either, so the accessible text follows the
        // same setting.
        EXPECT_EQ(list().accessibleText(0).contains(QStringLiteral("Speeding")), c.names);
    }
    // The height is the same fixed value with or without a badge; the layout inside the row gives
    // way instead.
    EXPECT_EQ(list().visualRect(list().model()->index(1, 0)).height(), NotificationsListView::rowHeight);
}

TEST_F(NotificationsScreenTest, KeysOpenDeleteAndCopyTheCurrentRow)
{
    list().setFocus(); // the first row becomes the current one
    // Moves from row 0 to row 1, whose time is 30, so the open and delete below can be told from
    // those of the first row.
    QTest::keyClick(&list(), Qt::Key_Down);
    ASSERT_EQ(list().currentIndex().row(), 1);
    QTest::keyClick(&list(), Qt::Key_Return);
    QTest::keyClick(&list(), Qt::Key_Delete);
    // Outside edit mode a plain click opens the row. It also makes row 3 the current one, which
    // the keys further down rely on.
    click(3);
    EXPECT_EQ(output->heard, (std::vector<std::string>{"open 30", "delete 30", "open 10"}));

    // Ctrl+C copies the text and says so for 2 s.
    output->heard.clear();
    // All rows carry the same text, so this shows that the current row's text is copied but not
    // which row it came from.
    QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Speed 93 km/h");
    ASSERT_TRUE(screen->copiedBanner().banner());
    EXPECT_TRUE(screen->copiedBanner().banner()->isVisible());
    EXPECT_EQ(screen->copiedBanner().banner()->titleLabel->text().toStdString(), "Copied to the clipboard");
    QTest::qWait(1500);
    EXPECT_TRUE(screen->copiedBanner().banner()) << "still there after 1.5 s";
    // With the 1.5 s already waited, the banner has until about 3 s to go, which leaves a slow
    // machine some room beyond the 2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->copiedBanner().banner(); }, 1500)) << "gone after 2 s";

    // In edit mode Delete deletes the selection, and Escape leaves edit mode.
    screen->setEditing(true);
    // Space ticks the current row, still row 3 from the click above, hence the time 10 in the
    // deletion.
    QTest::keyClick(&list(), Qt::Key_Space);
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(output->heard, (std::vector<std::string>{"delete selected 10"}));
    // Set again so that Escape surely has an edit mode to leave, whatever the deletion did to it.
    screen->setEditing(true);
    QTest::keyClick(&list(), Qt::Key_Escape);
    EXPECT_EQ(output->heard.back(), "cancel");
}

TEST_F(NotificationsScreenTest, ARightClickOffersCopyAndDeleteAndTheStripIsLockedWhileEditing)
{
    // The event needs the point twice, in the viewport's own coordinates to find row 2 and in
    // global ones for the place on the screen.
    const auto at = list().visualRect(list().model()->index(2, 0)).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list().viewport()->mapToGlobal(at));
    // sendEvent() returns only when the event has been handled, so the menu must open without
    // blocking; one run with exec() would hold the test here.
    QApplication::sendEvent(list().viewport(), &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "no menu";
    QStringList titles;
    for (auto* action : menu->actions())
        if (!action->isSeparator())
            titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Copy", "Delete", "Cancel"}));
    // This index counts separators as well, unlike the titles above, so a separator placed before
    // Delete would shift it.
    menu->actions().at(1)->trigger();
    // The deletion may reach the output on a later turn of the event loop, so the test waits for
    // it instead of looking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !output->heard.empty(); }, 2000));
    EXPECT_EQ(output->heard, (std::vector<std::string>{"delete 20"}));

    screen->updateTypes({{"All", true, false, true}, {"Speeding", false, true, false}});
    screen->setEditing(true);
    // Row 1 of the strip is the "Speeding" chip. The same point serves both clicks, so only the
    // edit mode differs between them.
    const auto chip = screen->collectionView->visualRect(screen->collectionView->model()->index(1, 0)).center();
    QTest::mouseClick(screen->collectionView->viewport(), Qt::LeftButton, {}, chip);
    // The one entry is the "delete 20" from the menu; the locked chip has added nothing to it.
    EXPECT_EQ(output->heard.size(), 1u) << "a chip does nothing while the list is edited";
    screen->setEditing(false);
    QTest::mouseClick(screen->collectionView->viewport(), Qt::LeftButton, {}, chip);
    EXPECT_EQ(output->heard.back(), "type 1");
}

TEST_F(NotificationsScreenTest, EveryChangeOfTheRowsLeavesTheTableAsTheNewListAndIsReportedOnce)
{
    // A differential check: random lists one after another, each change found by the
    // presenter's rule and applied by the table, against the list itself.
    std::mt19937 random(48);
    // Must equal the rows put in by SetUp(), since the first change is worked out from this list
    // and applied to the table that already shows those.
    std::vector<std::int64_t> current{40, 30, 20, 10};
    NotificationRows shown = rowsOf(current);
    for (int round = 0; round < 40; ++round) {
        // About one row in four is dropped, so deletions fall anywhere in the list, several at
        // once or none.
        std::vector<std::int64_t> next;
        for (auto time : current)
            if (random() % 4 != 0)
                next.push_back(time);
        const int added = static_cast<int>(random() % 3);
        // These times grow with the round, as in 130 and 131 after 120 and 121, so the new rows
        // land at the top and never repeat.
        for (int i = 0; i < added; ++i)
            next.push_back(100 + round * 10 + i);
        // A small time lands lower in the list, so rows are inserted in the middle and at the end
        // too. It can repeat one that is there: round 9 gives 10, which the first list already
        // holds.
        if (random() % 2)
            next.push_back(1 + round);
        // Sorting through reverse iterators puts the newest first. It also brings equal times
        // together, which std::unique needs to drop the repeat.
        std::sort(next.rbegin(), next.rend());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        auto rows = rowsOf(next);
        // The changes are worked out from the list the table shows to the new one, so they fit
        // only that pair; shown has to move on at the end of each round.
        auto [deleted, inserted] = NotificationsPresenter::rowChanges(*shown, *rows);
        const int before = output->finished;
        screen->updateNotifications(rows, deleted, inserted);
        ASSERT_EQ(list().model()->rowCount(), static_cast<int>(next.size())) << round;
        // Compares what the model gives for a row with what the table says of the same row, so the
        // two cannot drift apart after a change.
        for (int i = 0; i < list().model()->rowCount(); ++i)
            ASSERT_EQ(list().model()->index(i, 0).data(Qt::AccessibleTextRole).toString(), list().accessibleText(i));
        for (std::size_t i = 0; i < next.size(); ++i)
            ASSERT_EQ(list().list()->at(i).time, next[i]);
        EXPECT_EQ(output->finished, before) << "the end is told on a later turn";
        QApplication::processEvents();
        // Exactly one more, also in a round that deletes or inserts nothing.
        EXPECT_EQ(output->finished, before + 1);
        shown = rows;
        current = next;
    }
}

// ---- the details ---------------------------------------------------------------------------

// The text of a message's document, and its anchors as (shown text, link).
struct ShownMessage {
    QString text;
    std::vector<std::pair<QString, QString>> links;
};

// A negative length means the whole text. Links are found in the full message even when a shorter
// part is shown, so a link cut by the end of the part can still carry its whole address.
ShownMessage shownMessage(const std::string& message, qsizetype length = -1)
{
    QTextDocument document;
    const QString text = QString::fromStdString(message);
    fillMessageDocument(document, text, detectValueLinks(message), length < 0 ? text.size() : length, Qt::blue);
    return {document.toPlainText(), test::messageLinks(document)};
}

TEST(NotificationMessageText, ShowsAsPlainTextWithItsLinks)
{
    using Links = std::vector<std::pair<QString, QString>>;
    struct Case {
        std::string text;
        Links links;
    };
    // Markup stays visible as typed, a phone number keeps its blanks in the text but loses them in
    // the address, a web address ends before the quotation mark, and the javascript and file
    // addresses become no link at all.
    const Case cases[] = {
        {"<b>bold</b> & <img src=x>", {}},
        {"Call +44 20 7946 0958 now", {{"+44 20 7946 0958", "tel:+442079460958"}}},
        {"see https://fleet.example/a?b=1&c=\"2\".",
         {{"https://fleet.example/a?b=1&c=", "https://fleet.example/a?b=1&c="}}},
        {"javascript:alert(1) file:///etc/passwd", {}},
        {"two\n  lines", {}},
    };
    for (const auto& c : cases) {
        const auto shown = shownMessage(c.text);
        EXPECT_EQ(shown.text, QString::fromStdString(c.text)) << c.text;
        EXPECT_EQ(shown.links, c.links) << c.text;
    }
    // A long paragraph is broken at blanks, and a long address right through; nothing of the
    // text is lost, and a part shown stops inside a link with the whole link's address.
    const std::string address = "https://fleet.example/" + std::string(10000, 'a');
    // One such sentence has 31 characters and one phone link. Three hundred of them make 9300, and
    // the address after them has 10022, so neither part fits into one paragraph of 8192.
    const std::string sentence = "+44 20 7946 0958 is the depot. ";
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += sentence;
    longText += address;
    const auto whole = shownMessage(longText);
    QString joined = whole.text;
    const auto paragraphs = joined.split(QLatin1Char('\n'));
    EXPECT_GE(paragraphs.size(), 4);
    for (const auto& paragraph : paragraphs)
        EXPECT_LE(paragraph.size(), 8192);
    // A break may stand in place of a blank or be put into the middle of the address, so line ends
    // and blanks are taken out of both sides before comparing. The paragraphs were split off
    // earlier, as replace() changes joined itself.
    EXPECT_EQ(joined.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char(' ')),
              QString::fromStdString(longText).remove(QLatin1Char(' ')));
    // Three hundred phone numbers and one address. The address runs over more than one paragraph,
    // and messageLinks() joins its parts into a single link.
    ASSERT_EQ(whole.links.size(), 301u);
    EXPECT_EQ(whole.links.back().second, QString::fromStdString(address));
    // Leaves 30 characters of the address, the 22 up to the slash and 8 of the letters after it.
    // The text is plain ASCII, so the byte count of the std::string is also the length in QChars.
    const auto part = shownMessage(longText, static_cast<qsizetype>(longText.size() - address.size() + 30));
    ASSERT_EQ(part.links.size(), 301u);
    EXPECT_EQ(part.links.back().first, QString::fromStdString(address.substr(0, 30)));
    EXPECT_EQ(part.links.back().second, QString::fromStdString(address));
    for (const auto& [url, opens] : std::vector<std::pair<QString, bool>>{{"https://a.example", true},
                                                                          {"HTTP://a.example", true},
                                                                          {"tel:+4420", true},
                                                                          {"file:///etc/passwd", false},
                                                                          {"javascript:alert(1)", false},
                                                                          {"fleet://open", false}})
        EXPECT_EQ(isOpenableLink(url), opens) << url.toStdString();
}

class DetailsOutput final : public NotificationDetailsViewOutput {
public:
    void viewIsReady() override {}
    // Counts the requests without acting on them, so a test sees that the screen asked and nothing
    // moves or is copied in answer.
    void showNotificationOnMap() override { ++recentred; }
    void didTapBack() override { ++backs; }
    void copyMessage() override { ++copies; }
    int recentred = 0;
    int backs = 0;
    int copies = 0;
};

class NotificationDetailsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::setUpViews();
        NotificationDetailsViewDependencies dependencies;
        // Takes the place of the system's handler, so a clicked link is written down and no
        // browser starts.
        dependencies.openUrl = [this](const QString& url) { opened.push_back(url.toStdString()); };
        details = std::make_shared<NotificationDetailsViewController>(texts, std::move(dependencies));
        details->output = output;
        details->view()->resize(800, 600);
        // A map under the panel, as the map module's screen would be.
        auto map = std::make_shared<ViewController>();
        details->addMapViewController(map);
        details->view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(details->view()));
    }
    // Makes a text whose length follows from the count: 60 sentences need more than the panel's
    // greatest height, 12 end between that and the collapsed one.
    static std::string sentences(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "The driver reported a warning light on the dashboard and stopped at the next safe place. ";
        return text;
    }
    // Until the panel stops moving: on a loaded machine the slide outlasts its own time.
    void waitOutTheAnimation()
    {
        // Returns at once when nothing moves, as after a key that did not raise the panel. A
        // failed ASSERT here leaves this helper only; the test itself goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !details->isMoving(); }, 5000));
    }
    // The point of a text position in the message's viewport.
    QPoint pointOf(const QString& part)
    {
        // The part has to occur in the text, and its first occurrence is used. Two characters into
        // the match, the point lies inside the word or link and not on its edge. cursorRect()
        // answers in the viewport's coordinates, where the clicks are sent.
        auto* browser = details->messageLabel.data();
        QTextCursor cursor = browser->document()->find(part);
        cursor.setPosition(cursor.selectionStart() + 2);
        return browser->cursorRect(cursor).center();
    }

    const Localization texts = test::appTexts();
    std::shared_ptr<DetailsOutput> output = std::make_shared<DetailsOutput>();
    std::shared_ptr<NotificationDetailsViewController> details;
    std::vector<std::string> opened;
};

TEST_F(NotificationDetailsTest, UnderFourLinesThereIsNoHandleAndALongTextRisesToSixTenthsOfTheHeight)
{
    details->setMessage("A short message");
    EXPECT_FALSE(details->canExpand());
    EXPECT_FALSE(details->topInfoDecorator->isVisible());
    // The key is tried although there is no handle to click, since it must obey the same limit of
    // four lines.
    QTest::keyClick(details->view(), Qt::Key_PageUp);
    waitOutTheAnimation();
    EXPECT_FALSE(details->isDescriptionOnTop()) << "a short text cannot be raised";
    EXPECT_EQ(details->descriptionView->height(), NotificationDetailsViewController::collapsedHeight);
    // Three lines: still no handle.
    details->setMessage("one\ntwo\nthree");
    EXPECT_EQ(details->messageLines(), 3);
    EXPECT_FALSE(details->canExpand());
    details->setMessage("one\ntwo\nthree\nfour");
    // Together with the three lines before, this fixes the limit from both sides.
    EXPECT_TRUE(details->canExpand());

    details->setMessage(sentences(60));
    ASSERT_TRUE(details->topInfoDecorator->isVisible());
    QTest::mouseClick(details->topInfoDecorator, Qt::LeftButton);
    waitOutTheAnimation();
    EXPECT_TRUE(details->isDescriptionOnTop());
    EXPECT_TRUE(details->grayView->isVisible());
    // The view is 600 high from SetUp(), so the panel stops at 360 however much longer the text
    // is.
    EXPECT_EQ(details->descriptionView->height(), static_cast<int>(0.6 * 600));
    // A click on the dimmed map lowers it; Page Down and Page Up work the same from the keys.
    QTest::mouseClick(details->grayView, Qt::LeftButton, {}, QPoint(400, 50));
    waitOutTheAnimation();
    EXPECT_FALSE(details->isDescriptionOnTop());
    EXPECT_FALSE(details->grayView->isVisible());
    EXPECT_EQ(details->descriptionView->height(), NotificationDetailsViewController::collapsedHeight);
    QTest::keyClick(details->view(), Qt::Key_PageUp);
    waitOutTheAnimation();
    EXPECT_TRUE(details->isDescriptionOnTop());
    QTest::keyClick(details->view(), Qt::Key_PageDown);
    waitOutTheAnimation();
    EXPECT_FALSE(details->isDescriptionOnTop());
    // A text of a few lines rises only as far as it needs.
    details->setMessage(sentences(12));
    QTest::keyClick(details->view(), Qt::Key_PageUp);
    waitOutTheAnimation();
    // Between the two limits the height comes from the text, so it is checked as a range: the
    // exact number depends on the font.
    EXPECT_GT(details->descriptionView->height(), NotificationDetailsViewController::collapsedHeight);
    EXPECT_LT(details->descriptionView->height(), static_cast<int>(0.6 * 600));
    // None of the clicks on the handle or the dimmed map, nor the keys, may count as a request to
    // recentre.
    EXPECT_EQ(output->recentred, 0);
}

TEST_F(NotificationDetailsTest, ALinkOpensWithoutRecentringAndTheRestOfTheTextRecentres)
{
    details->setMessage("Read https://fleet.example.org/help and then drive on carefully.");
    // The first click falls on the link and the next on the word "drive" in the same text, so only
    // the place under the mouse decides between opening and recentring.
    QTest::mouseClick(details->messageLabel->viewport(), Qt::LeftButton, {}, pointOf("https://"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://fleet.example.org/help"}));
    EXPECT_EQ(output->recentred, 0);
    QTest::mouseClick(details->messageLabel->viewport(), Qt::LeftButton, {}, pointOf("drive"));
    EXPECT_EQ(output->recentred, 1);
    EXPECT_EQ(opened.size(), 1u);
    // A click on the panel beside the text recentres too.
    QTest::mouseClick(details->descriptionView, Qt::LeftButton, {}, QPoint(20, 90));
    // The counter is never reset, so 2 means one from the text and one from the panel.
    EXPECT_EQ(output->recentred, 2);
    // Escape goes back.
    QTest::keyClick(details->messageLabel, Qt::Key_Escape);
    // The key goes to the message itself, so the text browser must not keep Escape when it has the
    // focus.
    EXPECT_EQ(output->backs, 1);
}

TEST_F(NotificationDetailsTest, ACopyOfEvenAnEmptyTextShowsTheBannerForTwoSeconds)
{
    // Puts a known text in first; otherwise an empty clipboard afterwards would not show that the
    // empty copy was written.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    details->copyToClipboard("");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    ASSERT_TRUE(details->copiedBanner().banner());
    EXPECT_TRUE(details->copiedBanner().banner()->isVisible());
    // Sets an upper limit only, with 0.6 s of room over the two seconds; it does not check that
    // the banner stays that long.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !details->copiedBanner().banner(); }, 2600));
    // A right click on the panel asks for the copy.
    const QPoint at(20, 90);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, details->descriptionView->mapToGlobal(at));
    QApplication::sendEvent(details->descriptionView, &menuEvent);
    // The screen asks its output to copy and leaves the rest to it, so here the count goes up
    // without a new banner being expected.
    EXPECT_EQ(output->copies, 1);
}

} // namespace
} // namespace fleet
