/*
 * Runs the work-list tab by passing events between the view, the router and the embedded list.
 * Opening the tab or changing the segment has the router show a new list, which then registers
 * itself as the search target and reports its item count. That count ends the loading state begun
 * when the list was asked for. The view and the search target are held weakly, so calls to one
 * that is gone are dropped.
 */
#include "Units/ObjectsList/ObjectsListModule.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Platform/UserDefaults.hpp"

namespace fleet {

std::string searchPlaceholder(const Localization& localization, ObjectsListContent tab, std::size_t count)
{
    return withCount(
        localization.text(tab == ObjectsListContent::groups ? "SEARCH_THROUGH_GROUPS" : "SEARCH_THROUGH_OBJECTS"),
        static_cast<std::int64_t>(count), localization.languageCode());
}

ObjectsListPresenter::ObjectsListPresenter(std::shared_ptr<ObjectsListRouterInput> router, UserDefaults& defaults,
                                           const Localization& texts, std::shared_ptr<AnalyticsProvider> analytics)
    : router_(std::move(router)), defaults_(defaults), texts_(texts), analytics_(std::move(analytics))
{
}

// Without a view nothing happens: no list is shown and the saved segment is not read.
void ObjectsListPresenter::viewIsReady()
{
    auto view = this->view.lock();
    if (!view)
        return;
    view->setupInitialState();
    view->showLoading();
    // 0 or nothing opens the units; any other value the groups.
    const auto saved = defaults_.integer(tabIndexKey).value_or(0);
    currentTab_ = saved == 0 ? ObjectsListContent::units : ObjectsListContent::groups;
    // The view gets the normalised tab and not the saved number, so a saved 5 selects segment 1.
    view->selectSegment(static_cast<int>(currentTab_));
    showList(currentTab_);
}

void ObjectsListPresenter::viewWillAppear()
{
    if (analytics_)
        analytics_->log(AnalyticsPathEvent::path_unit_list);
}

// weak_from_this needs a presenter owned by a shared_ptr, else the list gets an empty output.
// Being weak, the output does not keep the presenter alive.
void ObjectsListPresenter::showList(ObjectsListContent tab)
{
    if (tab == ObjectsListContent::groups)
        router_->showGroupsList(weak_from_this());
    else
        router_->showUnitsList(weak_from_this());
}

// Choosing the current segment again is not filtered out: the list is built anew.
void ObjectsListPresenter::didChangeTab(int index)
{
    if (index != 0 && index != 1)
        return;
    const auto tab = static_cast<ObjectsListContent>(index);
    if (auto view = this->view.lock()) {
        // The old search text belongs to the list being replaced, so the field is cleared with it.
        view->setSearchText({});
        view->endSearchEditing();
        view->showLoading();
    }
    // Set before the list is shown, because didUpdateItemsCount picks the placeholder by it and
    // the new list may report its count at any time from then on.
    currentTab_ = tab;
    showList(tab);
    defaults_.set(tabIndexKey, index);
}

void ObjectsListPresenter::didTapEdit(int selectedSegment)
{
    // Any segment other than 0 counts as groups.
    const bool units = selectedSegment == 0;
    router_->openEditList(texts_.text(units ? "UNITS_SIDE_MENU" : "GROUPS"),
                          units ? EditListKind::units : EditListKind::groups, weak_from_this());
    if (auto view = this->view.lock())
        view->endSearchEditing();
}

void ObjectsListPresenter::searchTextDidChange(const std::string& text)
{
    if (auto input = searchableInput_.lock())
        input->search(text);
}

void ObjectsListPresenter::timeZoneDidChange()
{
    if (auto input = searchableInput_.lock())
        input->reload();
}

// Until a list registers here, search texts and time zone changes have no receiver.
void ObjectsListPresenter::setSearchableInput(std::weak_ptr<SearchableModuleInput> input)
{
    searchableInput_ = std::move(input);
}

void ObjectsListPresenter::didUpdateItemsCount(std::size_t count)
{
    auto view = this->view.lock();
    if (!view)
        return;
    view->setSearchPlaceholder(searchPlaceholder(texts_, currentTab_, count));
    // A count of 0 shows the cover whether the list is empty or the search found nothing; a later
    // non-zero count removes it.
    view->setEmptyViewVisible(count == 0);
    view->hideLoading();
}

void ObjectsListPresenter::listWillBeginDragging()
{
    if (auto view = this->view.lock())
        view->endSearchEditing();
}

void ObjectsListPresenter::didFinishEditing()
{
    // An empty term drops the filter and makes the list load again, so it does not keep the rows
    // from before the editing.
    if (auto input = searchableInput_.lock())
        input->search({});
    if (auto view = this->view.lock()) {
        view->setSearchText({});
        view->endSearchEditing();
    }
}

} // namespace fleet
