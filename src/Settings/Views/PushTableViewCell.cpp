#include "PushTableViewCell.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

namespace fleet {

namespace {
constexpr int arrowSide = 30;
constexpr int arrowTrailing = 8;
} // namespace

ImageView* makeArrowRightImageView(QWidget* parent)
{
    auto* arrow = new ImageView(parent);
    arrow->setContentMode(ImageView::ContentMode::center);
    arrow->setImage(
        IconFontLoader().image(IconFontCode::arrowRight, namedQColor("dark_gray_1"), std::nullopt, std::nullopt, 20));
    return arrow;
}

void placeArrowRight(ImageView& arrow, const QSize& row)
{
    arrow.setGeometry(row.width() - arrowTrailing - arrowSide, (row.height() - arrowSide) / 2, arrowSide, arrowSide);
}

PushTableViewCell::PushTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    arrowRightImageView = makeArrowRightImageView(contentView());
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    rightDetailLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), contentView());
    rightDetailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void PushTableViewCell::configure(const SettingsViewModel& model)
{
    titleLabel->setText(QString::fromStdString(model.title));
    rightDetailLabel->setText(QString::fromStdString(model.currentValue));
    setAlpha(*titleLabel, model.isEnabled ? 1.0 : 0.5);
}

void PushTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    placeArrowRight(*arrowRightImageView, size());
    layoutTitleAndDetail(*titleLabel, *rightDetailLabel, QRect(16, 0, arrowRightImageView->x() - 16, height()));
}

} // namespace fleet
