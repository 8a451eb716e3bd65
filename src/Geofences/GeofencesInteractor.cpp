/*
 * Keeps a sorted, filterable list of geofences in step with the local store, the server and the
 * signed-in user's visibility flags. Store and user changes arrive on other threads, hop to the
 * main queue and are dropped there if their observation has ended. A store change that survives
 * goes through `complete`, `setList` and `filterGeofences`, which tells the output. Edits from the
 * server take a copy of the current list, change it and put it in place of the old one, so
 * snapshots already handed out never change. Work begins with `setActive(true)`, and replies hold
 * the object weakly.
 */
#include "Geofences/GeofencesInteractor.hpp"

#include "Base/UnsetDependencies.hpp"
#include "Geofences/GeofenceListActions.hpp"
#include "Models/ZoneVisibility.hpp"
#include "Platform/Localization.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGeofence.hpp"
#include "Storage/UserObservation.hpp"
#include "Units/ItemActionList/ItemActionListInteractor.hpp"

#include <map>
#include <mutex>
#include <stdexcept>

namespace fleet {

// `copyDeadline` is not asked for because it has a default. The order here decides which name
// `check` reports when several are unset.
std::vector<std::string> GeofencesListDependencies::missing() const
{
    return UnsetDependencies("GeofencesListDependencies")
        .need(storage, "storage")
        .need(requests, "requests")
        .need(visibility, "visibility")
        .need(sessionUser, "sessionUser")
        .need(texts, "texts")
        .names();
}

void GeofencesListDependencies::check() const
{
    if (const auto unset = missing(); !unset.empty())
        throw std::invalid_argument(unset.front());
}

bool GeofencesListDependencies::grants(std::int64_t resourceId, std::uint64_t right) const
{
    // The `fleet::` is needed: inside this struct a plain `grants` would find the member and not
    // the free function.
    return fleet::grants(storage->getResourceSync(resourceId), right);
}

bool GeofencesListDependencies::accountGrants(std::uint64_t right) const
{
    const auto user = sessionUser();
    // With nobody signed in the answer is false and the store is not read.
    return user && grants(user->bact, right);
}

namespace {

// A token the result thread hands over while the main queue may let it go.
struct HeldToken {
    // Guards `token`, which is written on the thread that delivers it and reset from wherever the
    // outer token is let go.
    std::mutex mutex;
    DataStorageUpdateToken token;
};

// Every field the lists show or keep of a geofence, so that a store change that brings nothing
// new is told apart from a real one.
bool sameContent(const Geofence& a, const Geofence& b)
{
    // The match is exact, so a value the store alters in keeping would read as a change. That is
    // why the list holds `RlmGeofence::asStored` copies of what replies bring. A field added to
    // the rows has to be added here too, or its change may go unnoticed.
    return a == b && a.name == b.name && a.area == b.area && a.perimeter == b.perimeter && a.boundary == b.boundary &&
           a.description == b.description && a.imagePath == b.imagePath && a.color == b.color && a.type == b.type &&
           a.minZoom == b.minZoom && a.maxZoom == b.maxZoom && a.points == b.points;
}

} // namespace

std::shared_ptr<GeofencesInteractor> GeofencesInteractor::make(GeofencesListDependencies dependencies)
{
    dependencies.check();
    // The constructor is private, so `std::make_shared` cannot reach it. A `shared_ptr` has to own
    // the object, otherwise `weak_from_this` gives an empty pointer and every callback returns at
    // once.
    return std::shared_ptr<GeofencesInteractor>(new GeofencesInteractor(std::move(dependencies)));
}

GeofencesInteractor::GeofencesInteractor(GeofencesListDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

template <class F>
void GeofencesInteractor::tell(F&& call)
{
    // The lock keeps the output alive for the length of the call. The call runs before `tell`
    // returns, so lambdas passed here may capture locals by reference.
    if (auto output = output_.lock())
        call(*output);
}

void GeofencesInteractor::setActive(bool active)
{
    // A repeated `true` would otherwise register the observations a second time.
    if (active == active_)
        return;
    active_ = active;
    // Raised on both switches: letting go of a token does not recall a delivery already waiting on
    // the main queue, but the new number makes it stale.
    ++observation_;
    if (active) {
        // The flags are read before observing, so the first list delivered is drawn with current
        // ones.
        refreshFlags(dependencies_.visibility->zonesList());
        observe();
    } else {
        // Only the observations end here. The list, the filter and the flags stay, and a reply
        // still on its way is taken even while inactive.
        geofencesToken_ = {};
        userToken_ = {};
        observedUser_.reset();
    }
}

void GeofencesInteractor::observe()
{
    // Callers raise `observation_` before coming here, since the callbacks keep this value for
    // good.
    const int current = observation_;
    const auto main = dependencies_.requests->mainQueue();
    std::weak_ptr<GeofencesInteractor> weak = weak_from_this();
    auto geofences = std::make_shared<HeldToken>();
    // The store hands its token over through a callback, perhaps later and on another thread, so
    // it is parked in a holder owned by this closure. If the closure is gone before the token
    // comes, the weak pointer below finds nothing and the late token ends with the callback's
    // argument.
    geofencesToken_ = DataStorageUpdateToken([geofences] {
        std::lock_guard lock(geofences->mutex);
        geofences->token.reset();
    });
    dependencies_.storage->observeGeofences(
        [weak, main, current](const QueryCollectionChange<Geofence>& change) {
            // The copy is made here, on the store's thread: the main queue takes it over.
            main->async([weak, current, change]() mutable {
                // Compared on the main queue, where `observation_` is written. For example, a
                // delivery made under number 3 is dropped once `setActive(false)` has raised it to
                // 4.
                if (auto self = weak.lock(); self && self->observation_ == current)
                    self->storeDidChange(std::move(change));
            });
        },
        [held = std::weak_ptr<HeldToken>(geofences)](DataStorageUpdateToken token) {
            if (auto holder = held.lock()) {
                std::lock_guard lock(holder->mutex);
                holder->token = std::move(token);
            }
        });

    // Cleared before the session is asked, so that with nobody signed in no earlier user stays
    // observed and `observedUser_` is empty, as `storeDidChange` expects.
    observedUser_.reset();
    userToken_ = {};
    const auto user = dependencies_.sessionUser();
    if (!user)
        return;
    observedUser_ = user->id;
    // The first value counts too: a change made before the observation was registered comes so.
    auto observer = makeUserObserver([weak, main, current](const ItemChange<User>& change) {
        if (!change.value)
            return;
        // The user is copied into the closure because `change` is only a reference to the
        // observer's argument.
        main->async([weak, current, user = *change.value] {
            if (auto self = weak.lock(); self && self->observation_ == current)
                self->userDidChange(user);
        });
    });
    observeOnDataStorageThread(*dependencies_.storage, user->id, {User::Observed::customProps}, observer);
    // The closure shares ownership of the observer, which therefore lives at least until it is
    // told to stop.
    userToken_ = DataStorageUpdateToken([observer] { observer->stopObservingUser(); });
}

void GeofencesInteractor::storeDidChange(QueryCollectionChange<Geofence> change)
{
    using Kind = QueryCollectionChange<Geofence>::Kind;
    if (change.kind == Kind::error)
        return;
    // A new sign-in fills the store anew: the user followed is the one signed in now.
    const auto user = dependencies_.sessionUser();
    // A missing user counts as a difference as well: with user 7 observed and nobody signed in,
    // the observation is renewed once and `observedUser_` becomes empty, so the next change
    // compares equal. The change in hand is still processed below.
    if ((user ? std::optional(user->id) : std::nullopt) != observedUser_) {
        ++observation_;
        observe();
    }
    // Only an update may be skipped; another kind, such as the first delivery, is listed even when
    // it equals what is held. The test has to come before the values are moved away.
    if (change.kind == Kind::update && holdsAsListed(change))
        return;
    complete(std::move(change.values));
}

// Answers whether each modified geofence is already in the list with the same content. Up to 8
// modifications are looked up one by one; from 9 on a lookup table is built first. An update that
// names no changes at all gives true.
bool GeofencesInteractor::holdsAsListed(const QueryCollectionChange<Geofence>& change) const
{
    if (!change.deletions.empty() || !change.insertions.empty())
        return false;
    // The report of a completion modifies every geofence it brought: one table, not a scan each.
    const auto lookup = change.modifications.size() > 8 ? std::optional<SortedGeofences::Lookup>(*list_) : std::nullopt;
    for (int position : change.modifications) {
        // A position outside the delivered values counts as a real change, so the list is then
        // rebuilt from those values.
        if (position < 0 || static_cast<std::size_t>(position) >= change.values.size())
            return false;
        const Geofence& stored = change.values[static_cast<std::size_t>(position)];
        auto held = lookup ? lookup->indexOf(stored) : list_->indexOf(stored);
        if (!held || !sameContent((*list_)[*held], stored))
            return false;
    }
    return true;
}

void GeofencesInteractor::complete(std::vector<Geofence> geofences)
{
    // Groups zone ids by resource: incomplete zones 3 and 5 of resource 10 and zone 4 of resource
    // 12 become {10: [3, 5], 12: [4]}.
    std::map<std::int64_t, std::vector<std::int64_t>> incomplete;
    std::vector<std::int64_t> asking;
    for (const auto& geofence : geofences)
        if (!isComplete(geofence) && !asked_.contains(geofence.uniqueId)) {
            incomplete[geofence.resourceId].push_back(geofence.id);
            asking.push_back(geofence.uniqueId);
        }
    // Shown at once as stored; the details fill in when they come.
    setList(SortedGeofences(std::move(geofences)));
    if (incomplete.empty())
        return;
    // Marked before the request is executed, so the answer cannot come first and leave the ids
    // marked for good.
    asked_.insert(asking.begin(), asking.end());
    std::weak_ptr<GeofencesInteractor> weak = weak_from_this();
    dependencies_.requests
        ->zoneGeofences(incomplete,
                        [weak, asking = std::move(asking)](const std::vector<Geofence>& loaded) {
                            auto self = weak.lock();
                            if (!self)
                                return;
                            // Answered, or not: the next change of the store may ask again.
                            for (auto id : asking)
                                self->asked_.erase(id);
                            if (loaded.empty())
                                return;
                            // The store takes them; the change it then reports is the list's own.
                            self->dependencies_.storage->saveGeofences(loaded);
                            // The store's report of the save reaches the list through the main
                            // queue, after this callback has ended. By then the list holds the
                            // same stored form, and `holdsAsListed` can skip the report.
                            std::vector<Geofence> kept;
                            kept.reserve(loaded.size());
                            for (const auto& geofence : loaded)
                                kept.push_back(RlmGeofence::asStored(geofence));
                            // A copy is changed because `list_` is const and shared with what the
                            // output was given.
                            auto list = *self->list_;
                            if (list.replaceAll(kept))
                                self->setList(std::move(list));
                        })
        ->execute();
}

void GeofencesInteractor::setList(SortedGeofences list)
{
    // Refiltering with the kept text lets a search survive reloads, and replaces `shown_`, which
    // would otherwise still refer to the previous list.
    list_ = std::make_shared<const SortedGeofences>(std::move(list));
    filterGeofences(filter_);
}

void GeofencesInteractor::filterGeofences(const std::string& text)
{
    // `setList` passes `filter_` itself, so `text` may be the same string; assigning it to itself
    // leaves it as it was.
    filter_ = text;
    shown_ = ShownGeofences{list_, list_->matching(NameSearchTerm(text))};
    tell([&](GeofencesInteractorOutput& output) { output.didUpdateGeofences(shown_); });
}

void GeofencesInteractor::updateGeofence(const Geofence& geofence)
{
    auto list = *list_;
    list.upsert(RlmGeofence::asStored(geofence));
    setList(std::move(list));
    // Looked up after `setList`, since the index belongs to the new rows. A geofence the search
    // leaves out is listed but not selected: with the filter "north", a saved "Depot" has no
    // index.
    if (auto index = shown_.indexOf(geofence))
        tell([&](GeofencesInteractorOutput& output) { output.selectGeofence(*index); });
}

void GeofencesInteractor::copyGeofence(const Geofence& geofence)
{
    std::weak_ptr<GeofencesInteractor> weak = weak_from_this();
    fleet::copyGeofence(dependencies_.requests, dependencies_.storage, dependencies_.copyDeadline, *dependencies_.texts,
                        geofence, [weak](const GeofenceActionResult& copied) {
                            auto self = weak.lock();
                            if (!self)
                                return;
                            if (const auto* error = copied.errorIf())
                                return self->fail(*error);
                            const Geofence& copy = copied.value();
                            // The store may have reported the copy before this answer. It is then
                            // already listed, so only the end of the request is told.
                            if (self->list_->indexOf(copy)) {
                                self->tell([](auto& output) { output.didFinishRequest(); });
                                return;
                            }
                            self->updateGeofence(copy);
                            self->tell([&](auto& output) { output.didCopyGeofence(copy); });
                        });
}

void GeofencesInteractor::updateDescription(const Geofence& geofence, const std::string& description, Finished finished)
{
    std::weak_ptr<GeofencesInteractor> weak = weak_from_this();
    updateGeofenceDescription(dependencies_.requests, geofence, description,
                              [weak, finished = std::move(finished)](const GeofenceActionResult& updated) {
                                  auto self = weak.lock();
                                  if (!self)
                                      return;
                                  if (const auto* error = updated.errorIf()) {
                                      // With `finished` given, the failure goes there alone and
                                      // the output hears nothing.
                                      if (!finished)
                                          return self->fail(*error);
                                      return finished(error->localizedDescription(*self->dependencies_.texts));
                                  }
                                  // The rows show no description: the list changes in place.
                                  auto list = *self->list_;
                                  if (list.replace(RlmGeofence::asStored(updated.value()))) {
                                      self->list_ = std::make_shared<const SortedGeofences>(std::move(list));
                                      // The positions in `shown_` stay valid, so only its list is
                                      // swapped; without this `shown_` would go on giving the old
                                      // description.
                                      self->shown_.all = self->list_;
                                  }
                                  self->dependencies_.storage->saveGeofences({updated.value()});
                                  if (finished)
                                      finished(std::nullopt);
                                  else
                                      self->tell([](auto& output) { output.didFinishRequest(); });
                              });
}

void GeofencesInteractor::deleteGeofence(const Geofence& geofence)
{
    // Nothing is removed until the server has agreed, so a refusal leaves list and store as they
    // were. The geofence is captured by value because the caller's reference may be gone when the
    // answer comes.
    std::weak_ptr<GeofencesInteractor> weak = weak_from_this();
    dependencies_.requests
        ->deleteZone(geofence.resourceId, geofence.id,
                     [weak, geofence](const std::optional<NetworkServiceError>& error) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         if (error)
                             return self->fail(*error);
                         auto list = *self->list_;
                         // False when the list no longer holds it, for instance after the store
                         // reported first; the output is told of the deletion all the same.
                         if (list.remove(geofence))
                             self->setList(std::move(list));
                         // The zone is gone from the server: the store and the layer follow.
                         self->dependencies_.storage->deleteGeofence(geofence);
                         self->tell([&](auto& output) {
                             output.didDeleteGeofence(geofence);
                             output.didFinishRequest();
                         });
                     })
        ->execute();
}

bool GeofencesInteractor::isGeofenceVisible(const Geofence& geofence) const
{
    auto found = flags_->find(zoneVisibility::key(geofence.resourceId, geofence.id));
    // A geofence without an entry counts as hidden. Flags of 3 give true here, flags of 2 give
    // false, as only bit 1 is set.
    return found != flags_->end() && zoneVisibility::isShownAlone(found->second);
}

void GeofencesInteractor::setGeofenceVisible(const Geofence& geofence, bool visible)
{
    std::weak_ptr<GeofencesInteractor> weak = weak_from_this();
    dependencies_.visibility->setGeofenceVisible(geofence, visible,
                                                 [weak](const std::optional<GeofenceServiceError>& error) {
                                                     auto self = weak.lock();
                                                     if (!self)
                                                         return;
                                                     if (!error) {
                                                         self->tell([](auto& output) { output.didFinishRequest(); });
                                                         return;
                                                     }
                                                     // The server's list is back: the rows show it again.
                                                     self->refreshFlags(self->dependencies_.visibility->zonesList());
                                                     self->tell([](auto& output) { output.visibilityDidChange(); });
                                                     // Told after the rows have gone back, so the message
                                                     // appears over the state it speaks of.
                                                     self->fail(*error);
                                                 });
    // The change shows at once.
    refreshFlags(dependencies_.visibility->zonesList());
    tell([](auto& output) { output.visibilityDidChange(); });
}

void GeofencesInteractor::userDidChange(const User& user)
{
    const auto before = flags_;
    refreshFlags(dependencies_.visibility->zonesList(user));
    // Compares the contents and not the pointers, since `refreshFlags` makes a new object each
    // time and the pointers would always differ.
    if (*before != *flags_)
        tell([](auto& output) { output.visibilityDidChange(); });
}

void GeofencesInteractor::refreshFlags(const Json& zonesList)
{
    // A new object and not a change in place: rows drawn earlier may still share the old flags,
    // and `userDidChange` compares against them.
    flags_ = std::make_shared<const VisibilityFlags>(fleet::visibilityFlags(zonesList));
}

bool GeofencesInteractor::canCreateNotification() const
{
    return dependencies_.accountGrants(createNotificationsRight);
}

bool GeofencesInteractor::canEditGeofence(const Geofence& geofence) const
{
    // The account is asked first, so without a signed-in user the geofence's own resource is not
    // looked up.
    return dependencies_.accountGrants(editGeofencesRight) &&
           dependencies_.grants(geofence.resourceId, editGeofencesRight);
}

void GeofencesInteractor::fail(const NetworkServiceError& error)
{
    // Network errors are turned into the service's error type, so both kinds get their text in one
    // place.
    fail(GeofenceServiceError::of(error));
}

void GeofencesInteractor::fail(const GeofenceServiceError& error)
{
    const auto message = error.localizedDescription(*dependencies_.texts);
    tell([&](GeofencesInteractorOutput& output) { output.didFailRequest(message); });
}

} // namespace fleet
