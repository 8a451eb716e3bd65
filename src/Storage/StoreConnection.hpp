#pragma once

// The connection behind a Store, shared by the store and its observation delivery.

#include "Storage/ObjectStore.hpp"
#include "Storage/StoreFile.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <sqlite3.h>

#include <algorithm>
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
    case Compare::equal: return " IS ?";
    case Compare::notEqual: return " IS NOT ?";
    case Compare::less: return " < ?";
    case Compare::lessOrEqual: return " <= ?";
    case Compare::greater: return " > ?";
    case Compare::greaterOrEqual: return " >= ?";
    case Compare::in: return " IN (SELECT value FROM json_each(?))";
    }
    return " IS ?";
}

inline int naturalCollation(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return compareNames(std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
                        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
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
    Json props = Json::parse(body, nullptr, false);
    if (!props.is_object())
        throw StoreError("a stored object is not readable");
    return props;
}

struct Store::Connection {
    sqlite3* db = nullptr;
    std::shared_ptr<StoreFile> file;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
    std::set<std::string> changed;
    bool inTransaction = false;

    ~Connection()
    {
        for (auto& [sql, statement] : statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    StoreStatement statement(const std::string& sql)
    {
        auto& cached = statements[sql];
        if (!cached && sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &cached, nullptr) != SQLITE_OK) {
            cached = nullptr;
            statements.erase(sql);
            throw StoreError(sqlite3_errmsg(db));
        }
        return StoreStatement(db, cached);
    }

    void execute(const std::string& sql) { executeSql(db, sql); }

    const ObjectClass& objectClass(std::string_view name) const
    {
        if (const ObjectClass* found = file->objectClass(name))
            return *found;
        throw StoreError("no object class " + std::string(name));
    }

    std::vector<Object> select(std::string_view className, const Query& query, bool firstOnly,
                               std::vector<std::pair<std::int64_t, std::size_t>>* hashes = nullptr)
    {
        const ObjectClass& cls = objectClass(className);
        std::string sql = "SELECT oid, body FROM " + sqlQuoted(cls.name);
        for (size_t i = 0; i < query.terms.size(); ++i)
            sql += (i == 0 ? " WHERE json_extract(body, ?)" : " AND json_extract(body, ?)") +
                   std::string(sqlComparison(query.terms[i].compare));
        sql += " ORDER BY ";
        for (const auto& key : query.sort)
            sql += std::string("json_extract(body, ?) COLLATE name_order") + (key.ascending ? " ASC, " : " DESC, ");
        sql += "oid";
        if (firstOnly)
            sql += " LIMIT 1";
        auto statement = this->statement(sql);
        for (const auto& term : query.terms) {
            statement.bind(sqlJsonPath(term.property));
            statement.bind(term.compare == Compare::in && !term.value.is_array() ? Json::array({term.value}) : term.value);
        }
        for (const auto& key : query.sort)
            statement.bind(sqlJsonPath(key.property));
        std::vector<Object> objects;
        while (statement.step()) {
            if (hashes)
                hashes->emplace_back(statement.integer(0), std::hash<std::string_view>()(statement.text(1)));
            objects.push_back({cls.name, statement.integer(0), parseStoredBody(statement.text(1))});
        }
        return objects;
    }

    std::optional<Object> byKey(std::string_view className, const Json& key)
    {
        const ObjectClass& cls = objectClass(className);
        if (!cls.primaryKey)
            throw StoreError(cls.name + " has no primary key");
        auto statement = this->statement("SELECT oid, body FROM " + sqlQuoted(cls.name) + " WHERE pk = ?");
        statement.bind(key);
        if (!statement.step())
            return std::nullopt;
        return Object{cls.name, statement.integer(0), parseStoredBody(statement.text(1))};
    }

    bool contains(std::string_view className, const Json& key)
    {
        auto statement = this->statement("SELECT 1 FROM " + sqlQuoted(objectClass(className).name) + " WHERE pk = ?");
        statement.bind(key);
        return statement.step();
    }

    std::optional<std::string> body(const std::string& className, std::int64_t oid)
    {
        auto statement = this->statement("SELECT body FROM " + sqlQuoted(className) + " WHERE oid = ?");
        statement.bind(oid);
        if (!statement.step())
            return std::nullopt;
        return std::string(statement.text(0));
    }

    std::vector<Object> linked(const Object& owner, std::string_view property)
    {
        const ObjectClass& cls = objectClass(owner.className);
        auto link = std::find_if(cls.links.begin(), cls.links.end(), [&](const LinkList& l) { return l.property == property; });
        if (link == cls.links.end())
            throw StoreError(cls.name + "." + std::string(property) + " is no link list");
        std::vector<Object> objects;
        for (std::int64_t id : owner.ids(property))
            if (auto text = body(link->targetClass, id))
                objects.push_back({link->targetClass, id, parseStoredBody(*text)});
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

    void relink(const ObjectClass& cls, std::int64_t oid, const Json& props)
    {
        if (cls.links.empty())
            return;
        std::vector<std::pair<std::string, std::int64_t>> wanted, stored;
        Object owner{cls.name, oid, props};
        for (const auto& link : cls.links)
            for (std::int64_t id : owner.ids(link.property))
                wanted.emplace_back(link.property, id);
        {
            auto current = statement("SELECT property, childOid FROM _links WHERE ownerClass = ? AND ownerOid = ? ORDER BY rowid");
            current.bind(cls.name).bind(oid);
            while (current.step())
                stored.emplace_back(std::string(current.text(0)), current.integer(1));
        }
        if (wanted == stored)
            return;
        statement("DELETE FROM _links WHERE ownerClass = ? AND ownerOid = ?").bind(cls.name).bind(oid).run();
        for (const auto& link : cls.links) {
            for (std::int64_t id : owner.ids(link.property))
                statement("INSERT INTO _links (ownerClass, ownerOid, property, childClass, childOid) VALUES (?, ?, ?, ?, ?)")
                    .bind(cls.name).bind(oid).bind(link.property).bind(link.targetClass).bind(id).run();
        }
    }

    Object add(std::string_view className, Json props)
    {
        const ObjectClass& cls = objectClass(className);
        if (!props.is_object())
            throw StoreError("an object of " + cls.name + " must be a JSON object");
        Json key = keyOf(cls, props);
        const std::string text = props.dump();
        if (!key.is_null()) {
            auto existing = statement("SELECT oid, body FROM " + sqlQuoted(cls.name) + " WHERE pk = ?");
            existing.bind(key);
            if (existing.step()) {
                Object object{cls.name, existing.integer(0), std::move(props)};
                bool same = existing.text(1) == text;
                if (!same)
                    write(cls, object.oid, key, text, object.props);
                return object;
            }
        }
        statement("INSERT INTO " + sqlQuoted(cls.name) + " (pk, body) VALUES (?, ?)").bind(key).bind(text).run();
        Object object{cls.name, sqlite3_last_insert_rowid(db), std::move(props)};
        relink(cls, object.oid, object.props);
        changed.insert(cls.name);
        return object;
    }

    void write(const ObjectClass& cls, std::int64_t oid, const Json& key, const std::string& text, const Json& props)
    {
        statement("UPDATE " + sqlQuoted(cls.name) + " SET pk = ?, body = ? WHERE oid = ?").bind(key).bind(text).bind(oid).run();
        relink(cls, oid, props);
        changed.insert(cls.name);
    }

    void update(const Object& object)
    {
        const ObjectClass& cls = objectClass(object.className);
        if (!object.props.is_object())
            throw StoreError("an object of " + cls.name + " must be a JSON object");
        const std::string text = object.props.dump();
        // One statement writes a changed body and leaves an unchanged one alone, so that an
        // update that changes nothing notifies nobody.
        statement("UPDATE " + sqlQuoted(cls.name) + " SET pk = ?, body = ? WHERE oid = ? AND body IS NOT ?")
            .bind(keyOf(cls, object.props))
            .bind(text)
            .bind(object.oid)
            .bind(text)
            .run();
        if (sqlite3_changes(db) == 0) {
            if (!body(cls.name, object.oid))
                throw StoreError("the object of " + cls.name + " is no longer stored");
            return;
        }
        relink(cls, object.oid, object.props);
        changed.insert(cls.name);
    }

    void remove(const std::string& className, std::int64_t oid)
    {
        const ObjectClass& cls = objectClass(className);
        auto stored = body(cls.name, oid);
        if (!stored)
            return;
        Object object{cls.name, oid, parseStoredBody(*stored)};
        statement("DELETE FROM " + sqlQuoted(cls.name) + " WHERE oid = ?").bind(oid).run();
        changed.insert(cls.name);
        for (const auto& link : cls.links)
            if (link.owned)
                for (std::int64_t child : object.ids(link.property))
                    remove(link.targetClass, child);
        statement("DELETE FROM _links WHERE ownerClass = ? AND ownerOid = ?").bind(cls.name).bind(oid).run();
        unlinkFromOwners(cls.name, oid);
    }

    // Takes a deleted object out of every list that holds it.
    void unlinkFromOwners(const std::string& className, std::int64_t oid)
    {
        std::vector<std::pair<std::string, std::int64_t>> owners;
        {
            auto statement = this->statement("SELECT DISTINCT ownerClass, ownerOid FROM _links WHERE childClass = ? AND childOid = ?");
            statement.bind(className).bind(oid);
            while (statement.step())
                owners.emplace_back(std::string(statement.text(0)), statement.integer(1));
        }
        statement("DELETE FROM _links WHERE childClass = ? AND childOid = ?").bind(className).bind(oid).run();
        for (const auto& [ownerClass, ownerOid] : owners) {
            auto stored = body(ownerClass, ownerOid);
            if (!stored)
                continue;
            const ObjectClass& cls = objectClass(ownerClass);
            Object owner{ownerClass, ownerOid, parseStoredBody(*stored)};
            for (const auto& link : cls.links) {
                Json* list = owner.props.contains(link.property) ? &owner.props[link.property] : nullptr;
                if (link.targetClass != className || !list || !list->is_array())
                    continue;
                Json kept = Json::array();
                for (const Json& id : *list)
                    if (json::int64(id) != oid)
                        kept.push_back(id);
                *list = std::move(kept);
            }
            statement("UPDATE " + sqlQuoted(ownerClass) + " SET body = ? WHERE oid = ?").bind(owner.props.dump()).bind(ownerOid).run();
            changed.insert(ownerClass);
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
            changed.insert(cls.name);
    }
};


} // namespace fleet
