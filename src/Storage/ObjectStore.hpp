#pragma once

#include "Base/Json.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/ObservationToken.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace fleet {

// The object database of the app, on SQLite. Objects are JSON documents of their class's
// properties; child values without identity (a unit's position, its sensors) live inside
// their owner's document, and lists of objects that are queried on their own (a unit's last
// geofences, a resource's geofences) are link lists of object ids kept by the store.
// A `Store` is one connection, used on the thread that opened it only.

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StoreFile;
class Transaction;
class TouchedObjects;

// The JSON text of a property kept in a column of its own, for `Transaction::writeColumnTexts`.
struct ColumnText {
    std::string property;
    std::string text;
    // The text is a patch of the stored object rather than the whole value.
    bool merge = false;
};

// What a write of columns alone wrote, in the writer's own typed terms. The delivery of its
// commit hands it to the observations that take it (`ObjectRead::written`) in place of the row
// read again, so that they bring their values up to date from the values the write already
// had; the store itself never looks inside.
class WrittenColumns {
public:
    virtual ~WrittenColumns() = default;
};

// A property of an object that holds an ordered list of ids of objects of `targetClass`.
// Deleting a target object takes it out of every list; an owned list's objects are deleted
// with their owner.
struct LinkList {
    std::string property;
    std::string targetClass;
    bool owned = true;
};

struct ObjectClass {
    std::string name; // letters, digits and '_' only
    // The property that holds the primary key (an integer or a text); none for classes
    // whose objects are found by queries only.
    std::optional<std::string> primaryKey;
    // The order in which changed properties are reported; others follow by name.
    std::vector<std::string> properties;
    std::vector<LinkList> links;
    // Properties kept in columns of their own beside the document, so that a write of them
    // alone (`Transaction::writeColumns`) neither reads nor rewrites the document: a unit's
    // moving state, which every poll changes.
    std::vector<std::string> columns = {};
};

class WorkerPool;

// The threads a store service works on, given by the composition root; a service built
// without them (as tests build one) starts threads of its own.
struct StoreThreads {
    // The stores' one reading and writing thread (a connection serves the thread it was
    // opened on).
    std::shared_ptr<WorkerPool> io;
    // Where a poll's writes are prepared, spent data freed and the log copied back.
    std::shared_ptr<WorkerPool> background;
};

struct StoreConfiguration {
    std::filesystem::path file;
    // Kept in the file's user_version; a file of another version is deleted when opened,
    // unless `keepsOlderVersions` is set.
    std::int64_t schemaVersion = 0;
    std::vector<ObjectClass> schema;
    // A file of an older version is kept and brought up to date: `migration` (when set) runs
    // once, with the file's version, in the write transaction that then sets `schemaVersion`.
    // A failed migration leaves the file as it was and the opening fails. A file of a newer
    // version is never opened, so that no data of a newer app is thrown away.
    bool keepsOlderVersions = false;
    std::function<void(Transaction& transaction, std::int64_t oldVersion)> migration;
    // Asked once per process, when the file is first opened, with its total and used bytes.
    std::function<bool(std::int64_t totalBytes, std::int64_t usedBytes)> shouldCompactOnLaunch;
    // Where observations are delivered; they are registered there too.
    std::shared_ptr<DispatchQueue> resultQueue;
    // Where a long log is copied back into the file, off the writer's thread; a thread of the
    // process's own when empty.
    std::shared_ptr<DispatchQueue> checkpointQueue;
    // The log is copied back once it holds this many bytes, or at the first commit that comes
    // `checkpointInterval` after the last copy. The writes of a poll rewrite the same rows
    // every time, and a copy takes only each page's latest version: copied after every poll,
    // the fleet's pages would be copied every poll; after a few, once for all of them. The
    // interval bounds what a power loss can take from the log, which only a copy syncs
    // (synchronous = NORMAL): the commits of about a minute, the server's data that the next
    // polls bring again.
    std::int64_t checkpointBytes = 64 * 1024 * 1024;
    std::chrono::milliseconds checkpointInterval{60'000};
    // How long a connection waits for a lock that another one holds before its operation
    // fails (a write tries again, see `Store::write`); a file that stays locked is never taken
    // for a damaged one.
    int busyTimeoutMilliseconds = 10000;
};

// A plain copy of a stored object. `oid` is its identity in the store (0: not stored).
struct Object {
    std::string className;
    std::int64_t oid = 0;
    Json props = Json::object();

    const Json& operator[](std::string_view property) const;
    // The integers listed under `property` (the ids of a link list, for one).
    std::vector<std::int64_t> ids(std::string_view property) const;
};

// An object as a delivery read it: its document, and the stored texts of the properties that
// its class keeps in columns of their own, not yet read into values. A conversion that reads
// those texts itself builds no tree of them; `object()` gives the whole copy, reading them once.
// Valid only during the call it is handed to.
class ObjectRead {
public:
    // An object read whole.
    explicit ObjectRead(const Object& whole) : whole_(&whole), complete_(true) {}
    // An object of `cls` whose document is the stored text `body`, read when first asked for,
    // and whose column texts are `texts`, one per column (null data: the column is empty).
    ObjectRead(const ObjectClass& cls, std::int64_t oid, std::string_view body,
               const std::vector<std::string_view>& texts)
        : cls_(&cls), body_(body), texts_(&texts)
    {
        read_.className = cls.name;
        read_.oid = oid;
    }
    // Reads the stored texts of an object's row: its document and one text per column (none:
    // the column is empty); throws `StoreError` when the row is gone.
    using RowLoader =
        std::function<void(std::int64_t oid, std::string& body, std::vector<std::optional<std::string>>& texts)>;
    // An object of which a commit wrote only columns, handed with the values it wrote and not
    // read; its row is read through `loader` only when something of it is asked for.
    ObjectRead(const ObjectClass& cls, std::int64_t oid, const WrittenColumns& written, const RowLoader& loader)
        : cls_(&cls), written_(&written), loader_(&loader)
    {
        read_.className = cls.name;
        read_.oid = oid;
    }

    std::int64_t oid() const { return whole_ ? whole_->oid : read_.oid; }
    const std::string& className() const { return whole_ ? whole_->className : read_.className; }
    // The object with at least the properties of its document. Those kept in columns of
    // their own are there too once `object()` has been asked for. An unreadable document
    // throws `StoreError`.
    const Object& document() const;
    // The stored text of a property kept in a column of its own, when the column holds one and
    // it has not been read into the object yet; none otherwise (the object then has it, if at all).
    std::optional<std::string_view> columnText(std::string_view property) const;
    // The value of that text (null without one); an unreadable text throws `StoreError`.
    Json columnValue(std::string_view property) const;
    // The whole object, with every property read.
    const Object& object() const;

    // What the commit wrote to the object, when it wrote nothing but columns and the observation
    // takes written values: then its document is as delivered before (`unchangedDocumentAt`),
    // and applying these to the value delivered last gives its value now. Null otherwise.
    const WrittenColumns* written() const { return written_; }

    // Where the object was in the result last delivered to the observation it is handed to,
    // when nothing but properties kept in columns of their own has been written to it since:
    // that observation's value of it needs only those. None otherwise.
    std::optional<std::size_t> unchangedDocumentAt() const { return unchangedDocumentAt_; }

    // A value made from the object once for all that ask with the same key, the function that
    // makes it: observations that convert alike share one conversion of each object. Once the
    // read is over, a holder of the last reference may move the value away.
    template <class T, class Make>
    std::shared_ptr<T> shared(void (*key)(), Make make) const
    {
        for (const auto& [kind, made, value] : shared_)
            if (made == key && *kind == typeid(T))
                return std::static_pointer_cast<T>(value);
        auto value = std::make_shared<T>(make());
        shared_.emplace_back(&typeid(T), key, value);
        return value;
    }

    // The values made from one object, by kind and key.
    using Made = std::vector<std::tuple<const std::type_info*, void (*)(), std::shared_ptr<void>>>;

private:
    friend class StoreFile;
    // Reads the row of an object handed with its written values, once.
    void load() const;
    const Object* whole_ = nullptr;
    const ObjectClass* cls_ = nullptr;
    mutable std::string_view body_;
    mutable const std::vector<std::string_view>* texts_ = nullptr;
    const WrittenColumns* written_ = nullptr;
    const RowLoader* loader_ = nullptr;
    mutable std::string loadedBody_;
    mutable std::vector<std::optional<std::string>> loadedTexts_;
    mutable std::vector<std::string_view> loadedViews_;
    mutable Object read_;
    mutable bool parsed_ = false;
    mutable bool complete_ = false;
    mutable std::optional<std::size_t> unchangedDocumentAt_;
    mutable Made shared_;
};

enum class Compare {
    equal,
    notEqual,
    less,
    lessOrEqual,
    greater,
    greaterOrEqual,
    in
};

// A conjunction of property comparisons and a sort. Every value is bound to the SQL
// statement as a parameter; properties are JSON paths, bound as well.
struct Query {
    struct Term {
        std::string property;
        Compare compare;
        Json value; // an array for `in`
    };
    struct SortKey {
        std::string property;
        bool ascending = true;
    };
    std::vector<Term> terms;
    std::vector<SortKey> sort; // texts sort by the natural name order; ties by store order

    Query& where(std::string property, Compare compare, Json value);
    Query& whereIn(std::string property, const std::vector<std::int64_t>& values);
    Query& sortedBy(std::string property, bool ascending = true);
};

struct CollectionChange {
    enum class Kind {
        initial,
        update,
        error
    };
    Kind kind = Kind::initial;
    std::vector<Object> objects; // the whole current result
    // Deletions are positions in the previous result, insertions and modifications in the new one.
    std::vector<int> deletions, insertions, modifications;
    std::string error;
    // With changed-only delivery: the ids of the whole current result in order, while
    // `objects` holds only the objects read again (those new to the result or changed, and
    // perhaps others that were touched); every other object is as delivered before.
    std::vector<std::int64_t> ids;
};

struct ObjectChange {
    enum class Kind {
        change,
        deleted,
        error
    };
    Kind kind = Kind::change;
    Object object;                       // the new copy, for `change`
    std::vector<std::string> properties; // the changed properties, for `change`
    std::string error;
};

class Store;

// Keeps the connections of the stores it opened once they are closed, for the next opening of
// the same file on the same thread: opening a file, reading its schema and preparing the
// statements cost more than most operations. A connection it keeps holds the file open, with
// no lock and no transaction; the pool closes them when it is destroyed or told to.
class StoreConnectionPool {
public:
    StoreConnectionPool();
    ~StoreConnectionPool();
    StoreConnectionPool(const StoreConnectionPool&) = delete;
    StoreConnectionPool& operator=(const StoreConnectionPool&) = delete;

    // As `Store::open`, taking up a kept connection of this thread when there is one.
    std::unique_ptr<Store> open(const StoreConfiguration& configuration, std::string* error = nullptr) const;
    void closeIdle();

    struct State;

private:
    std::shared_ptr<State> state_;
};

class Store {
public:
    // Opens the file on the calling thread, creating, migrating away or compacting it on its
    // first opening in the process. Gives none, with the reason in `error`, on failure.
    static std::unique_ptr<Store> open(const StoreConfiguration& configuration, std::string* error = nullptr);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Reads log a failure at error level and give nothing.
    std::optional<Object> object(std::string_view className, const Json& primaryKey) const;
    std::vector<Object> objects(std::string_view className, const Query& query = {}) const;
    // The same objects handed to `each` one at a time as they are read, so that a reader that
    // keeps a few properties of every unit never holds the whole result. `each` may read the
    // store meanwhile (linked objects, objects by key), but not the same query: its statement is
    // the one being stepped. False on failure, after the objects read before it were handed on.
    bool eachObject(std::string_view className, const Query& query, const std::function<void(Object&&)>& each) const;
    std::optional<Object> first(std::string_view className, const Query& query) const;
    std::vector<Object> linked(const Object& owner, std::string_view property) const;
    // The stored text of one property of every object whose integer primary key is listed
    // ("null" when it has none), handed to `each(key, text)` as read, no value built; keys
    // that no object has are passed over. False on failure.
    bool propertyTexts(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property,
                       const std::function<void(std::int64_t key, std::string_view text)>& each) const;

    // Runs `body` in one write transaction and commits it. A failure (an exception of the body
    // or of the database) rolls back, is logged at error level and gives false. After a commit
    // that changed something, every observation of the file is notified unless `notify` is false.
    // The writes of this process on one file take turns, each waiting for the one before however
    // long it takes; a write lock held by another process is waited for `lockedWriteAttempts`
    // times the busy timeout, with the pauses of `lockedWritePause` between, before it fails.
    bool write(const std::function<void(Transaction&)>& body, bool notify = true);
    static constexpr int lockedWriteAttempts = 4;
    // The first pause; each next one is four times as long.
    static constexpr int lockedWritePauseMilliseconds = 100;
    // The same, then closes the store. Its connection, with the pages the write left in its
    // cache, goes to the delivery of the commit's changes first, which so reads the touched
    // rows without reading them from the file again; it then goes back to the pool.
    static bool writeAndClose(std::unique_ptr<Store> store, const std::function<void(Transaction&)>& body);
    // For a writer of a queue of its own, before its write: while the file's log is longer than
    // the file, waits (a few seconds at most) for the copy back under way, so that the write
    // can start the log anew instead of making it longer still, as writes in a row (a
    // sign-in's) would. A thread that must never wait, the main one, writes without it.
    void awaitCopyOfALongLog() const;
    // The page cache of a connection that writes, in KiB: a poll rewrites the moving state of
    // every unit in one transaction; the pages 10,000 units dirty are some 27 MB. A cache that
    // held them all spared spilling them to the log before the commit, but the units' pages are
    // each written once a poll, so a spilled page costs no more than one written at the commit,
    // and the pages read again (the items' type codes, the tables' inner pages) are few and stay:
    // a cache of a third of the poll writes it in the same time and takes 18 MB less at a first
    // poll of 10,000 units. Connections that only read keep the small default cache.
    static constexpr int writeCacheKibibytes = 8192;

    // Observations; call these on the configuration's result queue. The collection's
    // `initial` follows on that queue; an object observation starts from the copy given.
    ObservationToken observe(std::string className, Query query, std::function<void(const CollectionChange&)> handler);
    // The same with changed-only delivery: after the `initial` of every object, an update
    // reads and gives only the objects that the commit touched.
    // With `onObject`, every object read for a delivery (the whole result for `initial`, the
    // touched objects for an update) goes to it as soon as it is read, before that delivery's
    // handler runs, and `objects` stays empty, so that a large result is never held whole. An
    // object may be handed on for a commit that then delivers nothing; it is as delivered before.
    // The object handed on may leave the properties kept in columns of their own unread.
    // With `takesWritten`, an object of which a commit wrote only columns with their values
    // (`WrittenColumns`) is handed on with those values, its row not read again, whenever the
    // query names no such column.
    ObservationToken observeChanges(std::string className, Query query,
                                    std::function<void(const CollectionChange&)> handler,
                                    std::function<void(const ObjectRead&)> onObject = {}, bool takesWritten = false);
    ObservationToken observe(const Object& object, std::function<void(const ObjectChange&)> handler);

    struct Connection;

private:
    friend class StoreFile;
    friend class StoreConnectionPool;
    static std::unique_ptr<Store> open(const StoreConfiguration& configuration, std::string* error,
                                       const std::shared_ptr<StoreConnectionPool::State>& pool);
    Store(std::unique_ptr<Connection> connection, std::weak_ptr<StoreConnectionPool::State> pool);
    // With `committed`, the changes of the commit go to it rather than to the observations, and
    // `commitHeld` keeps the file's commits held until the caller has told them.
    bool write(const std::function<void(Transaction&)>& body, bool notify,
               std::map<std::string, TouchedObjects, std::less<>>* committed,
               std::unique_lock<std::mutex>* commitHeld = nullptr);
    // Begins the write transaction, waiting for a lock held elsewhere as `write` says; throws
    // `StoreError` when the lock stays held or the database fails.
    void beginWrite();
    std::unique_ptr<Connection> connection_;
    std::weak_ptr<StoreConnectionPool::State> pool_;
    std::thread::id thread_;
    // Lent to another thread, which closes it: the connection goes back to the pool of the
    // thread that opened it all the same.
    bool lent_ = false;
};

// The writing side of one open transaction. Every failure throws `StoreError`.
class Transaction {
public:
    std::optional<Object> object(std::string_view className, const Json& primaryKey);
    bool contains(std::string_view className, const Json& primaryKey);
    std::vector<Object> objects(std::string_view className, const Query& query = {});
    std::optional<Object> first(std::string_view className, const Query& query);
    std::vector<Object> linked(const Object& owner, std::string_view property);

    // Adds an object. With a primary key, an object of the same key is replaced in place
    // (keeping its identity); the key must be present in `props`.
    Object add(std::string_view className, Json props);
    // Writes the properties of an object read earlier in this transaction.
    void update(const Object& object);
    // Writes properties that the class keeps in columns of their own to the object with the
    // primary key, without reading it; nothing when no object has the key.
    void writeColumns(std::string_view className, const Json& primaryKey,
                      const std::vector<std::pair<std::string, Json>>& values);
    // The same with the stored texts of the values; see `ColumnText`. `written`, when given,
    // holds the same values in the writer's terms, for the observations that take them.
    void writeColumnTexts(std::string_view className, const Json& primaryKey, const std::vector<ColumnText>& values,
                          std::shared_ptr<const WrittenColumns> written = nullptr);
    // One property of the object with the primary key as stored (null when it has none);
    // none when no object has the key.
    std::optional<Json> property(std::string_view className, const Json& primaryKey, std::string_view property);
    // The same property of every object whose integer primary key is listed, read in one
    // statement, by key; keys that no object has are left out.
    std::unordered_map<std::int64_t, Json> properties(std::string_view className, const std::vector<std::int64_t>& keys,
                                                      std::string_view property);
    // The same as stored texts, handed to `each(key, text)` as read (see `Store::propertyTexts`).
    void propertyTexts(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property,
                       const std::function<void(std::int64_t key, std::string_view text)>& each);
    // The link list `property` of every object whose integer primary key is listed and whose
    // list holds any ids, read from the store's own record of the links, by key, no document
    // read: each owner is its identity and that list alone, enough for `linked`. Keys of
    // objects with an empty list, or of none, are left out.
    std::unordered_map<std::int64_t, Object>
    linkListsOf(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property);
    void remove(const Object& object);
    void removeAll(std::string_view className);
    void removeAll();

    // The declaration of a class of the store's schema.
    const ObjectClass& objectClass(std::string_view className) const;
    // The file written, for what follows the write off its thread.
    std::shared_ptr<StoreFile> file() const;

private:
    friend class Store;
    friend class StoreFile;
    explicit Transaction(Store::Connection& connection) : connection_(connection) {}
    Store::Connection& connection_;
};

} // namespace fleet
