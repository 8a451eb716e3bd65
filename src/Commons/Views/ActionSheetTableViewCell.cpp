/*
 * Places the row's two labels by hand: configuring changes their text and colours, and the resize
 * handler picks the layout by whether the subtitle has text.
 */
#include "ActionSheetTableViewCell.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

ActionSheetTableViewCell::ActionSheetTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    subtitleLabel = makeLabel(systemFont(12), namedQColor("dark_gray_2"), contentView());
}

void ActionSheetTableViewCell::configureTitle(const QString& title)
{
    titleLabel->setText(title);
    setTextColor(*titleLabel, namedQColor("dark_gray_5"));
    subtitleLabel->clear();
    setTextColor(*subtitleLabel, namedQColor("dark_gray_2"));
}

void ActionSheetTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int width = std::max(0, this->width() - 32);
    if (subtitleLabel->text().isEmpty()) {
        titleLabel->setGeometry(16, 0, width, height());
        return;
    }
    // The two lines sit round the middle: in a row 64 high the title takes 12 to 32 and the
    // subtitle 34 to 50.
    titleLabel->setGeometry(16, height() / 2 - 20, width, 20);
    subtitleLabel->setGeometry(16, height() / 2 + 2, width, 16);
}

} // namespace fleet
