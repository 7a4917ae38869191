// Inside the DAO layer: statements, the engine's result codes as Jet numbers, column types as
// declared in the schema, and values moved between variants and columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/field_info.h"
#include "platform/db/ole_variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvia::db {

long jetFromSqlite(int rc);
// What a relation's triggers say when they refuse a change (3201 and 3200).
inline constexpr std::string_view kRelatedRecordRequiredText = "a related record is required";
inline constexpr std::string_view kHasRelatedRecordsText = "the record has related records";
[[noreturn]] void throwSqlite(sqlite3* db, int rc);

class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql);
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    void bindNull(int i);
    void bind(int i, std::int64_t v);
    void bind(int i, double v);
    void bind(int i, std::string_view v);
    // True for a row, false at the end; a failure throws.
    bool step();
    // The engine's result code instead of a throw (repair walks damaged pages with it).
    int stepRaw();
    void reset();

    int columns() const;
    bool isNull(int col) const;
    std::int64_t integer(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    sqlite3_stmt* raw() { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt{nullptr};
};

void exec(sqlite3* db, const char* sql);

// "name" with inner quotes doubled; a name holding a NUL is refused (3265).
std::string quoteIdent(std::string_view name);

// The declared column type that keeps the DAO type and size, e.g. TEXT(54), and back.
std::string declaredType(const CDaoFieldInfo& f);
void parseDeclaredType(std::string_view decl, CDaoFieldInfo& f);

// The columns of a table in order; empty when there is no such table.
std::vector<CDaoFieldInfo> loadFields(sqlite3* db, std::string_view table);
bool tableExists(sqlite3* db, std::string_view table);

// A value converted to the column's type and bound; 3421 when it does not convert, 3163 when
// text is longer than a Text column.
void bindValue(Stmt& s, int index, const CDaoFieldInfo& f, const COleVariant& v);
COleVariant readValue(const Stmt& s, int col, const CDaoFieldInfo& f);

// Dates are stored as "YYYY-MM-DD HH:MM:SS", which sorts as the dates do.
std::string storedDate(const COleDateTime& d);

} // namespace orvia::db
