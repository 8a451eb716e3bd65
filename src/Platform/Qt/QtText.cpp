#include "QtText.hpp"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <climits>

namespace fleet {

namespace {

// Reading mark-up from a server must not open a file or a connection for an <img> or a style
// sheet it names.
class InertTextDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

std::optional<std::string> htmlToString(std::string_view html)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(html.data(), static_cast<qsizetype>(html.size())));
    if (utf8.hasError())
        return std::nullopt;
    // As in a browser, a "<" that cannot open a tag is text ("speed < 60"); Qt's reader would
    // take the rest of the text for a tag and drop it.
    static const QRegularExpression looseBracket(QStringLiteral("<(?![A-Za-z/!?])"));
    InertTextDocument document;
    document.setHtml(QString(text).replace(looseBracket, QStringLiteral("&lt;")));
    return document.toPlainText().trimmed().toStdString();
}

std::optional<std::string> htmlStrippedText(std::string_view html)
{
    auto text = htmlToString(html);
    if (!text)
        return std::nullopt;
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    return QString::fromStdString(*text).replace(tag, QStringLiteral(" ")).toStdString();
}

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
                    .arg(piece.highlighted ? highlight : regular, QString::fromStdString(piece.text).toHtmlEscaped());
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
