#pragma once

#include "Units/UnitsList/UnitsListInteractor.hpp"
#include "Units/UnitsList/UnitsListModule.hpp"

#include <memory>
#include <string>

namespace fleet {

// The units list: one row per monitored unit, in name order, narrowed by the tab's search.
// Rows are built on the presenter's own work queue; the view, the tab and the router are
// called on the main queue only. A hidden list keeps the rows it shows: a list that arrives
// meanwhile only marks it stale, and the newest is shown once the list comes on screen, so a
// poll costs the main queue nothing while another tab is up.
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

    // SearchableModuleInput
    void search(const std::string& term) override;
    void reload() override;

    // UnitsListInteractorOutput
    void unitsDidNotChange() override;
    void didLoad(const std::vector<Unit>& units) override;
    void didUpdateUnitsCount(std::size_t count) override;

    const std::shared_ptr<SerialQueue>& workQueue() const { return workQueue_; }

private:
    void onMain(Task task);
    // Hands the rows to a shown view, or marks a hidden one stale; main queue.
    void present(UnitRows rows);
    // Drops this holder of a list on the work queue: when it was the last, ten thousand units
    // are freed there and not on the main queue.
    void release(UnitRows rows);

    const std::shared_ptr<DispatchQueue> mainQueue_;
    const std::shared_ptr<UnitsListInteractorInput> interactor_;
    const std::shared_ptr<UnitsListRouterInput> router_;
    const std::shared_ptr<SerialQueue> workQueue_;
    std::string lastTerm_; // main queue
    UnitRows shown_;       // main queue: what the view was last given
    bool stale_ = false;   // main queue: a newer list than shown_ arrived while hidden
    UnitRows latest_;      // work queue: the newest list built
};

} // namespace fleet
