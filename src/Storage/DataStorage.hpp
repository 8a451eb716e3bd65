#pragma once

#include "Models/CommandTemplateModel.hpp"
#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"
#include "Models/Group.hpp"
#include "Models/ItemTypes.hpp"
#include "Models/Resource.hpp"
#include "Models/Settings.hpp"
#include "Models/Unit.hpp"
#include "Models/UnitUpdate.hpp"
#include "Models/User.hpp"
#include "Models/UserNotification.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/ObjectStore.hpp"
#include "Storage/StoreChanges.hpp"
#include "Storage/StoredRecord.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <variant>

namespace fleet {

// Declared only, so that this header stays light for its many users.
struct ItemUpdate;
struct EventUpdate;

// How the store keeps one kind of server item. The kinds whose objects server data updates in
// place (units, groups, resources, users) have `update`.
struct StoredItemKind {
    std::string className;
    // The stored object of an item the store has never seen, built from its server data; none
    // when the data makes no item of the kind.
    std::function<std::optional<NewObject>(std::int64_t id, const Json& info)> makeStoredObject;
    // Applies server data (full or partial) to the stored object and gives the children it
    // replaced; the service writes the object and deletes them in the same transaction.
    // Empty for kinds that server data never updates in place.
    std::function<ReplacedChildren(Object& object, const Json& data, Transaction& transaction)> update;
    // When set, builds from server data the write that applies it to the stored object of the
    // id in place of `update`, reading the object only when it must (empty when the data
    // changes nothing). It reads nothing but the data, so a poll builds its writes on other
    // threads while the transaction writes the ones already built.
    // A poll's data comes with its moving state read apart (`MovingStateData`, a unit's): the
    // kind that prepares takes it, the others are handed the data's other members.
    std::function<PreparedWrite(std::int64_t id, const Json& data, MovingStateData moving)> prepare;
};

// The stored kind of each item kind; items of a kind that is not listed are not stored.
using StoredItemKinds = std::map<ItemTypes, StoredItemKind>;
// The kinds of the stored records of the app.
StoredItemKinds defaultStoredItemKinds();

// An item a report can be run for.
using ReportObject = std::variant<Unit, Group, Geofence, GeofenceGroup>;

// The ids of the units and groups the user monitors, as the monitoring service holds them.
struct MonitoredItems {
    std::vector<std::int64_t> unitIds;
    std::vector<std::int64_t> groupIds;
};

// The session's item kind of each server class code, read once per batch.
using ClassCodeMap = std::function<std::map<std::int64_t, ItemTypes>()>;

// Addresses of units, slot by slot: the address of `unitIds[i]` is `addresses[i]`.
struct UnitAddresses {
    std::vector<std::int64_t> unitIds;
    std::vector<std::string> addresses;
};

// The storage service of the main store, a cache of the signed-in session's items: it is
// emptied when the service is created and at logout.
//
// Three kinds of operation: asynchronous reads and writes run on the serial input/output queue
// and complete there; observations are registered and delivered on the result thread;
// operations named …Sync (and the few small writes that say so) open the store on the caller's
// thread. Every operation opens its own store; only plain copies leave it.
class DataStorage : public std::enable_shared_from_this<DataStorage> {
public:
    static constexpr const char* storeFileName = "DataStorageProvider.realm";
    static constexpr std::int64_t schemaVersion = 13;
    static constexpr const char* ioQueueLabel = "tolvar.storage.io.queue";
    static constexpr const char* resultThreadLabel = "tolvar.storage.result.executing.thread";
    static constexpr const char* disposalQueueLabel = "tolvar.storage.disposal.queue";
    static constexpr const char* preparationQueueLabel = "tolvar.storage.preparation.queue";

    // A service over the store file in `folder`, emptied on creation.
    static std::shared_ptr<DataStorage> create(const std::filesystem::path& folder, StoreThreads threads = {});

    static StoreConfiguration makeConfiguration(const std::filesystem::path& folder);
    // Compact when the file is over 100 MiB and less than half of it is used.
    static bool shouldCompactOnLaunch(std::int64_t totalBytes, std::int64_t usedBytes);
    // The one thread on which observations are registered and delivered; it never ends.
    static std::shared_ptr<SerialQueue> resultThread();

    const StoreConfiguration& configuration() const { return configuration_; }

    // Opens the store on the calling thread; logs the failure and gives none.
    std::unique_ptr<Store> openStore() const;

    // Empties the store on the input/output queue; observers see the deletions.
    void deleteAll(WriteCompletion completion = {});
    // For an app that quits: the writes on the input/output queue that have not begun, and
    // those asked for later, are not written (their completions are told false), so that
    // quitting waits at most for the write that runs, not for the backlog that the polls
    // left. Nothing a later launch reads is lost: the store only ever holds the current
    // session's items and is emptied when it is next created.
    void dropPendingWrites() { droppingWrites_ = true; }

    // Server data. The kinds are set once, before the first update; the class codes come from
    // the session (the app passes its reader), and none are known until they are set.
    void setStoredItemKinds(StoredItemKinds kinds);
    void setClassCodeMap(ClassCodeMap classCodeMap);
    // Item updates: a known item is updated (or deleted when its info is absent), an unknown one
    // whose info names a known class ("cls") is inserted with its type-map row. One transaction.
    void applyItemUpdates(std::vector<ItemUpdate> updates, WriteCompletion completion = {});
    // Poll events never insert: they update or delete known items. Updates of one item are
    // merged, later values winning, except data with "mappsu", which is applied on its own.
    void applyEventUpdates(std::vector<EventUpdate> events, WriteCompletion completion = {});
    // The same, and the positions of the stored units of `positionsOf` as the write left them,
    // read inside it while it holds their pages: units that hold their id and position alone,
    // without those that have none; empty when the write did not commit.
    void applyEventUpdates(std::vector<EventUpdate> events, std::vector<std::int64_t> positionsOf,
                           std::function<void(bool committed, std::vector<Unit> positions)> completion);
    // Applies custom-property values to a known item (an empty value removes the property).
    void updateItem(std::int64_t id, std::map<std::string, std::string> values, WriteCompletion completion = {});

    // Units and groups, converted from their stored records. Reads complete on the input/output
    // queue, with an empty list or none when the service is gone or the store cannot be opened.
    void getUnits(std::function<void(std::vector<Unit>)> completion) const;
    void getUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion) const;
    // The listed stored units that have a position, each as its id and position alone, read
    // from the position's column as a poll's write hands them on (no record is converted):
    // what a look-up of places needs of a whole fleet. On the input/output queue.
    void getUnitPositions(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion) const;
    void getUnit(std::int64_t id, std::function<void(std::optional<Unit>)> completion) const;
    std::optional<Unit> getUnitSync(std::int64_t id) const;
    void getGroups(std::function<void(std::vector<Group>)> completion) const;
    void getGroups(std::vector<std::int64_t> ids, std::function<void(std::vector<Group>)> completion) const;
    std::vector<Group> getGroupsSync() const;
    // Resources and users.
    std::vector<Resource> getResourcesSync() const;
    // The ids of the same resources, in the same order, their geofences, templates and
    // notifications left unread: the look-ups of every poll ask for nothing more.
    std::vector<std::int64_t> getResourceIdsSync() const;
    std::optional<Resource> getResourceSync(std::int64_t id) const;
    void getUser(std::int64_t id, std::function<void(std::optional<User>)> completion) const;
    void observeResourceObject(std::int64_t id, std::vector<ChangeKey<Resource>> keys,
                               std::function<void(const ItemChange<Resource>&)> onChange,
                               TokenHandler tokenHandler) const;
    void observeUserObject(std::int64_t id, std::vector<ChangeKey<User>> keys,
                           std::function<void(const ItemChange<User>&)> onChange, TokenHandler tokenHandler) const;
    void observeUnitObject(std::int64_t id, std::vector<ChangeKey<Unit>> keys,
                           std::function<void(const ItemChange<Unit>&)> onChange, TokenHandler tokenHandler) const;
    void observeGroupObject(std::int64_t id, std::vector<ChangeKey<Group>> keys,
                            std::function<void(const ItemChange<Group>&)> onChange, TokenHandler tokenHandler) const;

    // Unit state that does not come with the unit's item data; units that are not stored are
    // passed over. An ignition without state clears the stored one.
    void updateTripsAndIgnition(std::vector<Trip> trips, std::vector<Ignition> ignitions,
                                WriteCompletion completion = {});
    // Replaces the unit's copies of the geofences it was last in; the old copies are deleted.
    void setLastGeofences(std::int64_t unitId, std::vector<Geofence> geofences, WriteCompletion completion = {});
    // The same for many units in one transaction; an empty list writes nothing.
    void setLastGeofences(std::vector<std::pair<std::int64_t, std::vector<Geofence>>> byUnit,
                          WriteCompletion completion = {});
    // Gives each unit of `unitIds` the address at the same position.
    void setLastAddresses(std::vector<std::int64_t> unitIds, std::vector<std::string> addresses,
                          WriteCompletion completion = {});
    // Both of the above in one transaction, so that the fleet takes a round of place look-ups
    // as one change: the addresses first, then the geofences.
    void setLastPlaces(UnitAddresses addresses, std::vector<std::pair<std::int64_t, std::vector<Geofence>>> geofences,
                       WriteCompletion completion = {});
    // On the caller's thread; false when the write was not committed.
    bool setDrivers(std::int64_t unitId, const std::vector<Driver>& drivers);
    bool setTrailers(std::int64_t unitId, const std::vector<Trailer>& trailers);
    bool renameUnit(std::int64_t unitId, const std::string& name);

    // The user's display settings: saved (replacing those of the same id) and read on the
    // caller's thread, observed on the result thread.
    bool saveSettings(const Settings& settings);
    std::optional<Settings> getSettingsSync(std::int64_t id) const;
    void observeSettingsObject(std::int64_t id, std::vector<ChangeKey<Settings>> keys,
                               std::function<void(const ItemChange<Settings>&)> onChange,
                               TokenHandler tokenHandler) const;
    // Calls `onStored` once, on the result thread, when the user's settings are stored (soon
    // after the call when they already are); dropping the token ends the wait.
    void whenSettingsStored(std::int64_t id, std::function<void()> onStored, TokenHandler tokenHandler) const;

    // Geofences and geofence groups. The geofences of resources are those that belong to a
    // resource's list; the copies kept for units never show among them.
    void observeGeofences(std::function<void(const QueryCollectionChange<Geofence>&)> onChange,
                          TokenHandler tokenHandler) const;
    void observeGeofences(std::vector<std::int64_t> uniqueIds,
                          std::function<void(const QueryCollectionChange<Geofence>&)> onChange,
                          TokenHandler tokenHandler) const;
    void observeGeofenceGroups(std::vector<std::int64_t> uniqueIds,
                               std::function<void(const QueryCollectionChange<GeofenceGroup>&)> onChange,
                               TokenHandler tokenHandler) const;
    void observeGeofence(std::int64_t uniqueId, std::vector<ChangeKey<Geofence>> keys,
                         std::function<void(const ItemChange<Geofence>&)> onChange, TokenHandler tokenHandler) const;
    void observeGeofenceGroup(std::int64_t uniqueId, std::vector<ChangeKey<GeofenceGroup>> keys,
                              std::function<void(const ItemChange<GeofenceGroup>&)> onChange,
                              TokenHandler tokenHandler) const;
    // A resource's geofences (of the given zones only, when given), in name order.
    void getGeofences(std::int64_t resourceId, std::optional<std::vector<std::int64_t>> zoneIds,
                      std::function<void(std::vector<Geofence>)> completion) const;
    void getGeofences(std::vector<std::int64_t> uniqueIds, std::function<void(std::vector<Geofence>)> completion) const;
    void getGeofenceGroups(std::vector<std::int64_t> uniqueIds,
                           std::function<void(std::vector<GeofenceGroup>)> completion) const;
    std::optional<Geofence> getGeofenceSync(std::int64_t uniqueId) const;
    std::optional<Geofence> getGeofenceSync(std::int64_t resourceId, std::int64_t zoneId) const;
    std::optional<GeofenceGroup> getGeofenceGroupSync(std::int64_t uniqueId) const;
    std::optional<GeofenceGroup> getGeofenceGroupSync(std::int64_t resourceId, std::int64_t groupId) const;
    // Every resource's geofences, on the caller's thread; none when the store cannot be opened.
    std::vector<Geofence> getGeofencesSync() const;
    // Updates the stored geofences (groups) of the same resource and zone (group) in place;
    // never adds one. The completion follows the commit.
    void saveGeofences(std::vector<Geofence> geofences, WriteCompletion completion = {});
    void saveGeofenceGroups(std::vector<GeofenceGroup> groups, bool isRefersToResource,
                            WriteCompletion completion = {});
    // Deletes every stored geofence of the zone, resource copies and units' copies alike.
    void deleteGeofence(const Geofence& geofence, WriteCompletion completion = {});
    // Deletes the stored groups of each group's resource and id, and no group of another
    // resource.
    void deleteGeofenceGroups(std::vector<GeofenceGroup> groups, WriteCompletion completion = {});

    // Report templates of resources and the bindings that say which items each may run for.
    std::optional<ReportTemplate> getReportTemplateSync(std::int64_t resourceId, std::int64_t templateId) const;
    // Every template, by name, then resource, then id; none when the store cannot be opened.
    std::vector<ReportTemplate> getReportTemplatesSync() const;
    // Every template, by name, then resource, then id.
    void observeReportTemplates(std::function<void(const QueryCollectionChange<ReportTemplate>&)> onChange,
                                TokenHandler tokenHandler) const;
    // Every binding, by name, then resource, then id.
    std::vector<ReportTemplateBinding> getReportTemplateBindingsSync() const;
    void observeReportTemplateBinding(std::int64_t resourceId, std::int64_t templateId,
                                      std::function<void(const ItemChange<ReportTemplateBinding>&)> onChange,
                                      TokenHandler tokenHandler) const;
    // The stored bindings become exactly these: others are deleted, those of the same unique
    // id replaced.
    void replaceReportTemplateBindings(std::vector<ReportTemplateBinding> bindings, WriteCompletion completion = {});

    // Report objects: the ids of the items that the binding of a resource's report template
    // covers; empty when the binding is not stored or the store cannot be opened.
    std::vector<std::int64_t> getReportObjectIds(std::int64_t resourceId, std::int64_t templateId) const;
    // The object a report screen offers first for a template: the one chosen before when the
    // binding covers it, else the first covered one in name order, else (units and groups)
    // the first monitored one, else the first of its kind. None without a stored binding or
    // for a binding of another kind.
    std::optional<ReportObject> getBoundItem(std::int64_t resourceId, std::int64_t templateId, std::int64_t itemId,
                                             std::optional<ItemTypes> type, const MonitoredItems& monitored = {}) const;

    // Command templates of devices, one per command type, saved over those of the same type.
    // On the caller's thread; a read gives none when the store cannot be opened.
    bool saveCommandTemplates(const std::vector<CommandTemplateModel>& templates);
    std::optional<std::vector<CommandTemplateModel>> getCommandTemplatesSync() const;

    // The notification messages addressed to the user, saved over those of the same key (id,
    // header and time). On the caller's thread; a read gives none when the store cannot be
    // opened and an empty list for an item without messages.
    bool addUserNotification(const UserNotification& notification);
    // Without `notify`, observers of the store are not told of the write.
    bool addUserNotifications(const std::vector<UserNotification>& notifications, bool notify = true);
    std::optional<std::vector<UserNotification>> getUserNotificationsSync(std::int64_t itemId) const;

    // Building blocks of the operations.

    // Runs `body` on the input/output queue with a store opened there. `completion` is called
    // once, there, with the body's result, or with `Result{}` when the service is gone or the
    // store cannot be opened.
    template <class Result>
    void read(std::function<Result(const Store&)> body, std::function<void(Result)> completion) const;
    // One write transaction on the input/output queue; `completion` is told once, there,
    // whether it was committed (false also when the service is gone or the store cannot be opened).
    void write(std::function<void(Transaction&)> body, WriteCompletion completion) const;
    // One write transaction on the caller's thread; false when it was not committed.
    bool writeSync(const std::function<void(Transaction&)>& body) const;

    // A collection observation on the result thread: `initial`, then an `update` after each
    // commit that changes the query's result. A conversion of `ObjectRead`s may read the
    // properties kept in columns of their own from their stored texts.
    // With `update`, the value of an object of which only properties kept in columns of their
    // own were written since the last delivery is brought up to date in place from those: from
    // the values the write gave with them (`ObjectRead::written`), the row unread, when it did.
    template <class T>
    void
    observeCollection(std::string className, Query query, std::function<T(const ObjectRead&, const Store&)> convert,
                      std::function<void(T&, const ObjectRead&)> update,
                      std::function<void(const QueryCollectionChange<T>&)> onChange, TokenHandler tokenHandler) const;
    template <class T>
    void
    observeCollection(std::string className, Query query, std::function<T(const ObjectRead&, const Store&)> convert,
                      std::function<void(const QueryCollectionChange<T>&)> onChange, TokenHandler tokenHandler) const
    {
        observeCollection<T>(std::move(className), std::move(query), std::move(convert), {}, std::move(onChange),
                             std::move(tokenHandler));
    }
    template <class T>
    void observeCollection(std::string className, Query query, std::function<T(const Object&, const Store&)> convert,
                           std::function<void(const QueryCollectionChange<T>&)> onChange,
                           TokenHandler tokenHandler) const
    {
        observeCollection<T>(std::move(className), std::move(query),
                             std::function<T(const ObjectRead&, const Store&)>(
                                 [convert = std::move(convert)](const ObjectRead& read, const Store& store) {
                                     return convert(read.object(), store);
                                 }),
                             std::move(onChange), std::move(tokenHandler));
    }
    // An object observation on the result thread. `find` locates the object, at the start and
    // after each change; no token when it finds nothing. `initial` follows the token at once.
    template <class T>
    void observeObject(std::function<std::optional<Object>(const Store&)> find, std::vector<ChangeKey<T>> keys,
                       std::function<T(const Object&, const Store&)> convert,
                       std::function<void(const ItemChange<T>&)> onChange, TokenHandler tokenHandler) const;

    // Runs `task` on the input/output queue; the queue outlives the service, so `task` runs
    // also when the service is gone and finds `self` empty.
    void performOnIOQueue(std::function<void(std::shared_ptr<const DataStorage> self)> task) const;

    explicit DataStorage(StoreConfiguration configuration, StoreThreads threads = {});

private:
    // `writeSync` as the input/output queue writes: after a wait for the copy back of a log
    // longer than the file (`Store::awaitCopyOfALongLog`).
    bool writeOnIOQueue(const std::function<void(Transaction&)>& body) const;
    using ClassCodes = std::map<std::int64_t, ItemTypes>;
    // The kind of a known item that is updated in place, whose object is stored (when asked);
    // none otherwise.
    const StoredItemKind* resolve(std::int64_t id, const ClassCodes& codes, Transaction& transaction,
                                  bool mustBeStored = true) const;
    // The same with the item's stored type code (none when it has no type-map row).
    const StoredItemKind* resolve(std::int64_t id, const Json* typeCode, const ClassCodes& codes,
                                  Transaction& transaction, bool mustBeStored) const;
    const StoredItemKind* kindOf(std::int64_t typeCode, const ClassCodes& codes) const;
    ClassCodes classCodes() const;

    std::shared_ptr<SerialQueue> ioQueue_;
    // Frees the data of applied polls, off the input/output queue.
    std::shared_ptr<SerialQueue> disposalQueue_;
    // The largest batch of poll events freed there, shared with the disposals.
    std::shared_ptr<std::atomic<std::size_t>> largestPollDisposed_ = std::make_shared<std::atomic<std::size_t>>(0);
    StoreConfiguration configuration_;
    StoreConnectionPool connections_;
    std::atomic<bool> droppingWrites_{false};
    mutable std::mutex kindsMutex_;
    StoredItemKinds kinds_;
    ClassCodeMap classCodeMap_;
    // Build a poll's writes ahead of its transaction on the input/output queue (`PreparedWrites`).
    std::vector<std::shared_ptr<SerialQueue>> preparationQueues_;
};

// Opens the store of the configuration on the calling thread, as the storage services do: a
// failure is logged at error level and gives none.
// With a pool, a connection it keeps for this thread is taken up.
std::unique_ptr<Store> openStoreOrLog(const StoreConfiguration& configuration,
                                      const StoreConnectionPool* pool = nullptr);

// Applies custom-property values to the `customProps` list ({name, value}) of a stored item:
// an empty value removes the property, a known name keeps its place, a new one is appended.
void updateCustomProps(Object& object, const std::map<std::string, std::string>& values);

template <class Result>
void DataStorage::read(std::function<Result(const Store&)> body, std::function<void(Result)> completion) const
{
    performOnIOQueue(
        [body = std::move(body), completion = std::move(completion)](std::shared_ptr<const DataStorage> self) {
            std::unique_ptr<Store> store = self ? self->openStore() : nullptr;
            Result result = store ? body(*store) : Result{};
            if (completion)
                completion(std::move(result));
        });
}

template <class T>
void DataStorage::observeCollection(std::string className, Query query,
                                    std::function<T(const ObjectRead&, const Store&)> convert,
                                    std::function<void(T&, const ObjectRead&)> update,
                                    std::function<void(const QueryCollectionChange<T>&)> onChange,
                                    TokenHandler tokenHandler) const
{
    resultThread()->async([weak = weak_from_this(), className = std::move(className), query = std::move(query),
                           convert = std::move(convert), update = std::move(update), onChange = std::move(onChange),
                           tokenHandler = std::move(tokenHandler)] {
        auto self = weak.lock();
        std::unique_ptr<Store> store = self ? self->openStore() : nullptr;
        if (!store) {
            tokenHandler({});
            return;
        }
        // The converted values of the last delivery, by position: a change converts only the
        // objects the store read again and keeps every other value as it was. The objects
        // read are converted one by one as the store reads them, so that the stored
        // documents of a large result are never held at once.
        struct Converted {
            std::vector<std::int64_t> ids;
            std::vector<T> values;
            // Shared with other observations that convert alike; the last holder moves it.
            std::unordered_map<std::int64_t, std::shared_ptr<T>> read;
            std::unique_ptr<Store> store;
            bool failed = false;
        };
        auto held = std::make_shared<Converted>();
        // Observations that convert with the same function share each object's conversion.
        using Function = T (*)(const ObjectRead&, const Store&);
        void (*sharing)() = nullptr;
        if (const Function* function = convert.template target<Function>())
            sharing = reinterpret_cast<void (*)()>(*function);
        auto onObject = [weak, convert, update, held, sharing](const ObjectRead& object) {
            if (held->failed)
                return;
            // The value delivered last, brought up to date where it stands.
            if (auto at = object.unchangedDocumentAt();
                update && at && *at < held->ids.size() && held->ids[*at] == object.oid()) {
                held->read.erase(object.oid());
                update(held->values[*at], object);
                return;
            }
            if (!held->store) {
                auto self = weak.lock();
                held->store = self ? self->openStore() : nullptr;
                if (!held->store) {
                    held->failed = true;
                    return;
                }
            }
            held->read.insert_or_assign(
                object.oid(), sharing ? object.shared<T>(sharing, [&] { return convert(object, *held->store); })
                                      : std::make_shared<T>(convert(object, *held->store)));
        };
        auto handler = [weak, convert, onChange, held](const CollectionChange& change) {
            held->store.reset();
            auto read = std::move(held->read);
            held->read.clear();
            if (std::exchange(held->failed, false))
                return;
            QueryCollectionChange<T> converted;
            converted.kind = static_cast<typename QueryCollectionChange<T>::Kind>(change.kind);
            converted.deletions = change.deletions;
            converted.insertions = change.insertions;
            converted.modifications = change.modifications;
            converted.error = change.error;
            if (change.kind != CollectionChange::Kind::error) {
                std::unique_ptr<Store> store;
                if (!change.objects.empty()) {
                    auto self = weak.lock();
                    store = self ? self->openStore() : nullptr;
                    if (!store)
                        return;
                }
                std::unordered_map<std::int64_t, const Object*> fresh;
                fresh.reserve(change.objects.size());
                for (const auto& object : change.objects)
                    fresh.emplace(object.oid, &object);
                // The value of an object that the delivery brought, taken from what it brought.
                auto brought = [&](std::int64_t id) -> std::optional<T> {
                    if (auto found = fresh.find(id); found != fresh.end()) {
                        std::optional<T> value = convert(ObjectRead(*found->second), *store);
                        fresh.erase(found);
                        read.erase(id);
                        return value;
                    }
                    if (auto taken = read.find(id); taken != read.end()) {
                        std::optional<T> value =
                            taken->second.use_count() == 1 ? std::move(*taken->second) : *taken->second;
                        read.erase(taken);
                        return value;
                    }
                    return std::nullopt;
                };
                if (change.kind == CollectionChange::Kind::update && held->ids == change.ids) {
                    // The same objects in the same order, as after most polls: the values stay
                    // where they are and only those the delivery brought are replaced, the
                    // changed ones first, then any other (rarely one), by its position.
                    converted.values = std::move(held->values);
                    for (int position : change.modifications)
                        if (auto value = brought(change.ids[static_cast<std::size_t>(position)]))
                            converted.values[static_cast<std::size_t>(position)] = std::move(*value);
                    if (!fresh.empty() || !read.empty()) {
                        for (std::size_t i = 0; i < change.ids.size(); ++i)
                            if (auto value = brought(change.ids[i]))
                                converted.values[i] = std::move(*value);
                    }
                } else {
                    std::unordered_map<std::int64_t, std::size_t> previous;
                    previous.reserve(held->ids.size());
                    for (std::size_t i = 0; i < held->ids.size(); ++i)
                        previous.emplace(held->ids[i], i);
                    converted.values.reserve(change.ids.size());
                    for (std::int64_t id : change.ids) {
                        if (auto value = brought(id))
                            converted.values.push_back(std::move(*value));
                        else
                            converted.values.push_back(std::move(held->values[previous.at(id)]));
                    }
                    held->ids = change.ids;
                }
            }
            onChange(converted);
            if (change.kind != CollectionChange::Kind::error)
                held->values = std::move(converted.values);
        };
        const bool takesWritten = static_cast<bool>(update);
        auto token = store->observeChanges(className, query, std::move(handler), std::move(onObject), takesWritten);
        tokenHandler(std::move(token));
    });
}

template <class T>
void DataStorage::observeObject(std::function<std::optional<Object>(const Store&)> find, std::vector<ChangeKey<T>> keys,
                                std::function<T(const Object&, const Store&)> convert,
                                std::function<void(const ItemChange<T>&)> onChange, TokenHandler tokenHandler) const
{
    resultThread()->async([weak = weak_from_this(), find = std::move(find), keys = std::move(keys),
                           convert = std::move(convert), onChange = std::move(onChange),
                           tokenHandler = std::move(tokenHandler)] {
        auto self = weak.lock();
        std::unique_ptr<Store> store = self ? self->openStore() : nullptr;
        std::optional<Object> object = store ? find(*store) : std::nullopt;
        if (!object) {
            tokenHandler({});
            return;
        }
        auto token = store->observe(*object, [weak, find, keys, convert, onChange](const ObjectChange& change) {
            ItemChange<T> converted;
            switch (change.kind) {
            case ObjectChange::Kind::deleted:
                converted.kind = ItemChange<T>::Kind::deleted;
                break;
            case ObjectChange::Kind::error:
                converted.kind = ItemChange<T>::Kind::error;
                converted.error = change.error;
                break;
            case ObjectChange::Kind::change: {
                auto self = weak.lock();
                std::unique_ptr<Store> store = self ? self->openStore() : nullptr;
                std::optional<Object> found = store ? find(*store) : std::nullopt;
                if (!found)
                    return;
                converted.kind = ItemChange<T>::Kind::change;
                converted.value = convert(*found, *store);
                if (!keys.empty())
                    for (const auto& property : change.properties)
                        if (auto key = changeKey<ChangeKey<T>>(property);
                            key && std::find(keys.begin(), keys.end(), *key) != keys.end())
                            converted.keys.push_back(*key);
                break;
            }
            }
            onChange(converted);
        });
        tokenHandler(std::move(token));
        ItemChange<T> initial;
        initial.value = convert(*object, *store);
        onChange(initial);
    });
}

} // namespace fleet
