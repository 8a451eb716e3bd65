#pragma once

#include "Platform/TextHelpers.hpp"

#include <vector>

#include <QFont>
#include <QLayout>
#include <QString>

namespace fleet {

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
