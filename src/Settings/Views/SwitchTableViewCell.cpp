/*
 * A settings row with a title and a switch, whose toggles are decided by a delegate. configure()
 * stores the row and paints it; a user's click then runs switchPressed(), which asks the delegate
 * about the stored row and either reports a changed copy or lets the switch move back. The stored
 * row is not altered by a toggle, so it keeps the old value until configure() is called again.
 */
#include "SwitchTableViewCell.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/TextHelpers.hpp"

#include <QTimer>

namespace fleet {

SwitchTableViewCell::SwitchTableViewCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    switch_ = new CustomSwitch(texts, contentView());
    // Created after the label and the switch, so it is stacked above both siblings and can cover
    // them.
    blankView = new View(contentView());
    blankView->setBackgroundColor(namedQColor("white_with_alpha_50"));
    blankView->hide();
    // clicked() comes from the user only; setting the state from code emits nothing.
    connect(switch_, &QAbstractButton::clicked, this, [this] { switchPressed(); });
    applyAppearance();
    setSelectionStyle(SelectionStyle::none);
}

void SwitchTableViewCell::applyAppearance()
{
    switch_->setOnTintColor(appearance.switchOnTintColorBackgroundColor);
    setTextColor(*titleLabel, namedQColor("dark_gray_5"));
}

void SwitchTableViewCell::configure(const SettingsViewModel& model)
{
    viewModel = model;
    switch_->setOn(boolValue(model.currentValue));
    titleLabel->setText(QString::fromStdString(model.title));
    switch_->setAccessibleName(titleLabel->text());
    blankView->setVisible(!model.isEnabled);
}

// Runs after the switch has already moved, so isOn() is the wanted state while viewModel still has
// the old one: a row at "0" that is clicked is offered as "0" and, once accepted, reported as "1".
void SwitchTableViewCell::switchPressed()
{
    if (!viewModel)
        return;
    // The lock keeps the delegate alive through both calls.
    auto owner = delegate.lock();
    if (owner && owner->switchCellShouldChangeValue(*this, *viewModel)) {
        SettingsViewModel changed = *viewModel;
        changed.currentValue.assign(1, switch_->isOn() ? '1' : '0');
        owner->switchCellDidChangeValue(*this, changed);
        return;
    }
    // Turned back on the next turn of the event loop, after the press has finished.
    if (switch_)
        QTimer::singleShot(0, switch_, [control = switch_] { control->setOn(!control->isOn()); });
}

void SwitchTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const QSize size = switch_->sizeHint();
    switch_->setGeometry(width() - 16 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    // The title ends 8 px before the switch: in a cell 320 wide with a switch 50 wide, the switch
    // starts at 254 and the title gets 230.
    titleLabel->setGeometry(16, 0, std::max(0, switch_->x() - 8 - 16), height());
    blankView->setGeometry(rect());
}

} // namespace fleet
