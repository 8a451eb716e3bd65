/*
 * Lays out a card with a title, a time wheel and two buttons, and passes button presses on to the
 * owner's closures. Each part is made by its accessor on the first call and returned as it is
 * afterwards. The constructor calls all four accessors while building the layout, so later calls
 * find finished parts. The texts are kept by reference and must outlive the card.
 */
#include "CustomDatePicker.hpp"

#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "TableViewCell.hpp"
#include "ViewHelpers.hpp"

#include <QBoxLayout>

namespace fleet {

CustomDatePicker::CustomDatePicker(const Localization& texts, QWidget* parent) : View(parent), texts_(texts)
{
    setBackgroundColor(namedQColor("light_gray_1"));
    setBorder(namedQColor("light_gray_4"), 1, 12);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    // The order in this list is the order on screen: close leads, done follows.
    for (TextButton* button : {closeButton(), doneButton()}) {
        button->setFixedHeight(44);
        // With the width hint ignored and the same stretch of 1, both buttons get half the row
        // however long their translated titles are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    auto* column = new QVBoxLayout(this);
    // Inside the border, so the card's rounded corners stay clear.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    titleLabel()->setFixedHeight(44);
    column->addWidget(titleLabel());
    // The separators are made without a parent; adding them to the layout makes them children of
    // the card, which then deletes them.
    column->addWidget(new SeparatorLine(namedQColor("light_gray_4"), 0.5, Qt::Horizontal));
    // The only stretch in the column: the wheel takes the height left over by the title, the lines
    // and the buttons, which keep 44 each.
    column->addWidget(datePicker(), 1);
    column->addWidget(new SeparatorLine(namedQColor("light_gray_4"), 0.5, Qt::Horizontal));
    column->addLayout(buttons);
}

QLabel* CustomDatePicker::titleLabel()
{
    // The null check makes the part once, so a caller may restyle the returned label and find it
    // unchanged on the next call. The other accessors work the same way.
    if (!titleLabel_) {
        titleLabel_ = makeLabel(systemFont(16, QFont::DemiBold), namedQColor("dark_gray_5"), this);
        titleLabel_->setAlignment(Qt::AlignCenter);
        titleLabel_->setText(QString::fromStdString(texts_.text("LOCATOR_ALERT_TITLE")));
    }
    return titleLabel_;
}

DateWheelPicker* CustomDatePicker::datePicker()
{
    if (!datePicker_) {
        datePicker_ = new DateWheelPicker(texts_, this);
        datePicker_->setMode(DatePickerMode::time);
        datePicker_->setTextColor(namedQColor("dark_gray_5"));
        datePicker_->setPickerLocale(QLocale(QStringLiteral("en_GB")));
        // The British form whatever the languages: a 24-hour clock.
        datePicker_->setUses12HourClock(false);
        datePicker_->setMinimumHeight(120);
    }
    return datePicker_;
}

TextButton* CustomDatePicker::closeButton()
{
    if (!closeButton_) {
        closeButton_ = new TextButton(this);
        closeButton_->setTitleColor(namedQColor("blue_1"));
        closeButton_->setText(QString::fromStdString(texts_.text("CLOSE")));
        closeButton_->setFont(systemFont(17));
        // The click goes through the public method, so calling that method from code has the same
        // effect as a click.
        connect(closeButton_, &QAbstractButton::clicked, this, [this] { cancelButtonPressed(); });
    }
    return closeButton_;
}

TextButton* CustomDatePicker::doneButton()
{
    if (!doneButton_) {
        doneButton_ = new TextButton(this);
        doneButton_->setTitleColor(namedQColor("blue_1"));
        doneButton_->setText(QString::fromStdString(texts_.text("done")));
        doneButton_->setFont(systemFont(17));
        connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonPressed(); });
    }
    return doneButton_;
}

void CustomDatePicker::cancelButtonPressed()
{
    // An unset closure makes the press do nothing; calling an empty std::function would throw.
    if (onCancel)
        onCancel();
}

void CustomDatePicker::doneButtonPressed()
{
    // The wheel is read at the moment of the press, so the closure gets its current value as a
    // QDateTime, although the mode offers only the time.
    if (onDone)
        onDone(datePicker()->date());
}

} // namespace fleet
