#pragma once

#include "View.hpp"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class CustomSegmentedControl;

class CustomSegmentedControlDelegate {
public:
    virtual ~CustomSegmentedControlDelegate() = default;
    virtual void customSegmentedControl(CustomSegmentedControl& control, int didSelectSegmentAt) = 0;
};

// One pill of the segmented control: its layer and its title.
class SegmentButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SegmentButton(QWidget* parent = nullptr);
    LayerStyle layer;
    QColor titleColor;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row of equally wide pills 8 points apart, one per title, exactly one selected: filled in
// the theme colour with white text; the others outlined in "light_gray_4" with "dark_gray_2"
// text. A tap selects a segment and tells the delegate, also when it was selected already;
// selecting from code tells nobody. The buttons are made once per list of titles.
class CustomSegmentedControl final : public View {
    Q_OBJECT
public:
    explicit CustomSegmentedControl(QWidget* parent = nullptr);

    std::weak_ptr<CustomSegmentedControlDelegate> delegate;
    QColor noSelectorTextColor;
    QColor noSelectorViewColor = Qt::transparent;
    std::optional<QColor> selectorViewColor; // the theme's base colour when unset
    QColor selectorTextColor = Qt::white;
    QFont buttonFont;

    void setButtonTitles(const QStringList& titles);
    const QStringList& buttonTitles() const { return titles_; }
    const std::vector<SegmentButton*>& buttons() const { return buttons_; }
    int selectedIndex() const { return selectedIndex_; }
    void selectSegment(int index);

protected:
    // The looks are made again from the colours in the theme of the new palette.
    void changeEvent(QEvent* event) override;

private:
    void createButtons();
    void applyUnselectedLook(SegmentButton& button) const;
    void applySelectedLook(SegmentButton& button) const;
    void buttonAction(SegmentButton* sender);

    QStringList titles_;
    std::vector<SegmentButton*> buttons_;
    int selectedIndex_ = 0;
};

} // namespace fleet
