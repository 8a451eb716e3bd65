#include "Maps/Views/MarkerSprites.hpp"

#include "Platform/Qt/IconFontLoader.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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
QImage caption(const QString& text, const QFont& font, QSizeF size, double x, double baseline, qreal scale,
               QColor colour)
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

QFont captionFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

} // namespace

MarkerSprites::MarkerSprites(const IconFontProvider& icons, QColor baseColor, QColor directionColor)
    : icons_(icons), baseColor_(baseColor), directionColor_(directionColor), captionMetrics_(captionFont())
{
}

QString MarkerSprites::clusterLabel(std::size_t count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

const QImage& MarkerSprites::stateImage(const MarkerImage& image, qreal scale)
{
    resetFor(scale);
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

namespace {

// Headings to the whole degree: a fleet's markers then share a few hundred images at most,
// where every unit would have one of its own, and a degree is below what the eye tells apart
// on a marker.
double wholeDegrees(double radians)
{
    constexpr double degree = std::numbers::pi / 180;
    return std::round(radians / degree) * degree;
}

double stateSideOf(const MarkerViewModel& model)
{
    return model.stateImageSize ? std::max(model.stateImageSize->width, model.stateImageSize->height) : 24;
}

// Drops the entries whose image no marker holds any more, once the table has doubled since
// the last sweep.
template <typename Table>
void sweep(Table& table, std::size_t& sweptAt)
{
    if (table.size() < 2 * sweptAt)
        return;
    for (auto it = table.begin(); it != table.end();)
        it = it->second.use_count() == 1 ? table.erase(it) : std::next(it);
    sweptAt = std::max<std::size_t>(64, table.size());
}

} // namespace

void MarkerSprites::resetFor(qreal scale)
{
    if (scale == scale_)
        return;
    stateImages_.clear();
    clusters_.clear();
    looks_.clear();
    captions_.clear();
    pins_.clear();
    user_ = {};
    notification_ = {};
    selection_ = {};
    scale_ = scale;
}

MarkerSprites::LookKey MarkerSprites::arrowKey(const MarkerViewModel& model)
{
    return {static_cast<int>(model.directionImage->kind), model.directionImage->name, stateSideOf(model), 0,
            wholeDegrees(model.rotationDirectionIconAngle.value_or(0))};
}

MarkerSprites::LookKey MarkerSprites::bodyKey(const MarkerViewModel& model, qreal scale)
{
    const QSizeF size = model.stateImageSize ? QSizeF(model.stateImageSize->width, model.stateImageSize->height)
                                             : stateImage(*model.stateImage, scale).deviceIndependentSize();
    return {static_cast<int>(model.stateImage->kind) + 100, model.stateImage->name, size.width(), size.height(),
            wholeDegrees(model.rotationStateIconAngle.value_or(0))};
}

MarkerSprites::LookKey MarkerSprites::iconKey(const MarkerViewModel& model, const std::string& iconKey, bool iconIsNull)
{
    const MarkerSize size = model.iconImageSize.value_or(MarkerSize{36, 36});
    return {iconIsNull ? 300 : 200, iconKey, size.width, size.height,
            wholeDegrees(model.rotationUnitIconAngle.value_or(0))};
}

bool MarkerSprites::hasUnitImages(const MarkerViewModel& model, qreal scale)
{
    resetFor(scale);
    auto kept = [&](const LookKey& key) {
        auto it = looks_.find(key);
        return it != looks_.end() && it->second;
    };
    return (!model.directionImage || kept(arrowKey(model))) && (!model.stateImage || kept(bodyKey(model, scale)));
}

bool MarkerSprites::hasUnitIconImages(const MarkerViewModel& model, const std::string& key, bool iconIsNull,
                                      qreal scale)
{
    resetFor(scale);
    auto kept = [&](const LookKey& look) {
        auto it = looks_.find(look);
        return it != looks_.end() && it->second;
    };
    return (!model.rotationDirectionIconAngle || !model.directionImage || kept(arrowKey(model))) &&
           kept(iconKey(model, key, iconIsNull));
}

SharedSprite MarkerSprites::arrowSprite(const MarkerViewModel& model, qreal scale)
{
    if (!model.directionImage)
        return nullptr;
    const double stateSide = stateSideOf(model);
    const LookKey key = arrowKey(model);
    const double angle = std::get<4>(key);
    SharedSprite& slot = looks_[key];
    if (slot)
        return slot;
    const QImage& arrow = stateImage(*model.directionImage, scale);
    // The arrow's glyph fills about half of its 50-point image; drawn at twice its 20-point
    // box, its point stands just beyond the state image, and it swings about the marker's
    // centre with the course.
    constexpr double arrowSide = 20, side = 2 * arrowSide;
    const double reach = stateSide / 2 + 48;
    MarkerSprite sprite{canvas(QSizeF(2 * reach, 2 * reach), scale), QPointF(reach, reach)};
    {
        QPainter painter(&sprite.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(sprite.anchor);
        painter.rotate(angle * 180 / std::numbers::pi);
        painter.drawImage(QRectF(-side / 2, -stateSide / 2 - arrowSide - side / 4 + 2, side, side), arrow);
    }
    ++imagesDrawn_;
    auto made = std::make_shared<const MarkerSprite>(trimmed(std::move(sprite)));
    slot = made;
    sweep(looks_, looksSweptAt_);
    return made;
}

SharedSprite MarkerSprites::bodySprite(const MarkerViewModel& model, qreal scale)
{
    if (!model.stateImage)
        return nullptr;
    const QImage& state = stateImage(*model.stateImage, scale);
    const QSizeF size = model.stateImageSize ? QSizeF(model.stateImageSize->width, model.stateImageSize->height)
                                             : state.deviceIndependentSize();
    const LookKey key = bodyKey(model, scale);
    const double angle = std::get<4>(key);
    SharedSprite& slot = looks_[key];
    if (slot)
        return slot;
    const double reach = std::hypot(size.width(), size.height()) / 2 + 2;
    MarkerSprite sprite{canvas(QSizeF(2 * reach, 2 * reach), scale), QPointF(reach, reach)};
    {
        QPainter painter(&sprite.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(sprite.anchor);
        if (model.rotationStateIconAngle)
            painter.rotate(angle * 180 / std::numbers::pi);
        painter.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), state);
    }
    ++imagesDrawn_;
    auto made = std::make_shared<const MarkerSprite>(trimmed(std::move(sprite)));
    slot = made;
    sweep(looks_, looksSweptAt_);
    return made;
}

double MarkerSprites::unitReach(const MarkerViewModel& model, bool withTitle) const
{
    // The arrow's canvas reaches half the state image and 48 points beyond; the body's and
    // the icon's canvases reach half their diagonal and 2 points. A state image without a
    // size is drawn at its own, which is below 64 points.
    const double stateSide = stateSideOf(model);
    double reach = stateSide / 2 + 48;
    const QSizeF state =
        model.stateImageSize ? QSizeF(model.stateImageSize->width, model.stateImageSize->height) : QSizeF(64, 64);
    reach = std::max(reach, std::hypot(state.width(), state.height()) / 2 + 2);
    const MarkerSize icon = model.iconImageSize.value_or(MarkerSize{36, 36});
    reach = std::max(reach, std::hypot(icon.width, icon.height) / 2 + 2);
    if (withTitle && model.title && !model.title->empty()) {
        // The caption hangs from one and a half to two and a half of its heights below.
        const double height = captionMetrics_.height() + 2;
        const double width = captionWidthBound(*model.title) + 6;
        reach = std::max({reach, width / 2, 2.5 * height});
    }
    return reach + 2; // the rounding to whole pixels
}

double MarkerSprites::captionWidthBound(const std::string& title) const
{
    const QFontMetricsF& metrics = captionMetrics_;
    // Shaping joins or kerns characters closer, never wider than a few pixels over their sum;
    // a half of a pair or a mark counts as the widest character.
    double width = 4;
    // A fleet's names are mostly ASCII: those are summed without making a string of them.
    if (std::all_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (const char c : title) {
            double& advance = asciiAdvances_[static_cast<unsigned char>(c)];
            if (advance < 0)
                advance = metrics.horizontalAdvance(QChar(c));
            width += advance;
        }
        return width;
    }
    for (const QChar c : QString::fromStdString(title)) {
        auto [it, added] = advances_.try_emplace(c.unicode(), 0.0);
        if (added)
            it->second = c.isSurrogate() || c.isMark() ? metrics.maxWidth() : metrics.horizontalAdvance(c);
        width += it->second;
    }
    return width;
}

SharedSprite MarkerSprites::unitCaption(const std::string& title, qreal scale)
{
    resetFor(scale);
    return captionSprite(title, scale);
}

bool MarkerSprites::hasCaption(const std::string& title, qreal scale) const
{
    if (scale != scale_)
        return false;
    auto it = captions_.find(title);
    return it != captions_.end() && it->second;
}

SharedSprite MarkerSprites::captionSprite(const std::string& title, qreal scale)
{
    SharedSprite& slot = captions_[title];
    if (slot)
        return slot;
    const QFont font = captionFont();
    const QString text = QString::fromStdString(title);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text) + 6;
    const double height = metrics.height() + 2;
    // The caption hangs under the marker: its top stands one and a half of its heights below
    // the marker's place, the middle of its width over it.
    MarkerSprite sprite{caption(text, font, QSizeF(width, height), 3, metrics.ascent() + 1, scale, baseColor_),
                        QPointF(width / 2, -1.5 * height)};
    ++imagesDrawn_;
    auto made = std::make_shared<const MarkerSprite>(trimmed(std::move(sprite)));
    slot = made;
    sweep(captions_, captionsSweptAt_);
    return made;
}

UnitMarkerImages MarkerSprites::unitImages(const MarkerViewModel& model, bool withTitle, qreal scale, bool drawCaption)
{
    resetFor(scale);
    UnitMarkerImages images;
    images.arrow = arrowSprite(model, scale);
    images.body = bodySprite(model, scale);
    if (withTitle && model.title && !model.title->empty() && (drawCaption || hasCaption(*model.title, scale)))
        images.caption = captionSprite(*model.title, scale);
    return images;
}

UnitMarkerImages MarkerSprites::unitIconImages(const MarkerViewModel& model, const std::string& iconKey,
                                               const QImage& icon, bool withTitle, qreal scale, bool drawCaption)
{
    resetFor(scale);
    UnitMarkerImages images;
    if (model.rotationDirectionIconAngle)
        images.arrow = arrowSprite(model, scale);
    if (withTitle && model.title && !model.title->empty() && (drawCaption || hasCaption(*model.title, scale)))
        images.caption = captionSprite(*model.title, scale);
    const MarkerSize size = model.iconImageSize.value_or(MarkerSize{36, 36});
    const LookKey key = MarkerSprites::iconKey(model, iconKey, icon.isNull());
    const double angle = std::get<4>(key);
    SharedSprite& slot = looks_[key];
    if (slot) {
        images.body = slot;
        return images;
    }
    // The default car: the units glyph in the base colour with a white outline.
    const QImage shown =
        icon.isNull() ? icons_.image(IconFontCode::units, baseColor_, QColor(Qt::white), -8.0, 36) : icon;
    const double reach = std::hypot(size.width, size.height) / 2 + 2;
    MarkerSprite sprite{canvas(QSizeF(2 * reach, 2 * reach), scale), QPointF(reach, reach)};
    if (!shown.isNull()) {
        QPainter painter(&sprite.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(sprite.anchor);
        painter.rotate(angle * 180 / std::numbers::pi);
        // Fitted into the box, keeping its proportions.
        const QSizeF fitted =
            shown.deviceIndependentSize().scaled(QSizeF(size.width, size.height), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), shown);
    }
    ++imagesDrawn_;
    auto made = std::make_shared<const MarkerSprite>(trimmed(std::move(sprite)));
    slot = made;
    sweep(looks_, looksSweptAt_);
    images.body = made;
    return images;
}

const MarkerSprite& MarkerSprites::clusterSprite(std::size_t count, qreal scale)
{
    resetFor(scale);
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
    resetFor(scale);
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

namespace {

// A map pin of `size`: a round head over a point at the bottom middle, with a white rim and
// a white dot in the head.
QImage pinImage(QSizeF size, qreal scale, QColor colour, bool dot)
{
    QImage image = canvas(size, scale);
    const double w = size.width(), h = size.height();
    const double r = w / 2 - 1.5;
    QPainterPath path;
    path.moveTo(w / 2, h - 1);
    path.cubicTo(w / 2 - r * 0.35, h - r * 1.1, 1.5, r + r * 0.9, 1.5, r + 1.5);
    path.arcTo(QRectF(1.5, 1.5, 2 * r, 2 * r), 180, -180);
    path.cubicTo(w - 1.5, r + r * 0.9, w / 2 + r * 0.35, h - r * 1.1, w / 2, h - 1);
    path.closeSubpath();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(colour);
    painter.drawPath(path);
    if (dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(w / 2, r + 1.5), r * 0.38, r * 0.38);
    }
    return image;
}

} // namespace

const MarkerSprite& MarkerSprites::pinSprite(const MarkerViewModel& model, qreal scale)
{
    resetFor(scale);
    const std::string name = model.stateImage ? model.stateImage->name : std::string();
    const MarkerSize size = model.stateImageSize.value_or(MarkerSize{28, 42});
    const auto key = std::make_tuple(name, size.width, size.height);
    if (auto it = pins_.find(key); it != pins_.end())
        return it->second;
    MarkerSprite sprite;
    // The pin stands on the place with the middle of its bottom edge.
    const QPointF tip(size.width / 2, size.height - 1);
    if (const QImage& drawn = assets_.image(name, QSizeF(size.width, size.height), scale); !drawn.isNull()) {
        sprite = {drawn, tip};
    } else if (name == "pin_start" || name == "pin_finish") {
        const QColor colour = name == "pin_start" ? directionColor_ : QColor(0xE5, 0x48, 0x4D);
        sprite = {pinImage(QSizeF(size.width, size.height), scale, colour, true), tip};
    } else {
        MarkerViewModel body = model;
        if (!body.stateImage || body.stateImage->kind == MarkerImage::Kind::named)
            body.stateImage = MarkerImage::stopped();
        const SharedSprite drawn = bodySprite(body, scale);
        sprite = *drawn;
    }
    ++imagesDrawn_;
    return pins_.emplace(key, std::move(sprite)).first->second;
}

const MarkerSprite& MarkerSprites::notificationSprite(qreal scale)
{
    resetFor(scale);
    if (!notification_.image.isNull())
        return notification_;
    constexpr double w = 32, h = 44;
    QImage image = pinImage(QSizeF(w, h), scale, baseColor_, false);
    const QImage glyph = icons_.image(IconFontCode::notification, Qt::white, std::nullopt, std::nullopt, 20);
    if (!glyph.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF g = glyph.deviceIndependentSize();
        painter.drawImage(QRectF(QPointF(w / 2 - g.width() / 2, w / 2 - g.height() / 2), g), glyph);
    }
    notification_ = {image, QPointF(w / 2, h - 1)};
    return notification_;
}

const MarkerSprite& MarkerSprites::selectionSprite(qreal scale)
{
    resetFor(scale);
    if (!selection_.image.isNull())
        return selection_;
    constexpr double side = 50;
    selection_ = {canvas(QSizeF(side, side), scale), QPointF(side / 2, side / 2)};
    QPainter painter(&selection_.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = baseColor_;
    fill.setAlphaF(0.3);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, side, side));
    return selection_;
}

} // namespace fleet
