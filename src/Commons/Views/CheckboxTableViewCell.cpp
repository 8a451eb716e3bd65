/*
 * Rebuilds its column of rows at each setup and keeps the choice single. A tapped row ticks itself
 * and then calls checkboxViewDidTap, where the cell unticks the other rows and passes the title on
 * to its own delegate. That delegate may call setup again in the middle of the loop, so rows are
 * held by QPointer and old ones are deleted late.
 */
#include "CheckboxTableViewCell.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

#include <QVBoxLayout>

namespace fleet {

// Rows take their delegate as a weak_ptr, so the cell needs a shared handle to itself; an owning
// one would keep the cell from ever being released.
CheckboxTableViewCell::CheckboxTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), self_(nonOwningHandle(this))
{
    setSelectionStyle(SelectionStyle::none);
    titleLabel = makeLabel(systemFont(13), namedQColor("dark_gray_2"), contentView());
    valuesContentView = new View(contentView());
    // The hairline over the values.
    topLine_ = new View(contentView());
    topLine_->setBackgroundColor(namedQColor("light_gray_4"));
}

int CheckboxTableViewCell::heightForValues(std::size_t count)
{
    // Three values give 40 + 3 * 52 = 196.
    return titleAreaHeight + static_cast<int>(count) * rowHeight;
}

void CheckboxTableViewCell::setup(const std::optional<QString>& title, const std::vector<std::string>& values)
{
    if (checkboxViews)
        checkboxViews->clear();
    // The old rows go on the next turn: the tap of one of them may be what set the cell up again.
    for (QWidget* child : valuesContentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    // A widget accepts a new layout only when it has none, so the old one is deleted at once,
    // unlike the rows.
    delete valuesContentView->layout();
    titleLabel->setText(title.value_or(QString()));

    auto* stack = new QVBoxLayout(valuesContentView);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    checkboxViews.emplace();
    for (const std::string& value : values) {
        auto* row = new CheckboxView(valuesContentView);
        row->titleLabel->setText(QString::fromStdString(value));
        row->isChecked = false;
        row->updateImage();
        row->delegate = std::static_pointer_cast<CheckboxViewDelegate>(self_);
        row->setFixedHeight(rowHeight);
        checkboxViews->push_back(row);
        stack->addWidget(row);
    }
    // The stretch takes any spare height, which keeps the fixed-height rows together at the top.
    stack->addStretch();
}

void CheckboxTableViewCell::checkboxViewDidTap(CheckboxView& view)
{
    if (!checkboxViews)
        return;
    // A copy: the delegate may set the cell up again while it is told.
    const std::vector<QPointer<CheckboxView>> rows = *checkboxViews;
    for (const QPointer<CheckboxView>& row : rows) {
        if (!row)
            continue;
        if (row == &view) {
            // The tapped row has ticked itself already. Rows listed before it are cleared before
            // the delegate hears of the tap, later ones afterwards.
            if (auto owner = delegate.lock())
                owner->cell(*this, row->titleLabel->text().toStdString());
        } else {
            row->isChecked = false;
            row->updateImage();
        }
    }
}

void CheckboxTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    titleLabel->setGeometry(16, 12, std::max(0, width() - 32), titleAreaHeight - 16);
    valuesContentView->setGeometry(0, titleAreaHeight, width(), std::max(0, height() - titleAreaHeight));
    topLine_->setGeometry(0, titleAreaHeight, width(), 1);
    // The line shares its pixel row with the top of the values view, so it must stay in front.
    topLine_->raise();
}

} // namespace fleet
