// The log search: results kept in the view's three working tables, filled by a first search of
// a folder and narrowed by every later one. The rows listed are handed out as keys; the list
// control that shows them is the view's.
#pragma once

#include "fax/app/log_connection.h"
#include "fax/engine/log_types.h"

#include <array>
#include <string>
#include <vector>

namespace orvia::faxapp {

inline constexpr int kFolderLogRoot = 8000;
inline constexpr int kFolderFoundSent = 8019;
inline constexpr int kFolderFoundOutbox = 8020;
inline constexpr int kFolderFoundReceived = 8021;

// One condition of a search request: an upper value makes it a range (value to upper).
struct FindCondition {
    std::string column, value, upper, op;
};

struct FindRequest {
    int folder{kFolderFoundSent};
    std::array<FindCondition, 3> conditions;
};

// The request's conditions in order, joined by "AND"; a condition counts only while the one
// before it was used. No conditions match every row.
std::vector<LOGCRITERIA> BuildFindCriteria(const FindRequest& request);

// A listed result row: its working-table AutoNo and the AutoNo of the log row it copies.
struct FoundRow {
    long key;
    long mainKey;
};

class LogSearch {
public:
    // Boxes are owned by view; database failures are reported through the connection.
    LogSearch(LogViewConnection& connection, FaxMessages& messages, HWND view)
        : m_connection(connection), m_messages(messages), m_view(view) {}

    // Searches (first time) or narrows the request's result folder, then lists it; a search
    // that leaves nothing says so and lists the previous result. 1, or 0 after a failure.
    int Find(const FindRequest& request);
    // Copies the matching log rows of the result folder's log into its empty working table.
    int Search(int resultFolder, const std::vector<LOGCRITERIA>& criteria);
    // With criteria, keeps only the matching result rows (all or none of them change); then
    // lists the result. A narrowing that matches nothing changes and lists nothing.
    int ShowResult(int resultFolder, const std::vector<LOGCRITERIA>& criteria);
    // The AutoNo of the first row of the log folder's working table whose column holds value;
    // 0 when there is none.
    long FindResultRow(int logFolder, const char* column, long value);

    const std::vector<FoundRow>& Rows() const { return m_rows; }
    // The result folder listed last, 0 before any.
    int ShownFolder() const { return m_shownFolder; }
    // The folder the settings should reopen: the root once a result was listed.
    int LastFolder() const { return m_lastFolder; }

private:
    LogViewConnection& m_connection;
    FaxMessages& m_messages;
    HWND m_view;
    std::vector<FoundRow> m_rows;
    int m_shownFolder{0};
    int m_lastFolder{0};
};

} // namespace orvia::faxapp
