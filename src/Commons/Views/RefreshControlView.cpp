/*
 * Lays out a spinner and a message as one centred row and switches both on and off together. No
 * layout manages contentView, which holds the row, so each resize stretches it over the whole
 * widget. The flag behind isAnimatingFinal changes in the same two methods.
 */
#include "RefreshControlView.hpp"

#include "ActivityIndicatorView.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QHBoxLayout>

namespace fleet {

RefreshControlView::RefreshControlView(const Localization& texts, QWidget* parent)
    : QWidget(parent), contentView(new QWidget(this)),
      activityIndicatorView(new ActivityIndicatorView(texts, ActivityIndicatorView::Style::medium)),
      messageLabel(new QLabel)
{
    auto* row = new QHBoxLayout(contentView);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    // This stretch and the one at the end share the spare width equally, which keeps what is
    // visible between them centred.
    row->addStretch();
    // Both widgets were made without a parent; the layout hands them to contentView, which then
    // owns them.
    row->addWidget(activityIndicatorView);
    row->addWidget(messageLabel);
    row->addStretch();
    followTheme(*activityIndicatorView, [view = activityIndicatorView] { view->setColor(baseColor(*view)); });
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setFont(systemFont(13));
    QPalette palette = messageLabel->palette();
    palette.setColor(QPalette::WindowText, namedQColor("dark_gray_2"));
    messageLabel->setPalette(palette);
    messageLabel->hide();
}

void RefreshControlView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    contentView->setGeometry(rect());
}

void RefreshControlView::startAnimating()
{
    messageLabel->show();
    animatingFinal_ = false;
    activityIndicatorView->startAnimating();
}

void RefreshControlView::stopAnimating()
{
    messageLabel->hide();
    animatingFinal_ = true;
    activityIndicatorView->stopAnimating();
}

} // namespace fleet
