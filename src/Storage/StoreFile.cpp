#include "Storage/StoreFile.hpp"

#include "Storage/StoreConnection.hpp"

#include "Platform/FreedMemory.hpp"
#include "Platform/PrivateFile.hpp"
#include "Platform/SerialQueue.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace fleet {

// For each term of a query, the integers of an `in` term whose every candidate is one, sorted:
// a row with an integer value is then matched by halving, whatever the length of the list
// (the live fleet's observation lists every monitored unit). None for any other term.
struct InLists {
    std::vector<std::optional<std::vector<std::int64_t>>> terms;

    explicit InLists(const Query& query)
    {
        terms.reserve(query.terms.size());
        for (const auto& term : query.terms) {
            std::optional<std::vector<std::int64_t>> integers;
            if (term.compare == Compare::in && term.value.is_array()) {
                integers.emplace();
                integers->reserve(term.value.size());
                for (const Json& candidate : term.value) {
                    auto integer = candidate.is_number_integer() ? json::int64(candidate) : std::nullopt;
                    if (!integer) {
                        integers.reset();
                        break;
                    }
                    integers->push_back(*integer);
                }
                if (integers)
                    std::sort(integers->begin(), integers->end());
            }
            terms.push_back(std::move(integers));
        }
    }
};

struct StoreObservation {
    std::string className;
    Query query;
    std::int64_t oid = 0; // an object observation when not 0
    bool changedOnly = false;
    std::function<void(const CollectionChange&)> onCollection;
    std::function<void(const ObjectRead&)> onRead;
    // Hand `onRead` the values a commit wrote to columns in place of the row read again.
    bool takesWritten = false;
    std::function<void(const ObjectChange&)> onObject;
    std::atomic<bool> cancelled{false};
    // Held while the handler runs and while the observation is cancelled, so that once the
    // token's reset has returned the handler never runs again, whichever thread reset it. A
    // handler may reset its own token.
    std::recursive_mutex handling;
    // The rest is touched on the result queue only.
    bool initialised = false;
    std::vector<std::pair<std::int64_t, std::size_t>> snapshot;
    // For changed-only delivery: the sort keys of the result's objects, in result order.
    std::vector<std::vector<Json>> sortKeys;
    // The query's `in` lists for matching rows in code, made when first needed.
    std::unique_ptr<InLists> inLists;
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
    if (!makePrivateFile(path))
        throw StoreError("cannot create " + path.string() + ": " + std::strerror(errno));
}

void removeWithJournals(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path.string() + "-wal", ignored);
    std::filesystem::remove(path.string() + "-shm", ignored);
}

// A failure of SQLite with its primary result code, so that damage can be told from a lock
// held elsewhere or a failing disk.
struct DatabaseFailure : StoreError {
    DatabaseFailure(const std::string& message, int code) : StoreError(message), code(code) {}
    int code;
    bool isDamage() const { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }
};

// Sets a damaged file aside under a name no earlier damaged file holds, with its journals,
// which may hold committed rows; nothing is deleted. Throws when it cannot be moved.
void setAside(const std::filesystem::path& path, const std::string& reason)
{
    std::string aside = path.string() + ".damaged";
    for (int n = 2; std::filesystem::exists(aside) || std::filesystem::exists(aside + "-wal"); ++n)
        aside = path.string() + ".damaged-" + std::to_string(n);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error)
        throw StoreError("store file " + path.string() + " is damaged (" + reason +
                         ") and cannot be set aside: " + error.message());
    for (const char* journal : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path.string() + journal, ignored))
            std::filesystem::rename(path.string() + journal, aside + journal, ignored);
    }
    spdlog::error("store file {} is damaged ({}); moved to {} and created anew", path.string(), reason, aside);
}

struct Database {
    sqlite3* db = nullptr;
    Database(const std::filesystem::path& path, int busyTimeout)
    {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close_v2(db);
            throw StoreError("cannot open " + path.string() + ": " + message);
        }
        sqlite3_busy_timeout(db, busyTimeout);
    }
    ~Database() { sqlite3_close_v2(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(const std::string& sql) { executeSql(db, sql); }
    std::int64_t integer(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr); rc != SQLITE_OK)
            throw DatabaseFailure(sqlite3_errmsg(db), rc & 0xff);
        int rc = sqlite3_step(statement);
        std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DatabaseFailure(message, rc & 0xff);
        return value;
    }
};

// A table of a file written before a property got its column gets it now; the documents
// still hold the property, which a read takes until the column is written.
void addMissingColumns(Database& database, const std::vector<ObjectClass>& schema)
{
    for (const auto& cls : schema) {
        for (const auto& column : cls.columns) {
            const std::string sql =
                "SELECT count(*) FROM pragma_table_info('" + cls.name + "') WHERE name = 'c_" + column + "'";
            if (database.integer(sql) == 0)
                database.execute("ALTER TABLE \"" + cls.name + "\" ADD COLUMN " + sqlColumn(column) + " TEXT");
        }
    }
}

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

StoreFile::StoreFile(StoreConfiguration configuration) : configuration_(std::move(configuration)), process_(::getpid())
{
    for (const auto& cls : configuration_.schema) {
        if (!isValidName(cls.name))
            throw StoreError("invalid object class name " + cls.name);
        for (const auto& column : cls.columns)
            if (!isValidName(column))
                throw StoreError("invalid property name " + column + " of " + cls.name);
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

void StoreFile::closeCheckpointConnection()
{
    std::lock_guard lock(checkpointMutex_);
    // A forked child lets go of its parent's connection unclosed: closing it could let go of
    // the parent's locks on the file.
    if (auto* db = std::exchange(checkpointDb_, nullptr); db && ::getpid() == process_)
        sqlite3_close_v2(db);
}

void StoreFile::prepare()
{
    // Nothing of this process holds the file open while it may be moved aside or replaced.
    deliveryConnections_.closeIdle();
    closeCheckpointConnection();
    const auto& path = configuration_.file;
    if (!std::filesystem::exists(path))
        createPrivateFile(path);
    auto database = std::make_unique<Database>(path, configuration_.busyTimeoutMilliseconds);
    std::int64_t version = 0;
    std::int64_t tables = 0;
    try {
        version = database->integer("PRAGMA user_version");
        tables = database->integer("SELECT count(*) FROM sqlite_master");
    } catch (const DatabaseFailure& failure) {
        // Only a file that is not a database counts as damage: a lock held by another
        // connection or an input/output error fails this opening and leaves the file as it is.
        if (!failure.isDamage())
            throw StoreError("cannot read store file " + path.string() + ": " + failure.what());
        database.reset();
        setAside(path, failure.what());
        createPrivateFile(path);
        database = std::make_unique<Database>(path, configuration_.busyTimeoutMilliseconds);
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
        database = std::make_unique<Database>(path, configuration_.busyTimeoutMilliseconds);
    }
    // Takes effect only on a file that has no page yet; one made before keeps its page size.
    database->execute("PRAGMA page_size = " + std::to_string(pageBytes));
    database->execute("PRAGMA journal_mode = WAL");
    // Object ids are never reused, so an observation never takes a new object for the one it
    // watched. Identifiers come from the program's schema (checked in the constructor), never from data.
    std::string schema = "BEGIN;";
    for (const auto& cls : configuration_.schema) {
        std::string columns;
        for (const auto& column : cls.columns)
            columns += ", " + sqlColumn(column) + " TEXT";
        schema += "CREATE TABLE IF NOT EXISTS \"" + cls.name +
                  "\" (oid INTEGER PRIMARY KEY AUTOINCREMENT, pk UNIQUE, body TEXT NOT NULL" + columns + ");";
    }
    schema += "CREATE TABLE IF NOT EXISTS _links (ownerClass TEXT NOT NULL, ownerOid INTEGER NOT NULL,"
              " property TEXT NOT NULL, childClass TEXT NOT NULL, childOid INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS _links_owner ON _links (ownerClass, ownerOid);"
              "CREATE INDEX IF NOT EXISTS _links_child ON _links (childClass, childOid);";
    try {
        database->execute(schema);
        addMissingColumns(*database, configuration_.schema);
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
    pageSize_ = database->integer("PRAGMA page_size");
    std::error_code unmeasured;
    fileBytes_ = static_cast<std::int64_t>(std::filesystem::file_size(path, unmeasured));
    loggedPages_ = 0;
    identity_ = identityOf(path);
    // The log of a file just prepared holds nothing yet: the interval runs from here.
    lastCheckpoint_ = std::chrono::steady_clock::now().time_since_epoch().count();
    ++generation_;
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

int StoreFile::walCommitted(void* context, sqlite3* db, const char*, int pages)
{
    auto* file = static_cast<StoreFile*>(context);
    const std::int64_t pageSize = file->pageSize_.load();
    const std::int64_t logged = static_cast<std::int64_t>(pages) * pageSize;
    // The pages of this commit: the log grew by them, or started anew with them.
    const std::int64_t before = file->loggedPages_.exchange(pages);
    const std::int64_t committed = (pages > before ? pages - before : pages) * pageSize;
    const auto& configuration = file->configuration_;
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::int64_t last = file->lastCheckpoint_.load();
    const bool old = now - last >= std::chrono::nanoseconds(configuration.checkpointInterval).count();
    const bool nearTheFile = logged + committed > std::max(file->fileBytes_.load(), minimumLogBytes);
    if (logged < configuration.checkpointBytes && !old && !nearTheFile)
        return SQLITE_OK;
    file->lastCheckpoint_ = now;
    if (logged >= inlineCheckpointBytes || ::getpid() != file->process_) {
        // A passive checkpoint waits for no reader and never loses a committed page: what it
        // cannot copy now stays in the log.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        std::error_code unmeasured;
        if (const auto bytes = std::filesystem::file_size(file->configuration_.file, unmeasured); !unmeasured)
            file->fileBytes_ = static_cast<std::int64_t>(bytes);
        return SQLITE_OK;
    }
    file->scheduleCheckpoint();
    return SQLITE_OK;
}

StoreFile::WriteTurn::WriteTurn(StoreFile& file) : file_(file)
{
    if (file_.writer_.load() == std::this_thread::get_id())
        throw StoreError("a write transaction of " + file_.configuration_.file.string() +
                         " is already open on this thread");
    file_.writeMutex_.lock();
    file_.writer_ = std::this_thread::get_id();
}

StoreFile::WriteTurn::~WriteTurn()
{
    file_.writer_ = std::thread::id();
    file_.writeMutex_.unlock();
}

void StoreFile::awaitCopyOfALongLog()
{
    if (loggedPages_.load() * pageSize_.load() <= logLimit())
        return;
    std::unique_lock lock(copyingMutex_);
    // Bounded: a copy that cannot end (a file on a hung disk) holds up no write for long.
    copied_.wait_for(lock, std::chrono::seconds(5), [this] { return copying_ == 0; });
}

void StoreFile::releaseFreedMemory(std::size_t objects, bool recurring)
{
    if (objects < largeBatch)
        return;
    std::size_t largest = largestReleased_.load();
    if (recurring) {
        do {
            if (objects <= largest)
                return;
        } while (!largestReleased_.compare_exchange_weak(largest, objects));
    }
    SystemFreePages().giveBack();
}

void StoreFile::scheduleCheckpoint()
{
    if (checkpointScheduled_.exchange(true))
        return;
    auto queue = configuration_.checkpointQueue;
    if (!queue)
        queue = SerialQueue::dedicated(checkpointQueueLabel);
    {
        std::lock_guard lock(copyingMutex_);
        ++copying_;
    }
    queue->async([this, generation = generation()] {
        checkpointScheduled_ = false;
        struct Ended {
            StoreFile& file;
            ~Ended()
            {
                std::lock_guard lock(file.copyingMutex_);
                if (--file.copying_ == 0)
                    file.copied_.notify_all();
            }
        } ended{*this};
        std::lock_guard lock(checkpointMutex_);
        // A file prepared anew since has its own log.
        if (generation != this->generation())
            return;
        if (checkpointDb_ && checkpointGeneration_ != generation)
            sqlite3_close_v2(std::exchange(checkpointDb_, nullptr));
        if (!checkpointDb_) {
            if (sqlite3_open_v2(configuration_.file.c_str(), &checkpointDb_,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
                spdlog::debug("store checkpoint of {} cannot open it: {}", configuration_.file.string(),
                              sqlite3_errmsg(checkpointDb_));
                sqlite3_close_v2(std::exchange(checkpointDb_, nullptr));
                return;
            }
            checkpointGeneration_ = generation;
        }
        int logged = 0, copied = 0;
        // A connection finds the file's log once it has read the file.
        int rc = sqlite3_exec(checkpointDb_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        if (rc != SQLITE_OK) {
            spdlog::debug("store checkpoint of {} failed: {}", configuration_.file.string(),
                          sqlite3_errmsg(checkpointDb_));
            sqlite3_close_v2(std::exchange(checkpointDb_, nullptr));
            return;
        }
        std::error_code unmeasured;
        if (const auto bytes = std::filesystem::file_size(configuration_.file, unmeasured); !unmeasured)
            fileBytes_ = static_cast<std::int64_t>(bytes);
    });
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
        {
            std::lock_guard handling(observation->handling);
            observation->cancelled = true;
        }
        std::lock_guard lock(mutex_);
        std::erase(observations_, observation);
    });
}

ObservationToken StoreFile::observe(std::string className, Query query,
                                    std::function<void(const CollectionChange&)> handler, bool changedOnly,
                                    std::function<void(const ObjectRead&)> onRead, bool takesWritten)
{
    if (!objectClass(className))
        throw StoreError("no object class " + className);
    auto observation = std::make_shared<StoreObservation>();
    observation->className = std::move(className);
    observation->query = std::move(query);
    observation->changedOnly = changedOnly;
    observation->onCollection = std::move(handler);
    observation->takesWritten = changedOnly && onRead && takesWritten;
    observation->onRead = std::move(onRead);
    auto token = add(observation);
    resultQueue().async([this, observation] { deliverInitial(observation); });
    return token;
}

ObservationToken StoreFile::observe(const Object& object, std::function<void(const ObjectChange&)> handler,
                                    Store::Connection* connection)
{
    if (!objectClass(object.className) || object.oid == 0)
        throw StoreError("only a stored object can be observed");
    auto observation = std::make_shared<StoreObservation>();
    observation->className = object.className;
    observation->oid = object.oid;
    observation->onObject = std::move(handler);
    observation->props = object.props;
    observation->hash = std::hash<std::string>()(object.props.dump());
    // Registered first, then read: a commit between the caller's read and this one is
    // reported on the result queue as the change from the copy the caller holds.
    auto token = add(observation);
    std::optional<StoredRow> row;
    try {
        if (connection)
            row = connection->row(*objectClass(object.className), object.oid);
    } catch (const std::exception& failure) {
        spdlog::error("store observation failed: {}", failure.what());
    }
    if (row && row->props == object.props)
        observation->hash = row->hash;
    observation->initialised = true;
    if (connection && (!row || row->props != object.props))
        didCommit({{object.className, TouchedObjects(object.oid)}});
    return token;
}

namespace {

// A property's value as the store's queries see it: null, a number or a text (true and false
// are 1 and 0, objects and arrays their JSON text).
Json sqlValue(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_structured() || value.is_binary())
        return value.dump();
    if (value.is_discarded())
        return nullptr;
    return value;
}

// SQLite's order of values: null, then numbers by value, then texts (by the natural name
// order when `names`, else by their bytes).
int compareSql(const Json& a, const Json& b, bool names)
{
    auto rank = [](const Json& value) { return value.is_null() ? 0 : value.is_number() ? 1 : 2; };
    int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        if (a.is_number_integer() && b.is_number_integer()) {
            auto x = json::int64(a), y = json::int64(b);
            if (x && y)
                return *x < *y ? -1 : *x > *y ? 1 : 0;
        }
        double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const auto& x = a.get_ref<const std::string&>();
    const auto& y = b.get_ref<const std::string&>();
    int result = names ? compareNames(x, y) : x.compare(y);
    return (result > 0) - (result < 0);
}

const Json& propertyOf(const Json& props, const std::string& property)
{
    static const Json null;
    const Json* value = json::member(props, property);
    return value ? *value : null;
}

// Whether an object's properties meet every term of a query, as its SQL does.
bool matches(const Json& props, const Query& query, const InLists* lists = nullptr)
{
    for (size_t t = 0; t < query.terms.size(); ++t) {
        const auto& term = query.terms[t];
        Json value = sqlValue(propertyOf(props, term.property));
        if (term.compare == Compare::in) {
            if (value.is_null())
                return false;
            const auto* integers = lists && lists->terms[t] ? &*lists->terms[t] : nullptr;
            if (auto integer = integers && value.is_number_integer() ? json::int64(value) : std::nullopt) {
                if (!std::binary_search(integers->begin(), integers->end(), *integer))
                    return false;
                continue;
            }
            bool found = false;
            for (const Json& candidate : term.value.is_array() ? term.value : Json::array({term.value}))
                if (!sqlValue(candidate).is_null() && compareSql(value, sqlValue(candidate), false) == 0) {
                    found = true;
                    break;
                }
            if (!found)
                return false;
            continue;
        }
        Json bound = sqlValue(term.value);
        if (term.compare == Compare::equal || term.compare == Compare::notEqual) {
            bool same = compareSql(value, bound, false) == 0;
            if (same != (term.compare == Compare::equal))
                return false;
            continue;
        }
        if (value.is_null() || bound.is_null())
            return false;
        int order = compareSql(value, bound, false);
        bool holds = term.compare == Compare::less          ? order < 0
                     : term.compare == Compare::lessOrEqual ? order <= 0
                     : term.compare == Compare::greater     ? order > 0
                                                            : order >= 0;
        if (!holds)
            return false;
    }
    return true;
}

std::vector<Json> sortKeysOf(const Json& props, const Query& query)
{
    std::vector<Json> keys;
    keys.reserve(query.sort.size());
    for (const auto& key : query.sort)
        keys.push_back(sqlValue(propertyOf(props, key.property)));
    return keys;
}

// Whether a query's terms or sort name a property that the class keeps in a column of its own.
bool namesAColumn(const ObjectClass& cls, const Query& query)
{
    for (const auto& term : query.terms)
        if (isColumn(cls, term.property))
            return true;
    for (const auto& key : query.sort)
        if (isColumn(cls, key.property))
            return true;
    return false;
}

// Whether (a, oidA) comes before (b, oidB) in the query's order; ties by store order.
bool before(const Query& query, const std::vector<Json>& a, std::int64_t oidA, const std::vector<Json>& b,
            std::int64_t oidB)
{
    for (size_t i = 0; i < query.sort.size(); ++i) {
        int order = compareSql(a[i], b[i], true);
        if (order != 0)
            return query.sort[i].ascending ? order < 0 : order > 0;
    }
    return oidA < oidB;
}

} // namespace

void StoreFile::deliverInitial(const std::shared_ptr<StoreObservation>& observation)
{
    if (observation->cancelled)
        return;
    CollectionChange change;
    std::string error;
    auto store = deliveryConnections_.open(configuration_, &error);
    // Objects handed on one by one are handed on under the same guard as the delivery.
    std::unique_lock handling(observation->handling, std::defer_lock);
    try {
        if (!store)
            throw StoreError(error);
        if (observation->changedOnly && observation->onRead) {
            handling.lock();
            if (observation->cancelled)
                return;
            // A commit since the last initial read of the class may have changed what its values
            // were made of beyond the rows (the objects they link to): those are not taken.
            InitialRead next;
            next.commits = commits_.load();
            auto last = initialReads_.find(observation->className);
            const InitialRead* earlier =
                last != initialReads_.end() && last->second.commits == next.commits ? &last->second : nullptr;
            next.rows.reserve(earlier ? earlier->rows.size() : 0);
            store->connection_->select(
                observation->className, observation->query, false, &observation->snapshot, [&](Object&& object) {
                    change.ids.push_back(object.oid);
                    observation->sortKeys.push_back(sortKeysOf(object.props, observation->query));
                    const std::size_t hash = observation->snapshot.back().second;
                    ObjectRead read(object);
                    if (earlier)
                        if (auto made = earlier->rows.find(object.oid);
                            made != earlier->rows.end() && made->second.first == hash)
                            read.shared_ = made->second.second;
                    observation->onRead(read);
                    if (!read.shared_.empty())
                        next.rows.emplace(object.oid, std::pair(hash, std::move(read.shared_)));
                });
            if (last != initialReads_.end())
                initialReads_.erase(last);
            initialReads_.emplace(observation->className, std::move(next));
        } else {
            change.objects =
                store->connection_->select(observation->className, observation->query, false, &observation->snapshot);
        }
        if (observation->changedOnly && !observation->onRead) {
            change.ids.reserve(change.objects.size());
            for (const auto& object : change.objects) {
                change.ids.push_back(object.oid);
                observation->sortKeys.push_back(sortKeysOf(object.props, observation->query));
            }
        }
        observation->initialised = true;
    } catch (const std::exception& failure) {
        spdlog::error("store observation failed: {}", failure.what());
        change.kind = CollectionChange::Kind::error;
        change.error = failure.what();
    }
    store.reset();
    if (!handling.owns_lock())
        handling.lock();
    if (!observation->cancelled)
        observation->onCollection(change);
    handling.unlock();
    change = CollectionChange();
    releaseFreedMemory(observation->snapshot.size(), false);
}

void TouchedObjects::settle()
{
    if (settled_)
        return;
    std::sort(touched_.begin(), touched_.end(), [](const Touch& a, const Touch& b) { return a.oid < b.oid; });
    std::size_t kept = 0;
    for (Touch& touch : touched_) {
        if (kept > 0 && touched_[kept - 1].oid == touch.oid) {
            touched_[kept - 1].onlyColumns = touched_[kept - 1].onlyColumns && touch.onlyColumns;
            // Values of two writes would have to be applied in their order: the row is read.
            touched_[kept - 1].written.reset();
        } else {
            touched_[kept++] = std::move(touch);
        }
    }
    touched_.resize(kept);
    settled_ = true;
}

std::vector<std::int64_t> TouchedObjects::oids() const
{
    std::vector<std::int64_t> ids;
    ids.reserve(touched_.size());
    for (const Touch& touch : touched_)
        ids.push_back(touch.oid);
    return ids;
}

const TouchedObjects::Touch* TouchedObjects::find(std::int64_t oid) const
{
    auto at = std::lower_bound(touched_.begin(), touched_.end(), oid,
                               [](const Touch& touch, std::int64_t id) { return touch.oid < id; });
    return at != touched_.end() && at->oid == oid ? &*at : nullptr;
}

void StoreFile::didCommit(const TouchedClasses& touched, std::unique_ptr<Store> writer)
{
    ++commits_;
    std::lock_guard lock(mutex_);
    if (observations_.empty())
        return;
    for (const auto& [className, objects] : touched)
        pending_[className].merge(objects);
    // A forked child has none of its parent's threads to deliver, and the store lent it holds is
    // its parent's, which it must neither use nor close.
    if (writer && ::getpid() == process_)
        lent_.swap(writer);
    if (std::exchange(scheduled_, true))
        return;
    resultQueue().async([this] { deliverChanges(); });
}

namespace {

CollectionChange failedCollection(const std::string& error)
{
    CollectionChange change;
    change.kind = CollectionChange::Kind::error;
    change.error = error;
    return change;
}

ObjectChange failedObject(const std::string& error)
{
    return ObjectChange{ObjectChange::Kind::error, {}, {}, error};
}

} // namespace

namespace {

// A changed-only observation's new result: its rows in order, their sort keys and the objects
// read again; none when nothing in the result changed.
std::optional<CollectionChange> changeTo(StoreObservation& observation,
                                         std::vector<std::pair<std::int64_t, std::size_t>> rows,
                                         std::vector<std::vector<Json>> keys, std::vector<Object> fresh)
{
    auto diff = diffCollections(observation.snapshot, rows);
    observation.snapshot = std::move(rows);
    observation.sortKeys = std::move(keys);
    if (diff.empty())
        return std::nullopt;
    CollectionChange change{CollectionChange::Kind::update,
                            std::move(fresh),
                            std::move(diff.deletions),
                            std::move(diff.insertions),
                            std::move(diff.modifications),
                            {},
                            {}};
    change.ids.reserve(observation.snapshot.size());
    for (const auto& row : observation.snapshot)
        change.ids.push_back(row.first);
    return change;
}

} // namespace

std::optional<CollectionChange>
StoreFile::updateCollection(StoreObservation& observation, const TouchedObjects& touched, Store::Connection& connection)
{
    std::vector<std::pair<std::int64_t, std::size_t>> current;
    if (!observation.changedOnly) {
        auto objects = connection.select(observation.className, observation.query, false, &current);
        auto diff = diffCollections(observation.snapshot, current);
        observation.snapshot = std::move(current);
        if (diff.empty())
            return std::nullopt;
        return CollectionChange{CollectionChange::Kind::update,
                                std::move(objects),
                                std::move(diff.deletions),
                                std::move(diff.insertions),
                                std::move(diff.modifications),
                                {},
                                {}};
    }
    if (!touched.all())
        return std::move(updateTouched({&observation}, touched, connection).front());
    // Every row may have changed: the result is read again whole.
    std::vector<std::pair<std::int64_t, std::size_t>> rows;
    std::vector<std::vector<Json>> keys;
    std::vector<Object> fresh;
    connection.select(observation.className, observation.query, false, &rows, [&](Object&& object) {
        keys.push_back(sortKeysOf(object.props, observation.query));
        if (observation.onRead)
            observation.onRead(ObjectRead(object));
        else
            fresh.push_back(std::move(object));
    });
    return changeTo(observation, std::move(rows), std::move(keys), std::move(fresh));
}

std::vector<std::optional<CollectionChange>>
StoreFile::updateTouched(const std::vector<StoreObservation*>& observations, const TouchedObjects& touched,
                         Store::Connection& connection)
{
    // Only the touched rows are read again: each leaves the result, and comes back at its
    // place in the order when it still meets the query.
    struct Returning {
        std::int64_t oid;
        std::size_t hash;
        std::vector<Json> keys;
        // The row's document is as it was: its keys are those the result holds for it.
        bool keptKeys = false;
    };
    // Ids are kept sorted and looked up by halving: for the thousands of rows of a poll that
    // costs less to build, to ask and to free than hash sets do.
    using Place = std::pair<std::int64_t, std::size_t>;
    struct Pass {
        // Where each touched row of the result was, by its object id, sorted by id.
        std::vector<Place> touchedAt;
        std::vector<Returning> returning;
        std::vector<Object> fresh;

        std::optional<std::size_t> placeOf(std::int64_t oid) const
        {
            auto at = std::lower_bound(touchedAt.begin(), touchedAt.end(), Place{oid, 0},
                                       [](const Place& a, const Place& b) { return a.first < b.first; });
            if (at == touchedAt.end() || at->first != oid)
                return std::nullopt;
            return at->second;
        }
    };
    const std::vector<std::int64_t> touchedIds = touched.oids();
    std::vector<Pass> passes(observations.size());
    for (size_t n = 0; n < observations.size(); ++n) {
        const StoreObservation& observation = *observations[n];
        Pass& pass = passes[n];
        pass.touchedAt.reserve(std::min(touchedIds.size(), observation.snapshot.size()));
        for (size_t i = 0; i < observation.snapshot.size(); ++i)
            if (std::binary_search(touchedIds.begin(), touchedIds.end(), observation.snapshot[i].first))
                pass.touchedAt.emplace_back(observation.snapshot[i].first, i);
        std::sort(pass.touchedAt.begin(), pass.touchedAt.end());
    }
    const ObjectClass& cls = *objectClass(observations.front()->className);
    // The properties kept in columns of their own are read only for the queries that name
    // them and the observations that are handed whole objects.
    std::vector<bool> namesColumns(observations.size());
    for (size_t n = 0; n < observations.size(); ++n)
        namesColumns[n] = namesAColumn(cls, observations[n]->query);
    // A row of which the commit wrote only columns, with their values, is not read again for
    // the observations that take those values: its document is as it was, so it stands where
    // it stood, and the values bring the one delivered last up to date. Other rows, and every
    // row for the observations that do not take them, are read.
    std::vector<bool> takesWritten(observations.size());
    bool everyTakes = true;
    for (size_t n = 0; n < observations.size(); ++n) {
        takesWritten[n] = observations[n]->takesWritten && !namesColumns[n];
        everyTakes = everyTakes && takesWritten[n];
    }
    std::vector<std::int64_t> readIds;
    std::vector<const TouchedObjects::Touch*> written;
    for (const auto& touch : touched.touches()) {
        const bool handsWritten = touch.onlyColumns && touch.written;
        if (handsWritten)
            written.push_back(&touch);
        if (!handsWritten || !everyTakes)
            readIds.push_back(touch.oid);
    }
    ++deliveries_;
    if (!written.empty()) {
        const ObjectRead::RowLoader loader = [&](std::int64_t oid, std::string& body,
                                                 std::vector<std::optional<std::string>>& texts) {
            connection.storedTexts(cls, oid, body, texts);
        };
        for (size_t n = 0; n < observations.size(); ++n) {
            if (!takesWritten[n])
                continue;
            StoreObservation& observation = *observations[n];
            Pass& pass = passes[n];
            for (const auto* touch : written) {
                auto at = pass.placeOf(touch->oid);
                if (!at)
                    continue;
                // Unread, the row's hash is made anew: it differs from the one it had, which is
                // all that a changed-only delivery asks of it.
                const std::size_t hash = observation.snapshot[*at].second * 0x9E3779B97F4A7C15ull + deliveries_ * 2 + 1;
                pass.returning.push_back({touch->oid, hash, {}, true});
                const ObjectRead read(cls, touch->oid, *touch->written, loader);
                read.unchangedDocumentAt_ = *at;
                observation.onRead(read);
            }
        }
    }
    connection.rowsRead(cls, readIds, [&](const ObjectRead& read, std::size_t hash) {
        const TouchedObjects::Touch* touch = touched.find(read.oid());
        const bool sameDocument = touch && touch->onlyColumns;
        const bool handsWritten = sameDocument && touch->written;
        for (size_t n = 0; n < observations.size(); ++n) {
            StoreObservation& observation = *observations[n];
            Pass& pass = passes[n];
            if (handsWritten && takesWritten[n])
                continue;
            read.unchangedDocumentAt_.reset();
            if (sameDocument && !namesColumns[n]) {
                // The query reads the document alone, which is as it was: the row is in the
                // result as before, or not at all, at the same place in its order.
                auto at = pass.placeOf(read.oid());
                if (!at)
                    continue;
                pass.returning.push_back({read.oid(), hash, {}, true});
                read.unchangedDocumentAt_ = *at;
            } else {
                const Json& props = namesColumns[n] ? read.object().props : read.document().props;
                if (!observation.inLists)
                    observation.inLists = std::make_unique<InLists>(observation.query);
                if (!matches(props, observation.query, observation.inLists.get()))
                    continue;
                pass.returning.push_back({read.oid(), hash, sortKeysOf(props, observation.query)});
            }
            if (observation.onRead)
                observation.onRead(read);
            else
                pass.fresh.push_back(read.object());
        }
    });
    std::vector<std::optional<CollectionChange>> changes;
    changes.reserve(observations.size());
    for (size_t n = 0; n < observations.size(); ++n) {
        StoreObservation& observation = *observations[n];
        Pass& pass = passes[n];
        // After most polls every touched row is still in the result with the sort keys it had,
        // so that the order stands and only the rows' hashes change.
        bool inPlace = pass.returning.size() == pass.touchedAt.size();
        for (size_t i = 0; inPlace && i < pass.returning.size(); ++i) {
            auto at = pass.placeOf(pass.returning[i].oid);
            inPlace = at && (pass.returning[i].keptKeys || observation.sortKeys[*at] == pass.returning[i].keys);
        }
        if (inPlace) {
            auto rows = observation.snapshot;
            for (const auto& row : pass.returning)
                rows[*pass.placeOf(row.oid)].second = row.hash;
            auto keys = std::move(observation.sortKeys);
            changes.push_back(changeTo(observation, std::move(rows), std::move(keys), std::move(pass.fresh)));
            continue;
        }
        // Otherwise the touched rows leave the result and come back at their places in the
        // order: they are put in order among themselves and merged into the kept ones in one
        // pass, so that many touched rows cost no more than one pass over the result.
        for (auto& row : pass.returning)
            if (row.keptKeys)
                row.keys = observation.sortKeys[*pass.placeOf(row.oid)];
        std::vector<std::pair<std::int64_t, std::size_t>> keptRows;
        std::vector<std::vector<Json>> keptKeys;
        keptRows.reserve(observation.snapshot.size());
        keptKeys.reserve(observation.snapshot.size());
        for (size_t i = 0; i < observation.snapshot.size(); ++i) {
            if (pass.placeOf(observation.snapshot[i].first))
                continue;
            keptRows.push_back(observation.snapshot[i]);
            keptKeys.push_back(std::move(observation.sortKeys[i]));
        }
        observation.sortKeys.clear();
        std::sort(pass.returning.begin(), pass.returning.end(), [&](const Returning& a, const Returning& b) {
            return before(observation.query, a.keys, a.oid, b.keys, b.oid);
        });
        std::vector<std::pair<std::int64_t, std::size_t>> rows;
        std::vector<std::vector<Json>> keys;
        rows.reserve(keptRows.size() + pass.returning.size());
        keys.reserve(keptRows.size() + pass.returning.size());
        size_t kept = 0;
        for (auto& row : pass.returning) {
            while (kept < keptRows.size() &&
                   before(observation.query, keptKeys[kept], keptRows[kept].first, row.keys, row.oid)) {
                rows.push_back(keptRows[kept]);
                keys.push_back(std::move(keptKeys[kept]));
                ++kept;
            }
            rows.emplace_back(row.oid, row.hash);
            keys.push_back(std::move(row.keys));
        }
        for (; kept < keptRows.size(); ++kept) {
            rows.push_back(keptRows[kept]);
            keys.push_back(std::move(keptKeys[kept]));
        }
        changes.push_back(changeTo(observation, std::move(rows), std::move(keys), std::move(pass.fresh)));
    }
    return changes;
}

void StoreFile::deliverChanges()
{
    // The values the observations held are replaced from here on; the initial reads' copies
    // would keep them.
    initialReads_.clear();
    TouchedClasses touched;
    std::vector<std::shared_ptr<StoreObservation>> observations;
    std::unique_ptr<Store> store;
    {
        std::lock_guard lock(mutex_);
        store.swap(lent_);
    }
    std::string error;
    // A store lent from before the file was prepared again reads the file it replaced. It is
    // opened before commits are held: opening may prepare the file, which writes.
    if (!store || store->connection_->generation != generation())
        store = deliveryConnections_.open(configuration_, &error);
    // No commit lands between taking its changes and beginning the read (see holdCommits).
    auto commits = holdCommits();
    {
        std::lock_guard lock(mutex_);
        touched.swap(pending_);
        scheduled_ = false;
        for (const auto& observation : observations_) {
            if (!observation->initialised || observation->cancelled)
                continue;
            auto found = touched.find(observation->className);
            if (found == touched.end())
                continue;
            // An object observation is read again only when its object was touched.
            if (observation->oid && !found->second.all() && !found->second.contains(observation->oid))
                continue;
            observations.push_back(observation);
        }
    }
    if (observations.empty())
        return;

    struct Delivery {
        std::shared_ptr<StoreObservation> observation;
        std::optional<CollectionChange> collection;
        std::optional<ObjectChange> object;
    };
    std::vector<Delivery> deliveries;
    Store::Connection* connection = store ? store->connection_.get() : nullptr;
    bool begun = false;
    bool reading = false;
    try {
        if (!store)
            throw StoreError(error);
        // One read transaction, so that every observation sees the same state; its first read
        // fixes that state.
        connection->execute("BEGIN");
        begun = true;
        connection->execute("SELECT 1 FROM sqlite_master LIMIT 1");
        reading = true;
    } catch (const std::exception& failure) {
        spdlog::error("store observation failed: {}", failure.what());
        for (const auto& observation : observations) {
            if (observation->oid)
                deliveries.push_back({observation, std::nullopt, failedObject(failure.what())});
            else
                deliveries.push_back({observation, failedCollection(failure.what()), std::nullopt});
        }
    }
    commits.unlock();
    // The changed-only observations of a class whose touched rows are known share one read
    // of those rows.
    std::map<std::string, std::vector<StoreObservation*>> sharing;
    for (const auto& observation : observations)
        if (observation->oid == 0 && observation->changedOnly && !touched[observation->className].all())
            sharing[observation->className].push_back(observation.get());
    std::unordered_map<StoreObservation*, std::optional<CollectionChange>> shared;
    for (auto& [className, group] : sharing) {
        if (!reading)
            break;
        std::vector<std::optional<CollectionChange>> changes;
        try {
            changes = updateTouched(group, touched[className], *connection);
        } catch (const std::exception& failure) {
            spdlog::error("store observation failed: {}", failure.what());
            changes.assign(group.size(), failedCollection(failure.what()));
        }
        for (size_t n = 0; n < group.size(); ++n)
            shared.emplace(group[n], std::move(changes[n]));
    }
    for (size_t i = 0; reading && i < observations.size(); ++i) {
        const auto& observation = observations[i];
        if (auto found = shared.find(observation.get()); found != shared.end()) {
            if (found->second)
                deliveries.push_back({observation, std::move(found->second), std::nullopt});
            continue;
        }
        try {
            if (observation->oid == 0) {
                if (auto change = updateCollection(*observation, touched[observation->className], *connection))
                    deliveries.push_back({observation, std::move(change), std::nullopt});
                continue;
            }
            auto row = connection->row(*objectClass(observation->className), observation->oid);
            if (!row) {
                deliveries.push_back(
                    {observation, std::nullopt, ObjectChange{ObjectChange::Kind::deleted, {}, {}, {}}});
                continue;
            }
            if (row->hash == observation->hash)
                continue;
            auto names = changedProperties(observation->props, row->props, *objectClass(observation->className));
            observation->hash = row->hash;
            if (names.empty()) {
                observation->props = std::move(row->props);
                continue;
            }
            observation->props = row->props;
            deliveries.push_back({observation, std::nullopt,
                                  ObjectChange{ObjectChange::Kind::change,
                                               Object{observation->className, observation->oid, std::move(row->props)},
                                               std::move(names),
                                               {}}});
        } catch (const std::exception& failure) {
            spdlog::error("store observation failed: {}", failure.what());
            if (observation->oid)
                deliveries.push_back({observation, std::nullopt, failedObject(failure.what())});
            else
                deliveries.push_back({observation, failedCollection(failure.what()), std::nullopt});
        }
    }
    if (begun) {
        try {
            connection->execute("COMMIT");
        } catch (const std::exception&) {
            // A read transaction has nothing to keep.
        }
    }
    store.reset();
    for (auto& delivery : deliveries) {
        const auto& observation = delivery.observation;
        std::unique_lock handling(observation->handling);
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
            handling.unlock();
            std::lock_guard lock(mutex_);
            std::erase(observations_, observation);
        }
    }
    std::size_t read = 0;
    for (const auto& [className, objects] : touched)
        read += objects.all() ? largeBatch : objects.size();
    deliveries.clear();
    releaseFreedMemory(read, true);
}

CollectionDiff diffCollections(const std::vector<std::pair<std::int64_t, std::size_t>>& previous,
                               const std::vector<std::pair<std::int64_t, std::size_t>>& current)
{
    CollectionDiff diff;
    // The same objects in the same order, as after most polls: only contents changed.
    if (std::equal(previous.begin(), previous.end(), current.begin(), current.end(),
                   [](const auto& a, const auto& b) { return a.first == b.first; })) {
        for (size_t i = 0; i < current.size(); ++i)
            if (previous[i].second != current[i].second)
                diff.modifications.push_back(static_cast<int>(i));
        return diff;
    }
    std::unordered_map<std::int64_t, int> previousIndex;
    previousIndex.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i)
        previousIndex.emplace(previous[i].first, static_cast<int>(i));

    // The objects in both results that keep their relative order are the longest increasing
    // run of previous positions; every other object counts as deleted and inserted (moved).
    std::vector<int> newOf; // positions in `current` of objects also in `previous`
    std::vector<int> oldOf; // their positions in `previous`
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
