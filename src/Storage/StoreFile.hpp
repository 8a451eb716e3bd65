#pragma once

#include "Storage/ObjectStore.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

struct sqlite3;

namespace fleet {

struct StoreObservation;

// What one write transaction touched, by class: the ids of the objects it added, changed or
// deleted, or every object of the class. A poll touches thousands of rows one by one, so the
// ids are listed as they come and put in order once, by `settle()`, rather than kept in a tree.
class TouchedObjects {
public:
    TouchedObjects() = default;
    explicit TouchedObjects(std::int64_t oid) { touch(oid); }

    bool all() const { return all_; }
    void touchAll()
    {
        all_ = true;
        touched_.clear();
        settled_ = true;
    }
    // With `onlyColumns`, the write changed only properties kept in columns of their own. The row
    // keeps that mark only when every write to it had it. `written` holds what the write wrote
    // in the writer's terms; a row keeps it only when that write was the one to touch it.
    void touch(std::int64_t oid, bool onlyColumns = false, std::shared_ptr<const WrittenColumns> written = nullptr)
    {
        if (all_)
            return;
        settled_ = settled_ && (touched_.empty() || touched_.back().oid < oid);
        touched_.push_back({oid, onlyColumns, onlyColumns ? std::move(written) : nullptr});
    }
    void merge(const TouchedObjects& other)
    {
        if (all_)
            return;
        if (other.all_) {
            touchAll();
            return;
        }
        settled_ = settled_ && other.settled_ &&
                   (touched_.empty() || other.touched_.empty() || touched_.back().oid < other.touched_.front().oid);
        touched_.insert(touched_.end(), other.touched_.begin(), other.touched_.end());
        settle();
    }
    // Puts the ids in order, each once; the asking below needs that.
    void settle();

    // The ids in order, each once.
    std::vector<std::int64_t> oids() const;
    std::size_t size() const { return touched_.size(); }
    bool contains(std::int64_t oid) const { return find(oid) != nullptr; }
    // Whether only properties kept in columns of their own were written to the row: its document
    // is as it was.
    bool columnsOnly(std::int64_t oid) const
    {
        const Touch* touch = find(oid);
        return touch && touch->onlyColumns;
    }

    struct Touch {
        std::int64_t oid;
        bool onlyColumns;
        std::shared_ptr<const WrittenColumns> written;
    };
    // Each touched row once, by id.
    const std::vector<Touch>& touches() const { return touched_; }
    const Touch* find(std::int64_t oid) const;

private:
    bool all_ = false;
    bool settled_ = true;
    std::vector<Touch> touched_;
};
using TouchedClasses = std::map<std::string, TouchedObjects, std::less<>>;

// What the process knows of one store file: whether it has been prepared (created, its schema
// version checked, compacted), its schema, and the observations of its objects. There is one
// per file path for the whole process.
class StoreFile {
public:
    // The file of the configuration, prepared when it was not yet in this process or was
    // replaced on disk since. Throws StoreError when it cannot be prepared.
    static std::shared_ptr<StoreFile> prepared(const StoreConfiguration& configuration);

    const ObjectClass* objectClass(std::string_view name) const;
    // Counts the preparations of the file: a connection opened before the latest one is on a
    // file that has since been replaced, set aside or created anew.
    std::uint64_t generation() const { return generation_.load(); }
    const std::vector<ObjectClass>& schema() const { return configuration_.schema; }
    const std::filesystem::path& path() const { return configuration_.file; }

    // With the store that committed, lent to the delivery of the changes (`Store::writeAndClose`).
    void didCommit(const TouchedClasses& touched, std::unique_ptr<Store> writer = nullptr);
    // Held by a write from its commit until `didCommit`, and by a delivery from taking the
    // pending changes until its read has begun: each delivery then reads exactly the commits
    // whose changes it took.
    [[nodiscard]] std::unique_lock<std::mutex> holdCommits() { return std::unique_lock(commitMutex_); }
    // The turn of one write transaction of this process on the file, taken before its BEGIN and
    // given up once it has committed or rolled back: the process's writers wait for each other
    // here, for as long as the one that writes takes, and never in SQLite's busy wait, which
    // gives up after the busy timeout. A second write on the thread that holds the turn would
    // wait for itself: it throws `StoreError` instead.
    class WriteTurn {
    public:
        explicit WriteTurn(StoreFile& file);
        ~WriteTurn();
        WriteTurn(const WriteTurn&) = delete;
        WriteTurn& operator=(const WriteTurn&) = delete;

    private:
        StoreFile& file_;
    };
    ObservationToken observe(std::string className, Query query, std::function<void(const CollectionChange&)> handler,
                             bool changedOnly, std::function<void(const ObjectRead&)> onObject = {},
                             bool takesWritten = false);
    // Reads the object again through `connection` once registered, when one is given.
    ObservationToken observe(const Object& object, std::function<void(const ObjectChange&)> handler,
                             Store::Connection* connection);

    explicit StoreFile(StoreConfiguration configuration);

    // The page size of a new file. A unit's row with its moving state takes over 2 KiB, so
    // that a 4 KiB page holds one and leaves nearly half of itself empty, while an 8 KiB page
    // holds three: a poll that rewrites every unit then reads and logs a third fewer bytes.
    static constexpr int pageBytes = 8192;

    // Told by every connection of the file after each commit, with the pages its log holds.
    // A log that is long or old (`StoreConfiguration::checkpointBytes`, `checkpointInterval`)
    // is copied back into the file off the writer's thread, so that neither that write nor
    // the next small one waits for it; only a log far longer than that is copied back by the
    // committing connection itself. The lengths are in bytes, whatever the file's page size.
    // So that the log never grows past the file (or `minimumLogBytes`, of a small file), it is
    // also copied back once one more commit of the size of the last would take it past that,
    // and a log started anew is cut back to it (`logLimit`): the next write starts the log anew
    // once the copy has ended, which it has well before the next poll.
    static int walCommitted(void* file, sqlite3* db, const char* database, int pages);
    static constexpr std::int64_t minimumLogBytes = 1024 * 1024;
    // The longest log that a connection keeps after the log started anew (its
    // journal_size_limit): the file's size when last measured, or `minimumLogBytes`.
    std::int64_t logLimit() const { return std::max(fileBytes_.load(), minimumLogBytes); }
    // Before a write begins: while the log is longer than that, waits for the copy back that
    // is asked for or running to end, so that the write can start the log anew rather than
    // make it longer still (writes in a row, as a sign-in's, come faster than the copies).
    void awaitCopyOfALongLog();
    static constexpr std::int64_t inlineCheckpointBytes = 192 * 1024 * 1024;
    static constexpr const char* checkpointQueueLabel = "tolvar.storage.checkpoint.queue";
    // After a write or a delivery of at least `largeBatch` objects: the memory that its
    // values took, now freed in the arenas of the threads that built them, is handed back,
    // so that the process holds what it uses rather than what every thread once held. Writes
    // and change deliveries come again with every poll, which takes that memory up again:
    // after those (`recurring`) it is handed back only when the batch is larger than any
    // before on this file, since handing it back after every poll would cost each poll the
    // hand-back and the faults that take the memory up again.
    void releaseFreedMemory(std::size_t objects, bool recurring);
    static constexpr std::size_t largeBatch = 1000;

private:
    void scheduleCheckpoint();
    void prepare();
    void migrate(sqlite3* db, std::int64_t oldVersion);
    void deliverInitial(const std::shared_ptr<StoreObservation>& observation);
    void deliverChanges();
    std::optional<CollectionChange> updateCollection(StoreObservation& observation, const TouchedObjects& touched,
                                                     Store::Connection& connection);
    // The changed-only observations of one class after a commit that touched some of its
    // objects: each touched object is read once for all of them. One change (or none) per
    // observation, in their order.
    std::vector<std::optional<CollectionChange>> updateTouched(const std::vector<StoreObservation*>& observations,
                                                               const TouchedObjects& touched,
                                                               Store::Connection& connection);
    ObservationToken add(std::shared_ptr<StoreObservation> observation);
    DispatchQueue& resultQueue() const;

    StoreConfiguration configuration_;
    std::map<std::string, const ObjectClass*, std::less<>> classes_;
    std::mutex mutex_;
    // Taken before `mutex_` where both are held.
    std::mutex commitMutex_;
    // Held by a `WriteTurn`, taken before `commitMutex_`; `writer_` is the thread that holds it.
    std::mutex writeMutex_;
    std::atomic<std::thread::id> writer_{};
    std::optional<std::pair<std::uint64_t, std::uint64_t>> identity_; // device and inode when prepared
    std::vector<std::shared_ptr<StoreObservation>> observations_;
    TouchedClasses pending_;
    bool scheduled_ = false;
    std::atomic<std::uint64_t> generation_{0};
    // The page size of the file as prepared.
    std::atomic<std::int64_t> pageSize_{pageBytes};
    // The connections that deliver observations.
    StoreConnectionPool deliveryConnections_;
    // The store of the latest commit, lent to the delivery that follows it: its cache holds
    // the pages of the rows the commit touched, which the delivery reads again.
    std::unique_ptr<Store> lent_;
    std::atomic<bool> checkpointScheduled_{false};
    // The file's size when prepared or last copied into, and the log's pages at the last commit.
    std::atomic<std::int64_t> fileBytes_{0};
    std::atomic<std::int64_t> loggedPages_{0};
    // The connection that copies the log back, kept between copies on the copying queue; closed
    // when the file is prepared anew.
    std::mutex checkpointMutex_;
    sqlite3* checkpointDb_ = nullptr;
    // The copies asked for and not yet ended, told to `awaitCopyOfALongLog`.
    std::mutex copyingMutex_;
    std::condition_variable copied_;
    int copying_ = 0;
    std::uint64_t checkpointGeneration_ = 0;
    void closeCheckpointConnection();
    // When the log was last handed to be copied back, or the file prepared (steady clock, nanoseconds).
    std::atomic<std::int64_t> lastCheckpoint_{0};
    // Counts the deliveries of changes, which mark the rows they hand on unread.
    std::uint64_t deliveries_ = 0;
    // Counts the commits told to `didCommit`.
    std::atomic<std::uint64_t> commits_{0};
    // What the last initial delivery of a class made of each row it read (`ObjectRead::shared`),
    // by object id with the row's hash, and how many commits there were before it read them:
    // the next observation of the class that reads a row unchanged takes the same values, so
    // that observations made one after another hold one conversion of each object, not one
    // each. On the result queue only; the next delivery of changes lets it go.
    struct InitialRead {
        std::uint64_t commits = 0;
        std::unordered_map<std::int64_t, std::pair<std::size_t, ObjectRead::Made>> rows;
    };
    std::map<std::string, InitialRead, std::less<>> initialReads_;
    // The largest recurring batch after which memory was handed back (`releaseFreedMemory`).
    std::atomic<std::size_t> largestReleased_{0};
    // The process that may hand checkpoints to a thread: a forked child has none of its threads.
    const int process_;
};

// How a collection result changed between two reads, in the store's index convention.
// `previous` and `current` hold (object id, content hash) pairs in result order.
struct CollectionDiff {
    std::vector<int> deletions, insertions, modifications;
    bool empty() const { return deletions.empty() && insertions.empty() && modifications.empty(); }
};
CollectionDiff diffCollections(const std::vector<std::pair<std::int64_t, std::size_t>>& previous,
                               const std::vector<std::pair<std::int64_t, std::size_t>>& current);

} // namespace fleet
