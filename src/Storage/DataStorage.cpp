#include "Storage/DataStorage.hpp"

#include "Platform/AppPaths.hpp"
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

std::unique_ptr<Store> DataStorage::openStore() const
{
    std::string error;
    auto store = Store::open(configuration_, &error);
    if (!store)
        spdlog::error("realm not found with error {}", error);
    return store;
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

bool DataStorage::renameUnit(std::int64_t unitId, const std::string& name)
{
    return writeSync([&](Transaction& transaction) {
        if (auto unit = transaction.object("RlmUnit", unitId)) {
            unit->props["name"] = name;
            transaction.update(*unit);
        }
    });
}

namespace {

std::optional<Object> firstBinding(const Store& store, std::int64_t resourceId, std::int64_t templateId)
{
    return store.first("RlmReportTemplateBinding",
                       Query().where("resourceId", Compare::equal, resourceId).where("id", Compare::equal, templateId));
}

std::vector<std::int64_t> reportObjectIds(const Object& binding, const Store& store)
{
    const Json& type = binding["type"];
    auto bound = binding.ids("bindedIds");
    auto groups = binding.ids("bindGr");
    if (type == "avl_unit") {
        std::vector<std::int64_t> ids = bound;
        for (const auto& group : store.objects("RlmGroup", Query().whereIn("id", groups)))
            for (std::int64_t unitId : group.ids("unitIds"))
                if (std::find(ids.begin(), ids.end(), unitId) == ids.end())
                    ids.push_back(unitId);
        return ids;
    }
    // The ids of bound unit groups come in the binding's first list, as for geofences.
    if (type == "avl_unit_group" || type == "avl_geozone")
        return bound;
    if (type == "avl_geozones_group")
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
