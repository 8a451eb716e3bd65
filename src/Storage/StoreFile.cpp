#include "Storage/StoreFile.hpp"

#include "Storage/StoreConnection.hpp"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace fleet {

struct StoreObservation {
    std::string className;
    Query query;
    std::int64_t oid = 0; // an object observation when not 0
    std::function<void(const CollectionChange&)> onCollection;
    std::function<void(const ObjectChange&)> onObject;
    std::atomic<bool> cancelled{false};
    // The rest is touched on the result queue only.
    bool initialised = false;
    std::vector<std::pair<std::int64_t, std::size_t>> snapshot;
    Json props;
    std::size_t hash = 0;
};

namespace {

std::optional<std::pair<std::uint64_t, std::uint64_t>> identityOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(status.st_dev, status.st_ino);
}

// The store holds positions and phone numbers: only its owner may read it. SQLite gives its
// journal files the mode of the main file.
void createPrivateFile(const std::filesystem::path& path)
{
    int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw StoreError("cannot create " + path.string() + ": " + std::strerror(errno));
    ::fchmod(descriptor, 0600);
    ::close(descriptor);
}

void removeWithJournals(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path.string() + "-wal", ignored);
    std::filesystem::remove(path.string() + "-shm", ignored);
}

struct Database {
    sqlite3* db = nullptr;
    explicit Database(const std::filesystem::path& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close_v2(db);
            throw StoreError("cannot open " + path.string() + ": " + message);
        }
        sqlite3_busy_timeout(db, 10000);
    }
    ~Database() { sqlite3_close_v2(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(const std::string& sql) { executeSql(db, sql); }
    std::int64_t integer(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db));
        int rc = sqlite3_step(statement);
        std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw StoreError(message);
        return value;
    }
};

bool isValidName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }) && name[0] != '_';
}

std::vector<std::string> changedProperties(const Json& before, const Json& after, const ObjectClass& cls)
{
    std::vector<std::string> names;
    auto differs = [&](const std::string& name) {
        const Json* a = json::member(before, name);
        const Json* b = json::member(after, name);
        return (a == nullptr) != (b == nullptr) || (a && *a != *b);
    };
    for (const auto& name : cls.properties)
        if (differs(name))
            names.push_back(name);
    auto declared = [&](const std::string& name) {
        return std::find(cls.properties.begin(), cls.properties.end(), name) != cls.properties.end();
    };
    std::set<std::string> others;
    for (const auto& [name, value] : before.items())
        if (!declared(name) && differs(name))
            others.insert(name);
    for (const auto& [name, value] : after.items())
        if (!declared(name) && differs(name))
            others.insert(name);
    names.insert(names.end(), others.begin(), others.end());
    return names;
}

} // namespace

StoreFile::StoreFile(StoreConfiguration configuration) : configuration_(std::move(configuration))
{
    for (const auto& cls : configuration_.schema) {
        if (!isValidName(cls.name))
            throw StoreError("invalid object class name " + cls.name);
        classes_[cls.name] = &cls;
    }
}

std::shared_ptr<StoreFile> StoreFile::prepared(const StoreConfiguration& configuration)
{
    static std::mutex registryMutex;
    // Never destroyed: observations and open stores may outlive any owner.
    static auto* registry = new std::map<std::string, std::shared_ptr<StoreFile>>();
    std::shared_ptr<StoreFile> file;
    {
        std::lock_guard lock(registryMutex);
        auto& slot = (*registry)[configuration.file.lexically_normal().string()];
        if (!slot)
            slot = std::make_shared<StoreFile>(configuration);
        file = slot;
    }
    static std::mutex prepareMutex;
    std::lock_guard lock(prepareMutex);
    if (!file->identity_ || identityOf(file->configuration_.file) != file->identity_)
        file->prepare();
    return file;
}

void StoreFile::prepare()
{
    const auto& path = configuration_.file;
    if (!std::filesystem::exists(path))
        createPrivateFile(path);
    auto database = std::make_unique<Database>(path);
    std::int64_t version = 0;
    std::int64_t tables = 0;
    try {
        version = database->integer("PRAGMA user_version");
        tables = database->integer("SELECT count(*) FROM sqlite_master");
    } catch (const StoreError& damage) {
        // Kept aside rather than deleted, so that nothing of it is lost.
        database.reset();
        std::error_code ignored;
        auto aside = path.string() + ".damaged";
        spdlog::error("store file {} is damaged ({}); moved to {} and created anew", path.string(), damage.what(), aside);
        std::filesystem::remove(aside, ignored);
        std::filesystem::rename(path, aside, ignored);
        removeWithJournals(path);
        createPrivateFile(path);
        database = std::make_unique<Database>(path);
    }
    const bool otherVersion = version != configuration_.schemaVersion && (version != 0 || tables != 0);
    const bool migrating = otherVersion && configuration_.keepsOlderVersions;
    if (migrating && version > configuration_.schemaVersion)
        throw StoreError("store file " + path.string() + " has schema version " + std::to_string(version) +
                         ", newer than " + std::to_string(configuration_.schemaVersion) + "; it is left as it is");
    if (migrating) {
        spdlog::info("store file {} has schema version {}; migrating it to version {}", path.string(), version,
                     configuration_.schemaVersion);
    } else if (otherVersion) {
        spdlog::info("store file {} has schema version {}; created anew for version {}", path.string(), version,
                     configuration_.schemaVersion);
        database.reset();
        removeWithJournals(path);
        createPrivateFile(path);
        database = std::make_unique<Database>(path);
    }
    database->execute("PRAGMA journal_mode = WAL");
    // Object ids are never reused, so an observation never takes a new object for the one it
    // watched. Identifiers come from the program's schema (checked in the constructor), never from data.
    std::string schema = "BEGIN;";
    for (const auto& cls : configuration_.schema)
        schema += "CREATE TABLE IF NOT EXISTS \"" + cls.name + "\" (oid INTEGER PRIMARY KEY AUTOINCREMENT, pk UNIQUE, body TEXT NOT NULL);";
    schema += "CREATE TABLE IF NOT EXISTS _links (ownerClass TEXT NOT NULL, ownerOid INTEGER NOT NULL,"
              " property TEXT NOT NULL, childClass TEXT NOT NULL, childOid INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS _links_owner ON _links (ownerClass, ownerOid);"
              "CREATE INDEX IF NOT EXISTS _links_child ON _links (childClass, childOid);";
    try {
        database->execute(schema);
        if (migrating && configuration_.migration)
            migrate(database->db, version);
        database->execute("PRAGMA user_version = " + std::to_string(configuration_.schemaVersion) + ";COMMIT;");
    } catch (const std::exception&) {
        // A failed migration leaves the file as it was; the next opening tries again.
        try {
            database->execute("ROLLBACK");
        } catch (const StoreError&) {
            // Nothing was begun, or the failure already rolled back.
        }
        throw;
    }
    if (configuration_.shouldCompactOnLaunch) {
        database->execute("PRAGMA wal_checkpoint(TRUNCATE)");
        std::int64_t pageSize = database->integer("PRAGMA page_size");
        std::int64_t pages = database->integer("PRAGMA page_count");
        std::int64_t freePages = database->integer("PRAGMA freelist_count");
        std::int64_t total = pages * pageSize, used = (pages - freePages) * pageSize;
        if (configuration_.shouldCompactOnLaunch(total, used)) {
            spdlog::info("compacting store file {} ({} of {} bytes used)", path.string(), used, total);
            database->execute("VACUUM");
            database->execute("PRAGMA wal_checkpoint(TRUNCATE)");
        }
    }
    identity_ = identityOf(path);
}

void StoreFile::migrate(sqlite3* db, std::int64_t oldVersion)
{
    // The migration writes through the preparing connection, inside its open transaction; the
    // connection is only borrowed, and this file outlives it.
    Store::Connection connection;
    connection.db = db;
    connection.file = std::shared_ptr<StoreFile>(std::shared_ptr<StoreFile>(), this);
    struct Release {
        Store::Connection& connection;
        ~Release()
        {
            for (auto& [sql, statement] : connection.statements)
                sqlite3_finalize(statement);
            connection.statements.clear();
            connection.db = nullptr;
        }
    } release{connection};
    sqlite3_create_collation_v2(db, "name_order", SQLITE_UTF8, nullptr, naturalCollation, nullptr);
    Transaction transaction(connection);
    configuration_.migration(transaction, oldVersion);
}

const ObjectClass* StoreFile::objectClass(std::string_view name) const
{
    auto found = classes_.find(name);
    return found == classes_.end() ? nullptr : found->second;
}

DispatchQueue& StoreFile::resultQueue() const
{
    if (!configuration_.resultQueue)
        throw StoreError("the store configuration names no result queue");
    return *configuration_.resultQueue;
}

ObservationToken StoreFile::add(std::shared_ptr<StoreObservation> observation)
{
    {
        std::lock_guard lock(mutex_);
        observations_.push_back(observation);
    }
    return ObservationToken([this, weak = std::weak_ptr<StoreObservation>(observation)] {
        auto observation = weak.lock();
        if (!observation)
            return;
        observation->cancelled = true;
        std::lock_guard lock(mutex_);
        std::erase(observations_, observation);
    });
}

ObservationToken StoreFile::observe(std::string className, Query query, std::function<void(const CollectionChange&)> handler)
{
    if (!objectClass(className))
        throw StoreError("no object class " + className);
    auto observation = std::make_shared<StoreObservation>();
    observation->className = std::move(className);
    observation->query = std::move(query);
    observation->onCollection = std::move(handler);
    auto token = add(observation);
    resultQueue().async([this, observation] { deliverInitial(observation); });
    return token;
}

ObservationToken StoreFile::observe(const Object& object, std::function<void(const ObjectChange&)> handler)
{
    if (!objectClass(object.className) || object.oid == 0)
        throw StoreError("only a stored object can be observed");
    auto observation = std::make_shared<StoreObservation>();
    observation->className = object.className;
    observation->oid = object.oid;
    observation->onObject = std::move(handler);
    observation->props = object.props;
    observation->hash = std::hash<std::string>()(object.props.dump());
    observation->initialised = true;
    return add(observation);
}

void StoreFile::deliverInitial(const std::shared_ptr<StoreObservation>& observation)
{
    if (observation->cancelled)
        return;
    CollectionChange change;
    std::string error;
    auto store = Store::open(configuration_, &error);
    try {
        if (!store)
            throw StoreError(error);
        change.objects = store->connection_->select(observation->className, observation->query, false, &observation->snapshot);
        observation->initialised = true;
    } catch (const std::exception& failure) {
        spdlog::error("store observation failed: {}", failure.what());
        change.kind = CollectionChange::Kind::error;
        change.error = failure.what();
    }
    if (!observation->cancelled)
        observation->onCollection(change);
}

void StoreFile::didCommit(const std::set<std::string>& changedClasses)
{
    std::lock_guard lock(mutex_);
    if (observations_.empty())
        return;
    pending_.insert(changedClasses.begin(), changedClasses.end());
    if (std::exchange(scheduled_, true))
        return;
    resultQueue().async([this] { deliverChanges(); });
}

void StoreFile::deliverChanges()
{
    std::set<std::string> changed;
    std::vector<std::shared_ptr<StoreObservation>> observations;
    {
        std::lock_guard lock(mutex_);
        changed.swap(pending_);
        scheduled_ = false;
        for (const auto& observation : observations_)
            if (observation->initialised && !observation->cancelled && changed.count(observation->className))
                observations.push_back(observation);
    }
    if (observations.empty())
        return;

    struct Delivery {
        std::shared_ptr<StoreObservation> observation;
        std::optional<CollectionChange> collection;
        std::optional<ObjectChange> object;
    };
    std::vector<Delivery> deliveries;
    std::string error;
    auto store = Store::open(configuration_, &error);
    Store::Connection* connection = store ? store->connection_.get() : nullptr;
    bool reading = false;
    try {
        if (!store)
            throw StoreError(error);
        // One read transaction, so that every observation sees the same state.
        connection->execute("BEGIN");
        reading = true;
    } catch (const std::exception& failure) {
        spdlog::error("store observation failed: {}", failure.what());
        for (const auto& observation : observations) {
            if (observation->oid)
                deliveries.push_back({observation, std::nullopt, ObjectChange{ObjectChange::Kind::error, {}, {}, failure.what()}});
            else
                deliveries.push_back({observation, CollectionChange{CollectionChange::Kind::error, {}, {}, {}, {}, failure.what()}, std::nullopt});
        }
    }
    for (size_t i = 0; reading && i < observations.size(); ++i) {
        const auto& observation = observations[i];
        try {
            if (observation->oid == 0) {
                std::vector<std::pair<std::int64_t, std::size_t>> current;
                auto objects = connection->select(observation->className, observation->query, false, &current);
                auto diff = diffCollections(observation->snapshot, current);
                observation->snapshot = std::move(current);
                if (!diff.empty())
                    deliveries.push_back({observation,
                                          CollectionChange{CollectionChange::Kind::update, std::move(objects), std::move(diff.deletions),
                                                           std::move(diff.insertions), std::move(diff.modifications), {}},
                                          std::nullopt});
                continue;
            }
            auto body = connection->body(observation->className, observation->oid);
            if (!body) {
                deliveries.push_back({observation, std::nullopt, ObjectChange{ObjectChange::Kind::deleted, {}, {}, {}}});
                continue;
            }
            std::size_t hash = std::hash<std::string_view>()(*body);
            if (hash == observation->hash)
                continue;
            Json props = parseStoredBody(*body);
            auto names = changedProperties(observation->props, props, *objectClass(observation->className));
            observation->props = props;
            observation->hash = hash;
            deliveries.push_back({observation, std::nullopt,
                                  ObjectChange{ObjectChange::Kind::change, Object{observation->className, observation->oid, std::move(props)},
                                               std::move(names), {}}});
        } catch (const std::exception& failure) {
            spdlog::error("store observation failed: {}", failure.what());
            if (observation->oid)
                deliveries.push_back({observation, std::nullopt, ObjectChange{ObjectChange::Kind::error, {}, {}, failure.what()}});
            else
                deliveries.push_back({observation, CollectionChange{CollectionChange::Kind::error, {}, {}, {}, {}, failure.what()}, std::nullopt});
        }
    }
    if (reading) {
        try {
            connection->execute("COMMIT");
        } catch (const std::exception&) {
            // A read transaction has nothing to keep.
        }
    }
    store.reset();
    for (auto& delivery : deliveries) {
        const auto& observation = delivery.observation;
        if (observation->cancelled)
            continue;
        if (delivery.collection) {
            observation->onCollection(*delivery.collection);
            continue;
        }
        bool deleted = delivery.object->kind == ObjectChange::Kind::deleted;
        observation->onObject(*delivery.object);
        if (deleted) {
            // Nothing follows the deletion of the observed object.
            observation->cancelled = true;
            std::lock_guard lock(mutex_);
            std::erase(observations_, observation);
        }
    }
}

CollectionDiff diffCollections(const std::vector<std::pair<std::int64_t, std::size_t>>& previous,
                               const std::vector<std::pair<std::int64_t, std::size_t>>& current)
{
    std::unordered_map<std::int64_t, int> previousIndex;
    previousIndex.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i)
        previousIndex.emplace(previous[i].first, static_cast<int>(i));

    // The objects in both results that keep their relative order are the longest increasing
    // run of previous positions; every other object counts as deleted and inserted (moved).
    std::vector<int> newOf;       // positions in `current` of objects also in `previous`
    std::vector<int> oldOf;       // their positions in `previous`
    for (size_t j = 0; j < current.size(); ++j) {
        auto found = previousIndex.find(current[j].first);
        if (found != previousIndex.end()) {
            newOf.push_back(static_cast<int>(j));
            oldOf.push_back(found->second);
        }
    }
    std::vector<int> tails, tailIndex, predecessor(oldOf.size(), -1);
    for (size_t k = 0; k < oldOf.size(); ++k) {
        auto position = std::lower_bound(tails.begin(), tails.end(), oldOf[k]) - tails.begin();
        if (position > 0)
            predecessor[k] = tailIndex[static_cast<size_t>(position) - 1];
        if (static_cast<size_t>(position) == tails.size()) {
            tails.push_back(oldOf[k]);
            tailIndex.push_back(static_cast<int>(k));
        } else {
            tails[static_cast<size_t>(position)] = oldOf[k];
            tailIndex[static_cast<size_t>(position)] = static_cast<int>(k);
        }
    }
    std::vector<bool> keptOld(previous.size(), false), keptNew(current.size(), false);
    for (int k = tailIndex.empty() ? -1 : tailIndex.back(); k >= 0; k = predecessor[static_cast<size_t>(k)]) {
        keptOld[static_cast<size_t>(oldOf[static_cast<size_t>(k)])] = true;
        keptNew[static_cast<size_t>(newOf[static_cast<size_t>(k)])] = true;
    }
    CollectionDiff diff;
    for (size_t i = 0; i < previous.size(); ++i)
        if (!keptOld[i])
            diff.deletions.push_back(static_cast<int>(i));
    for (size_t j = 0; j < current.size(); ++j) {
        if (!keptNew[j])
            diff.insertions.push_back(static_cast<int>(j));
        else if (previous[static_cast<size_t>(previousIndex[current[j].first])].second != current[j].second)
            diff.modifications.push_back(static_cast<int>(j));
    }
    return diff;
}

} // namespace fleet
