/*
 * Drives the help page, the renewal splash, the what's-new screen, the questions and the rating
 * prompt with clicks and keys, then checks what is shown, which URLs were opened and what was
 * stored. Pushed screens are found at the top of the navigation stack, modal ones by following the
 * chain of presented screens from there. The tests mostly reach both through small lambdas that
 * look the screen up again at each use, since a step may replace it. Faults, stored flags and due
 * times have to be set before the step that reads them. Where nothing should appear, a short wait
 * comes before the check.
 */
#include "AppEndToEndFixture.hpp"

#include "App/Views/HelpScreens.hpp"
#include "Base/PercentEncoding.hpp"
#include "Commons/Views/ActivityView.hpp"
#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TextViewAlertController.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Help/HelpPrompts.hpp"
#include "Help/Views/FAQViewController.hpp"
#include "Help/Views/HelpViewController.hpp"
#include "Help/Views/WhatIsNewViewController.hpp"
#include "Session/Views/LoginViewController.hpp"
#include "Session/Views/SplashView.hpp"
#include "Settings/CloudStoreService.hpp"

#include <QScrollBar>

#include <fstream>
#include <sstream>

namespace fleet::test {
namespace {

// The help screens with the app's real router, over the simulated fleet server; what leaves
// for the desktop (mail, browser) is recorded instead.
class HelpEndToEndTest : public AppEndToEndTest {
protected:
    void adjust(AppServicesOptions& options) override
    {
        // The callback holds this fixture's pointer, so it must not be called after the fixture is
        // gone.
        options.openUrl = [this](const std::string& url) { opened.push_back(url); };
    }
    // The screen presented last over the top of the stack.
    std::shared_ptr<ViewController> presentedOnTop() const
    {
        // Follows the chain to its last screen. If the top screen presents nothing, the walk ends
        // where it began and the result is null, so "nothing is presented" can be tested directly.
        auto screen = top();
        while (screen && screen->presentedViewController())
            screen = screen->presentedViewController();
        return screen == top() ? nullptr : screen;
    }
    // The screen presented on top, when it is a `Screen`.
    template <class Screen>
    std::shared_ptr<Screen> presentedAs() const
    {
        return std::dynamic_pointer_cast<Screen>(presentedOnTop());
    }
    template <class Screen>
    bool waitForPresented()
    {
        // A timeout is recorded but does not stop the test. The returned value lets the caller
        // assert on it before using the screen.
        const bool shown = QTest::qWaitFor([&] { return presentedAs<Screen>() != nullptr; }, longWait);
        EXPECT_TRUE(shown) << typeid(Screen).name() << " was not presented";
        QTest::qWait(100);
        return shown;
    }
    void shootWidget(QWidget& widget, const std::string& name)
    {
        // Pending layout and paint events are handled first, so that the picture shows the
        // widget's current state.
        QApplication::processEvents();
        const auto file = screenshotFolder() / name;
        EXPECT_TRUE(saveScreenshot(widget, QString::fromStdString(file.string()))) << file;
    }

    // URLs in the order they were opened. Tests compare the whole list or its size, so an extra or
    // repeated opening fails as well.
    std::vector<std::string> opened;
};

TEST_F(HelpEndToEndTest, TheLoginScreensHelpStartsAMailToSupportAndClosesBack)
{
    start();
    const auto login = [&] { return topAs<LoginViewController>(); };
    ASSERT_TRUE(login());
    // The button is tested for null before its visibility, as the screen can be on top before the
    // button exists.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return login() && login()->helpButton && login()->helpButton->isVisible(); }, longWait));
    shoot("help-login.png", {1280, 800});

    bool canSendMail = false;
    // The lambda reads the local variable at each call, so changing the variable later switches
    // the same open page from no mail program to having one.
    controller->help().canSendMail = [&] { return canSendMail; };
    ASSERT_TRUE(click(login()->helpButton));
    const auto help = [&] { return topAs<HelpViewController>(); };
    ASSERT_TRUE(waitForTop<HelpViewController>());
    settle();
    // The card is 16 narrower than the page, its button 32 narrower than the card.
    shoot("help-page-800.png", {800, 600});
    // The expected sizes follow from the viewport's real width: 600 gives a card of 584 with 8 on
    // either side, while 1000 gives the full 640 with 180 on either side.
    const int page = help()->scrollView->viewport()->width();
    EXPECT_EQ(help()->cardView->width(), std::min(page - 16, 640)); // a readable column at most
    EXPECT_EQ(help()->cardView->x(), (page - help()->cardView->width()) / 2);
    EXPECT_EQ(help()->requestManagerButton->width(), help()->cardView->width() - 32);
    shoot("help-page.png", {1280, 800});

    // Without a mail program the button does nothing; with one the desktop gets the address.
    ASSERT_TRUE(click(help()->requestManagerButton));
    EXPECT_TRUE(opened.empty());
    canSendMail = true;
    // The second attempt goes by keyboard, so both ways of pressing the button are covered.
    ASSERT_TRUE(tabTo(help()->requestManagerButton));
    ASSERT_TRUE(press(Qt::Key_Space));
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:" + services->options().build.supportEmail}));

    // Escape goes back to the login screen, which the page was pushed on.
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return login() != nullptr; }, longWait));
}

TEST_F(HelpEndToEndTest, TheRenewalSplashCentresTheLogoWithTheSpinnerBelow)
{
    signIn();
    // The server ends the session; the renewal is slow, so the splash stays while it is looked at.
    ASSERT_TRUE(control("/sim/fault", R"({"op": "token/login", "kind": "slow", "delayMs": 5000, "count": 1})"));
    ASSERT_TRUE(control("/sim/expire"));
    // Searches the whole navigation stack, not just its top, and keeps the last match, which is
    // the login screen nearest the top.
    const auto login = [&] {
        std::shared_ptr<LoginViewController> found;
        for (const auto& screen : controller->navigation()->viewControllers())
            if (auto shown = std::dynamic_pointer_cast<LoginViewController>(screen))
                found = shown;
        return found;
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return login() && login()->splashView && login()->splashView->isVisible(); }, longWait))
        << "no splash while the session is renewed";
    // Both sizes have to be checked while the delayed login is still pending, within its 5
    // seconds.
    for (const auto& [size, name] :
         {std::pair{QSize(800, 600), "help-splash-800.png"}, std::pair{QSize(1920, 1080), "help-splash-full.png"}}) {
        shoot(name, size);
        ASSERT_TRUE(login());
        const QRect area = login()->splashView->rect();
        const QRect logo = login()->splashView->logoImageView->geometry();
        const QRect spinner = login()->splashView->activityView->geometry();
        EXPECT_EQ(area.size(), window->centralWidget()->size()) << name;
        // A centre in whole pixels is rounded when a width or height is even, so logo and area may
        // differ by one pixel and still be centred.
        EXPECT_NEAR(logo.center().x(), area.center().x(), 1) << name;
        EXPECT_NEAR(logo.center().y(), area.center().y(), 1) << name;
        EXPECT_EQ(spinner.size(), QSize(40, 40)) << name;
        // QRect::bottom() is the last row inside the logo, so + 1 gives the first row below it and
        // 8 is the gap. A logo on rows 100 to 149 puts the spinner's top at 158.
        EXPECT_EQ(spinner.top(), logo.bottom() + 1 + 8) << name;
        EXPECT_NEAR(spinner.center().x(), logo.center().x(), 1) << name;
        EXPECT_TRUE(login()->splashView->activityView->isVisible());
    }
    // The renewal ends on the tabs again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (!login() || !login()->splashView->isVisible()) && top() == mainTabs(); },
                                longWait));
}

TEST_F(HelpEndToEndTest, WhatIsNewCoversTheWindowOnceAndThenStartsTheRatingClock)
{
    // The flag for having seen the screen is stored under the version string itself. It is removed
    // before signing in, because the screen is expected as soon as the tabs open.
    services->userDefaults().remove(services->options().appVersion);
    signIn();
    ASSERT_TRUE(waitForPresented<WhatIsNewViewController>());
    const auto screen = [&] { return presentedAs<WhatIsNewViewController>(); };
    // The view is presented before it has finished fading in, so the checks and pictures wait for
    // full opacity.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alpha(*screen()->view()) >= 1; }, longWait)) << "it never faded in";
    EXPECT_EQ(screen()->messageLabels.size(), 3u);
    EXPECT_EQ(screen()->view()->size(), window->centralWidget()->size());
    // The rating clock must still be unset while this screen is up; it is expected to start once
    // the screen is closed.
    EXPECT_FALSE(services->appRating()->settingUpTime());
    shoot("help-whats-new.png", {1280, 800});
    shoot("help-whats-new-800.png", {800, 600});

    ASSERT_TRUE(tabTo(screen()->continueButton));
    ASSERT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presentedOnTop(); }, longWait));
    EXPECT_EQ(services->userDefaults().boolean(services->options().appVersion), true);
    EXPECT_TRUE(services->appRating()->settingUpTime());
    // This version has seen it: opening the tabs again shows nothing.
    controller->help().startOnboarding();
    // An absence can be checked only after giving the screen time to appear.
    QTest::qWait(300);
    EXPECT_FALSE(presentedOnTop());
}

TEST_F(HelpEndToEndTest, QuestionsOpenTheirAnswersTakeAVoteAndTheLastRowMailsSupport)
{
    signIn();
    controller->help().canSendMail = [] { return true; };
    // The settings' questions row opens the questions over the tabs.
    ASSERT_TRUE(openSettingsTab());
    ASSERT_TRUE(clickSettingsRow("faq"));
    const auto faq = [&] { return topAs<FAQViewController>(); };
    ASSERT_TRUE(waitForTop<FAQViewController>());
    settle();
    ASSERT_EQ(faq()->faq().rowCount(), 6u); // five questions and the feedback row
    shoot("help-faq.png", {1280, 800});

    // A row by keys: the second question.
    const auto second = faq()->faq().data()->list[1].text_id;
    // Paths are section and row, both from 0, so {0, 1} is the question at list[1], whose id was
    // noted above.
    ASSERT_TRUE(keyToRow(*faq()->tableView, {0, 1}));
    ASSERT_TRUE(press(Qt::Key_Return));
    const auto answer = [&] { return topAs<FAQDetailViewController>(); };
    ASSERT_TRUE(waitForTop<FAQDetailViewController>());
    settle();
    EXPECT_EQ(answer()->faqModel->text_id, second);
    // Voting for one answer and then the other shows that the votes exclude each other: the second
    // replaces the first.
    ASSERT_TRUE(click(answer()->buttons[0]));
    ASSERT_TRUE(click(answer()->buttons[1]));
    EXPECT_FALSE(answer()->votes().isSelected(0));
    EXPECT_TRUE(answer()->votes().isSelected(1));
    EXPECT_TRUE(answer()->buttons[1]->isChecked());
    shoot("help-faq-answer.png", {1280, 800});
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return faq() != nullptr; }, longWait));
    settle();

    // The feedback row by mouse.
    ASSERT_TRUE(clickRow(*faq()->tableView, {0, 5}));
    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix = "mailto:" + services->options().build.supportEmail + "?subject=";
    // rfind with position 0 can match only at the start, so this tests that the URL begins with
    // the prefix.
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
    // The mail's text is percent-encoded in the URL, so it is decoded before the search. The
    // leading line break makes sure the user name starts a line of its own.
    EXPECT_NE(percentDecoded(opened[0]).find("\nUser name - " + std::string(DemoServer::demoUser)), std::string::npos)
        << opened[0];

    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, longWait));
}

TEST_F(HelpEndToEndTest, TheRatingPromptAsksOnATabSwitchAndStoresTheFeedback)
{
    // The prompt fell due long ago; it may show ten seconds after its clock starts.
    services->appRating()->timeToDisplayAlert.setValue(std::chrono::system_clock::now() - std::chrono::hours(1));
    signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->appRating()->settingUpTime().has_value(); }, longWait));
    const auto started = *services->appRating()->settingUpTime();
    // Half a second more than the ten seconds, measured from the clock's own start time and not
    // from the sign-in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::chrono::system_clock::now() - started > std::chrono::milliseconds(10'500); }, longWait));
    ASSERT_GE(mainTabs()->tabBar()->buttons().size(), 2u);
    // Any tab but the selected one will do, since the prompt comes on a switch: from 0 it goes to
    // 1, from any other to 0.
    const int other = mainTabs()->selectedIndex() == 0 ? 1 : 0;
    ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[other]));
    ASSERT_TRUE(waitForPresented<AlertController>());
    EXPECT_EQ(presentedAs<AlertController>()->title(), text(services->texts(), "HOW_ARE_WE_DOING"));
    shoot("help-rating-window.png", {1280, 800});
    shootWidget(*presentedAs<AlertController>()->view()->window(), "help-rating-prompt.png");

    // Escape puts it off for three days; due again, the next switch asks again.
    ASSERT_TRUE(press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presentedOnTop(); }, longWait));
    EXPECT_EQ(services->appRating()->laterEventCount.value(), 2);
    // Three days are 72 hours; asking for more than 71 allows for the time that passed since
    // Escape.
    EXPECT_GT(*services->appRating()->timeToDisplayAlert.value(),
              std::chrono::system_clock::now() + std::chrono::hours(71));
    services->appRating()->timeToDisplayAlert.setValue(std::chrono::system_clock::now() - std::chrono::hours(1));
    // The selected tab is now `other`, so the click has to go elsewhere to be a switch: to 1 if
    // `other` is 0, otherwise to 0.
    ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[other == 0 ? 1 : 0]));
    ASSERT_TRUE(waitForPresented<AlertController>());

    ASSERT_TRUE(clickButton(textOf("NEEDS_WORK"), presentedAs<AlertController>()->view()));
    ASSERT_TRUE(waitForPresented<TextViewAlertController>());
    const auto input = [&] { return presentedAs<TextViewAlertController>(); };
    ASSERT_TRUE(click(input()->textView()));
    ASSERT_TRUE(type(QStringLiteral("The map could be faster")));
    shootWidget(*input()->view()->window(), "help-rating-feedback.png");
    ASSERT_TRUE(clickButton(textOf("SUBMIT"), input()->view()));
    EXPECT_FALSE(services->appRating()->needToShowAlert.value());

    // Without the build's endpoint the document waits in the local outbox.
    const auto outbox = services->options().paths.data / LocalCloudDocumentOutbox::fileName;
    // Declared outside the wait so that a failure can print what the file held last.
    std::string stored;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The file is opened afresh on each pass. While it does not exist the text stays empty
            // and the wait goes on.
            std::ifstream in(outbox);
            std::stringstream text;
            text << in.rdbuf();
            stored = text.str();
            return stored.find("The map could be faster") != std::string::npos;
        },
        longWait))
        << stored;
    EXPECT_NE(stored.find("\"Feedback\""), std::string::npos);
    EXPECT_NE(stored.find(DemoServer::demoUser), std::string::npos);

    // Answered: the next switch puts up nothing (the survey's remote switch is off here).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presentedOnTop(); }, longWait));
    ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[other]));
    // Confirms that the switch took place; otherwise a missed click would look like a prompt
    // rightly held back.
    ASSERT_EQ(mainTabs()->selectedIndex(), other);
    QTest::qWait(500);
    EXPECT_FALSE(presentedOnTop());
}

} // namespace
} // namespace fleet::test
