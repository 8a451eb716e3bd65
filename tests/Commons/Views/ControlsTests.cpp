/*
 * Checks small controls, image helpers and gestures by what they paint and report. Most tests
 * change a widget's state or send it input, then compare colours, geometry or pixels with expected
 * values; small delegates and lambdas collect the callbacks in their order. The shadow test
 * instead builds the same window twice, once with each kind of shadow, and requires equal pictures
 * after the same change. Tests that depend on layout or on the screen first show the widget and
 * let its events run.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/TagModel.hpp"
#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/Gestures.hpp"
#include "Commons/Views/GradientView.hpp"
#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>

namespace fleet {
namespace {

// Keeps each reported index in order, so a test can tell a repeated report from none.
class SegmentsDelegate final : public CustomSegmentedControlDelegate {
public:
    std::vector<int> taps;
    void customSegmentedControl(CustomSegmentedControl&, int index) override { taps.push_back(index); }
};

// Counts the buttons that have the selection colour. With a result of 1 the old segment must have
// been cleared as well as the new one filled.
int filledSegments(const CustomSegmentedControl& control)
{
    int filled = 0;
    for (const SegmentButton* button : control.buttons())
        filled += button->layer.backgroundColor == baseColor(control);
    return filled;
}

TEST(CustomSegmentedControl, ATapSelectsAndReportsWhileCodeSelectsSilently)
{
    test::setUpViews();
    CustomSegmentedControl control;
    auto delegate = std::make_shared<SegmentsDelegate>();
    control.delegate = delegate;
    control.setButtonTitles({QStringLiteral("Units"), QStringLiteral("Groups")});
    control.resize(358, 32);
    control.show();
    QApplication::processEvents();
    ASSERT_EQ(control.buttons().size(), 2u);
    SegmentButton* first = control.buttons()[0];
    SegmentButton* second = control.buttons()[1];
    EXPECT_EQ(first->width(), second->width());
    // The gap runs from the right edge of the first button to the left edge of the second.
    EXPECT_EQ(second->x() - (first->x() + first->width()), 8);
    EXPECT_EQ(control.selectedIndex(), 0);
    EXPECT_EQ(first->titleColor, QColor(Qt::white));
    EXPECT_EQ(second->titleColor, namedQColor("dark_gray_2"));
    EXPECT_EQ(second->layer.borderColor, namedQColor("light_gray_4"));
    // Half of the control's height of 32, which makes the ends round.
    EXPECT_EQ(second->layer.cornerRadius, 16);

    QTest::mouseClick(second, Qt::LeftButton);
    // Only the click is in the list: setting the titles and selecting the first segment at the
    // start reported nothing.
    EXPECT_EQ(delegate->taps, (std::vector<int>{1}));
    EXPECT_EQ(control.selectedIndex(), 1);
    EXPECT_EQ(filledSegments(control), 1);
    EXPECT_EQ(second->layer.backgroundColor, baseColor(control));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(delegate->taps, (std::vector<int>{1, 1})) << "a repeated tap reports again";

    // Selecting from code moves the fill back to the first segment but leaves the two recorded
    // taps as they were.
    control.selectSegment(0);
    EXPECT_EQ(delegate->taps.size(), 2u);
    EXPECT_EQ(filledSegments(control), 1);
    EXPECT_EQ(first->layer.backgroundColor, baseColor(control));

    control.resize(300, 32); // a new size keeps the selection
    QApplication::processEvents();
    EXPECT_EQ(control.selectedIndex(), 0);
    EXPECT_EQ(first->layer.backgroundColor, baseColor(control));
}

TEST(SmallControls, APaddingLabelGrowsByItsInsets)
{
    test::setUpViews();
    QLabel plain(QStringLiteral("42 units"));
    PaddingLabel padded;
    padded.setText(plain.text());
    padded.setInsets(2, 4, 2, 4);
    // The insets add 4 + 4 to the width and 2 + 2 to the height of the same text without padding.
    EXPECT_EQ(padded.sizeHint(), plain.sizeHint() + QSize(8, 4));
    EXPECT_EQ(padded.sizeHint().width(), plain.sizeHint().width() + 8);
}

TEST(SmallControls, TheButtonAndTheSwitchPaintThemselvesFromTheirState)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    CustomButton button;
    EXPECT_FALSE(button.backgroundColor()) << "no background until a state is assigned";
    button.setEnabled(false);
    // The colour may be read with * only now, because it is empty until the first state is
    // assigned.
    EXPECT_EQ(*button.backgroundColor(), namedQColor("light_gray_2"));
    EXPECT_EQ(button.titleColor(), namedQColor("light_gray_4"));
    button.setEnabled(true);
    EXPECT_EQ(*button.backgroundColor(), baseColor(button));
    EXPECT_EQ(button.titleColor(), QColor(Qt::white));
    // The button is still enabled here, and the pressed colour takes the place of the base colour.
    button.setHighlighted(true);
    EXPECT_EQ(*button.backgroundColor(), namedQColor("pressed_primary"));

    CustomSwitch toggle(texts);
    EXPECT_EQ(toggle.onTintColor(), baseColor(toggle));
    toggle.setOn(false);
    EXPECT_EQ(toggle.onTintColor(), namedQColor("light_gray_3"));
    // Switched on again so that the click below has a known state to flip.
    toggle.setOn(true);
    EXPECT_EQ(toggle.onTintColor(), baseColor(toggle));
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isOn()) << "a click flips it";
}

// The shadow of a widget that fills itself opaque is kept between paints; the widget's own
// picture is not. Over a varied background, what the screen shows, a fresh rendering and one at
// twice the density match Qt's shadow after each change: among them the widget's children
// changed while it was hidden, and the widget moved with its parent, which the widget itself is
// not told of (a kept picture of it drew the map's search field where the header had been).
TEST(SmallControls, AKeptShadowShowsWhatQtsShadowShows)
{
    test::setUpViews();
    // One window with a header that casts a shadow over its surroundings. Two of them, alike but
    // for the kind of shadow, are compared in each case.
    struct Screen {
        QWidget root;
        QWidget* page = new QWidget(&root); // the header's parent, over the root
        QWidget* header = new QWidget(page);
        QLabel* title = new QLabel(QStringLiteral("Map"), header);
        QLabel* under = new QLabel(QStringLiteral("12 units"), page); // as the map under the header
        // kept chooses between addShadow() and Qt's own effect; opaque decides whether the header
        // fills its background. All else is the same in both windows, so a difference in the
        // pictures comes from the shadow.
        Screen(bool kept, bool opaque)
        {
            root.setGeometry(40, 40, 300, 200);
            root.setAutoFillBackground(true);
            page->setGeometry(20, 10, 260, 170);
            page->setAutoFillBackground(true);
            // With a gradient, a piece of background drawn at the wrong place has the wrong
            // colour. On a plain background it would go unnoticed.
            QLinearGradient varied(0, 0, 260, 170);
            varied.setColorAt(0, Qt::red);
            varied.setColorAt(1, Qt::cyan);
            QPalette colours = page->palette();
            colours.setBrush(QPalette::Window, varied);
            page->setPalette(colours);
            header->setGeometry(0, 10, 260, 40);
            header->setAutoFillBackground(opaque);
            colours = header->palette();
            colours.setColor(QPalette::Window, QColor(40, 120, 230));
            header->setPalette(colours);
            title->setGeometry(10, 10, 200, 20);
            // The header ends at 10 + 40 = 50, so this label, starting at 54, lies close enough
            // for the shadow to fall on it.
            under->setGeometry(10, 54, 200, 16);
            // The label was created after the header and would lie above it. Raised, the header
            // casts its shadow over the label.
            header->raise();
            const QColor color(90, 90, 90);
            if (kept) {
                addShadow(*header, color, QPointF(0, 3), 0.8, 9);
            } else {
                auto* effect = new QGraphicsDropShadowEffect(header);
                QColor shadow = color;
                // Qt's effect has no separate opacity, so the 0.8 goes into the colour's alpha.
                shadow.setAlphaF(0.8);
                effect->setColor(shadow);
                effect->setOffset(0, 3);
                // Twice the 9 given to addShadow(): the two take the blur in different measures,
                // and the pictures agree only with this factor.
                effect->setBlurRadius(18);
                header->setGraphicsEffect(effect);
            }
        }
        // What the window shows once its pending paints are done.
        QImage shown()
        {
            // Repainting the whole window would also redraw stale parts and hide the very errors
            // this test looks for.
            root.repaint(QRect(0, 0, 1, 1)); // paints what is pending now, not all of it
            return root.screen()->grabWindow(root.winId()).toImage();
        }
        // Draws the window afresh into an image, apart from what is on the screen.
        QImage rendered(qreal scale)
        {
            // The image has more pixels but the same logical size: at scale 2 it is 600 × 400
            // pixels for a window of 300 × 200. The ratio set below lets the painter go on using
            // the window's coordinates.
            QImage image(root.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            // A new QImage holds undefined pixels. Filled first, two images differ only where the
            // drawing differs.
            image.fill(Qt::black);
            QPainter painter(&image);
            root.render(&painter);
            return image;
        }
    };
    struct Case {
        const char* name;
        bool opaque;
        std::function<void(Screen&)> change; // none: as first shown
    };
    // Each case starts from new windows, so no change builds on another. In the case that moves
    // the parent, the page goes from x = 20 to 8 while the header's position inside it stays (0,
    // 10).
    const Case cases[] = {
        {"as shown", true, nullptr},
        {"resized", true, [](Screen& s) { s.header->resize(220, 60); }},
        {"retitled", true, [](Screen& s) { s.title->setText(QStringLiteral("Units")); }},
        {"its child laid out", true, [](Screen& s) { s.title->setGeometry(60, 4, 150, 30); }},
        {"its child changed while hidden", true,
         [](Screen& s) {
             // The page is hidden, not the header itself, so the header's child changes while
             // nothing of it is painted.
             s.page->hide();
             s.title->setText(QStringLiteral("Units"));
             s.title->setGeometry(60, 4, 150, 30);
             s.page->show();
         }},
        {"repainted under its shadow", true, [](Screen& s) { s.under->setText(QStringLiteral("13 units")); }},
        {"moved with its parent", true, [](Screen& s) { s.page->move(s.page->pos() - QPoint(12, 0)); }},
        {"see-through", false, nullptr},
    };
    for (const Case& c : cases) {
        Screen kept(true, c.opaque), qts(false, c.opaque);
        kept.root.show();
        qts.root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept.root) && QTest::qWaitForWindowExposed(&qts.root));
        // This also paints the window once before the change, so that there is a kept shadow which
        // the change could make stale.
        const QImage before = kept.shown();
        if (c.change) {
            c.change(kept);
            c.change(qts);
        }
        const QImage after = kept.shown();
        EXPECT_TRUE(after == qts.shown()) << c.name << ": on the screen";
        if (c.change) {
            // Guards against an empty success: if the change showed nothing, the comparison above
            // would prove nothing about it.
            EXPECT_FALSE(after == before) << c.name << ": the change shows nothing";
        }
        for (const qreal scale : {1.0, 2.0})
            EXPECT_TRUE(kept.rendered(scale) == qts.rendered(scale)) << c.name << ": rendered at " << scale;
        // A rendering at another density must not leave its shadow behind for the screen to use.
        EXPECT_TRUE(kept.shown() == qts.shown()) << c.name << ": on the screen after the renderings";
    }
}

TEST(SmallControls, AGradientViewFadesFromBlackAtTheTopToClear)
{
    test::setUpViews();
    GradientView view;
    view.resize(10, 100);
    const QImage image = snapshotImage(view, 1);
    // Rows near the two ends are read with some tolerance, as a gradient need not reach its exact
    // end values inside the picture.
    EXPECT_GT(image.pixelColor(5, 1).alpha(), 240);
    EXPECT_LT(image.pixelColor(5, image.height() - 1).alpha(), 15);
    // black() is the black part of the colour in CMYK; 255 means pure black whatever the alpha is.
    EXPECT_EQ(image.pixelColor(5, 1).black(), 255);
    // The first fields are equal here, so the second must count in the comparison.
    EXPECT_NE((TagModel{"Door", "door"}), (TagModel{"Door", "door_open"}));
}

TEST(CompactItemCell, TheMarkShowsSelectionAndWhetherTheRowCanBeChosen)
{
    test::setUpViews();
    CompactItemCell cell(QStringLiteral("item"));
    cell.resize(390, 56);
    cell.show();
    cell.titleLabel->setText(QStringLiteral("Truck 7"));
    // The mark keeps 17 from the right edge, which puts it at x = 351, and is centred in height:
    // (56 - 22) / 2 = 17.
    EXPECT_EQ(cell.selectionMark->geometry(), QRect(390 - 17 - 22, 17, 22, 22));
    EXPECT_EQ(cell.contentStackView->x(), 12);
    EXPECT_EQ(cell.iconImageContentView->size(), QSize(36, 36));
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge. It
    // lies at 351 - 8 = 343.
    EXPECT_EQ(cell.overlay->geometry().right() + 1, cell.selectionMark->x() - 8);

    // The expected mark is drawn here by the same loader, and the images are compared by their
    // pixels.
    const QImage tick = IconFontLoader().image(IconFontCode::check, Qt::white, std::nullopt, std::nullopt, 12);
    cell.setSelected(true);
    EXPECT_EQ(cell.selectionMark->layer().backgroundColor, baseColor(cell));
    EXPECT_EQ(cell.selectionMark->layer().borderWidth, 0);
    EXPECT_EQ(cell.selectionMark->image(), tick);

    // isEnabled is a plain field: writing it repaints nothing. Whoever changes it has to call
    // updateSelection() afterwards.
    cell.isEnabled = false;
    EXPECT_EQ(cell.selectionMark->image(), tick) << "the mark waits for updateSelection()";
    cell.updateSelection();
    // A selected row that cannot be chosen has a mark of its own, neither the tick nor an empty
    // image.
    EXPECT_NE(cell.selectionMark->image(), tick);
    EXPECT_FALSE(cell.selectionMark->image().isNull());

    // setSelected() redraws the mark by itself and takes the current isEnabled into account, hence
    // the lighter border of a disabled row.
    cell.setSelected(false);
    EXPECT_EQ(cell.selectionMark->layer().borderColor, namedQColor("light_gray_3"));
    EXPECT_EQ(cell.selectionMark->layer().borderWidth, 1);
    EXPECT_TRUE(cell.selectionMark->image().isNull());
    cell.isEnabled = true;
    cell.updateSelection();
    EXPECT_EQ(cell.selectionMark->layer().borderColor, namedQColor("dark_gray_1"));

    cell.setContentLeadingOffset(0);
    EXPECT_EQ(cell.contentStackView->x(), 0);
}

TEST(ImageDrawing, PlacesTintsAndDrawsDiscs)
{
    test::setUpViews();
    // Sizes below are in points but pixelColor() takes pixels, so positions are multiplied by the
    // scale. At a scale of 2, point 20 is pixel 40.
    const qreal scale = screenScale();
    QImage base = circle(Qt::white, 20);
    EXPECT_EQ(base.deviceIndependentSize(), QSizeF(40, 40));
    const QImage dot = circle(Qt::red, 5);
    const QImage placed = overlayCentered(base, dot, QPointF(20, 20));
    // The 10 × 10 dot centred on (20, 20) covers (15, 15) to (25, 25).
    EXPECT_EQ(placed.pixelColor(qRound(20 * scale), qRound(20 * scale)), QColor(Qt::red));
    // Point 13 is 7 from the centre: outside the dot's radius of 5, inside the white disc's radius
    // of 20.
    EXPECT_EQ(placed.pixelColor(qRound(13 * scale), qRound(20 * scale)), QColor(Qt::white));
    // Without a radius there is nothing to draw, and callers get a null image.
    EXPECT_TRUE(circle(Qt::red, 0).isNull());

    const QImage ring = circle(Qt::black, std::nullopt, 10, 2);
    EXPECT_EQ(ring.deviceIndependentSize(), QSizeF(20, 20));
    EXPECT_EQ(ring.pixelColor(qRound(10 * scale), qRound(10 * scale)).alpha(), 0) << "no fill: the inside stays clear";
    // The sample lies 8 points above the centre of a ring with radius 10.
    EXPECT_GT(ring.pixelColor(qRound(10 * scale), qRound(2 * scale)).alpha(), 100) << "the stroke is centred 2 in";

    const QImage green = tinted(dot, Qt::green);
    EXPECT_EQ(green.pixelColor(qRound(5 * scale), qRound(5 * scale)), QColor(Qt::green));
    // Tinting replaces the colour and keeps the alpha, so the corner outside the disc stays clear.
    EXPECT_EQ(green.pixelColor(0, 0).alpha(), 0);
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// Sends each gesture its different forms of input and counts the callbacks: a held press and a
// right click for the long press, a drag and an arrow key for the swipe.
TEST(Gestures, LongPressAndSwipeHaveTheirMouseAndKeyboardForms)
{
    test::setUpViews();
    QWidget widget;
    widget.resize(200, 100);
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.show();
    int longPresses = 0;
    std::vector<int> swipes;
    new LongPressGesture(widget, [&] { ++longPresses; });
    new SwipeGesture(widget, [&](int direction) { swipes.push_back(direction); });

    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(100, 50));
    // Waits 150 ms beyond the minimum so that the timing of the event loop does not decide the
    // result.
    test::spin(LongPressGesture::minimumPressDurationMs + 150);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(longPresses, 1);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(100, 50)); // a tap is no long press
    // The wait comes after the release: a press that was still being timed would be reported now
    // and raise the count.
    test::spin(LongPressGesture::minimumPressDurationMs + 100);
    EXPECT_EQ(longPresses, 1);
    // A context menu event counts as a long press at once, without any holding.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), widget.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&widget, &rightClick);
    EXPECT_EQ(longPresses, 2);

    // From x = 150 to 60 is 90 to the left, reported as -1 in spite of the 5 points downwards.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(150, 50));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(60, 55));
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(120, 50)); // too short
    QTest::keyClick(&widget, Qt::Key_Right);
    // Two entries for three inputs: the drag of 20 points left none.
    EXPECT_EQ(swipes, (std::vector<int>{-1, 1}));
}

TEST(Gestures, APanBeginsAfterTheDragDistanceAndATapStaysATap)
{
    test::setUpViews();
    QWidget window;
    window.resize(300, 300);
    auto* area = new QWidget(&window);
    // The button is a child of the area with the pan gesture, so a press on it concerns both and
    // the gesture must not take clicks away.
    area->setGeometry(0, 0, 300, 300);
    auto* button = new QPushButton(QStringLiteral("Tap"), area);
    button->setGeometry(10, 10, 80, 30);
    int taps = 0;
    QObject::connect(button, &QPushButton::clicked, [&taps] { ++taps; });
    std::vector<PanGesture::State> states;
    QPointF translation;
    auto* pan = new PanGesture(*area, [&](const PanGesture::Pan& event) {
        states.push_back(event.state);
        translation = event.translation;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Through the window, as the platform delivers them.
    QWindow* handle = window.windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(handle, QPoint(152, 151)); // within the drag distance: no pan yet
    EXPECT_TRUE(states.empty());
    QTest::mouseMove(handle, QPoint(150, 200));
    QTest::mouseMove(handle, QPoint(150, 250));
    EXPECT_TRUE(pan->isPanning());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(150, 250));
    // More than one change may come between the beginning and the end, so only a minimum is asked
    // for. It also makes front() and back() valid.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), PanGesture::State::began);
    EXPECT_EQ(states.back(), PanGesture::State::ended);
    // Measured from the press at y = 150 to 250. The movement made before the pan began is
    // included.
    EXPECT_EQ(translation, QPointF(0, 100));

    states.clear();
    // The point (40, 20) lies on the button, which covers x from 10 to 90 and y from 10 to 40.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(states.empty()) << "a click is no pan";
}

} // namespace
} // namespace fleet
