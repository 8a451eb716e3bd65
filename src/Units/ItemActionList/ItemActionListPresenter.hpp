#pragma once

#include "Units/ItemActionList/ItemActionListInteractor.hpp"
#include "Units/ItemActionList/ItemActionListModule.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class Localization;

// The item action sheet's presenter: builds the rows for what the sheet was opened for (in the
// order of the action types, with their enabled and selected states) and carries out a
// chosen row: a screen through the router, a choice back to the screen that opened the
// sheet, a request to the geofence list that opened it, a copy, or the location share.
//
// Threads: the main queue only. Follow-ups that run later (closing animations,
// confirmations, replies) hold the presenter weakly and do nothing once it is gone.
class ItemActionListPresenter final : public ItemActionListViewOutput,
                                      public std::enable_shared_from_this<ItemActionListPresenter> {
public:
    ItemActionListPresenter(ItemActionListEntity item, std::shared_ptr<ItemActionListInteractor> interactor,
                            std::shared_ptr<ItemActionListRouterInput> router, const Localization& texts);

    std::weak_ptr<ItemActionListViewInput> view;
    std::weak_ptr<GeofencesListModuleInput> geofenceListModuleInput;
    std::weak_ptr<GeofencesGroupsListModuleInput> geofencesGroupsListModuleInput;
    std::weak_ptr<ItemActionsListModuleOutput> moduleOutput;

    void viewIsReady() override;
    void didSelect(const ItemActionListViewModel& row) override;
    void close() override;
    void shareLocation(double duration) override;

    const ItemActionListEntity& item() const { return item_; }
    const std::vector<Unit>& units() const { return units_; }
    // The rows for the current state.
    std::vector<ItemActionListViewModel> buildRows() const;

private:
    void reloadRows();
    std::optional<ItemActionListViewModel> unitRow(ItemActionListType type, std::size_t commandsCount) const;
    std::vector<ItemActionListViewModel> geofenceRows(const Geofence& geofence) const;
    std::vector<ItemActionListViewModel> geofencesGroupRows(const GeofenceGroup& group) const;
    // The rows the list that opened the sheet can carry out.
    std::vector<ItemActionListViewModel> offeredByList(std::vector<ItemActionListViewModel> rows) const;
    std::vector<ItemActionListViewModel> mapLayerRows(MapLayerType current) const;
    ItemActionListViewModel row(ItemActionListType type, bool isEnabled = true, bool isSelected = false) const;
    const Unit* firstUnitWithPosition() const;
    // The closing animation, then the sheet's dismissal and `then` (when the presenter lives).
    void closeThen(std::function<void(ItemActionListPresenter&)> then);
    void copyCoordinates(const Unit& unit);
    void logChoice(ItemActionListType type) const;

    const ItemActionListEntity item_;
    const std::vector<Unit> units_;
    const std::shared_ptr<ItemActionListInteractor> interactor_;
    const std::shared_ptr<ItemActionListRouterInput> router_;
    const Localization& texts_;
    bool isReportsAvailable_ = false;
};

} // namespace fleet
