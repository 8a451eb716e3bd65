/*
 * Stretches a given map widget over the whole window with a close button on top, repeats that
 * layout on every resize, and turns both the button's click and Escape into closeRequested without
 * closing anything itself.
 */
#include "Maps/Views/FloatingMapView.hpp"

#include "Platform/Qt/IconFontLoader.hpp"

#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QToolButton>

namespace fleet {

namespace {
constexpr int buttonSide = 30;
constexpr int buttonInset = 6;
} // namespace

FloatingMapView::FloatingMapView(QWidget* mapView, const IconFontProvider& icons, QWidget* parent)
    : QWidget(parent), mapView_(mapView), closeButton_(new QToolButton(this))
{
    setAccessibleName(tr("Floating map"));
    // As a child, the map is deleted with this window unless it is given another parent first; a
    // null map leaves just the button.
    if (mapView_)
        mapView_->setParent(this);
    closeButton_->setAccessibleName(tr("Close map"));
    closeButton_->setToolTip(tr("Close map"));
    closeButton_->setFixedSize(buttonSide, buttonSide);
    closeButton_->setAutoRaise(true);
    const QImage glyph =
        icons.image(IconFontCode::cross, palette().color(QPalette::ButtonText), std::nullopt, std::nullopt, 18);
    if (!glyph.isNull())
        closeButton_->setIcon(QIcon(QPixmap::fromImage(glyph)));
    else
        closeButton_->setText(QStringLiteral("×"));
    closeButton_->setIconSize(QSize(18, 18));
    // The button stands over the map: it is raised after the map became a child.
    closeButton_->raise();
    connect(closeButton_, &QToolButton::clicked, this, &FloatingMapView::closeRequested);
    layOut();
}

void FloatingMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void FloatingMapView::keyPressEvent(QKeyEvent* event)
{
    // Escape ends here; other keys keep the default handling.
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingMapView::layOut()
{
    if (mapView_)
        mapView_->setGeometry(rect());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // At a width of 200 the button starts at 200 - 6 - 30 = 164, or at 6 when the layout runs
    // right to left.
    const int x = rightToLeft ? buttonInset : width() - buttonInset - buttonSide;
    closeButton_->move(x, buttonInset);
    closeButton_->raise();
}

} // namespace fleet
