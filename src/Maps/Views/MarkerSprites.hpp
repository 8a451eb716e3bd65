#pragma once

#include "Maps/MarkerViewModel.hpp"
#include "Platform/Qt/AssetImages.hpp"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

namespace fleet {

class IconFontProvider;

// A marker's finished image and the point of it that stands on the marker's place, in
// logical pixels.
struct MarkerSprite {
    QImage image;
    QPointF anchor;
};
using SharedSprite = std::shared_ptr<const MarkerSprite>;

// The images one unit marker is drawn from, each cut to its drawn pixels. The arrow and the
// body are shared by every unit that looks the same (same image, size and angle), so a
// fleet's markers read a few hundred small images rather than one large image per unit; the
// caption is kept per text.
struct UnitMarkerImages {
    SharedSprite arrow;   // the direction arrow, drawn first
    SharedSprite body;    // the state image turned by its angle, over the arrow
    SharedSprite caption; // the name under the marker, none without a title
};

// Draws the images of unit markers and clusters. GUI thread.
class MarkerSprites {
public:
    MarkerSprites(const IconFontProvider& icons, QColor baseColor, QColor directionColor);

    // The unit's images: the state image turned by its angle, the direction arrow ahead of
    // it and, when `withTitle`, the caption under it. Without `drawCaption` a caption not
    // drawn before is left out (a caption costs far more than the shared images).
    UnitMarkerImages unitImages(const MarkerViewModel& model, bool withTitle, qreal scale, bool drawCaption = true);
    // The unit's images with its own icon in place of the state image: `icon` drawn at the
    // icon size (36 points square by default) turned by the icon's angle, and the arrow only
    // when the model has both an arrow and its angle. A null icon (its download failed) shows
    // the default car.
    UnitMarkerImages unitIconImages(const MarkerViewModel& model, const std::string& iconKey, const QImage& icon,
                                    bool withTitle, qreal scale, bool drawCaption = true);
    // Whether the shared images (arrow and body, or the icon) of that unit are drawn and kept
    // at that scale: asking for them then draws nothing but perhaps a caption.
    bool hasUnitImages(const MarkerViewModel& model, qreal scale);
    bool hasUnitIconImages(const MarkerViewModel& model, const std::string& iconKey, bool iconIsNull, qreal scale);
    // The caption of that text, drawn now unless kept.
    SharedSprite unitCaption(const std::string& title, qreal scale);
    // Whether the caption of that text is drawn at that scale and kept.
    bool hasCaption(const std::string& title, qreal scale) const;
    // How far, in points, any of the unit's images can reach from its place: known without
    // drawing them, and without shaping the caption's text (its width is bounded by the
    // advances of its characters, kept per character).
    double unitReach(const MarkerViewModel& model, bool withTitle) const;
    // A disc in the base colour with a white ring and the count, "99+" above 99.
    const MarkerSprite& clusterSprite(std::size_t count, qreal scale);
    const MarkerSprite& userLocationSprite(qreal scale);
    // A single marker with an image of the app's own ("pin_start", "pin_parking" …) drawn at
    // the marker's image size, its point on the marker's place. Without that image the
    // track's ends are plain pins and any other marker shows the state image.
    const MarkerSprite& pinSprite(const MarkerViewModel& model, qreal scale);
    // The pin of a notification's place: in the base colour with the notification glyph.
    const MarkerSprite& notificationSprite(qreal scale);
    // The disc behind the selected unit: the base colour at 30 %, 50 points across.
    const MarkerSprite& selectionSprite(qreal scale);

    static QString clusterLabel(std::size_t count);
    // Images drawn since creation (arrows, bodies and captions), for the tests of reuse.
    std::size_t imagesDrawn() const { return imagesDrawn_; }

private:
    const QImage& stateImage(const MarkerImage& image, qreal scale);
    SharedSprite arrowSprite(const MarkerViewModel& model, qreal scale);
    SharedSprite bodySprite(const MarkerViewModel& model, qreal scale);
    SharedSprite captionSprite(const std::string& title, qreal scale);
    void resetFor(qreal scale);
    // What a shared image looks like: the image's kind and name, its size and its angle.
    using LookKey = std::tuple<int, std::string, double, double, double>;
    static LookKey arrowKey(const MarkerViewModel& model);
    LookKey bodyKey(const MarkerViewModel& model, qreal scale);
    static LookKey iconKey(const MarkerViewModel& model, const std::string& iconKey, bool iconIsNull);

    const IconFontProvider& icons_;
    AssetImages assets_;
    QColor baseColor_;
    QColor directionColor_;
    qreal scale_ = 0;
    std::map<int, QImage> stateImages_;
    std::map<QString, MarkerSprite> clusters_;
    MarkerSprite user_;
    MarkerSprite notification_;
    MarkerSprite selection_;
    std::map<std::tuple<std::string, double, double>, MarkerSprite> pins_;
    // Kept while a marker shows them and until the table is swept, which drops what no marker
    // holds: a unit that turns back to an earlier heading, or whose marker is made again
    // after a poll, finds its images still there.
    std::map<LookKey, SharedSprite> looks_;
    std::unordered_map<std::string, SharedSprite> captions_;
    double captionWidthBound(const std::string& title) const;
    QFontMetricsF captionMetrics_;
    mutable std::unordered_map<char16_t, double> advances_;
    // The same for the ASCII characters, read straight from a title's bytes; below 0: not known.
    mutable std::array<double, 128> asciiAdvances_ = [] {
        std::array<double, 128> unknown;
        unknown.fill(-1);
        return unknown;
    }();
    std::size_t looksSweptAt_ = 64;
    std::size_t captionsSweptAt_ = 64;
    std::size_t imagesDrawn_ = 0;
};

} // namespace fleet
