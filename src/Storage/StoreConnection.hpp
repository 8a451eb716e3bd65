#pragma once

// The connection behind a Store, shared by the store and its observation delivery.

#include "Base/JsonScan.hpp"
#include "Storage/ObjectStore.hpp"
#include "Storage/StoreFile.hpp"
#include "Storage/StoredNameOrder.hpp"
#include "Storage/StoredText.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <set>
#include <unordered_map>

namespace fleet {
// A prepared statement of the connection's cache, reset when the use ends.
class StoreStatement {
public:
    StoreStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    ~StoreStatement()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    StoreStatement& bind(const Json& value)
    {
        if (value.is_string())
            return bind(value.get_ref<const std::string&>());
        if (value.is_structured() || value.is_binary())
            return bind(value.dump());
        int index = ++bound_;
        int rc = SQLITE_OK;
        switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            rc = sqlite3_bind_null(statement_, index);
            break;
        case Json::value_t::boolean:
            rc = sqlite3_bind_int64(statement_, index, value.get<bool>() ? 1 : 0);
            break;
        case Json::value_t::number_integer:
            rc = sqlite3_bind_int64(statement_, index, value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            if (auto exact = json::int64(value))
                rc = sqlite3_bind_int64(statement_, index, *exact);
            else
                rc = sqlite3_bind_double(statement_, index, value.get<double>());
            break;
        case Json::value_t::number_float:
            rc = sqlite3_bind_double(statement_, index, value.get<double>());
            break;
        default:
            break;
        }
        check(rc);
        return *this;
    }
    StoreStatement& bind(std::string_view text)
    {
        check(sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    StoreStatement& bind(const std::string& text) { return bind(std::string_view(text)); }
    // A text that outlives the statement's use, bound without a copy.
    StoreStatement& bindStatic(std::string_view text)
    {
        check(sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
        return *this;
    }
    StoreStatement& bind(std::int64_t value)
    {
        check(sqlite3_bind_int64(statement_, ++bound_, value));
        return *this;
    }

    // True while a row is there.
    bool step()
    {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        check(rc);
        return false;
    }
    void run()
    {
        while (step()) {
        }
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string_view text(int column) const
    {
        auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return data ? std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string_view();
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* statement_;
    int bound_ = 0;
};

inline std::string sqlQuoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

inline std::string sqlJsonPath(std::string_view property)
{
    return "$.\"" + std::string(property) + "\"";
}

inline const char* sqlComparison(Compare compare)
{
    switch (compare) {
    case Compare::equal:
        return " IS ?";
    case Compare::notEqual:
        return " IS NOT ?";
    case Compare::less:
        return " < ?";
    case Compare::lessOrEqual:
        return " <= ?";
    case Compare::greater:
        return " > ?";
    case Compare::greaterOrEqual:
        return " >= ?";
    case Compare::in:
        return " IN (SELECT value FROM json_each(?))";
    }
    return " IS ?";
}

inline int naturalCollation(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return compareNames(std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
                        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

// flat_patch(target, patch): `patchedFlatObject` of two texts; null where it gives none, and
// for a value that is no text.
inline void flatPatch(sqlite3_context* context, int, sqlite3_value** values)
{
    // A text's bytes are read as they stand: asked for as text, a value read from a row is
    // first copied to end it with a zero, which the reader here has no use for.
    auto text = [](sqlite3_value* value) {
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        return std::string_view(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(value)));
    };
    if (sqlite3_value_type(values[0]) != SQLITE_TEXT || sqlite3_value_type(values[1]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    try {
        if (auto merged = patchedFlatObject(text(values[0]), text(values[1])))
            sqlite3_result_text(context, merged->data(), static_cast<int>(merged->size()), SQLITE_TRANSIENT);
        else
            sqlite3_result_null(context);
    } catch (const std::exception&) {
        sqlite3_result_error_nomem(context);
    }
}

inline void executeSql(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StoreError(text);
    }
}

inline Json parseStoredBody(std::string_view body)
{
    Json props = json::readDocument(body);
    if (!props.is_object())
        throw StoreError("a stored object is not readable");
    return props;
}

// The column of a property kept beside its object's document.
inline std::string sqlColumn(std::string_view property)
{
    return "\"c_" + std::string(property) + "\"";
}

inline bool isColumn(const ObjectClass& cls, std::string_view property)
{
    return std::find(cls.columns.begin(), cls.columns.end(), property) != cls.columns.end();
}

// The stored form of an object: its document without the properties kept in columns of
// their own, and the JSON text of each of those (empty when the object has none).
struct StoredForm {
    std::string body;
    std::vector<std::optional<std::string>> columns;
};

inline StoredForm storedForm(const ObjectClass& cls, const Json& props)
{
    StoredForm form;
    if (cls.columns.empty()) {
        form.body = props.dump();
        return form;
    }
    form.columns.resize(cls.columns.size());
    form.body = "{";
    for (const auto& [name, value] : props.items()) {
        auto column = std::find(cls.columns.begin(), cls.columns.end(), name);
        if (column != cls.columns.end()) {
            form.columns[static_cast<size_t>(column - cls.columns.begin())] = value.dump();
            continue;
        }
        if (form.body.size() > 1)
            form.body += ',';
        form.body += Json(name).dump();
        form.body += ':';
        form.body += value.dump();
    }
    form.body += '}';
    return form;
}

// A row read back: the document with its columns merged in, and a hash of the whole.
struct StoredRow {
    std::int64_t oid = 0;
    Json props;
    std::size_t hash = 0;
};

struct Store::Connection {
    sqlite3* db = nullptr;
    std::shared_ptr<StoreFile> file;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
    // The statements of `statementOf` (held by `statements`), by shape.
    std::unordered_map<std::string, sqlite3_stmt*> shapes;
    TouchedClasses changed;
    bool inTransaction = false;
    bool writeCache = false;
    // The journal_size_limit last set (`StoreFile::logLimit`); -1: SQLite's own.
    std::int64_t logLimit = -1;
    // The preparation of the file it was opened on (`StoreFile::generation`).
    std::uint64_t generation = 0;

    ~Connection()
    {
        for (auto& [sql, statement] : statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    StoreStatement statement(const std::string& sql)
    {
        auto& cached = statements[sql];
        if (!cached &&
            sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &cached, nullptr) != SQLITE_OK) {
            cached = nullptr;
            statements.erase(sql);
            throw StoreError(sqlite3_errmsg(db));
        }
        return StoreStatement(db, cached);
    }

    // A statement of the cache found by a short key of its shape, so that SQL built from a
    // class and its properties is built once rather than for every row of a poll.
    template <class Build>
    StoreStatement statementOf(const std::string& shape, Build build)
    {
        auto found = shapes.find(shape);
        if (found == shapes.end()) {
            const std::string sql = build();
            statement(sql);
            found = shapes.emplace(shape, statements.at(sql)).first;
        }
        return StoreStatement(db, found->second);
    }

    void execute(const std::string& sql) { executeSql(db, sql); }

    // With `onlyColumns`, the write changed only properties kept in columns of their own, and
    // `written` holds them in the writer's terms when it gave them.
    void touch(const std::string& className, std::int64_t oid, bool onlyColumns = false,
               const std::shared_ptr<const WrittenColumns>& written = nullptr)
    {
        changed[className].touch(oid, onlyColumns, written);
    }
    // Runs an UPDATE of rows of the class and touches each row it changes, as SQLite's update
    // hook names them. A RETURNING clause would name them too, but has SQLite fill and drop a
    // temporary table and keep a statement journal for every statement, which a poll pays
    // for each of its units.
    void runTouching(StoreStatement& statement, const std::string& className,
                     const std::shared_ptr<const WrittenColumns>& written = nullptr)
    {
        struct Touching {
            Connection* connection;
            const std::string* className;
            const std::shared_ptr<const WrittenColumns>* written;
            // Nothing may be thrown through SQLite; a failure is thrown once the statement ends.
            std::exception_ptr failure;
        } touching{this, &className, &written, nullptr};
        auto hook = [](void* context, int operation, const char*, const char* table, sqlite3_int64 oid) {
            auto* given = static_cast<Touching*>(context);
            if (operation != SQLITE_UPDATE || *given->className != table || given->failure)
                return;
            try {
                given->connection->touch(*given->className, oid, true, *given->written);
            } catch (...) {
                given->failure = std::current_exception();
            }
        };
        {
            // The connection holds no update hook of its own at other times.
            struct Restore {
                sqlite3* db;
                ~Restore() { sqlite3_update_hook(db, nullptr, nullptr); }
            } restore{db};
            sqlite3_update_hook(db, hook, &touching);
            statement.run();
        }
        if (touching.failure)
            std::rethrow_exception(touching.failure);
    }
    void touchAll(const std::string& className) { changed[className].touchAll(); }

    const ObjectClass& objectClass(std::string_view name) const
    {
        if (const ObjectClass* found = file->objectClass(name))
            return *found;
        throw StoreError("no object class " + std::string(name));
    }

    // "oid, body" and the class's columns, for a SELECT.
    static std::string rowColumns(const ObjectClass& cls)
    {
        std::string columns = "oid, body";
        for (const auto& column : cls.columns)
            columns += ", " + sqlColumn(column);
        return columns;
    }

    // The value of a column's stored text, as the property reads back.
    static Json columnValue(const ObjectClass& cls, std::string_view text)
    {
        Json value = json::readDocument(text);
        if (value.is_discarded())
            throw StoreError("a stored property of " + cls.name + " is not readable");
        return value;
    }

    // The texts of the row of a statement that selected `rowColumns`, from `first` on: its
    // document and its columns as they are stored (null data for an empty column), valid until
    // the statement steps again, and a hash of the whole.
    static std::size_t rowTexts(const ObjectClass& cls, const StoreStatement& statement, std::string_view& body,
                                std::vector<std::string_view>& texts, int first = 0)
    {
        body = statement.text(first + 1);
        std::size_t hash = std::hash<std::string_view>()(body);
        texts.assign(cls.columns.size(), std::string_view());
        for (size_t i = 0; i < cls.columns.size(); ++i) {
            const int index = first + 2 + static_cast<int>(i);
            if (statement.isNull(index))
                continue;
            texts[i] = statement.text(index);
            if (!texts[i].data())
                texts[i] = std::string_view("", 0);
            hash = hash * 1000003u ^ (std::hash<std::string_view>()(texts[i]) + i);
        }
        return hash;
    }

    // The row of a statement that selected `rowColumns`, from `first` on.
    static StoredRow readRow(const ObjectClass& cls, const StoreStatement& statement, int first = 0)
    {
        std::string_view body;
        std::vector<std::string_view> texts;
        StoredRow row;
        row.oid = statement.integer(first);
        row.hash = rowTexts(cls, statement, body, texts, first);
        row.props = parseStoredBody(body);
        for (size_t i = 0; i < cls.columns.size(); ++i)
            if (texts[i].data())
                row.props[cls.columns[i]] = columnValue(cls, texts[i]);
        return row;
    }

    // The SQL value of a property, with one parameter for its JSON path.
    static std::string propertyValue(const ObjectClass& cls, std::string_view property)
    {
        if (isColumn(cls, property))
            return "IFNULL(json_extract(" + sqlColumn(property) + ", '$'), json_extract(body, ?))";
        return "json_extract(body, ?)";
    }

    std::string selectSql(const ObjectClass& cls, const Query& query, bool firstOnly,
                          const char* columns = nullptr) const
    {
        std::string sql =
            "SELECT " + (columns ? std::string(columns) : rowColumns(cls)) + " FROM " + sqlQuoted(cls.name);
        for (size_t i = 0; i < query.terms.size(); ++i)
            sql += (i == 0 ? " WHERE " : " AND ") + propertyValue(cls, query.terms[i].property) +
                   std::string(sqlComparison(query.terms[i].compare));
        sql += " ORDER BY ";
        for (const auto& key : query.sort)
            sql += propertyValue(cls, key.property) + " COLLATE name_order" + (key.ascending ? " ASC, " : " DESC, ");
        sql += "oid";
        if (firstOnly)
            sql += " LIMIT 1";
        return sql;
    }

    static void bindQuery(StoreStatement& statement, const Query& query)
    {
        for (const auto& term : query.terms) {
            statement.bind(sqlJsonPath(term.property));
            statement.bind(term.compare == Compare::in && !term.value.is_array() ? Json::array({term.value})
                                                                                 : term.value);
        }
        for (const auto& key : query.sort)
            statement.bind(sqlJsonPath(key.property));
    }

    // The objects of a query's result, or, with `each`, none: each object goes to `each` as
    // soon as it is read.
    std::vector<Object> select(std::string_view className, const Query& query, bool firstOnly,
                               std::vector<std::pair<std::int64_t, std::size_t>>* hashes = nullptr,
                               const std::function<void(Object&&)>& each = {})
    {
        const ObjectClass& cls = objectClass(className);
        auto statement = this->statement(selectSql(cls, query, firstOnly));
        bindQuery(statement, query);
        std::vector<Object> objects;
        while (statement.step()) {
            StoredRow row = readRow(cls, statement);
            if (hashes)
                hashes->emplace_back(row.oid, row.hash);
            if (each)
                each(Object{cls.name, row.oid, std::move(row.props)});
            else
                objects.push_back({cls.name, row.oid, std::move(row.props)});
        }
        return objects;
    }

    // The ids of a query's result in its order, nothing read or converted.
    std::vector<std::int64_t> selectIds(const ObjectClass& cls, const Query& query)
    {
        auto statement = this->statement(selectSql(cls, query, false, "oid"));
        bindQuery(statement, query);
        std::vector<std::int64_t> ids;
        while (statement.step())
            ids.push_back(statement.integer(0));
        return ids;
    }

    std::optional<Object> byKey(std::string_view className, const Json& key)
    {
        const ObjectClass& cls = objectClass(className);
        if (!cls.primaryKey)
            throw StoreError(cls.name + " has no primary key");
        auto statement = statementOf("by key " + cls.name, [&] {
            return "SELECT " + rowColumns(cls) + " FROM " + sqlQuoted(cls.name) + " WHERE pk = ?";
        });
        statement.bind(key);
        if (!statement.step())
            return std::nullopt;
        StoredRow row = readRow(cls, statement);
        return Object{cls.name, row.oid, std::move(row.props)};
    }

    bool contains(std::string_view className, const Json& key)
    {
        auto statement = this->statement("SELECT 1 FROM " + sqlQuoted(objectClass(className).name) + " WHERE pk = ?");
        statement.bind(key);
        return statement.step();
    }

    std::optional<StoredRow> row(const ObjectClass& cls, std::int64_t oid)
    {
        auto statement = statementOf("by oid " + cls.name, [&] {
            return "SELECT " + rowColumns(cls) + " FROM " + sqlQuoted(cls.name) + " WHERE oid = ?";
        });
        statement.bind(oid);
        if (!statement.step())
            return std::nullopt;
        return readRow(cls, statement);
    }

    // The stored texts of the row of the object id: its document and its columns (none for an
    // empty one), copied; throws `StoreError` when no row has the id.
    void storedTexts(const ObjectClass& cls, std::int64_t oid, std::string& body,
                     std::vector<std::optional<std::string>>& texts)
    {
        auto statement = statementOf("by oid " + cls.name, [&] {
            return "SELECT " + rowColumns(cls) + " FROM " + sqlQuoted(cls.name) + " WHERE oid = ?";
        });
        statement.bind(oid);
        if (!statement.step())
            throw StoreError("a row of " + cls.name + " is gone");
        std::string_view storedBody;
        std::vector<std::string_view> stored;
        rowTexts(cls, statement, storedBody, stored);
        body.assign(storedBody);
        texts.assign(stored.size(), std::nullopt);
        for (size_t i = 0; i < stored.size(); ++i)
            if (stored[i].data())
                texts[i].emplace(stored[i]);
    }

    // The rows of the listed object ids, read in one statement and handed to
    // `each(const ObjectRead&, hash)` in id order as they are read, their documents and the
    // texts of their columns left unread; ids that no row has are passed over. A delivery
    // re-reads the rows a commit touched this way rather than with a statement per row, and
    // reads only what its conversions ask for.
    template <class Ids, class Each>
    void rowsRead(const ObjectClass& cls, const Ids& oids, Each each)
    {
        if (oids.empty())
            return;
        const std::string list = integerList(oids);
        auto statement = statementOf("by oids " + cls.name, [&] {
            return "SELECT " + rowColumns(cls) + " FROM " + sqlQuoted(cls.name) +
                   " WHERE oid IN (SELECT value FROM json_each(?)) ORDER BY oid";
        });
        statement.bindStatic(list);
        std::string_view body;
        std::vector<std::string_view> texts;
        while (statement.step()) {
            const std::size_t hash = rowTexts(cls, statement, body, texts);
            const ObjectRead read(cls, statement.integer(0), body, texts);
            each(read, hash);
        }
    }

    bool exists(const ObjectClass& cls, std::int64_t oid)
    {
        auto statement = this->statement("SELECT 1 FROM " + sqlQuoted(cls.name) + " WHERE oid = ?");
        statement.bind(oid);
        return statement.step();
    }

    std::vector<Object> linked(const Object& owner, std::string_view property)
    {
        const ObjectClass& cls = objectClass(owner.className);
        auto link =
            std::find_if(cls.links.begin(), cls.links.end(), [&](const LinkList& l) { return l.property == property; });
        if (link == cls.links.end())
            throw StoreError(cls.name + "." + std::string(property) + " is no link list");
        const ObjectClass& target = objectClass(link->targetClass);
        std::vector<Object> objects;
        for (std::int64_t id : owner.ids(property))
            if (auto stored = row(target, id))
                objects.push_back({target.name, id, std::move(stored->props)});
        return objects;
    }

    Json keyOf(const ObjectClass& cls, const Json& props) const
    {
        if (!cls.primaryKey)
            return nullptr;
        const Json* key = json::member(props, *cls.primaryKey);
        if (!key || !(key->is_number_integer() || key->is_string()))
            throw StoreError(cls.name + " needs an integer or text " + *cls.primaryKey);
        return *key;
    }

    static std::vector<std::int64_t> idsOf(const Json& props, std::string_view property)
    {
        std::vector<std::int64_t> ids;
        const Json* list = json::member(props, property);
        if (list && list->is_array())
            for (const Json& id : *list)
                if (auto value = json::int64(id))
                    ids.push_back(*value);
        return ids;
    }

    void relink(const ObjectClass& cls, std::int64_t oid, const Json& props)
    {
        if (cls.links.empty())
            return;
        std::vector<std::pair<std::string, std::int64_t>> wanted, stored;
        for (const auto& link : cls.links)
            for (std::int64_t id : idsOf(props, link.property))
                wanted.emplace_back(link.property, id);
        {
            auto current =
                statement("SELECT property, childOid FROM _links WHERE ownerClass = ? AND ownerOid = ? ORDER BY rowid");
            current.bind(cls.name).bind(oid);
            while (current.step())
                stored.emplace_back(std::string(current.text(0)), current.integer(1));
        }
        if (wanted == stored)
            return;
        statement("DELETE FROM _links WHERE ownerClass = ? AND ownerOid = ?").bind(cls.name).bind(oid).run();
        for (const auto& link : cls.links) {
            for (std::int64_t id : idsOf(props, link.property))
                statement(
                    "INSERT INTO _links (ownerClass, ownerOid, property, childClass, childOid) VALUES (?, ?, ?, ?, ?)")
                    .bind(cls.name)
                    .bind(oid)
                    .bind(link.property)
                    .bind(link.targetClass)
                    .bind(id)
                    .run();
        }
    }

    // "body = ?, c_a = ?, …" and "body IS ? AND c_a IS ? …" of a class.
    static std::string assignments(const ObjectClass& cls)
    {
        std::string sql = "body = ?";
        for (const auto& column : cls.columns)
            sql += ", " + sqlColumn(column) + " = ?";
        return sql;
    }
    static std::string sameAs(const ObjectClass& cls)
    {
        std::string sql = "body IS ?";
        for (const auto& column : cls.columns)
            sql += " AND " + sqlColumn(column) + " IS ?";
        return sql;
    }
    static void bindForm(StoreStatement& statement, const StoredForm& form)
    {
        statement.bindStatic(form.body);
        for (const auto& column : form.columns)
            if (column)
                statement.bindStatic(*column);
            else
                statement.bind(Json(nullptr));
    }

    Object add(std::string_view className, Json props)
    {
        const ObjectClass& cls = objectClass(className);
        if (!props.is_object())
            throw StoreError("an object of " + cls.name + " must be a JSON object");
        Json key = keyOf(cls, props);
        const StoredForm form = storedForm(cls, props);
        if (!key.is_null()) {
            std::optional<std::int64_t> existing;
            {
                auto statement = this->statement("SELECT oid FROM " + sqlQuoted(cls.name) + " WHERE pk = ?");
                statement.bind(key);
                if (statement.step())
                    existing = statement.integer(0);
            }
            if (existing) {
                Object object{cls.name, *existing, std::move(props)};
                write(cls, object.oid, key, form, object.props);
                return object;
            }
        }
        std::string sql = "INSERT INTO " + sqlQuoted(cls.name) + " (pk, body";
        std::string values = "?, ?";
        for (const auto& column : cls.columns) {
            sql += ", " + sqlColumn(column);
            values += ", ?";
        }
        auto insert = statement(sql + ") VALUES (" + values + ")");
        insert.bind(key);
        bindForm(insert, form);
        insert.run();
        Object object{cls.name, sqlite3_last_insert_rowid(db), std::move(props)};
        relink(cls, object.oid, object.props);
        touch(cls.name, object.oid);
        return object;
    }

    // Writes a changed object and leaves an unchanged one alone, so that a write that changes
    // nothing notifies nobody. False when nothing changed.
    bool write(const ObjectClass& cls, std::int64_t oid, const Json& key, const StoredForm& form, const Json& props)
    {
        auto statement = this->statement("UPDATE " + sqlQuoted(cls.name) + " SET pk = ?, " + assignments(cls) +
                                         " WHERE oid = ? AND NOT (" + sameAs(cls) + ")");
        statement.bind(key);
        bindForm(statement, form);
        statement.bind(oid);
        bindForm(statement, form);
        statement.run();
        if (sqlite3_changes(db) == 0)
            return false;
        relink(cls, oid, props);
        touch(cls.name, oid);
        return true;
    }

    void update(const Object& object)
    {
        const ObjectClass& cls = objectClass(object.className);
        if (!object.props.is_object())
            throw StoreError("an object of " + cls.name + " must be a JSON object");
        if (!write(cls, object.oid, keyOf(cls, object.props), storedForm(cls, object.props), object.props) &&
            !exists(cls, object.oid))
            throw StoreError("the object of " + cls.name + " is no longer stored");
    }

    // Writes properties kept in columns of their own without reading the object.
    void writeColumns(std::string_view className, const Json& key,
                      const std::vector<std::pair<std::string, Json>>& values)
    {
        const ObjectClass& cls = objectClass(className);
        if (values.empty())
            return;
        std::string set, same;
        std::vector<std::string> texts;
        texts.reserve(values.size());
        for (const auto& [property, value] : values) {
            if (!isColumn(cls, property))
                throw StoreError(cls.name + "." + property + " is not kept in a column of its own");
            set += (set.empty() ? "" : ", ") + sqlColumn(property) + " = ?";
            same += (same.empty() ? "" : " AND ") + sqlColumn(property) + " IS ?";
            texts.push_back(value.dump());
        }
        auto statement =
            this->statement("UPDATE " + sqlQuoted(cls.name) + " SET " + set + " WHERE pk = ? AND NOT (" + same + ")");
        for (const auto& text : texts)
            statement.bindStatic(text);
        statement.bind(key);
        for (const auto& text : texts)
            statement.bindStatic(text);
        runTouching(statement, cls.name);
    }

    // Writes the stored texts of properties kept in columns of their own without reading the
    // object; a merged text is a patch of the stored object (a value that is no object counts
    // as an empty one), so that members the patch leaves out keep their stored values.
    void writeColumnTexts(std::string_view className, const Json& key, const std::vector<ColumnText>& values,
                          const std::shared_ptr<const WrittenColumns>& written = nullptr)
    {
        const ObjectClass& cls = objectClass(className);
        if (values.empty())
            return;
        // Two bytes a column: its place among the class's columns and whether it merges.
        std::string shape;
        shape.reserve(cls.name.size() + 9 + 2 * values.size());
        shape += "columns ";
        shape += cls.name;
        shape += ' ';
        for (const auto& column : values) {
            auto found = std::find(cls.columns.begin(), cls.columns.end(), column.property);
            if (found == cls.columns.end())
                throw StoreError(cls.name + "." + column.property + " is not kept in a column of its own");
            shape += static_cast<char>('0' + (found - cls.columns.begin()));
            shape += column.merge ? 'm' : 'v';
        }
        auto statement = statementOf(shape, [&] {
            std::string set, same;
            for (const auto& column : values) {
                std::string value = "?";
                if (column.merge) {
                    const std::string old = "IFNULL(" + sqlColumn(column.property) + ", json_extract(body, '" +
                                            sqlJsonPath(column.property) + "'))";
                    // A patch replaces a target that is no object by an empty one itself;
                    // only a text that is not JSON (or none) must be kept from it. Flat
                    // objects, as the counters are, merge in far less time in code.
                    value = "IFNULL(flat_patch(" + old + ", ?), json_patch(CASE WHEN json_valid(" + old + ") THEN " +
                            old + " ELSE '{}' END, ?))";
                }
                set += (set.empty() ? "" : ", ") + sqlColumn(column.property) + " = " + value;
                same += (same.empty() ? "" : " AND ") + sqlColumn(column.property) + " IS " + value;
            }
            return "UPDATE " + sqlQuoted(cls.name) + " SET " + set + " WHERE pk = ? AND NOT (" + same + ")";
        });
        // A merged text is bound once for each of its two merges.
        auto bindValues = [&] {
            for (const auto& column : values) {
                statement.bindStatic(column.text);
                if (column.merge)
                    statement.bindStatic(column.text);
            }
        };
        bindValues();
        statement.bind(key);
        bindValues();
        runTouching(statement, cls.name, written);
    }

    // The value of a property as its stored JSON text, from its column when it has one that
    // holds it, else from the document, the path bound to the statement's next parameter.
    static std::string propertySql(const ObjectClass& cls, std::string_view property)
    {
        std::string value = "json_quote(json_extract(body, ?))";
        if (isColumn(cls, property))
            value = "IFNULL(" + sqlColumn(property) + ", " + value + ")";
        return value;
    }

    // A property of the object with the key as stored (null when it has none); none when
    // no object has the key.
    std::optional<Json> property(std::string_view className, const Json& key, std::string_view property)
    {
        const ObjectClass& cls = objectClass(className);
        const std::string path = sqlJsonPath(property);
        auto statement = statementOf("property " + cls.name + " " + path, [&] {
            return "SELECT " + propertySql(cls, property) + " FROM " + sqlQuoted(cls.name) + " WHERE pk = ?";
        });
        statement.bind(path).bind(key);
        if (!statement.step())
            return std::nullopt;
        Json parsed = json::readDocument(statement.text(0));
        return parsed.is_discarded() ? Json(nullptr) : parsed;
    }

    // The same for every listed integer key in one statement, by key; a key that no object
    // has is left out. One statement spares a poll a look-up statement per item.
    std::unordered_map<std::int64_t, Json> properties(std::string_view className, const std::vector<std::int64_t>& keys,
                                                      std::string_view property)
    {
        std::unordered_map<std::int64_t, Json> found;
        found.reserve(keys.size());
        auto take = [&](std::int64_t key, std::string_view text) {
            Json parsed = json::readDocument(text);
            found.insert_or_assign(key, parsed.is_discarded() ? Json(nullptr) : std::move(parsed));
        };
        if (!readsAllRows(className, keys.size())) {
            propertyTexts(className, keys, property, take);
            return found;
        }
        // Keys that cover much of the table, as a poll's items do the type codes: the table
        // is read from end to end and the keys looked up here, which takes a fraction of a
        // look-up in its index for every key.
        std::vector<std::int64_t> wanted = keys;
        std::sort(wanted.begin(), wanted.end());
        const ObjectClass& cls = objectClass(className);
        const std::string path = sqlJsonPath(property);
        auto statement = statementOf("all properties " + cls.name + " " + path, [&] {
            return "SELECT pk, " + propertySql(cls, property) + " FROM " + sqlQuoted(cls.name) +
                   " WHERE typeof(pk) = 'integer'";
        });
        statement.bind(path);
        while (statement.step()) {
            const std::int64_t key = statement.integer(0);
            if (std::binary_search(wanted.begin(), wanted.end(), key))
                take(key, statement.text(1));
        }
        return found;
    }

    // Whether `keys` keys are many against the rows of the class's table: at least a quarter
    // of the most it may hold, which the largest object id bounds.
    bool readsAllRows(std::string_view className, std::size_t keys)
    {
        if (keys < 256)
            return false;
        const ObjectClass& cls = objectClass(className);
        auto statement = statementOf("largest oid " + cls.name,
                                     [&] { return "SELECT IFNULL(max(oid), 0) FROM " + sqlQuoted(cls.name); });
        if (!statement.step())
            return false;
        return static_cast<std::int64_t>(keys) * 4 >= statement.integer(0);
    }

    // The same as stored texts, handed to `each(key, text)` as they are read, no value built.
    template <class Each>
    void propertyTexts(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property,
                       Each each)
    {
        const ObjectClass& cls = objectClass(className);
        const std::string path = sqlJsonPath(property);
        if (keys.empty())
            return;
        const std::string list = integerList(keys);
        auto statement = statementOf("properties " + cls.name + " " + path, [&] {
            return "SELECT pk, " + propertySql(cls, property) + " FROM " + sqlQuoted(cls.name) +
                   " WHERE pk IN (SELECT value FROM json_each(?))";
        });
        statement.bind(path).bindStatic(list);
        while (statement.step())
            each(statement.integer(0), statement.text(1));
    }

    // The link lists of the listed owners that hold any ids, from `_links` in list order (the
    // order `relink` wrote them in), the owners' rows read for their keys and ids alone.
    std::unordered_map<std::int64_t, Object>
    linkListsOf(std::string_view className, const std::vector<std::int64_t>& keys, std::string_view property)
    {
        const ObjectClass& cls = objectClass(className);
        if (std::none_of(cls.links.begin(), cls.links.end(), [&](const LinkList& l) { return l.property == property; }))
            throw StoreError(cls.name + "." + std::string(property) + " is no link list");
        std::unordered_map<std::int64_t, Object> owners;
        if (keys.empty())
            return owners;
        const std::string list = integerList(keys);
        auto statement = statementOf("link lists " + cls.name, [&] {
            return "SELECT owner.pk, owner.oid, link.childOid FROM " + sqlQuoted(cls.name) +
                   " AS owner JOIN _links AS link ON link.ownerClass = ? AND link.ownerOid = owner.oid"
                   " AND link.property = ? WHERE owner.pk IN (SELECT value FROM json_each(?))"
                   " ORDER BY owner.oid, link.rowid";
        });
        statement.bind(cls.name).bind(property).bindStatic(list);
        while (statement.step()) {
            auto [at, added] = owners.try_emplace(statement.integer(0));
            Object& owner = at->second;
            if (added) {
                owner.className = cls.name;
                owner.oid = statement.integer(1);
                owner.props[std::string(property)] = Json::array();
            }
            owner.props[std::string(property)].push_back(statement.integer(2));
        }
        return owners;
    }

    // A JSON array of integers, for a statement's `json_each`.
    template <class Integers>
    static std::string integerList(const Integers& values)
    {
        std::string list;
        list.reserve(values.size() * 8 + 2);
        list += '[';
        for (std::int64_t value : values) {
            if (list.size() > 1)
                list += ',';
            char digits[24];
            auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            list.append(digits, end);
        }
        list += ']';
        return list;
    }

    void remove(const std::string& className, std::int64_t oid)
    {
        const ObjectClass& cls = objectClass(className);
        auto stored = row(cls, oid);
        if (!stored)
            return;
        statement("DELETE FROM " + sqlQuoted(cls.name) + " WHERE oid = ?").bind(oid).run();
        touch(cls.name, oid);
        for (const auto& link : cls.links)
            if (link.owned)
                for (std::int64_t child : idsOf(stored->props, link.property))
                    remove(link.targetClass, child);
        statement("DELETE FROM _links WHERE ownerClass = ? AND ownerOid = ?").bind(cls.name).bind(oid).run();
        unlinkFromOwners(cls.name, oid);
    }

    // Takes a deleted object out of every list that holds it.
    void unlinkFromOwners(const std::string& className, std::int64_t oid)
    {
        std::vector<std::pair<std::string, std::int64_t>> owners;
        {
            auto statement = this->statement(
                "SELECT DISTINCT ownerClass, ownerOid FROM _links WHERE childClass = ? AND childOid = ?");
            statement.bind(className).bind(oid);
            while (statement.step())
                owners.emplace_back(std::string(statement.text(0)), statement.integer(1));
        }
        statement("DELETE FROM _links WHERE childClass = ? AND childOid = ?").bind(className).bind(oid).run();
        for (const auto& [ownerClass, ownerOid] : owners) {
            const ObjectClass& cls = objectClass(ownerClass);
            auto owner = row(cls, ownerOid);
            if (!owner)
                continue;
            for (const auto& link : cls.links) {
                Json* list = owner->props.contains(link.property) ? &owner->props[link.property] : nullptr;
                if (link.targetClass != className || !list || !list->is_array())
                    continue;
                Json kept = Json::array();
                for (const Json& id : *list)
                    if (json::int64(id) != oid)
                        kept.push_back(id);
                *list = std::move(kept);
            }
            auto form = storedForm(cls, owner->props);
            auto statement =
                this->statement("UPDATE " + sqlQuoted(ownerClass) + " SET " + assignments(cls) + " WHERE oid = ?");
            bindForm(statement, form);
            statement.bind(ownerOid).run();
            touch(ownerClass, ownerOid);
        }
    }

    void removeAll(std::string_view className)
    {
        const ObjectClass& cls = objectClass(className);
        std::vector<std::int64_t> oids;
        {
            auto statement = this->statement("SELECT oid FROM " + sqlQuoted(cls.name));
            while (statement.step())
                oids.push_back(statement.integer(0));
        }
        for (std::int64_t oid : oids)
            remove(cls.name, oid);
    }

    void removeEverything()
    {
        for (const auto& cls : file->schema())
            statement("DELETE FROM " + sqlQuoted(cls.name)).run();
        statement("DELETE FROM _links").run();
        for (const auto& cls : file->schema())
            touchAll(cls.name);
    }
};

} // namespace fleet
