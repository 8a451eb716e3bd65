#pragma once

#include "Platform/ConfigManager.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace fleet {

class AppInfo;
class TabLists;

// Presenter to the tab order editor's screen. Main queue only.
class NavigationMenuViewInput {
public:
    virtual ~NavigationMenuViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void setHiddenPlaceholderVisible(bool visible) = 0;
    virtual void reloadData() = 0;
};

class NavigationMenuRouterInput {
public:
    virtual ~NavigationMenuRouterInput() = default;
    virtual void close() = 0;
};

// The saved tab lists, for the editor.
class NavigationMenuInteractorInput {
public:
    virtual ~NavigationMenuInteractorInput() = default;
    virtual std::vector<TabContentType> tabBarItems() const = 0;
    virtual std::vector<TabContentType> hiddenItems() const = 0;
    virtual void save(const std::vector<TabContentType>& tabBarItems,
                      const std::vector<TabContentType>& hiddenItems) = 0;
};

// The tab order editor: section 0 holds the tabs of the bar in order, section 1 the hidden
// ones. Rows move freely within and between the sections, except the settings row, which
// cannot be picked up. The lists are saved when the screen goes away, never before.
class NavigationMenuPresenter {
public:
    static constexpr int tabBarSection = 0;
    static constexpr int hiddenSection = 1;
    static constexpr int headerHeight = 42;

    NavigationMenuPresenter(std::weak_ptr<NavigationMenuViewInput> view,
                            std::shared_ptr<NavigationMenuInteractorInput> interactor,
                            std::shared_ptr<NavigationMenuRouterInput> router);

    void viewDidLoad();
    void viewDidDisappear();
    void backAction();

    int numberOfSections() const { return 2; }
    int numberOfRows(int section) const;
    TabContentType item(int section, int row) const;
    bool canMoveRow(int section, int row) const;
    // Moves the row as the table already shows it moved; false (nothing changed) for a
    // position outside the lists or the settings row.
    bool moveRow(int fromSection, int fromRow, int toSection, int toRow);
    // The localisation key of a section's header.
    static const char* headerTitleKey(int section);

private:
    void updatePlaceholder();

    std::weak_ptr<NavigationMenuViewInput> view_;
    std::shared_ptr<NavigationMenuInteractorInput> interactor_;
    std::shared_ptr<NavigationMenuRouterInput> router_;
    std::array<std::vector<TabContentType>, 2> sections_;
};

// Reads and saves the lists of `TabLists`; on saving it announces on `AppInfo` an order that
// differs from the one shown (`didChangeTabBarOrder`) and then a notifications tab that
// changed sides (`didChangeNotificationTabVisibility`).
class NavigationMenuInteractor final : public NavigationMenuInteractorInput {
public:
    NavigationMenuInteractor(TabLists& lists, AppInfo& appInfo);

    std::vector<TabContentType> tabBarItems() const override;
    std::vector<TabContentType> hiddenItems() const override;
    void save(const std::vector<TabContentType>& tabBarItems, const std::vector<TabContentType>& hiddenItems) override;

private:
    TabLists& lists_;
    AppInfo& appInfo_;
};

} // namespace fleet
