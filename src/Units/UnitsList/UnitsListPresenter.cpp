/*
 * Passes user actions from the view to the interactor and router, and passes loaded rows back to
 * the view and the module output. Rows that arrive while the view is off screen are parked in
 * latest_ and presented when it is shown again.
 */
#include "Units/UnitsList/UnitsListPresenter.hpp"

#include "Platform/DispatchQueue.hpp"

#include <utility>

namespace fleet {

UnitsListPresenter::UnitsListPresenter(std::shared_ptr<DispatchQueue> mainQueue,
                                       std::shared_ptr<UnitsListInteractorInput> interactor,
                                       std::shared_ptr<UnitsListRouterInput> router)
    : mainQueue_(std::move(mainQueue)), interactor_(std::move(interactor)), router_(std::move(router))
{
}

UnitsListPresenter::~UnitsListPresenter() = default;

void UnitsListPresenter::onMain(Task task)
{
    // Work runs at once when already on the main queue, so in search the loading state is on
    // before the load is requested.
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
    // Remembered so that viewIsReady loads with the latest term, even if the search came before
    // the view was ready.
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

void UnitsListPresenter::didLoad(UnitRows rows)
{
    present(std::move(rows));
}

void UnitsListPresenter::viewDidShow()
{
    // Resumed first: a newer list that arrives during this call replaces or clears the parked one,
    // so old rows cannot overwrite it.
    interactor_->setShown(true);
    if (auto rows = std::exchange(latest_, nullptr))
        present(std::move(rows));
}

void UnitsListPresenter::viewDidHide()
{
    interactor_->setShown(false);
}

void UnitsListPresenter::present(UnitRows rows)
{
    auto view = this->view.lock();
    // Only the newest list is parked, and the item count is not reported until it is presented.
    // Without a view the count is still reported.
    if (view && !view->isShown()) {
        latest_ = std::move(rows);
        return;
    }
    latest_.reset();
    shown_ = rows;
    if (view)
        view->update(rows);
    if (auto output = moduleOutput.lock())
        output->didUpdateItemsCount(rows->size());
    // Comes after the update, so the new rows are in place when the loading state ends.
    if (view)
        view->hideLoading();
}

} // namespace fleet
