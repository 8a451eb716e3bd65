/*
 * Moves the messages of an older SQLite-based store into the received-push store and then removes
 * the old files. migrate drives it all: openOldStore collects the stored JSON objects, carryOver
 * turns each into a message, save commits them together, and removeOldFiles runs last. SQLite
 * errors travel as OldStoreError from the connection class to openOldStore, which turns them into
 * a state that migrate can switch on. The steps keep their order because the old data may go only
 * after the new copy is committed.
 */
#include "Storage/MigratorToVersion2.hpp"

#include "Platform/AppPaths.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/RecordKeys.hpp"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

namespace fleet {

namespace {

// Not derived from std::exception, so only a handler for this very type catches it; openOldStore
// has that handler.
struct OldStoreError {
    int code;
    std::string message;
};

// A read-only connection to the old file; every failure throws OldStoreError.
class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const std::filesystem::path& file)
    {
        // Without the create flag a missing file is an error, not a new empty database. Opening
        // does not yet read the header, so a file that is no database is found out only when the
        // first statement runs.
        int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        // Waits up to 2000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 2000);
    }
    ~ReadOnlyDatabase()
    {
        // The statement goes before its connection. Both calls accept null, so a connection that
        // never prepared anything closes the same way.
        sqlite3_finalize(statement_);
        sqlite3_close_v2(db_);
    }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    // One statement is alive at a time: preparing the next one ends the former and any text view
    // taken from it.
    void prepare(const char* sql)
    {
        sqlite3_finalize(statement_);
        // Cleared so that the destructor cannot finalize the former statement a second time.
        statement_ = nullptr;
        if (int rc = sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr); rc != SQLITE_OK)
            fail(rc);
    }
    // Fills the first parameter. SQLITE_STATIC means SQLite keeps the pointer and makes no copy,
    // so the text must outlive the statement's use; the class name constant does.
    void bind(const char* text)
    {
        if (int rc = sqlite3_bind_text(statement_, 1, text, -1, SQLITE_STATIC); rc != SQLITE_OK)
            fail(rc);
    }
    // True while there is a row to read and false at the end; any other result, such as a busy
    // file, throws, so a loop cannot mistake a failure for the end.
    bool step()
    {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }
    // Reads column 0 of the current row, so step must have returned true just before.
    std::int64_t integer() const { return sqlite3_column_int64(statement_, 0); }
    // The view points into SQLite's memory and ends with the next step or prepare. A NULL column
    // gives none, while an empty text gives an empty view.
    std::optional<std::string_view> text() const
    {
        auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, 0));
        if (!data)
            return std::nullopt;
        // The length is asked for after the text, so that it counts the bytes of the UTF-8 form
        // just fetched.
        return std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(statement_, 0)));
    }

private:
    // The message is copied into the error because SQLite's buffer belongs to the connection.
    // Without a handle only the general text for the code is available.
    [[noreturn]] void fail(int rc) const { throw OldStoreError{rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)}; }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// Removed in this order once the messages are moved; the older app kept these beside its store.
std::vector<std::filesystem::path> oldFiles(const std::filesystem::path& oldStore,
                                            const std::filesystem::path& documents)
{
    // Suffixes are appended to the whole name: "default.realm" gives "default.realm.lock".
    const std::string name = oldStore.string();
    return {oldStore,
            name + ".lock",
            name + ".note",
            name + ".management",
            documents / "Model.sqlite",
            documents / "Model.sqlite-shm",
            documents / "Model.sqlite-wal"};
}

void removeOldFiles(const std::filesystem::path& oldStore, const std::filesystem::path& documents)
{
    for (const auto& file : oldFiles(oldStore, documents)) {
        // The error code overloads do not throw on file errors, so one file that cannot be removed
        // does not stop the rest.
        std::error_code error;
        if (std::filesystem::remove_all(file, error) == 0 || error)
            spdlog::debug("error while removing realm files");
        if (file == oldStore) {
            // Reading the old store left its journal files; they go with it.
            std::filesystem::remove(file.string() + "-wal", error);
            std::filesystem::remove(file.string() + "-shm", error);
        }
    }
}

} // namespace

MigratorToVersion2::OldStore MigratorToVersion2::openOldStore(const std::filesystem::path& file)
{
    OldStore old;
    try {
        ReadOnlyDatabase database(file);
        database.prepare("PRAGMA user_version");
        // Decides below whether the objects are read at all: version 2 is below 3 and is read,
        // version 3 gives an empty list.
        old.schemaVersion = database.step() ? database.integer() : 0;
        // Looks for the table first, since selecting from a missing one would fail and keep the
        // file for another launch. Without the table the store counts as read and empty.
        database.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        database.bind(oldClassName);
        bool hasClass = database.step() && database.integer() > 0;
        if (hasClass && old.schemaVersion < oldSchemaVersion) {
            // The name is written out because SQLite cannot bind a table name. With ascending oid,
            // the higher one of two objects with the same unique id is saved last and wins.
            database.prepare("SELECT body FROM \"QVNotification\" ORDER BY oid");
            while (database.step()) {
                auto body = database.text();
                auto object = body ? json::parse(*body) : std::nullopt;
                // A NULL body, broken JSON and JSON that is no object are all skipped with a
                // warning, and reading goes on.
                if (object && object->is_object())
                    old.objects.push_back(std::move(*object));
                else
                    spdlog::warn("an object of the older store is not readable and is not carried over");
            }
        }
        // Set only after every statement has run through; a failure midway leaves the state to the
        // handler, whatever objects were already collected.
        old.state = OldStore::State::read;
    } catch (const OldStoreError& failure) {
        // Only "not a database" is treated as lasting; a locked or damaged file, for example,
        // stays "failed" and is tried again.
        old.state = failure.code == SQLITE_NOTADB ? OldStore::State::notAStore : OldStore::State::failed;
        old.error = failure.message;
    }
    return old;
}

std::optional<XJNotification> MigratorToVersion2::carryOver(const Json& oldObject)
{
    auto name = json::read(oldObject, "name", json::text);
    auto userId = json::read(oldObject, "user_id", json::int64);
    auto unitId = json::read(oldObject, "unit_id", json::int64);
    auto time = json::read(oldObject, "time", json::int64);
    auto text = json::read(oldObject, "text", json::text);
    auto readed = json::read(oldObject, "readed", json::boolean);
    // Tests whether the values are present, not what they are: a message whose "readed" is false
    // passes.
    if (!name || !userId || !unitId || !time || !text || !readed)
        return std::nullopt;
    XJNotification notification;
    notification.name = std::move(*name);
    notification.userId = *userId;
    notification.unitId = *unitId;
    notification.unitName = json::read(oldObject, "unit_name", json::text);
    notification.time = *time;
    notification.params = json::read(oldObject, "params", json::text);
    notification.customParams = json::read(oldObject, "custom_params", json::text);
    notification.text = std::move(*text);
    notification.serverUrlHash = json::read(oldObject, "server_url_hash", json::int64);
    notification.readed = *readed;
    // Uses the notification's fields because name and text were moved out of the locals above. The
    // id must therefore come after those assignments.
    notification.uniqueId = receivedMessageUniqueId(notification.time, notification.unitId, notification.text,
                                                    notification.userId, notification.name);
    return notification;
}

bool MigratorToVersion2::save(const std::vector<XJNotification>& notifications, const PushStorage& pushStorage,
                              const PushRecordContext& context)
{
    auto store = pushStorage.openStore();
    // A store that does not open gives false without a write. The last argument turns off the
    // notification.
    return store &&
           store->write(
               [&](Transaction& transaction) {
                   for (const auto& notification : notifications)
                       transaction.add(RlmXJNotification::className, RlmXJNotification::init(notification, context));
               },
               false);
}

void MigratorToVersion2::migrate(UserDefaults& defaults, const AppPaths& paths, const PushStorage& pushStorage,
                                 const PushRecordContext& context)
{
    if (defaults.boolean(migratedDefaultsKey).value_or(false))
        return;
    const auto oldStore = paths.data / oldStoreFileName;
    std::error_code missing;
    if (!std::filesystem::exists(oldStore, missing)) {
        defaults.set(migratedDefaultsKey, true);
        return;
    }

    // The connection is closed by the time this returns, so the file can be renamed or deleted
    // below.
    OldStore old = openOldStore(oldStore);
    switch (old.state) {
    case OldStore::State::failed:
        spdlog::error("the older store cannot be read ({}); it is kept for the next launch", old.error);
        return;
    case OldStore::State::notAStore: {
        // It never becomes readable; kept aside, so that nothing of it is thrown away.
        std::error_code error;
        std::filesystem::rename(oldStore, oldStore.string() + ".damaged", error);
        if (error) {
            spdlog::error("the older store is not a store ({}) and cannot be set aside: {}", old.error,
                          error.message());
            return;
        }
        spdlog::error("the older store is not a store ({}); set aside as {}.damaged", old.error, oldStoreFileName);
        // Goes on with no objects: nothing is saved, the remaining old files are removed and the
        // flag is set. The renamed file is not on the removal list.
        break;
    }
    case OldStore::State::read:
        break;
    }

    std::vector<XJNotification> notifications;
    for (const auto& object : old.objects)
        if (auto notification = carryOver(object))
            notifications.push_back(std::move(*notification));
    // With nothing to carry over, the received-push store is not even opened and the old files may
    // go.
    if (!notifications.empty() && !save(notifications, pushStorage, context)) {
        spdlog::error("the messages of the older store were not moved; it is kept for the next launch");
        return;
    }
    // Files first, flag second: if the process ends between the two, the next launch finds no old
    // store and sets the flag in the early branch.
    removeOldFiles(oldStore, paths.documents);
    defaults.set(migratedDefaultsKey, true);
}

} // namespace fleet
