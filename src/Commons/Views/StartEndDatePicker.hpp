#pragma once

#include "DatePickerView.hpp"
#include "View.hpp"

#include <QPointer>

class QVariantAnimation;

namespace fleet {

class Localization;

// A dimming overlay over its owner's whole area with a DatePickerView waiting just below
// its lower edge. showPicker() lifts the panel by its 260-point height and shows the overlay,
// hidePicker() lowers it and makes the overlay transparent, both over 0.3 s. A click outside
// the panel of a shown overlay slides it away; a hidden overlay lets every click through to
// the views under it. From the keyboard the shown panel has the focus and Escape slides it away;
// closed, the overlay is hidden, takes no focus and no keys, and the focus is back on what opened it.
class StartEndDatePicker final : public View {
    Q_OBJECT
public:
    static constexpr int pickerHeight = 260;
    static constexpr int slideDurationMs = 300;

    explicit StartEndDatePicker(const Localization& texts, QWidget* parent = nullptr);

    // The panel, made on first use: titled with the localised "DATE", at the moment of its
    // making, which is also the latest day it allows, in startDate.
    DatePickerView* datePicker();

    void showPicker(bool animated = true);
    void hidePicker(bool animated = true);
    // The panel's lift: 0 while hidden, -260 when shown.
    qreal panelOffset() const { return offset_; }
    qreal overlayAlpha() const { return alpha_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void slide(qreal offset, qreal alpha, bool animated);
    void apply(qreal offset, qreal alpha);

    QPointer<DatePickerView> datePicker_;
    qreal offset_ = 0;
    qreal alpha_ = 0;
    QPointer<QVariantAnimation> animation_;
    QPointer<QWidget> opener_;
    bool open_ = false; // from showPicker() to hidePicker()
    const Localization& texts_;
};

} // namespace fleet
