/*
 * Builds a hidden panel with a centred message above a retry button, and shows it on demand with
 * the failure's text. The button passes its clicks to the callback given at construction.
 */
#include "LoadFailureView.hpp"

#include "KitText.hpp"
#include "ViewHelpers.hpp"

#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QVBoxLayout>

namespace fleet {

LoadFailureView::LoadFailureView(const Localization& texts, std::function<void()> onRetry, QWidget* parent)
    : View(parent), onRetry_(std::move(onRetry))
{
    setBackgroundColor(namedQColor("light_gray_1"));
    messageLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), this);
    // Markup characters in a message are shown as they are, not interpreted.
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignCenter);
    retryButton = new QPushButton(text(texts, "TRY_AGAIN"), this);
    retryButton->setAccessibleName(text(texts, "TRY_AGAIN"));
    QObject::connect(retryButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without a callback ignores the
        // click.
        if (onRetry_)
            onRetry_();
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 16, 30, 16);
    column->setSpacing(16);
    // Equal stretches above and below keep the message and button centred vertically.
    column->addStretch(1);
    column->addWidget(messageLabel);
    column->addWidget(retryButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    hide();
}

void LoadFailureView::showFailure(const QString& message)
{
    messageLabel->setText(message);
    setAccessibleName(message);
    show();
    // Siblings made after this view would otherwise be stacked over it.
    raise();
    // The keys go on to the button, unless the window is elsewhere.
    if (QWidget* focus = QApplication::focusWidget(); !focus || focus->window() == window())
        retryButton->setFocus(Qt::OtherFocusReason);
}

} // namespace fleet
