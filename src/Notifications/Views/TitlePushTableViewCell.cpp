/*
 * Draws a row with a title, an arrow at its right edge and a cover for the disabled state. The
 * constructor makes the parts once, configure fills them from a model, and resizeEvent places them
 * by hand since no layout is used.
 */
#include "TitlePushTableViewCell.hpp"

#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

namespace fleet {

TitlePushTableViewCell::TitlePushTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::none);
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    directionArrowImageView = new ImageView(contentView());
    directionArrowImageView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    // Made after the title and the arrow, since a later sibling is stacked above the earlier ones
    // and this one has to cover both.
    blankView = new View(contentView());
    blankView->setBackgroundColor(namedQColor("light_gray_1"));
    blankView->hide();
}

void TitlePushTableViewCell::configure(const CreateNotificationViewModel& model)
{
    titleLabel->setText(QString::fromStdString(model.title));
    directionArrowImageView->setImage(iconImage(model.directionArrowIcon));
    // The cover and the style are set on every call, so a cell used again for an enabled row loses
    // its disabled look.
    blankView->setVisible(!model.isEnabled);
    setSelectionStyle(model.isEnabled ? SelectionStyle::defaultStyle : SelectionStyle::none);
}

void TitlePushTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    // In a cell of 320 by 52 the arrow stands at 282, 11 and the title runs from 16 for a width of
    // 266. Below a width of 54 the title would get a negative width, which the max turns into 0.
    directionArrowImageView->setGeometry(width() - 8 - 30, (height() - 30) / 2, 30, 30);
    titleLabel->setGeometry(16, 0, std::max(0, directionArrowImageView->x() - 16), height());
    blankView->setGeometry(rect());
}

} // namespace fleet
