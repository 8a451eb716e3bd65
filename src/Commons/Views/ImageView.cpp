/*
 * Keeps one image and paints it centred over what the base view draws, working out its size afresh
 * at each repaint.
 */
#include "ImageView.hpp"

#include <QPainter>

namespace fleet {

ImageView::ImageView(QWidget* parent) : View(parent) {}

void ImageView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    mode_ = mode;
    update();
}

void ImageView::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = image_.deviceIndependentSize();
    // Fitting enlarges as well as shrinks: 20 by 10 in a 100 by 100 view becomes 100 by 50, placed
    // at y 25.
    if (mode_ == ContentMode::scaleAspectFit)
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter.drawImage(target, image_);
}

} // namespace fleet
