/*
 * Turns a choice of units or groups into the sorted rows a rule may watch. A load runs in stages:
 * the manager for that kind finishes its server load, the store hands back what it holds, the work
 * queue filters, sorts and folds, and the main queue gets the result. Both kinds are first reduced
 * to pairs of item and right mask, so one closure delivers either. The stages hold the interactor
 * weakly, and its release ends the chain at the next check.
 */
#include "Notifications/NotificationsItemsListModule.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <algorithm>
#include <stdexcept>

namespace fleet {

NotificationsItemsListInteractor::NotificationsItemsListInteractor(NotificationsItemsListDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
    // Reads the member, because the parameter has already been moved from. Later code uses these
    // pointers without a null check, so this is where a null one must be caught.
    const auto& d = dependencies_;
    if (!d.storage || !d.unitsManager || !d.groupsManager || !d.mainQueue || !d.workQueue)
        throw std::invalid_argument("NotificationsItemsListInteractor needs every dependency");
}

std::vector<NotificationItem>
NotificationsItemsListInteractor::rows(std::vector<std::pair<EditInfo, std::uint64_t>> itemsWithRights)
{
    std::vector<NotificationItem> rows;
    rows.reserve(itemsWithRights.size());
    // The right is bit 39 of a 64-bit mask: 0x8000000001 passes, 0x1 does not.
    for (auto& [item, uacl] : itemsWithRights)
        if ((uacl & notificationItemRight) != 0)
            rows.push_back({std::move(item), {}});
    // Folded once here, so the sort and every keystroke's search compare prepared names.
    std::vector<std::pair<FoldedName, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order.emplace_back(foldName(rows[i].item.name), i);
    // std::sort is not stable, so the id settles equal names: two rows named "Van" with ids 9 and
    // 4 come out as 4, 9.
    std::sort(order.begin(), order.end(), [&rows](const auto& a, const auto& b) {
        const int names = compareFoldedNames(a.first, b.first);
        return names != 0 ? names < 0 : rows[a.second].item.id < rows[b.second].item.id;
    });
    std::vector<NotificationItem> sorted;
    sorted.reserve(rows.size());
    for (const auto& [folded, index] : order) {
        // Rows are moved out only now, since the comparator still read their ids. Each index
        // occurs once, so no row is moved twice.
        sorted.push_back(std::move(rows[index]));
        sorted.back().foldedName = NameSearchTerm::folded(sorted.back().item.name);
    }
    return sorted;
}

void NotificationsItemsListInteractor::loadItems(bool units,
                                                 std::function<void(std::vector<NotificationItem>)> completion)
{
    std::weak_ptr<NotificationsItemsListInteractor> weak = weak_from_this();
    auto deliver = [weak, main = dependencies_.mainQueue, work = dependencies_.workQueue,
                    completion = std::move(completion)](std::vector<std::pair<EditInfo, std::uint64_t>> found) {
        // Mutable, so that the captured rows can be moved on instead of copied. The check inside
        // keeps no strong pointer during the sort, which is why the main queue block has to check
        // again.
        work->async([weak, main, completion, found = std::move(found)]() mutable {
            if (!weak.lock())
                return;
            auto sorted = rows(std::move(found));
            main->async([weak, completion, sorted = std::move(sorted)]() mutable {
                if (weak.lock() && completion)
                    completion(std::move(sorted));
            });
        });
    };
    // A failed server load plays no part: the step shows what the store holds.
    const auto& manager = units ? dependencies_.unitsManager : dependencies_.groupsManager;
    manager->loadItems([weak, units, deliver](const std::optional<EditListError>&) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (units)
            self->dependencies_.storage->getUnits([deliver](std::vector<Unit> found) {
                std::vector<std::pair<EditInfo, std::uint64_t>> items;
                items.reserve(found.size());
                for (const auto& unit : found)
                    items.emplace_back(EditInfo::of(unit), unit.uacl);
                deliver(std::move(items));
            });
        else
            self->dependencies_.storage->getGroups([deliver](std::vector<Group> found) {
                std::vector<std::pair<EditInfo, std::uint64_t>> items;
                items.reserve(found.size());
                for (const auto& group : found)
                    items.emplace_back(EditInfo::of(group), group.uacl);
                deliver(std::move(items));
            });
    });
}

} // namespace fleet
