// The live grid of a unit's video screen at desktop sizes, against the simulated fleet whose
// unit shows four cameras: the tiles fill the area in as many columns as give the largest
// tiles with every one in view, 16:9 each, and a playing tile shows its picture whole.
#include "VideoEndToEndFixture.hpp"

#include "Video/Views/LiveCamerasViewController.hpp"

#include <QScrollArea>

namespace fleet::test {
namespace {

class VideoGridEndToEndTest : public VideoEndToEndTest {};

struct GridCase {
    QSize window;
    int columns;
    const char* shot;
};

TEST_F(VideoGridEndToEndTest, LiveTilesFillTheAreaInColumnsAndShowThePictureWhole)
{
    signIn();
    window->resize(1280, 800);
    ASSERT_TRUE(openUnit("Truck 001"));
    ASSERT_TRUE(videoScreen());
    std::weak_ptr<LiveCamerasViewController> grid = videoScreen()->liveCameras();
    ASSERT_FALSE(grid.expired());
    ASSERT_EQ(grid.lock()->tiles().size(), 4U);

    const bool media = QTest::qWaitFor([&] { return mediaReady(); }, 180'000);
    if (media) {
        click(grid.lock()->tiles()[0]);
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid.lock()->tiles()[0]->framesShown() > 5; }, longWait));
    }

    // Two rows of two at 1280x800 and 1920x1080 (three columns would give smaller tiles), one
    // row of four in a wide and low window.
    for (const auto& shown :
         {GridCase{{1280, 800}, 2, "video-grid-1280x800.png"}, GridCase{{1920, 1080}, 2, "video-grid-1920x1080.png"},
          GridCase{{1920, 600}, 4, "video-grid-1920x600.png"}}) {
        SCOPED_TRACE(shown.shot);
        window->resize(shown.window);
        auto live = grid.lock();
        ASSERT_TRUE(live);
        ASSERT_TRUE(QTest::qWaitFor([&] { return live->view()->window()->size() == shown.window; }, 5000));
        QTest::qWait(100);
        const auto tiles = live->tiles();
        const QRect area = live->scrollArea->viewport()->rect();
        ASSERT_EQ(live->columns(), shown.columns) << "tile " << tiles[0]->width() << "x" << tiles[0]->height() << " in "
                                                  << area.width() << "x" << area.height();
        QRegion covered;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const QRect tile = tiles[i]->geometry();
            EXPECT_LE(std::abs(tile.width() * 9 - tile.height() * 16), 16) << i << ": 16:9";
            EXPECT_EQ(tile.size(), tiles[0]->size()) << i;
            EXPECT_TRUE(area.contains(tile)) << i << ": in view without scrolling";
            EXPECT_FALSE(covered.intersects(tile)) << i;
            covered += tile;
            EXPECT_EQ(tile.y(), tiles[i - i % static_cast<std::size_t>(live->columns())]->y()) << i << ": rows";
        }
        // The tiles fill the width or the height of the area.
        EXPECT_TRUE(covered.boundingRect().width() >= area.width() - 2 * live->columns() ||
                    covered.boundingRect().height() >= area.height() - 2 * live->columns())
            << covered.boundingRect().width() << "x" << covered.boundingRect().height();
        if (media) {
            // The picture whole: inside its tile, reaching two opposite edges of it.
            const QRectF picture = tiles[0]->pictureRect();
            const QRectF tile = QRectF(tiles[0]->rect()).adjusted(-1, -1, 1, 1);
            EXPECT_TRUE(tile.contains(picture)) << "cropped";
            EXPECT_TRUE(std::abs(picture.width() - tiles[0]->width()) <= 1 ||
                        std::abs(picture.height() - tiles[0]->height()) <= 1);
        }
        live.reset();
        shoot(shown.shot, shown.window);
    }
}

} // namespace
} // namespace fleet::test
