#include "Units/UnitsList/UnitsListPresenter.hpp"

#include "Platform/SerialQueue.hpp"

namespace fleet {

UnitsListPresenter::UnitsListPresenter(std::shared_ptr<DispatchQueue> mainQueue,
                                       std::shared_ptr<UnitsListInteractorInput> interactor,
                                       std::shared_ptr<UnitsListRouterInput> router)
    : mainQueue_(std::move(mainQueue)), interactor_(std::move(interactor)), router_(std::move(router)),
      workQueue_(std::make_shared<SerialQueue>("UnitsListPresenter"))
{
}

UnitsListPresenter::~UnitsListPresenter() = default;

void UnitsListPresenter::onMain(Task task)
{
    if (mainQueue_->isCurrent())
        task();
    else
        mainQueue_->async(std::move(task));
}

void UnitsListPresenter::viewIsReady()
{
    if (auto view = this->view.lock())
        view->setupInitialState();
    // No loading view: the table stays empty until the first list arrives.
    interactor_->loadUnits(lastTerm_);
}

void UnitsListPresenter::didSelect(const Unit& unit)
{
    router_->openUnitInfo(unit);
}

void UnitsListPresenter::didLongPress(const Unit& unit)
{
    router_->showActions(unit);
}

void UnitsListPresenter::didBeginScrolling()
{
    if (auto output = moduleOutput.lock())
        output->listWillBeginDragging();
}

void UnitsListPresenter::search(const std::string& term)
{
    lastTerm_ = term;
    onMain([weak = this->view] {
        if (auto view = weak.lock()) {
            view->scrollToTop();
            view->showLoading();
        }
    });
    interactor_->loadUnits(term);
}

void UnitsListPresenter::reload()
{
    onMain([weak = this->view] {
        if (auto view = weak.lock())
            view->reloadData();
    });
}

void UnitsListPresenter::unitsDidNotChange()
{
    mainQueue_->async([weak = this->view] {
        if (auto view = weak.lock())
            view->hideLoading();
    });
}

void UnitsListPresenter::didLoad(const std::vector<Unit>& units)
{
    // The copy is made here, off the main queue; the main queue only swaps the list in.
    workQueue_->async([weak = weak_from_this(), units]() mutable {
        auto self = weak.lock();
        if (!self)
            return;
        auto rows = std::make_shared<const std::vector<Unit>>(std::move(units));
        self->mainQueue_->async([weak, rows = std::move(rows)] {
            auto self = weak.lock();
            if (!self)
                return;
            auto view = self->view.lock();
            if (view)
                view->update(rows);
            if (auto output = self->moduleOutput.lock())
                output->didUpdateItemsCount(rows->size());
            if (view)
                view->hideLoading();
        });
    });
}

void UnitsListPresenter::didUpdateUnitsCount(std::size_t count)
{
    mainQueue_->async([weak = moduleOutput, count] {
        if (auto output = weak.lock())
            output->didUpdateItemsCount(count);
    });
}

} // namespace fleet
