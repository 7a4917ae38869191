// CFaxLogDatabase: renaming and freeing a table's slot, and relations between tables.
#include <cstring>

#include "fax/engine/log_database.h"
#include "platform/db/dao_exception.h"
#include "platform/db/field_info.h"

namespace {

// A null pointer becomes an empty string, which covers the names that callers pass as plain
// pointers.
std::string fixedText(const char* field, size_t width) {
    return field ? std::string(field, strnlen(field, width)) : std::string();
}

} // namespace

// Returns 0, or -1 with *error 1 for a closed database, 2 for a bad slot, 3 for a table that is
// not open and 4 when the engine refuses the name.
int CFaxLogDatabase::RenameTable(int slot, LPCSTR newName, SHORT* error) {
    *error = 0;
    if (!m_database.IsOpen()) {
        *error = 1;
        return -1;
    }
    if (badSlot(slot)) {
        *error = 2;
        return -1;
    }
    Slot& s = m_slots[size_t(slot)];
    if (!s.tableDef || !s.tableDef->IsOpen()) {
        *error = 3;
        return -1;
    }
    // The slot keeps the name as a table name may be: 63 characters at most.
    const std::string name = fixedText(newName, 63);
    try {
        s.tableDef->SetName(name);
    } catch (CDaoException* e) {
        keepError(e);
        *error = 4;
        return -1;
    }
    // Updated only after SetName has succeeded, because openRecordset builds its queries from this
    // name.
    s.tableName = name;
    return 0;
}

// Stops at the first relation the engine refuses and returns -1; those made before it stay. With
// the database closed it returns 0 and makes nothing, so 0 alone does not prove that the relations
// exist.
int CFaxLogDatabase::CreateRelations(const LOGRELATIONINFO* relations, int size, int count) {
    if (!relations || size != int(sizeof(LOGRELATIONINFO)))
        return -1;
    if (!m_database.IsOpen())
        return 0;
    for (int i = 0; i < count; ++i) {
        const LOGRELATIONINFO& r = relations[i];
        try {
            // With cascading deletes, removing a row of the primary table also removes the rows of
            // the foreign table that refer to it.
            m_database.CreateRelation(fixedText(r.name, sizeof r.name),
                                      fixedText(r.table, sizeof r.table),
                                      fixedText(r.foreignTable, sizeof r.foreignTable),
                                      dbRelationDeleteCascade, fixedText(r.field, sizeof r.field),
                                      fixedText(r.foreignField, sizeof r.foreignField));
        } catch (CDaoException* e) {
            keepError(e);
            return -1;
        }
    }
    return 0;
}

// As with CreateRelations, a closed database gives 0 without any work.
int CFaxLogDatabase::DeleteRelation(LPCSTR name) {
    if (!m_database.IsOpen())
        return 0;
    try {
        m_database.DeleteRelation(fixedText(name, 64));
    } catch (CDaoException* e) {
        keepError(e);
        return -1;
    }
    return 0;
}

void CFaxLogDatabase::CloseTable(int slot) {
    // A slot number out of range, such as the -1 of a failed open, is ignored.
    if (slot < 0 || slot >= kSlots)
        return;
    Slot& s = m_slots[size_t(slot)];
    // A recordset left open goes with its table: the slot may be bound to another one next.
    if (s.recordset && s.recordset->IsOpen())
        s.recordset->Close();
    s.recordset.reset();
    if (s.tableDef && s.tableDef->IsOpen()) {
        s.tableDef->Close();
        s.fields.clear();
        s.columns.clear();
        s.tableDef.reset();
    }
    // Cleared even when no table definition was open, so the slot is released in either case.
    s.inUse = false;
}
