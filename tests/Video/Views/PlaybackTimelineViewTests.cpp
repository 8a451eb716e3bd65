// The playback timeline as the mouse and keys drive it: what a click, a drag, the arrows and a
// cancelled handle drag report, the trim strip's saving rule, and a period of no length.
#include "Platform/Localization.hpp"
#include "Video/Views/PlaybackTimelineView.hpp"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

const Localization& timelineTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

struct Reports {
    std::vector<std::string> seen;
    void attach(PlaybackTimelineView& view)
    {
        view.onStart = [this] { seen.push_back("start"); };
        view.onEnd = [this](double value) { seen.push_back("end " + std::to_string(value)); };
    }
};

void moveMouse(QWidget& widget, QPointF to)
{
    QMouseEvent move(QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

// Ten minutes from 10 000 s, recorded from 100 to 200 and from 300 to 600.
PlaybackTimelineView* makeTimeline(QWidget& parent)
{
    auto* view = new PlaybackTimelineView(timelineTexts(), {10'000, 10'600, {{10'100, 10'200}, {10'300, 10'600}}},
                                          ServerZone{}, &parent);
    view->setGeometry(0, 0, 632, PlaybackTimelineView::portraitHeight);
    return view;
}

TEST(PlaybackTimelineViewTest, AClickReportsOnlyTheEndToTheSecondAndADragReportsStartAndEnd)
{
    QWidget window;
    auto* view = makeTimeline(window);
    Reports reports;
    reports.attach(*view);
    const double y = view->stripRect().center().y();
    // 16 + 600 points for 600 s: x 16 + 250.4 is 250.4 s.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(266, int(y)));
    ASSERT_EQ(reports.seen, (std::vector<std::string>{"end " + std::to_string(250.0)}));
    EXPECT_EQ(view->value(), 250);

    reports.seen.clear();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(266, int(y)));
    moveMouse(*view, QPointF(300.5, y));
    // The player's ticks do not move a thumb the user holds.
    view->setValue(10);
    EXPECT_DOUBLE_EQ(view->value(), 284.5);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, int(y)));
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"start", "end " + std::to_string(284.5)}));

    // An arrow reports as a drag does, once the steps pause.
    reports.seen.clear();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(reports.seen, std::vector<std::string>{"start"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.seen.size() == 2; }, 5000));
    EXPECT_EQ(reports.seen.back(), "end " + std::to_string(294.5));
}

TEST(PlaybackTimelineViewTest, TrimHandlesShowTheirLabelOnlyWhileDraggedAndSavingFollowsTheRange)
{
    QWidget window;
    auto* view = makeTimeline(window);
    view->setValue(400);
    EXPECT_FALSE(view->isSavingAvailable());
    view->setTrimMode(true);
    EXPECT_TRUE(view->isSavingAvailable());
    EXPECT_EQ(view->trimRange().duration(), 60);

    // The end handle dragged to the centre: each refused step leaves it where the last went.
    const QPointF handle(view->endHandleCenter(), view->stripRect().center().y());
    QTest::mousePress(view, Qt::LeftButton, {}, handle.toPoint());
    moveMouse(*view, handle - QPointF(100, 0));
    EXPECT_TRUE(view->isHandleLabelShown());
    const double kept = view->trimRange().endOffset();
    EXPECT_LT(kept, 30);
    moveMouse(*view, QPointF(0, handle.y()));
    EXPECT_EQ(view->trimRange().endOffset(), kept);
    // Escape cancels the drag: the label goes too.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isHandleLabelShown());
    EXPECT_FALSE(view->isDragging());

    // In the gap before the second recording, saving is judged against it: out of reach.
    view->setTrimMode(false);
    view->setValue(250);
    view->setTrimMode(true);
    EXPECT_FALSE(view->isSavingAvailable());
    view->setValue(290);
    EXPECT_TRUE(view->isSavingAvailable());
}

TEST(PlaybackTimelineViewTest, APeriodOfNoLengthIsADisabledTimeline)
{
    QWidget window;
    auto* view = new PlaybackTimelineView(timelineTexts(), {10'000, 10'000, {{9'000, 11'000}}}, ServerZone{}, &window);
    view->setGeometry(0, 0, 400, PlaybackTimelineView::landscapeHeight);
    EXPECT_FALSE(view->isEnabled());
    EXPECT_TRUE(view->stretches().empty());
    view->setValue(30);
    EXPECT_EQ(view->value(), 0);
    EXPECT_EQ(view->xOfValue(30), view->stripRect().left());
    // Painting divides by nothing.
    EXPECT_FALSE(view->grab().isNull());
    view->setLandscape(true);
    EXPECT_EQ(view->height(), PlaybackTimelineView::landscapeHeight);
}

} // namespace
} // namespace fleet
