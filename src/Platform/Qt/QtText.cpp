#include "QtText.hpp"

#include <QFontMetrics>
#include <QWidget>

#include <climits>

namespace fleet {

QString firstUppercased(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A character outside the basic plane takes two UTF-16 units.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first).toLower();
}

int textHeight(const QString& text, int width, const QFont& font)
{
    if (text.isEmpty())
        return 0;
    const QFontMetrics metrics(font);
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX / 2), Qt::TextWordWrap, text).height();
}

namespace {

QString fontStyle(const QFont& font)
{
    QString style = QStringLiteral("font-family:'%1';").arg(font.family().toHtmlEscaped());
    if (font.pixelSize() > 0)
        style += QStringLiteral("font-size:%1px;").arg(font.pixelSize());
    else
        style += QStringLiteral("font-size:%1pt;").arg(font.pointSizeF());
    style += QStringLiteral("font-weight:%1;").arg(font.weight());
    if (font.italic())
        style += QStringLiteral("font-style:italic;");
    return style;
}

} // namespace

QString highlightedRichText(const std::vector<HighlightedPiece>& pieces, const QFont& highlightFont,
                            const QFont& regularFont)
{
    const QString highlight = fontStyle(highlightFont);
    const QString regular = fontStyle(regularFont);
    QString html;
    for (const auto& piece : pieces) {
        html += QStringLiteral("<span style=\"%1\">%2</span>")
                    .arg(piece.highlighted ? highlight : regular,
                         QString::fromStdString(piece.text).toHtmlEscaped());
    }
    return html;
}

void removeAllArrangedSubviews(QLayout& layout)
{
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* nested = item->layout())
            removeAllArrangedSubviews(*nested);
        delete item;
    }
}

} // namespace fleet
