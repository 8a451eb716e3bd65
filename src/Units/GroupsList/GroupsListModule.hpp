#pragma once

#include "Models/Group.hpp"
#include "Models/Unit.hpp"
#include "Units/UnitsList/UnitsListModule.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// One monitored group of the groups list: its row, and the rows of the units saved for it,
// which show while it is expanded. Touched on the main queue only.
struct GroupItemModel {
    static constexpr double rowHeight = 69;

    explicit GroupItemModel(FleetGroup group) : group(std::move(group)) {}

    // The live fleet's group and units, shared with its snapshot.
    FleetGroup group;
    bool isExpanded = false;
    std::vector<FleetUnit> units;
};
using GroupItems = std::vector<std::shared_ptr<GroupItemModel>>;

// What the group row shows.
struct GroupRowState {
    std::string name;
    std::string countText; // "Units: 3": the units the list holds for the group
    bool isExpanded = false;
    std::optional<ItemImage> image;
    friend bool operator==(const GroupRowState&, const GroupRowState&) = default;
};
GroupRowState groupRowState(const GroupItemModel& model, const Localization& localization);

// The groups list as its presenter sees it; main queue.
class GroupsListViewInput {
public:
    virtual ~GroupsListViewInput() = default;
    virtual void setupView() = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    virtual void scrollToTop() = 0;
    // Section i shows groups[i]: its row, then its units while it is expanded.
    virtual void update(GroupItems groups) = 0;
    // Only these sections are laid out and bound again (expanding or collapsing a group).
    virtual void reloadSections(const std::vector<int>& sections) = 0;
    // The rows on screen are bound again from their models, the table is not reloaded.
    virtual void refreshVisibleRows() = 0;
    virtual void reloadData() = 0;
};

class GroupsListInteractorInput {
public:
    virtual ~GroupsListInteractorInput() = default;
    virtual void start() = 0;
    // A hidden list does no work; shown again, it hears at once what changed meanwhile.
    virtual void setShown(bool shown) = 0;
    // The stored units of the ids, on the main queue.
    virtual void loadUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion) = 0;
};

class GroupsListViewOutput {
public:
    virtual ~GroupsListViewOutput() = default;
    virtual void viewIsReady() = 0;
    // A tap (or Enter) on a group row: expands or collapses it.
    virtual void toggleExpansion(std::int64_t groupId) = 0;
    virtual void didSelectUnit(const Unit& unit) = 0;
    // The group row's more button (or the context-menu key on the row).
    virtual void didTapMore(std::int64_t groupId) = 0;
    // Once per press on a unit row; group rows do not report it.
    virtual void didLongPressUnit(const Unit& unit) = 0;
    virtual void didBeginScrolling() = 0;
    // The list came on screen, or went off it (its tab, its window).
    virtual void viewDidShow() = 0;
    virtual void viewDidHide() = 0;
};

} // namespace fleet
