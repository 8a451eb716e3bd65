/*
 * Builds a coloured message strip whose size is settled in the constructor. The text is measured
 * at the main screen's width less the side margins, and that gives the strip's height unless the
 * caller passed one. layoutLabel puts the label inside the margins, there and again on each
 * resize.
 */
#include "ResultView.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

namespace {
constexpr int verticalMargin = 12;
constexpr int bannerSideMargin = 16;
} // namespace

QColor backgroundColor(ResultViewState state)
{
    return namedQColor(backgroundColorName(state));
}

ResultView::ResultView(const QString& message, ResultViewState state, std::optional<qreal> height,
                       qreal additionalTopInset, QWidget* parent)
    : View(parent), additionalTopInset(additionalTopInset), fixedHeight(height), state_(state)
{
    setObjectName(QStringLiteral("ResultView"));
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText); // the server's error messages among them
    label->setFont(systemFont(13, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    titleLabel = label;
    const int width = mainScreenSize().width();
    const int textWidth = std::max(0, width - 2 * bannerSideMargin);
    label->setText(message);
    // An empty message counts as no line, so with no inset the natural height is just the margins,
    // 12 + 12 = 24.
    const int textHeight = message.isEmpty() ? 0 : label->heightForWidth(textWidth);
    const qreal natural = additionalTopInset + verticalMargin + textHeight + verticalMargin;
    setFixedSize(width, qRound(height.value_or(natural)));
    setBackgroundColor(backgroundColor(state));
    // Qt holds back a hidden widget's resize event until it is shown, so the label gets its place
    // here.
    layoutLabel();
}

void ResultView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutLabel();
}

void ResultView::layoutLabel()
{
    // The inset counts only at the top; a height too small for the margins leaves the label 0
    // high, not negative.
    const int top = qRound(additionalTopInset) + verticalMargin;
    titleLabel->setGeometry(bannerSideMargin, top, std::max(0, width() - 2 * bannerSideMargin),
                            std::max(0, height() - top - verticalMargin));
}

} // namespace fleet
