/*
 * Carries out the rule editor's saves, deletes and item look-ups. Create, update and look-up move
 * from the caller's queue to the serial work queue, and outcomes return on the main queue. An
 * update first fetches the rule's present data, then merges the changes into it and sends the
 * result. A look-up walks numbered steps that share one state object. The interactor must be owned
 * by a shared_ptr, as queued work takes weak or strong references to it.
 */
#include "Notifications/EditNotificationInteractor.hpp"

#include "Network/Actions.hpp"
#include "Notifications/NotificationRuleRequests.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <map>
#include <stdexcept>

namespace fleet {

EditNotificationInteractor::EditNotificationInteractor(EditNotificationDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
    // The checks read the member because the parameter has been moved from. The methods rely on
    // them and dereference the dependencies without a null test.
    const auto& d = dependencies_;
    if (!d.actions || !d.analytics || !d.storage || !d.unitsManager || !d.groupsManager || !d.mainQueue || !d.workQueue)
        throw std::invalid_argument("EditNotificationInteractor needs every dependency");
}

void EditNotificationInteractor::setOutput(std::weak_ptr<EditNotificationInteractorOutput> output)
{
    // Held weakly, so an output that owns this object makes no ownership cycle. There is no lock:
    // set it on the main queue, where `report` reads it.
    output_ = std::move(output);
}

// Runs on the main queue.
void EditNotificationInteractor::report(const std::optional<NetworkServiceError>& error)
{
    const auto output = output_.lock();
    if (!output)
        return;
    if (error)
        output->notificationRequestFailed(*error);
    else
        output->notificationSaved();
}

void EditNotificationInteractor::createNotification(std::int64_t resourceId, Json params,
                                                    const AnalyticsParameters& analyticsParams, bool registerEvent)
{
    // Must come before the capture below moves `params` away.
    notificationRequests::setRegisterEventAction(params, registerEvent);
    std::weak_ptr<EditNotificationInteractor> weak = weak_from_this();
    dependencies_.workQueue->async([weak, resourceId, params = std::move(params), analyticsParams] {
        // With the interactor gone before this block runs, no create request is made. The reply
        // handler holds a weak reference too, so waiting for the reply does not keep the
        // interactor alive.
        const auto self = weak.lock();
        if (!self)
            return;
        notificationRequests::createNotification(*self->dependencies_.actions, resourceId, params, analyticsParams,
                                                 *self->dependencies_.analytics, self->dependencies_.mainQueue,
                                                 [weak](const std::optional<NetworkServiceError>& error) {
                                                     if (const auto interactor = weak.lock())
                                                         interactor->report(error);
                                                 })
            ->execute();
    });
}

void EditNotificationInteractor::updateNotification(std::int64_t resourceId, std::int64_t notificationId, Json params,
                                                    bool registerEvent)
{
    // `registerEvent` is carried along until the rule's full data is there, because `params` may
    // hold just the changed keys.
    std::weak_ptr<EditNotificationInteractor> weak = weak_from_this();
    dependencies_.workQueue->async([weak, resourceId, notificationId, params = std::move(params), registerEvent] {
        const auto self = weak.lock();
        if (!self)
            return;
        // From here on the update holds the interactor until its reply has been handled.
        notificationRequests::notificationData(
            *self->dependencies_.actions, resourceId, {notificationId}, self->dependencies_.workQueue,
            [self, resourceId, notificationId, params, registerEvent](std::optional<std::vector<Json>> found,
                                                                      const std::optional<NetworkServiceError>& error) {
                notificationReplies::firstNotificationData(
                    std::move(found), error, self->dependencies_.workQueue,
                    [self, resourceId, notificationId, params,
                     registerEvent](std::optional<Json> data, const std::optional<NetworkServiceError>& failure) {
                        // A given failure is passed on; neither failure nor data is reported as
                        // noDataInResponse. This runs on the work queue, so the report has to be
                        // sent over to the main queue.
                        if (failure || !data) {
                            const auto reported =
                                failure.value_or(NetworkServiceError::of(NetworkServiceError::Kind::noDataInResponse));
                            self->dependencies_.mainQueue->async([self, reported] { self->report(reported); });
                            return;
                        }
                        self->sendUpdate(resourceId, notificationId, std::move(*data), params, registerEvent);
                    });
            })
            ->execute();
    });
}

// On the work queue, with the rule's data as the server gave it.
void EditNotificationInteractor::sendUpdate(std::int64_t resourceId, std::int64_t notificationId, Json data,
                                            Json params, bool registerEvent)
{
    // Keys cannot be set on an array or a text, so such data gives way to an empty object.
    if (!data.is_object())
        data = Json::object();
    // The merge works on top-level keys: {"n": "A", "fl": 1} with {"n": "B"} gives {"n": "B",
    // "fl": 1}, while a nested object such as "trg" is replaced whole. `params` is this call's own
    // copy, so its values can be moved out.
    if (params.is_object())
        for (auto& [key, value] : params.items())
            data[key] = std::move(value);
    // Follows the merge so that keys from `params` cannot overwrite the event action set here.
    notificationRequests::setRegisterEventAction(data, registerEvent);
    auto self = shared_from_this();
    notificationRequests::updateNotification(
        *dependencies_.actions, resourceId, notificationId, data, dependencies_.mainQueue,
        [self](const std::optional<NetworkServiceError>& error) { self->report(error); })
        ->execute();
}

void EditNotificationInteractor::deleteNotification(std::int64_t resourceId, std::int64_t notificationId)
{
    // The request starts at once on the caller's queue, so it does not wait behind a create or
    // update still queued on the work queue.
    std::weak_ptr<EditNotificationInteractor> weak = weak_from_this();
    notificationRequests::deleteNotification(*dependencies_.actions, resourceId, notificationId,
                                             dependencies_.mainQueue,
                                             [weak](const std::optional<NetworkServiceError>& error) {
                                                 if (const auto interactor = weak.lock())
                                                     interactor->report(error);
                                             })
        ->execute();
}

// The state of one look-up, passed from step to step. `self` keeps the interactor alive until the
// last step, without a cycle, because the interactor does not store the look-up. The maps are used
// on the work queue alone and so need no lock.
struct EditNotificationInteractor::Lookup {
    std::shared_ptr<EditNotificationInteractor> self;
    std::vector<std::int64_t> ids;
    std::map<std::int64_t, EditInfo> units;
    std::map<std::int64_t, EditInfo> groups;
    std::function<void(NotificationRuleItems)> completion;

    std::vector<std::int64_t> missing() const
    {
        std::vector<std::int64_t> left;
        for (auto id : ids)
            if (!units.contains(id) && !groups.contains(id))
                left.push_back(id);
        return left;
    }
};

void EditNotificationInteractor::loadItems(std::vector<std::int64_t> ids,
                                           std::function<void(NotificationRuleItems)> completion)
{
    std::weak_ptr<EditNotificationInteractor> weak = weak_from_this();
    dependencies_.workQueue->async([weak, ids = std::move(ids), completion = std::move(completion)]() mutable {
        // If the interactor is already gone, `completion` is not called.
        const auto self = weak.lock();
        if (!self)
            return;
        auto lookup = std::make_shared<Lookup>();
        lookup->self = self;
        lookup->ids = std::move(ids);
        lookup->completion = std::move(completion);
        self->lookUp(std::move(lookup), 0);
    });
}

// The steps, each on the work queue: the stored units, the stored groups, then for what is
// still missing the units after a load of all units, and the groups after a load of all groups.
void EditNotificationInteractor::lookUp(std::shared_ptr<Lookup> lookup, int step)
{
    // Taken anew at each step, so a later step asks just for what earlier ones did not find. For
    // ids {5, 8} with unit 5 and group 8 stored, step 0 finds 5, step 1 asks for 8, and step 2
    // finds nothing missing and finishes without a load.
    const auto missing = lookup->missing();
    const auto& work = dependencies_.workQueue;
    if (missing.empty() || step == 4) {
        NotificationRuleItems items;
        // A repeated id gives a repeated entry, and an id present in both maps counts as a unit.
        for (auto id : lookup->ids) {
            if (const auto unit = lookup->units.find(id); unit != lookup->units.end())
                items.units.push_back(unit->second);
            else if (const auto group = lookup->groups.find(id); group != lookup->groups.end())
                items.groups.push_back(group->second);
            else
                items.unknownIds.push_back(id);
        }
        dependencies_.mainQueue->async(
            [completion = std::move(lookup->completion), items = std::move(items)]() mutable {
                if (completion)
                    completion(std::move(items));
            });
        return;
    }
    const bool units = step % 2 == 0;
    // The raw `this` stays valid because the captured `lookup` holds `self`. `missing` and `work`
    // are copies, as the closure may run after this call has returned.
    auto read = [this, lookup, step, units, missing, work] {
        if (units)
            dependencies_.storage->getUnits(missing, [lookup, step, work](std::vector<Unit> found) {
                // The maps are filled on the work queue, whichever thread the store answers on,
                // and the next step starts after that.
                work->async([lookup, step, found = std::move(found)] {
                    for (const auto& unit : found)
                        lookup->units.emplace(unit.id, EditInfo::of(unit));
                    lookup->self->lookUp(lookup, step + 1);
                });
            });
        else
            dependencies_.storage->getGroups(missing, [lookup, step, work](std::vector<Group> found) {
                work->async([lookup, step, found = std::move(found)] {
                    for (const auto& group : found)
                        lookup->groups.emplace(group.id, EditInfo::of(group));
                    lookup->self->lookUp(lookup, step + 1);
                });
            });
    };
    if (step < 2) {
        read();
        return;
    }
    // A load's own result plays no part: whatever it stored is read again.
    const auto& manager = units ? dependencies_.unitsManager : dependencies_.groupsManager;
    // A failed load still leads to the next step, so the chain ends at step 4 and ids found
    // nowhere land in `unknownIds`.
    manager->loadItems([work, read](const std::optional<EditListError>&) { work->async(read); });
}

} // namespace fleet
