/*
 * Runs reads and write transactions on SQLite connections and passes the committed changes on to
 * the StoreFile they share. Opening a Store takes an idle connection of the same thread and file
 * from the pool, or sets up a new one; closing it gives the connection back. Reads through a Store
 * log their errors and return an empty result, while errors inside a transaction leave its body
 * and make Store::write roll back. A write takes its turn among the process's writers, locks the
 * file, commits, and then hands over what changed. ObjectRead loads and parses an object only as
 * far as it is asked to.
 */
#include "Storage/ObjectStore.hpp"

#include "Storage/StoreConnection.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace fleet {

// A missing property gives one shared null, so callers can chain reads without a check but cannot
// tell missing from stored null. A found value is a reference into this object's props and lives
// no longer than they do.
const Json& Object::operator[](std::string_view property) const
{
    static const Json null;
    const Json* value = json::member(props, property);
    return value ? *value : null;
}

// Keeps the list's order and duplicates and skips entries that are not integers: [7, null, 9]
// gives 7 and 9. A property that is no list gives none.
std::vector<std::int64_t> Object::ids(std::string_view property) const
{
    std::vector<std::int64_t> ids;
    const Json& list = (*this)[property];
    if (list.is_array())
        for (const Json& id : list)
            if (auto value = json::int64(id))
                ids.push_back(*value);
    return ids;
}

// Fetches body and column texts once, at the first call that needs them. Without a loader, or with
// texts already there, it does nothing, so each accessor can call it freely.
void ObjectRead::load() const
{
    if (!loader_ || texts_)
        return;
    (*loader_)(read_.oid, loadedBody_, loadedTexts_);
    // One view per column of the class. Columns without a text keep a view with a null pointer,
    // which marks "no value" and differs from an empty text.
    loadedViews_.assign(cls_->columns.size(), std::string_view());
    for (std::size_t i = 0; i < loadedViews_.size() && i < loadedTexts_.size(); ++i)
        if (loadedTexts_[i])
            loadedViews_[i] = *loadedTexts_[i];
    body_ = loadedBody_;
    // The views point into loadedTexts_, so that list must stay unchanged from here on. Setting
    // texts_ also marks the load as done.
    texts_ = &loadedViews_;
}

// The parsed body without the column values, which object() adds. Both use the same read_, so a
// reference obtained here also shows the column values once object() has run.
const Object& ObjectRead::document() const
{
    if (whole_)
        return *whole_;
    load();
    if (!parsed_) {
        read_.props = parseStoredBody(body_);
        parsed_ = true;
    }
    return read_;
}

// Gives a column's stored text without parsing the body. None can mean that the object is already
// complete, that there is no class, that the property is no column or that it has no value.
std::optional<std::string_view> ObjectRead::columnText(std::string_view property) const
{
    if (complete_ || !cls_)
        return std::nullopt;
    load();
    auto column = std::find(cls_->columns.begin(), cls_->columns.end(), property);
    if (column == cls_->columns.end())
        return std::nullopt;
    // The position in the class's column list is also the position in the texts, so both must keep
    // the same order.
    std::string_view text = (*texts_)[static_cast<std::size_t>(column - cls_->columns.begin())];
    // Tests the pointer, not the length: an empty text is a value and is returned.
    if (!text.data())
        return std::nullopt;
    return text;
}

Json ObjectRead::columnValue(std::string_view property) const
{
    auto text = columnText(property);
    return text ? Store::Connection::columnValue(*cls_, *text) : Json(nullptr);
}

// Completes the object once: the body is parsed first and the column values are laid over it, so
// where both hold a property the column wins.
const Object& ObjectRead::object() const
{
    if (!complete_) {
        load();
        document();
        for (std::size_t i = 0; i < cls_->columns.size(); ++i)
            if ((*texts_)[i].data())
                read_.props[cls_->columns[i]] = Store::Connection::columnValue(*cls_, (*texts_)[i]);
        complete_ = true;
    }
    return whole_ ? *whole_ : read_;
}

// Adds one condition and returns the query itself, so that calls can be chained.
Query& Query::where(std::string property, Compare compare, Json value)
{
    terms.push_back({std::move(property), compare, std::move(value)});
    return *this;
}

Query& Query::whereIn(std::string property, const std::vector<std::int64_t>& values)
{
    // The whole list becomes one condition with a JSON array as its value, not one condition per
    // number.
    return where(std::move(property), Compare::in, Json(values));
}

Query& Query::sortedBy(std::string property, bool ascending)
{
    // Sort keys are kept in the order of the calls.
    sort.push_back({std::move(property), ascending});
    return *this;
}

// The idle connections, each with the thread that used it. A connection is only ever used on
// one thread at a time, and an idle one by nobody, so the pool may close any of them.
struct StoreConnectionPool::State {
    struct Idle {
        std::thread::id thread;
        std::unique_ptr<Store::Connection> connection;
    };
    std::mutex mutex;
    std::vector<Idle> idle;
    // The process that owns the idle connections; a different getpid() later shows that this is a
    // forked child.
    pid_t process = getpid();

    // A child process must not use, nor close, the connections of its parent: their locks
    // belong to the parent. Called with the mutex held.
    void forgetInherited()
    {
        const pid_t current = getpid();
        if (current == process)
            return;
        // release() gives up the pointer without running the destructor, so the child leaves the
        // connection open on purpose.
        for (auto& entry : idle)
            static_cast<void>(entry.connection.release());
        idle.clear();
        process = current;
    }

    // Finds an idle connection that this thread used for this very StoreFile and generation, or
    // returns null. On the way it drops outdated connections to the file, whichever thread they
    // belong to.
    std::unique_ptr<Store::Connection> take(const std::shared_ptr<StoreFile>& file, std::uint64_t generation)
    {
        // Declared outside the locked block so that the outdated connections are closed after the
        // mutex is released, and other threads do not wait for that.
        std::vector<std::unique_ptr<Store::Connection>> stale;
        std::unique_ptr<Store::Connection> taken;
        {
            std::lock_guard lock(mutex);
            forgetInherited();
            const auto thread = std::this_thread::get_id();
            for (auto it = idle.begin(); it != idle.end();) {
                // Files are compared by identity: two StoreFile objects count as different files
                // even if their paths were equal.
                if (it->connection->file != file) {
                    ++it;
                } else if (it->connection->generation != generation) {
                    // Opened before the file was replaced, set aside or created anew.
                    stale.push_back(std::move(it->connection));
                    it = idle.erase(it);
                } else if (!taken && it->thread == thread) {
                    // Only the first match is taken; a second idle connection of this thread stays
                    // in the pool.
                    taken = std::move(it->connection);
                    it = idle.erase(it);
                } else {
                    ++it;
                }
            }
        }
        return taken;
    }

    // Kept for `thread`, the thread that opened it.
    void give(std::unique_ptr<Store::Connection> connection, std::thread::id thread)
    {
        // Only a connection at rest is kept: no transaction and no statement running.
        if (connection->inTransaction || !sqlite3_get_autocommit(connection->db) || anyBusy(connection->db))
            return;
        // Changes noted by an earlier write must not reach the next borrower.
        connection->changed.clear();
        // An idle connection keeps its prepared statements, not the pages it read or wrote.
        sqlite3_db_release_memory(connection->db);
        // Declared before the lock, so it is destroyed after it: the evicted connection closes
        // with the mutex already free.
        std::unique_ptr<Store::Connection> evicted;
        std::lock_guard lock(mutex);
        forgetInherited();
        std::size_t ofThread = 0;
        for (const auto& entry : idle)
            ofThread += entry.thread == thread ? 1 : 0;
        // With a limit of 2, a thread that returns a third connection loses its oldest. Entries
        // are appended at the end, so the first match in the list is the oldest.
        if (ofThread >= perThread) {
            auto oldest =
                std::find_if(idle.begin(), idle.end(), [&](const Idle& entry) { return entry.thread == thread; });
            evicted = std::move(oldest->connection);
            idle.erase(oldest);
        } else if (idle.size() >= atMost) {
            // Queues' threads end when idle and others take their place: the connections of
            // threads that are gone are let go, the oldest first.
            evicted = std::move(idle.front().connection);
            // Removing one before adding one keeps the list at 24 entries at most; the branch
            // above keeps the size unchanged in the same way.
            idle.erase(idle.begin());
        }
        idle.push_back({thread, std::move(connection)});
    }

    // Walks all prepared statements of the connection. One that was stepped but neither finished
    // nor reset counts as busy and would hold its read open while the connection lies idle.
    static bool anyBusy(sqlite3* db)
    {
        for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
             statement = sqlite3_next_stmt(db, statement))
            if (sqlite3_stmt_busy(statement))
                return true;
        return false;
    }

    // Enough for the stores that one thread has open at a time.
    static constexpr std::size_t perThread = 2;
    static constexpr std::size_t atMost = 24;
};

StoreConnectionPool::StoreConnectionPool() : state_(std::make_shared<State>()) {}

// Stores hold the state only weakly, so one that is still open when the pool is gone closes its
// own connection instead of returning it.
StoreConnectionPool::~StoreConnectionPool()
{
    closeIdle();
}

// Closes only connections that are idle now; those in use come back through give() later.
void StoreConnectionPool::closeIdle()
{
    // The list is swapped out under the mutex and destroyed after it is released, so that closing
    // does not block other threads.
    std::vector<State::Idle> closing;
    {
        std::lock_guard lock(state_->mutex);
        state_->forgetInherited();
        closing.swap(state_->idle);
    }
}

std::unique_ptr<Store> StoreConnectionPool::open(const StoreConfiguration& configuration, std::string* error) const
{
    return Store::open(configuration, error, state_);
}

std::unique_ptr<Store> Store::open(const StoreConfiguration& configuration, std::string* error)
{
    return open(configuration, error, nullptr);
}

// Returns null on any failure and puts the reason in error, if given; on success error is left
// untouched. A pooled connection is used with the settings it was first opened with.
std::unique_ptr<Store> Store::open(const StoreConfiguration& configuration, std::string* error,
                                   const std::shared_ptr<StoreConnectionPool::State>& pool)
{
    try {
        auto file = StoreFile::prepared(configuration);
        // Read before the file is opened. If the file is replaced in between, the connection
        // carries the older number and take() later discards it instead of reusing it.
        const std::uint64_t generation = file->generation();
        if (auto idle = pool ? pool->take(file, generation) : nullptr)
            return std::unique_ptr<Store>(new Store(std::move(idle), pool));
        auto connection = std::make_unique<Connection>();
        connection->file = file;
        connection->generation = generation;
        // Without the create flag a missing file is an error; bringing it into being is left to
        // the step above. NOMUTEX means SQLite does not guard the connection, hence the rule of
        // one thread at a time.
        int rc = sqlite3_open_v2(configuration.file.c_str(), &connection->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            throw StoreError(connection->db ? sqlite3_errmsg(connection->db) : sqlite3_errstr(rc));
        sqlite3_busy_timeout(connection->db, configuration.busyTimeoutMilliseconds);
        // SQLite keeps collations and functions per connection, so each new one needs them before
        // its first statement that names them.
        sqlite3_create_collation_v2(connection->db, "name_order", SQLITE_UTF8, nullptr, naturalCollation, nullptr);
        if (sqlite3_create_function_v2(connection->db, "flat_patch", 2,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, flatPatch,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(connection->db));
        // In write-ahead mode this spares a sync at every commit: a power loss may undo the latest
        // commits but does not corrupt the file.
        connection->execute("PRAGMA synchronous = NORMAL");
        // In place of the automatic checkpoint, which would copy a large write's log back
        // inside its commit.
        sqlite3_wal_hook(connection->db, &StoreFile::walCommitted, file.get());
        return std::unique_ptr<Store>(new Store(std::move(connection), pool));
    } catch (const std::exception& failure) {
        if (error)
            *error = failure.what();
        return nullptr;
    }
}

Store::Store(std::unique_ptr<Connection> connection, std::weak_ptr<StoreConnectionPool::State> pool)
    : connection_(std::move(connection)), pool_(std::move(pool)), thread_(std::this_thread::get_id())
{
}

// The pool gets the connection under the thread that opened it, also when a lent store ends on
// another thread.
Store::~Store()
{
    // A store is closed on the thread that opened it, or lent; elsewhere its connection is closed.
    if (auto pool = pool_.lock(); pool && connection_ && (lent_ || thread_ == std::this_thread::get_id()))
        pool->give(std::move(connection_), thread_);
}

namespace {

// Turns an exception into an empty value of the read's return type: no object, an empty list or
// false. Only the functions that return bool let a caller tell a failed read from one that found
// nothing.
template <class Read>
auto guardedRead(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const std::exception& failure) {
        spdlog::error("store read failed: {}", failure.what());
        return {};
    }
}

} // namespace

std::optional<Object> Store::object(std::string_view className, const Json& primaryKey) const
{
    return guardedRead([&] { return connection_->byKey(className, primaryKey); });
}

std::vector<Object> Store::objects(std::string_view className, const Query& query) const
{
    return guardedRead([&] { return connection_->select(className, query, false); });
}

bool Store::propertyTexts(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property,
                          const std::function<void(std::int64_t key, std::string_view text)>& each) const
{
    return guardedRead([&] {
        connection_->propertyTexts(className, keys, property, each);
        return true;
    });
}

// Hands objects over one at a time instead of collecting them. A result of false may come after
// some objects were already delivered.
bool Store::eachObject(std::string_view className, const Query& query, const std::function<void(Object&&)>& each) const
{
    return guardedRead([&] {
        connection_->select(className, query, false, nullptr, each);
        return true;
    });
}

std::optional<Object> Store::first(std::string_view className, const Query& query) const
{
    // The return type is spelled out because the two returns have different types and could not be
    // deduced.
    return guardedRead([&]() -> std::optional<Object> {
        auto objects = connection_->select(className, query, true);
        if (objects.empty())
            return std::nullopt;
        return std::move(objects.front());
    });
}

std::vector<Object> Store::linked(const Object& owner, std::string_view property) const
{
    return guardedRead([&] { return connection_->linked(owner, property); });
}

bool Store::write(const std::function<void(Transaction&)>& body, bool notify)
{
    return write(body, notify, nullptr);
}

// Writes, then lends the store to the StoreFile along with the changes, so that its connection can
// serve the delivery before it returns to the pool.
bool Store::writeAndClose(std::unique_ptr<Store> store, const std::function<void(Transaction&)>& body)
{
    TouchedClasses touched;
    // Filled by write() and released when this function returns, so commits stay held until
    // didCommit has taken the changes.
    std::unique_lock<std::mutex> commitHeld;
    const bool committed = store->write(body, true, &touched, &commitHeld);
    // Empty when the write failed and also when it changed nothing; there is nothing to deliver
    // and the store is closed on return.
    if (touched.empty())
        return committed;
    // Copied out first, because the store is destroyed or moved away before the file is used.
    auto file = store->connection_->file;
    // Only a pooled connection of this thread is lent; any other store is closed.
    if (store->pool_.expired() || store->thread_ != std::this_thread::get_id()) {
        store.reset();
        file->didCommit(touched);
        return committed;
    }
    // Lets the destructor return the connection to the pool even if the store ends on another
    // thread.
    store->lent_ = true;
    file->didCommit(touched, std::move(store));
    return committed;
}

void Store::awaitCopyOfALongLog() const
{
    connection_->file->awaitCopyOfALongLog();
}

// Takes the write lock at the start, so that a busy file shows here, before the body has run, and
// not halfway through it.
void Store::beginWrite()
{
    auto pause = std::chrono::milliseconds(lockedWritePauseMilliseconds);
    for (int attempt = 1;; ++attempt) {
        const int rc = sqlite3_exec(connection_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        // Copied at once, since the next call on the connection replaces SQLite's message.
        const std::string reason = sqlite3_errmsg(connection_->db);
        // The writes of this process take turns, so only another process holds the lock: it is
        // waited for a while longer, as a tool that reads the file lets go in time.
        if ((rc & 0xff) != SQLITE_BUSY || attempt == lockedWriteAttempts)
            throw StoreError(connection_->file->path().string() + " " + reason +
                             (attempt > 1 ? " (" + std::to_string(attempt) + " attempts)" : std::string()));
        spdlog::warn("store write waits: {} is locked by another process ({}); trying again",
                     connection_->file->path().string(), reason);
        std::this_thread::sleep_for(pause);
        // The waits grow fourfold: a first pause p is followed by 4p and 16p, as long as attempts
        // remain.
        pause *= 4;
    }
}

// Returns true only after a commit. With a committed argument the changes, and through commitHeld
// the lock, go to the caller; otherwise they are delivered here.
bool Store::write(const std::function<void(Transaction&)>& body, bool notify, TouchedClasses* committed,
                  std::unique_lock<std::mutex>* commitHeld)
{
    // SQLite has no nested BEGIN, so a write started from within a body on the same store is
    // refused and the outer one goes on.
    if (connection_->inTransaction) {
        spdlog::error("store write failed: a write transaction is already open on this connection");
        return false;
    }
    connection_->changed.clear();
    // Optional so that the turn can begin after the settings and end before the changes are
    // delivered; every early return gives it up as well.
    std::optional<StoreFile::WriteTurn> turn;
    try {
        // Done once per connection, at its first write, so connections that only read keep their
        // cache size. A negative cache_size is in kibibytes, a positive one would be in pages.
        if (!std::exchange(connection_->writeCache, true))
            connection_->execute("PRAGMA cache_size = -" + std::to_string(writeCacheKibibytes));
        // A log this write starts anew is cut back to the file's size when it commits.
        if (const auto limit = connection_->file->logLimit(); limit != connection_->logLimit) {
            connection_->execute("PRAGMA journal_size_limit = " + std::to_string(limit));
            connection_->logLimit = limit;
        }
        // The turn comes before the file lock, so writers of this process queue here and do not
        // run into each other's lock.
        turn.emplace(*connection_->file);
        beginWrite();
    } catch (const std::exception& failure) {
        spdlog::error("store write failed, nothing written: {}", failure.what());
        return false;
    }
    // Set only once BEGIN has succeeded. Until it is cleared, further writes are refused and the
    // pool does not keep the connection.
    connection_->inTransaction = true;
    std::unique_lock<std::mutex> held;
    try {
        Transaction transaction(*connection_);
        // Whatever the body throws lands in the handler below, so none of its changes are kept.
        body(transaction);
        // From the commit until its changes are pending, no delivery may begin its read: it
        // would read the rows of a commit it has not been told of and take them for unchanged
        // by the time it is.
        if (notify)
            held = connection_->file->holdCommits();
        connection_->execute("COMMIT");
    } catch (const std::exception& failure) {
        connection_->inTransaction = false;
        spdlog::error("store write failed, rolled back: {}", failure.what());
        try {
            // Runs while the turn is still held, so no other write of this process begins before
            // the lock is gone.
            connection_->execute("ROLLBACK");
        } catch (const std::exception&) {
            // A failed commit may already have rolled back.
        }
        // What was rolled back must not be reported with a later write.
        connection_->changed.clear();
        return false;
    }
    // Given up right after the commit, so the next write of this process can begin while these
    // changes are handed over.
    turn.reset();
    connection_->inTransaction = false;
    for (auto& [className, objects] : connection_->changed)
        objects.settle();
    // Counted before the changes are moved away below. A class marked as wholly changed has no
    // count and is taken as a large batch: 3 objects in one class and all of another make
    // largeBatch + 3.
    std::size_t written = 0;
    for (const auto& [className, objects] : connection_->changed)
        written += objects.all() ? StoreFile::largeBatch : objects.size();
    if (notify && !connection_->changed.empty()) {
        if (committed) {
            *committed = std::move(connection_->changed);
            if (commitHeld)
                *commitHeld = std::move(held);
        } else {
            connection_->file->didCommit(connection_->changed);
        }
    }
    // Still owned here if the changes were delivered above or there were none; after a hand-over
    // to the caller it no longer is.
    if (held.owns_lock())
        held.unlock();
    // Also drops the changes of a write without notification, which are never delivered.
    connection_->changed.clear();
    connection_->file->releaseFreedMemory(written, true);
    return true;
}

// Observers are registered with the shared StoreFile, the same object that receives the changes of
// every notifying write, and not with this one Store.
ObservationToken Store::observe(std::string className, Query query,
                                std::function<void(const CollectionChange&)> handler)
{
    return connection_->file->observe(std::move(className), std::move(query), std::move(handler), false);
}

ObservationToken Store::observeChanges(std::string className, Query query,
                                       std::function<void(const CollectionChange&)> handler,
                                       std::function<void(const ObjectRead&)> onObject, bool takesWritten)
{
    return connection_->file->observe(std::move(className), std::move(query), std::move(handler), true,
                                      std::move(onObject), takesWritten);
}

// Follows a single object and, unlike the two above, also passes this store's connection along.
ObservationToken Store::observe(const Object& object, std::function<void(const ObjectChange&)> handler)
{
    return connection_->file->observe(object, std::move(handler), connection_.get());
}

// Unlike the reads of Store, these do not catch errors: an exception reaches Store::write and
// undoes the whole transaction. They use the writing connection, so they see changes the body has
// made but not yet committed.
std::optional<Object> Transaction::object(std::string_view className, const Json& primaryKey)
{
    return connection_.byKey(className, primaryKey);
}

bool Transaction::contains(std::string_view className, const Json& primaryKey)
{
    return connection_.contains(className, primaryKey);
}

std::vector<Object> Transaction::objects(std::string_view className, const Query& query)
{
    return connection_.select(className, query, false);
}

// Moves the object out of the result; an empty result is checked first, since front() needs an
// element.
std::optional<Object> Transaction::first(std::string_view className, const Query& query)
{
    auto objects = connection_.select(className, query, true);
    if (objects.empty())
        return std::nullopt;
    return std::move(objects.front());
}

std::vector<Object> Transaction::linked(const Object& owner, std::string_view property)
{
    return connection_.linked(owner, property);
}

Object Transaction::add(std::string_view className, Json props)
{
    return connection_.add(className, std::move(props));
}

void Transaction::update(const Object& object)
{
    connection_.update(object);
}

void Transaction::writeColumns(std::string_view className, const Json& primaryKey,
                               const std::vector<std::pair<std::string, Json>>& values)
{
    connection_.writeColumns(className, primaryKey, values);
}

void Transaction::writeColumnTexts(std::string_view className, const Json& primaryKey,
                                   const std::vector<ColumnText>& values, std::shared_ptr<const WrittenColumns> written)
{
    connection_.writeColumnTexts(className, primaryKey, values, std::move(written));
}

std::optional<Json> Transaction::property(std::string_view className, const Json& primaryKey, std::string_view property)
{
    return connection_.property(className, primaryKey, property);
}

std::unordered_map<std::int64_t, Json>
Transaction::properties(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property)
{
    return connection_.properties(className, keys, property);
}

void Transaction::propertyTexts(std::string_view className, const std::vector<std::int64_t>& keys,
                                std::string_view property,
                                const std::function<void(std::int64_t key, std::string_view text)>& each)
{
    connection_.propertyTexts(className, keys, property, each);
}

std::unordered_map<std::int64_t, Object>
Transaction::linkListsOf(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property)
{
    return connection_.linkListsOf(className, keys, property);
}

// Only the class name and oid decide what is removed; the object's properties may be outdated.
void Transaction::remove(const Object& object)
{
    connection_.remove(object.className, object.oid);
}

void Transaction::removeAll(std::string_view className)
{
    connection_.removeAll(className);
}

void Transaction::removeAll()
{
    connection_.removeEverything();
}

const ObjectClass& Transaction::objectClass(std::string_view className) const
{
    return connection_.objectClass(className);
}

// Shares ownership, so the StoreFile stays valid for the caller after the transaction has ended.
std::shared_ptr<StoreFile> Transaction::file() const
{
    return connection_.file;
}

} // namespace fleet
