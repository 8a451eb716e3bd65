/*
 * Draws one choice row and turns a tap into a tick. The row changes only its own state and then
 * informs its delegate, which has to untick the other rows.
 */
#include "CheckboxView.hpp"

#include "Gestures.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

namespace {
constexpr int imageSide = 16;
constexpr int margin = 16;
} // namespace

CheckboxView::CheckboxView(QWidget* parent) : View(parent), separator_(new View(this))
{
    setBackgroundColor(Qt::white);
    separator_->setBackgroundColor(namedQColor("light_gray_3"));
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), this);
    checkboxImageView = new ImageView(this);
    checkboxImageView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    new TapGesture(*this, [this] { tapPressed(); });
    // Tab reaches each choice and Space or Enter ticks it, as a click does.
    setFocusPolicy(Qt::TabFocus);
    // The check is an image rendered in the theme's colour, so a theme change needs a new one.
    followTheme(*this, [this] { updateImage(); });
}

void CheckboxView::updateImage()
{
    // The accessible name is copied from the label only here, so call this after changing the
    // title as well as after changing isChecked.
    setAccessibleName(titleLabel->text());
    checkboxImageView->setImage(
        isChecked ? IconFontLoader().image(IconFontCode::check, baseColor(*this), std::nullopt, std::nullopt, imageSide)
                  : QImage());
}

void CheckboxView::tapPressed()
{
    isChecked = true;
    updateImage();
    if (auto owner = delegate.lock())
        owner->checkboxViewDidTap(*this);
}

void CheckboxView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // In a row 320 wide the check starts at 288 and the title gets 256, from 16 to 272.
    const int imageX = width() - margin - imageSide;
    checkboxImageView->setGeometry(imageX, (height() - imageSide) / 2, imageSide, imageSide);
    titleLabel->setGeometry(margin, 0, std::max(0, imageX - margin - margin), height());
    separator_->setGeometry(margin, height() - 1, std::max(0, width() - margin), 1);
}

} // namespace fleet
