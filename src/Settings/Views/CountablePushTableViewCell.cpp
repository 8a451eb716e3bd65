#include "CountablePushTableViewCell.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "PushTableViewCell.hpp"

namespace fleet {

CountablePushTableViewCell::CountablePushTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    arrowRightImageView = makeArrowRightImageView(contentView());
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    counterView = new View(contentView());
    counterView->resize(counterSide, counterSide);
    followTheme(*counterView, [this] {
        counterView->setBackgroundColor(appearance.counterViewBackgroundColor.value_or(baseColor(*counterView)));
    });
    counterView->setBorder(Qt::transparent, 0, std::max(counterView->width(), counterView->height()) / 2.0);
    rightDetailLabel = makeLabel(systemFont(13, QFont::DemiBold), Qt::white, counterView);
    rightDetailLabel->setAlignment(Qt::AlignCenter);
}

void CountablePushTableViewCell::configure(const SettingsViewModel& model)
{
    titleLabel->setText(QString::fromStdString(model.title));
    const bool counted = !model.currentValue.empty();
    // A reused cell must not show the count of the row it showed before.
    rightDetailLabel->setText(counted ? QString::fromStdString(model.currentValue) : QString());
    counterView->setVisible(counted);
    resizeEvent(nullptr);
}

void CountablePushTableViewCell::resizeEvent(QResizeEvent* event)
{
    if (event)
        TableViewCell::resizeEvent(event);
    placeArrowRight(*arrowRightImageView, size());
    const int counterWidth = std::max(counterSide, rightDetailLabel->sizeHint().width() + 12);
    counterView->setGeometry(arrowRightImageView->x() - 4 - counterWidth, (height() - counterSide) / 2, counterWidth,
                             counterSide);
    rightDetailLabel->setGeometry(counterView->rect());
    titleLabel->setGeometry(16, 0, std::max(0, counterView->x() - 8 - 16), height());
}

} // namespace fleet
