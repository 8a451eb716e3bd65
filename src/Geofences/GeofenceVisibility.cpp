/*
 * Keeps the user's zone visibility list, a JSON text in one custom property, and sends its changes
 * one call at a time. A change edits a copy of the current list, which becomes pending_ and is
 * what readers see at once; changes made during a call gather there and go out together in the
 * next. A successful answer goes to storage and is held in stored_ until the session's copy of the
 * user catches up. A refused call drops the pending list with the changes still waiting.
 */
#include "GeofenceVisibility.hpp"

#include "Models/ZoneVisibility.hpp"
#include "Network/ActionFactory.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <stdexcept>

namespace fleet {

namespace {

constexpr const char* listProperty = "znsvlist";

Json& entriesOf(Json& list)
{
    // A missing "e", or one that isn't an object, becomes an empty object here, so callers can
    // write entries by key.
    Json& entries = list["e"];
    if (!entries.is_object())
        entries = Json::object();
    return entries;
}

void completeAll(std::vector<GeofenceVisibility::Completion> completions,
                 const std::optional<GeofenceServiceError>& error)
{
    for (const auto& completion : completions)
        if (completion)
            completion(error);
}

// The list's text in a copy of the user; none without the property.
std::optional<std::string> visibilityListText(const std::optional<User>& user)
{
    if (!user)
        return std::nullopt;
    auto found = user->customProps.find(listProperty);
    if (found == user->customProps.end())
        return std::nullopt;
    return found->second;
}

} // namespace

std::shared_ptr<GeofenceVisibility> GeofenceVisibility::make(GeofenceVisibilityDependencies dependencies)
{
    // The storage isn't required: didSend skips it when it is gone.
    if (!dependencies.actions || !dependencies.mainQueue || !dependencies.sessionUser)
        throw std::invalid_argument("the geofence visibility needs the actions, the main queue and the session user");
    return std::shared_ptr<GeofenceVisibility>(new GeofenceVisibility(std::move(dependencies)));
}

GeofenceVisibility::GeofenceVisibility(GeofenceVisibilityDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

void GeofenceVisibility::setGeofenceVisible(const Geofence& geofence, bool isVisible, Completion completion)
{
    const auto key = zoneVisibility::key(geofence.resourceId, geofence.id);
    change(
        [&](Json& list) {
            Json& entries = entriesOf(list);
            const auto flags = json::read(entries, key, json::int64);
            // No value from settingAlone means the geofence needs no entry, so its key leaves the
            // list.
            if (auto next = zoneVisibility::settingAlone(flags, isVisible))
                entries[key] = *next;
            else
                entries.erase(key);
        },
        std::move(completion));
}

void GeofenceVisibility::setGroupVisible(const std::vector<Geofence>& geofences, bool isVisible, Completion completion)
{
    change(
        [&](Json& list) {
            Json& entries = entriesOf(list);
            // The whole group changes within one edit, so it takes one place in the queue and one
            // completion, however many geofences it has.
            for (const auto& geofence : geofences) {
                const auto key = zoneVisibility::key(geofence.resourceId, geofence.id);
                entries[key] = zoneVisibility::settingInGroups(json::read(entries, key, json::int64), isVisible);
            }
        },
        std::move(completion));
}

void GeofenceVisibility::setMode(std::int64_t mode, Completion completion)
{
    change([mode](Json& list) { list["m"] = mode; }, std::move(completion));
}

bool GeofenceVisibility::isGeofenceVisible(const Geofence& geofence) const
{
    return zoneVisibility::isShownAlone(flags(geofence));
}

bool GeofenceVisibility::isGroupVisible(const Geofence& geofence) const
{
    return zoneVisibility::isShownInGroups(flags(geofence));
}

std::optional<std::int64_t> GeofenceVisibility::mode() const
{
    return json::read(zonesList(), "m", json::int64);
}

Json GeofenceVisibility::zonesList() const
{
    // The pending list comes first, so a change is visible before the server has answered.
    return pending_ ? *pending_ : storedList();
}

Json GeofenceVisibility::zonesList(const User& user) const
{
    return pending_ ? *pending_ : storedList(user);
}

std::optional<std::int64_t> GeofenceVisibility::flags(const Geofence& geofence) const
{
    const Json list = zonesList();
    const Json* entries = json::member(list, "e");
    // Without entries the flags are none, and zoneVisibility decides what that means.
    if (!entries)
        return std::nullopt;
    return json::read(*entries, zoneVisibility::key(geofence.resourceId, geofence.id), json::int64);
}

std::optional<std::string> GeofenceVisibility::userList() const
{
    return visibilityListText(dependencies_.sessionUser());
}

std::optional<std::size_t> GeofenceVisibility::Stored::position(const std::optional<std::string>& text) const
{
    // None is a value to look for too: it stands for a user without the property.
    const auto found = std::find(texts.begin(), texts.end(), text);
    if (found == texts.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - texts.begin());
}

bool GeofenceVisibility::Stored::isBehind(const std::optional<std::string>& text) const
{
    const auto at = position(text);
    // With the texts A, B, C, both A and B are behind; C, the latest, and an unknown D are not.
    return at && *at + 1 < texts.size();
}

Json GeofenceVisibility::storedList() const
{
    const auto user = dependencies_.sessionUser();
    if (stored_) {
        // The session's copy moves on through the stored lists: what it has passed is gone
        // for good, and once it is at the latest (or at a list written elsewhere) it is the
        // one to read.
        const auto at = stored_->position(visibilityListText(user));
        // With the texts A, B, C and the session at B, A is erased and B, C remain. At C or an
        // unknown D all of it is dropped.
        if (!at || *at + 1 == stored_->texts.size())
            stored_.reset();
        else
            stored_->texts.erase(stored_->texts.begin(), stored_->texts.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    return storedList(user);
}

Json GeofenceVisibility::storedList(const std::optional<User>& user) const
{
    // A copy of the user that still shows an earlier text gets the latest sent list instead of its
    // own outdated one.
    if (stored_ && stored_->isBehind(visibilityListText(user)))
        return stored_->list;
    if (!user)
        return Json::object();
    const auto& list = user->zonesDict();
    return list ? *list : Json::object();
}

void GeofenceVisibility::change(const std::function<void(Json& list)>& edit, Completion completion)
{
    if (!dependencies_.sessionUser()) {
        // The refusal goes through the main queue, so the completion doesn't run inside the
        // caller's own call.
        if (completion)
            dependencies_.mainQueue->async(
                [completion = std::move(completion)] { completion(GeofenceServiceError::notSignedIn()); });
        return;
    }
    Json list = zonesList();
    if (!list.is_object())
        list = Json::object();
    edit(list);
    pending_ = std::move(list);
    // An empty completion is queued too, since a non-empty waiting_ is what tells didSend that
    // another call is due.
    waiting_.push_back(std::move(completion));
    // During a call the change only waits: three changes made meanwhile leave as one call carrying
    // all three.
    if (!isSending_)
        sendLatest();
}

void GeofenceVisibility::sendLatest()
{
    const auto user = dependencies_.sessionUser();
    // The user may have signed out while an earlier call ran. The pending list is dropped before
    // the completions run, so they read the stored state.
    if (!user) {
        pending_.reset();
        completeAll(std::exchange(waiting_, {}), GeofenceServiceError::notSignedIn());
        return;
    }
    isSending_ = true;
    // These completions belong to the call now starting; later ones gather in the emptied
    // waiting_.
    sending_ = std::exchange(waiting_, {});
    const std::int64_t userId = user->id;
    // The user's id travels with the call, so the answer is stored for the user it was sent for,
    // whoever is signed in by then.
    updateCustomProperty(
        *dependencies_.actions, userId, listProperty, pending_->dump(),
        [weak = weak_from_this(), userId](const CustomPropertyResult& result) {
            if (auto self = weak.lock())
                self->didSend(userId, result);
        },
        dependencies_.mainQueue)
        ->execute();
}

void GeofenceVisibility::didSend(std::int64_t userId, const CustomPropertyResult& result)
{
    // Cleared before any completion runs, so a change made from one can start its own call.
    isSending_ = false;
    auto sent = std::exchange(sending_, {});
    if (const auto* error = result.errorIf()) {
        // The waiting changes were made over the refused list: they go with it.
        pending_.reset();
        // Taken before the first completions run; a new change made by one of them is then not
        // dropped with the old ones.
        auto dropped = std::exchange(waiting_, {});
        completeAll(std::move(sent), GeofenceServiceError::of(*error));
        completeAll(std::move(dropped), GeofenceServiceError::of(*error));
        return;
    }
    const auto& value = result.value().value;
    auto list = json::parse(value);
    // Brings what is kept up to the session's copy first: this list comes after all it may show.
    storedList();
    // Starts with the text the session shows now. With A there and B just sent, the texts are A,
    // B, so a session still at A reads B's list.
    if (!stored_)
        stored_ = Stored{{userList()}, {}};
    stored_->texts.push_back(value);
    // A value that doesn't parse to an object is kept as an empty list.
    stored_->list = list && list->is_object() ? *list : Json::object();
    if (auto storage = dependencies_.storage.lock())
        storage->updateItem(userId, {{listProperty, value}});
    // The waiting changes were made on top of the list just sent, so pending_ already holds both
    // and goes out whole.
    if (waiting_.empty())
        pending_.reset();
    else
        sendLatest();
    // Runs last, when the state is settled and any next call has been started.
    completeAll(std::move(sent), std::nullopt);
}

} // namespace fleet
