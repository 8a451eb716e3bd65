#include "BuildPaths.hpp"
#include "Platform/Qt/IconFontLoader.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QSvgRenderer>

namespace fleet {
namespace {

// The pixels at least half covered; the colour is that of a fully covered one.
int inkedPixels(const QImage& image, QRgb* colour = nullptr)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qAlpha(pixel) >= 128;
            if (colour && qAlpha(pixel) == 255)
                *colour = pixel;
        }
    }
    return count;
}

// The report objects of the reports screens use two glyphs outside IconFontCode.
TEST(IconFontLoader, TheFontHoldsEveryGlyph)
{
    const auto font = IconFontLoader().font(24);
    ASSERT_TRUE(font);
    EXPECT_EQ(QFontInfo(*font).family(), "zqd");
    const QRawFont raw = QRawFont::fromFont(*font);
    for (int index = 0; index < static_cast<int>(IconFontCode::video); ++index) {
        const char32_t codePoint = *glyphCodePoint(static_cast<IconFontCode>(index));
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(codePoint)))
            << std::hex << static_cast<unsigned>(codePoint);
    }
    EXPECT_TRUE(raw.supportsCharacter(0xE8C0u));
    EXPECT_TRUE(raw.supportsCharacter(0xE8EAu));
    EXPECT_FALSE(raw.supportsCharacter(0xE931u));

    // A sheet of every icon, ten to a row, for a look by eye.
    QImage sheet(10 * 32, 5 * 32, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int index = 0; index < static_cast<int>(IconFontCode::video); ++index) {
        const QImage icon =
            IconFontLoader().image(static_cast<IconFontCode>(index), Qt::black, std::nullopt, std::nullopt, 24);
        painter.drawImage(QPointF(index % 10 * 32 + 4, index / 10 * 32 + 2), icon);
    }
    painter.end();
    const auto folder = fleet::build::binaryFolder() / "screenshots";
    QDir().mkpath(QString::fromStdString(folder.string()));
    EXPECT_TRUE(sheet.save(QString::fromStdString((folder / "icon-font.png").string())));
}

TEST(IconFontLoader, ImagesHaveTheGlyphSizeRoundedUpAtTheScale)
{
    const IconFontLoader loader;
    const QImage image = loader.image(IconFontCode::check, Qt::red, std::nullopt, std::nullopt, 24);
    ASSERT_FALSE(image.isNull());
    const QFontMetricsF metrics(*loader.font(24));
    const QString glyph = QString::fromStdString(rawValue(IconFontCode::check));
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(glyph)));
    const int height = static_cast<int>(std::ceil(metrics.height()));
    const qreal ratio = image.devicePixelRatio();
    EXPECT_EQ(image.width(), static_cast<int>(std::ceil(width * ratio)));
    EXPECT_EQ(image.height(), static_cast<int>(std::ceil(height * ratio)));
    QRgb colour = 0;
    EXPECT_GT(inkedPixels(image, &colour), 20);
    EXPECT_EQ(colour, qRgb(255, 0, 0));

    const QImage twice = IconFontLoader::textImage(glyph, *loader.font(24), Qt::red, std::nullopt, std::nullopt, 2.0);
    EXPECT_EQ(twice.devicePixelRatio(), 2.0);
    EXPECT_EQ(twice.size(), QSize(width * 2, height * 2));
    const QImage once = IconFontLoader::textImage(glyph, *loader.font(24), Qt::red, std::nullopt, std::nullopt, 1.0);
    EXPECT_GT(inkedPixels(twice), 3 * inkedPixels(once)) << "drawn at twice the resolution, not scaled up";
}

TEST(IconFontLoader, StrokeOnlyWhenAWidthIsGiven)
{
    const IconFontLoader loader;
    const QImage plain = loader.image(IconFontCode::map, Qt::black, QColor(Qt::blue), std::nullopt, 40);
    QRgb colour = 0;
    inkedPixels(plain, &colour);
    EXPECT_EQ(colour, qRgb(0, 0, 0)) << "a stroke colour alone draws no stroke";

    const QImage outlined = loader.image(IconFontCode::map, Qt::black, QColor(Qt::blue), 6.0, 40);
    const QImage filled = loader.image(IconFontCode::map, Qt::black, QColor(Qt::blue), -6.0, 40);
    int blue = 0, black = 0;
    for (const QImage* image : {&outlined, &filled}) {
        blue = black = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QRgb pixel = image->pixel(x, y);
                if (pixel == qRgb(0, 0, 255))
                    ++blue;
                if (pixel == qRgb(0, 0, 0))
                    ++black;
            }
        }
        EXPECT_GT(blue, 0);
        if (image == &outlined)
            EXPECT_EQ(black, 0) << "a positive width outlines without fill";
        else
            EXPECT_GT(black, 0) << "a negative width fills and outlines";
    }
}

TEST(IconFontLoader, AttributedGlyph)
{
    const AttributedGlyph glyph = IconFontLoader().attributedGlyph(IconFontCode::trash, Qt::green, 16);
    EXPECT_EQ(glyph.text, QString(QChar(0xE909)));
    EXPECT_EQ(glyph.font.family(), "zqd");
    EXPECT_EQ(glyph.font.pixelSize(), 16);
    EXPECT_EQ(glyph.color, QColor(Qt::green));
}

// The video tab shows an image named by its code instead of a glyph.
TEST(IconFontLoader, TheVideoTabImageIsAmongTheResources)
{
    QSvgRenderer renderer(QStringLiteral(":/images/%1.svg").arg(QString::fromStdString(rawValue(IconFontCode::video))));
    ASSERT_TRUE(renderer.isValid());
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    EXPECT_GT(inkedPixels(image), 100);
}

TEST(IconFontLoader, AMissingFontGivesEmptyResults)
{
    const IconFontLoader missing("zqd-missing", QDir::temp().filePath("no-such-font.ttf"));
    EXPECT_EQ(missing.font(24), std::nullopt);
    EXPECT_TRUE(missing.image(IconFontCode::check, Qt::black, std::nullopt, std::nullopt, 24).isNull());
    EXPECT_TRUE(missing.attributedGlyph(IconFontCode::check, Qt::black, 24).isEmpty());
    EXPECT_TRUE(IconFontLoader::textImage({}, QFont(), Qt::black, std::nullopt, std::nullopt).isNull());
}

} // namespace
} // namespace fleet
