/*
 * Draws a row with a round icon badge and a title on the left and a round selection mark on the
 * right. layoutContent places everything by hand whenever the size or the leading offset changes.
 * updateSelection alone decides how the mark looks, from the selected and enabled states at that
 * moment, and runs on a selection change and for the theme.
 */
#include "CompactItemCell.hpp"

#include "ImageView.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

namespace {
constexpr int badgeSide = 36;
constexpr int iconSide = 22;
constexpr int markSide = 22;
constexpr int markTrailing = 17;
constexpr int stackSpacing = 12;
constexpr int overlayGap = 8;
constexpr qreal checkSize = 12;
} // namespace

CompactItemCell::CompactItemCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), contentStackView(new QWidget), overlay(new View),
      iconImageView(new ImageView), iconImageContentView(new View), titleLabel(new QLabel), selectionMark(new ImageView)
{
    iconImageView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    iconImageContentView->setBackgroundColor(namedQColor("light_gray_1"));
    // A radius of half the side, 18, makes the badge a circle.
    iconImageContentView->setBorder(namedQColor("light_gray_2"), 1, badgeSide / 2.0);
    // Keeps a title that contains tags from being read as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(systemFont(15, QFont::DemiBold));
    QPalette palette = titleLabel->palette();
    palette.setColor(QPalette::WindowText, namedQColor("dark_gray_5"));
    titleLabel->setPalette(palette);
    selectionMark->setContentMode(ImageView::ContentMode::center);
    selectionMark->setCornerRadius(markSide / 2.0);
    overlay->setBackgroundColor(namedQColor("white_with_alpha_50"));
    overlay->hide();

    // Back to front: the mark, the overlay, the stack of badge and title.
    iconImageView->setParent(iconImageContentView);
    // A newly parented widget lands above its siblings, so the order of these calls is what sets
    // the stacking.
    selectionMark->setParent(contentView());
    overlay->setParent(contentView());
    contentStackView->setParent(contentView());
    iconImageContentView->setParent(contentStackView);
    titleLabel->setParent(contentStackView);
    layoutContent();
    // The selected mark holds a colour taken from the theme, which has to be fetched again when
    // the theme changes.
    followTheme(*this, [this] { updateSelection(); });
}

// Moves the badge and the title only; the mark stays at the right edge, so a larger offset narrows
// the title.
void CompactItemCell::setContentLeadingOffset(qreal offset)
{
    contentLeadingOffset_ = offset;
    layoutContent();
}

void CompactItemCell::setSelected(bool selected, bool animated)
{
    // The base class goes first, because updateSelection reads the state back through
    // isSelected().
    TableViewCell::setSelected(selected, animated);
    updateSelection();
}

// Both branches set border, fill and image, so nothing is left over from the previous state.
void CompactItemCell::updateSelection()
{
    if (isSelected()) {
        selectionMark->setBorder(Qt::transparent, 0, markSide / 2.0);
        selectionMark->setBackgroundColor(baseColor(*this));
        if (isEnabled) {
            selectionMark->setImage(
                IconFontLoader().image(IconFontCode::check, Qt::white, std::nullopt, std::nullopt, checkSize));
        } else {
            // The "checked_disabled" picture: the tick, half transparent.
            selectionMark->setImage(IconFontLoader().image(IconFontCode::check, QColor(255, 255, 255, 110),
                                                           std::nullopt, std::nullopt, checkSize));
        }
    } else {
        selectionMark->setBorder(namedQColor(isEnabled ? "dark_gray_1" : "light_gray_3"), 1, markSide / 2.0);
        selectionMark->setImage({});
        selectionMark->setBackgroundColor(Qt::transparent);
    }
}

void CompactItemCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    layoutContent();
}

// Works inwards from the right edge. In a row 320 by 60 with an offset of 16, the mark starts at
// 281, the stack is 281 - 12 - 16 = 253 wide and the title gets 253 - 36 - 12 = 205. In a row too
// narrow the widths stop at 0.
void CompactItemCell::layoutContent()
{
    const int h = height();
    const int markX = width() - markTrailing - markSide;
    const int stackX = qRound(contentLeadingOffset_);
    const int stackWidth = std::max(0, markX - stackSpacing - stackX);
    contentStackView->setGeometry(stackX, (h - badgeSide) / 2, stackWidth, badgeSide);
    iconImageContentView->setGeometry(0, 0, badgeSide, badgeSide);
    iconImageView->setGeometry((badgeSide - iconSide) / 2, (badgeSide - iconSide) / 2, iconSide, iconSide);
    titleLabel->setGeometry(badgeSide + stackSpacing, 0, std::max(0, stackWidth - badgeSide - stackSpacing), badgeSide);
    selectionMark->setGeometry(markX, (h - markSide) / 2, markSide, markSide);
    // Covers the full height from the left edge, leading offset included, and ends 8 short of the
    // mark, which therefore stays uncovered.
    overlay->setGeometry(0, 0, std::max(0, markX - overlayGap), h);
}

} // namespace fleet
