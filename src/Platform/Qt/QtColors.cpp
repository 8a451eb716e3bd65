/*
 * Converts colour codes, texts and names to QColor; texts and names become a code first and share
 * one conversion.
 */
#include "QtColors.hpp"

namespace fleet {

QColor toQColor(ColorCode code)
{
    // The QColor constructor that takes a QRgb would ignore the alpha byte; fromRgba keeps it.
    return QColor::fromRgba(static_cast<QRgb>(code));
}

std::optional<QColor> toQColor(std::string_view hexText)
{
    if (const auto code = ColorCodeConverter::colorCode(hexText))
        return toQColor(*code);
    return std::nullopt;
}

QColor namedQColor(std::string_view name)
{
    return toQColor(namedColor(name));
}

} // namespace fleet
