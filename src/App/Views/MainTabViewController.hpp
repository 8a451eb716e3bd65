#pragma once

#include "App/MainTabModule.hpp"
#include "App/Views/NavigationColumn.hpp"
#include "App/Views/SwipableTabBar.hpp"
#include "Commons/Views/ViewController.hpp"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QStackedLayout;

namespace fleet {

class IconFontProvider;

// A tab screen with what its button shows.
struct TabScreen {
    std::shared_ptr<ViewController> controller;
    std::shared_ptr<TabModuleInput> module;
    TabContentType kind = TabContentType::settings;
    TabBarItem item;
};

// The container of the main tabs: the selected tab's screen beside the navigation column,
// or in a narrow window above the tab bar. It owns the tab screens; Ctrl+Tab / Ctrl+Shift+Tab
// (or Ctrl+PgDown / Ctrl+PgUp) select the next and previous tab through the same check as a
// click (Ctrl+1 … Ctrl+9 are the window menu's, which calls `tabSelected`).
class MainTabViewController final : public ViewController, public MainTabViewInput {
public:
    MainTabViewController();
    ~MainTabViewController() override;

    void setOutput(std::shared_ptr<MainTabPresenter> output) { output_ = std::move(output); }
    const std::shared_ptr<MainTabPresenter>& output() const { return output_; }

    void setupInitialState() override;
    int selectedIndex() const override { return selectedIndex_; }
    void setSelectedIndex(int index) override;
    void openOutside(const std::string& url) override;
    bool isShownInWindow() const override;

    // The router's side: the tab screens in bar order.
    const std::vector<TabScreen>& tabScreens() const { return screens_; }
    void setTabScreens(std::vector<TabScreen> screens);

    // The window's width from which the tabs are a column at the side rather than a bar at
    // the bottom, and from which the column shows the tabs' titles beside their icons.
    static constexpr int columnFromWidth = 720;
    static constexpr int titlesFromWidth = 960;
    enum class NavigationForm {
        bar,
        iconColumn,
        labelledColumn
    };
    static NavigationForm navigationForm(int width);
    NavigationForm form() const { return form_; }

    // The tabs' navigation the window shows: the column, or in a narrow window the bar.
    TabNavigation* tabBar() const;
    NavigationColumn* navigationColumn() const { return column_; }
    SwipableTabBar* bottomBar() const { return tabBar_; }
    // The badge of the tab of that kind, in both forms, kept when the tabs are reloaded or
    // reordered and shown again when a hidden tab comes back.
    void setTabBadgeVisible(TabContentType kind, bool visible);
    std::shared_ptr<ViewController> selectedViewController() const { return selected_; }
    // A click on the tab, or its shortcut.
    void tabSelected(int index);

    // How an address leaves the app; the desktop's browser by default.
    std::function<void(const QString&)> openUrl;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

protected:
    void viewDidLoad() override;

private:
    void reloadTabBar();
    void showSelectedTab(int previousIndex);
    void installShortcuts();
    void applyForm(NavigationForm form);

    std::shared_ptr<MainTabPresenter> output_;
    std::vector<TabScreen> screens_;
    std::shared_ptr<ViewController> selected_;
    int selectedIndex_ = 0;
    bool appeared_ = false;
    bool appearing_ = false; // between viewWillAppear and viewDidAppear
    QWidget* contentView_ = nullptr;
    QStackedLayout* contentLayout_ = nullptr;
    SwipableTabBar* tabBar_ = nullptr;
    NavigationColumn* column_ = nullptr;
    NavigationForm form_ = NavigationForm::labelledColumn;
    std::map<TabContentType, bool> badges_;
};

// Makes the screen of one tab kind; the shell's placeholder serves every kind none is
// registered for. Feature issues register their screens here in the composition root.
using TabScreenFactory = std::function<TabScreen(TabContentType kind)>;

// Creates the tab screens and hands them to the container in the order asked.
class MainTabRouter final : public MainTabRouterInput {
public:
    MainTabRouter(std::weak_ptr<MainTabViewController> displayer, std::map<TabContentType, TabScreenFactory> factories,
                  TabScreenFactory placeholder);

    std::shared_ptr<TabModuleInput> embed(TabContentType kind) override;
    void configure(const std::vector<TabContentType>& tabs) override;

private:
    std::weak_ptr<MainTabViewController> displayer_;
    std::map<TabContentType, TabScreenFactory> factories_;
    TabScreenFactory placeholder_;
    std::vector<TabScreen> created_;
};

// The icon and the title of a tab kind's button, as the bar shows it.
TabBarItem tabBarItem(TabContentType kind, const QString& title, const IconFontProvider& icons, const QColor& color);
// A tab kind's icon at the height, in the colour (the theme's).
QImage tabIcon(TabContentType kind, const IconFontProvider& icons, double size, const QColor& color);

} // namespace fleet
