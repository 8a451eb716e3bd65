#include "Units/UnitsList/UnitsListPresenter.hpp"

#include "Platform/SerialQueue.hpp"

#include <utility>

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
        self->latest_ = rows;
        self->mainQueue_->async([weak, rows = std::move(rows)]() mutable {
            if (auto self = weak.lock())
                self->present(std::move(rows));
        });
    });
}

void UnitsListPresenter::viewDidShow()
{
    if (!stale_)
        return;
    stale_ = false;
    workQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->latest_)
            return;
        self->mainQueue_->async([weak, rows = self->latest_]() mutable {
            if (auto self = weak.lock())
                self->present(std::move(rows));
        });
    });
}

void UnitsListPresenter::present(UnitRows rows)
{
    auto view = this->view.lock();
    if (view && !view->isShown()) {
        stale_ = true;
        release(std::move(rows));
        return;
    }
    stale_ = false;
    auto previous = std::exchange(shown_, rows);
    if (view)
        view->update(rows);
    if (auto output = moduleOutput.lock())
        output->didUpdateItemsCount(rows->size());
    if (view)
        view->hideLoading();
    release(std::move(previous));
}

void UnitsListPresenter::release(UnitRows rows)
{
    if (rows)
        workQueue_->async([rows = std::move(rows)] {});
}

void UnitsListPresenter::didUpdateUnitsCount(std::size_t count)
{
    mainQueue_->async([weak = moduleOutput, count] {
        if (auto output = weak.lock())
            output->didUpdateItemsCount(count);
    });
}

} // namespace fleet
