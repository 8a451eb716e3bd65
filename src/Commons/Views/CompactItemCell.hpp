#pragma once

#include "TableViewCell.hpp"

#include <QLabel>

namespace fleet {

class ImageView;
class View;

// The one-line row of item pickers: a round icon badge, the name and a round selection mark
// at the trailing edge that shows selected, unselected and disabled.
class CompactItemCell : public TableViewCell {
    Q_OBJECT
public:
    explicit CompactItemCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // The leading inset of the content (12 by default); a later change moves the content.
    qreal contentLeadingOffset() const { return contentLeadingOffset_; }
    void setContentLeadingOffset(qreal offset);
    // Whether the row can be chosen; the mark follows at the next updateSelection().
    bool isEnabled = true;

    QWidget* const contentStackView;
    View* const overlay;
    ImageView* const iconImageView;
    View* const iconImageContentView;
    QLabel* const titleLabel;
    ImageView* const selectionMark;

    void setSelected(bool selected, bool animated = false) override;
    void updateSelection();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    qreal contentLeadingOffset_ = 12;
};

} // namespace fleet
