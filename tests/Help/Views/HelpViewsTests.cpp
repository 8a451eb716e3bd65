#include "../../Commons/Views/ViewsTestSupport.hpp"
#include "../HelpTestSupport.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Help/HelpContent.hpp"
#include "Help/Views/TutorialViewController.hpp"
#include "Help/Views/WhatIsNewViewController.hpp"

#include <QAbstractButton>

namespace fleet::test {
namespace {

TEST(TutorialViewsTest, PagesTurnByButtonsAndKeysAndTheLastButtonFinishes)
{
    setUpViews();
    const auto texts = appTexts();
    testing::ScratchFolder scratch;
    UserDefaults defaults(scratch.path() / "defaults.json");
    int closed = 0;
    int cancelled = 0;
    std::optional<bool> permission;
    auto presenter = std::make_shared<TutorialPresenter>(
        TutorialDependencies{&defaults, "1.4.0", [](std::function<void(bool)> answer) { answer(true); },
                             [&](bool granted) { permission = granted; }, [&] { ++closed; }});
    auto screen = std::make_shared<TutorialViewController>(texts, tutorialImageLanguage({"es-ES"}), presenter);
    screen->onCancel = [&] { ++cancelled; };
    QWidget* root = screen->view();
    root->resize(1280, 800);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    ASSERT_EQ(screen->currentPage(), 0);
    EXPECT_FALSE(screen->pictures[0]->pixmap().isNull()) << "the Spanish picture is missing";
    EXPECT_EQ(screen->buttons[0]->text(), QString::fromStdString(texts.text("NEXT")));
    // The button stands 24 from the trailing edge and 32 from the bottom.
    EXPECT_EQ(screen->buttons[0]->geometry().right() + 1, 1280 - 24);
    EXPECT_EQ(screen->buttons[0]->geometry().bottom() + 1, 800 - 32);
    screen->view()->grab().save(screenshotPath("help-tutorial-1"));

    struct Step {
        Qt::Key key;
        int page;
    };
    for (const auto& step : {Step{Qt::Key_Left, 0}, Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 1},
                             Step{Qt::Key_PageUp, 0}, Step{Qt::Key_PageDown, 1}, Step{Qt::Key_Left, 0}}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root, step.key);
        EXPECT_EQ(screen->currentPage(), step.page) << step.key;
    }
    QTest::mouseClick(screen->buttons[0], Qt::LeftButton);
    ASSERT_EQ(screen->currentPage(), 1);
    EXPECT_TRUE(screen->buttons[1]->isVisible());
    EXPECT_FALSE(screen->buttons[0]->isVisible());
    screen->view()->grab().save(screenshotPath("help-tutorial-2"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(defaults.boolean(TutorialPresenter::tutorialShownKey));

    QTest::mouseClick(screen->buttons[1], Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(permission, true);
    EXPECT_EQ(defaults.boolean("1.4.0"), true);
    EXPECT_EQ(defaults.boolean(TutorialPresenter::tutorialShownKey), true);
}

TEST(WhatIsNewViewsTest, StaysTransparentUntilTheItemsAreInAndThenFadesIn)
{
    setUpViews();
    const auto texts = appTexts();
    testing::ScratchFolder scratch;
    UserDefaults defaults(scratch.path() / "defaults.json");
    MemoryHelpResources files(
        std::map<std::string, std::string>{{"whatIsNew_en.json", R"({"messages": ["<b>One</b>", "Two"]})"}});
    auto screen = std::make_shared<WhatIsNewViewController>(texts);
    screen->output = std::make_shared<WhatIsNewPresenter>(
        screen->weakAs<WhatIsNewViewInput>(), WhatIsNewDependencies{&files, &defaults, {"en"}, "1.4.0", nullptr});
    QWidget* root = screen->view();
    root->resize(800, 600);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    ASSERT_EQ(screen->messageLabels.size(), 2u);
    // Server and file texts show as they are.
    EXPECT_EQ(screen->messageLabels[0]->textFormat(), Qt::PlainText);
    EXPECT_LT(alpha(*root), 1);
    ASSERT_TRUE(waitFor([&] { return alpha(*root) >= 1; }, 5000));
    // Every part spans the width: the illustrated header 0.4 of the height (and the band), the
    // footer 48 at the bottom.
    EXPECT_EQ(screen->headerView->geometry(), QRect(0, 0, 800, 20 + 240));
    EXPECT_EQ(screen->continueButton->geometry().bottom() + 1, 600);
    EXPECT_FALSE(defaults.boolean("1.4.0"));
    QTest::mouseClick(screen->arrowButton, Qt::LeftButton);
    EXPECT_EQ(defaults.boolean("1.4.0"), true);
}

} // namespace
} // namespace fleet::test
