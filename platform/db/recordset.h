// CDaoRecordset: the rows a query selects, as a dynaset: the keys are taken when it opens, each
// row is read when it becomes current, so rows others change show their new values and rows
// others delete give 3167. No statement stays open between calls, so other programs can write.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/field_info.h"
#include "platform/db/key_list.h"
#include "platform/db/ole_variant.h"
#include "platform/db/query.h"

class CDaoDatabase;
namespace orvia::db {
class Stmt;
}

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* db);
    ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // 3265 for an unknown table or column; 3464 for a value that does not suit its column.
    // dbOpenForwardOnly keeps the query's statement open on the current row (a read lock
    // while open): MoveNext and the field values only, for reading every row once; anything
    // else is 3219.
    void Open(int type, const orvia::db::Query& query, int options = 0);
    void Close();
    bool IsOpen() const { return m_open; }

    bool IsEOF() const;
    bool IsBOF() const;
    // 3021 without rows or when already at the end.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrev();
    // Exact at once: the keys are all taken when the recordset opens (rows deleted since
    // through it are not counted).
    long GetRecordCount() const;

    // Only the equality conditions' form: the first (or next) row whose column equals the value.
    bool FindFirst(std::string_view column, const COleVariant& value);
    bool FindNext(std::string_view column, const COleVariant& value);

    short GetFieldCount() const { return short(m_fields.size()); }
    void GetFieldInfo(int index, CDaoFieldInfo& info) const;
    void GetFieldInfo(std::string_view name, CDaoFieldInfo& info) const;
    COleVariant GetFieldValue(int index);
    COleVariant GetFieldValue(std::string_view name);
    void SetFieldValue(int index, const COleVariant& value);
    void SetFieldValue(int index, COleVariant&& value);
    void SetFieldValue(std::string_view name, const COleVariant& value);
    void SetFieldValueNull(std::string_view name) { SetFieldValue(name, COleVariant::null()); }

    void AddNew();
    void Edit();
    // Writes the new or edited row; after AddNew the position stays where it was.
    void Update();
    void CancelUpdate();
    void Delete();

    CDaoDatabase* m_pDatabase;

private:
    enum class Mode { None, Add, Edit };
    void requireOpen() const;
    void refuseForwardOnly() const;
    void requireCurrent() const;
    int fieldIndex(std::string_view name) const;
    void loadCurrent();
    bool rowMatches(std::int64_t key, int field, const COleVariant& value);

    bool m_open{false};
    std::string m_table;
    std::vector<CDaoFieldInfo> m_fields;
    int m_keyField{-1};
    orvia::db::KeyList m_keys;
    std::vector<bool> m_deleted;
    long m_live{0};      // keys not deleted: the record count, asked at every step of a walk
    long m_pos{0};       // -1 before the first row, m_keys.size() after the last
    long m_addedPos{-1}; // the row this recordset added last, whose key it knows unread
    std::optional<std::vector<COleVariant>> m_row;
    Mode m_mode{Mode::None};
    std::vector<std::optional<COleVariant>> m_pending;
    // Statements kept prepared while open (reset between calls, so they hold no lock): a
    // row's reading and the insert of the last set of columns.
    std::unique_ptr<orvia::db::Stmt> m_load;
    std::unique_ptr<orvia::db::Stmt> m_insert;
    // Forward-only: the query's statement on its current row, and whether it went past the end.
    std::unique_ptr<orvia::db::Stmt> m_cursor;
    bool m_cursorAtEnd{true};
    long m_cursorRows{0};
    std::vector<size_t> m_insertColumns;
};
