#include "ViewsTestSupport.hpp"

#include "Commons/Views/CustomViewController.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewController.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include <string>
#include <vector>

namespace fleet {
namespace {

using Log = std::vector<std::string>;

// The presenter side of a screen: plain C++, holding its view weakly.
class SampleViewInput {
public:
    virtual ~SampleViewInput() = default;
    virtual void showTitle(const std::string& title) = 0;
};

class SamplePresenter {
public:
    std::weak_ptr<SampleViewInput> view;
    void viewIsReady()
    {
        if (auto input = view.lock())
            input->showTitle("Ready");
    }
};

class SampleScreen final : public ViewController, public SampleViewInput {
public:
    SampleScreen(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

    std::shared_ptr<SamplePresenter> output = std::make_shared<SamplePresenter>();
    QPointer<QLabel> title;
    int loads = 0;

    void showTitle(const std::string& text) override { title->setText(QString::fromStdString(text)); }
    void viewWillAppear() override { record("willAppear"); }
    void viewDidAppear() override { record("didAppear"); }
    void viewWillDisappear() override { record("willDisappear"); }
    void viewDidDisappear() override { record("didDisappear"); }

protected:
    void viewDidLoad() override
    {
        ++loads;
        title = new QLabel(view());
        output->view = weakAs<SampleViewInput>();
        output->viewIsReady();
    }

private:
    void record(const char* step)
    {
        if (log_)
            log_->push_back(name_ + " " + step);
    }
    std::string name_;
    Log* log_;
};

class ViewControllers : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::setUpViews();
        window.setRootViewController(navigation);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    std::shared_ptr<SampleScreen> screen(const std::string& name) { return std::make_shared<SampleScreen>(name, &log); }

    Log log;
    MainWindow window{test::appTheme()};
    std::shared_ptr<NavigationController> navigation = std::make_shared<NavigationController>();
};

TEST_F(ViewControllers, AScreenBuildsItsViewOnceAndItsWidgetsGoWithIt)
{
    auto first = screen("A");
    QWidget* view = first->view();
    EXPECT_EQ(first->view(), view);
    EXPECT_EQ(first->loads, 1);
    EXPECT_EQ(first->title->text(), "Ready");
    EXPECT_EQ(ViewController::owning(first->title), first.get());

    QPointer<QLabel> title = first->title;
    std::weak_ptr<SamplePresenter> presenter = first->output;
    first.reset();
    EXPECT_TRUE(title.isNull());
    EXPECT_TRUE(presenter.expired()) << "the presenter holds its view weakly, so nothing keeps the pair alive";

    // When Qt deletes the widgets first (their window went away), the screen does not delete twice.
    auto second = screen("B");
    delete second->view();
    EXPECT_FALSE(second->isViewLoaded());
    second.reset();
}

TEST_F(ViewControllers, PushAndPopTellEachScreenOfItsAppearance)
{
    auto a = screen("A");
    auto b = screen("B");
    navigation->setViewControllers({a});
    log.clear();
    navigation->pushViewController(b, false);
    EXPECT_EQ(navigation->topViewController(), b);
    EXPECT_EQ(b->navigationController(), navigation);
    EXPECT_TRUE(b->view()->isVisible());
    EXPECT_FALSE(a->view()->isVisible());
    EXPECT_EQ(b->view()->size(), navigation->view()->size());
    EXPECT_EQ(log, (Log{"A willDisappear", "B willAppear", "A didDisappear", "B didAppear"}));

    log.clear();
    EXPECT_EQ(navigation->popViewController(false), b);
    EXPECT_EQ(log, (Log{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
    EXPECT_TRUE(a->view()->isVisible());
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_EQ(navigation->popViewController(false), nullptr) << "the root screen stays";

    std::weak_ptr<SampleScreen> popped = b;
    b.reset();
    EXPECT_TRUE(popped.expired());
}

TEST_F(ViewControllers, AnAnimatedPushSlidesInFromTheRightAndAPopWaitsForIt)
{
    auto a = screen("A");
    auto b = screen("B");
    navigation->setViewControllers({a});
    // The slide's time in the test's hand: on a loaded machine 60 ms of wall time may be the
    // whole slide, or no frame of it.
    test::AnimationClock clock;
    navigation->pushViewController(b, true);
    ASSERT_TRUE(navigation->isTransitioning());
    clock.advance(60);
    EXPECT_GT(b->view()->x(), 0);
    EXPECT_LT(a->view()->x(), 0);
    navigation->popViewController(true);
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the pop waits for the push";
    // The push's end starts the pop's slide.
    for (int step = 0; step < 40 && (navigation->isTransitioning() || navigation->viewControllers().size() != 1);
         ++step)
        clock.advance(50);
    ASSERT_FALSE(navigation->isTransitioning());
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(a->view()->pos(), QPoint(0, 0));
    EXPECT_TRUE(a->view()->isVisible());
    EXPECT_FALSE(b->isViewLoaded() && b->view()->isVisible());
}

TEST_F(ViewControllers, AModalCoversTheWindowUntilItIsDismissed)
{
    auto a = screen("A");
    navigation->setViewControllers({a});
    auto modal = screen("M");
    int completions = 0;
    a->present(modal, false, [&] { ++completions; });
    EXPECT_EQ(a->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), a);
    EXPECT_EQ(modal->view()->geometry(), window.centralWidget()->rect());
    EXPECT_TRUE(modal->view()->isVisible());
    window.resize(500, 700);
    EXPECT_EQ(modal->view()->size(), window.centralWidget()->size());

    modal->dismiss(true, [&] { ++completions; });
    EXPECT_EQ(a->presentedViewController(), nullptr);
    a->dismiss(true, [&] { ++completions; }); // nothing left to dismiss
    ASSERT_TRUE(test::waitFor([&] { return completions == 2; }));
    test::spin(20);
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(modal->view()->isVisible());
}

TEST_F(ViewControllers, TheWindowKeepsItsRootScreenFillingIt)
{
    navigation->setViewControllers({screen("A")});
    EXPECT_EQ(window.rootViewController(), navigation);
    window.resize(600, 500);
    EXPECT_EQ(navigation->view()->size(), window.centralWidget()->size());
    EXPECT_EQ(navigation->topViewController()->view()->size(), window.centralWidget()->size());
}

// A root view of its own class, as the video screens have.
class PlayerView final : public View {
public:
    PlayerView() { ++made; }
    static inline int made = 0;
};

TEST(CustomViewController, ItsRootIsItsOwnViewClassAndFollowsTheWindowsSize)
{
    test::setUpViews();
    auto screen = std::make_shared<CustomViewController<PlayerView>>();
    PlayerView::made = 0;
    PlayerView* root = screen->customView();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<QWidget*>(root), screen->view());
    EXPECT_EQ(screen->customView(), root);
    EXPECT_EQ(PlayerView::made, 1) << "made once";

    MainWindow window(test::appTheme());
    window.setRootViewController(std::make_shared<NavigationController>(screen));
    window.resize(390, 844);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(root->size(), window.centralWidget()->size());
    window.resize(844, 390); // turned on its side
    EXPECT_TRUE(test::waitFor([&] { return root->size() == window.centralWidget()->size(); }));
    EXPECT_EQ(root->width(), 844);
}

} // namespace
} // namespace fleet
