// The links of a message's document as the reader meets them, for the tests of the details.
#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>
#include <vector>

namespace fleet::test {

// Each link's shown text and address, in order. A link the document keeps in more than one run
// counts once, also where a long paragraph was broken in it (its parts then join with "\n").
inline std::vector<std::pair<QString, QString>> messageLinks(const QTextDocument& document)
{
    std::vector<std::pair<QString, QString>> links;
    int lastEnd = -2;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            if (!fragment.charFormat().isAnchor())
                continue;
            const QString href = fragment.charFormat().anchorHref();
            const bool sameRun = fragment.position() == lastEnd;
            const bool afterBreak = fragment.position() == block.position() && lastEnd == block.position() - 1;
            if (!links.empty() && links.back().second == href && (sameRun || afterBreak))
                links.back().first += (afterBreak ? QStringLiteral("\n") : QString()) + fragment.text();
            else
                links.emplace_back(fragment.text(), href);
            lastEnd = fragment.position() + fragment.length();
        }
    return links;
}

} // namespace fleet::test
