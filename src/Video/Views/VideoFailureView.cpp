/*
 * Lays a message and a retry button in the middle of a dark veil. The constructor builds both and
 * leaves the view hidden; showFailure fits it to the parent and brings it up, and the button takes
 * it down and calls the owner back. Positions are worked out again at each resize.
 */
#include "Video/Views/VideoFailureView.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace fleet {
namespace {

constexpr int buttonWidth = 140;
constexpr int buttonHeight = 32;
constexpr int gap = 8;
constexpr int inset = 8;

} // namespace

VideoFailureView::VideoFailureView(const Localization& texts, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(text(texts, "VIDEO_NOT_PLAYED"));
    messageLabel = makeLabel(systemFont(13), Qt::white, this);
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setText(text(texts, "VIDEO_NOT_PLAYED"));
    tryAgainButton = new CustomButton(this);
    tryAgainButton->setText(text(texts, "TRY_AGAIN"));
    tryAgainButton->setAccessibleName(text(texts, "TRY_AGAIN"));
    tryAgainButton->setFont(systemFont(13));
    tryAgainButton->setCornerRadius(8);
    tryAgainButton->setEnabled(true);
    connect(tryAgainButton, &QPushButton::clicked, this, [this] {
        // Hidden before the callback runs, so a retry that fails at once and calls showFailure
        // leaves the veil up.
        hide();
        if (tryAgain)
            tryAgain();
    });
    fillParent(this);
    hide();
}

void VideoFailureView::showFailure()
{
    fillParent(this);
    raise();
    show();
}

void VideoFailureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), namedQColor("black_with_alpha_70"));
}

void VideoFailureView::resizeEvent(QResizeEvent*)
{
    const int width = std::max(0, this->width() - 2 * inset);
    const int labelHeight = messageLabel->heightForWidth(width);
    // Label, gap and button are centred as one block: at height 105 with a 16-point label, top is
    // (105 - 16 - 8 - 32) / 2 = 24 and the button starts at 48. A tall label stops at the inset
    // instead of starting above the view.
    const int top = std::max(inset, (height() - labelHeight - gap - buttonHeight) / 2);
    messageLabel->setGeometry(inset, top, width, labelHeight);
    tryAgainButton->setGeometry((this->width() - buttonWidth) / 2, top + labelHeight + gap, buttonWidth, buttonHeight);
}

} // namespace fleet
