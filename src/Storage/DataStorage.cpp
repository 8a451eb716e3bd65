#include "Storage/DataStorage.hpp"

#include "Network/ItemUpdate.hpp"

#include "Platform/AppPaths.hpp"
#include "Session/Session.hpp"
#include "Storage/RlmSettings.hpp"
#include "Storage/RlmTrip.hpp"
#include "Storage/StoreSchema.hpp"

namespace fleet {

std::shared_ptr<DataStorage> DataStorage::shared()
{
    static const std::shared_ptr<DataStorage> instance = [] {
        auto paths = AppPaths::fromProcessEnvironment(AppPaths::appName);
        paths.create();
        return create(paths.data);
    }();
    return instance;
}

std::shared_ptr<DataStorage> DataStorage::create(const std::filesystem::path& folder)
{
    auto storage = std::make_shared<DataStorage>(makeConfiguration(folder));
    // The store only ever holds the current session's items.
    if (auto store = storage->openStore())
        store->write([](Transaction& transaction) { transaction.removeAll(); });
    return storage;
}

DataStorage::DataStorage(StoreConfiguration configuration)
    : ioQueue_(std::make_shared<SerialQueue>(ioQueueLabel)), configuration_(std::move(configuration))
{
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

std::unique_ptr<Store> openStoreOrLog(const StoreConfiguration& configuration)
{
    std::string error;
    auto store = Store::open(configuration, &error);
    if (!store)
        spdlog::error("realm not found with error {}", error);
    return store;
}

std::unique_ptr<Store> DataStorage::openStore() const
{
    return openStoreOrLog(configuration_);
}

void DataStorage::performOnIOQueue(std::function<void(std::shared_ptr<const DataStorage>)> task) const
{
    ioQueue_->async([queue = ioQueue_, weak = weak_from_this(), task = std::move(task)] { task(weak.lock()); });
}

void DataStorage::write(std::function<void(Transaction&)> body, WriteCompletion completion) const
{
    performOnIOQueue([body = std::move(body), completion = std::move(completion)](std::shared_ptr<const DataStorage> self) {
        bool committed = self && self->writeSync(body);
        if (completion)
            completion(committed);
    });
}

bool DataStorage::writeSync(const std::function<void(Transaction&)>& body) const
{
    auto store = openStore();
    return store && store->write(body);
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
    return provider ? provider() : Session::shared().classCodeMap();
}

const StoredItemKind* DataStorage::kindOf(std::int64_t typeCode, const ClassCodes& codes) const
{
    auto code = codes.find(typeCode);
    if (code == codes.end())
        return nullptr;
    std::lock_guard lock(kindsMutex_);
    auto found = kinds_.find(code->second);
    if (found == kinds_.end())
        found = kinds_.find(ItemTypes::unit);
    // The kinds are set once at start-up and then only read.
    return found == kinds_.end() ? nullptr : &found->second;
}

const StoredItemKind* DataStorage::resolve(std::int64_t id, const ClassCodes& codes, Transaction& transaction) const
{
    auto row = transaction.object("TypeMap", id);
    const StoredItemKind* kind = row ? kindOf(json::int64((*row)["typeCode"]).value_or(0), codes) : nullptr;
    if (!kind || !kind->update || !transaction.contains(kind->className, id))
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
// item build on each other.
void applyEntry(const StoredItemKind& kind, std::int64_t id, const Json& data, Transaction& transaction)
{
    if (auto object = transaction.object(kind.className, id))
        kind.update(*object, data, transaction);
}

struct UpdateEntry {
    const StoredItemKind* kind;
    std::int64_t id;
    Json data;
};

} // namespace

void DataStorage::applyItemUpdates(std::vector<ItemUpdate> items, WriteCompletion completion)
{
    write(
        [this, items = std::move(items)](Transaction& transaction) {
            const auto codes = classCodes();
            std::vector<UpdateEntry> updates;
            std::vector<std::pair<const StoredItemKind*, std::int64_t>> deletions;
            std::vector<std::pair<std::string, Json>> insertions;
            for (const auto& item : items) {
                if (auto row = transaction.object("TypeMap", item.id)) {
                    if (kindOf(json::int64((*row)["typeCode"]).value_or(0), codes)) {
                        // A known item: updated or deleted, never inserted again.
                        if (auto kind = resolve(item.id, codes, transaction)) {
                            if (item.info)
                                updates.push_back({kind, item.id, *item.info});
                            else
                                deletions.emplace_back(kind, item.id);
                        }
                        continue;
                    }
                }
                if (!item.info)
                    continue;
                auto typeCode = json::read(*item.info, "cls", json::int64);
                const StoredItemKind* kind = typeCode ? kindOf(*typeCode, codes) : nullptr;
                auto props = kind && kind->makeStoredObject ? kind->makeStoredObject(item.id, *item.info) : std::nullopt;
                if (!props)
                    continue;
                insertions.emplace_back(kind->className, std::move(*props));
                insertions.emplace_back("TypeMap", Json{{"id", item.id}, {"typeCode", *typeCode}});
            }
            for (const auto& entry : updates)
                applyEntry(*entry.kind, entry.id, entry.data, transaction);
            for (auto& [className, props] : insertions)
                transaction.add(className, std::move(props));
            for (const auto& [kind, id] : deletions)
                removeItem(*kind, id, transaction);
        },
        std::move(completion));
}

void DataStorage::applyEventUpdates(std::vector<EventUpdate> events, WriteCompletion completion)
{
    write(
        [this, events = std::move(events)](Transaction& transaction) {
            const auto codes = classCodes();
            std::vector<UpdateEntry> updates;
            std::vector<std::int64_t> deletions;
            for (const auto& event : events) {
                auto kind = resolve(event.id, codes, transaction);
                if (!kind)
                    continue;
                if (event.type == EventUpdateType::delete_) {
                    removeItem(*kind, event.id, transaction);
                    deletions.push_back(event.id);
                    continue;
                }
                if (!event.data)
                    continue;
                auto held = std::find_if(updates.rbegin(), updates.rend(), [&](const UpdateEntry& entry) { return entry.id == event.id; });
                if (held == updates.rend() || event.data->contains("mappsu")) {
                    updates.push_back({kind, event.id, *event.data});
                    continue;
                }
                for (const auto& [key, value] : event.data->items())
                    held->data[key] = value;
            }
            // Deletions are written first; an update of a deleted item is dropped.
            for (const auto& entry : updates)
                if (std::find(deletions.begin(), deletions.end(), entry.id) == deletions.end())
                    applyEntry(*entry.kind, entry.id, entry.data, transaction);
        },
        std::move(completion));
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
        auto found = std::find_if(props.begin(), props.end(),
                                  [&wanted = name](const Json& prop) { return prop.is_object() && prop.value("name", "") == wanted; });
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

void DataStorage::setLastAddresses(std::vector<std::int64_t> unitIds, std::vector<std::string> addresses, WriteCompletion completion)
{
    write(
        [unitIds = std::move(unitIds), addresses = std::move(addresses)](Transaction& transaction) {
            for (auto& unit : transaction.objects("RlmUnit", Query().whereIn("id", unitIds))) {
                auto position = std::find(unitIds.begin(), unitIds.end(), unit["id"].get<std::int64_t>()) - unitIds.begin();
                if (static_cast<size_t>(position) >= addresses.size())
                    continue;
                unit.props["lastAddress"] = addresses[static_cast<size_t>(position)];
                transaction.update(unit);
            }
        },
        std::move(completion));
}

void DataStorage::updateTripsAndIgnition(std::vector<Trip> trips, std::vector<Ignition> ignitions, WriteCompletion completion)
{
    write(
        [trips = std::move(trips), ignitions = std::move(ignitions)](Transaction& transaction) {
            for (const auto& trip : trips) {
                if (auto unit = transaction.object("RlmUnit", trip.unitId)) {
                    unit->props["trip"] = RlmTrip::init(trip);
                    transaction.update(*unit);
                }
            }
            for (const auto& ignition : ignitions) {
                if (auto unit = transaction.object("RlmUnit", ignition.unitId)) {
                    if (ignition.state)
                        unit->props["ignitionState"] = static_cast<int>(*ignition.state);
                    else
                        unit->props.erase("ignitionState");
                    transaction.update(*unit);
                }
            }
        },
        std::move(completion));
}

void DataStorage::setLastGeofences(std::int64_t unitId, std::vector<Json> geofences, WriteCompletion completion)
{
    write(
        [unitId, geofences = std::move(geofences)](Transaction& transaction) {
            auto unit = transaction.object("RlmUnit", unitId);
            if (!unit)
                return;
            for (const auto& old : transaction.linked(*unit, "lastGeofences"))
                transaction.remove(old);
            unit = transaction.object("RlmUnit", unitId);
            Json ids = Json::array();
            for (Json geofence : geofences) {
                // Copies kept for units never show among a resource's geofences.
                geofence["isRefersToResource"] = false;
                ids.push_back(transaction.add("RlmGeofence", std::move(geofence)).oid);
            }
            unit->props["lastGeofences"] = std::move(ids);
            transaction.update(*unit);
        },
        std::move(completion));
}

namespace {

bool setUnitProperty(const DataStorage& storage, std::int64_t unitId, const char* property, Json value)
{
    return storage.writeSync([&](Transaction& transaction) {
        if (auto unit = transaction.object("RlmUnit", unitId)) {
            unit->props[property] = std::move(value);
            transaction.update(*unit);
        }
    });
}

} // namespace

bool DataStorage::setDrivers(std::int64_t unitId, std::vector<Json> drivers)
{
    return setUnitProperty(*this, unitId, "drivers", Json(std::move(drivers)));
}

bool DataStorage::setTrailers(std::int64_t unitId, std::vector<Json> trailers)
{
    return setUnitProperty(*this, unitId, "trailers", Json(std::move(trailers)));
}

bool DataStorage::renameUnit(std::int64_t unitId, const std::string& name)
{
    return setUnitProperty(*this, unitId, "name", name);
}

bool DataStorage::saveSettings(const Settings& settings)
{
    return writeSync([&](Transaction& transaction) { transaction.add(RlmSettings::className, RlmSettings::init(settings)); });
}

std::optional<Settings> DataStorage::getSettingsSync(std::int64_t id) const
{
    auto store = openStore();
    auto stored = store ? store->object(RlmSettings::className, id) : std::nullopt;
    if (!stored)
        return std::nullopt;
    return RlmSettings::toSettings(stored->props);
}

void DataStorage::observeSettingsObject(std::int64_t id, std::vector<ChangeKey<Settings>> keys,
                                        std::function<void(const ItemChange<Settings>&)> onChange, TokenHandler tokenHandler) const
{
    observeObject<Settings>([id](const Store& store) { return store.object(RlmSettings::className, id); }, std::move(keys),
                            [](const Object& object, const Store&) { return RlmSettings::toSettings(object.props); },
                            std::move(onChange), std::move(tokenHandler));
}

void DataStorage::deleteGeofence(std::int64_t resourceId, std::int64_t zoneId, WriteCompletion completion)
{
    write(
        [resourceId, zoneId](Transaction& transaction) {
            for (const auto& geofence : transaction.objects(
                     "RlmGeofence", Query().where("resourceId", Compare::equal, resourceId).where("zoneId", Compare::equal, zoneId)))
                transaction.remove(geofence);
        },
        std::move(completion));
}

void DataStorage::deleteGeofenceGroups(std::vector<std::pair<std::int64_t, std::int64_t>> resourceAndGroupIds,
                                       WriteCompletion completion)
{
    write(
        [pairs = std::move(resourceAndGroupIds)](Transaction& transaction) {
            for (const auto& [resourceId, groupId] : pairs)
                for (const auto& group : transaction.objects("RlmGeofenceGroup", Query()
                                                                                     .where("resourceId", Compare::equal, resourceId)
                                                                                     .where("groupId", Compare::equal, groupId)))
                    transaction.remove(group);
        },
        std::move(completion));
}

namespace {

std::optional<Object> firstBinding(const Store& store, std::int64_t resourceId, std::int64_t templateId)
{
    return store.first("RlmReportTemplateBinding",
                       Query().where("resourceId", Compare::equal, resourceId).where("id", Compare::equal, templateId));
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

std::vector<std::int64_t> DataStorage::getReportObjectIds(std::int64_t resourceId, std::int64_t templateId) const
{
    auto store = openStore();
    if (!store)
        return {};
    auto binding = firstBinding(*store, resourceId, templateId);
    return binding ? reportObjectIds(*binding, *store) : std::vector<std::int64_t>{};
}

} // namespace fleet
