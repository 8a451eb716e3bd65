/*
 * Fills a list row from its model and places its parts by hand. Configuring sets the texts and the
 * arrow, then runs the layout itself, which works from the right edge inwards: the arrow has a
 * fixed size, the count takes the width of its text, and the title and subtitle share what is
 * left.
 */
#include "ItemsListTableViewCell.hpp"

#include "ImageDrawing.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

ItemsListTableViewCell::ItemsListTableViewCell(const Localization& texts, const QString& reuseIdentifier,
                                               QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), texts_(texts)
{
    setSelectionStyle(SelectionStyle::none);
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    subtitleLabel = makeLabel(systemFont(12), namedQColor("dark_gray_2"), contentView());
    countLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), contentView());
    countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    directionArrowImageView = new ImageView(contentView());
    directionArrowImageView->setContentMode(ImageView::ContentMode::scaleAspectFit);
}

void ItemsListTableViewCell::configure(const ItemsListViewModel& model)
{
    titleLabel->setText(QString::fromStdString(model.title));
    QStringList items;
    for (const std::string& item : model.items)
        items << QString::fromStdString(item);
    subtitleLabel->setText(items.isEmpty() ? QString::fromStdString(texts_.text("NOT_SELECTED"))
                                           : items.join(QStringLiteral(", ")));
    countLabel->setText(QString::number(model.items.size()));
    directionArrowImageView->setImage(iconImage(model.directionArrowIcon));
    // A new count may need another width though the row keeps its size, so no resize would come.
    // The null event marks this direct call, for which the base class is skipped.
    resizeEvent(nullptr);
}

void ItemsListTableViewCell::resizeEvent(QResizeEvent* event)
{
    if (event)
        TableViewCell::resizeEvent(event);
    directionArrowImageView->setGeometry(width() - 8 - 30, (height() - 30) / 2, 30, 30);
    const int countWidth = countLabel->sizeHint().width();
    countLabel->setGeometry(directionArrowImageView->x() - countWidth, 0, countWidth, height());
    // In a row 390 wide the arrow starts at 352; a count 20 wide starts at 332, leaving the title
    // 332 - 8 - 16 = 308. A very narrow row gives 0, not a negative width.
    const int titleWidth = std::max(0, countLabel->x() - 8 - 16);
    titleLabel->setGeometry(16, 8, titleWidth, titleLabel->sizeHint().height());
    const int subtitleHeight = subtitleLabel->sizeHint().height();
    subtitleLabel->setGeometry(16, height() - 9 - subtitleHeight, titleWidth, subtitleHeight);
}

} // namespace fleet
