// Relations between tables, kept as triggers named after the relation: "relation <name>" takes
// the foreign rows with a deleted primary row (or does nothing), "relation <name> delete"
// refuses to delete a primary row that has foreign rows, and "relation <name> insert" and
// "relation <name> update" refuse a foreign row without its primary row.
#include "platform/db/database.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"
#include "platform/db/field_info.h"
#include "platform/db/sqlite_util.h"

using namespace orvia::db;

namespace {

// CreateRelation picks the suffixes by index and DeleteRelation goes through them all, so the
// order matters. The first one names the trigger that every relation has.
const char* const kParts[] = {"", " delete", " insert", " update"};

// Quoted for use inside a statement; relationExists compares with the stored name and so binds it
// without quotes.
std::string triggerName(std::string_view relation, const char* part) {
    return quoteIdent("relation " + std::string(relation) + part);
}

bool relationExists(sqlite3* db, std::string_view name) {
    Stmt s(db, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?");
    s.bind(1, "relation " + std::string(name));
    return s.step();
}

// The field as the table spells it; 3265 when the table or the field is missing.
std::string fieldOf(sqlite3* db, std::string_view table, std::string_view field) {
    // The length is compared first, so the prefix comparison that ignores case cannot accept a
    // longer name.
    for (const CDaoFieldInfo& f : loadFields(db, table)) {
        if (f.m_strName.size() == field.size() &&
            sqlite3_strnicmp(f.m_strName.c_str(), field.data(), int(field.size())) == 0)
            return f.m_strName;
    }
    throwDao(jet::kItemNotFound, std::string(table) + "." + std::string(field));
}

// ABORT undoes the refused statement and leaves an open transaction standing. The message goes
// between single quotes as it is, so it must not contain one; both callers pass fixed texts.
std::string raise(std::string_view message) {
    return " BEGIN SELECT RAISE(ABORT, '" + std::string(message) + "'); END";
}

} // namespace

// The attributes decide which triggers are made. Enforcing without cascade gives all four; with
// cascade the " delete" one is left out; with dbRelationDontEnforce only the first is made, and it
// still deletes foreign rows if cascade is set.
void CDaoDatabase::CreateRelation(std::string_view name, std::string_view table,
                                  std::string_view foreignTable, long attributes,
                                  std::string_view field, std::string_view foreignField) {
    sqlite3* db = handle();
    if (name.empty())
        throwDao(jet::kItemNotFound, "a relation needs a name");
    const std::string one = quoteIdent(table);
    const std::string many = quoteIdent(foreignTable);
    const std::string key = quoteIdent(fieldOf(db, table, field));
    const std::string ref = quoteIdent(fieldOf(db, foreignTable, foreignField));
    if (relationExists(db, name))
        throwDao(jet::kObjectExists, std::string(name));
    const bool enforce = !(attributes & dbRelationDontEnforce);
    const bool cascade = attributes & dbRelationDeleteCascade;
    const std::string related = "SELECT 1 FROM " + many + " WHERE " + ref + " = OLD." + key;
    // A null reference is let through. A foreign row with value 7 is refused when no primary row
    // holds 7.
    const std::string missing = "NEW." + ref + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + one +
                                " WHERE " + key + " = NEW." + ref + ")";
    std::vector<std::string> statements;
    // Made in every case, because relationExists looks for this one. Without cascade it only
    // records the relation: WHEN 0 keeps it from firing, and SELECT 1 is there because a trigger
    // body needs a statement.
    statements.push_back(
        "CREATE TRIGGER " + triggerName(name, kParts[0]) + " AFTER DELETE ON " + one +
        (cascade ? " BEGIN DELETE FROM " + many + " WHERE " + ref + " = OLD." + key + "; END"
                 : " WHEN 0 BEGIN SELECT 1; END"));
    // Left out with cascade, since it runs before the delete and would refuse the very rows the
    // first trigger is to clean up.
    if (enforce && !cascade)
        statements.push_back("CREATE TRIGGER " + triggerName(name, kParts[1]) +
                             " BEFORE DELETE ON " + one + " WHEN EXISTS (" + related + ")" +
                             raise(kHasRelatedRecordsText));
    if (enforce) {
        statements.push_back("CREATE TRIGGER " + triggerName(name, kParts[2]) +
                             " BEFORE INSERT ON " + many + " WHEN " + missing +
                             raise(kRelatedRecordRequiredText));
        statements.push_back("CREATE TRIGGER " + triggerName(name, kParts[3]) +
                             " BEFORE UPDATE OF " + ref + " ON " + many + " WHEN " + missing +
                             raise(kRelatedRecordRequiredText));
    }
    // A savepoint works inside a caller's transaction as well as outside one, and makes the
    // triggers appear together or not at all.
    exec(db, "SAVEPOINT relation");
    try {
        for (const std::string& sql : statements)
            exec(db, sql.c_str());
    } catch (...) {
        // ROLLBACK TO keeps the savepoint open, so RELEASE has to follow. The plain call ignores
        // its own failure, which lets the first error reach the caller.
        sqlite3_exec(db, "ROLLBACK TO relation; RELEASE relation", nullptr, nullptr, nullptr);
        throw;
    }
    exec(db, "RELEASE relation");
}

void CDaoDatabase::DeleteRelation(std::string_view name) {
    sqlite3* db = handle();
    if (!relationExists(db, name))
        throwDao(jet::kItemNotFound, std::string(name));
    exec(db, "SAVEPOINT relation");
    try {
        // IF EXISTS is needed because a relation may have been made with fewer than four triggers.
        for (const char* part : kParts)
            exec(db, ("DROP TRIGGER IF EXISTS " + triggerName(name, part)).c_str());
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK TO relation; RELEASE relation", nullptr, nullptr, nullptr);
        throw;
    }
    exec(db, "RELEASE relation");
}
