/*
 * Reads geofence groups from the store, filters them by name, asks the server for geofence data
 * still lacking, and hands the result to a weakly held output. A load reads on the store's side,
 * hops to the main queue, fills the in-memory groups and goes through the filter step, which
 * delivers at once or leaves delivery to a server reply. Changes to geofences and groups go to the
 * server or the store first, and after the store's write the groups are read again. A generation
 * counter and a set of asked ids, shared by these steps, decide which answer may still deliver.
 */
#include "Geofences/GeofencesGroupsInteractor.hpp"

#include "Models/ZoneVisibility.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGeofence.hpp"
#include "Storage/RlmGeofenceGroup.hpp"
#include "Units/ItemActionList/ItemActionListInteractor.hpp"

#include <algorithm>
#include <map>

namespace fleet {

namespace {

// Every stored group with its stored geofences (those of its resource's list), read at once.
std::vector<GeofenceGroupEntry> readGroups(const Store& store)
{
    // Works in two passes: first every group with the ids it names, then one query for all those
    // geofences, so the store is not queried once per group.
    std::vector<GeofenceGroupEntry> entries;
    std::vector<std::int64_t> zones;
    for (const auto& object : store.objects(RlmGeofenceGroup::className)) {
        GeofenceGroupEntry entry{RlmGeofenceGroup::toGroup(object.props), {}};
        // The store is searched by unique id while a group holds ids that count only within its
        // resource, so a bare Geofence is built just to derive the one from the other. An id named
        // by two groups is listed twice here, which the query does not mind.
        for (auto id : entry.group.geofenceIDs)
            zones.push_back(Geofence({}, id, entry.group.resourceId).uniqueId);
        entries.push_back(std::move(entry));
    }
    // Keyed by resource and id together: geofence 5 of resource 10 and geofence 5 of resource 20
    // are two different geofences.
    std::map<std::pair<std::int64_t, std::int64_t>, Geofence> stored;
    if (!zones.empty())
        for (const auto& object :
             store.objects(RlmGeofence::className,
                           Query().where("isRefersToResource", Compare::equal, true).whereIn("uniqueId", zones))) {
            Geofence geofence = RlmGeofence::toGeofence(object.props);
            // The std::move here is only a cast. The key pair is built in full before emplace
            // runs, so it reads the ids while the geofence is still whole.
            stored.emplace(std::pair(geofence.resourceId, geofence.id), std::move(geofence));
        }
    for (auto& entry : entries) {
        // An id the store does not hold is skipped, so a group can end up with fewer geofences
        // than ids, or none. An id the group names twice gives one row, as the second finds its
        // equal already there.
        for (auto id : entry.group.geofenceIDs)
            if (auto found = stored.find({entry.group.resourceId, id}); found != stored.end())
                if (std::find(entry.geofences.begin(), entry.geofences.end(), found->second) == entry.geofences.end())
                    entry.geofences.push_back(found->second);
        std::stable_sort(entry.geofences.begin(), entry.geofences.end(), geofenceNameOrder);
    }
    // This is the order `stored_` and `groups_` keep; delivery sorts a copy its own way and leaves
    // this one alone.
    std::stable_sort(entries.begin(), entries.end(), [](const GeofenceGroupEntry& a, const GeofenceGroupEntry& b) {
        return storedNameOrder(a.group.name, a.group.id, b.group.name, b.group.id);
    });
    return entries;
}

} // namespace

void sortGroupsForDelivery(std::vector<GeofenceGroupEntry>& groups)
{
    // Each name's composed form is worked out once and kept beside its entry, rather than anew in
    // every comparison of the sort. By bytes "C" (0x43) comes before "b" (0x62), and "Group 10"
    // before "Group 9" because '1' is less than '9'.
    std::vector<std::pair<std::string, GeofenceGroupEntry>> keyed;
    keyed.reserve(groups.size());
    // The key is computed from the name before the entry is moved into the pair, so the name is
    // still there to read.
    for (auto& entry : groups)
        keyed.emplace_back(canonicalText(entry.group.name), std::move(entry));
    // UTF-8 bytes compare as their code points do.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The entries left in `groups` are moved-from by now; they are dropped and the vector refilled
    // in sorted order.
    groups.clear();
    for (auto& [key, entry] : keyed)
        groups.push_back(std::move(entry));
}

std::shared_ptr<GeofencesGroupsInteractor> GeofencesGroupsInteractor::make(GeofencesListDependencies dependencies)
{
    // Checked before anything is built, so the other methods use the dependencies without testing
    // them.
    dependencies.check();
    // The constructor is private, which std::make_shared cannot reach. The object must have a
    // shared owner all the same: the callbacks here take weak_from_this(), and without an owner
    // that would be empty and each reply would be dropped.
    return std::shared_ptr<GeofencesGroupsInteractor>(new GeofencesGroupsInteractor(std::move(dependencies)));
}

GeofencesGroupsInteractor::GeofencesGroupsInteractor(GeofencesListDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

template <class F>
void GeofencesGroupsInteractor::tell(F&& call)
{
    // The lock keeps the output alive for the length of the call. With no output set, or one
    // already gone, the event is dropped.
    if (auto output = output_.lock())
        call(*output);
}

void GeofencesGroupsInteractor::loadGroups()
{
    // Each load takes a new number, and its result is used only if the number is still current. If
    // load 2 starts while load 1 is reading, the result of load 1 finds `generation_` at 2 and is
    // thrown away.
    const int current = ++generation_;
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    // The queue is captured by itself so that the read's callback can hop to the main queue
    // without touching the interactor, which is locked and used only there.
    auto main = dependencies_.requests->mainQueue();
    dependencies_.storage->read<std::vector<GeofenceGroupEntry>>(
        readGroups, [weak, main, current](std::vector<GeofenceGroupEntry> entries) {
            // mutable, so that the captured entries can be moved into `stored_` instead of copied.
            main->async([weak, current, entries = std::move(entries)]() mutable {
                auto self = weak.lock();
                if (!self || self->generation_ != current)
                    return;
                self->stored_ = std::move(entries);
                // `groups_` takes every stored group whatever the search text; only what is
                // delivered is filtered.
                self->groups_.clear();
                for (const auto& entry : self->stored_)
                    self->groups_.push_back(entry.group);
                self->applyFilter();
            });
        });
}

std::vector<GeofenceGroupEntry> GeofencesGroupsInteractor::filtered() const
{
    // Works on copies and leaves `stored_` whole, so a changed or cleared search text can bring
    // groups back without another read.
    const NameSearchTerm term(filter_);
    std::vector<GeofenceGroupEntry> shown;
    for (const auto& entry : stored_)
        if (term.matches(entry.group.name))
            shown.push_back(entry);
    return shown;
}

void GeofencesGroupsInteractor::applyFilter()
{
    // Marks this filter as the one waiting to be delivered. Say it takes number 5 and asks for a
    // geofence. If nothing newer comes, the reply finds 5 and 5 and delivers. If filter 6 delivers
    // in the meantime, `waiting_` is 0 and the reply leaves the list alone. If a load has moved
    // the generation to 6, 5 is not 6 and the load delivers instead.
    waiting_ = ++generation_;
    auto shown = filtered();
    std::map<std::int64_t, std::vector<std::int64_t>> incomplete;
    std::vector<std::int64_t> asking;
    // A geofence is asked for when it lacks data, no earlier request covers it and this batch does
    // not hold it yet. The last test matters for a geofence standing in two shown groups: the
    // second group finds it in `asking` and adds nothing.
    for (const auto& entry : shown)
        for (const auto& geofence : entry.geofences)
            if (!isComplete(geofence) && !asked_.contains(geofence.uniqueId) &&
                std::find(asking.begin(), asking.end(), geofence.uniqueId) == asking.end()) {
                // The request takes plain ids under their resource, while the marks in `asked_`
                // use unique ids, so both are collected.
                incomplete[geofence.resourceId].push_back(geofence.id);
                asking.push_back(geofence.uniqueId);
            }
    // Nothing new to ask does not mean nothing is missing: a geofence may still await the reply of
    // an earlier filter, so the delivery checks for that too.
    if (incomplete.empty())
        return deliverUnlessAsked(std::move(shown));
    // One batch for every group shown; a geofence whose data does not come stays as it is.
    asked_.insert(asking.begin(), asking.end());
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    dependencies_.requests
        ->zoneGeofences(incomplete,
                        [weak, asking = std::move(asking)](const std::vector<Geofence>& loaded) {
                            auto self = weak.lock();
                            if (!self)
                                return;
                            // The marks go before the delivery below. Otherwise a geofence whose
                            // data did not come would still count as asked for and hold the list
                            // back. Once unmarked it is delivered as it is, and the next filter
                            // may ask for it again.
                            for (auto id : asking)
                                self->asked_.erase(id);
                            // The data goes both to the store, for later loads, and into the
                            // groups in memory, as the list does not hear of store changes. An
                            // empty reply skips both, but the delivery below still takes place.
                            if (!loaded.empty()) {
                                self->dependencies_.storage->saveGeofences(loaded);
                                self->takeLoaded(loaded);
                            }
                            // A newer filter that delivered already is not delivered again.
                            if (self->waiting_ == self->generation_)
                                self->deliverUnlessAsked(self->filtered());
                        })
        ->execute();
}

void GeofencesGroupsInteractor::takeLoaded(const std::vector<Geofence>& loaded)
{
    // Looked up by unique id, so a geofence in several groups is replaced in each of them. One
    // that a reload has meanwhile removed from the groups is simply not found.
    std::map<std::int64_t, Geofence> byId;
    for (const auto& geofence : loaded)
        byId.insert_or_assign(geofence.uniqueId, RlmGeofence::asStored(geofence));
    // Goes over every stored group, not only those that match the filter, so a geofence completed
    // during one search is complete in the next. A group is sorted again only if one of its
    // geofences was replaced, since the new data may carry another name.
    for (auto& entry : stored_) {
        bool changed = false;
        for (auto& geofence : entry.geofences)
            if (auto found = byId.find(geofence.uniqueId); found != byId.end()) {
                geofence = found->second;
                changed = true;
            }
        if (changed)
            std::stable_sort(entry.geofences.begin(), entry.geofences.end(), geofenceNameOrder);
    }
}

void GeofencesGroupsInteractor::deliverUnlessAsked(std::vector<GeofenceGroupEntry> shown)
{
    // The reply of a zone asked for still delivers, with its data.
    for (const auto& entry : shown)
        for (const auto& geofence : entry.geofences)
            if (!isComplete(geofence) && asked_.contains(geofence.uniqueId))
                return;
    // From here no filter waits, so a reply that comes later does not deliver the same list twice.
    // The early return above leaves `waiting_` set, which is what lets that reply deliver.
    waiting_ = 0;
    deliver(std::move(shown));
}

void GeofencesGroupsInteractor::deliver(std::vector<GeofenceGroupEntry> entries)
{
    // The flags are taken before the output is told, because the presenter asks isGroupVisible for
    // each row while it handles groupsDidLoad. Set afterwards, the rows would be drawn with the
    // flags of the previous delivery.
    flags_ = std::make_shared<const VisibilityFlags>(visibilityFlags(dependencies_.visibility->zonesList()));
    sortGroupsForDelivery(entries);
    tell([&](GeofencesGroupsInteractorOutput& output) { output.groupsDidLoad(entries); });
}

bool GeofencesGroupsInteractor::isGroupVisible(const Geofence& geofence) const
{
    // The key joins resource and geofence, such as "12_3" for geofence 3 of resource 12. A
    // geofence without an entry is not shown. Flags of 1 mean the geofences list only, so the
    // answer is false; 2 or 3 give true.
    auto found = flags_->find(zoneVisibility::key(geofence.resourceId, geofence.id));
    return found != flags_->end() && zoneVisibility::isShownInGroups(found->second);
}

void GeofencesGroupsInteractor::setGroupVisible(const std::vector<Geofence>& geofences, bool visible)
{
    // The change is handed over before the filter runs at the end, so that delivery already reads
    // the new flags. The completion then delivers once more with what the server accepted.
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    dependencies_.visibility->setGroupVisible(geofences, visible,
                                              [weak](const std::optional<GeofenceServiceError>& error) {
                                                  auto self = weak.lock();
                                                  if (!self)
                                                      return;
                                                  // Drawn again either way: a refused change is
                                                  // undone in the lists.
                                                  self->applyFilter();
                                                  if (error)
                                                      self->fail(*error);
                                              });
    // The change shows at once.
    applyFilter();
}

std::function<void(bool)> GeofencesGroupsInteractor::onMainThen(std::function<void(GeofencesGroupsInteractor&)> then)
{
    // Wraps a step for use as a store completion, called with a bool. The interactor is locked
    // only on the main queue, and is not kept alive by a write still under way; if it is gone by
    // then, the step is skipped.
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    return [weak, main = dependencies_.requests->mainQueue(), then = std::move(then)](bool) {
        main->async([weak, then] {
            if (auto self = weak.lock())
                then(*self);
        });
    };
}

void GeofencesGroupsInteractor::saveEditedGeofence(const Geofence& geofence)
{
    dependencies_.storage->saveGeofences({geofence}, onMainThen([](auto& self) { self.loadGroups(); }));
}

void GeofencesGroupsInteractor::updateGeofenceDescription(const Geofence& geofence, const std::string& description,
                                                          Finished finished)
{
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    // The fleet:: prefix is needed: inside the class the bare name finds this method and hides the
    // free function.
    fleet::updateGeofenceDescription(dependencies_.requests, geofence, description,
                                     [weak, finished = std::move(finished)](const GeofenceActionResult& updated) {
                                         auto self = weak.lock();
                                         if (!self)
                                             return;
                                         // A failure is told in one place only: to `finished` when
                                         // the caller gave one, else to the list's output. On
                                         // success `finished` is called as soon as the server has
                                         // accepted the text, without waiting for the store's
                                         // write or the reload.
                                         if (const auto* error = updated.errorIf()) {
                                             if (!finished)
                                                 return self->fail(*error);
                                             return finished(error->localizedDescription(*self->dependencies_.texts));
                                         }
                                         // The reload that follows hides the list's loading view.
                                         self->saveEditedGeofence(updated.value());
                                         if (finished)
                                             finished(std::nullopt);
                                     });
}

void GeofencesGroupsInteractor::updateGroupDescription(const GeofenceGroup& group, const std::string& description,
                                                       Finished finished)
{
    // Goes the same way as a geofence's description: server first, then store, then reload. A
    // refused change therefore leaves the stored group untouched.
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    dependencies_.requests
        ->updateZonesGroup(
            group, std::nullopt, description, std::nullopt,
            [weak, finished = std::move(finished)](const GeofenceGroupResult& updated) {
                auto self = weak.lock();
                if (!self)
                    return;
                if (const auto* error = updated.errorIf()) {
                    if (!finished)
                        return self->fail(GeofenceServiceError::of(*error));
                    return finished(GeofenceServiceError::of(*error).localizedDescription(*self->dependencies_.texts));
                }
                // The group as the server now has it, not the list's older copy.
                self->dependencies_.storage->saveGeofenceGroups(
                    {updated.value()}, true, self->onMainThen([](auto& self) { self.loadGroups(); }));
                if (finished)
                    finished(std::nullopt);
            })
        ->execute();
}

void GeofencesGroupsInteractor::storeSavedGroup(const GeofenceGroup& group)
{
    // As the server's poll would bring it, so that a new group is stored too.
    Json entry{{"id", group.id}, {"n", group.name}, {"d", group.description.value_or("")}, {"zns", group.geofenceIDs}};
    // The update is addressed to the group's resource, and the group stands inside as a pair of id
    // and data. Group 7 named "North" with geofences 1 and 2 and no description becomes {"zgu":
    // [7, {"id": 7, "n": "North", "d": "", "zns": [1, 2]}]}.
    dependencies_.storage->applyItemUpdates(
        {ItemUpdate{group.resourceId, Json{{"zgu", Json::array({group.id, std::move(entry)})}}}},
        onMainThen([](auto& self) { self.loadGroups(); }));
}

void GeofencesGroupsInteractor::copyGroupedGeofence(const Geofence& geofence)
{
    // On success the copy is only handed to the output, with no reload from here. The presenter
    // opens it in the editor, and what the editor saves comes back through saveEditedGeofence.
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    copyGeofence(dependencies_.requests, dependencies_.storage, dependencies_.copyDeadline, *dependencies_.texts,
                 geofence, [weak](const GeofenceActionResult& copied) {
                     auto self = weak.lock();
                     if (!self)
                         return;
                     if (const auto* error = copied.errorIf())
                         return self->fail(*error);
                     self->tell([&](auto& output) { output.geofenceCopyDidCreate(copied.value()); });
                 });
}

void GeofencesGroupsInteractor::deleteGeofence(const Geofence& geofence)
{
    // The store is changed only after the server has deleted the geofence, so a refusal leaves the
    // row in place. The geofence is captured by value because the caller's reference may be gone
    // when the reply comes.
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    dependencies_.requests
        ->deleteZone(geofence.resourceId, geofence.id,
                     [weak, geofence](const std::optional<NetworkServiceError>& error) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         if (error)
                             return self->fail(GeofenceServiceError::of(*error));
                         self->dependencies_.storage->deleteGeofence(geofence, self->onMainThen([](auto& self) {
                             // The output hears of the end before the reload begins, so the
                             // loading view goes first and the row disappears when the new groups
                             // are delivered.
                             self.tell([](auto& output) { output.requestDidFinish(); });
                             self.loadGroups();
                         }));
                     })
        ->execute();
}

void GeofencesGroupsInteractor::deleteGroup(const GeofenceGroup& group)
{
    // The same order as for a geofence: server, store, output, reload. Only the group is given to
    // the store for deletion, not the geofences it names.
    std::weak_ptr<GeofencesGroupsInteractor> weak = weak_from_this();
    dependencies_.requests
        ->deleteZonesGroup(group,
                           [weak, group](const std::optional<NetworkServiceError>& error) {
                               auto self = weak.lock();
                               if (!self)
                                   return;
                               if (error)
                                   return self->fail(GeofenceServiceError::of(*error));
                               self->dependencies_.storage->deleteGeofenceGroups(
                                   {group}, self->onMainThen([](auto& self) {
                                       self.tell([](auto& output) { output.requestDidFinish(); });
                                       self.loadGroups();
                                   }));
                           })
        ->execute();
}

bool GeofencesGroupsInteractor::canEditGeofences() const
{
    return dependencies_.accountGrants(editGeofencesRight);
}

bool GeofencesGroupsInteractor::canCreateGroupNotification() const
{
    return dependencies_.accountGrants(createNotificationsRight);
}

void GeofencesGroupsInteractor::fail(const GeofenceServiceError& error)
{
    // Errors become text here, so the output gets a message ready to show and needs no knowledge
    // of error types.
    const auto message = error.localizedDescription(*dependencies_.texts);
    tell([&](GeofencesGroupsInteractorOutput& output) { output.requestDidFail(message); });
}

} // namespace fleet
