#pragma once

#include "Platform/TextHelpers.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QLayout>
#include <QString>

namespace fleet {

// The text content of an HTML fragment as Qt's text document reads it: tags dropped, character
// references decoded, white space collapsed, a line break for <br> and between blocks; the
// document loads nothing the mark-up names (images, style sheets), since the text comes from
// outside. None when the text is not valid UTF-8. Needs the app's QGuiApplication.
std::optional<std::string> htmlToString(std::string_view html);

// As htmlToString, then every "<...>" left in the plain text (an escaped tag, for example)
// is replaced by one blank.
std::optional<std::string> htmlStrippedText(std::string_view html);

// The height of the text in the font, wrapped at word boundaries to the width, rounded up
// to a whole pixel; 0 for an empty text.
int textHeight(const QString& text, int width, const QFont& font);

// Rich text for a label: each piece in the highlight or the regular font.
QString highlightedRichText(const std::vector<HighlightedPiece>& pieces, const QFont& highlightFont,
                            const QFont& regularFont);

// The text with its first character in upper case and every other in lower case ("DATE"
// and "date" both become "Date"), in any script.
QString firstUppercased(const QString& text);

// Empties the layout: every widget in it leaves the screen at once and is deleted, and
// nested layouts with them.
void removeAllArrangedSubviews(QLayout& layout);

} // namespace fleet
