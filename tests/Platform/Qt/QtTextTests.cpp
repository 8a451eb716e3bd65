#include "Platform/Qt/QtText.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace fleet {
namespace {

TEST(QtText, HtmlToString)
{
    EXPECT_EQ(htmlToString("<p>Hello <b>world</b></p>"), "Hello world");
    EXPECT_EQ(htmlToString("Line 1<br>Line 2<br/>Line 3"), "Line 1\nLine 2\nLine 3");
    EXPECT_EQ(htmlToString("  a \n\t b  "), "a b");
    EXPECT_EQ(htmlToString("Fish &amp; chips &lt;3 &#233;t&#xE9; &unknown; caf\xC3\xA9"),
              "Fish & chips <3 \xC3\xA9t\xC3\xA9 &unknown; caf\xC3\xA9");
    EXPECT_EQ(htmlToString("<style>p {color: red}</style><script>alert(1)</script>text<!-- note -->"), "text");
    EXPECT_EQ(htmlToString("a < b"), "a < b");
    EXPECT_EQ(htmlToString("1<2 holds"), "1<2 holds");
    EXPECT_EQ(htmlToString(""), "");
    EXPECT_EQ(htmlToString("bad \xC3"), std::nullopt);
}

TEST(QtText, HtmlStrippedTextBlanksTagsLeftInThePlainText)
{
    EXPECT_EQ(htmlStrippedText("Version &lt;b&gt;2.0&lt;/b&gt; is out"), "Version  2.0  is out");
    EXPECT_EQ(htmlStrippedText("<div>plain</div>"), "plain");
    EXPECT_EQ(htmlStrippedText("\xFF"), std::nullopt);
}

TEST(QtText, HeightGrowsWithWrappedLines)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(15);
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
    const QString html = highlightedRichText(highlightedPieces("12 <km>", {HighlightElement::number}), bold, plain);
    EXPECT_TRUE(html.contains("font-size:14px;font-weight:700;\">12</span>")) << html.toStdString();
    EXPECT_TRUE(html.contains("font-size:12px;font-weight:400;\"> &lt;km&gt;</span>")) << html.toStdString();
}

TEST(QtText, RemoveAllArrangedSubviews)
{
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    removeAllArrangedSubviews(*layout); // empty: nothing happens
    QPointer<QLabel> first = new QLabel("one");
    QPointer<QLabel> second = new QLabel("two");
    layout->addWidget(first);
    auto* nested = new QHBoxLayout;
    nested->addWidget(second);
    layout->addLayout(nested);
    parent.show();

    removeAllArrangedSubviews(*layout);
    EXPECT_EQ(layout->count(), 0);
    EXPECT_FALSE(first->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

} // namespace
} // namespace fleet
