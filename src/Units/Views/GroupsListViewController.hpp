#pragma once

#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/GroupsList/GroupsListModule.hpp"
#include "Units/Views/ItemIcons.hpp"
#include "Units/Views/UnitRowCard.hpp"

#include <QLabel>
#include <QToolButton>

#include <functional>
#include <memory>

namespace fleet {

class IconFontProvider;

// The first row of a group's section: the group's icon in a grey ring, its name, the number
// of its units, the arrow of its state and a more button at the trailing edge.
class GroupTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* reuseId = "GroupsListDataDisplayManager.GroupTableViewCell";

    GroupTableViewCell(const QString& reuseIdentifier, const IconFontProvider& icons, const Localization& texts,
                       ItemIcons itemIcons = {});

    // Fills every part from the state; the icon goes back to the placeholder at each fill,
    // so a reused row never shows the last group's icon, and the group's own icon loads.
    void fill(const GroupRowState& state);
    std::function<void()> onMore;

    QLabel* nameLabel() const { return name_; }
    QLabel* unitCountLabel() const { return count_; }
    QToolButton* moreButton() const { return more_; }
    ImageView* iconView() const { return icon_; }
    bool isExpanded() const { return expanded_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const IconFontProvider& icons_;
    const ItemIcons itemIcons_;
    QWidget* ring_;
    ImageView* icon_;
    QLabel* name_;
    QLabel* count_;
    ImageView* arrow_;
    QToolButton* more_;
    bool expanded_ = false;
};

class GroupsListViewController final : public ViewController, public GroupsListViewInput, public ViewLoaderContainer {
public:
    // `texts` outlives the screen.
    GroupsListViewController(const Localization& texts, UnitRowCardFactory cards, ItemIcons itemIcons = {});
    ~GroupsListViewController() override;

    std::shared_ptr<GroupsListViewOutput> output;

    void setupView() override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void scrollToTop() override;
    void update(GroupItems groups) override;
    void reloadSections(const std::vector<int>& sections) override;
    void refreshVisibleRows() override;
    void reloadData() override;

    TableView* tableView() const { return table_; }
    const GroupItems& groups() const { return groups_; }
    // The sections the last expansion reloaded.
    const std::vector<int>& lastReloadedSections() const { return lastReloaded_; }

protected:
    void viewDidLoad() override;

private:
    class Source;

    const Localization& texts_;
    UnitRowCardFactory cards_;
    ItemIcons itemIcons_;
    std::unique_ptr<IconFontProvider> icons_;
    std::shared_ptr<Source> source_;
    TableView* table_ = nullptr;
    GroupItems groups_;
    std::vector<int> lastReloaded_;
};

} // namespace fleet
