/*
 * Checks three Qt helpers: the height of wrapped text, HTML that mixes two fonts, and emptying a
 * layout together with the layouts nested in it.
 */
#include "Platform/Qt/QtText.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace fleet {
namespace {

TEST(QtText, HeightGrowsWithWrappedLines)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(15);
    // The expected heights are multiples of the font's own line height, so they hold whatever
    // metrics the installed font has.
    const int line = QFontMetrics(font).height();
    EXPECT_EQ(textHeight("Short", 300, font), line);
    const QString longText = "A text long enough to need several lines at this narrow width, word by word";
    EXPECT_GE(textHeight(longText, 80, font), 3 * line);
    EXPECT_EQ(textHeight(QString(), 80, font), 0);
}

TEST(QtText, HighlightedRichTextUsesBothFonts)
{
    QFont bold("DejaVu Sans");
    bold.setPixelSize(14);
    bold.setBold(true);
    QFont plain("DejaVu Sans");
    plain.setPixelSize(12);
    // The number gets the first font and the rest the second. The angle brackets must be escaped,
    // or the label would take them for a tag.
    const QString html = highlightedRichText(highlightedPieces("12 <km>", {HighlightElement::number}), bold, plain);
    EXPECT_TRUE(html.contains("font-size:14px;font-weight:700;\">12</span>")) << html.toStdString();
    EXPECT_TRUE(html.contains("font-size:12px;font-weight:400;\"> &lt;km&gt;</span>")) << html.toStdString();
}

TEST(QtText, RemoveAllArrangedSubviews)
{
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    removeAllArrangedSubviews(*layout); // empty: nothing happens
    // A QPointer turns null when its object is destroyed, which lets the end of the test see the
    // deletion.
    QPointer<QLabel> first = new QLabel("one");
    QPointer<QLabel> second = new QLabel("two");
    layout->addWidget(first);
    auto* nested = new QHBoxLayout;
    nested->addWidget(second);
    layout->addLayout(nested);
    parent.show();

    removeAllArrangedSubviews(*layout);
    EXPECT_EQ(layout->count(), 0);
    // The label is hidden at once, because it lives on until its deferred deletion and would still
    // be painted in the parent.
    EXPECT_FALSE(first->isVisible());
    // No event loop runs here, so the posted deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

} // namespace
} // namespace fleet
