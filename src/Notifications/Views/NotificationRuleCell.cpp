/*
 * Builds, fills and places the contents of one rule row. The child views are made once in the
 * constructor, configure() refills them whenever the cell is given a rule, and resizeEvent()
 * places them by hand, from the right edge inwards.
 */
#include "NotificationRuleCell.hpp"

#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Colors.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QSignalBlocker>

namespace fleet {

NotificationRuleCell::NotificationRuleCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    detailLabel = makeLabel(systemFont(13), namedQColor("dark_gray_2"), contentView());
    editIconImageView = new ImageView(contentView());
    editIconImageView->setContentMode(ImageView::ContentMode::center);
    editIconImageView->setImage(iconImage(IconImage{IconFontCode::editIcon, namedColor("dark_gray_1"), 20}));
    enableSwitch = new CustomSwitch(texts, contentView());
    // The row, not the switch, holds the focus: Space on the row flips it.
    enableSwitch->setFocusPolicy(Qt::NoFocus);
    QObject::connect(enableSwitch, &QAbstractButton::toggled, this, [this](bool isOn) {
        if (enableDidChange)
            enableDidChange(*this, isOn);
    });
}

void NotificationRuleCell::configure(const std::string& title, const std::optional<std::string>& detail, bool isOn,
                                     bool isEditable, bool isSwitchVisible)
{
    titleLabel->setText(QString::fromStdString(title));
    detailLabel->setText(QString::fromStdString(detail.value_or("")));
    {
        // A reused cell can still carry the callback of its earlier row. With the signals blocked
        // for this block, setting the state is not passed on as a flip by the user.
        const QSignalBlocker quiet(enableSwitch);
        enableSwitch->setOn(isOn);
    }
    editIconImageView->setVisible(isEditable);
    enableSwitch->setVisible(isSwitchVisible);
    enableSwitch->setAccessibleName(QString::fromStdString(title));
    setAccessibleName(QString::fromStdString(title));
}

void NotificationRuleCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const QSize switchSize = enableSwitch->sizeHint();
    const int right = width() - 16;
    enableSwitch->setGeometry(right - switchSize.width(), (height() - switchSize.height()) / 2, switchSize.width(),
                              switchSize.height());
    const int editRight = right - switchSize.width() - 8;
    editIconImageView->setGeometry(editRight - 24, (height() - 24) / 2, 24, 24);
    // The text gets what is left of the pencil. In a cell 360 wide with a switch of 50, `right` is
    // 344, `editRight` 286, the pencil starts at 262 and the text runs from 16 to 254, which
    // leaves a gap of 8. A hidden pencil or switch keeps its place, so texts end at the same point
    // in each row. The lower bound of 0 keeps a very narrow cell from giving a negative width.
    const int textWidth = std::max(0, editRight - 24 - 8 - 16);
    titleLabel->setGeometry(16, 7, textWidth, 20);
    detailLabel->setGeometry(16, 28, textWidth, 17);
}

} // namespace fleet
