/*
 * Slides a red strip down over the top of the host widget and back up again. The pointer to the
 * current strip is the whole state: showBanner() does nothing while it is set, and hideBanner()
 * clears it and leaves the old strip to delete itself.
 */
#include "ConnectionBanner.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace fleet {

ConnectionBanner::ConnectionBanner(QWidget& host) : host_(&host) {}

ConnectionBanner::~ConnectionBanner()
{
    // The strip is a child of the host, so it may already be gone with it; the guarded pointer is
    // then null.
    if (banner_)
        banner_->deleteLater();
}

bool ConnectionBanner::isShown() const
{
    return banner_ && banner_->isVisible();
}

void ConnectionBanner::showBanner(const std::string& text)
{
    if (!host_ || banner_)
        return;
    auto* banner = new QWidget(host_);
    banner->setObjectName(QStringLiteral("connectionBanner"));
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, namedQColor("red_1"));
    banner->setPalette(palette);
    auto* layout = new QVBoxLayout(banner);
    layout->setContentsMargins(16, 8, 16, 8);
    auto* label = makeLabel(systemFont(15, QFont::DemiBold), Qt::white, banner);
    label->setText(QString::fromStdString(text));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    banner->setAccessibleName(label->text());
    const int height = 44;
    banner->setGeometry(0, -height, host_->width(), height);
    banner->show();
    banner->raise();
    auto* slide = new QPropertyAnimation(banner, "pos", banner);
    slide->setDuration(500);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(QPoint(0, -height));
    slide->setEndValue(QPoint(0, 0));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    banner_ = banner;
}

void ConnectionBanner::hideBanner()
{
    if (!banner_)
        return;
    QWidget* banner = banner_;
    // Cleared before the slide starts, so a second hide does nothing and a new strip can be shown
    // while the old one is still leaving.
    banner_ = nullptr;
    auto* slide = new QPropertyAnimation(banner, "pos", banner);
    slide->setDuration(500);
    slide->setEasingCurve(QEasingCurve::InCubic);
    // No start value is set, so the slide begins wherever the strip is now, even halfway down.
    slide->setEndValue(QPoint(0, -banner->height()));
    QObject::connect(slide, &QPropertyAnimation::finished, banner, &QObject::deleteLater);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace fleet
