/*
 * Draws a stepping spinner: a timer advances the step and asks for a repaint, and the paint
 * handler derives each spoke's opacity from its distance behind that step. Starting and stopping
 * switch the timer and the visibility together, and the step is kept, so a restart goes on from
 * where it stopped.
 */
#include "ActivityIndicatorView.hpp"

#include "Platform/Localization.hpp"
#include <QPainter>
#include <QTimer>

namespace fleet {

namespace {
constexpr int spokes = 8;
// Integer division gives 83 ms, so a turn of 8 steps takes 664 ms.
constexpr int stepMs = 1000 / 12;
} // namespace

ActivityIndicatorView::ActivityIndicatorView(const Localization& texts, Style style, QWidget* parent)
    : QWidget(parent), style_(style), timer_(new QTimer(this))
{
    setAccessibleName(QString::fromStdString(texts.text("A11Y_LOADING")));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(stepMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
    setFixedSize(sizeHint());
    hide();
}

QSize ActivityIndicatorView::sizeHint() const
{
    return style_ == Style::large ? QSize(37, 37) : QSize(20, 20);
}

void ActivityIndicatorView::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ActivityIndicatorView::startAnimating()
{
    timer_->start();
    show();
}

void ActivityIndicatorView::stopAnimating()
{
    timer_->stop();
    hide();
}

bool ActivityIndicatorView::isAnimating() const
{
    return timer_->isActive();
}

void ActivityIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    // At least 2 thick: a side of 20 would give 1.8, while 37 gives about 3.4.
    const qreal thickness = std::max<qreal>(2, side / 11);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < spokes; ++i) {
        QColor spoke = color_;
        // The spoke of the current step is solid; those behind it fade out.
        const int age = (step_ - i + spokes) % spokes;
        // At step 2, spoke 2 has age 0 and full opacity, spoke 1 has age 1 and about 0.89, and
        // spoke 3 has age 7 and 0.2.
        spoke.setAlphaF(color_.alphaF() * (1.0 - 0.8 * age / (spokes - 1)));
        painter.setPen(QPen(spoke, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * i / spokes - 90);
        // Round caps add half the thickness at each end, so the line is shortened by that much to
        // stay between inner and outer.
        painter.drawLine(QPointF(inner + thickness / 2, 0), QPointF(outer - thickness / 2, 0));
        painter.restore();
    }
}

} // namespace fleet
