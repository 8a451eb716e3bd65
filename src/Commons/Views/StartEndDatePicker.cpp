#include "StartEndDatePicker.hpp"

#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "ViewHelpers.hpp"

#include <QApplication>
#include <QCalendarWidget>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimeEdit>
#include <QVariantAnimation>

namespace fleet {

StartEndDatePicker::StartEndDatePicker(const Localization& texts, QWidget* parent) : View(parent), texts_(texts)
{
    setBackgroundColor(namedQColor("dark_gray_5_with_alpha_50"));
    setAccessibleName(firstUppercased(QString::fromStdString(texts_.text("DATE"))));
    datePicker();
    apply(0, 0);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Also while it is still rising: the user has seen it come.
        if (open_)
            hidePicker(true);
    });
}

DatePickerView* StartEndDatePicker::datePicker()
{
    if (!datePicker_) {
        auto* panel = new DatePickerView(texts_, this);
        panel->titleLabel->setText(firstUppercased(QString::fromStdString(texts_.text("DATE"))));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        panel->datePicker->setMinimumDate(std::nullopt);
        panel->datePicker->setMaximumDate(now);
        panel->setDate(now);
        panel->state = DatePickerViewState::startDate;
        panel->updatePickerMode();
        datePicker_ = panel;
        apply(offset_, alpha_);
    }
    return datePicker_;
}

void StartEndDatePicker::showPicker(bool animated)
{
    if (QWidget* focused = QApplication::focusWidget(); focused && !isAncestorOf(focused))
        opener_ = focused;
    open_ = true;
    show();
    raise();
    slide(-pickerHeight, 1, animated);
    // The keyboard goes to the panel's day (or time) field at once, so arrows pick a date.
    if (QWidget* calendar = datePicker()->datePicker->calendar(); calendar->isVisibleTo(this))
        calendar->setFocus(Qt::OtherFocusReason);
    else
        datePicker()->datePicker->timeEdit()->setFocus(Qt::OtherFocusReason);
}

void StartEndDatePicker::hidePicker(bool animated)
{
    // The keyboard goes back to what opened the panel, and nothing of the panel keeps it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        if (opener_ && opener_->isVisible() && opener_->isEnabled())
            opener_->setFocus(Qt::OtherFocusReason);
        else
            focused->clearFocus();
    }
    opener_.clear();
    open_ = false;
    // A panel that had not begun to rise goes at once.
    slide(0, 0, animated && (alpha_ > 0 || offset_ < 0));
}

void StartEndDatePicker::slide(qreal offset, qreal alpha, bool animated)
{
    if (animation_)
        animation_->stop();
    if (!animated) {
        apply(offset, alpha);
        return;
    }
    const qreal fromOffset = offset_;
    const qreal fromAlpha = alpha_;
    QVariantAnimation* animation =
        progressAnimation(*this, slideDurationMs, QEasingCurve::InOutQuad, [=, this](qreal t) {
            apply(fromOffset + (offset - fromOffset) * t, fromAlpha + (alpha - fromAlpha) * t);
        });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void StartEndDatePicker::apply(qreal offset, qreal alpha)
{
    offset_ = offset;
    alpha_ = alpha;
    setAlpha(*this, alpha);
    // Fully transparent, the overlay is no target for clicks; closed, it is no target for the
    // keyboard either (Tab, Space), as it is not on screen.
    setAttribute(Qt::WA_TransparentForMouseEvents, alpha <= 0);
    if (!open_ && offset >= 0 && alpha <= 0)
        hide();
    if (datePicker_)
        datePicker_->setGeometry(0, qRound(height() + offset), width(), pickerHeight);
}

void StartEndDatePicker::mousePressEvent(QMouseEvent* event)
{
    if (datePicker_ && !datePicker_->geometry().contains(event->position().toPoint()))
        hidePicker(true);
    event->accept();
}

void StartEndDatePicker::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    apply(offset_, alpha_);
}

} // namespace fleet
