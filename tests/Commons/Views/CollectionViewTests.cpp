/*
 * Drives a carousel by mouse drags and arrow keys and checks which item ends up centred and how
 * the items beside it are drawn. A fixture builds the layout and a view of five cards and waits
 * until the window is exposed. The tests then act on the view and wait for its content offset to
 * reach an exact resting value, since it gets there only after the input has ended.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/CollectionView.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <gtest/gtest.h>

#include <QLabel>

namespace fleet {
namespace {

// The history cards: 200 × 111 items in a carousel 280 points wide.
struct CarouselFixture {
    std::shared_ptr<CarouselFlowLayout> layout = std::make_shared<CarouselFlowLayout>();
    CollectionView view{layout};

    CarouselFixture()
    {
        test::setUpViews();
        layout->scrollDirection = ScrollDirection::horizontal;
        layout->minimumInteritemSpacing = 0;
        layout->minimumLineSpacing = 0;
        layout->itemSize = {200, 111};
        layout->sideItemScale = 0.8;
        layout->sideItemAlpha = 0.5;
        view.resize(280, 131);
        view.setItems(5, [](int index) {
            auto* card = new View;
            card->setBackgroundColor(namedQColor("light_blue_1"));
            card->setBorder(namedQColor("light_gray_4"), 1, 8);
            auto* label = new QLabel(QStringLiteral("Trip %1").arg(index + 1), card);
            label->move(12, 10);
            return card;
        });
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }

    // Turns a point of the view into the screen position that the drags start from.
    QPointF at(QPoint point) const { return QPointF(view.mapToGlobal(point)); }
    bool restsAt(double offset)
    {
        // The comparison is exact, so an offset that merely comes near the value does not pass.
        return test::waitFor([&] { return view.contentOffset().x == offset; });
    }
};

TEST(CollectionView, TheCentredCardIsWholeAndItsNeighboursAreSmallerAndFainter)
{
    CarouselFixture f;
    EXPECT_EQ(f.view.decelerationRate(), DecelerationRate::fast);
    QWidget* centred = f.view.itemView(0);
    QWidget* neighbour = f.view.itemView(1);
    // Centred means (280 - 200) / 2 = 40 from the left and (131 - 111) / 2 = 10 from the top. The
    // neighbour is scaled by 0.8: 200 becomes 160, and 88.8 is rounded to 89.
    EXPECT_EQ(centred->geometry(), QRect(40, 10, 200, 111));
    EXPECT_EQ(neighbour->size(), QSize(160, 89));
    EXPECT_EQ(alpha(*neighbour), 0.5);
    EXPECT_TRUE(f.view.itemView(2)->isHidden()) << "out of sight";
    const QString file = test::screenshotPath(QStringLiteral("carousel"));
    EXPECT_TRUE(saveScreenshot(f.view, file));
}

TEST(CollectionView, ADragComesToRestWithACardCentred)
{
    CarouselFixture f; // one step is 200 - 12 = 188 points
    test::MouseDrag slow(f.view, f.at({200, 60}));
    slow.moveBy({-120, 0}, 2000);
    // While the button is held the offset follows the pointer one to one. On release 120 is nearer
    // to 188 than to 0, so card 1 is centred.
    EXPECT_EQ(f.view.contentOffset().x, 120);
    slow.release();
    ASSERT_TRUE(f.restsAt(188));
    EXPECT_EQ(f.view.centredItem(), 1);
    EXPECT_EQ(f.view.itemView(1)->geometry(), QRect(40, 10, 200, 111));

    test::MouseDrag back(f.view, f.at({200, 60}));
    // This leads from 188 back to 128, still nearer to 188 than to 0.
    back.moveBy({60, 0}, 2000);
    back.release();
    ASSERT_TRUE(f.restsAt(188)) << "a short drag falls back";

    // Each arrow key moves one step of 188, so two steps from the start make 376.
    QTest::keyClick(&f.view, Qt::Key_Right);
    ASSERT_TRUE(f.restsAt(376));
    QTest::keyClick(&f.view, Qt::Key_Left);
    ASSERT_TRUE(f.restsAt(188));
}

TEST(CollectionView, WithPagingOnItMovesAPageAtATime)
{
    CarouselFixture f;
    f.view.isPagingEnabled = true;
    test::MouseDrag flick(f.view, f.at({250, 60}));
    flick.moveBy({-200, 0}, 50);
    flick.release();
    // A page is the view's width, 280, and not the card step of 188.
    ASSERT_TRUE(f.restsAt(280));
}

} // namespace
} // namespace fleet
