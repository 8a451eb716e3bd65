/*
 * Shows a row of pill buttons and keeps one index as the selection. Titles create the buttons, and
 * a selection resets every button to the plain look before filling the chosen one. The looks are
 * copied into the buttons, so a colour changed on the control shows only when they are applied
 * again, by selectSegment() or new titles. The font is read only when buttons are made. Taps take
 * their own path, which also calls the delegate.
 */
#include "CustomSegmentedControl.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace fleet {

namespace {
constexpr qreal cornerRadius = 16;
constexpr int spacing = 8;
} // namespace

SegmentButton::SegmentButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    layer.paint(painter, rect());
    painter.setPen(titleColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

CustomSegmentedControl::CustomSegmentedControl(QWidget* parent)
    : View(parent), noSelectorTextColor(namedQColor("dark_gray_2")), buttonFont(systemFont(14))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
}

void CustomSegmentedControl::setButtonTitles(const QStringList& titles)
{
    titles_ = titles;
    createButtons();
    // The selection survives new titles. With index 2 and only two titles nothing is filled, but
    // the index stays, and three titles later fill the third pill. The index starts at 0, so the
    // first titles show their first pill selected.
    if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(buttons_.size()))
        selectSegment(selectedIndex_);
}

void CustomSegmentedControl::createButtons()
{
    // Deleting a button also removes it from the layout, so only the list of pointers is left to
    // clear.
    for (SegmentButton* button : buttons_)
        delete button;
    buttons_.clear();
    for (const QString& title : titles_) {
        auto* button = new SegmentButton(this);
        button->setFont(buttonFont);
        button->setText(title);
        applyUnselectedLook(*button);
        button->layer.backgroundColor = Qt::transparent;
        // The captured pointer cannot outlive its button here, because the connection ends with
        // the button that sends the signal.
        connect(button, &QAbstractButton::clicked, this, [this, button] { buttonAction(button); });
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
}

void CustomSegmentedControl::applyUnselectedLook(SegmentButton& button) const
{
    button.titleColor = noSelectorTextColor;
    button.layer = LayerStyle{noSelectorViewColor, namedQColor("light_gray_4"), 1, cornerRadius};
    button.update();
}

void CustomSegmentedControl::applySelectedLook(SegmentButton& button) const
{
    button.titleColor = selectorTextColor;
    // The theme's colour is resolved now and stored in the layer, which is why a palette change
    // has to apply the looks again.
    button.layer = LayerStyle{selectorViewColor.value_or(baseColor(*this)), Qt::transparent, 0, cornerRadius};
    button.update();
}

void CustomSegmentedControl::selectSegment(int index)
{
    // An index outside the titles selects nothing visible and is kept for later titles.
    for (SegmentButton* button : buttons_)
        applyUnselectedLook(*button);
    selectedIndex_ = index;
    if (index >= 0 && index < static_cast<int>(buttons_.size()))
        applySelectedLook(*buttons_[static_cast<std::size_t>(index)]);
}

void CustomSegmentedControl::changeEvent(QEvent* event)
{
    View::changeEvent(event);
    // Selecting the same index again refreshes all the pills without telling the delegate.
    if (event->type() == QEvent::PaletteChange)
        selectSegment(selectedIndex_);
}

void CustomSegmentedControl::buttonAction(SegmentButton* sender)
{
    // The loop runs on past the tapped pill so that later ones are reset too. Going from pill 2 to
    // pill 0 handles 0 first, then clears 1 and 2.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        applyUnselectedLook(*buttons_[i]);
        if (buttons_[i] != sender)
            continue;
        // Stored before the delegate is called, so selectedIndex() already gives the new segment
        // there.
        selectedIndex_ = static_cast<int>(i);
        if (auto receiver = delegate.lock())
            receiver->customSegmentedControl(*this, selectedIndex_);
        applySelectedLook(*buttons_[i]);
    }
}

} // namespace fleet
