#pragma once

#include <QImage>
#include <QSizeF>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace fleet {

// The app's own images by the names the screens give them ("parking_normal", "pin_start"
// …): the SVG files of Config/Images compiled into the program under ":/images/". A name
// without a file is simply missing, and each caller says what then stands in its place.
// GUI thread: every size drawn is kept, so a list that repaints its rows draws each image
// once per size and scale.
class AssetImages {
public:
    static bool has(std::string_view name);
    // The image's own size in points; none when the app has no image of that name.
    static std::optional<QSizeF> naturalSize(std::string_view name);

    // The image drawn `size` points large for a screen of `scale`; a null image when missing.
    const QImage& image(std::string_view name, QSizeF size, qreal scale) const;

private:
    mutable std::map<std::tuple<std::string, double, double, double>, QImage> drawn_;
};

} // namespace fleet
