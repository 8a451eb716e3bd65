/*
 * Turns the interactor's pairs into row models and shows those whose group name matches the
 * search. A full load replaces the models, while later changes edit them in place. viewModels_
 * holds every model and shown_ the filtered, sorted selection; both point to the same objects, so
 * an edit reaches the rows on screen without copying. Changes in the set of rows go through
 * showGroups(), which rebuilds shown_ and hands it to the view. Taps go to the router, after a
 * unit load where the group's actions need one.
 */
#include "Units/GroupsList/GroupsListPresenter.hpp"

#include "Platform/Localization.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <algorithm>
#include <set>

namespace fleet {

GroupRowState groupRowState(const GroupItemModel& model, const Localization& localization)
{
    // The count comes from the model's units, so it is the same whether the group is expanded or
    // collapsed.
    return {model.group->name, localization.text("UNITS_SIDE_MENU") + ": " + std::to_string(model.units.size()),
            model.isExpanded, model.group->imageInfo};
}

namespace {
std::shared_ptr<GroupItemModel> makeModel(const GroupPair& pair)
{
    // The units arrive in saved order and are sorted by name here. Only the pointers are copied;
    // the units stay shared with the fleet's snapshot.
    auto model = std::make_shared<GroupItemModel>(pair.group);
    model->units = pair.units;
    sortSharedUnitsByName(model->units);
    return model;
}

// The group's rows of these units take the new snapshots.
void replaceUnits(GroupItemModel& model, const std::vector<FleetUnit>& units)
{
    // Matches are swapped where they stand, so a unit the model does not hold is ignored rather
    // than added.
    for (const auto& unit : units)
        for (auto& shown : model.units)
            if (shown->id == unit->id)
                shown = unit;
}

std::set<std::int64_t> unitIds(const std::vector<FleetUnit>& units)
{
    // A set keeps the lookup cheap when the caller tests every row of a group against it.
    std::set<std::int64_t> ids;
    for (const auto& unit : units)
        ids.insert(unit->id);
    return ids;
}
} // namespace

GroupsListPresenter::GroupsListPresenter(std::shared_ptr<DispatchQueue> mainQueue,
                                         std::shared_ptr<GroupsListInteractorInput> interactor,
                                         std::shared_ptr<UnitsListRouterInput> router)
    : mainQueue_(std::move(mainQueue)), interactor_(std::move(interactor)), router_(std::move(router))
{
}

std::shared_ptr<GroupItemModel> GroupsListPresenter::model(std::int64_t groupId) const
{
    // Searches all the groups, including those the search term hides, so changes reach hidden
    // groups too. Null means the group is not in the list.
    const auto found = std::find_if(viewModels_.begin(), viewModels_.end(),
                                    [&](const auto& model) { return model->group->id == groupId; });
    return found == viewModels_.end() ? nullptr : *found;
}

void GroupsListPresenter::viewIsReady()
{
    // The view is set up before the interactor starts, so it is ready when the first list arrives.
    if (auto view = this->view.lock())
        view->setupView();
    interactor_->start();
}

void GroupsListPresenter::didLoad(const std::vector<GroupPair>& groups)
{
    applyLoad(groups);
}

void GroupsListPresenter::applyLoad(const std::vector<GroupPair>& groups)
{
    GroupItems models;
    models.reserve(groups.size());
    for (const auto& pair : groups) {
        // model() below still finds the former models, because viewModels_ is replaced only after
        // the loop. A group that was not there before starts collapsed.
        auto item = makeModel(pair);
        // A group keeps its expansion across new full lists (after an edit, for one).
        if (auto old = model(pair.group->id))
            item->isExpanded = old->isExpanded;
        models.push_back(std::move(item));
    }
    viewModels_ = std::move(models);
    showGroups();
}

void GroupsListPresenter::showGroups()
{
    const NameSearchTerm term(searchTerm_);
    GroupItems shown;
    for (const auto& model : viewModels_)
        if (term.isEmpty() || term.matches(model->group->name))
            shown.push_back(model);
    // Inserted groups are appended to viewModels_, so the order is made here on each showing. The
    // id decides between groups of the same name.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return storedNameOrder(a->group->name, a->group->id, b->group->name, b->group->id);
    });
    // A copy stays behind because toggleExpansion() turns a position in shown_ into a section
    // number; it must match the list the view gets below.
    shown_ = shown;
    auto view = this->view.lock();
    if (view)
        view->hideLoading();
    // The count is that of the filtered list: with 5 groups of which 2 match, 2 is reported. It
    // goes out even when the view is gone.
    if (auto output = moduleOutput.lock())
        output->didUpdateItemsCount(shown_.size());
    if (view)
        view->update(std::move(shown));
}

void GroupsListPresenter::didChangeGroups(const std::vector<GroupPair>& inserted,
                                          const std::vector<GroupPair>& modified, const std::vector<GroupPair>& deleted)
{
    applyGroupChanges(inserted, modified, deleted);
}

void GroupsListPresenter::applyGroupChanges(const std::vector<GroupPair>& inserted,
                                            const std::vector<GroupPair>& modified,
                                            const std::vector<GroupPair>& deleted)
{
    for (const auto& pair : inserted)
        viewModels_.push_back(makeModel(pair));
    std::set<std::int64_t> deletedIds;
    for (const auto& pair : deleted)
        deletedIds.insert(pair.group->id);
    // Deletions come before modifications, so a group named in both is no longer found below and
    // is skipped.
    std::erase_if(viewModels_, [&](const auto& model) { return deletedIds.count(model->group->id) > 0; });
    for (const auto& pair : modified) {
        auto item = model(pair.group->id);
        if (!item)
            continue;
        // The model object itself is kept, which preserves its expansion and lets shown_ see the
        // new group without being rebuilt.
        item->group = pair.group;
        replaceUnits(*item, pair.units);
    }
    showAfterChanges(!inserted.empty() || !deleted.empty(), !modified.empty());
}

// When both flags are set the full showing is enough, as it draws the modified rows as well.
void GroupsListPresenter::showAfterChanges(bool insertedOrDeleted, bool modified)
{
    // Rows added or removed show the list again; modifications alone redraw the rows on
    // screen from their models.
    if (insertedOrDeleted)
        showGroups();
    else if (modified)
        if (auto view = this->view.lock())
            view->refreshVisibleRows();
}

void GroupsListPresenter::didChangeUnits(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                                         const std::vector<GroupPair>& deleted)
{
    applyUnitChanges(inserted, modified, deleted);
}

void GroupsListPresenter::applyUnitChanges(const std::vector<GroupPair>& inserted,
                                           const std::vector<GroupPair>& modified,
                                           const std::vector<GroupPair>& deleted)
{
    for (const auto& pair : inserted)
        if (auto item = model(pair.group->id))
            item->units.insert(item->units.end(), pair.units.begin(), pair.units.end());
    for (const auto& pair : deleted)
        if (auto item = model(pair.group->id)) {
            // Units are compared by id, not by pointer, since a row and the report may hold
            // different snapshots of the same unit.
            const auto ids = unitIds(pair.units);
            std::erase_if(item->units, [&](const FleetUnit& unit) { return ids.count(unit->id) > 0; });
        }
    for (const auto& pair : modified)
        if (auto item = model(pair.group->id))
            replaceUnits(*item, pair.units);
    showAfterChanges(!inserted.empty() || !deleted.empty(), !modified.empty());
}

void GroupsListPresenter::search(const std::string& term)
{
    // The term is stored, so later loads and changes are filtered by it too. The loading state put
    // up here is taken down by showGroups().
    searchTerm_ = term;
    if (auto view = this->view.lock()) {
        view->scrollToTop();
        view->showLoading();
    }
    showGroups();
}

void GroupsListPresenter::reload()
{
    // The view only reads again what it was last given; nothing is loaded or filtered anew.
    if (auto view = this->view.lock())
        view->reloadData();
}

void GroupsListPresenter::toggleExpansion(std::int64_t groupId)
{
    auto item = model(groupId);
    if (!item)
        return;
    // The flag flips even for a group the search hides, which then appears in its new state once
    // it is shown again; only the redraw is skipped.
    item->isExpanded = !item->isExpanded;
    const auto found = std::find(shown_.begin(), shown_.end(), item);
    if (found == shown_.end())
        return;
    const int index = static_cast<int>(found - shown_.begin());
    // The section above is laid out again together with the tapped one: index 3 gives {2, 3}. The
    // first section has none above it, so index 0 gives {0}.
    const std::vector<int> sections = index == 0 ? std::vector<int>{0} : std::vector<int>{index - 1, index};
    if (auto view = this->view.lock())
        view->reloadSections(sections);
}

void GroupsListPresenter::didSelectUnit(const Unit& unit)
{
    router_->openUnitInfo(unit);
}

void GroupsListPresenter::didTapMore(std::int64_t groupId)
{
    auto item = model(groupId);
    if (!item)
        return;
    if (auto view = this->view.lock())
        view->showLoading();
    // Copied by value, because the model may take a new group or leave the list while the units
    // load. The actions then open for the group as it was when tapped.
    const Group group = *item->group;
    // The group's own members, not the units saved for it.
    interactor_->loadUnits(group.unitIds, [weak = weak_from_this(), group](std::vector<Unit> units) {
        // The weak hold means a closed screen neither stays alive for the load nor opens the
        // actions afterwards.
        auto self = weak.lock();
        if (!self)
            return;
        if (auto view = self->view.lock())
            view->hideLoading();
        self->router_->showActions(GroupActionItem{group, std::move(units)});
    });
}

void GroupsListPresenter::didLongPressUnit(const Unit& unit)
{
    router_->showActions(unit);
}

void GroupsListPresenter::viewDidShow()
{
    interactor_->setShown(true);
}

void GroupsListPresenter::viewDidHide()
{
    interactor_->setShown(false);
}

void GroupsListPresenter::didBeginScrolling()
{
    if (auto output = moduleOutput.lock())
        output->listWillBeginDragging();
}

} // namespace fleet
