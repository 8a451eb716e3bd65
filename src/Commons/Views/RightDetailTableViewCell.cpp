/*
 * Shows a title and a detail in one row and shares the width between them through
 * layoutTitleAndDetail. configure and resizeEvent pass the same rectangle, so they must change
 * together.
 */
#include "RightDetailTableViewCell.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

RightDetailTableViewCell::RightDetailTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    detailLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), contentView());
    detailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void RightDetailTableViewCell::configure(const QString& title, const QString& detail)
{
    titleLabel->setText(title);
    detailLabel->setText(detail);
    // New texts need a new split even when the row keeps its size and no resize event comes; a row
    // 320 wide leaves 288.
    layoutTitleAndDetail(*titleLabel, *detailLabel, QRect(16, 0, width() - 32, height()));
}

void RightDetailTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    layoutTitleAndDetail(*titleLabel, *detailLabel, QRect(16, 0, width() - 32, height()));
}

} // namespace fleet
