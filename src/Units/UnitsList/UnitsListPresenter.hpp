#pragma once

#include "Units/UnitsList/UnitsListInteractor.hpp"
#include "Units/UnitsList/UnitsListModule.hpp"

#include <memory>
#include <string>

namespace fleet {

// The units list: one row per monitored unit, in name order, narrowed by the tab's search.
// Main queue only. A hidden list does no work: its interactor stops following the fleet, and
// a list that arrives meanwhile only marks it stale; the newest is shown once the list comes on
// screen, so a poll costs nothing while another tab is up.
class UnitsListPresenter final : public UnitsListViewOutput,
                                 public UnitsListInteractorOutput,
                                 public SearchableModuleInput,
                                 public std::enable_shared_from_this<UnitsListPresenter> {
public:
    UnitsListPresenter(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<UnitsListInteractorInput> interactor,
                       std::shared_ptr<UnitsListRouterInput> router);
    ~UnitsListPresenter() override;

    std::weak_ptr<UnitsListViewInput> view;
    std::weak_ptr<ObjectsListModuleOutput> moduleOutput;

    // UnitsListViewOutput
    void viewIsReady() override;
    void didSelect(const Unit& unit) override;
    void didLongPress(const Unit& unit) override;
    void didBeginScrolling() override;
    void viewDidShow() override;
    void viewDidHide() override;

    // SearchableModuleInput
    void search(const std::string& term) override;
    void reload() override;

    // UnitsListInteractorOutput
    void unitsDidNotChange() override;
    void didLoad(UnitRows rows) override;

private:
    void onMain(Task task);
    // Hands the rows to a shown view, or keeps them for when it is shown.
    void present(UnitRows rows);

    const std::shared_ptr<DispatchQueue> mainQueue_;
    const std::shared_ptr<UnitsListInteractorInput> interactor_;
    const std::shared_ptr<UnitsListRouterInput> router_;
    std::string lastTerm_;
    UnitRows shown_;  // what the view was last given
    UnitRows latest_; // a newer list than shown_ that arrived while hidden
};

} // namespace fleet
