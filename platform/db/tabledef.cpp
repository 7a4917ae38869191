/*
 * Collects a new table's definition in memory and writes it to the database in one step, or loads
 * the definition of an existing table. Two flags steer the order of calls: Create sets m_new,
 * which CreateField, CreateIndex and Append require, and a successful Append or Open sets m_open,
 * which SetName requires. Fields, indexes and name are shared by all of them. Errors reach the
 * caller as DAO exceptions, whether found here or raised by SQLite.
 */
#include "platform/db/tabledef.h"

#include <sqlite3.h>

#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"
#include "platform/db/database.h"
#include "platform/db/sqlite_util.h"

using namespace orvia::db;

// Index "primary_key" of table "SENDLOG" becomes "SENDLOG.primary_key", so two tables can each
// have an index of that name.
std::string orvia::db::indexName(std::string_view table, std::string_view index) {
    return std::string(table) + "." + std::string(index);
}

// Discards anything collected or opened before and does not touch the database; a clash with an
// existing table shows up in Append.
void CDaoTableDef::Create(std::string_view name, long, std::string_view, std::string_view) {
    if (name.empty())
        throwDao(jet::kInvalidOperation, "empty table name");
    m_name = name;
    m_fields.clear();
    m_indexes.clear();
    m_new = true;
    m_open = false;
}

void CDaoTableDef::CreateField(const CDaoFieldInfo& info) {
    if (!m_new)
        throwDao(jet::kInvalidOperation, "table not being created");
    for (const auto& f : m_fields) {
        // SQLite column names ignore ASCII case, so "Date" and "DATE" count as duplicates here
        // too.
        if (sqlite3_stricmp(f.m_strName.c_str(), info.m_strName.c_str()) == 0)
            throwDao(jet::kDuplicateKey, info.m_strName);
    }
    if (info.m_strName.empty())
        throwDao(jet::kInvalidOperation, "empty field name");
    declaredType(info); // refuses an unknown type now rather than at Append
    m_fields.push_back(info);
    // Positions start at 0, as they do in loadFields.
    m_fields.back().m_nOrdinalPosition = short(m_fields.size() - 1);
}

// Columns are not checked against the fields here, so an index may be given before its fields;
// Append does that check.
void CDaoTableDef::CreateIndex(const CDaoIndexInfo& info) {
    if (!m_new)
        throwDao(jet::kInvalidOperation, "table not being created");
    if (info.m_strName.empty() || info.m_fields.empty())
        throwDao(jet::kInvalidOperation, "index without name or fields");
    m_indexes.push_back(info);
}

void CDaoTableDef::Append() {
    if (!m_new)
        throwDao(jet::kInvalidOperation, "table not being created");
    sqlite3* db = m_pDatabase->handle();
    if (tableExists(db, m_name))
        throwDao(jet::kTableExists, m_name);
    std::string sql = "CREATE TABLE " + quoteIdent(m_name) + " (";
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const auto& f = m_fields[i];
        if (i)
            sql += ", ";
        sql += quoteIdent(f.m_strName) + " ";
        if (f.m_lAttributes & dbAutoIncrField) {
            // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY. The type must be the
            // bare word INTEGER, which is why declaredType, with its "INTEGER(4)", is not used for
            // the counter.
            if (f.m_nType != dbLong)
                throwDao(jet::kInvalidOperation, "counter must be Long");
            sql += "INTEGER PRIMARY KEY AUTOINCREMENT";
        } else {
            sql += declaredType(f);
            if (f.m_bRequired)
                sql += " NOT NULL";
        }
    }
    sql += ")";
    for (const auto& f : m_indexes) {
        for (const auto& col : f.m_fields) {
            // A column no field matches, compared without case, throws before the savepoint is
            // opened, so there is nothing to undo yet.
            bool known = false;
            for (const auto& c : m_fields)
                known |= sqlite3_stricmp(c.m_strName.c_str(), col.m_strName.c_str()) == 0;
            if (!known)
                throwDao(jet::kItemNotFound, col.m_strName);
        }
    }
    // A savepoint so that the table and its indexes appear together, inside a workspace
    // transaction or not.
    exec(db, "SAVEPOINT dao_append");
    try {
        exec(db, sql.c_str());
        for (const auto& ix : m_indexes) {
            // A primary index is made as a unique index; the table's own primary key is the
            // counter, if it has one.
            std::string is =
                (ix.m_bPrimary || ix.m_bUnique) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
            is += quoteIdent(indexName(m_name, ix.m_strName)) + " ON " + quoteIdent(m_name) + " (";
            for (size_t i = 0; i < ix.m_fields.size(); ++i) {
                if (i)
                    is += ", ";
                is += quoteIdent(ix.m_fields[i].m_strName) +
                      (ix.m_fields[i].m_bDescending ? " DESC" : " ASC");
            }
            is += ")";
            exec(db, is.c_str());
        }
        exec(db, "RELEASE dao_append");
    } catch (...) {
        // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow. The
        // plain sqlite3_exec is used because exec could throw and replace the exception being
        // passed on.
        sqlite3_exec(db, "ROLLBACK TO dao_append; RELEASE dao_append", nullptr, nullptr, nullptr);
        throw;
    }
    // The fields are read back so that they match what Open would give: a counter created with
    // size 0 now has size 4.
    m_fields = loadFields(db, m_name);
    m_new = false;
    m_open = true;
}

void CDaoTableDef::Open(std::string_view name) {
    sqlite3* db = m_pDatabase->handle();
    // Loaded into a local first, so a missing table throws while the object still holds its former
    // definition.
    auto fields = loadFields(db, name);
    if (fields.empty())
        throwDao(jet::kItemNotFound, std::string(name));
    m_name = name;
    m_fields = std::move(fields);
    m_indexes.clear();
    m_new = false;
    m_open = true;
}

// The name and fields stay in memory; only the two flags are cleared.
void CDaoTableDef::Close() {
    m_open = false;
    m_new = false;
}

void CDaoTableDef::SetName(std::string_view name) {
    if (!m_open)
        throwDao(jet::kObjectClosed, "table definition not open");
    sqlite3* db = m_pDatabase->handle();
    if (tableExists(db, name))
        throwDao(jet::kTableExists, std::string(name));
    exec(db, ("ALTER TABLE " + quoteIdent(m_name) + " RENAME TO " + quoteIdent(name)).c_str());
    // Changed only after ALTER TABLE has succeeded, so a failed rename leaves the old name in
    // place.
    m_name = name;
}

void CDaoTableDef::GetFieldInfo(int index, CDaoFieldInfo& info) const {
    if (index < 0 || size_t(index) >= m_fields.size())
        throwDao(jet::kItemNotFound, "field " + std::to_string(index));
    info = m_fields[size_t(index)];
}

void CDaoTableDef::GetFieldInfo(std::string_view name, CDaoFieldInfo& info) const {
    for (const auto& f : m_fields) {
        // The sizes are compared first because strnicmp looks at only name.size() characters;
        // without that, "Date" would also match a field called "DateSent".
        if (f.m_strName.size() == name.size() &&
            sqlite3_strnicmp(f.m_strName.c_str(), name.data(), int(name.size())) == 0) {
            info = f;
            return;
        }
    }
    throwDao(jet::kItemNotFound, std::string(name));
}
