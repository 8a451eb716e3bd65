/*
 * Presenters of two lists of units, each passing events between a view and a module output that it
 * holds weakly, so a call meant for one that is gone does nothing. The view has to be assigned
 * before viewIsReady, which sets it up first and then gives it the rows. The simple list closes in
 * two steps, didRequestClose lowering the view and didHide telling the output, while the search
 * list tells the output at once.
 */
#include "Units/CompactLists/CompactUnitsList.hpp"

namespace fleet {

std::string compactUnitsList::countText(const std::string& unitsTitle, std::size_t rows)
{
    return unitsTitle + ": " + std::to_string(rows);
}

SimpleUnitsListPresenter::SimpleUnitsListPresenter(std::vector<CompactUnitRow> rows,
                                                   std::weak_ptr<UnitsListModuleOutput> output)
    : rows_(std::move(rows)), output_(std::move(output))
{
}

void SimpleUnitsListPresenter::viewIsReady()
{
    if (auto view = this->view.lock()) {
        view->setupInitialState();
        view->update(rows_);
    }
}

void SimpleUnitsListPresenter::show(const std::optional<std::string>& title)
{
    if (auto view = this->view.lock())
        view->show(title);
}

void SimpleUnitsListPresenter::didSelectUnit(std::int64_t id)
{
    if (auto output = output_.lock())
        output->didSelectUnit(id);
}

void SimpleUnitsListPresenter::didRequestClose()
{
    // Further requests while the sheet is going down must not call hide again; the flag is never
    // reset, so a presenter closes once.
    if (closing_)
        return;
    closing_ = true;
    if (auto view = this->view.lock())
        view->hide();
}

void SimpleUnitsListPresenter::didHide()
{
    if (auto output = output_.lock())
        output->didCloseUnitsList();
}

SearchUnitsListPresenter::SearchUnitsListPresenter(std::vector<CompactUnitRow> rows,
                                                   std::weak_ptr<UnitsListModuleOutput> output)
    : rows_(std::move(rows)), output_(std::move(output))
{
}

void SearchUnitsListPresenter::viewIsReady()
{
    if (auto view = this->view.lock()) {
        view->setupInitialState();
        view->update(rows_);
    }
}

void SearchUnitsListPresenter::update(std::vector<CompactUnitRow> rows)
{
    // Stored before the view is looked up, so that rows arriving without a view are still shown by
    // a later viewIsReady.
    rows_ = std::move(rows);
    if (auto view = this->view.lock())
        view->update(rows_);
}

void SearchUnitsListPresenter::didSelectUnit(std::int64_t id)
{
    if (auto output = output_.lock())
        output->didSelectUnit(id);
}

void SearchUnitsListPresenter::didTapEmptySpace()
{
    if (!rows_.empty())
        return;
    if (auto output = output_.lock())
        output->didCloseUnitsList();
}

void SearchUnitsListPresenter::didPullDown()
{
    if (auto output = output_.lock())
        output->didCloseUnitsList();
}

} // namespace fleet
