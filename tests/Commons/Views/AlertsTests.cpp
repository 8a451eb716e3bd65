/*
 * Drives alerts, text prompts and a pop-up banner as live Qt widgets and checks what a user would
 * notice: layout, fading, keyboard focus, and which handler runs. Tests that present something
 * build a TestWindow, hand the controller to its root and read presentedViewController() to learn
 * whether it is still up; the others call setUpViews() and use the object directly. The window's
 * size picks the form under test: 390 wide gives a card over the screen, 760 or 900 a separate
 * dialog. Outcomes are collected in locals that the handlers capture by reference or through a
 * shared flag. Closing, fading and deletion can finish on a later event-loop turn, so many checks
 * spin or wait first.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/AlertInputValidator.hpp"
#include "Commons/Views/AlertViewController.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/PopUpWithButton.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Commons/Views/TextViewAlertController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fleet {
namespace {

// Drops the separator lines from the card's row and keeps the buttons in their order, so index 0
// is the leftmost button whatever stands between them.
std::vector<QAbstractButton*> buttonsOf(const ClickableAlertView& card)
{
    std::vector<QAbstractButton*> buttons;
    for (QWidget* view : card.arrangedSubviews())
        if (auto* button = qobject_cast<QAbstractButton*>(view))
            buttons.push_back(button);
    return buttons;
}

// Two buttons get an action and the third gets none. The titles are out of alphabetical order on
// purpose, so a row sorted by title would fail the checks below.
TEST(AlertViewController, ButtonsStandInCallOrderEquallyWideWithHairlinesBetween)
{
    test::TestWindow host;
    auto alert = std::make_shared<AlertViewController>(QStringLiteral("Message"), QStringLiteral("Text"),
                                                       QStringLiteral("Message text"));
    int taps = 0;
    alert->setButton(QStringLiteral("Zulu"), [&taps] { ++taps; });
    alert->setButton(QStringLiteral("Alpha"), [&taps] { ++taps; });
    alert->setButton(QStringLiteral("Mike"));
    host.present(alert);
    // Gives the event loop time to lay out the card; the positions and widths below are read from
    // real geometry.
    test::spin(50);

    ClickableAlertView& card = *alert->alertView;
    const std::vector<QWidget*> row = card.arrangedSubviews();
    // The count must be fatal: the loop below indexes the row directly. With three buttons the row
    // is Zulu, line, Alpha, line, Mike, which puts the lines at 1 and 3.
    ASSERT_EQ(row.size(), 5u) << "three buttons, two lines";
    const std::vector<QAbstractButton*> buttons = buttonsOf(card);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Zulu"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Mike"));
    for (int index : {1, 3}) {
        auto* line = qobject_cast<SeparatorLine*>(row[index]);
        ASSERT_NE(line, nullptr) << index;
        EXPECT_EQ(line->thickness(), 0.5);
        EXPECT_EQ(line->color(), namedQColor("light_gray_3"));
        EXPECT_EQ(line->orientation(), Qt::Vertical);
    }
    // One pixel of slack, because the width left after the two lines need not divide by three.
    EXPECT_LE(std::abs(buttons[0]->width() - buttons[1]->width()), 1);
    EXPECT_LE(std::abs(buttons[1]->width() - buttons[2]->width()), 1);
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_LT(buttons[1]->x(), buttons[2]->x());
    EXPECT_EQ(static_cast<TextButton*>(buttons[0])->titleColor(), baseColor(*buttons[0]));
    EXPECT_EQ(card.geometry().left(), 54);
    // QRect::right() is x + width - 1, hence the + 1 to get the true edge. With 54 free on both
    // sides, a window 390 wide would leave the card 282.
    EXPECT_EQ(card.geometry().right() + 1, host.window.width() - 54);

    // A given action runs alone, once per tap, and leaves the alert where it is.
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(taps, 2);
    // Longer than the 300 ms fade, so if a tap on a button with its own action also started the
    // default dismissal, the alert would be gone by the next check.
    test::spin(350);
    EXPECT_EQ(host.root->presentedViewController(), alert);

    const QString file = test::screenshotPath(QStringLiteral("alert-card"));
    EXPECT_TRUE(saveScreenshot(host.window, file));
}

// Covers both ends of the height rule: a message that may fit stays within half the window, and
// one far too long is held at exactly half.
TEST(AlertViewController, TwoButtonsHaveOneLineAndTheCardIsAtMostHalfTheScreen)
{
    test::TestWindow host;
    // Replacing each "ww" by "w " turns 300 letters into 150 one-letter words, still 300
    // characters, so the message has places to wrap.
    auto alert = std::make_shared<AlertViewController>(
        QStringLiteral("Notice"), QString(300, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w ")),
        QStringLiteral("Message text"));
    alert->setButton(QStringLiteral("Later"));
    alert->setButton(QStringLiteral("Open"), [] {});
    host.present(alert, false);
    // One line for two buttons: button, line, button. The size check comes first because the next
    // line reads element 1.
    ASSERT_EQ(alert->alertView->arrangedSubviews().size(), 3u);
    EXPECT_NE(qobject_cast<SeparatorLine*>(alert->alertView->arrangedSubviews()[1]), nullptr);
    EXPECT_LE(alert->alertView->height(), host.window.height() / 2);

    // The sentence is 42 characters with its space, so 80 of them make 3360, enough to push the
    // card to its limit.
    QString longText;
    for (int line = 0; line < 80; ++line)
        longText += QStringLiteral("A line of a long message from the server. ");
    auto tall =
        std::make_shared<AlertViewController>(QStringLiteral("Notice"), longText, QStringLiteral("Message text"));
    tall->setButton(QStringLiteral("OK"));
    // The first alert has to leave before the second is presented on the same root. Both steps
    // skip the animation, so no waiting is needed between them.
    host.root->dismiss(false);
    host.present(tall, false);
    EXPECT_EQ(tall->alertView->height(), host.window.height() / 2);
    ASSERT_EQ(tall->alertView->arrangedSubviews().size(), 1u) << "one button and no line";
}

// Pressing a button set without an action takes the alert through two stages: the card and its
// backdrop fade while the alert is still presented, and it is dismissed only when the fade ends.
TEST(AlertViewController, ADefaultButtonFadesTheAlertOutThenDismissesIt)
{
    test::TestWindow host;
    auto alert =
        std::make_shared<AlertViewController>(QStringLiteral("Saved"), std::nullopt, QStringLiteral("Message text"));
    alert->setButton(QStringLiteral("OK"));
    host.present(alert);
    // Waits for the opening animation to finish; a click during it would start the fade from a
    // partly transparent card and spoil the checks on alpha and time.
    ASSERT_TRUE(test::waitFor([&] { return alpha(*alert->alertView) == 1; }));
    // Kept for the last check, which reads the backdrop after the dismissal. The test still holds
    // the alert then, so the controller outlives its presentation.
    auto* root = static_cast<View*>(alert->view());
    EXPECT_EQ(root->layer().backgroundColor, namedQColor("dark_gray_5_with_alpha_50"));

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(buttonsOf(*alert->alertView)[0], Qt::LeftButton);
    // Half of the 300 ms fade, where alpha must lie strictly between 0 and 1. An immediate
    // dismissal or a fade that never starts would both fail here.
    test::spin(150);
    EXPECT_EQ(host.root->presentedViewController(), alert) << "still fading";
    EXPECT_GT(alpha(*alert->alertView), 0);
    EXPECT_LT(alpha(*alert->alertView), 1);
    ASSERT_TRUE(test::waitFor([&] { return !host.root->presentedViewController(); }));
    // The fade's 300 ms, less what a coarse timer may fire early (up to 5 %).
    EXPECT_GE(clock.elapsed(), 285);
    EXPECT_EQ(root->layer().backgroundColor.alpha(), 0);
}

// The closure that setButton stores for a default button must not keep its alert alive, nor reach
// for it once it is destroyed.
TEST(AlertViewController, ADefaultButtonOfAnAlertThatIsGoneDoesNothing)
{
    std::function<void()> closure;
    {
        auto alert = std::make_shared<AlertViewController>(std::nullopt, std::nullopt, QStringLiteral("Message text"));
        alert->setButton(QStringLiteral("OK"));
        // Each entry of actions maps a title to its closure. The closure is copied out, and the
        // test's only reference to the alert ends with this block, before the call.
        closure = alert->actions.at(0).begin()->second;
    }
    closure(); // no alert to hide
    SUCCEED();
}

// A tapped link passes two gates before openURL is called: the card's delegate must still exist,
// and the address must be a web one. openURL is replaced here so that no browser starts.
TEST(ClickableAlertView, OnlyWebLinksOpenAndOnlyWhileTheCardHasAnOwner)
{
    test::setUpViews();
    ClickableAlertView card;
    std::vector<QUrl> opened;
    card.openURL = [&opened](const QUrl& url) { opened.push_back(url); };
    card.configure(QStringLiteral("Title"), QStringLiteral("Read www.example.com/help, or https://example.com/a?b=1."),
                   QStringLiteral("Message text"));
    EXPECT_TRUE(card.messageLabel->text().contains(QStringLiteral("href=\"http://www.example.com/help\"")));
    EXPECT_TRUE(card.messageLabel->text().contains(QStringLiteral("href=\"https://example.com/a?b=1\"")));
    EXPECT_FALSE(linkifiedText(QStringLiteral("No link <here>")).contains(QStringLiteral("href")));

    // Emitting the label's signal stands in for a click on the link, so the test does not depend
    // on where the text is drawn.
    emit card.messageLabel->linkActivated(QStringLiteral("https://example.com/a"));
    EXPECT_TRUE(opened.empty()) << "no owner";
    auto owner = std::make_shared<ClickableAlertViewDelegate>();
    card.delegate = owner;
    emit card.messageLabel->linkActivated(QStringLiteral("https://example.com/a"));
    // These two arrive while an owner is present, so only their scheme can be the reason they are
    // refused. Just the https link before them may be recorded.
    emit card.messageLabel->linkActivated(QStringLiteral("javascript:alert(1)"));
    emit card.messageLabel->linkActivated(QStringLiteral("file:///etc/passwd"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/a")));
    // Releasing the test's reference must be enough to silence the card, which works only if the
    // card does not own its delegate.
    owner.reset();
    emit card.messageLabel->linkActivated(QStringLiteral("https://example.com/b"));
    EXPECT_EQ(opened.size(), 1u);
}

// Absent texts come out as empty strings rather than as missing values, and fonts and colours are
// set regardless, so callers can read them without a check.
TEST(AlertFactory, StylesTitleAndMessageEvenWhenAbsent)
{
    test::setUpViews();
    auto alert = AlertFactory::makeAlert(std::nullopt, std::nullopt);
    EXPECT_EQ(alert->title(), QString());
    EXPECT_EQ(alert->message(), QString());
    EXPECT_TRUE(alert->actions().empty());
    EXPECT_EQ(alert->titleFont.pixelSize(), 17);
    EXPECT_EQ(alert->titleFont.weight(), QFont::Normal);
    EXPECT_EQ(alert->messageFont.pixelSize(), 13);
    EXPECT_EQ(alert->titleColor, namedQColor("dark_gray_5"));
    EXPECT_EQ(alert->messageColor, namedQColor("dark_gray_5"));
}

// The alert is presented without animation, which lets the test look for its closing right after
// the click, with no wait.
TEST(AlertController, ATapClosesTheAlertThenRunsTheHandlerOnce)
{
    test::TestWindow host;
    auto alert = AlertFactory::makeAlert(QStringLiteral("Delete the unit?"), QStringLiteral("It cannot be undone."));
    int deletes = 0;
    int cancels = 0;
    auto remove = std::make_shared<AlertAction>(QStringLiteral("Delete"), AlertAction::Style::destructive,
                                                [&](AlertAction&) { ++deletes; });
    alert->addAction(remove);
    alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::cancel,
                                                   [&](AlertAction&) { ++cancels; }));
    host.present(alert, false);
    QAbstractButton* button = alert->button(*remove);
    ASSERT_NE(button, nullptr);
    // actions() keeps the order of the addAction calls, so Cancel is at index 1 there, yet its
    // button stands to the left. Positions on screen cannot be derived from that list.
    EXPECT_LT(alert->button(*alert->actions()[1])->x(), button->x()) << "cancel first of two";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(host.root->presentedViewController());
    // The handler is not cleared by the first tap, so calling tap() directly counts again: deletes
    // goes from 1 to 2. A closed alert is protected from a second run by having no button left to
    // press, not by a check in tap().
    alert->tap(remove); // a second tap of a closed alert
    EXPECT_EQ(deletes, 2) << "the handler runs for every tap it is given";
}

// A prompt as every screen presents one, held by nothing but its host: it opens with the
// keyboard in its field, and what is typed reaches the completion whichever way it is
// answered, as a dialog at a desktop's width and as a card over a phone-wide window.
TEST(TextInputAlertController, WhatIsTypedReachesTheCompletionWhenOnlyTheHostHoldsThePrompt)
{
    enum class Answer {
        click,
        enter,
        escape
    };
    // Three ways to answer at two widths make six cases. An expected value of nullopt means
    // cancelled, which differs from an empty text.
    const struct {
        const char* name;
        QSize window;
        Answer answer;
        std::optional<QString> expected;
    } cases[] = {
        {"dialog, Save clicked", {900, 600}, Answer::click, QStringLiteral("Gate 7")},
        {"dialog, Return", {900, 600}, Answer::enter, QStringLiteral("Gate 7")},
        {"dialog, Escape", {900, 600}, Answer::escape, std::nullopt},
        {"card, Save clicked", {390, 700}, Answer::click, QStringLiteral("Gate 7")},
        {"card, Return", {390, 700}, Answer::enter, QStringLiteral("Gate 7")},
        {"card, Escape", {390, 700}, Answer::escape, std::nullopt},
    };
    // Each case gets a new window, so focus and presentation cannot leak into the next. A failed
    // ASSERT leaves the whole test and skips the remaining cases; the trace tells which one it
    // was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWindow host(c.window);
        host.window.activateWindow();
        // Key presses reach a field only in an active window, and activation is up to the window
        // system, so it is requested and then awaited.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
        // A list rather than a single value, so that a completion called twice is caught: the
        // final comparison demands exactly one entry.
        std::vector<std::optional<QString>> answers;
        // The controller is passed as a temporary on purpose. If the prompt relied on its creator
        // to stay alive, it would be destroyed here and the typed text would never arrive.
        host.present(std::make_shared<TextInputAlertController>(
            QStringLiteral("Geofence name"), QString(), QStringLiteral("Save"), QStringLiteral("Cancel"),
            [](const QString& text) { return !text.trimmed().isEmpty(); },
            [&answers](const std::optional<QString>& text) { answers.push_back(text); }));
        // A QPointer turns null when its widget is destroyed, which is how the end of the case can
        // tell that the prompt was really freed and not just hidden.
        const QPointer<QLineEdit> field = test::find<QLineEdit>(QStringLiteral("Geofence name"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return test::focused() == field; }))
            << "the keyboard is in the field, not in " << test::describeShowing();
        test::type(QStringLiteral("Gate 7"));
        switch (c.answer) {
        case Answer::click:
            test::click(test::findByText(QStringLiteral("Save")));
            break;
        case Answer::enter:
            test::press(Qt::Key_Return);
            break;
        case Answer::escape:
            test::press(Qt::Key_Escape);
            break;
        }
        // Both conditions are awaited together, so the test does not depend on whether the closing
        // or the completion comes first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.root->presentedViewController() && !answers.empty(); }))
            << "the prompt closed and answered";
        EXPECT_EQ(answers, std::vector<std::optional<QString>>{c.expected});
        EXPECT_TRUE(QTest::qWaitFor([&] { return field.isNull(); })) << "and it is gone with its host's reference";
    }
}

// Closed by Escape or by a button, as a dialog or as a card, an alert gives the keyboard back
// to the control that opened it rather than to whatever Qt finds next. Return does what the
// alert shows as its default (the bold action), Escape its cancel.
TEST(AlertController, ClosingGivesTheKeyboardBackToTheControlThatOpenedIt)
{
    const struct {
        const char* name;
        QSize window;
        Qt::Key key;
        const char* chosen;
    } cases[] = {
        {"dialog, Escape", {900, 600}, Qt::Key_Escape, "Cancel"},
        {"dialog, Return", {900, 600}, Qt::Key_Return, "Delete"},
        {"card, Escape", {390, 700}, Qt::Key_Escape, "Cancel"},
        {"card, Return", {390, 700}, Qt::Key_Return, "Delete"},
    };
    // The opener is reached and pressed by keyboard alone, as that is the situation in which
    // losing the focus would strand a user.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWindow host(c.window);
        auto* column = new QVBoxLayout(host.root->view());
        // Stands ahead of the opener in the tab order, giving the focus somewhere wrong to land.
        // With the opener as the only control, any fallback would look like a correct return.
        auto* before = new QPushButton(QStringLiteral("Rename"), host.root->view());
        auto* opener = new QPushButton(QStringLiteral("Delete"), host.root->view());
        column->addWidget(before);
        column->addWidget(opener);
        before->show();
        opener->show();
        std::vector<QString> chosen;
        // The alert is a local of the click handler, so after the handler returns it lives through
        // the root that presents it. The actions record their own titles, which shows both which
        // one ran and how often.
        QObject::connect(opener, &QPushButton::clicked, opener, [&host, &chosen] {
            const auto choose = [&chosen](AlertAction& action) { chosen.push_back(action.title()); };
            auto alert = AlertFactory::makeAlert(QStringLiteral("Delete the unit?"), QString());
            alert->addAction(
                std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::cancel, choose));
            auto yes = std::make_shared<AlertAction>(QStringLiteral("Delete"), AlertAction::Style::destructive, choose);
            alert->addAction(yes);
            // Delete is added second and is destructive, so Return choosing it comes from this
            // call and not from its style or place.
            alert->setPreferredAction(yes);
            host.root->present(alert, false);
        });
        host.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
        ASSERT_TRUE(test::tabTo(opener));
        // Space presses a focused push button, so the opener holds the focus at the moment the
        // alert is presented.
        test::press(Qt::Key_Space);
        ASSERT_TRUE(host.root->presentedViewController());
        // The key must not be sent while the opener still has the focus, or it would go to the
        // button behind the alert instead of to the alert.
        ASSERT_TRUE(QTest::qWaitFor([&] { return test::focused() && test::focused() != opener; }))
            << "the alert has the keyboard";
        test::press(c.key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.root->presentedViewController(); }));
        EXPECT_EQ(chosen, std::vector<QString>{QString::fromLatin1(c.chosen)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return test::focused() == opener; }))
            << "the keyboard is on "
            << (test::focused() ? test::accessibleName(*test::focused()).toStdString() : "nothing");
    }
}

// Whatever the keyboard can reach in an alert, a screen reader can name: the alert itself (it
// takes the focus when a narrow window shows it over the screen), its buttons and its field.
TEST(AlertController, EveryControlTheKeyboardReachesHasAName)
{
    // Factories rather than finished alerts, because the loop presents each of the three kinds at
    // two widths and needs a fresh controller for all six.
    const std::function<std::shared_ptr<ViewController>()> kinds[] = {
        [] {
            auto alert = AlertFactory::makeAlert(QStringLiteral("Delete the geofence?"), QString());
            alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::cancel));
            alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Delete"), AlertAction::Style::destructive));
            return alert;
        },
        [] {
            auto alert = AlertFactory::makeAlert(std::nullopt, QStringLiteral("Grouping will be turned on."));
            alert->addAction(std::make_shared<AlertAction>(QStringLiteral("OK"), AlertAction::Style::defaultStyle));
            return alert;
        },
        [] {
            return std::make_shared<TextInputAlertController>(
                QStringLiteral("Group name"), QString(), QStringLiteral("Save"), QStringLiteral("Cancel"),
                [](const QString&) { return true; }, [](const std::optional<QString>&) {});
        },
    };
    for (const QSize window : {QSize(900, 600), QSize(390, 700)})
        for (const auto& make : kinds) {
            test::TestWindow host(window);
            host.present(make());
            const QWidget* shown = host.root->presentedViewController()->view();
            // A widget counts as reachable when its policy includes the Tab bit. The name is
            // trimmed, so one made of blanks is reported as missing too. The search is limited to
            // the presented view and leaves out the host's own widgets.
            const auto unnamed = test::findAll(
                [](QWidget& widget) {
                    return (widget.focusPolicy() & Qt::TabFocus) && test::accessibleName(widget).trimmed().isEmpty();
                },
                shown);
            // The streamed text is evaluated only when the check fails, and then the list has at
            // least one element, so front() is valid.
            EXPECT_TRUE(unnamed.empty()) << window.width() << " px:\n" << test::describeShowing(unnamed.front());
        }
}

// Follows the enabled state across the limit of two characters: empty is off, "ab" is on, "a" is
// off again, and so is the emptied field.
TEST(AlertInputValidator, KeepsTheActionEnabledOnlyWhileTheTextPasses)
{
    test::setUpViews();
    auto save = std::make_shared<AlertAction>(QStringLiteral("Save"), AlertAction::Style::defaultStyle);
    AlertInputValidator validator(save, [](const QString& text) { return text.trimmed().size() >= 2; });
    QLineEdit field;
    // textEdited is emitted for edits by the user and not for setText(), which is why the test
    // types with key events.
    QObject::connect(&field, &QLineEdit::textEdited, &validator, [&] { validator.textChanged(&field); });
    validator.textChanged(&field); // the installer's first run on the initial text
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(&field, QStringLiteral("ab"));
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_FALSE(save->isEnabled());
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_FALSE(save->isEnabled()) << "an emptied field runs the check on the empty text";
    // Drops the last reference the test holds. The validator must cope with an action that no
    // longer exists, and the call after it with a missing field; both pass if nothing crashes.
    save.reset();
    validator.textChanged(&field); // the action is gone
    validator.textChanged(nullptr);
}

// The action and its button are checked separately, since the button has to follow the action's
// enabled state each time the text changes.
TEST(TextViewAlertController, ConfirmWaitsForTextAndReturnLeavesALineBreak)
{
    test::TestWindow host;
    std::vector<std::optional<QString>> sent;
    auto alert = std::make_shared<TextViewAlertController>(
        QStringLiteral("Tell us more"), QStringLiteral("Send"), std::nullopt,
        [&sent](const std::optional<QString>& text) { sent.push_back(text); });
    host.present(alert);
    // Confirm is found through the preferred action, so this also checks that the alert marks it
    // as its default. Cancel is at index 0.
    const auto confirm = alert->alertController->preferredAction();
    ASSERT_TRUE(confirm);
    QAbstractButton* button = alert->alertController->button(*confirm);
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(alert->alertController->actions()[0]->title(), QString()) << "a cancel without a title";

    QPlainTextEdit* text = alert->textView();
    EXPECT_EQ(text->size(), QSize(240, 80));
    text->setFocus();
    // One blank enables the action, unlike in a check that trims first. Only a text with no
    // characters at all disables it.
    QTest::keyClick(text, Qt::Key_Space);
    EXPECT_TRUE(confirm->isEnabled()) << "blanks count as text";
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_FALSE(confirm->isEnabled());
    QTest::keyClicks(text, QStringLiteral("Map is slow"));
    EXPECT_TRUE(button->isEnabled());
    // Return both inserts a line break and takes the focus from the text view, but does not send.
    // The break stays in the text and is delivered untrimmed below.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Map is slow\n"));
    EXPECT_FALSE(text->hasFocus()) << "the keyboard went away";

    const QString file = test::screenshotPath(QStringLiteral("text-view-alert"));
    EXPECT_TRUE(saveScreenshot(host.window, file));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], QStringLiteral("Map is slow\n"));
    EXPECT_TRUE(test::waitFor([&] { return !host.root->presentedViewController(); }));
}

TEST(TextViewAlertController, CancelReportsNothingAndTheAlertFollowsTheKeyboard)
{
    test::TestWindow host;
    int reports = 0;
    auto alert = std::make_shared<TextViewAlertController>(QStringLiteral("Feedback"), QStringLiteral("Send"),
                                                           QStringLiteral("Cancel"),
                                                           [&reports](const std::optional<QString>&) { ++reports; });
    host.present(alert, false);
    View* card = alert->alertController->alertView();
    const int height = host.window.height();
    // A lambda, so that the centre is computed anew from the card's current geometry each time it
    // is polled.
    const auto middle = [card] { return card->y() + card->height() / 2; };
    EXPECT_EQ(middle(), height / 2) << "centred";
    // Copied now as the height for a one-line title; the wrapped title further down is measured
    // against it.
    const qreal oneLine = *alert->alertHeightConstant();

    alert->keyboardWillShow(std::nullopt); // a notice without a frame changes nothing
    EXPECT_EQ(middle(), height / 2);
    // The keyboard covers the lowest 300 pixels and the card must end 10 above it. In a window 700
    // high the keyboard would start at 400 and the card's lower edge would be at 390.
    alert->keyboardWillShow(QRectF(0, height - 300, 390, 300));
    ASSERT_TRUE(test::waitFor([&] { return card->geometry().bottom() + 1 == height - 310; }));
    alert->keyboardWillHide();
    ASSERT_TRUE(test::waitFor([&] { return middle() == height / 2; }));

    // Index 0 is the cancel action. The completion is not called for it at all, not even with
    // nullopt, so the count stays 0.
    QTest::mouseClick(alert->alertController->button(*alert->alertController->actions()[0]), Qt::LeftButton);
    EXPECT_TRUE(test::waitFor([&] { return !host.root->presentedViewController(); }));
    EXPECT_EQ(reports, 0);

    // A title that wraps makes the alert taller and pushes the text view down by as much.
    auto wrapped = std::make_shared<TextViewAlertController>(
        QStringLiteral("Tell us what you would like to see in the next version of the app"), QStringLiteral("Send"),
        QStringLiteral("Cancel"), nullptr);
    host.present(wrapped, false);
    // The extra height of the alert and the shift of the text view must be equal. If only one of
    // them grew, the title would run into the text view or leave a gap.
    const qreal extra = *wrapped->alertHeightConstant() - oneLine;
    EXPECT_GT(extra, 0);
    EXPECT_EQ(*wrapped->textViewTopConstant() - *alert->textViewTopConstant(), extra);
}

// A title that fits the card's full width on one line but wraps at the width the card draws
// it: the alert makes room for both lines, and the text view starts below them.
TEST(TextViewAlertController, ATitleThatWrapsAtTheDrawnWidthShowsBothLines)
{
    test::TestWindow host;
    // A throwaway controller supplies the real title font, so the widths measured here match what
    // will be drawn on whatever font the machine has.
    const QFont font = AlertController(QString(), QString()).titleFont;
    const int drawnWidth = AlertController::textWidth(AlertController::alertWidth);
    QString title;
    // Adds words until the next one would come within 4 pixels of the card's full width. Building
    // the title this way, instead of fixing a text, finds the narrow range between drawn width and
    // full width for the font in use.
    for (const QString& word :
         QStringLiteral("Tell us what you would like to see in the next version of the app").split(QLatin1Char(' '))) {
        const QString longer = title.isEmpty() ? word : title + QLatin1Char(' ') + word;
        if (QFontMetrics(font).horizontalAdvance(longer) >= AlertController::alertWidth - 4)
            break;
        title = longer;
    }
    // These two assertions verify the premise. Without them a different font could yield a title
    // that fits both widths, and the test would pass without testing anything.
    ASSERT_GT(QFontMetrics(font).horizontalAdvance(title), drawnWidth) << "the title wraps where it is drawn";
    ASSERT_EQ(textHeight(title, AlertController::alertWidth, font), QFontMetrics(font).lineSpacing())
        << "and fits one line of the card's whole width";

    auto alert =
        std::make_shared<TextViewAlertController>(title, QStringLiteral("Send"), QStringLiteral("Cancel"), nullptr);
    host.present(alert, false);
    test::spin(50);
    QLabel* label = alert->alertController->titleLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "no line of the title is cut off";
    // Two lines less 2 pixels of tolerance for rounding in the font metrics. This holds the label
    // to two lines even if its own heightForWidth() were too small.
    EXPECT_GE(label->height(), 2 * QFontMetrics(font).lineSpacing() - 2);
    EXPECT_GE(alert->textView()->y(), label->geometry().bottom()) << "the text view starts below the title";
    EXPECT_TRUE(saveScreenshot(host.window, test::screenshotPath(QStringLiteral("text-view-alert-wrapped-title"))));
}

// At a desktop's width every kind of alert is a dialog of its own over the window, modal to
// it: the window stays undimmed, Escape is the alert's cancel and the dismissal closes the
// dialog.
TEST(AlertDialogs, AtDesktopWidthEachAlertIsAWindowModalDialogThatEscapeCancels)
{
    // Pairs an alert with a probe for its outcome, since the three kinds report a cancel in
    // different ways. The flags are shared pointers because they must outlive the factory that
    // creates them.
    struct Made {
        std::shared_ptr<ViewController> alert;
        std::function<bool()> cancelled;
    };
    const struct {
        const char* name;
        std::function<Made()> make;
    } kinds[] = {
        {"message",
         [] {
             auto alert = AlertFactory::makeAlert(QStringLiteral("Delete the geofence?"),
                                                  QStringLiteral("It goes from every unit's list as well."));
             auto cancelled = std::make_shared<bool>(false);
             alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::cancel,
                                                            [cancelled](AlertAction&) { *cancelled = true; }));
             alert->addAction(std::make_shared<AlertAction>(QStringLiteral("Delete"), AlertAction::Style::destructive));
             return Made{alert, [cancelled] { return *cancelled; }};
         }},
        {"text field",
         [] {
             auto sent = std::make_shared<bool>(false);
             auto alert = std::make_shared<TextViewAlertController>(
                 QStringLiteral("What could be better?"), QStringLiteral("Send"), QStringLiteral("Cancel"),
                 [sent](const std::optional<QString>& text) { *sent = text.has_value(); });
             // This alert gives no sign of a cancel, so the probe can only show that no text was
             // sent.
             return Made{alert, [sent] { return !*sent; }};
         }},
        {"card",
         [] {
             auto alert = std::make_shared<AlertViewController>(
                 QStringLiteral("New message"), QStringLiteral("Truck 7 left the geofence Depot at 10:42."),
                 QStringLiteral("Message text"));
             alert->setButton(QStringLiteral("Close"));
             // The card has no cancel callback to observe. For this kind the closing itself,
             // awaited below, is the whole check.
             return Made{alert, [] { return true; }};
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        test::TestWindow host(QSize(760, 560));
        Made made = kind.make();
        host.present(made.alert);
        // window() returns the top-level widget that holds the view. A card inside the host would
        // return the host's own window, so a different one proves that a dialog was made.
        QWidget* dialog = made.alert->view()->window();
        ASSERT_NE(dialog, &host.window) << "a window of its own";
        EXPECT_TRUE(made.alert->isPresentedAsDialog());
        EXPECT_EQ(dialog->parentWidget(), &host.window);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(made.alert->view()->size(), dialog->size());
        EXPECT_LT(dialog->width(), host.window.width());
        EXPECT_EQ(test::pixelAt(host.window, QPoint(5, 5)), QColor(Qt::white)) << "the window is not dimmed";
        // Blanks in the kind's name become hyphens, so "text field" is saved under
        // alert-dialog-text-field.
        EXPECT_TRUE(saveScreenshot(
            host.window,
            test::screenshotPath(QStringLiteral("alert-dialog-") + QString::fromLatin1(kind.name).replace(' ', '-'))));
        QPointer<QWidget> shown = dialog;
        // Escape goes to the focused widget, as it would from a real keyboard. If nothing has the
        // focus, the dialog gets it directly, since a key event needs a target.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
        // The dialog goes on a later turn (QTest's wait runs deferred deletions).
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.root->presentedViewController() && shown.isNull(); }));
        EXPECT_TRUE(made.cancelled());
        EXPECT_FALSE(made.alert->isPresentedAsDialog());
    }
}

// With no cancel action there is nothing Escape or the close button could stand for, so both are
// refused and the user has to choose.
TEST(AlertDialogs, AButtonClosesTheDialogAtOnceAndAnAlertWithoutCancelStaysOnEscape)
{
    test::TestWindow host(QSize(760, 560));
    int taps = 0;
    auto alert = AlertFactory::makeAlert(std::nullopt, QStringLiteral("Grouping will be turned on."));
    auto ok = std::make_shared<AlertAction>(QStringLiteral("OK"), AlertAction::Style::defaultStyle,
                                            [&taps](AlertAction&) { ++taps; });
    alert->addAction(ok);
    host.present(alert);
    QPointer<QWidget> dialog = alert->view()->window();
    ASSERT_NE(dialog.data(), &host.window);
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close(); // the window's own close button
    // Leaves time for a delayed closing to happen, so the check below also catches a dialog that
    // would vanish a moment later.
    test::spin(50);
    EXPECT_TRUE(dialog && dialog->isVisible()) << "no cancel button: it stays";
    QTest::mouseClick(alert->button(*ok), Qt::LeftButton);
    // Hiding is immediate while deletion waits for a later turn. That is why the pointer can still
    // be followed here, right after the click, and has to be awaited as null below.
    EXPECT_FALSE(dialog->isVisible()) << "gone at once: a second click finds no button";
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(host.root->presentedViewController());
}

TEST(AlertDialogs, EnterPressesTheButtonItReachesElseThePreferredOrOnlyOne)
{
    // Where Enter is pressed: on the cancel button, on the OK button, or on the alert itself.
    enum class At {
        cancel,
        ok,
        alert
    };
    // At::cancel appears only together with two buttons. The cancel action stays null otherwise,
    // and the target lookup dereferences it.
    const struct {
        const char* name;
        bool twoButtons;
        At at;
        const char* pressed;
    } cases[] = {
        {"the only button", false, At::ok, "OK"},
        {"an alert of one button", false, At::alert, "OK"},
        {"the cancel button", true, At::cancel, "Cancel"},
        {"the preferred one, from the alert", true, At::alert, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWindow host(QSize(760, 560));
        std::vector<std::string> pressed;
        auto alert = AlertFactory::makeAlert(std::nullopt, QStringLiteral("Grouping will be turned on."));
        const auto note = [&pressed](AlertAction& action) { pressed.push_back(action.title().toStdString()); };
        std::shared_ptr<AlertAction> cancel;
        if (c.twoButtons) {
            cancel = std::make_shared<AlertAction>(QStringLiteral("Cancel"), AlertAction::Style::cancel, note);
            alert->addAction(cancel);
        }
        auto ok = std::make_shared<AlertAction>(QStringLiteral("OK"), AlertAction::Style::defaultStyle, note);
        alert->addAction(ok);
        // With a single button no preferred action is set, so Enter on the alert has to find the
        // only one by itself.
        if (c.twoButtons)
            alert->setPreferredAction(ok);
        host.present(alert);
        QPointer<QWidget> dialog = alert->view()->window();
        ASSERT_NE(dialog.data(), &host.window);
        // For At::alert the key goes to the alert's own view, where no button can handle it and
        // the alert has to choose.
        QWidget* target = c.at == At::cancel ? alert->button(*cancel)
                          : c.at == At::ok   ? alert->button(*ok)
                                             : alert->view();
        QTest::keyClick(target, Qt::Key_Return);
        // Exactly one entry is expected. If a button handled Enter and the alert handled it as
        // well, the list would hold two.
        EXPECT_EQ(pressed, std::vector<std::string>{c.pressed});
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    }
}

TEST(PopUpWithButton, TheButtonRunsItsActionAndTheBannerGrowsWithItsMessage)
{
    test::setUpViews();
    // Built without arguments, so it has the default appearance and no action. The click on its
    // button must then do nothing, and the banner stays visible.
    PopUpWithButton bare;
    const auto look = PopUpWithButton::Appearance::defaultAppearance();
    EXPECT_EQ(bare.layer().backgroundColor, namedQColor("dark_gray_4"));
    EXPECT_EQ(bare.actionButton->layer().borderColor, QColor(Qt::white));
    EXPECT_EQ(bare.actionButton->layer().borderWidth, 2);
    EXPECT_EQ(bare.actionButton->layer().cornerRadius, 4);
    EXPECT_EQ(bare.actionButton->layer().backgroundColor, namedQColor("dark_gray_3"));
    EXPECT_EQ(bare.actionButton->titleColor(), look.buttonTitleColor);
    bare.messageLabel->setText(QStringLiteral("Short"));
    bare.actionButton->setText(QStringLiteral("OK"));
    bare.resize(390, bare.heightForWidth(390));
    bare.show();
    QTest::mouseClick(bare.actionButton, Qt::LeftButton); // nothing to run
    EXPECT_TRUE(bare.isVisible());

    int taps = 0;
    PopUpWithButton popUp(look, [&taps] { ++taps; });
    popUp.messageLabel->setText(QStringLiteral("Short"));
    popUp.actionButton->setText(QStringLiteral("Got it"));
    const int oneLine = popUp.heightForWidth(390);
    // Each of the 40 blanks becomes "word ", giving 200 characters that cannot fit one line at
    // this width. The height is compared at the same 390 as before, so only the message can
    // account for the growth.
    popUp.messageLabel->setText(QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")));
    EXPECT_GT(popUp.heightForWidth(390), oneLine);
    popUp.resize(390, popUp.heightForWidth(390));
    popUp.show();
    // Lets pending layout work finish before the button's position is read. Its right edge is then
    // due at 374, 16 in from 390, and its lower edge 8 above the bottom.
    QApplication::processEvents();
    EXPECT_EQ(popUp.actionButton->geometry().right() + 1, 390 - 16);
    EXPECT_EQ(popUp.actionButton->geometry().bottom() + 1, popUp.height() - 8);
    QTest::mouseClick(popUp.actionButton, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

} // namespace
} // namespace fleet
