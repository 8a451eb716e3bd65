/*
 * Lays out a title with an edit mark and a value range beneath it. The constructor creates the
 * three views once, configure fills them from a model, and resizeEvent places them by hand from
 * the cell's current size.
 */
#include "TitleSubtitleTableViewCell.hpp"

#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

namespace fleet {

TitleSubtitleTableViewCell::TitleSubtitleTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::none);
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    editImageView = new ImageView(contentView());
    editImageView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    subtitleLabel = makeLabel(systemFont(12), namedQColor("dark_gray_2"), contentView());
}

void TitleSubtitleTableViewCell::configure(const VisibilityViewModel& model)
{
    titleLabel->setText(QString::fromStdString(model.title));
    subtitleLabel->setText(QString::fromStdString(model.fromValue + " - " + model.toValue));
    editImageView->setImage(iconImage(model.editIcon));
}

void TitleSubtitleTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int inner = std::max(0, width() - 32);
    titleLabel->setGeometry(16, 9, inner, titleLabel->sizeHint().height());
    editImageView->setGeometry(16, height() - 7 - 12, 12, 12);
    const int subtitleHeight = subtitleLabel->sizeHint().height();
    // QRect::right() is left + width - 1, hence the + 1: the mark covers 16 to 27, so the text
    // starts at 32, after a gap of 4.
    const int subtitleLeft = editImageView->geometry().right() + 1 + 4;
    // Bottom edges line up: in a cell 50 high the mark ends at 43, so a subtitle 15 high starts at
    // 28.
    subtitleLabel->setGeometry(subtitleLeft, editImageView->geometry().bottom() + 1 - subtitleHeight,
                               std::max(0, width() - 16 - subtitleLeft), subtitleHeight);
}

} // namespace fleet
