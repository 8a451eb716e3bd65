/*
 * Sets the application-wide text font and registers an icon font file, handing back the family
 * name under which its glyphs can be asked for; the QApplication must exist first.
 */
#include "AppFonts.hpp"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <spdlog/spdlog.h>

namespace fleet {

QString loadAppFonts()
{
    QFont text(QStringLiteral("DejaVu Sans"));
    text.setPointSizeF(10);
    QApplication::setFont(text);

    const QString iconFont =
        QStringLiteral("/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf");
    const int id = QFontDatabase::addApplicationFont(iconFont);
    // Qt answers -1 for a font it cannot load; the text font set above stays in force.
    if (id < 0) {
        spdlog::warn("Icon font {} could not be loaded", iconFont.toStdString());
        return {};
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

} // namespace fleet
