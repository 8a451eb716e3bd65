#pragma once

#include "Platform/IconFontCode.hpp"

#include <mutex>
#include <optional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace fleet {

// A one-character text with the font and colour it is to be shown in (a label takes all
// three). Empty when the icon font is missing.
struct AttributedGlyph {
    QString text;
    QFont font;
    QColor color;

    bool isEmpty() const { return text.isEmpty(); }
};

// Icons of the icon font as images or as glyph texts. Sizes are in device-independent
// pixels; images carry the screen's device pixel ratio.
class IconFontProvider {
public:
    virtual ~IconFontProvider() = default;

    // The glyph drawn in the colour, outlined only when a stroke width is given (a positive
    // width outlines without fill, a negative one fills and outlines, in per cent of the
    // size, in the stroke colour or else the colour). A null image when the font is missing.
    virtual QImage image(IconFontCode code, const QColor& color, const std::optional<QColor>& strokeColor,
                         std::optional<double> strokeWidth, double size) const = 0;
    virtual AttributedGlyph attributedGlyph(IconFontCode code, const QColor& color, double size) const = 0;
};

// A small value: the font is registered with the application's font database on first use
// (once per application), so any component may make its own.
class IconFontLoader final : public IconFontProvider {
public:
    static constexpr const char* fontFamily = "zqd";
    static constexpr const char* fontResource = ":/fonts/zqd.ttf";

    explicit IconFontLoader(QString family = fontFamily, QString fontFile = fontResource);

    QImage image(IconFontCode code, const QColor& color, const std::optional<QColor>& strokeColor,
                 std::optional<double> strokeWidth, double size) const override;
    AttributedGlyph attributedGlyph(IconFontCode code, const QColor& color, double size) const override;

    // The icon font at the size; none when it cannot be registered.
    std::optional<QFont> font(double size) const;

    // The text drawn as image: its measured size rounded up to whole pixels, at the scale
    // (the primary screen's device pixel ratio unless given). A null image for an empty text.
    static QImage textImage(const QString& text, const QFont& font, const QColor& color,
                            const std::optional<QColor>& strokeColor, std::optional<double> strokeWidth,
                            std::optional<qreal> scale = std::nullopt);

private:
    bool isFontAvailable() const;

    QString family_;
    QString fontFile_;
    mutable std::once_flag registered_;
};

} // namespace fleet
