/*
 * Runs log searches whose results live in three working tables, one each for the sent, received
 * and outbox logs. Find turns a request into criteria and goes by the folder's found count: below
 * 1, Search copies matching log rows into the working table; otherwise ShowResult narrows the rows
 * already there. Both reset the row list and the count held by the connection and fill them anew,
 * so that count decides what the next Find does. FindResultRow looks up one working row and leaves
 * this state alone.
 */
#include "fax/app/log_search.h"

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <optional>

namespace orvia::faxapp {
namespace {

constexpr UINT kNothingFoundText = 8023;
constexpr UINT kFoundCaption = 8018;
constexpr int kCriteriaSize = int(sizeof(LOGCRITERIA));
constexpr char kAutoNo[] = "AutoNo";

// A result folder: its log's and working table's slot index (sent, received, outbox), its
// found-count index (sent, outbox, received) and the log record's size.
struct ResultTable {
    int folder;
    int logFolder;
    int slotIndex;
    int countIndex;
    // Size of the log's own record. A working record is 4 bytes longer, as the log row's key goes
    // in front: 1216 bytes for sent.
    int recordSize;
};
// The slot and count indices are not interchangeable: received has slot 1 but count 2, the outbox
// slot 2 but count 1.
constexpr ResultTable kResultTables[] = {
    {kFolderFoundSent, kFolderSent, 0, 0, 1212},
    {kFolderFoundReceived, kFolderReceived, 1, 2, 852},
    {kFolderFoundOutbox, kFolderOutbox, 2, 1, 1484},
};

// Either folder of a pair finds the same entry, so a caller that accepts only the result folder
// has to check for it, as Find does.
std::optional<ResultTable> ResultTableOf(int folder) {
    for (const ResultTable& t : kResultTables)
        if (t.folder == folder || t.logFolder == folder)
            return t;
    return std::nullopt;
}

// Cuts the text to fit and terminates it. size must be at least 1, since size - 1 would wrap
// around at 0.
void CopyText(char* target, size_t size, const std::string& text) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// The zeroed connector marks the last criterion; BuildFindCriteria fills it in only when another
// one follows.
LOGCRITERIA Criterion(const std::string& column, const std::string& value, const std::string& op) {
    LOGCRITERIA c{};
    CopyText(c.column, sizeof c.column, column);
    CopyText(c.value, sizeof c.value, value);
    CopyText(c.op, sizeof c.op, op);
    return c;
}

// An empty list is passed to the database as a null pointer with a count of 0.
const LOGCRITERIA* DataOf(const std::vector<LOGCRITERIA>& criteria) {
    return criteria.empty() ? nullptr : criteria.data();
}

} // namespace

std::vector<LOGCRITERIA> BuildFindCriteria(const FindRequest& request) {
    std::vector<LOGCRITERIA> criteria;
    for (const FindCondition& c : request.conditions) {
        if (c.column.empty())
            break;
        // The connector belongs to the earlier criterion, so it is written only once a further one
        // is certain.
        if (!criteria.empty())
            CopyText(criteria.back().connector, sizeof criteria.back().connector, "AND");
        if (c.upper.empty()) {
            criteria.push_back(Criterion(c.column, c.value, c.op));
            continue;
        }
        // A range ignores the condition's own op and becomes two entries. A range followed by a
        // plain condition gives three: ">=" with AND, "<=" with AND, then the plain one with no
        // connector.
        criteria.push_back(Criterion(c.column, c.value, ">="));
        CopyText(criteria.back().connector, sizeof criteria.back().connector, "AND");
        criteria.push_back(Criterion(c.column, c.upper, "<="));
    }
    return criteria;
}

int LogSearch::Find(const FindRequest& request) {
    const auto table = ResultTableOf(request.folder);
    if (!table || table->folder != request.folder)
        return 0;
    m_rows.clear();
    const std::vector<LOGCRITERIA> criteria = BuildFindCriteria(request);
    const int result = m_connection.FoundCount(table->countIndex) < 1
                           ? Search(request.folder, criteria)
                           : ShowResult(request.folder, criteria);
    // Reached by a first search without hits and by a narrowing that matched nothing. ShowResult
    // without criteria deletes nothing; it lists what the working table still holds and restores
    // the count. The result stays 1, because finding nothing is no failure.
    if (result == 1 && m_connection.FoundCount(table->countIndex) < 1) {
        m_messages.ShowInformation(m_view, kNothingFoundText, kFoundCaption);
        ShowResult(request.folder, {});
    }
    return result;
}

int LogSearch::Search(int resultFolder, const std::vector<LOGCRITERIA>& criteria) {
    const auto table = ResultTableOf(resultFolder);
    if (!table)
        return 0;
    CFaxLogDatabase& db = m_connection.Database();
    const int logSlot = m_connection.LogSlot(table->slotIndex);
    const int workSlot = m_connection.WorkSlot(table->slotIndex);
    m_connection.SetFoundCount(table->countIndex, 0);
    m_rows.clear();
    if (db.OpenRecordsetWhere(logSlot, DataOf(criteria), kCriteriaSize, int(criteria.size()),
                              kAutoNo, 1) != 0) {
        m_connection.ReportDatabaseError(true, kContextLogView);
        return 0;
    }
    // The working record: the log row's AutoNo, then the log record.
    std::vector<BYTE> record(size_t(table->recordSize) + 4);
    int result = 1;
    for (;;) {
        SHORT error = 0;
        std::fill(record.begin(), record.end(), BYTE{0});
        // The log record is read in behind the 4 bytes kept for its key. A positive return is the
        // row's key, 0 ends the rows and a negative value is a failure. The buffer is cleared each
        // time so that nothing of the previous row remains.
        const long key = db.ReadRecord(logSlot, record.data() + 4, table->recordSize, &error, 0);
        if (key == 0)
            break;
        if (key < 0) {
            result = 0;
            break;
        }
        const std::int32_t mainKey = std::int32_t(key);
        std::memcpy(record.data(), &mainKey, sizeof mainKey);
        const long added = db.AddRecordOnce(workSlot, record.data(), int(record.size()), &error);
        if (added <= 0) {
            db.CloseRecordset(logSlot);
            // Rows copied before the failure are not removed here, so the count covers them.
            m_connection.SetFoundCount(table->countIndex, long(m_rows.size()));
            m_connection.ReportDatabaseError(true, kContextLogView);
            return 0;
        }
        m_rows.push_back({added, key});
    }
    m_connection.SetFoundCount(table->countIndex, long(m_rows.size()));
    db.CloseRecordset(logSlot);
    // After a failed read the folder shown before stays recorded.
    if (result == 1)
        m_shownFolder = resultFolder;
    return result;
}

int LogSearch::ShowResult(int resultFolder, const std::vector<LOGCRITERIA>& criteria) {
    const auto table = ResultTableOf(resultFolder);
    if (!table)
        return 0;
    CFaxLogDatabase& db = m_connection.Database();
    const int workSlot = m_connection.WorkSlot(table->slotIndex);
    const int size = table->recordSize + 4;
    // Set before any step that can fail, so it holds even when the listing does not succeed.
    m_lastFolder = kFolderLogRoot;
    m_connection.SetFoundCount(table->countIndex, 0);
    m_rows.clear();
    const int count = int(criteria.size());
    if (count > 0) {
        SHORT error = 0;
        // Counting first gives the size of the buffers: 3 sent rows take 3 * 1216 = 3648 bytes.
        const long n =
            db.GetRecordCountWhere(workSlot, DataOf(criteria), kCriteriaSize, count, &error);
        if (n < 0 || error != 0)
            return 0;
        if (n == 0)
            return 1; // nothing matches: the previous result stays as it is
        std::vector<BYTE> records(size_t(n) * size_t(size));
        std::vector<std::int32_t> keys(static_cast<size_t>(n));
        if (!db.ReadRecordsWhere(workSlot, DataOf(criteria), kCriteriaSize, count, records.data(),
                                 size, keys.data(), n, &error, kAutoNo, 1))
            return 0;
        // Emptying and refilling is one transaction, so a failure midway keeps the old result.
        db.BeginTrans(workSlot);
        if (db.DeleteAllOnce(workSlot, &error) != 0) {
            db.Rollback(workSlot);
            return 0;
        }
        // The matching rows were read into memory above, because the table is emptied before they
        // are written back. The first row that fails ends the loop.
        bool added = db.OpenRecordset(workSlot, kAutoNo, 1) == 0;
        for (long i = 0; added && i < n; ++i)
            added =
                db.AddRecord(workSlot, records.data() + size_t(i) * size_t(size), size, &error) > 0;
        // Closed on both paths, before the transaction is rolled back or committed.
        db.CloseRecordset(workSlot);
        if (!added) {
            db.Rollback(workSlot);
            m_connection.ReportDatabaseError(true, kContextLogView);
            return 0;
        }
        db.CommitTrans(workSlot);
    }
    SHORT error = 0;
    const long rows = db.GetRecordCount(workSlot, &error);
    if (rows < 0 || error != 0)
        return 0;
    if (rows > 0) {
        std::vector<BYTE> records(size_t(rows) * size_t(size));
        std::vector<std::int32_t> keys(static_cast<size_t>(rows));
        if (!db.ReadAllRecords(workSlot, records.data(), size, keys.data(), rows, &error, kAutoNo,
                               1))
            return 0;
        for (long i = 0; i < rows; ++i) {
            // The first 4 bytes hold the log row's key that Search put there; keys holds the
            // working table's own key for the same row.
            std::int32_t mainKey = 0;
            std::memcpy(&mainKey, records.data() + size_t(i) * size_t(size), sizeof mainKey);
            m_rows.push_back({keys[size_t(i)], mainKey});
        }
    }
    m_connection.SetFoundCount(table->countIndex, long(m_rows.size()));
    m_shownFolder = resultFolder;
    return 1;
}

// Only the first match in AutoNo order is returned. The 0 for no match also covers an unknown
// folder, a null column and a failed read.
long LogSearch::FindResultRow(int logFolder, const char* column, long value) {
    const auto table = ResultTableOf(logFolder);
    if (!table || column == nullptr)
        return 0;
    CFaxLogDatabase& db = m_connection.Database();
    const int workSlot = m_connection.WorkSlot(table->slotIndex);
    const std::vector<LOGCRITERIA> criteria = {Criterion(column, std::to_string(value), "=")};
    if (db.OpenRecordsetWhere(workSlot, criteria.data(), kCriteriaSize, 1, kAutoNo, 1) != 0) {
        m_connection.ReportDatabaseError(true, kContextLogView);
        return 0;
    }
    std::vector<BYTE> record(size_t(table->recordSize) + 4);
    SHORT error = 0;
    const long key = db.ReadRecord(workSlot, record.data(), int(record.size()), &error, 0);
    db.CloseRecordset(workSlot);
    return key > 0 ? key : 0;
}

} // namespace orvia::faxapp
