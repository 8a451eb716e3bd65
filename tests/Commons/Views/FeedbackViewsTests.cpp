/*
 * Checks the views that tell the user to wait or how something ended: the loading cover, its
 * spinner, the refresh control and the result banner. A small screen with a button shows whether
 * touches get through while loading is on. Loading is switched both directly and from a worker
 * thread; in the second case the test has to let the main queue run before it looks at the result.
 * The remaining tests compare angles, positions, heights and colours with values worked out from
 * the constructor arguments.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/ActivityView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/RefreshControlView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/SerialQueue.hpp"
#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <QPushButton>

namespace fleet {
namespace {

// A screen with one button that counts its taps. The button is null until viewDidLoad() has run,
// so the tests ask for view() before they use it.
class LoadingScreen final : public ViewController, public ViewLoaderContainer {
public:
    const Localization texts = test::appTexts();
    QPushButton* button = nullptr;
    int taps = 0;

protected:
    void viewDidLoad() override
    {
        button = new QPushButton(QStringLiteral("Go"), view());
        button->setGeometry(10, 10, 100, 40);
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++taps; });
        installLoadingView(*view(), texts);
    }
};

// Loading has three signs that must agree: the cover is visible, its spinner turns, and the
// screen's view lets mouse events pass by. With that Qt attribute set, the view's children get no
// mouse events either.
bool isLoading(LoadingScreen& screen)
{
    return screen.loadingView->isVisible() && screen.loadingView->activityView->isAnimating() &&
           screen.view()->testAttribute(Qt::WA_TransparentForMouseEvents);
}

TEST(LoadingView, ShowingTwiceEqualsOnceAndTouchesWaitForTheEnd)
{
    test::setUpViews();
    auto screen = std::make_shared<LoadingScreen>();
    screen->view()->resize(390, 600);
    screen->view()->show();
    EXPECT_FALSE(screen->loadingView->isVisible());
    screen->hideLoading(); // idle already: nothing changes
    EXPECT_FALSE(screen->loadingView->isVisible());

    screen->showLoading();
    screen->showLoading();
    EXPECT_TRUE(isLoading(*screen));
    EXPECT_EQ(screen->loadingView->layer().backgroundColor, namedQColor("white_with_alpha_50"));
    EXPECT_EQ(screen->loadingView->activityView->color(), baseColor(*screen->loadingView));
    // The point lies on the button, which covers x from 10 to 110 and y from 10 to 50, yet no tap
    // is counted.
    ASSERT_TRUE(test::click(screen->view(), Qt::LeftButton, {}, QPoint(50, 30)));
    EXPECT_EQ(screen->taps, 0);

    // One call ends what two calls began: showing is a state and is not counted.
    screen->hideLoading();
    EXPECT_FALSE(screen->loadingView->isVisible());
    EXPECT_FALSE(screen->loadingView->activityView->isAnimating());
    ASSERT_TRUE(test::click(screen->button));
    EXPECT_EQ(screen->taps, 1);
}

TEST(LoadingView, CallsFromAnotherThreadTakeEffectOnTheMainQueueInTheirOrder)
{
    test::setUpViews();
    auto screen = std::make_shared<LoadingScreen>();
    screen->view()->resize(390, 600);
    screen->view()->show();
    SerialQueue worker("test.loading");
    std::shared_ptr<ViewLoadingDisplayer> display = screen;
    // sync() returns when the worker has made the call, while this thread has not yet run its main
    // queue. The check below therefore sees the state before the change.
    worker.sync([&] { display->showLoading(); });
    EXPECT_FALSE(screen->loadingView->isVisible()) << "nothing changes before the main queue runs";
    ASSERT_TRUE(test::waitFor([&] { return isLoading(*screen); }));

    // The last call hides, so the screen must end idle. If the calls were run in another order, a
    // show could come last and leave the cover up.
    worker.sync([&] {
        display->hideLoading();
        display->showLoading();
        display->hideLoading();
    });
    test::spin(30);
    EXPECT_FALSE(screen->loadingView->isVisible());
    EXPECT_FALSE(screen->view()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A screen gone before the main queue runs is simply not shown.
    worker.sync([&] { display->showLoading(); });
    // display and screen point to the same object, so both have to let go before the queue runs
    // the waiting call.
    display.reset();
    screen.reset();
    test::spin(20);
}

TEST(LoadingView, AGivenTitleSitsTwentyFivePointsBelowTheSpinner)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    LoadingView view(texts);
    view.resize(300, 400);
    view.titleLabel->setText(QString::fromStdString(texts.text("LOADING_WAIT")));
    view.show();
    QApplication::processEvents();
    // Both frames are relative to the content view. Moved by its position, they can be compared
    // with the height of the outer view.
    const QRect spinner = view.activityView->geometry().translated(view.contentView->pos());
    const QRect title = view.titleLabel->geometry().translated(view.contentView->pos());
    EXPECT_EQ(title.top() - (spinner.top() + spinner.height()), 25);
    // Spinner and title are centred as one group: the middle between the spinner's top and the
    // title's bottom is half of 400, give or take 1 for rounding.
    EXPECT_NEAR((spinner.top() + title.top() + title.height()) / 2.0, 200, 1);
    EXPECT_EQ(view.titleLabel->font().pixelSize(), 15);
}

TEST(ActivityView, TwoArcsLeaveGapsOfTheSpacingAtTopAndBottom)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    struct Case {
        qreal spacing;
        qreal start1, end1, start2, end2;
    };
    // The gaps are centred on 90 and 270 degrees, and half of the spacing goes to each side. With
    // 45 that is 22.5: the first arc runs from 270 + 22.5 = 292.5 through 0 to 90 - 22.5 = 67.5.
    // With 0 the arcs meet.
    for (const Case& c : {Case{45, 292.5, 67.5, 112.5, 247.5}, Case{0, 270, 90, 90, 270}}) {
        ActivityView view(texts, std::nullopt, c.spacing, 1);
        view.resize(40, 40);
        view.startAnimating();
        const auto* first = view.sublayer(QStringLiteral("part1LayerName"));
        const auto* second = view.sublayer(QStringLiteral("part2LayerName"));
        ASSERT_TRUE(first && second);
        EXPECT_DOUBLE_EQ(first->startAngle, c.start1);
        EXPECT_DOUBLE_EQ(first->endAngle, c.end1);
        EXPECT_DOUBLE_EQ(second->startAngle, c.start2);
        EXPECT_DOUBLE_EQ(second->endAngle, c.end2);
        EXPECT_EQ(first->centre, QPointF(20, 20));
        // Half of the size, 20, less the 1 passed as the last argument, which keeps the stroke
        // inside the view.
        EXPECT_DOUBLE_EQ(first->radius, 19);
        EXPECT_EQ(first->strokeColor, baseColor(view));
    }
}

TEST(ActivityView, TurnsOncePerSecondAndARestartReusesItsArcs)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    ActivityView view(texts, QColor(Qt::red), 45, 2);
    view.resize(20, 20);
    view.stopAnimating(); // never started: hidden, not animating
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(view.isAnimating());

    view.show();
    view.startAnimating();
    ASSERT_NE(view.rotationAnimation(), nullptr);
    EXPECT_EQ(view.rotationAnimation()->duration(), 1000);
    // In Qt a loop count of -1 repeats without end. With 360 degrees in 1000 ms, this is one turn
    // per second.
    EXPECT_EQ(view.rotationAnimation()->loopCount(), -1);
    EXPECT_DOUBLE_EQ(view.rotationAnimation()->endValue().toDouble(), 360);
    // The angle has to be past 30 before the stop, or the last check could not tell a restart from
    // a continued turn.
    ASSERT_TRUE(test::waitFor([&] { return view.rotationAngle() > 30; }));
    const auto* arc = view.sublayer(QStringLiteral("part1LayerName"));

    view.stopAnimating();
    EXPECT_EQ(view.rotationAnimation(), nullptr);
    // Spacing and colour are read when the arcs are first made. Changed later, they have no effect
    // on a restart: the start angle stays 292.5, where a spacing of 90 would give 315.
    view.spacing = 90;
    view.color = QColor(Qt::blue);
    view.startAnimating();
    EXPECT_EQ(view.sublayer(QStringLiteral("part1LayerName")), arc);
    EXPECT_DOUBLE_EQ(arc->startAngle, 292.5);
    EXPECT_EQ(arc->strokeColor, QColor(Qt::red));
    EXPECT_LT(view.rotationAngle(), 30) << "each start turns from the unrotated state";
}

TEST(RefreshControlView, IsIdleUntilItsFirstStart)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    RefreshControlView view(texts);
    // True means that no animation is under way, so a control that was never started counts as
    // finished.
    EXPECT_TRUE(view.isAnimatingFinal());
    view.startAnimating();
    EXPECT_FALSE(view.isAnimatingFinal());
    EXPECT_TRUE(view.activityIndicatorView->isAnimating());
    view.stopAnimating();
    EXPECT_TRUE(view.isAnimatingFinal());
    EXPECT_TRUE(view.messageLabel->isHidden());
}

TEST(ResultView, IsAsHighAsItsTextAndMarginsInTheColourOfItsState)
{
    test::setUpViews();
    ResultView empty(QString(), ResultViewState::info);
    // Without text only the margins remain, 12 above and 12 below.
    EXPECT_EQ(empty.height(), 24);
    EXPECT_EQ(empty.width(), mainScreenSize().width());

    // The last argument moves the text down: 30 + 12 = 42. The height grows with it, and the
    // margin below stays 12.
    ResultView inset(QStringLiteral("Saved"), ResultViewState::success, std::nullopt, 30);
    EXPECT_EQ(inset.titleLabel->y(), 42);
    EXPECT_EQ(inset.titleLabel->x(), 16);
    EXPECT_EQ(inset.height(), 42 + inset.titleLabel->height() + 12);

    // A given height takes the place of the one worked out from the text.
    ResultView fixed(QStringLiteral("Saved"), ResultViewState::success, 80.0);
    EXPECT_EQ(fixed.height(), 80);

    ResultView wrapped(QStringLiteral("word ").repeated(40), ResultViewState::error);
    // The bound is the height of a banner with a single line, so anything above it means at least
    // a second line.
    EXPECT_GT(wrapped.height(), 24 + wrapped.titleLabel->fontMetrics().height()) << "long text wraps";

    for (auto [state, name] :
         {std::pair{ResultViewState::success, "green_1"}, std::pair{ResultViewState::info, "dark_gray_2"},
          std::pair{ResultViewState::error, "red_1"}}) {
        EXPECT_EQ(backgroundColorName(state), name);
        ResultView banner(QStringLiteral("x"), state);
        EXPECT_EQ(banner.layer().backgroundColor, namedQColor(name));
        EXPECT_EQ(banner.titleLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(banner.titleLabel->font().pixelSize(), 13);
    }
}

} // namespace
} // namespace fleet
