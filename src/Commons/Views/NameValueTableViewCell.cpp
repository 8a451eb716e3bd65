/*
 * Shows a name and a value as two labels in a row, the name set from the top edge and the value
 * from the bottom, so added height opens the gap between them.
 */
#include "NameValueTableViewCell.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

NameValueTableViewCell::NameValueTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::none);
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    valueLabel = makeLabel(systemFont(12), namedQColor("dark_gray_2"), contentView());
}

void NameValueTableViewCell::configure(const NameValueViewModel& model)
{
    titleLabel->setText(QString::fromStdString(model.title));
    // With neither a value nor a placeholder the label is left empty.
    valueLabel->setText(QString::fromStdString(!model.value.empty() ? model.value : model.placeholder.value_or("")));
}

void NameValueTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    // 16 points on each side: a row 390 wide leaves 358, and one narrower than 32 leaves 0.
    const int inner = std::max(0, width() - 32);
    const int valueHeight = valueLabel->sizeHint().height();
    titleLabel->setGeometry(16, 8, inner, titleLabel->sizeHint().height());
    valueLabel->setGeometry(16, height() - 9 - valueHeight, inner, valueHeight);
}

} // namespace fleet
