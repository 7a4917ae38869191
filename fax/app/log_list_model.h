// The communication log list without its window: which columns a folder shows, each row's cell
// texts and icon, the rows' sort by a column in the folder's direction, the column widths and
// the sort state kept in the settings record. The log view shows what this holds.
#pragma once

#include "fax/app/app_texts.h"
#include "fax/app/date_texts.h"
#include "fax/app/fax_settings.h"
#include "fax/app/log_search.h"
#include "fax/engine/log_list_items.h"
#include "fax/engine/log_tables.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CFaxLogDatabase;

namespace orvia::faxapp {

inline constexpr int kFolderFoundRoot = 8018;

// Value kinds of a column (how print and search treat it).
enum LogValueKind { kKindText = 0, kKindResult = 1, kKindDate = 3, kKindTime = 4, kKindNumber = 5 };

struct LOGVIEWCOLUMN {
    std::uint32_t header;     // title, a newline and the default width
    std::uint32_t dbColumn;   // string id of the database column's name
    std::uint32_t kind;       // LogValueKind
    std::uint32_t printWidth; // string id of the printed width
};
static_assert(sizeof(LOGVIEWCOLUMN) == 16);

// The folder's columns; empty for the roots and unknown ids.
std::span<const LOGVIEWCOLUMN> ColumnsOf(int folder);
// 8001, 8002 or 8003 for a main folder or its search result; 0 otherwise.
int MainFolderOf(int folder);
// The log's slot of a main folder or its search result: 0 sent, 1 received, 2 outbox; -1 for
// other folders.
int LogSlotOf(int folder);
bool IsFoundFolder(int folder);

// The texts the list shows.
std::string GetStatusText(const TextLoader& texts, int status);
// The source's bytes without CR and LF, stopping at its terminator or its end.
std::string CopyWithoutLineBreaks(const char* source, std::size_t length);
// A header string's title (before the newline) and default width (after it; 0 when none).
std::string ColumnTitle(const std::string& header);
int ColumnDefaultWidth(const std::string& header);

// Icon indexes (icon resource 3887 + index).
inline int SentRowImage(int result) {
    return result < 1 ? 2 : 4;
}
inline constexpr int kOutboxRowImage = 3;
inline int ReceivedRowImage(int condition, int result) {
    return condition > 0 && result > 0 ? 5 : condition;
}
inline int ViewedRowImage(int result) {
    return result < 1 ? 1 : 5;
}

struct LogListRow {
    long key{0};     // AutoNo in the table the row came from
    long mainKey{0}; // for a search result, the AutoNo of the main table's row
    int image{0};
    int resultValue{0}; // Communication Result, or the outbox Status
    std::vector<std::string> cells;
    std::unique_ptr<CObject> item; // CSendLogData, CRecvLogData or CUnsendLogData
    std::string deviceName;        // a sent row's device, which its result text names
};

class LogListModel {
public:
    LogListModel(TextLoader texts, LocalePictures locale, PCFAXSETTINGS* settings);

    // Widths from the settings (0: the header's default) and the sort state of the last
    // folder; the construction of the view does both.
    void LoadColumnWidths();
    void InitSortState();

    // Lists a main folder's whole table (AutoNo order), then sorts by the folder's state.
    // The row count, or -1 when the database failed (the rows are then empty).
    long Fill(CFaxLogDatabase& db, int slot, int folder);
    // Lists a search-result folder from its working table.
    long FillFound(CFaxLogDatabase& db, int slot, int folder);
    // Appends one record's row to the folder shown, unsorted; false for another folder.
    bool AddSentRow(const SENDLOGRECORD& record, long key);
    bool AddReceivedRow(const RECEIVELOGRECORD& record, long key);
    bool AddOutboxRow(const UNSENDLOGRECORD& record, long key);
    // Replaces the cells and icon of the row with the key; false when none has it.
    bool UpdateOutboxRow(const UNSENDLOGRECORD& record, long key);
    // Rebuilds the row's cells and item from its changed record (keys kept); false for a row
    // that is not there or a record of another folder.
    bool RefreshRow(int row, const SENDLOGRECORD& record);
    bool RefreshRow(int row, const RECEIVELOGRECORD& record);
    bool RefreshRow(int row, const UNSENDLOGRECORD& record);
    bool RemoveRow(int row);
    void Clear();
    // Marks a received row viewed (its condition becomes 1); false when it already was.
    bool MarkViewed(int row);

    // Flips the folder's direction, keeps the column and sorts.
    void SortByColumn(int column);
    void ApplySort(int column, int direction);

    int Folder() const { return m_folder; }
    // Columns of the shown folder (the root has none).
    std::span<const LOGVIEWCOLUMN> Columns() const { return ColumnsOf(m_folder); }
    // The rows with their cell texts (made now for rows a fill listed and nobody showed yet).
    const std::vector<LogListRow>& Rows() const;
    // The rows without making their cells: a fill lists a whole table, the list shows a few.
    std::size_t RowCount() const { return m_rows.size(); }
    const LogListRow& RowAt(std::size_t row) const { return m_rows[row]; }
    const std::vector<std::string>& CellsOf(std::size_t row) const;
    int SortColumn(int folder) const;
    int SortDirection(int folder) const;
    // Rows whose result value is not 0.
    int NonZeroRows() const;
    int FindKey(long key) const;

    // The widths of a folder's columns (a search result uses its main folder's).
    std::vector<int> Widths(int folder) const;
    void SaveColumnWidths(int folder, const std::vector<int>& widths);
    // The FAXLOG values, when the last folder shown was a main folder; how many writes failed.
    int SaveLogSettings(FaxSettingsStore& store) const;

    const TextLoader& Texts() const { return m_texts; }

private:
    int sortIndex(int folder) const;
    int widthBase(int folder) const;
    void sortRows();
    template <class R, class Make> long fillRows(CFaxLogDatabase& db, int slot, Make make);
    bool append(int folder, LogListRow row);
    // `withCells` false leaves the texts to makeCells, from the row's item.
    LogListRow sentRow(const SENDLOGRECORD& r, long key, long mainKey, bool withCells = true) const;
    LogListRow receivedRow(const RECEIVELOGRECORD& r, long key, long mainKey,
                           bool withCells = true) const;
    LogListRow outboxRow(const UNSENDLOGRECORD& r, long key, long mainKey,
                         bool withCells = true) const;
    void makeCells(LogListRow& row) const;
    std::string date(const LOGDATETIME& d) const;

    TextLoader m_texts;
    LocalePictures m_locale;
    PCFAXSETTINGS* m_settings;
    int m_folder{0};
    // Rows whose cells are still to be made stay so until asked for (const readers included).
    mutable std::vector<LogListRow> m_rows;
    mutable bool m_cellsPending{false};
    std::array<int, 19> m_widths{}; // sent 0-6, outbox 7-12, received 13-18
    // 8001, 8003, 8002, 8019, 8020, 8021
    std::array<int, 6> m_direction{1, 1, 1, 1, 1, 1};
    std::array<int, 6> m_column{1, 1, 1, 1, 1, 1};
};

} // namespace orvia::faxapp
