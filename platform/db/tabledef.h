// CDaoTableDef: a table's definition. Create, CreateField and CreateIndex collect a new table,
// Append makes it (3010 when it exists); Open reads an existing one (3265 when missing).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/field_info.h"

class CDaoDatabase;

class CDaoTableDef {
public:
    explicit CDaoTableDef(CDaoDatabase* db) : m_pDatabase(db) {}

    void Create(std::string_view name, long attributes = 0, std::string_view source = {},
                std::string_view connect = {});
    void CreateField(const CDaoFieldInfo& info);
    void CreateIndex(const CDaoIndexInfo& info);
    void Append();

    void Open(std::string_view name);
    void Close();
    bool IsOpen() const { return m_open; }

    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name);

    short GetFieldCount() const { return short(m_fields.size()); }
    // 3265 for an index or name the table does not have.
    void GetFieldInfo(int index, CDaoFieldInfo& info) const;
    void GetFieldInfo(std::string_view name, CDaoFieldInfo& info) const;

    CDaoDatabase* m_pDatabase;

private:
    std::string m_name;
    std::vector<CDaoFieldInfo> m_fields;
    std::vector<CDaoIndexInfo> m_indexes;
    bool m_open{false};
    bool m_new{false};
};

namespace orvia::db {
// Index names are per table here as in the original engine, but one name space in SQLite.
std::string indexName(std::string_view table, std::string_view index);
} // namespace orvia::db
