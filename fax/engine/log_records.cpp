// CFaxLogDatabase: the slot's recordset, its rows, counting and bulk reading. Conditions become
// a bound query: operator and connector words are looked up, column names checked against the
// table, and values never enter the statement's text.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "fax/engine/log_database.h"
#include "fax/engine/log_values.h"
#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"

using namespace orvia::faxengine;
namespace db = orvia::db;
namespace jet = orvia::db::jet;

namespace {

// The criteria's text fields may fill their array to the last byte with no terminator, so the
// length is bounded by the width.
std::string fixedText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// A number or date value is taken only in the forms those columns read.
bool plainValue(const std::string& v) {
    // "2024/05/01 10:30" passes and "1e5" fails at the "e". An empty value passes too, since the
    // loop finds nothing to reject. strchr would also match a zero byte, but fixedText has already
    // cut the value at the first one.
    for (char c : v) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || std::strchr(" +-./:", c)))
            return false;
    }
    return true;
}

} // namespace

// 0, 3 a condition that does not build, 4 a syntax error.
int CFaxLogDatabase::buildConditions(const LOGCRITERIA* criteria, int count,
                                     const ColumnOf& columnOf, db::Query& query) {
    // Rows are added to query.where as they pass, so after a non-zero result the query may hold
    // part of the conditions and must be dropped.
    if (!criteria)
        return 3;
    for (int i = 0; i < count; ++i) {
        const LOGCRITERIA& c = criteria[i];
        db::Condition cond;
        cond.column = fixedText(c.column, sizeof c.column);
        CDaoFieldInfo column;
        try {
            // The lookup doubles as the check on the column name: a name the table lacks makes it
            // throw, which ends here as 3 with the database error kept.
            columnOf(cond.column, column);
        } catch (CDaoException* e) {
            keepError(e);
            return 3;
        }
        auto op = db::parseOp(fixedText(c.op, sizeof c.op));
        auto connector = db::parseConnector(fixedText(c.connector, sizeof c.connector));
        if (!op || !connector)
            return 3;
        std::string value = fixedText(c.value, sizeof c.value);
        bool text = column.m_nType == dbText || column.m_nType == dbMemo;
        bool pattern =
            *op == db::Op::Contains || *op == db::Op::BeginsWith || *op == db::Op::EndsWith;
        // Text and memo columns take any value. Pattern operators skip the check as well, whatever
        // the column's type, because they compare with a piece of text.
        if (!text && !pattern && !plainValue(value))
            return 3;
        // With two conditions, the one at index 1 must carry Connector::None. The code is set by
        // hand because the statement is refused before the engine sees it.
        if (i == count - 1 && *connector != db::Connector::None) {
            // A statement ending in a connector: the engine's syntax error.
            m_nLastError = jet::kSyntax;
            m_strLastError = "connector after the last condition";
            return 4;
        }
        cond.op = *op;
        cond.value = COleVariant(value);
        cond.next = *connector;
        query.where.push_back(std::move(cond));
    }
    return 0;
}

// Ties the column lookup to the slot's table definition. The lambda's own throw for a closed
// definition lands in the handler inside buildConditions, so it also comes back as 3 and does not
// escape to the caller.
int CFaxLogDatabase::buildQuery(int slot, const LOGCRITERIA* criteria, int count,
                                db::Query& query) {
    Slot& s = m_slots[size_t(slot)];
    return buildConditions(
        criteria, count,
        [&](const std::string& name, CDaoFieldInfo& column) {
            if (!s.tableDef || !s.tableDef->IsOpen())
                orvia::db::throwDao(jet::kObjectClosed, "table definition not open");
            s.tableDef->GetFieldInfo(name, column);
        },
        query);
}

// Results: 0 open, 1 bad slot, 2 wrong criteria size, 3 or 4 from building the conditions, 4 also
// for a syntax error raised on opening, and -1 for other database errors. After a failure past the
// slot check, the slot has no recordset.
int CFaxLogDatabase::openRecordset(int slot, const LOGCRITERIA* criteria, int criteriaSize,
                                   int count, LPCSTR sortColumn, int ascending, int type) {
    if (badSlot(slot))
        return 1;
    Slot& s = m_slots[size_t(slot)];
    // This drops a recordset the slot already held, before the criteria are checked, so even a
    // refused call ends an earlier walk through the table.
    s.recordset = std::make_unique<CDaoRecordset>(&m_database);
    db::Query query;
    query.table = s.tableName;
    if (count > 0) {
        // The array is stepped by sizeof(LOGCRITERIA). A caller built with another layout would
        // have its later elements read from the wrong place.
        if (criteriaSize != int(sizeof(LOGCRITERIA))) {
            s.recordset.reset();
            return 2;
        }
        if (int r = buildQuery(slot, criteria, count, query)) {
            s.recordset.reset();
            return r;
        }
    }
    query.sortColumn = sortColumn ? fixedText(sortColumn, 64) : std::string();
    // Exactly 1 means ascending; other values, such as 2 or -1, sort descending.
    query.ascending = ascending == 1;
    try {
        s.recordset->Open(type, query, 0);
        // The column descriptions are cached in recordset order with the key at index 0. readRow
        // and writeRow rely on this when they pair descriptor i with column i + 1.
        s.columns.resize(size_t(s.recordset->GetFieldCount()));
        for (size_t i = 0; i < s.columns.size(); ++i)
            s.recordset->GetFieldInfo(int(i), s.columns[i]);
    } catch (CDaoException* e) {
        // The code is taken out before e is handed to keepError; nothing after that call uses e.
        long n = e->m_pErrorInfo ? e->m_pErrorInfo->m_lErrorCode : 0;
        keepError(e);
        s.recordset.reset();
        // The status bits are set on both sides, so the comparison holds whether or not the
        // engine's code carries them.
        return (n | jet::kStatusBits) == (jet::kSyntax | jet::kStatusBits) ? 4 : -1;
    }
    return 0;
}

// With count 0 the criteria are not looked at, so the null array and the size 0 pass.
int CFaxLogDatabase::OpenRecordset(int slot, LPCSTR sortColumn, int ascending) {
    return openRecordset(slot, nullptr, 0, 0, sortColumn, ascending);
}

int CFaxLogDatabase::OpenRecordsetWhere(int slot, const LOGCRITERIA* criteria, int criteriaSize,
                                        int count, LPCSTR sortColumn, int ascending) {
    return openRecordset(slot, criteria, criteriaSize, count, sortColumn, ascending);
}

// FALSE also means that nothing was open. The functions that open and close within one call report
// that as an error of their own.
BOOL CFaxLogDatabase::CloseRecordset(int slot) {
    if (badSlot(slot))
        return FALSE;
    Slot& s = m_slots[size_t(slot)];
    if (!s.recordset || !s.recordset->IsOpen())
        return FALSE;
    s.recordset->Close();
    s.recordset.reset();
    return TRUE;
}

// Does not check the slot number, so callers must pass badSlot first. The pointer belongs to the
// slot and dies with the next open or close there.
CDaoRecordset* CFaxLogDatabase::openSet(int slot) const {
    const auto& rs = m_slots[size_t(slot)].recordset;
    return rs && rs->IsOpen() ? rs.get() : nullptr;
}

// Reads the current row; descriptors beyond the table's columns leave their bytes zero, and
// columns beyond the descriptors (a file from another layout) are not read.
bool CFaxLogDatabase::readRow(CDaoRecordset& rs, const std::vector<CDaoFieldInfo>& columns,
                              const LOGFIELDINFO* fields, size_t fieldCount, BYTE* buffer,
                              int length, long& key) {
    std::memset(buffer, 0, size_t(length));
    const COleVariant id = rs.GetFieldValue(0);
    // The key normally arrives as a 32-bit integer; any other type goes through its text, and text
    // without digits gives 0.
    key = id.vt == VT_I4 ? id.lVal : std::strtol(VariantToText(id).c_str(), nullptr, 10);
    // One column is taken off for the key. Twelve columns and eleven descriptors give min(11, 11)
    // = 11 fields; a file with only ten columns gives 9, and the last two descriptors stay zero.
    int read = std::min<int>(int(columns.size()) - 1, int(fieldCount));
    for (int i = 0; i < read; ++i) {
        const LOGFIELDINFO& d = fields[i];
        // A field may end exactly at the record's end: offset 952 with size 260 needs a length of
        // at least 1212. On false the buffer may already hold the fields before the bad one.
        if (d.offset < 0 || d.size < 0 || long(d.offset) + d.size > length)
            return false;
        StoreFieldValue(columns[size_t(i) + 1], d, rs.GetFieldValue(i + 1), buffer);
    }
    return true;
}

bool CFaxLogDatabase::readRow(Slot& s, BYTE* buffer, int length, long& key) {
    return readRow(*s.recordset, s.columns, s.fields.data(), s.fields.size(), buffer, length, key);
}

// Must run between AddNew or Edit and Update. Column 0, the key, is not written. A false result
// can come after some fields were set, so the caller has to cancel the pending row.
bool CFaxLogDatabase::writeRow(Slot& s, const BYTE* record, int length) {
    CDaoRecordset& rs = *s.recordset;
    int columns = std::min<int>(int(s.columns.size()) - 1, int(s.fields.size()));
    for (int i = 0; i < columns; ++i) {
        const LOGFIELDINFO& d = s.fields[size_t(i)];
        if (d.offset < 0 || d.size < 0 || long(d.offset) + d.size > length)
            return false;
        rs.SetFieldValue(i + 1, COleVariant(FormatFieldValue(s.columns[size_t(i) + 1], d, record)));
    }
    return true;
}

// Common frame for work on a recordset that is already open. It sets *error to 1 for a bad slot, 2
// when no recordset is open, 3 for a database exception and 4 for a missing or empty buffer, and
// returns -1 for these. Beyond that, op's result is passed on, and op may set *error itself.
template <class Op>
long CFaxLogDatabase::onOpenSet(int slot, SHORT* error, RowUse use, const void* buffer, int length,
                                Op op) {
    *error = 0;
    if (badSlot(slot)) {
        *error = 1;
        return -1;
    }
    CDaoRecordset* rs = openSet(slot);
    if (!rs) {
        *error = 2;
        return -1;
    }
    if (use != RowUse::None && (length <= 0 || !buffer)) {
        *error = 4;
        return -1;
    }
    try {
        return op(*rs);
    } catch (CDaoException* e) {
        keepError(e);
        // The exception may have struck between AddNew or Edit and Update, so the pending row is
        // abandoned. A second exception from the cancel is discarded, which leaves the first one
        // as the kept error.
        if (use == RowUse::Write) {
            try {
                rs->CancelUpdate();
            } catch (CDaoException* again) {
                again->Delete();
            }
        }
        *error = 3;
        return -1;
    }
}

// A key above 0 seeks that row; otherwise the current row is read. The result is the row's key, or
// 0 when no row is found or the end is reached.
long CFaxLogDatabase::ReadRecord(int slot, void* buffer, int length, SHORT* error, long key) {
    return onOpenSet(slot, error, RowUse::Read, buffer, length, [&](CDaoRecordset& rs) -> long {
        if (key > 0 && !rs.FindFirst("AutoNo", COleVariant(std::int32_t(key))))
            return 0;
        if (rs.IsEOF())
            return 0;
        long read = 0;
        if (!readRow(m_slots[size_t(slot)], static_cast<BYTE*>(buffer), length, read)) {
            *error = 4;
            return -1;
        }
        // Stepping on lets repeated calls with key 0 walk the table. It also means that
        // DeleteCurrent after a read acts on the row following the one just read.
        rs.MoveNext();
        return read;
    });
}

long CFaxLogDatabase::AddRecord(int slot, const void* record, int length, SHORT* error) {
    return onOpenSet(slot, error, RowUse::Write, record, length, [&](CDaoRecordset& rs) -> long {
        rs.AddNew();
        if (!writeRow(m_slots[size_t(slot)], static_cast<const BYTE*>(record), length)) {
            rs.CancelUpdate();
            *error = 4;
            return -1;
        }
        rs.Update();
        // The key returned is taken from the row MoveLast reaches, so adding also moves the
        // current position to the end.
        rs.MoveLast();
        return rs.GetFieldValue(0).lVal;
    });
}

// Returns 1 when the row was changed and 0 when the key is not there. Every described field the
// table has is overwritten, so the caller must pass a complete record.
int CFaxLogDatabase::UpdateRecord(int slot, const void* record, int length, long key,
                                  SHORT* error) {
    return int(
        onOpenSet(slot, error, RowUse::Write, record, length, [&](CDaoRecordset& rs) -> long {
            if (!rs.FindFirst("AutoNo", COleVariant(std::int32_t(key))) || rs.IsEOF())
                return 0;
            rs.Edit();
            if (!writeRow(m_slots[size_t(slot)], static_cast<const BYTE*>(record), length)) {
                rs.CancelUpdate();
                *error = 4;
                return -1;
            }
            rs.Update();
            return 1;
        }));
}

int CFaxLogDatabase::DeleteRecord(int slot, long key, SHORT* error) {
    return int(onOpenSet(slot, error, RowUse::None, nullptr, 0, [&](CDaoRecordset& rs) -> long {
        if (!rs.FindFirst("AutoNo", COleVariant(std::int32_t(key))) || rs.IsEOF())
            return 0;
        rs.Delete();
        return 1;
    }));
}

int CFaxLogDatabase::DeleteCurrent(int slot, SHORT* error) {
    return int(onOpenSet(slot, error, RowUse::None, nullptr, 0, [&](CDaoRecordset& rs) -> long {
        if (rs.IsEOF())
            return 0;
        rs.Delete();
        return 1;
    }));
}

// Starts at the current row, so rows a walk has already passed stay. Success returns 0, not the
// number of rows deleted.
int CFaxLogDatabase::DeleteAll(int slot, SHORT* error) {
    return int(onOpenSet(slot, error, RowUse::None, nullptr, 0, [&](CDaoRecordset& rs) -> long {
        while (!rs.IsEOF()) {
            rs.Delete();
            rs.MoveNext();
        }
        return 0;
    }));
}

long CFaxLogDatabase::GetRecordCount(int slot, SHORT* error) {
    return GetRecordCountWhere(slot, nullptr, 0, 0, error);
}

// Uses the slot's own recordset for the count: one that was open is replaced, and after a
// successful count the slot has none.
long CFaxLogDatabase::GetRecordCountWhere(int slot, const LOGCRITERIA* criteria, int criteriaSize,
                                          int count, SHORT* error) {
    *error = 0;
    if (badSlot(slot)) {
        *error = 1;
        return -1;
    }
    // The different failures of openRecordset are folded into error 2 here.
    if (openRecordset(slot, criteria, criteriaSize, count, "", 1) != 0) {
        *error = 2;
        return -1;
    }
    long rows = 0;
    try {
        rows = openSet(slot)->GetRecordCount();
    } catch (CDaoException* e) {
        keepError(e);
        CloseRecordset(slot);
        *error = 3;
        return -1;
    }
    if (!CloseRecordset(slot)) {
        *error = 4;
        return -1;
    }
    return rows;
}

// The caller must have opened the recordset and provide room for maxRows * length bytes. Returns
// the number of rows stored, or -1; rows stored before a failure stay in the buffer.
long CFaxLogDatabase::readInto(int slot, BYTE* records, int length, std::int32_t* keys,
                               long maxRows, SHORT* error) {
    CDaoRecordset* rs = openSet(slot);
    long n = 0;
    try {
        // Rows beyond maxRows are left unread without an error. With a length of 1212, row 2 is
        // stored from byte 2424.
        for (; n < maxRows && !rs->IsEOF(); ++n) {
            long key = 0;
            if (!readRow(m_slots[size_t(slot)], records + size_t(n) * size_t(length), length,
                         key)) {
                *error = 4;
                return -1;
            }
            if (keys)
                keys[n] = std::int32_t(key);
            rs->MoveNext();
        }
    } catch (CDaoException* e) {
        keepError(e);
        *error = 3;
        return -1;
    }
    return n;
}

BOOL CFaxLogDatabase::ReadAllRecords(int slot, void* records, int length, std::int32_t* keys,
                                     long maxRows, SHORT* error, LPCSTR sortColumn, int ascending) {
    return ReadRecordsWhere(slot, nullptr, 0, 0, records, length, keys, maxRows, error, sortColumn,
                            ascending);
}

BOOL CFaxLogDatabase::ReadRecordsWhere(int slot, const LOGCRITERIA* criteria, int criteriaSize,
                                       int count, void* records, int length, std::int32_t* keys,
                                       long maxRows, SHORT* error, LPCSTR sortColumn,
                                       int ascending) {
    *error = 0;
    if (badSlot(slot)) {
        *error = 1;
        return FALSE;
    }
    // A null buffer is accepted when maxRows is 0 or less, since no row is then stored.
    if (length <= 0 || (maxRows > 0 && !records)) {
        *error = 4;
        return FALSE;
    }
    // Forward-only is enough, because readInto goes through the rows once and in order.
    if (openRecordset(slot, criteria, criteriaSize, count, sortColumn, ascending,
                      dbOpenForwardOnly) != 0) {
        *error = 2;
        return FALSE;
    }
    long n = readInto(slot, static_cast<BYTE*>(records), length, keys, maxRows, error);
    // The recordset is closed even after a failed read. The n >= 0 test keeps readInto's error
    // code from being replaced by the one for closing.
    if (!CloseRecordset(slot) && n >= 0) {
        *error = 4;
        return FALSE;
    }
    return n >= 0;
}

// Opens the slot's recordset unsorted, runs op and closes it again, so a walk in progress on the
// same slot is lost. Error 1 is a bad slot and 2 a failed open; a failed close gives 3 and
// overrides op's result.
template <class Op> auto CFaxLogDatabase::once(int slot, SHORT* error, Op op) -> decltype(op()) {
    *error = 0;
    if (badSlot(slot)) {
        *error = 1;
        return -1;
    }
    if (OpenRecordset(slot, "", 1) != 0) {
        *error = 2;
        return -1;
    }
    auto result = op();
    if (!CloseRecordset(slot)) {
        *error = 3;
        return -1;
    }
    return result;
}

long CFaxLogDatabase::AddRecordOnce(int slot, const void* record, int length, SHORT* error) {
    return once(slot, error, [&] { return AddRecord(slot, record, length, error); });
}

int CFaxLogDatabase::UpdateRecordOnce(int slot, const void* record, int length, long key,
                                      SHORT* error) {
    return once(slot, error, [&] { return UpdateRecord(slot, record, length, key, error); });
}

int CFaxLogDatabase::DeleteRecordOnce(int slot, long key, SHORT* error) {
    return once(slot, error, [&] { return DeleteRecord(slot, key, error); });
}

int CFaxLogDatabase::DeleteAllOnce(int slot, SHORT* error) {
    return once(slot, error, [&] { return DeleteAll(slot, error); });
}

int CFaxLogDatabase::DeleteRecordsOnce(int slot, const std::int32_t* keys, int count,
                                       SHORT* error) {
    return once(slot, error, [&] {
        // Stays -1 for a null or empty list, while *error remains 0.
        int result = -1;
        for (int i = 0; keys && i < count; ++i) {
            result = DeleteRecord(slot, keys[i], error);
            // Stops at the first key that was not deleted. For keys 5, 9 and 12 with 9 missing, 5
            // is gone, 12 is not tried and the result is 0; 1 means that the whole list was
            // deleted.
            if (result != 1)
                break;
        }
        return result;
    });
}
