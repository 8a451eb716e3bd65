/*
 * Drives panels, a floating view and a pull-to-close screen with synthetic mouse drags and checks
 * where they come to rest. A typical test puts the widget in a shown host, presses at a grip
 * point, moves by a distance over a time in milliseconds and lets go. Distance over time gives the
 * release speed, which in several cases outweighs the place of release. The stop is chosen at the
 * release but reached by animation, so states are compared at once and positions are polled. Hosts
 * own their widgets as Qt parents, while the tests hold the delegates in shared pointers.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/DraggableView.hpp"
#include "Commons/Views/FloatingPanel.hpp"
#include "Commons/Views/FloatingView.hpp"
#include "Commons/Views/PannableViewController.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/SidePanelSplitter.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace fleet {
namespace {

using PanelState = DraggableViewState;

// A screen that places a DraggableView by its top and hears of its moves.
class PanelOwner final : public DraggableDelegate {
public:
    // Keeps a reference only, so the owner must not be asked for a constraint once the panel is
    // gone.
    explicit PanelOwner(DraggableView& panel) : panel_(panel) {}
    int moves = 0;
    // Built anew around the same panel at each call; this is how the panel learns which top it may
    // move.
    std::optional<TopConstraint> topConstraint() override { return TopConstraint(&panel_); }
    void draggableViewDidMove(Draggable&) override { ++moves; }

private:
    DraggableView& panel_;
};

// A 390 by 844 screen with the panel's three stops at tops 0 (max), 422 (midl) and 844 (min).
// Since the panel is as tall as the screen, min puts it wholly below the lower edge.
struct DraggableFixture {
    QWidget screen;
    // Owned by the screen as its Qt parent, so it is never deleted here.
    DraggableViewLine* panel;
    // The test's own hold on the delegate; resetting it is how a test takes the owner away.
    std::shared_ptr<PanelOwner> owner;

    DraggableFixture()
    {
        test::setUpViews();
        screen.resize(390, 844);
        panel = new DraggableViewLine(&screen);
        panel->topY = 0;
        panel->midY = 422;
        panel->bottomY = 844;
        // The panel keeps the screen's height; only its top moves.
        ScreenLayout::Placement placement;
        placement.height = 844;
        ScreenLayout::of(screen).place(panel, placement);
        owner = std::make_shared<PanelOwner>(*panel);
        panel->delegate = owner;
        screen.show();
        (void)QTest::qWaitForWindowExposed(&screen);
    }

    int top() const { return panel->y(); }
    // Taken from the panel's present position, so it has to be asked for again after the panel has
    // moved.
    QPointF grip() const { return QPointF(panel->mapToGlobal(QPoint(195, 20))); }
    void startAt(PanelState state)
    {
        // Placed without animation, so the next drag starts from a known top. A failed ASSERT
        // leaves just this helper, not the test that called it.
        panel->setState(state, false);
        ASSERT_EQ(panel->state, state);
    }
    bool settlesAt(int y)
    {
        // Polls, because the panel slides to its stop after the state has already changed.
        return test::waitFor([&] { return top() == y; });
    }
};

TEST(DraggableView, ADragMovesThePanelHalfAsFarAsThePointer)
{
    DraggableFixture f;
    f.startAt(PanelState::midl);
    test::MouseDrag drag(*f.panel, f.grip());
    // Half of 100 is 50, so the top goes from 422 to 472.
    drag.moveBy({0, 100}, 2000);
    EXPECT_EQ(f.top(), 472);
    EXPECT_GT(f.owner->moves, 0);
    // Counted from the pointer's present place, not from the press: 472 - 20 = 452. That is still
    // nearer to 422 than to 844.
    drag.moveBy({0, -40}, 2000);
    EXPECT_EQ(f.top(), 452);
    drag.release();
    EXPECT_TRUE(f.settlesAt(422)) << "a slow release between the midpoints goes back to midl";
}

TEST(DraggableView, AFastFlickMovesOneStopOnly)
{
    DraggableFixture f;
    f.startAt(PanelState::max);
    test::MouseDrag down(*f.panel, f.grip());
    // The panel has moved 150 by the release, still nearer to 0 than to 422. The speed takes it on
    // to midl, and one flick passes one stop, however fast it is.
    down.moveBy({0, 300}, 100); // 3,000 points per second
    down.release();
    EXPECT_EQ(f.panel->state, PanelState::midl);
    EXPECT_TRUE(f.settlesAt(422)) << "never straight to min";

    f.startAt(PanelState::min);
    // A new drag with a new grip, as the panel now starts at 844. It rises by 150 to 694, nearer
    // to min than to midl, and again the speed decides.
    test::MouseDrag again(*f.panel, f.grip());
    again.moveBy({0, -300}, 100);
    again.release();
    EXPECT_EQ(f.panel->state, PanelState::midl);
    EXPECT_TRUE(f.settlesAt(422));
}

TEST(DraggableView, ASlowReleaseGoesToTheStopWhoseHalfItIsIn)
{
    struct Case {
        qreal pointer; // the panel moves half of it
        PanelState expected;
        int top;
    };
    // The border between max and midl is 211, half of 422. A pointer move of 410 brings the top to
    // 205 and it returns to 0; 430 brings it to 215 and it goes on to 422. Both take 3 seconds, so
    // speed plays no part.
    for (const Case& c : {Case{410, PanelState::max, 0}, Case{430, PanelState::midl, 422}}) {
        DraggableFixture f;
        f.startAt(PanelState::max);
        test::MouseDrag drag(*f.panel, f.grip());
        drag.moveBy({0, c.pointer}, 3000, 30);
        drag.release();
        EXPECT_EQ(f.panel->state, c.expected) << c.pointer;
        EXPECT_TRUE(f.settlesAt(c.top)) << c.pointer;
    }
}

TEST(DraggableView, ABlockedStopKeepsThePanelWhereItIs)
{
    DraggableFixture f;
    // The flick goes up from midl, where max is the one stop left, so blocking max leaves it
    // nowhere to go but back.
    f.panel->blockedViewStates = {PanelState::max};
    f.startAt(PanelState::midl);
    test::MouseDrag up(*f.panel, f.grip());
    up.moveBy({0, -200}, 100);
    up.release();
    EXPECT_EQ(f.panel->state, PanelState::midl);
    EXPECT_TRUE(f.settlesAt(422));

    const QString file = test::screenshotPath(QStringLiteral("draggable-panel"));
    EXPECT_TRUE(saveScreenshot(f.screen, file));
}

TEST(DraggableView, WithoutAnOwnerNothingMoves)
{
    DraggableFixture f;
    f.startAt(PanelState::midl);
    // Drops the owner while the panel lives on. With no delegate to give a top constraint,
    // setState has nothing to move and the top stays at 422.
    f.owner.reset();
    f.panel->setState(PanelState::max, false);
    EXPECT_EQ(f.top(), 422);
}

// A 100 by 60 view in a 400 by 800 superview, so the far corner positions are x = 300 and y = 740.
struct FloatingFixture {
    QWidget superview;
    FloatingView* view = new FloatingView;

    FloatingFixture()
    {
        test::setUpViews();
        superview.resize(400, 800);
        view->resize(100, 60);
        // The view has its size before it gets a parent, and its parent before the superview is
        // shown, so it appears together with it. From here on the superview owns it.
        view->setParent(&superview);
        superview.show();
        (void)QTest::qWaitForWindowExposed(&superview);
    }
    QPointF global(QPointF local) const { return QPointF(superview.mapToGlobal(local.toPoint())); }
};

TEST(FloatingView, RestsTopRightAndSpringsToTheCornerItIsLetGoNearest)
{
    FloatingFixture f;
    EXPECT_EQ(f.view->pos(), QPoint(300, 0));
    EXPECT_TRUE(f.view->isConstraintActive(FloatingView::Edge::top));
    EXPECT_TRUE(f.view->isConstraintActive(FloatingView::Edge::right));

    // Pressed at the view's centre, (350, 30), so the centre and the pointer coincide during the
    // drag.
    test::MouseDrag drag(*f.view, f.global({350, 30}));
    drag.moveTo(f.global({200, 400}), 300);
    // The view lies at (150, 370). QRect counts its last pixel as inside, so its centre is (150 +
    // 249) / 2 = 199 after rounding down, while QRectF gives the exact 200.
    EXPECT_EQ(f.view->geometry().center(), QPoint(199, 399)) << "the centre follows the finger";
    EXPECT_EQ(QRectF(f.view->geometry()).center(), QPointF(200, 400));
    drag.release();
    EXPECT_EQ(f.view->position, FloatingViewPosition::bottomRight) << "the exact middle goes right and down";
    EXPECT_FALSE(f.view->isConstraintActive(FloatingView::Edge::top)) << "no constraint while it springs";
    // The corner's constraints become active when the spring has ended, which makes them the sign
    // to wait for.
    ASSERT_TRUE(test::waitFor([&] { return f.view->isConstraintActive(FloatingView::Edge::bottom); }));
    EXPECT_EQ(f.view->pos(), QPoint(300, 740));
    EXPECT_TRUE(f.view->isConstraintActive(FloatingView::Edge::right));

    // Right and bottom stay pinned: 500 - 100 = 400 and 900 - 60 = 840.
    f.superview.resize(500, 900); // the corner's constraints hold it there
    QApplication::processEvents();
    EXPECT_EQ(f.view->pos(), QPoint(400, 840));
}

TEST(FloatingView, AnAxisStopsFollowingAtTheEdgeWhileTheOtherFollows)
{
    FloatingFixture f;
    test::MouseDrag drag(*f.view, f.global({350, 30}));
    drag.moveTo(f.global({100, 300}), 200);
    EXPECT_EQ(QRectF(f.view->geometry()).center(), QPointF(100, 300));
    drag.moveTo(f.global({30, 350}), 200);
    // The view is 100 wide, so a centre left of 50 would push it over the edge. A step that would
    // do so is left out rather than cut to 50, and the centre stays at 51 while y goes on to 350.
    EXPECT_EQ(QRectF(f.view->geometry()).center(), QPointF(51, 350)) << "x stopped at its last step inside";
    drag.release();
    ASSERT_TRUE(test::waitFor([&] { return f.view->isConstraintActive(FloatingView::Edge::left); }));
    // The centre (51, 350) lies left of 200 and above 400, hence top left.
    EXPECT_EQ(f.view->position, FloatingViewPosition::topLeft);
    EXPECT_EQ(f.view->pos(), QPoint(0, 0));
}

// Adds nothing, so the tests see the base class's own behaviour.
class PulledScreen final : public PannableViewController {};

TEST(PannableViewController, OnlyTheReleaseSpeedDecidesWhetherItCloses)
{
    test::TestWindow host;
    auto screen = std::make_shared<PulledScreen>();
    host.present(screen, false);
    QWidget* view = screen->view();
    const auto grip = [view] { return QPointF(view->mapToGlobal(QPoint(195, 100))); };

    test::MouseDrag slow(*view, grip());
    // 175 points per second: the distance is large, but the speed is too low to close the screen.
    slow.moveBy({0, 700}, 4000, 40);
    EXPECT_EQ(view->y(), 700);
    slow.release();
    ASSERT_TRUE(test::waitFor([&] { return view->y() == 0; })) << "a long gentle drag springs back";
    EXPECT_EQ(host.root->presentedViewController(), screen);

    test::MouseDrag up(*view, grip());
    up.moveBy({0, -200}, 100);
    EXPECT_EQ(view->y(), 0) << "never above its resting place";
    up.release();
    // That something does not happen cannot be polled for, so the test gives a wrong closing 250
    // ms to show itself.
    test::spin(250);
    EXPECT_EQ(host.root->presentedViewController(), screen);

    test::MouseDrag cancelled(*view, grip());
    cancelled.moveBy({0, 200}, 1000);
    EXPECT_EQ(view->y(), 200);
    // Ends the gesture while the button is still down. The later release belongs to no drag and
    // must not close the screen, or the flick below would have nothing to act on.
    screen->panGestureRecognizer->cancel();
    ASSERT_TRUE(test::waitFor([&] { return view->y() == 0; })) << "a cancelled drag springs back";
    cancelled.release();

    test::MouseDrag flick(*view, grip());
    flick.moveBy({0, 40}, 20, 2); // 2,000 points per second, hardly moved
    flick.release();
    // Kept for last, since the screen is no longer presented afterwards.
    EXPECT_TRUE(test::waitFor([&] { return !host.root->presentedViewController(); }));
}

TEST(PannableViewController, EscapeCancelsTheDragAndTheScreenSpringsBack)
{
    test::TestWindow host;
    auto screen = std::make_shared<PulledScreen>();
    host.present(screen, false);
    QWidget* view = screen->view();
    test::MouseDrag drag(*view, QPointF(view->mapToGlobal(QPoint(195, 100))));
    drag.moveBy({0, 150}, 1000);
    // Makes sure that Escape meets a running drag; without one the key would test something else.
    ASSERT_TRUE(screen->panGestureRecognizer->isPanning());
    QTest::keyClick(&host.window, Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return view->y() == 0; }));
    EXPECT_FALSE(screen->panGestureRecognizer->isPanning());
    // The key is used up by the drag and does not also close the screen.
    EXPECT_EQ(host.root->presentedViewController(), screen);
}

TEST(FloatingPanel, RestsAtTheLayoutsStopsAndSettlesAtAnOfferedOne)
{
    test::setUpViews();
    QWidget host;
    host.resize(390, 844);
    // Declared after its parent, so it is destroyed first and leaves the host's children; in the
    // other order the host would delete an object on the stack. The stops are 94 from the top for
    // full, and heights of 300 for half and 63 for tip, so half lies at 844 - 300 = 544.
    FloatingPanel panel(&host, MyPanelLayout(FloatingPanelState::full, FloatingPanelPosition::bottom, 94, 300, 63));
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    EXPECT_EQ(panel.geometry(), QRect(0, 94, 390, 750));
    const auto grip = [&panel] { return QPointF(panel.mapToGlobal(QPoint(195, 10))); };

    test::MouseDrag slow(panel, grip());
    // 94 + 400 = 494, which is 50 from half and 400 from full, at a slow 133 points per second.
    slow.moveBy({0, 400}, 3000, 30);
    EXPECT_EQ(panel.y(), 494) << "the panel follows the pointer";
    slow.release();
    EXPECT_EQ(panel.state(), FloatingPanelState::half);
    ASSERT_TRUE(test::waitFor([&] { return panel.y() == 544; }));

    test::MouseDrag flick(panel, grip());
    // 1,200 points per second. The panel is at 484, still close to half, so it is the speed that
    // sends it to full.
    flick.moveBy({0, -60}, 50);
    flick.release();
    EXPECT_EQ(panel.state(), FloatingPanelState::full);
    ASSERT_TRUE(test::waitFor([&] { return panel.y() == 94; }));

    // Leaves half as the single stop. The panel takes its place at once, without a wait.
    panel.setPanelLayout(
        MyPanelLayout(FloatingPanelState::half, FloatingPanelPosition::bottom, std::nullopt, 300, std::nullopt));
    EXPECT_EQ(panel.state(), FloatingPanelState::half) << "full is no longer offered";
    EXPECT_EQ(panel.y(), 544);
    test::MouseDrag down(panel, grip());
    down.moveBy({0, 60}, 50);
    down.release();
    EXPECT_EQ(panel.state(), FloatingPanelState::half) << "no tip to go to";
    ASSERT_TRUE(test::waitFor([&] { return panel.y() == 544; }));
}

// At a desktop's width the same panel is a side panel at the right edge: its stops are its
// heights, the keys step them, and the splitter's width is kept.
TEST(FloatingPanel, AtDesktopWidthItIsASidePanelWhoseStopsAreHeightsAndWhoseWidthIsKept)
{
    test::setUpViews();
    test::TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    const MyPanelLayout layout(FloatingPanelState::full, FloatingPanelPosition::bottom, 94, 300, 63);
    QWidget host;
    host.resize(1000, 700);
    // On the heap, because the test deletes it further down while the host lives on.
    auto* panel = new FloatingPanel(&host, layout);
    panel->rememberWidth(&defaults, "testPanelWidth");
    auto* field = new QLineEdit(panel->contentView());
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    ASSERT_TRUE(panel->isSidePanel());
    EXPECT_EQ(panel->geometry(), QRect(600, 0, 400, 700)) << "the whole height at full";
    EXPECT_FALSE(panel->grabberHandle()->isVisible());
    EXPECT_EQ(panel->sideInset(), 400);

    // The keys are sent to a field inside the panel, to show that the panel gets them while its
    // content has the focus.
    field->setFocus();
    const struct {
        FloatingPanelState state;
        // The second tip is a step past the lowest stop, where the panel stays.
        int height;
    } steps[] = {{FloatingPanelState::half, 300}, {FloatingPanelState::tip, 63}, {FloatingPanelState::tip, 63}};
    for (const auto& step : steps) {
        QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(panel->state(), step.state);
        ASSERT_TRUE(test::waitFor([&] { return panel->height() == step.height; })) << panel->height();
    }
    // Two steps up, from tip over half to full, with no wait for the first to arrive.
    QTest::keyClick(field, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(field, Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(test::waitFor([&] { return panel->height() == 700; }));

    // The splitter: a drag to the left widens it, a key narrows it, never below its least
    // width nor so wide the host's part goes; the last width is kept.
    SidePanelSplitter& splitter = *panel->splitter();
    // Held in global coordinates, because the splitter moves along with the panel's edge. Each
    // event maps the point back to where the splitter then is; a local point kept from the press
    // would be off after the move.
    const QPoint from = splitter.mapToGlobal(splitter.rect().center());
    QTest::mousePress(&splitter, Qt::LeftButton, {}, splitter.mapFromGlobal(from));
    QTest::mouseMove(&splitter, splitter.mapFromGlobal(from - QPoint(100, 0)));
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, splitter.mapFromGlobal(from - QPoint(100, 0)));
    EXPECT_EQ(panel->geometry(), QRect(500, 0, 500, 700));
    splitter.setFocus();
    // More presses than are needed, so that the width runs into its limit; the same goes for the
    // 40 to the left.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&splitter, Qt::Key_Right);
    EXPECT_EQ(panel->width(), FloatingPanel::sideMinimumWidth);
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(&splitter, Qt::Key_Left);
    EXPECT_EQ(panel->width(), 1000 - FloatingPanel::hostMinimumWidth);
    EXPECT_EQ(defaults.integer("testPanelWidth"), 1000 - FloatingPanel::hostMinimumWidth);
    EXPECT_TRUE(saveScreenshot(host, test::screenshotPath(QStringLiteral("floating-side-panel"))));

    // A new panel of the same key opens at the kept width; a phone's width brings the sheet.
    delete panel;
    FloatingPanel again(&host, layout);
    again.rememberWidth(&defaults, "testPanelWidth");
    // The kept width is in force as soon as rememberWidth returns.
    EXPECT_EQ(again.width(), 1000 - FloatingPanel::hostMinimumWidth);
    host.resize(390, 844);
    ASSERT_TRUE(test::waitFor([&] { return !again.isSidePanel(); }));
    EXPECT_EQ(again.geometry(), QRect(0, 94, 390, 750));
}

} // namespace
} // namespace fleet
