#pragma once

#include "App/TabBarLayout.hpp"
#include "App/Views/TabNavigation.hpp"

#include <optional>
#include <vector>

class QScrollArea;

namespace fleet {

// The bottom bar of the main tabs: one button per tab, as many across as the window's width
// fits (at least four); when there are more, the buttons scroll sideways by page with the
// arrows at either end, and an arrow carries a badge when a badged button lies out of view
// on its side: the narrow window's form of the tabs' navigation.
class SwipableTabBar final : public TabNavigation {
    Q_OBJECT
public:
    static constexpr int barHeight = 49;
    static constexpr int arrowWidth = 24;

    explicit SwipableTabBar(QWidget* parent = nullptr);

    // Opens on the first page holding the selected button.
    void setItems(const std::vector<TabBarItem>& items, int selectedIndex) override;
    // It does not scroll.
    void select(int index) override;
    void setBadgeVisible(bool visible, int index) override;
    void leftArrowPressed();
    void rightArrowPressed();

    int currentPageIndex() const { return currentPageIndex_; }
    const std::vector<std::vector<int>>& pages() const { return pages_; }
    const tabBarLayout::Metrics& metrics() const { return metrics_; }
    double contentOffset() const;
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
    std::vector<std::vector<int>> pages_;
    tabBarLayout::Metrics metrics_;
    int currentPageIndex_ = 0;
    bool leftBadge_ = false;
    bool rightBadge_ = false;
    std::optional<int> scrollOffsetOnTap_;
};

} // namespace fleet
