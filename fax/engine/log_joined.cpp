// CFaxLogDatabase: the joined-table query, a recordset of the first table's rows that have a
// partner in a second table, read by descriptors the caller passes with each read.
#include <algorithm>
#include <cstring>

#include "fax/engine/log_database.h"
#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"

namespace db = orvia::db;
namespace jet = orvia::db::jet;

namespace {

// The field may fill its whole width without a terminator, so the scan stops at the width; a null
// pointer gives an empty name.
std::string fixedText(const char* field, size_t width) {
    return field ? std::string(field, strnlen(field, width)) : std::string();
}

// Both numbers get the status bits before the comparison, so the bare Jet number and its OLE
// status form match alike. An exception without error info matches nothing.
bool isJet(const CDaoException* e, long jetNumber) {
    return e->m_pErrorInfo &&
           (e->m_pErrorInfo->m_lErrorCode | jet::kStatusBits) == (jetNumber | jet::kStatusBits);
}

} // namespace

CFaxLogDatabase::JoinedHandle
CFaxLogDatabase::OpenJoinedRecordset(LPCSTR firstTable, LPCSTR secondTable, LPCSTR joinFirst,
                                     LPCSTR joinSecond, LPCSTR filterColumn, long filterValue,
                                     const LOGCRITERIA* criteria, int criteriaSize, int count,
                                     LPCSTR sortColumn, int ascending, SHORT* error) {
    *error = 0;
    db::Query query;
    query.table = fixedText(firstTable, 64);
    // With no conditions the criteria pointer and size are not looked at, and the first table's
    // definition is not opened.
    if (count > 0) {
        if (criteriaSize != int(sizeof(LOGCRITERIA))) {
            *error = 2;
            return nullptr;
        }
        // The conditions are on the first table's columns, as its definition gives them.
        CDaoTableDef first(&m_database);
        try {
            first.Open(query.table);
        } catch (CDaoException* e) {
            keepError(e);
            *error = 3;
            return nullptr;
        }
        int built = buildConditions(
            criteria, count,
            [&](const std::string& name, CDaoFieldInfo& column) {
                first.GetFieldInfo(name, column);
            },
            query);
        if (built != 0) {
            *error = SHORT(built); // 3, or 4 for a statement the engine cannot read
            return nullptr;
        }
    }
    query.join =
        db::Join{fixedText(secondTable, 64), fixedText(joinFirst, 64), fixedText(joinSecond, 64),
                 fixedText(filterColumn, 64), std::int64_t(filterValue)};
    query.sortColumn = fixedText(sortColumn, 64);
    // Exactly 1 sorts ascending; any other value sorts descending.
    query.ascending = ascending == 1;
    Joined joined;
    joined.recordset = std::make_unique<CDaoRecordset>(&m_database);
    try {
        joined.recordset->Open(dbOpenDynaset, query, 0);
        // The column descriptions are taken once here and kept beside the recordset, so
        // ReadJoinedRecord can decode each row without asking for them again.
        joined.columns.resize(size_t(joined.recordset->GetFieldCount()));
        for (size_t i = 0; i < joined.columns.size(); ++i)
            joined.recordset->GetFieldInfo(int(i), joined.columns[i]);
    } catch (CDaoException* e) {
        // The number is tested before keepError gets the exception; nothing reads the exception
        // after that call.
        bool syntax = isJet(e, jet::kSyntax);
        keepError(e);
        *error = syntax ? 4 : -1;
        return nullptr;
    }
    // Only a recordset that opened fully enters the list, so a failure leaves no entry behind. The
    // handle is the recordset's own address, which stays the same when its owning pointer moves
    // into the list.
    m_joined.push_back(std::move(joined));
    return m_joined.back().recordset.get();
}

long CFaxLogDatabase::ReadJoinedRecord(JoinedHandle handle, int first, const LOGTABLEINFO* info,
                                       void* buffer, int length, SHORT* error, long key) {
    *error = 0;
    // The handle is only compared with the listed addresses and is not followed, so one that is
    // not in the list ends as error 2.
    auto joined = std::find_if(m_joined.begin(), m_joined.end(),
                               [&](const Joined& j) { return j.recordset.get() == handle; });
    if (!handle || joined == m_joined.end() || !joined->recordset->IsOpen()) {
        *error = 2;
        return -1;
    }
    // A description with no fields may have a null field array: such a read fetches just the key.
    if (length <= 0 || !buffer || !info || info->fieldCount < 0 ||
        (info->fieldCount > 0 && !info->fields)) {
        *error = 4;
        return -1;
    }
    CDaoRecordset& rs = *joined->recordset;
    try {
        if (rs.GetRecordCount() == 0)
            return 0;
        // A key searches from the start when first is 1, otherwise onward from the current row, so
        // repeated calls walk through every joined row with the same AutoNo. A negative key counts
        // as 0.
        if (key > 0) {
            const COleVariant wanted{std::int32_t(key)};
            if (!(first == 1 ? rs.FindFirst("AutoNo", wanted) : rs.FindNext("AutoNo", wanted)))
                return 0;
        } else if (first == 1) {
            // A loop passes first == 1 once and another value afterwards, since MoveNext steps
            // from the row the previous read stayed on. At the end it no longer moves, so further
            // calls keep returning 0.
            rs.MoveFirst();
        } else if (!rs.IsEOF()) {
            rs.MoveNext();
        }
        if (rs.IsEOF())
            return 0;
        long read = 0;
        // The row's AutoNo comes back through the last argument and becomes the result; a false
        // return means a column lies beyond the buffer's length.
        if (!readRow(rs, joined->columns, info->fields, size_t(info->fieldCount),
                     static_cast<BYTE*>(buffer), length, read)) {
            *error = 4;
            return -1;
        }
        return read;
    } catch (CDaoException* e) {
        keepError(e);
        *error = 3;
        return -1;
    }
}

void CFaxLogDatabase::CloseJoinedRecordset(JoinedHandle handle) {
    auto joined = std::find_if(m_joined.begin(), m_joined.end(),
                               [&](const Joined& j) { return j.recordset.get() == handle; });
    if (!handle || joined == m_joined.end() || !joined->recordset->IsOpen())
        return;
    // Erasing the entry destroys the recordset, so the handle is dead from here on; closing it
    // again finds no entry and does nothing.
    joined->recordset->Close();
    m_joined.erase(joined);
}
