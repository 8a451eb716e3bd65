#include "Storage/DataStorage.hpp"

#include "Base/JsonScan.hpp"

#include "Network/ItemUpdate.hpp"

#include "Storage/PreparedWrites.hpp"
#include "Storage/RlmChildren.hpp"
#include "Storage/RlmCommandTemplate.hpp"
#include "Storage/RlmGeofence.hpp"
#include "Storage/RlmGeofenceGroup.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmReportTemplate.hpp"
#include "Storage/RlmReportTemplateBinding.hpp"
#include "Storage/RlmResource.hpp"
#include "Storage/RlmSettings.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/RlmUser.hpp"
#include "Storage/RlmUserNotification.hpp"
#include "Storage/StoreFile.hpp"
#include "Storage/StoreSchema.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <atomic>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace fleet {

std::shared_ptr<DataStorage> DataStorage::create(const std::filesystem::path& folder, StoreThreads threads)
{
    auto storage = std::make_shared<DataStorage>(makeConfiguration(folder), std::move(threads));
    // The store only ever holds the current session's items.
    if (auto store = storage->openStore())
        store->write([](Transaction& transaction) { transaction.removeAll(); });
    return storage;
}

namespace {

std::shared_ptr<SerialQueue> storeQueue(const std::shared_ptr<WorkerPool>& pool, const char* label)
{
    if (pool)
        return std::make_shared<SerialQueue>(label, pool);
    return std::make_shared<SerialQueue>(label, SerialQueue::keepsItsThread);
}

} // namespace

DataStorage::DataStorage(StoreConfiguration configuration, StoreThreads threads)
    : ioQueue_(storeQueue(threads.io, ioQueueLabel)),
      disposalQueue_(storeQueue(threads.background, disposalQueueLabel)), configuration_(std::move(configuration)),
      kinds_(defaultStoredItemKinds())
{
    if (threads.background && !configuration_.checkpointQueue)
        configuration_.checkpointQueue =
            std::make_shared<SerialQueue>(StoreFile::checkpointQueueLabel, threads.background);
    // Helpers beyond the pool's threads would only wait for them.
    std::size_t helpers = PreparedWrites::helpersFor(PreparedWrites::availableCores());
    if (threads.background)
        helpers = std::min(helpers, threads.background->threads());
    for (std::size_t helper = 0; helper < helpers; ++helper)
        preparationQueues_.push_back(storeQueue(threads.background, preparationQueueLabel));
}

namespace {

// An item's data with the id of its update, which replies carry in the data as well.
Json withId(const Json& info, std::int64_t id)
{
    Json data = info;
    if (data.is_object() && !data.contains("id"))
        data["id"] = id;
    return data;
}

// The stored object of an item's data: the item parsed by its model, then stored.
template <class Parse, class Store>
auto storedFrom(Parse parse, Store store)
{
    return [parse, store](std::int64_t id, const Json& info) -> std::optional<NewObject> {
        auto value = parse(withId(info, id));
        if (!value)
            return std::nullopt;
        return store(*value);
    };
}

// A record's server update; records with children of their own store them in the transaction.
template <class Record>
ReplacedChildren updated(Object& object, const Json& data, Transaction& transaction)
{
    if constexpr (requires { Record::update(object, &data, transaction); })
        return Record::update(object, &data, transaction);
    else
        return Record::update(object, &data);
}

} // namespace

StoredItemKinds defaultStoredItemKinds()
{
    StoredItemKinds kinds;
    kinds[ItemTypes::unit] = {RlmUnit::className, storedFrom(Unit::fromJson, RlmUnit::init), updated<RlmUnit>,
                              RlmUnit::prepare};
    kinds[ItemTypes::unitGroup] = {RlmGroup::className, storedFrom(Group::fromJson, RlmGroup::init), updated<RlmGroup>};
    kinds[ItemTypes::resource] = {RlmResource::className, storedFrom(Resource::fromJson, RlmResource::init),
                                  updated<RlmResource>};
    kinds[ItemTypes::user] = {RlmUser::className, storedFrom(User::fromJson, RlmUser::init), updated<RlmUser>};
    kinds[ItemTypes::geofence] = {
        RlmGeofence::className,
        storedFrom(Geofence::fromJson, [](const Geofence& g) { return RlmGeofence::init(g, true); }),
        {}};
    kinds[ItemTypes::geofenceGroup] = {
        RlmGeofenceGroup::className,
        storedFrom(GeofenceGroup::fromJson, [](const GeofenceGroup& g) { return RlmGeofenceGroup::init(g, true); }),
        {}};
    return kinds;
}

StoreConfiguration DataStorage::makeConfiguration(const std::filesystem::path& folder)
{
    StoreConfiguration configuration;
    configuration.file = folder / storeFileName;
    configuration.schemaVersion = schemaVersion;
    configuration.schema = storeSchema();
    configuration.shouldCompactOnLaunch = shouldCompactOnLaunch;
    configuration.resultQueue = resultThread();
    return configuration;
}

bool DataStorage::shouldCompactOnLaunch(std::int64_t totalBytes, std::int64_t usedBytes)
{
    constexpr std::int64_t limit = 100 * 1024 * 1024;
    return totalBytes > limit && static_cast<double>(usedBytes) / static_cast<double>(totalBytes) < 0.5;
}

std::shared_ptr<SerialQueue> DataStorage::resultThread()
{
    return SerialQueue::dedicated(resultThreadLabel);
}

std::unique_ptr<Store> openStoreOrLog(const StoreConfiguration& configuration, const StoreConnectionPool* pool)
{
    std::string error;
    auto store = pool ? pool->open(configuration, &error) : Store::open(configuration, &error);
    if (!store)
        spdlog::error("realm not found with error {}", error);
    return store;
}

std::unique_ptr<Store> DataStorage::openStore() const
{
    return openStoreOrLog(configuration_, &connections_);
}

void DataStorage::performOnIOQueue(std::function<void(std::shared_ptr<const DataStorage>)> task) const
{
    ioQueue_->async([queue = ioQueue_, weak = weak_from_this(), task = std::move(task)] { task(weak.lock()); });
}

void DataStorage::write(std::function<void(Transaction&)> body, WriteCompletion completion) const
{
    performOnIOQueue(
        [body = std::move(body), completion = std::move(completion)](std::shared_ptr<const DataStorage> self) {
            bool committed = self && !self->droppingWrites_ && self->writeOnIOQueue(body);
            if (completion)
                completion(committed);
        });
}

bool DataStorage::writeSync(const std::function<void(Transaction&)>& body) const
{
    auto store = openStore();
    return store && Store::writeAndClose(std::move(store), body);
}

bool DataStorage::writeOnIOQueue(const std::function<void(Transaction&)>& body) const
{
    auto store = openStore();
    if (!store)
        return false;
    store->awaitCopyOfALongLog();
    return Store::writeAndClose(std::move(store), body);
}

void DataStorage::deleteAll(WriteCompletion completion)
{
    write([](Transaction& transaction) { transaction.removeAll(); }, std::move(completion));
}

void DataStorage::setStoredItemKinds(StoredItemKinds kinds)
{
    std::lock_guard lock(kindsMutex_);
    kinds_ = std::move(kinds);
}

void DataStorage::setClassCodeMap(ClassCodeMap classCodeMap)
{
    std::lock_guard lock(kindsMutex_);
    classCodeMap_ = std::move(classCodeMap);
}

DataStorage::ClassCodes DataStorage::classCodes() const
{
    ClassCodeMap provider;
    {
        std::lock_guard lock(kindsMutex_);
        provider = classCodeMap_;
    }
    return provider ? provider() : ClassCodes{};
}

const StoredItemKind* DataStorage::kindOf(std::int64_t typeCode, const ClassCodes& codes) const
{
    auto code = codes.find(typeCode);
    if (code == codes.end())
        return nullptr;
    std::lock_guard lock(kindsMutex_);
    auto found = kinds_.find(code->second);
    // The kinds are set once at start-up and then only read.
    return found == kinds_.end() ? nullptr : &found->second;
}

const StoredItemKind* DataStorage::resolve(std::int64_t id, const ClassCodes& codes, Transaction& transaction,
                                           bool mustBeStored) const
{
    auto code = transaction.property("TypeMap", id, "typeCode");
    return resolve(id, code ? &*code : nullptr, codes, transaction, mustBeStored);
}

const StoredItemKind* DataStorage::resolve(std::int64_t id, const Json* typeCode, const ClassCodes& codes,
                                           Transaction& transaction, bool mustBeStored) const
{
    const StoredItemKind* kind = typeCode ? kindOf(json::int64(*typeCode).value_or(0), codes) : nullptr;
    if (!kind || !kind->update || (mustBeStored && !transaction.contains(kind->className, id)))
        return nullptr;
    return kind;
}

namespace {

void removeItem(const StoredItemKind& kind, std::int64_t id, Transaction& transaction)
{
    if (auto object = transaction.object(kind.className, id))
        transaction.remove(*object);
    if (auto row = transaction.object("TypeMap", id))
        transaction.remove(*row);
}

// Applies one update entry to the object as it stands now, so that several entries of one
// item build on each other; the children it replaced are deleted in the same transaction.
void applyEntry(const StoredItemKind& kind, std::int64_t id, const Json& data, Transaction& transaction,
                MovingStateData moving = {})
{
    if (kind.prepare) {
        if (auto write = kind.prepare(id, data, std::move(moving)))
            write(transaction);
        return;
    }
    if (auto object = transaction.object(kind.className, id))
        commitUpdate(transaction, *object, kind.update(*object, data, transaction));
}

// Whether `later` holds a single change of a list ([id, entry], as "zlu", "sensu", "unfu")
// under a name that `held` holds one under too: the two are two changes, each of its own
// entry, which merging would make one.
bool holdsOtherSingleChange(const Json& held, const Json& later)
{
    for (const auto& [key, value] : later.items())
        if (value.is_array())
            if (const Json* before = json::member(held, key); before && before->is_array())
                return true;
    return false;
}

struct UpdateEntry {
    const StoredItemKind* kind;
    std::int64_t id;
    Json data;
    // Only units read these members; the other kinds never did.
    MovingStateData moving;
    // The data's JSON text, built into `data` when the entry is applied.
    std::string text;
};

// How many applied items' data a write hands to the disposal queue at once.
constexpr std::size_t disposalBatch = 500;

// Freeing a batch's data, its writes and what is left of the batch handed in takes a good
// part of the time the writes take: they are freed on a thread of their own, so that neither
// the commit nor the operations queued behind it wait for that. The memory of a large batch is
// handed back from there, once it is free (`StoreFile::releaseFreedMemory`). Polls come again
// and again: a poll's is handed back only when it is larger than any before (`largest`), since
// a first poll of a large fleet leaves far more in the arenas than the polls after it take up
// again, while handing it back after every poll would cost each poll the hand-back and the
// faults that take the memory up again. A load of items (no `largest`) comes with the sign-in
// or with what the user does, not with every poll, and several of the same size come one after
// another at sign-in: the second load of a large fleet's items left the trees of its data in
// the arenas, some 80 MB at 10,000 units, while the store's first deliveries of the fleet took
// up as much again beside them; each is handed back.
template <class... Spent>
void disposeOn(SerialQueue& queue, const Transaction& transaction, std::shared_ptr<std::atomic<std::size_t>> largest,
               std::size_t objects, Spent&&... spent)
{
    queue.async([file = transaction.file(), largest = std::move(largest), objects,
                 held = std::make_shared<std::tuple<std::decay_t<Spent>...>>(std::move(spent)...)]() mutable {
        held.reset();
        if (!largest) {
            file->releaseFreedMemory(objects, false);
            return;
        }
        // The disposal queue is serial: no other disposal of the store reads `largest` meanwhile.
        if (objects > largest->load()) {
            largest->store(objects);
            file->releaseFreedMemory(objects, false);
        }
    });
}

} // namespace

void DataStorage::applyItemUpdates(std::vector<ItemUpdate> items, WriteCompletion completion)
{
    write(
        [this, items = std::move(items)](Transaction& transaction) mutable {
            const auto codes = classCodes();
            std::vector<UpdateEntry> updates;
            std::vector<std::pair<const StoredItemKind*, std::int64_t>> deletions;
            // A new item's stored object is made as it is inserted, from its data, which stays
            // with the batch: the objects of a whole fleet's first load (some 20 MB at 10,000
            // units) are then never held at once beside the data they are made of.
            struct Insertion {
                const StoredItemKind* kind;
                const ItemUpdate* item;
                std::int64_t typeCode;
            };
            std::vector<Insertion> insertions;
            for (auto& item : items) {
                if (auto row = transaction.object("TypeMap", item.id)) {
                    if (auto kind = kindOf(json::int64((*row)["typeCode"]).value_or(0), codes)) {
                        // A known item: updated or deleted, never inserted again. An entry whose
                        // stored object is gone is passed over when it is applied. Data that
                        // came as text is built only when its entry is applied.
                        if (!kind->update)
                            continue;
                        if (item.info)
                            updates.push_back({kind, item.id, std::move(*item.info)});
                        else if (!item.infoText.empty())
                            updates.push_back({kind, item.id, Json(), {}, std::move(item.infoText)});
                        else if (transaction.contains(kind->className, item.id))
                            deletions.emplace_back(kind, item.id);
                        continue;
                    }
                }
                if (!item.info && !item.infoText.empty())
                    item.info = json::readDocument(std::exchange(item.infoText, {}));
                if (!item.info)
                    continue;
                auto typeCode = json::read(*item.info, "cls", json::int64);
                const StoredItemKind* kind = typeCode ? kindOf(*typeCode, codes) : nullptr;
                if (kind && kind->makeStoredObject)
                    insertions.push_back({kind, &item, *typeCode});
            }
            // Each applied item's data is freed on the disposal queue while the rest are
            // applied, some hundreds at a time, rather than all of it after the write: a whole fleet's
            // (some 100 MB of trees at 10,000 units) is then free, and handed back, by the time
            // the commit's first deliveries read the fleet, instead of beside them.
            std::vector<Json> applied;
            for (auto& entry : updates) {
                if (!entry.text.empty())
                    entry.data = json::readDocument(std::exchange(entry.text, {}));
                applyEntry(*entry.kind, entry.id, entry.data, transaction);
                applied.push_back(std::move(entry.data));
                if (applied.size() == disposalBatch) {
                    disposalQueue_->async([spent = std::move(applied)] {});
                    applied = {};
                }
            }
            for (const auto& [kind, item, typeCode] : insertions) {
                auto props = kind->makeStoredObject(item->id, *item->info);
                if (!props)
                    continue;
                insert(transaction, std::move(*props));
                insert(transaction, {"TypeMap", Json{{"id", item->id}, {"typeCode", typeCode}}, {}});
            }
            for (const auto& [kind, id] : deletions)
                removeItem(*kind, id, transaction);
            const std::size_t objects = items.size();
            disposeOn(*disposalQueue_, transaction, nullptr, objects, std::move(updates), std::move(items),
                      std::move(applied));
        },
        std::move(completion));
}

void DataStorage::applyEventUpdates(std::vector<EventUpdate> events, WriteCompletion completion)
{
    applyEventUpdates(std::move(events), {}, [completion = std::move(completion)](bool committed, std::vector<Unit>) {
        if (completion)
            completion(committed);
    });
}

void DataStorage::applyEventUpdates(std::vector<EventUpdate> events, std::vector<std::int64_t> positionsOf,
                                    std::function<void(bool committed, std::vector<Unit> positions)> completion)
{
    auto positions = std::make_shared<std::vector<Unit>>();
    write(
        [this, events = std::move(events), positionsOf = std::move(positionsOf),
         positions](Transaction& transaction) mutable {
            const auto codes = classCodes();
            // The type codes of every item of the poll, read at once. An item that an earlier
            // event deleted keeps its code here; its later updates are dropped below, and a
            // second deletion finds no stored object.
            std::vector<std::int64_t> ids;
            ids.reserve(events.size());
            for (const auto& event : events)
                ids.push_back(event.id);
            const auto typeCodes = transaction.properties("TypeMap", ids, "typeCode");
            std::vector<UpdateEntry> updates;
            updates.reserve(events.size());
            // The entry that later data of an item merges into: its latest one.
            std::unordered_map<std::int64_t, std::size_t> latest;
            std::unordered_set<std::int64_t> deletions;
            for (auto& event : events) {
                // An update finds out itself whether the item's object is stored.
                auto code = typeCodes.find(event.id);
                auto kind = resolve(event.id, code == typeCodes.end() ? nullptr : &code->second, codes, transaction,
                                    event.type == EventUpdateType::delete_);
                if (!kind)
                    continue;
                if (event.type == EventUpdateType::delete_) {
                    removeItem(*kind, event.id, transaction);
                    deletions.insert(event.id);
                    continue;
                }
                if (!event.data)
                    continue;
                // Data read as a tree holds its moving state still; a kind that prepares its
                // writes takes it typed, the others read their data as it stands.
                MovingStateData moving = std::move(event.moving);
                if (kind->prepare)
                    moving.merge(MovingStateData::take(*event.data));
                auto held = latest.find(event.id);
                if (held == latest.end() || event.data->contains("mappsu") ||
                    holdsOtherSingleChange(updates[held->second].data, *event.data)) {
                    latest[event.id] = updates.size();
                    updates.push_back({kind, event.id, std::move(*event.data), std::move(moving)});
                    continue;
                }
                Json& merged = updates[held->second].data;
                for (auto& [key, value] : event.data->items()) {
                    // Changed custom properties add up; any other member's later value is the one.
                    if (key == "prpu" && value.is_object() && merged.contains(key) && merged[key].is_object())
                        merged[key].update(value);
                    else
                        merged[key] = std::move(value);
                }
                updates[held->second].moving.merge(std::move(moving));
            }
            // Deletions are written first; an update of a deleted item is dropped.
            std::erase_if(updates, [&](const UpdateEntry& entry) { return deletions.contains(entry.id); });
            // What the entries took leaves the events empty shells; their room (some 6 MB for a
            // first poll of 10,000 units) is given back before the writes make the store's peak.
            const std::size_t objects = events.size();
            std::vector<EventUpdate>().swap(events);
            // Every entry is final now: the writes of those whose kind builds them from the data
            // alone are built ahead of the writer, the others are applied when their turn comes.
            PreparedWrites writes(
                updates.size(),
                [&updates](std::size_t index) -> PreparedWrite {
                    UpdateEntry& entry = updates[index];
                    if (entry.kind->prepare)
                        return entry.kind->prepare(entry.id, entry.data, std::move(entry.moving));
                    return [&entry](Transaction& transaction) {
                        applyEntry(*entry.kind, entry.id, entry.data, transaction);
                    };
                },
                preparationQueues_);
            // A poll being written when the app quits is cut short: the store starts empty.
            for (std::size_t index = 0; index < updates.size() && !droppingWrites_; ++index)
                if (const auto& write = writes.take(index))
                    write(transaction);
            positions->clear();
            if (!droppingWrites_) {
                positions->reserve(positionsOf.size());
                transaction.propertyTexts(RlmUnit::className, positionsOf, "position",
                                          [&](std::int64_t id, std::string_view text) {
                                              if (auto position = RlmUnit::readPosition(text)) {
                                                  positions->emplace_back(id);
                                                  positions->back().position = std::move(position);
                                              }
                                          });
            }
            disposeOn(*disposalQueue_, transaction, largestPollDisposed_, objects, std::move(updates),
                      std::move(writes));
        },
        [positions, completion = std::move(completion)](bool committed) {
            if (completion)
                completion(committed, committed ? std::move(*positions) : std::vector<Unit>{});
        });
}

void DataStorage::updateItem(std::int64_t id, std::map<std::string, std::string> values, WriteCompletion completion)
{
    write(
        [this, id, values = std::move(values)](Transaction& transaction) {
            if (auto kind = resolve(id, classCodes(), transaction)) {
                auto object = transaction.object(kind->className, id);
                updateCustomProps(*object, values);
                transaction.update(*object);
            }
        },
        std::move(completion));
}

void updateCustomProps(Object& object, const std::map<std::string, std::string>& values)
{
    Json& props = object.props["customProps"];
    if (!props.is_array())
        props = Json::array();
    for (const auto& [name, value] : values) {
        auto found = std::find_if(props.begin(), props.end(), [&wanted = name](const Json& prop) {
            return prop.is_object() && prop.value("name", "") == wanted;
        });
        if (value.empty()) {
            if (found != props.end())
                props.erase(found);
        } else if (found != props.end()) {
            (*found)["value"] = value;
        } else {
            props.push_back({{"name", name}, {"value", value}});
        }
    }
}

namespace {

// The objects of a query converted as they are read, one stored document at a time: a fleet's
// units read whole before their conversion held every unit twice. A failed read gives none, as
// a read of the whole result does.
template <class T, class Convert>
std::vector<T> convertAll(const Store& store, std::string_view className, const Query& query, Convert convert)
{
    std::vector<T> values;
    if (!store.eachObject(className, query, [&](Object&& object) { values.push_back(convert(object)); }))
        values.clear();
    return values;
}

Unit toUnit(const Object& object, const Store& store)
{
    return RlmUnit::toUnit(object, store);
}

Group toGroup(const Object& object, const Store&)
{
    return RlmGroup::toGroup(object);
}

Geofence toGeofence(const Object& object, const Store&)
{
    return RlmGeofence::toGeofence(object.props);
}

GeofenceGroup toGeofenceGroup(const Object& object, const Store&)
{
    return RlmGeofenceGroup::toGroup(object.props);
}

Resource toResource(const Object& object, const Store& store)
{
    return RlmResource::toResource(object, store);
}

User toUser(const Object& object, const Store& store)
{
    return RlmUser::toUser(object, store);
}

ReportTemplate toReportTemplate(const Object& object, const Store&)
{
    return RlmReportTemplate::toTemplate(object.props);
}

ReportTemplateBinding toBinding(const Object& object, const Store&)
{
    return RlmReportTemplateBinding::toBinding(object);
}

Settings toSettings(const Object& object, const Store&)
{
    return RlmSettings::toSettings(object.props);
}

template <class T>
std::vector<T> allOf(const Store& store, const char* className, T (*convert)(const Object&, const Store&))
{
    return convertAll<T>(store, className, {}, [&](const Object& object) { return convert(object, store); });
}

// The object of a class with that primary key, converted; none when it is not stored.
template <class T>
std::optional<T> byKey(const Store& store, const char* className, std::int64_t id,
                       T (*convert)(const Object&, const Store&))
{
    auto object = store.object(className, id);
    return object ? std::optional(convert(*object, store)) : std::nullopt;
}

// The same, read on the caller's thread.
template <class T>
std::optional<T> byKeySync(const DataStorage& storage, const char* className, std::int64_t id,
                           T (*convert)(const Object&, const Store&))
{
    auto store = storage.openStore();
    return store ? byKey(*store, className, id, convert) : std::nullopt;
}

// The same, read on the input/output queue.
template <class T>
void readByKey(const DataStorage& storage, const char* className, std::int64_t id,
               T (*convert)(const Object&, const Store&), std::function<void(std::optional<T>)> completion)
{
    storage.read<std::optional<T>>(
        [className, id, convert](const Store& store) { return byKey(store, className, id, convert); },
        std::move(completion));
}

// The objects of a query converted on the input/output queue.
template <class T>
void readAll(const DataStorage& storage, std::string className, Query query, T (*convert)(const Object&, const Store&),
             std::function<void(std::vector<T>)> completion)
{
    storage.read<std::vector<T>>(
        [className = std::move(className), query = std::move(query), convert](const Store& store) {
            return convertAll<T>(store, className, query, [&](const Object& object) { return convert(object, store); });
        },
        std::move(completion));
}

Query resourceGeofences()
{
    return Query().where("isRefersToResource", Compare::equal, true);
}

Query byResourceAnd(const char* property, std::int64_t resourceId, std::int64_t id)
{
    return Query().where("resourceId", Compare::equal, resourceId).where(property, Compare::equal, id);
}

Query byUniqueId(std::int64_t uniqueId)
{
    return Query().where("uniqueId", Compare::equal, uniqueId);
}

} // namespace

void DataStorage::getUnits(std::function<void(std::vector<Unit>)> completion) const
{
    readAll<Unit>(*this, RlmUnit::className, {}, toUnit, std::move(completion));
}

void DataStorage::getUnits(std::vector<std::int64_t> ids, std::function<void(std::vector<Unit>)> completion) const
{
    readAll<Unit>(*this, RlmUnit::className, Query().whereIn("id", ids), toUnit, std::move(completion));
}

void DataStorage::getUnitPositions(std::vector<std::int64_t> ids,
                                   std::function<void(std::vector<Unit>)> completion) const
{
    read<std::vector<Unit>>(
        [ids = std::move(ids)](const Store& store) {
            std::vector<Unit> positions;
            positions.reserve(ids.size());
            store.propertyTexts(RlmUnit::className, ids, "position", [&](std::int64_t id, std::string_view text) {
                if (auto position = RlmUnit::readPosition(text)) {
                    positions.emplace_back(id);
                    positions.back().position = std::move(position);
                }
            });
            return positions;
        },
        std::move(completion));
}

void DataStorage::getUnit(std::int64_t id, std::function<void(std::optional<Unit>)> completion) const
{
    readByKey<Unit>(*this, RlmUnit::className, id, toUnit, std::move(completion));
}

std::optional<Unit> DataStorage::getUnitSync(std::int64_t id) const
{
    return byKeySync<Unit>(*this, RlmUnit::className, id, toUnit);
}

void DataStorage::getGroups(std::function<void(std::vector<Group>)> completion) const
{
    readAll<Group>(*this, RlmGroup::className, {}, toGroup, std::move(completion));
}

void DataStorage::getGroups(std::vector<std::int64_t> ids, std::function<void(std::vector<Group>)> completion) const
{
    readAll<Group>(*this, RlmGroup::className, Query().whereIn("id", ids), toGroup, std::move(completion));
}

std::vector<Group> DataStorage::getGroupsSync() const
{
    auto store = openStore();
    return store ? allOf<Group>(*store, RlmGroup::className, toGroup) : std::vector<Group>{};
}

std::vector<Resource> DataStorage::getResourcesSync() const
{
    auto store = openStore();
    return store ? allOf<Resource>(*store, RlmResource::className, toResource) : std::vector<Resource>{};
}

std::vector<std::int64_t> DataStorage::getResourceIdsSync() const
{
    auto store = openStore();
    if (!store)
        return {};
    return convertAll<std::int64_t>(*store, RlmResource::className, {},
                                    [](const Object& object) { return json::int64(object["id"]).value_or(0); });
}

std::optional<Resource> DataStorage::getResourceSync(std::int64_t id) const
{
    return byKeySync<Resource>(*this, RlmResource::className, id, toResource);
}

void DataStorage::getUser(std::int64_t id, std::function<void(std::optional<User>)> completion) const
{
    readByKey<User>(*this, RlmUser::className, id, toUser, std::move(completion));
}

void DataStorage::observeResourceObject(std::int64_t id, std::vector<ChangeKey<Resource>> keys,
                                        std::function<void(const ItemChange<Resource>&)> onChange,
                                        TokenHandler tokenHandler) const
{
    observeObject<Resource>([id](const Store& store) { return store.object(RlmResource::className, id); },
                            std::move(keys), toResource, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::observeUserObject(std::int64_t id, std::vector<ChangeKey<User>> keys,
                                    std::function<void(const ItemChange<User>&)> onChange,
                                    TokenHandler tokenHandler) const
{
    observeObject<User>([id](const Store& store) { return store.object(RlmUser::className, id); }, std::move(keys),
                        toUser, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::observeUnitObject(std::int64_t id, std::vector<ChangeKey<Unit>> keys,
                                    std::function<void(const ItemChange<Unit>&)> onChange,
                                    TokenHandler tokenHandler) const
{
    observeObject<Unit>([id](const Store& store) { return store.object(RlmUnit::className, id); }, std::move(keys),
                        toUnit, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::observeGroupObject(std::int64_t id, std::vector<ChangeKey<Group>> keys,
                                     std::function<void(const ItemChange<Group>&)> onChange,
                                     TokenHandler tokenHandler) const
{
    observeObject<Group>([id](const Store& store) { return store.object(RlmGroup::className, id); }, std::move(keys),
                         toGroup, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::setLastAddresses(std::vector<std::int64_t> unitIds, std::vector<std::string> addresses,
                                   WriteCompletion completion)
{
    setLastPlaces({std::move(unitIds), std::move(addresses)}, {}, std::move(completion));
}

void DataStorage::updateTripsAndIgnition(std::vector<Trip> trips, std::vector<Ignition> ignitions,
                                         WriteCompletion completion)
{
    write(
        [this, trips = std::move(trips), ignitions = std::move(ignitions)](Transaction& transaction) {
            // The trip and the ignition state are columns of their own: written by key, the
            // unit left unread, and a unit that has them already is not written. A first reply
            // of a large fleet still takes a while, and is cut short when the app quits.
            for (const auto& trip : trips) {
                if (droppingWrites_)
                    return;
                transaction.writeColumns(RlmUnit::className, trip.unitId, {{"trip", RlmTrip::init(trip)}});
            }
            for (const auto& ignition : ignitions) {
                if (droppingWrites_)
                    return;
                transaction.writeColumns(
                    RlmUnit::className, ignition.unitId,
                    {{"ignitionState", ignition.state ? Json(static_cast<int>(*ignition.state)) : Json(nullptr)}});
            }
        },
        std::move(completion));
}

void DataStorage::setLastGeofences(std::int64_t unitId, std::vector<Geofence> geofences, WriteCompletion completion)
{
    std::vector<std::pair<std::int64_t, std::vector<Geofence>>> byUnit;
    byUnit.emplace_back(unitId, std::move(geofences));
    setLastGeofences(std::move(byUnit), std::move(completion));
}

void DataStorage::setLastGeofences(std::vector<std::pair<std::int64_t, std::vector<Geofence>>> byUnit,
                                   WriteCompletion completion)
{
    if (byUnit.empty()) {
        if (completion)
            completion(true);
        return;
    }
    setLastPlaces({}, std::move(byUnit), std::move(completion));
}

namespace {

// The address is a column of its own: written by key, the unit left unread. A unit listed
// twice takes its first address.
void writeLastAddresses(Transaction& transaction, const UnitAddresses& addresses)
{
    std::unordered_set<std::int64_t> written;
    for (size_t i = 0; i < addresses.unitIds.size() && i < addresses.addresses.size(); ++i)
        if (written.insert(addresses.unitIds[i]).second)
            RlmUnit::writeLastAddress(transaction, addresses.unitIds[i], addresses.addresses[i]);
}

void writeLastGeofences(Transaction& transaction,
                        const std::vector<std::pair<std::int64_t, std::vector<Geofence>>>& byUnit)
{
    if (byUnit.empty())
        return;
    // A unit found in no geofence that was in none before, as most units are after each move,
    // is neither read nor written: the units that hold copies are found at once first, from
    // the store's record of the links, without reading any unit's document.
    std::vector<std::int64_t> ids;
    ids.reserve(byUnit.size());
    for (const auto& entry : byUnit)
        ids.push_back(entry.first);
    const auto holding = transaction.linkListsOf(RlmUnit::className, ids, "lastGeofences");
    for (const auto& [unitId, geofences] : byUnit) {
        auto held = holding.find(unitId);
        if (geofences.empty() && held == holding.end())
            continue;
        std::vector<NewObject> copies;
        // Copies kept for units never show among a resource's geofences.
        for (const auto& geofence : geofences)
            copies.push_back(RlmGeofence::init(geofence, false));
        // A unit still inside the same geofences, as one inside a geofence mostly is after a
        // move, keeps its copies and its document: nothing of it changed.
        std::vector<Object> old;
        if (held != holding.end())
            old = transaction.linked(held->second, "lastGeofences");
        if (std::equal(old.begin(), old.end(), copies.begin(), copies.end(),
                       [](const Object& stored, const NewObject& copy) { return stored.props == copy.props; }))
            continue;
        for (const auto& stale : old)
            transaction.remove(stale);
        auto unit = transaction.object(RlmUnit::className, unitId);
        if (!unit)
            continue;
        unit->props["lastGeofences"] = Json::array();
        appendLinked(transaction, *unit, "lastGeofences", std::move(copies));
        transaction.update(*unit);
    }
}

} // namespace

void DataStorage::setLastPlaces(UnitAddresses addresses,
                                std::vector<std::pair<std::int64_t, std::vector<Geofence>>> geofences,
                                WriteCompletion completion)
{
    write(
        [addresses = std::move(addresses), geofences = std::move(geofences)](Transaction& transaction) {
            writeLastAddresses(transaction, addresses);
            writeLastGeofences(transaction, geofences);
        },
        std::move(completion));
}

namespace {

bool setUnitProperty(const DataStorage& storage, std::int64_t unitId, const char* property, Json value)
{
    return storage.writeSync([&](Transaction& transaction) {
        if (auto unit = transaction.object(RlmUnit::className, unitId)) {
            unit->props[property] = std::move(value);
            transaction.update(*unit);
        }
    });
}

} // namespace

bool DataStorage::setDrivers(std::int64_t unitId, const std::vector<Driver>& drivers)
{
    return setUnitProperty(*this, unitId, "drivers", listOf(drivers, RlmDriver::init));
}

bool DataStorage::setTrailers(std::int64_t unitId, const std::vector<Trailer>& trailers)
{
    return setUnitProperty(*this, unitId, "trailers", listOf(trailers, RlmTrailer::init));
}

bool DataStorage::renameUnit(std::int64_t unitId, const std::string& name)
{
    return setUnitProperty(*this, unitId, "name", name);
}

bool DataStorage::saveSettings(const Settings& settings)
{
    return writeSync(
        [&](Transaction& transaction) { transaction.add(RlmSettings::className, RlmSettings::init(settings)); });
}

std::optional<Settings> DataStorage::getSettingsSync(std::int64_t id) const
{
    return byKeySync<Settings>(*this, RlmSettings::className, id, toSettings);
}

void DataStorage::observeSettingsObject(std::int64_t id, std::vector<ChangeKey<Settings>> keys,
                                        std::function<void(const ItemChange<Settings>&)> onChange,
                                        TokenHandler tokenHandler) const
{
    observeObject<Settings>([id](const Store& store) { return store.object(RlmSettings::className, id); },
                            std::move(keys), toSettings, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::whenSettingsStored(std::int64_t id, std::function<void()> onStored, TokenHandler tokenHandler) const
{
    // An object's observation needs the object; the query's sees it arrive.
    auto waiting = std::make_shared<std::atomic<bool>>(true);
    observeCollection<Settings>(
        RlmSettings::className, Query().whereIn("id", std::vector<std::int64_t>{id}), toSettings,
        [waiting, onStored = std::move(onStored)](const QueryCollectionChange<Settings>& change) {
            if (!change.values.empty() && waiting->exchange(false))
                onStored();
        },
        std::move(tokenHandler));
}

void DataStorage::observeGeofences(std::function<void(const QueryCollectionChange<Geofence>&)> onChange,
                                   TokenHandler tokenHandler) const
{
    observeCollection<Geofence>(RlmGeofence::className,
                                resourceGeofences().sortedBy("name").sortedBy("resourceId").sortedBy("zoneId"),
                                toGeofence, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::observeGeofences(std::vector<std::int64_t> uniqueIds,
                                   std::function<void(const QueryCollectionChange<Geofence>&)> onChange,
                                   TokenHandler tokenHandler) const
{
    observeCollection<Geofence>(RlmGeofence::className, resourceGeofences().whereIn("uniqueId", uniqueIds), toGeofence,
                                std::move(onChange), std::move(tokenHandler));
}

void DataStorage::observeGeofenceGroups(std::vector<std::int64_t> uniqueIds,
                                        std::function<void(const QueryCollectionChange<GeofenceGroup>&)> onChange,
                                        TokenHandler tokenHandler) const
{
    observeCollection<GeofenceGroup>(RlmGeofenceGroup::className, Query().whereIn("uniqueId", uniqueIds),
                                     toGeofenceGroup, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::observeGeofence(std::int64_t uniqueId, std::vector<ChangeKey<Geofence>> keys,
                                  std::function<void(const ItemChange<Geofence>&)> onChange,
                                  TokenHandler tokenHandler) const
{
    observeObject<Geofence>(
        [uniqueId](const Store& store) { return store.first(RlmGeofence::className, byUniqueId(uniqueId)); },
        std::move(keys), toGeofence, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::observeGeofenceGroup(std::int64_t uniqueId, std::vector<ChangeKey<GeofenceGroup>> keys,
                                       std::function<void(const ItemChange<GeofenceGroup>&)> onChange,
                                       TokenHandler tokenHandler) const
{
    observeObject<GeofenceGroup>(
        [uniqueId](const Store& store) { return store.first(RlmGeofenceGroup::className, byUniqueId(uniqueId)); },
        std::move(keys), toGeofenceGroup, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::getGeofences(std::int64_t resourceId, std::optional<std::vector<std::int64_t>> zoneIds,
                               std::function<void(std::vector<Geofence>)> completion) const
{
    Query query = resourceGeofences().where("resourceId", Compare::equal, resourceId);
    if (zoneIds)
        query.whereIn("zoneId", *zoneIds);
    read<std::vector<Geofence>>(
        [query = std::move(query)](const Store& store) {
            auto geofences = convertAll<Geofence>(store, RlmGeofence::className, query, [](const Object& object) {
                return RlmGeofence::toGeofence(object.props);
            });
            std::stable_sort(geofences.begin(), geofences.end(), [](const Geofence& a, const Geofence& b) {
                return storedNameOrder(a.name, a.id, b.name, b.id);
            });
            return geofences;
        },
        std::move(completion));
}

void DataStorage::getGeofences(std::vector<std::int64_t> uniqueIds,
                               std::function<void(std::vector<Geofence>)> completion) const
{
    readAll<Geofence>(*this, RlmGeofence::className, Query().whereIn("uniqueId", uniqueIds), toGeofence,
                      std::move(completion));
}

void DataStorage::getGeofenceGroups(std::vector<std::int64_t> uniqueIds,
                                    std::function<void(std::vector<GeofenceGroup>)> completion) const
{
    readAll<GeofenceGroup>(*this, RlmGeofenceGroup::className, Query().whereIn("uniqueId", uniqueIds), toGeofenceGroup,
                           std::move(completion));
}

namespace {

// The first object of a query, converted, on the caller's thread.
template <class T>
std::optional<T> firstSync(const DataStorage& storage, const char* className, const Query& query,
                           T (*convert)(const Object&, const Store&))
{
    auto store = storage.openStore();
    auto object = store ? store->first(className, query) : std::nullopt;
    return object ? std::optional(convert(*object, *store)) : std::nullopt;
}

} // namespace

std::optional<Geofence> DataStorage::getGeofenceSync(std::int64_t uniqueId) const
{
    return firstSync<Geofence>(*this, RlmGeofence::className, byUniqueId(uniqueId), toGeofence);
}

std::optional<Geofence> DataStorage::getGeofenceSync(std::int64_t resourceId, std::int64_t zoneId) const
{
    return firstSync<Geofence>(*this, RlmGeofence::className, byResourceAnd("zoneId", resourceId, zoneId), toGeofence);
}

std::optional<GeofenceGroup> DataStorage::getGeofenceGroupSync(std::int64_t uniqueId) const
{
    return firstSync<GeofenceGroup>(*this, RlmGeofenceGroup::className, byUniqueId(uniqueId), toGeofenceGroup);
}

std::optional<GeofenceGroup> DataStorage::getGeofenceGroupSync(std::int64_t resourceId, std::int64_t groupId) const
{
    return firstSync<GeofenceGroup>(*this, RlmGeofenceGroup::className, byResourceAnd("groupId", resourceId, groupId),
                                    toGeofenceGroup);
}

std::vector<Geofence> DataStorage::getGeofencesSync() const
{
    auto store = openStore();
    if (!store)
        return {};
    return convertAll<Geofence>(*store, RlmGeofence::className, resourceGeofences(),
                                [](const Object& object) { return RlmGeofence::toGeofence(object.props); });
}

void DataStorage::saveGeofences(std::vector<Geofence> geofences, WriteCompletion completion)
{
    write(
        [geofences = std::move(geofences)](Transaction& transaction) {
            for (const auto& geofence : geofences) {
                if (auto stored = transaction.first(RlmGeofence::className,
                                                    byResourceAnd("zoneId", geofence.resourceId, geofence.id))) {
                    RlmGeofence::update(stored->props, geofence);
                    transaction.update(*stored);
                }
            }
        },
        std::move(completion));
}

void DataStorage::saveGeofenceGroups(std::vector<GeofenceGroup> groups, bool isRefersToResource,
                                     WriteCompletion completion)
{
    write(
        [groups = std::move(groups), isRefersToResource](Transaction& transaction) {
            for (const auto& group : groups) {
                if (auto stored = transaction.first(RlmGeofenceGroup::className,
                                                    byResourceAnd("groupId", group.resourceId, group.id))) {
                    RlmGeofenceGroup::update(stored->props, group, false);
                    stored->props["isRefersToResource"] = isRefersToResource;
                    transaction.update(*stored);
                }
            }
        },
        std::move(completion));
}

void DataStorage::deleteGeofence(const Geofence& geofence, WriteCompletion completion)
{
    write(
        [query = byResourceAnd("zoneId", geofence.resourceId, geofence.id), geofence](Transaction& transaction) {
            for (const auto& stored : transaction.objects(RlmGeofence::className, query))
                transaction.remove(stored);
            RlmGeofenceGroup::dropZone(transaction, geofence.resourceId, geofence.id);
        },
        std::move(completion));
}

void DataStorage::deleteGeofenceGroups(std::vector<GeofenceGroup> groups, WriteCompletion completion)
{
    write(
        [groups = std::move(groups)](Transaction& transaction) {
            for (const auto& group : groups)
                for (const auto& stored : transaction.objects(RlmGeofenceGroup::className,
                                                              byResourceAnd("groupId", group.resourceId, group.id)))
                    transaction.remove(stored);
        },
        std::move(completion));
}

namespace {

std::optional<Object> firstBinding(const Store& store, std::int64_t resourceId, std::int64_t templateId)
{
    return store.first("RlmReportTemplateBinding", byResourceAnd("id", resourceId, templateId));
}

std::vector<std::int64_t> reportObjectIds(const Object& binding, const Store& store)
{
    auto type = itemTypes::fromRawValue(binding["type"].is_string() ? binding["type"].get<std::string>() : "");
    auto bound = binding.ids("bindedIds");
    auto groups = binding.ids("bindGr");
    if (type == ItemTypes::unit) {
        std::vector<std::int64_t> ids = bound;
        for (const auto& group : store.objects("RlmGroup", Query().whereIn("id", groups)))
            for (std::int64_t unitId : group.ids("unitIds"))
                if (std::find(ids.begin(), ids.end(), unitId) == ids.end())
                    ids.push_back(unitId);
        return ids;
    }
    // The ids of bound unit groups come in the binding's first list, as for geofences.
    if (type == ItemTypes::unitGroup || type == ItemTypes::geofence)
        return bound;
    if (type == ItemTypes::geofenceGroup)
        return groups;
    return {};
}

} // namespace

std::optional<ReportTemplate> DataStorage::getReportTemplateSync(std::int64_t resourceId, std::int64_t templateId) const
{
    return firstSync<ReportTemplate>(*this, RlmReportTemplate::className, byResourceAnd("id", resourceId, templateId),
                                     toReportTemplate);
}

std::vector<ReportTemplate> DataStorage::getReportTemplatesSync() const
{
    auto store = openStore();
    if (!store)
        return {};
    return convertAll<ReportTemplate>(*store, RlmReportTemplate::className,
                                      Query().sortedBy("name").sortedBy("resourceId").sortedBy("id"),
                                      [&](const Object& object) { return toReportTemplate(object, *store); });
}

void DataStorage::observeReportTemplates(std::function<void(const QueryCollectionChange<ReportTemplate>&)> onChange,
                                         TokenHandler tokenHandler) const
{
    observeCollection<ReportTemplate>(RlmReportTemplate::className,
                                      Query().sortedBy("name").sortedBy("resourceId").sortedBy("id"), toReportTemplate,
                                      std::move(onChange), std::move(tokenHandler));
}

std::vector<ReportTemplateBinding> DataStorage::getReportTemplateBindingsSync() const
{
    auto store = openStore();
    if (!store)
        return {};
    return convertAll<ReportTemplateBinding>(*store, RlmReportTemplateBinding::className,
                                             Query().sortedBy("name").sortedBy("resourceId").sortedBy("id"),
                                             RlmReportTemplateBinding::toBinding);
}

void DataStorage::observeReportTemplateBinding(std::int64_t resourceId, std::int64_t templateId,
                                               std::function<void(const ItemChange<ReportTemplateBinding>&)> onChange,
                                               TokenHandler tokenHandler) const
{
    observeObject<ReportTemplateBinding>(
        [resourceId, templateId](const Store& store) { return firstBinding(store, resourceId, templateId); }, {},
        toBinding, std::move(onChange), std::move(tokenHandler));
}

void DataStorage::replaceReportTemplateBindings(std::vector<ReportTemplateBinding> bindings, WriteCompletion completion)
{
    write(
        [bindings = std::move(bindings)](Transaction& transaction) {
            std::vector<NewObject> objects;
            std::vector<std::int64_t> kept;
            for (const auto& binding : bindings) {
                objects.push_back(RlmReportTemplateBinding::init(binding));
                kept.push_back(json::int64(objects.back().props["uniqueId"]).value_or(0));
            }
            for (const auto& stored : transaction.objects(RlmReportTemplateBinding::className))
                if (std::find(kept.begin(), kept.end(), json::int64(stored["uniqueId"]).value_or(0)) == kept.end())
                    transaction.remove(stored);
            for (auto& object : objects)
                insert(transaction, std::move(object));
        },
        std::move(completion));
}

bool DataStorage::saveCommandTemplates(const std::vector<CommandTemplateModel>& templates)
{
    return writeSync([&](Transaction& transaction) {
        for (const auto& commandTemplate : templates)
            insert(transaction, RlmCommandTemplate::init(commandTemplate));
    });
}

std::optional<std::vector<CommandTemplateModel>> DataStorage::getCommandTemplatesSync() const
{
    auto store = openStore();
    if (!store)
        return std::nullopt;
    return convertAll<CommandTemplateModel>(*store, RlmCommandTemplate::className, {}, RlmCommandTemplate::toTemplate);
}

bool DataStorage::addUserNotification(const UserNotification& notification)
{
    return addUserNotifications({notification});
}

bool DataStorage::addUserNotifications(const std::vector<UserNotification>& notifications, bool notify)
{
    auto store = openStore();
    return store && store->write(
                        [&](Transaction& transaction) {
                            for (const auto& notification : notifications)
                                insert(transaction, RlmUserNotification::init(notification));
                        },
                        notify);
}

std::optional<std::vector<UserNotification>> DataStorage::getUserNotificationsSync(std::int64_t itemId) const
{
    auto store = openStore();
    if (!store)
        return std::nullopt;
    return convertAll<UserNotification>(
        *store, RlmUserNotification::className, Query().where("itemId", Compare::equal, itemId),
        [](const Object& object) { return RlmUserNotification::toNotification(object.props); });
}

std::vector<std::int64_t> DataStorage::getReportObjectIds(std::int64_t resourceId, std::int64_t templateId) const
{
    auto store = openStore();
    if (!store)
        return {};
    auto binding = firstBinding(*store, resourceId, templateId);
    return binding ? reportObjectIds(*binding, *store) : std::vector<std::int64_t>{};
}

namespace {

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first of all stored values of a kind in name order that `prefer` picks, else the first
// that `fallback` picks, else the first of all.
template <class T>
std::optional<T> firstInNameOrder(std::vector<T> values, std::int64_t (*sortId)(const T&),
                                  const std::function<bool(const T&)>& prefer,
                                  const std::function<bool(const T&)>& fallback)
{
    std::stable_sort(values.begin(), values.end(),
                     [&](const T& a, const T& b) { return storedNameOrder(a.name, sortId(a), b.name, sortId(b)); });
    for (const auto& pick : {prefer, fallback})
        if (pick)
            for (const auto& value : values)
                if (pick(value))
                    return value;
    if (values.empty())
        return std::nullopt;
    return values.front();
}

template <class T>
std::int64_t idOf(const T& value)
{
    return value.id;
}

std::optional<ReportObject> defaultReportObject(const Store& store, ItemTypes type,
                                                const std::vector<std::int64_t>& covered,
                                                const MonitoredItems& monitored)
{
    auto wrap = [](auto value) -> std::optional<ReportObject> {
        if (!value)
            return std::nullopt;
        return ReportObject(std::move(*value));
    };
    switch (type) {
    case ItemTypes::unit:
        return wrap(firstInNameOrder<Unit>(
            allOf<Unit>(store, RlmUnit::className, toUnit), idOf<Unit>,
            [&](const Unit& unit) { return contains(covered, unit.id); },
            [&](const Unit& unit) { return contains(monitored.unitIds, unit.id); }));
    case ItemTypes::unitGroup:
        return wrap(firstInNameOrder<Group>(
            allOf<Group>(store, RlmGroup::className, toGroup), idOf<Group>,
            [&](const Group& group) { return contains(covered, group.id); },
            [&](const Group& group) { return contains(monitored.groupIds, group.id); }));
    case ItemTypes::geofence:
        return wrap(firstInNameOrder<Geofence>(
            allOf<Geofence>(store, RlmGeofence::className, toGeofence), idOf<Geofence>,
            [&](const Geofence& geofence) { return contains(covered, geofence.uniqueId); }, {}));
    case ItemTypes::geofenceGroup:
        return wrap(firstInNameOrder<GeofenceGroup>(
            allOf<GeofenceGroup>(store, RlmGeofenceGroup::className, toGeofenceGroup), idOf<GeofenceGroup>,
            [&](const GeofenceGroup& group) { return contains(covered, group.uniqueId); }, {}));
    default:
        return std::nullopt;
    }
}

// The covered item the user chose before, when it is stored.
std::optional<ReportObject> chosenReportObject(const Store& store, ItemTypes type, std::int64_t itemId)
{
    std::optional<Object> object;
    switch (type) {
    case ItemTypes::unit:
        if ((object = store.object(RlmUnit::className, itemId)))
            return toUnit(*object, store);
        break;
    case ItemTypes::unitGroup:
        if ((object = store.object(RlmGroup::className, itemId)))
            return toGroup(*object, store);
        break;
    case ItemTypes::geofence:
        if ((object = store.first(RlmGeofence::className, byUniqueId(itemId))))
            return toGeofence(*object, store);
        break;
    case ItemTypes::geofenceGroup:
        if ((object = store.first(RlmGeofenceGroup::className, byUniqueId(itemId))))
            return toGeofenceGroup(*object, store);
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<ReportObject> DataStorage::getBoundItem(std::int64_t resourceId, std::int64_t templateId,
                                                      std::int64_t itemId, std::optional<ItemTypes> type,
                                                      const MonitoredItems& monitored) const
{
    auto store = openStore();
    auto binding = store ? firstBinding(*store, resourceId, templateId) : std::nullopt;
    if (!binding)
        return std::nullopt;
    auto bindingType = itemTypes::fromRawValue(json::read(binding->props, "type", json::text).value_or(""));
    if (!bindingType)
        return std::nullopt;
    auto covered = reportObjectIds(*binding, *store);
    if (type && contains(covered, itemId))
        if (auto chosen = chosenReportObject(*store, *bindingType, itemId))
            return chosen;
    return defaultReportObject(*store, *bindingType, covered, monitored);
}

} // namespace fleet
