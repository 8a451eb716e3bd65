// The screens that need the units' command templates while the server cannot give them, on a
// fresh store (no templates kept from before), driven through the window as a user would: the
// commands list and the video tab say why they cannot do what they show, and try again.
#include "VideoEndToEndFixture.hpp"
#include "WindowInput.hpp"

#include "App/Views/CommandScreens.hpp"
#include "Commands/Views/CommandsListViewController.hpp"
#include "Commons/Views/LoadFailureView.hpp"

namespace fleet::test {
namespace {

// The screen of that type on top, held weakly, once `ready` holds of it.
template <class Screen>
std::weak_ptr<Screen> waitForScreen(const std::function<std::shared_ptr<ViewController>()>& top,
                                    const std::function<bool(Screen&)>& ready, int ms)
{
    std::weak_ptr<Screen> found;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            auto screen = std::dynamic_pointer_cast<Screen>(top());
            found = screen;
            return screen && ready(*screen);
        },
        ms))
        << typeid(Screen).name() << " is not on top as awaited";
    return found;
}

bool shows(const QPointer<LoadFailureView>& failure, const std::string& opening)
{
    return failure && failure->isVisible() && failure->messageLabel->text().startsWith(QString::fromStdString(opening));
}

class CommandFaultsEndToEndTest : public AppEndToEndTest {};

TEST_F(CommandFaultsEndToEndTest, TheCommandsListSaysItsTemplatesFailedAndLoadsThemAgain)
{
    signIn();
    std::optional<Unit> unit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            unit = services->dataStorage()->getUnitSync(3001);
            return unit && unit->commands && !unit->commands->empty();
        },
        longWait));
    ASSERT_TRUE(control("/sim/fault", R"({"op": "core/get_hw_cmds", "kind": "fail", "status": 500, "count": -1})"));
    controller->commandScreens().openCommands({*unit});

    // Its rows are there, but none knows what it sends: the list says so instead.
    auto list = waitForScreen<CommandsListViewController>(
        [this] { return top(); },
        [](auto& screen) { return !screen.viewModels().empty() && screen.loadingView->isHidden(); }, longWait);
    ASSERT_TRUE(list.lock());
    QPointer<LoadFailureView> failure = list.lock()->view()->findChild<LoadFailureView*>();
    const std::string said = services->texts().text("COMMANDS_NOT_LOADED");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(failure, said); }, longWait)) << "the failed templates show nothing";
    settle();
    shoot("commands-templates-failed-1280x800.png", {1280, 800});

    // The server answers again: "Try again" brings the templates, and the rows work.
    ASSERT_TRUE(simControl("DELETE", "/sim/fault"));
    ASSERT_TRUE(click(failure->retryButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto shown = list.lock();
            return shown && !failure->isVisible() && shown->loadingView->isHidden() &&
                   std::any_of(shown->viewModels().begin(), shown->viewModels().end(),
                               [](const CommandsListViewModel& row) { return row.isTransition; });
        },
        longWait))
        << "the templates did not come on the second try";
}

class VideoListFaultsEndToEndTest : public VideoEndToEndTest {};

TEST_F(VideoListFaultsEndToEndTest, TheVideoTabSaysItsTemplatesFailedAndListsTheUnitsOnTryAgain)
{
    ASSERT_TRUE(control("/sim/fault", R"({"op": "core/get_hw_cmds", "kind": "error", "code": 5, "count": -1})"));
    signIn();
    const int index = tabIndex(TabContentType::video);
    ASSERT_GE(index, 0) << "no video tab";
    ASSERT_TRUE(test::click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));

    // Which units have cameras is not known: the tab says why, not that the list is empty.
    std::weak_ptr<VideoUnitsListViewController> list = tab();
    const std::string said = services->texts().text("VIDEO_UNITS_NOT_LOADED");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto shown = list.lock();
            return shown && shown->isViewLoaded() && shown->loadingView->isHidden() &&
                   shows(shown->loadFailureView, said);
        },
        longWait))
        << "the failed templates show no failure";
    EXPECT_FALSE(list.lock()->blankView->isVisible());
    settle();
    shoot("video-tab-templates-failed-1280x800.png", {1280, 800});

    ASSERT_TRUE(simControl("DELETE", "/sim/fault"));
    ASSERT_TRUE(test::click(list.lock()->loadFailureView->retryButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto shown = list.lock();
            return shown && shown->rows().size() == 6 && !shown->loadFailureView->isVisible() &&
                   shown->loadingView->isHidden();
        },
        longWait))
        << "the units with cameras did not come on the second try";
}

} // namespace
} // namespace fleet::test
