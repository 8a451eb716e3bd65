/*
 * Lays out the centred logo and the spinner under it. The spinner starts hidden, and
 * startAnimating and stopAnimating change its visibility together with its motion.
 */
#include "SplashView.hpp"

#include "Commons/Views/ActivityView.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "SignInImages.hpp"

namespace fleet {

SplashView::SplashView(const Localization& texts, QWidget* parent)
    : View(parent), logoImageView(new QLabel(this)), activityView(new ActivityView(texts, std::nullopt, 45, 1, this))
{
    setBackgroundColor(Qt::white);
    logoImageView->setPixmap(signInImage(SignInImage::splashLogo, devicePixelRatioF()));
    logoImageView->setAccessibleName(QString::fromStdString(texts.text("SIGN_IN")));
    activityView->resize(spinnerSize, spinnerSize);
    activityView->hide();
}

void SplashView::startAnimating()
{
    activityView->show();
    activityView->startAnimating();
}

void SplashView::stopAnimating()
{
    activityView->stopAnimating();
    activityView->hide();
}

void SplashView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // The logo's logical size is used, since its pixmap may hold more pixels. In a 400 × 800 view,
    // a 100 × 60 logo lands at (150, 370). QRect's bottom() is then 429, so 1 plus the gap of 8
    // puts the spinner at y 438.
    const QSize logo = logoImageView->pixmap().deviceIndependentSize().toSize();
    logoImageView->setGeometry((width() - logo.width()) / 2, (height() - logo.height()) / 2, logo.width(),
                               logo.height());
    activityView->move((width() - activityView->width()) / 2, logoImageView->geometry().bottom() + 1 + spinnerGap);
}

} // namespace fleet
