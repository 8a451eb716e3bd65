/*
 * Builds a banner from a wrapped message and a button, and places both by hand instead of with a
 * Qt layout. The appearance is applied once, in the constructor. heightForWidth works out how tall
 * the banner must be and layoutContent places the children with the same margins and text
 * measurement, so the two must change together.
 */
#include "PopUpWithButton.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

namespace {
constexpr int sideMargin = 16;
constexpr int gap = 8;
} // namespace

PopUpWithButton::Appearance PopUpWithButton::Appearance::defaultAppearance()
{
    // Filled in the order the fields are declared, so reordering the struct means reordering this
    // list.
    return {namedQColor("dark_gray_4"), Qt::white, 4, 2, Qt::white, Qt::white, namedQColor("dark_gray_3")};
}

PopUpWithButton::PopUpWithButton(Appearance appearance, std::function<void()> onAction, QWidget* parent)
    : View(parent), appearance(std::move(appearance)), onAction(std::move(onAction))
{
    auto* button = new TextButton(this);
    button->setContentInsets(QMargins(10, 5, 10, 5));
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    actionButton = button;
    messageLabel = label;

    // The parameter of the same name has been moved from, so the member is read through this->.
    setBackgroundColor(this->appearance.backgroundColor);
    setTextColor(*label, this->appearance.messageColor);
    button->layer() = LayerStyle{this->appearance.buttonBackgroundColor, this->appearance.buttonBorderColor,
                                 this->appearance.buttonCornerWidth, this->appearance.buttonCornerRadius};
    button->setTitleColor(this->appearance.buttonTitleColor);
    connect(button, &QAbstractButton::clicked, this, [this] { actionButtonPressed(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PopUpWithButton::setTopInset(qreal inset)
{
    topInset_ = inset;
    // The inset is part of the height, so the parent's layout has to ask for it again.
    updateGeometry();
    layoutContent();
}

void PopUpWithButton::actionButtonPressed()
{
    if (onAction)
        onAction();
}

int PopUpWithButton::heightForWidth(int width) const
{
    const int text = textHeight(messageLabel->text(), std::max(0, width - 2 * sideMargin), messageLabel->font());
    // With an inset of 16, text 34 high and a button 30 high: 16 + 34 + 8 + 30 + 8 = 96.
    return qRound(topInset_) + text + gap + actionButton->sizeHint().height() + gap;
}

QSize PopUpWithButton::sizeHint() const
{
    const int width = std::max(240, parentWidget() ? parentWidget()->width() : 0);
    return {width, heightForWidth(width)};
}

void PopUpWithButton::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutContent();
}

void PopUpWithButton::layoutContent()
{
    const int textWidth = std::max(0, width() - 2 * sideMargin);
    const int text = textHeight(messageLabel->text(), textWidth, messageLabel->font());
    messageLabel->setGeometry(sideMargin, qRound(topInset_), textWidth, text);
    const QSize button = actionButton->sizeHint();
    // QRect's bottom() is the last row inside, hence the + 1 before the gap.
    actionButton->setGeometry(width() - sideMargin - button.width(), messageLabel->geometry().bottom() + 1 + gap,
                              button.width(), button.height());
}

} // namespace fleet
