#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

namespace fleet {

// One tab: what the tab screen gives for its button.
struct TabBarItem {
    QString title;
    QImage icon; // drawn as a template, tinted by the button's state
};

// One button of the tabs' navigation: icon, title and an optional badge dot. Focusable; Space
// and Return press it and the arrow keys along its navigation move the focus to the next one;
// assistive technologies read it as a tab named after the tab's title, selected while its tab
// shows. Main queue only.
class TabBarButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int iconWidth = 30;
    static constexpr int iconHeight = 26;
    static constexpr double badgeSide = 10.6;
    static constexpr int rowHeight = 40; // in a column

    enum class Form {
        stacked, // the icon above the title, as in the bottom bar
        beside,  // the icon and the title beside it, as in a column
        iconOnly // the icon alone, as in a narrow column; the title is its tooltip
    };

    explicit TabBarButton(Form form = Form::stacked, QWidget* parent = nullptr);

    void setItem(const TabBarItem& item);
    void setForm(Form form);
    Form form() const { return form_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setBadgeVisible(bool visible);
    bool isBadgeVisible() const { return badge_; }
    void setTitleVisible(bool visible);
    bool isTitleVisible() const { return titleVisible_; }
    void setInset(double inset)
    {
        inset_ = inset;
        update();
    }

    // An arrow along the navigation: -1 towards the first button, +1 towards the last; the
    // Home and End keys give the first and the last. Unset: the arrows do what a button does.
    std::function<void(int step)> onArrow;
    std::function<void()> onHome, onEnd;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintStacked(QPainter& painter);
    void paintInColumn(QPainter& painter);

    TabBarItem item_;
    Form form_;
    bool selected_ = false;
    bool badge_ = false;
    bool titleVisible_ = true;
    bool hovered_ = false;
    double inset_ = 0;
};

// The badge dot of a button or an arrow: the theme colour inside a white ring.
void paintTabBadge(QPainter& painter, const QRectF& rect, const QColor& color);

// What the main tabs show their tabs with: the bar at the bottom of a narrow window, or the
// column at the side of a wide one. One button per tab, in the tabs' order; it reports a press
// through `onTabSelect` and never switches screens itself. Main queue only.
class TabNavigation : public QWidget {
    Q_OBJECT
public:
    explicit TabNavigation(QWidget* parent = nullptr);

    std::function<void(int)> onTabSelect;

    // Rebuilds every button (their badges hidden) with the selected one marked. The list is
    // not empty and the index lies in it.
    virtual void setItems(const std::vector<TabBarItem>& items, int selectedIndex) = 0;
    // Marks the button selected.
    virtual void select(int index) = 0;
    virtual void setBadgeVisible(bool visible, int index) = 0;

    int selectedIndex() const { return selectedIndex_; }
    const std::vector<TabBarButton*>& buttons() const { return buttons_; }

protected:
    std::vector<TabBarButton*> buttons_;
    int selectedIndex_ = 0;
};

} // namespace fleet
