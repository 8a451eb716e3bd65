/*
 * Draws row icons with historyRowIcon and judges them by their pixels. One test samples a single
 * point at the left edge of each named image and compares it with the expected colour, at single
 * and double scale. The other draws the same sign with and without its number and counts the
 * pixels that turned dark, then checks what a missing image gives. Both need setUpViews first and
 * take their glyphs and images from the app's own resources.
 */
#include "History/HistoryViewModel.hpp"
#include "History/Views/HistoryListView.hpp"

#include "Commons/Views/ViewsTestSupport.hpp"
#include "Platform/Qt/AssetImages.hpp"
#include "Platform/Qt/IconFontLoader.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace fleet;

namespace {

// Near enough for antialiased edges and colour management.
bool near(QColor a, QColor b)
{
    // Each channel may differ by up to 23, so a red of 0x43, which is 67, accepts 44 to 90. The
    // first colour must also be nearly opaque: a transparent pixel fails even if its channels
    // match. The pixel read from the image therefore goes first.
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24 && a.alpha() > 200;
}

QColor pixelAt(const QImage& image, QPointF point)
{
    // Points are turned into pixels of the image: at scale 2 the point (1, 13) reads pixel (2,
    // 26).
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(point.x() * scale), static_cast<int>(point.y() * scale));
}

} // namespace

TEST(HistoryRowIcon, EachRowDrawsTheImageItsViewModelNames)
{
    test::setUpViews();
    const IconFontLoader glyphs;
    const AssetImages images;
    const QColor theme(0x40, 0x87, 0xFE), green(0x43, 0xA0, 0x47), red(0xE5, 0x39, 0x35), orange(0xFB, 0x8C, 0x00);
    struct Case {
        const char* name;
        std::optional<std::string> tint;
        QColor ring; // at the icon's left edge, half way down
    };
    // The names as the rows give them, spaces and all.
    const Case cases[] = {
        {"speed_normal", std::nullopt, theme},
        {"speed_active", std::nullopt, theme},
        {"parking_normal", std::nullopt, theme},
        {"parking_active", std::nullopt, theme},
        {"fuel filling_normal", std::nullopt, green},
        {"fuel filling_active", std::nullopt, green},
        {"fuel theft _normal", std::nullopt, red},
        {"fuel theft_active", std::nullopt, red},
        {"ignition_normal", std::nullopt, orange},
        {"ic_ignition_active", std::nullopt, orange},
        {"fuel consumption_normal", std::nullopt, theme},
        {"ic_90_normal", std::nullopt, red},
        {"ic_90_active", std::nullopt, red},
        // A notification's icon is a template in the row's icon colour.
        {"default_normal_notification", std::string("orange_1"), orange},
        {"default_active_notification", std::nullopt, orange},
    };
    // The size in points stays 26 while the pixels follow the scale, so the image is 52 pixels
    // wide at scale 2.
    for (const qreal scale : {1.0, 2.0}) {
        for (const auto& c : cases) {
            const QImage image = historyRowIcon(RowIcon::ofImage(c.name), c.tint, 26, scale, theme, glyphs, images);
            // Stops the test here, as there would be no pixels to sample in a null image.
            ASSERT_FALSE(image.isNull()) << c.name << " is missing from the app's images";
            EXPECT_EQ(image.size(), QSize(26, 26) * scale) << c.name;
            EXPECT_EQ(image.devicePixelRatio(), scale) << c.name;
            EXPECT_TRUE(near(pixelAt(image, {1, 13}), c.ring))
                << c.name << " at " << scale << "x: " << pixelAt(image, {1, 13}).name().toStdString();
        }
    }
    // The total row's images, drawn 20 points large.
    for (const char* name : {"speed_total", "track_total", "parking_total", "total_ignition"})
        EXPECT_EQ(historyRowIcon(RowIcon::ofImage(name), std::nullopt, 20, 2, theme, glyphs, images).size(),
                  QSize(40, 40))
            << name;
}

TEST(HistoryRowIcon, ASpeedLimitIsWrittenOnItsSignAndAMissingImageLeavesNoIcon)
{
    test::setUpViews();
    const IconFontLoader glyphs;
    const AssetImages images;
    const QColor theme(0x40, 0x87, 0xFE);
    RowIcon sign = RowIcon::ofImage("ic_90_normal");
    // Drawn before the text is set, to serve as the background that the second drawing is compared
    // with.
    const QImage blank = historyRowIcon(sign, std::nullopt, 26, 2, theme, glyphs, images);
    sign.overlayText = "90";
    sign.overlayColor = "dark_gray_5";
    const QImage limit = historyRowIcon(sign, std::nullopt, 26, 2, theme, glyphs, images);
    ASSERT_FALSE(limit.isNull());
    int dark = 0;
    // A pixel counts only if it is dark now and was light on the blank sign, so dark parts of the
    // sign itself do not add to the number. Both images have the same size, so one pair of loops
    // serves both.
    for (int y = 0; y < limit.height(); ++y)
        for (int x = 0; x < limit.width(); ++x)
            if (limit.pixelColor(x, y).lightness() < 80 && blank.pixelColor(x, y).lightness() > 200)
                ++dark;
    EXPECT_GT(dark, 20) << "the limit is written in dark grey on the white middle";

    // An unknown name gives a null image, not a placeholder and not an exception.
    EXPECT_TRUE(historyRowIcon(RowIcon::ofImage("no_such_image"), std::nullopt, 26, 1, theme, glyphs, images).isNull());
    EXPECT_FALSE(AssetImages::has("no_such_image"));
    // The space before the underscore is part of the name; lookup does not trim it.
    EXPECT_TRUE(AssetImages::has("fuel theft _normal"));
    // 26 points times 1.4 is 36.4, the same factor by which the list enlarges a chosen row's icon.
    EXPECT_EQ(AssetImages::naturalSize("ic_90_active"), QSizeF(36.4, 36.4)) << "the selected sign is 1.4 times larger";
}
