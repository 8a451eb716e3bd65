#include "Maps/Views/MarkerSprites.hpp"

#include "Platform/Qt/IconFontLoader.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace fleet {

namespace {

QImage canvas(QSizeF size, qreal scale)
{
    QImage image(QSize(std::ceil(size.width() * scale), std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// The sprite cut to its drawn pixels: a marker's box has room for every turn of its arrow,
// and most of it is empty, which would still cost a blend on every frame.
MarkerSprite trimmed(MarkerSprite sprite)
{
    const QImage& image = sprite.image;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return sprite;
    const qreal scale = image.devicePixelRatio();
    QImage cut = image.copy(left, top, right - left + 1, bottom - top + 1);
    cut.setDevicePixelRatio(scale);
    return {cut, sprite.anchor - QPointF(left / scale, top / scale)};
}

// The caption in the base colour on a white halo of 1.5 points around its glyphs: the glyphs
// drawn once in white, their alpha spread to the halo's reach, then the glyphs in colour on
// top. Cheaper than stroking the outline of every glyph, which a large fleet would feel.
QImage caption(const QString& text, const QFont& font, QSizeF size, double x, double baseline, qreal scale, QColor colour)
{
    QImage glyphs = canvas(size, scale);
    {
        QPainter painter(&glyphs);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(x, baseline), text);
    }
    const int w = glyphs.width(), h = glyphs.height();
    const int reach = std::max(1, int(std::lround(1.5 * scale)));
    // The largest alpha within `reach` pixels, across and then down.
    std::vector<std::uint8_t> across(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        for (int px = 0; px < w; ++px) {
            int a = 0;
            for (int dx = std::max(0, px - reach); dx <= std::min(w - 1, px + reach); ++dx)
                a = std::max(a, qAlpha(line[dx]));
            across[std::size_t(y) * std::size_t(w) + std::size_t(px)] = std::uint8_t(a);
        }
    }
    QImage image = canvas(size, scale);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int px = 0; px < w; ++px) {
            int a = 0;
            for (int dy = std::max(0, y - reach); dy <= std::min(h - 1, y + reach); ++dy)
                a = std::max<int>(a, across[std::size_t(dy) * std::size_t(w) + std::size_t(px)]);
            line[px] = qRgba(a, a, a, a); // white, premultiplied
        }
    }
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, baseline), text);
    return image;
}

} // namespace

MarkerSprites::MarkerSprites(const IconFontProvider& icons, QColor baseColor, QColor directionColor)
    : icons_(icons), baseColor_(baseColor), directionColor_(directionColor)
{
}

QString MarkerSprites::clusterLabel(std::size_t count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

const QImage& MarkerSprites::stateImage(const MarkerImage& image, qreal scale)
{
    if (scale != scale_) {
        stateImages_.clear();
        clusters_.clear();
        user_ = {};
        scale_ = scale;
    }
    const int kind = static_cast<int>(image.kind);
    auto it = stateImages_.find(kind);
    if (it != stateImages_.end())
        return it->second;
    QImage drawn;
    switch (image.kind) {
    case MarkerImage::Kind::movingState:
        drawn = icons_.image(IconFontCode::movementArrow, baseColor_, QColor(Qt::white), -6.0, 24);
        break;
    case MarkerImage::Kind::stoppedState:
        drawn = icons_.image(IconFontCode::parkingSquare, baseColor_, QColor(Qt::white), -12.0, 24);
        break;
    case MarkerImage::Kind::directionArrow:
        drawn = icons_.image(IconFontCode::arrowTop, directionColor_, QColor(Qt::white), -4.0, 50);
        break;
    case MarkerImage::Kind::named:
        break;
    }
    if (drawn.isNull()) {
        // Without the icon font: a plain disc or triangle in the same colours, so the map
        // still shows where the units are.
        const bool arrow = image.kind == MarkerImage::Kind::directionArrow;
        drawn = canvas(QSizeF(arrow ? 20 : 24, arrow ? 20 : 24), scale);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(arrow ? directionColor_ : baseColor_);
        if (arrow)
            painter.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(19, 19), QPointF(1, 19)}));
        else
            painter.drawEllipse(QRectF(2, 2, 20, 20));
    } else if (drawn.devicePixelRatio() != scale) {
        const QSizeF logical = drawn.deviceIndependentSize();
        drawn = drawn.scaled((logical * scale).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        drawn.setDevicePixelRatio(scale);
    }
    return stateImages_.emplace(kind, drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied)).first->second;
}

MarkerSprite MarkerSprites::unitSprite(const MarkerViewModel& model, bool withTitle, qreal scale)
{
    const QImage* state = model.stateImage ? &stateImage(*model.stateImage, scale) : nullptr;
    const QImage* arrow = model.directionImage ? &stateImage(*model.directionImage, scale) : nullptr;
    // The state image's box, plus room for the arrow, which stands 16 points beyond it.
    const double stateSide = model.stateImageSize ? std::max(model.stateImageSize->width, model.stateImageSize->height) : 24;
    constexpr double arrowSide = 20;
    const double reach = arrow ? stateSide / 2 + arrowSide + 2 : stateSide / 2 + 2;
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    const QString title = withTitle && model.title ? QString::fromStdString(*model.title) : QString();
    const QFontMetricsF metrics(font);
    const double titleWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title) + 6;
    const double titleHeight = title.isEmpty() ? 0 : metrics.height() + 2;
    const double width = std::max(2 * reach, titleWidth);
    const double height = 2 * reach + titleHeight;
    MarkerSprite sprite{canvas(QSizeF(width, height), scale), QPointF(width / 2, reach)};
    QPainter painter(&sprite.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (arrow) {
        painter.save();
        painter.translate(sprite.anchor);
        if (model.rotationDirectionIconAngle)
            painter.rotate(*model.rotationDirectionIconAngle * 180 / std::numbers::pi);
        // The arrow's glyph fills about half of its 50-point image; drawn at twice the box,
        // its point stands just beyond the state image.
        const double side = 2 * arrowSide;
        painter.drawImage(QRectF(-side / 2, -stateSide / 2 - arrowSide - side / 4 + 2, side, side), *arrow);
        painter.restore();
    }
    if (state) {
        const QSizeF size = model.stateImageSize ? QSizeF(model.stateImageSize->width, model.stateImageSize->height)
                                                 : state->deviceIndependentSize();
        painter.save();
        painter.translate(sprite.anchor);
        if (model.rotationStateIconAngle)
            painter.rotate(*model.rotationStateIconAngle * 180 / std::numbers::pi);
        painter.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), *state);
        painter.restore();
    }
    if (!title.isEmpty()) {
        const double x = (width - metrics.horizontalAdvance(title)) / 2;
        painter.drawImage(QPointF(0, 2 * reach),
                          caption(title, font, QSizeF(width, titleHeight), x, metrics.ascent(), scale, baseColor_));
    }
    painter.end();
    return trimmed(std::move(sprite));
}

const MarkerSprite& MarkerSprites::clusterSprite(std::size_t count, qreal scale)
{
    stateImage(MarkerImage::stopped(), scale); // resets the kept images when the scale changed
    const QString label = clusterLabel(count);
    if (auto it = clusters_.find(label); it != clusters_.end())
        return it->second;
    constexpr double side = 44;
    MarkerSprite sprite{canvas(QSizeF(side, side), scale), QPointF(side / 2, side / 2)};
    QPainter painter(&sprite.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(baseColor_);
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    QFont font;
    font.setPixelSize(label.size() > 2 ? 13 : 15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, label);
    painter.end();
    return clusters_.emplace(label, std::move(sprite)).first->second;
}

const MarkerSprite& MarkerSprites::userLocationSprite(qreal scale)
{
    stateImage(MarkerImage::stopped(), scale);
    if (!user_.image.isNull())
        return user_;
    constexpr double side = 22;
    user_ = {canvas(QSizeF(side, side), scale), QPointF(side / 2, side / 2)};
    QPainter painter(&user_.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(baseColor_);
    painter.drawEllipse(QRectF(2, 2, side - 4, side - 4));
    return user_;
}

} // namespace fleet
