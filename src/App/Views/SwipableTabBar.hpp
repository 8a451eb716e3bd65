#pragma once

#include "App/TabBarLayout.hpp"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace fleet {

// One tab of the bar: what the tab screen gives for its button.
struct TabBarItem {
    QString title;
    QImage icon; // drawn as a template, tinted by the button's state
};

// One button of the tab bar: icon, title and an optional badge dot. Focusable; Space and
// Return press it; its accessible name is the tab's title.
class TabBarButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int iconWidth = 30;
    static constexpr int iconHeight = 26;
    static constexpr double badgeSide = 10.6;

    explicit TabBarButton(QWidget* parent = nullptr);

    void setItem(const TabBarItem& item);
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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TabBarItem item_;
    bool selected_ = false;
    bool badge_ = false;
    bool titleVisible_ = true;
    double inset_ = 0;
};

// The bottom bar of the main tabs: one button per tab, as many across as the window's width
// fits (at least four); when there are more, the buttons scroll sideways by page with the
// arrows at either end, and an arrow carries a badge when a badged button lies out of view
// on its side. It reports taps through `onTabSelect` and never switches screens itself.
class SwipableTabBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 49;
    static constexpr int arrowWidth = 24;

    explicit SwipableTabBar(QWidget* parent = nullptr);

    std::function<void(int)> onTabSelect;

    // Rebuilds every button (their badges hidden) and opens on the first page holding the
    // selected one. The list is not empty and the index lies in it.
    void setItems(const std::vector<TabBarItem>& items, int selectedIndex);
    // Marks the button selected; it does not scroll.
    void select(int index);
    void setBadgeVisible(bool visible, int index);
    void leftArrowPressed();
    void rightArrowPressed();

    int selectedIndex() const { return selectedIndex_; }
    int currentPageIndex() const { return currentPageIndex_; }
    const std::vector<std::vector<int>>& pages() const { return pages_; }
    const tabBarLayout::Metrics& metrics() const { return metrics_; }
    double contentOffset() const;
    const std::vector<TabBarButton*>& buttons() const { return buttons_; }
    QAbstractButton* leftArrow() const { return leftArrow_; }
    QAbstractButton* rightArrow() const { return rightArrow_; }
    bool isLeftArrowBadgeVisible() const { return leftBadge_; }
    bool isRightArrowBadgeVisible() const { return rightBadge_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutButtons();
    void scrollToCurrentPage();
    void updateArrows(bool hideTitles);
    void buttonTapped(int index);
    void scrolled();

    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QAbstractButton* leftArrow_ = nullptr;
    QAbstractButton* rightArrow_ = nullptr;
    std::vector<TabBarItem> items_;
    std::vector<TabBarButton*> buttons_;
    std::vector<std::vector<int>> pages_;
    tabBarLayout::Metrics metrics_;
    int selectedIndex_ = 0;
    int currentPageIndex_ = 0;
    bool leftBadge_ = false;
    bool rightBadge_ = false;
    std::optional<int> scrollOffsetOnTap_;
};

} // namespace fleet
