#pragma once

#include "App/NavigationMenuModule.hpp"
#include "Commons/Views/ViewController.hpp"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace fleet {

class Localization;

// The tab order editor's screen: the bar's tabs and the hidden ones as two lists. A row is
// moved with Alt+Up / Alt+Down (past the end of a list into the other one) or with the
// buttons under the lists; the settings row stays where it is. Escape or the back button
// leaves, and leaving saves.
class NavigationMenuViewController final : public ViewController, public NavigationMenuViewInput {
public:
    explicit NavigationMenuViewController(const Localization& texts) : texts_(texts) {}

    void setOutput(std::shared_ptr<NavigationMenuPresenter> output) { output_ = std::move(output); }
    // The title a row shows for its tab.
    std::function<QString(TabContentType)> titleOf;

    void setupInitialState() override;
    void setHiddenPlaceholderVisible(bool visible) override;
    void reloadData() override;

    // Moves the selected row one place up (-1) or down (+1), crossing into the other list at
    // its end; false when it cannot move.
    bool moveSelected(int step);
    // Moves the selected row to the end of the other list.
    bool moveSelectedToOtherSection();
    QListWidget* list(int section) const { return lists_[section]; }
    QWidget* hiddenPlaceholder() const { return placeholder_; }
    void select(int section, int row);

    void viewDidDisappear() override;
    void cancelFromKeyboard() override;

protected:
    void viewDidLoad() override;

private:
    std::pair<int, int> selection() const;
    bool move(int section, int row, int toSection, int toRow);
    void updateButtons();

    std::shared_ptr<NavigationMenuPresenter> output_;
    std::array<QListWidget*, 2> lists_{};
    QWidget* placeholder_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
    QPushButton* sideButton_ = nullptr;
    const Localization& texts_;
};

// Closes the editor: pops it off its navigation stack.
class NavigationMenuRouter final : public NavigationMenuRouterInput {
public:
    explicit NavigationMenuRouter(std::weak_ptr<ViewController> screen) : screen_(std::move(screen)) {}
    void close() override;

private:
    std::weak_ptr<ViewController> screen_;
};

// Assembles the editor around the saved tab lists.
std::shared_ptr<NavigationMenuViewController> makeNavigationMenuModule(TabLists& lists, AppInfo& appInfo,
                                                                       const Localization& texts);

} // namespace fleet
