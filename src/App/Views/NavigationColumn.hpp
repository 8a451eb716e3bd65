#pragma once

#include "App/Views/TabNavigation.hpp"

namespace fleet {

// The tabs as a column at the window's leading edge, the wide window's form of the tabs'
// navigation: one row per tab, its icon and its title, or its icon alone in a narrower window
// (the title its tooltip). The keyboard reaches it in one Tab stop, the selected tab's row;
// Up, Down, Home and End move among the rows and Return or Space chooses one. Main queue only.
class NavigationColumn final : public TabNavigation {
    Q_OBJECT
public:
    static constexpr int labelledWidth = 200;
    static constexpr int iconsOnlyWidth = 64;

    explicit NavigationColumn(QWidget* parent = nullptr);

    void setItems(const std::vector<TabBarItem>& items, int selectedIndex) override;
    void select(int index) override;
    void setBadgeVisible(bool visible, int index) override;

    // Titles beside the icons, or the icons alone.
    void setTitlesShown(bool shown);
    bool areTitlesShown() const { return titlesShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void focusButton(int index);

    bool titlesShown_ = true;
};

} // namespace fleet
