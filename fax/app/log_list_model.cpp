/*
 * Holds the rows of the log folder on view: reads them from a database table, sorts them, makes
 * their cell texts and keeps sort state and column widths. Fill and FillFound set the current
 * folder, read the whole table and sort the rows without making texts; Rows and CellsOf make those
 * when asked. The current folder decides which item class the rows hold, and the sort and cell
 * code cast on that basis. Sort state is kept per folder, widths per main folder, and
 * SaveLogSettings writes both to the settings store.
 */
#include "fax/app/log_list_model.h"

#include "fax/app/list_text_cut.h"
#include "fax/app/result_texts.h"
#include "fax/engine/log_database.h"
#include "platform/db/ole_date.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvia::faxapp {

namespace {

// The columns must stand in the order in which makeCells builds the cells. The lengths 7, 6 and 6
// are also built into widthBase and SaveLogSettings, so a new column means changes there too.
constexpr LOGVIEWCOLUMN kSent[] = {
    {8101, 8151, kKindText, 8300},   {8100, 8150, kKindDate, 8301}, {8104, 8154, kKindText, 8303},
    {8106, 8156, kKindText, 8304},   {8103, 8153, kKindTime, 8305}, {8105, 8155, kKindNumber, 8306},
    {8107, 8157, kKindResult, 8307},
};
constexpr LOGVIEWCOLUMN kReceived[] = {
    {8108, 8158, kKindText, 8302}, {8100, 8150, kKindDate, 8301},   {8106, 8156, kKindText, 8304},
    {8110, 8160, kKindTime, 8305}, {8111, 8161, kKindNumber, 8306}, {8107, 8157, kKindResult, 8307},
};
constexpr LOGVIEWCOLUMN kOutbox[] = {
    {8101, 8151, kKindText, 8300}, {8100, 8150, kKindDate, 8301},   {8104, 8154, kKindText, 8303},
    {8106, 8156, kKindText, 8304}, {8105, 8155, kKindNumber, 8306}, {8119, 8170, kKindResult, 8308},
};

// Setting ids of the FAXLOG values.
constexpr int kIdTreeSelItem = 104, kIdSort = 105, kIdSortField = 106;
// Each is the first id of a run with one id per column: 107 to 113, 120 to 125 and 130 to 135.
constexpr int kIdSentWidths = 107, kIdReceivedWidths = 120, kIdOutboxWidths = 130;

std::string timeOfDay(const LOGDATETIME& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

// Left-aligned and padded to four places, so 7 becomes a 7 followed by three spaces.
std::string pages(std::int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%-4d", n);
    return text;
}

} // namespace

// A folder of search results gets the columns of its main folder; an unknown id gets an empty
// span.
std::span<const LOGVIEWCOLUMN> ColumnsOf(int folder) {
    switch (MainFolderOf(folder)) {
    case 8001:
        return kSent;
    case 8002:
        return kReceived;
    case 8003:
        return kOutbox;
    default:
        return {};
    }
}

int MainFolderOf(int folder) {
    switch (folder) {
    case 8001:
    case kFolderFoundSent:
        return 8001;
    case 8002:
    case kFolderFoundReceived:
        return 8002;
    case 8003:
    case kFolderFoundOutbox:
        return 8003;
    default:
        return 0;
    }
}

// The order here is that of LogViewConnection's slots, with received before outbox. sortIndex and
// widthBase put the outbox second, so their results cannot be used as slots.
int LogSlotOf(int folder) {
    switch (MainFolderOf(folder)) {
    case kFolderSent:
        return 0;
    case kFolderReceived:
        return 1;
    case kFolderOutbox:
        return 2;
    default:
        return -1;
    }
}

// A range test, which holds only while the outbox id of the search results lies between the sent
// and received ones.
bool IsFoundFolder(int folder) {
    return folder >= kFolderFoundSent && folder <= kFolderFoundReceived;
}

// Status 2 gives text 8205; a value outside 0 to 5 gives 8220.
std::string GetStatusText(const TextLoader& texts, int status) {
    return texts(status >= 0 && status <= 5 ? unsigned(8203 + status) : 8220u);
}

// Stops at the length or at a zero byte, whichever comes first, so a fixed field filled to its end
// needs no terminator.
std::string CopyWithoutLineBreaks(const char* source, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length && source[i]; ++i)
        if (source[i] != '\r' && source[i] != '\n')
            out += source[i];
    return out;
}

std::string ColumnTitle(const std::string& header) {
    return header.substr(0, header.find('\n'));
}

// The header text carries the width after its line break: a title followed by a break and 120
// gives 120. The cap of 100000 keeps the multiplication from overflowing on a long run of digits,
// and a header without a break gives 0.
int ColumnDefaultWidth(const std::string& header) {
    std::size_t newline = header.find('\n');
    if (newline == std::string::npos)
        return 0;
    int width = 0;
    for (std::size_t i = newline + 1; i < header.size() && header[i] >= '0' && header[i] <= '9';
         ++i)
        width = std::min(width * 10 + (header[i] - '0'), 100000);
    return width;
}

// The settings are kept by pointer and are both read and written later, so they must outlive the
// model.
LogListModel::LogListModel(TextLoader texts, LocalePictures locale, PCFAXSETTINGS* settings)
    : m_texts(std::move(texts)), m_locale(std::move(locale)), m_settings(settings) {}

// Main folders take 0 to 2 and search results 3 to 5. InitSortState and SaveLogSettings test for
// an index below 3 to pick out the folders whose sort state is stored.
int LogListModel::sortIndex(int folder) const {
    switch (folder) {
    case 8001:
        return 0;
    case 8003:
        return 1;
    case 8002:
        return 2;
    case kFolderFoundSent:
        return 3;
    case kFolderFoundOutbox:
        return 4;
    case kFolderFoundReceived:
        return 5;
    default:
        return -1;
    }
}

// One array holds the widths of the three folders end to end: 7 sent from 0, 6 outbox from 7, 6
// received from 13. Search results share the widths of their main folder.
int LogListModel::widthBase(int folder) const {
    switch (MainFolderOf(folder)) {
    case 8001:
        return 0;
    case 8003:
        return 7;
    case 8002:
        return 13;
    default:
        return -1;
    }
}

void LogListModel::LoadColumnWidths() {
    const std::int32_t* stored[] = {m_settings->nSndColWidth, m_settings->nUnsndColWidth,
                                    m_settings->nRcvColWidth};
    int index = 0;
    int part = 0;
    // This order must match both the stored array above and the offsets of widthBase. A stored
    // width of 0 counts as not set and falls back to the one in the header text.
    for (int folder : {8001, 8003, 8002}) {
        auto columns = ColumnsOf(folder);
        for (std::size_t c = 0; c < columns.size(); ++c, ++index) {
            std::int32_t width = stored[part][c];
            m_widths[std::size_t(index)] =
                width != 0 ? width : ColumnDefaultWidth(m_texts(columns[c].header));
        }
        ++part;
    }
}

// Only the folder selected last has a stored sort order, so the other folders keep their initial
// one. A stored folder that is not a main folder is replaced by the log root.
void LogListModel::InitSortState() {
    const int folder = m_settings->nTreeSelItem;
    const int index = sortIndex(folder);
    if (index >= 0 && index < 3) {
        // The setting and the model use opposite values: a stored 0 means ascending, which is 1 in
        // m_direction. SaveLogSettings turns it back.
        m_direction[std::size_t(index)] = m_settings->nSort == 0 ? 1 : 0;
        m_column[std::size_t(index)] = m_settings->nSortField;
    } else {
        m_settings->nTreeSelItem = kFolderLogRoot;
    }
}

std::string LogListModel::date(const LOGDATETIME& d) const {
    return FormatDateTime(m_locale,
                          COleDateTime(d.year, d.month, d.day, d.hour, d.minute, d.second));
}

// The main key is 0 for a row read from a log table; for a search result it is the key of the
// matching log row. Without cells the row costs no text formatting until it is shown.
LogListRow LogListModel::sentRow(const SENDLOGRECORD& r, long key, long mainKey,
                                 bool withCells) const {
    LogListRow row;
    row.key = key;
    row.mainKey = mainKey;
    row.image = SentRowImage(r.result);
    row.resultValue = r.result;
    row.item = std::make_unique<CSendLogData>(r);
    // Kept on the row because makeCells, which no longer has the record, needs it for the result
    // text.
    row.deviceName = FieldText(r.deviceName, sizeof r.deviceName);
    if (withCells)
        makeCells(row);
    return row;
}

LogListRow LogListModel::receivedRow(const RECEIVELOGRECORD& r, long key, long mainKey,
                                     bool withCells) const {
    LogListRow row;
    row.key = key;
    row.mainKey = mainKey;
    row.image = ReceivedRowImage(r.condition, r.result);
    row.resultValue = r.result;
    row.item = std::make_unique<CRecvLogData>(r, r.condition);
    if (withCells)
        makeCells(row);
    return row;
}

// The job's status stands where the other folders have a result, so NonZeroRows counts outbox rows
// by status.
LogListRow LogListModel::outboxRow(const UNSENDLOGRECORD& r, long key, long mainKey,
                                   bool withCells) const {
    LogListRow row;
    row.key = key;
    row.mainKey = mainKey;
    row.image = kOutboxRowImage;
    row.resultValue = r.status;
    row.item = std::make_unique<CUnsendLogData>(r);
    if (withCells)
        makeCells(row);
    return row;
}

// The cell texts from the row's item, which holds each field up to its terminator.
void LogListModel::makeCells(LogListRow& row) const {
    // Texts already made are kept, so Rows and CellsOf can be called in either order. A change to
    // the item does not reach them; the update methods replace the whole row instead.
    if (!row.cells.empty() || !row.item)
        return;
    auto subject = [](const std::string& s) {
        return FieldText(CopyWithoutLineBreaks(s.data(), s.size()));
    };
    auto number = [](const std::string& decimal) { return std::atoi(decimal.c_str()); };
    // Every row is of the folder the model shows.
    const int kind = MainFolderOf(m_folder);
    // The casts below are unchecked. They hold because the current folder is set before rows are
    // built and rows of another folder are not added.
    if (kind == 8001) {
        const auto& i = static_cast<const CSendLogData&>(*row.item);
        row.cells = {FieldText(i.m_strName),
                     date(i.m_date),
                     FieldText(i.m_strNumber),
                     subject(i.m_strSubject),
                     timeOfDay(i.m_duration),
                     pages(number(i.m_strPages)),
                     GetResultText(m_texts, number(i.m_strResult), row.deviceName)};
    } else if (kind == 8002) {
        const auto& i = static_cast<const CRecvLogData&>(*row.item);
        row.cells = {
            FieldText(i.m_strSender),    date(i.m_date),
            subject(i.m_strSubject),     timeOfDay(i.m_duration),
            pages(number(i.m_strPages)), GetResultText(m_texts, number(i.m_strResult), "")};
    } else if (kind == 8003) {
        const auto& i = static_cast<const CUnsendLogData&>(*row.item);
        row.cells = {FieldText(i.m_strName),      date(i.m_start),
                     FieldText(i.m_strNumber),    subject(i.m_strSubject),
                     pages(number(i.m_strPages)), GetStatusText(m_texts, number(i.m_strStatus))};
    }
}

// Constant for the caller, yet it completes the rows in place; the flag saves walking through them
// again on later calls.
const std::vector<LogListRow>& LogListModel::Rows() const {
    if (m_cellsPending) {
        for (LogListRow& row : m_rows)
            makeCells(row);
        m_cellsPending = false;
    }
    return m_rows;
}

// Makes the texts of this one row and leaves the others pending. The index is not checked, so it
// must be that of an existing row.
const std::vector<std::string>& LogListModel::CellsOf(std::size_t row) const {
    makeCells(m_rows[row]);
    return m_rows[row].cells;
}

namespace {

// Reads every row of a table in AutoNo order into records of type R.
template <class R>
bool readAll(CFaxLogDatabase& db, int slot, std::vector<R>& records,
             std::vector<std::int32_t>& keys, long& count) {
    SHORT error = 0;
    // A negative count is a failure, while an empty table succeeds without a read.
    count = db.GetRecordCount(slot, &error);
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    records.assign(std::size_t(count), R{});
    keys.assign(std::size_t(count), 0);
    return db.ReadAllRecords(slot, records.data(), int(sizeof(R)), keys.data(), count, &error,
                             nullptr, 1) != FALSE;
}

} // namespace

// Builds a row from each record through make and returns the record count, or -1 with no rows left
// if the read fails. R must be the record layout stored in the table of that slot.
template <class R, class Make>
long LogListModel::fillRows(CFaxLogDatabase& db, int slot, Make make) {
    std::vector<R> records;
    std::vector<std::int32_t> keys;
    long count = 0;
    if (!readAll(db, slot, records, keys, count)) {
        m_rows.clear();
        return -1;
    }
    m_rows.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        m_rows.push_back(make(records[i], keys[i]));
    // Sorting compares the items and not the texts, so the cells can stay pending through it.
    m_cellsPending = !m_rows.empty();
    if (count > 0)
        sortRows();
    return count;
}

long LogListModel::Fill(CFaxLogDatabase& db, int slot, int folder) {
    Clear();
    if (MainFolderOf(folder) != folder)
        return -1;
    // FillFound leaves this setting alone, so showing search results does not change the folder
    // whose sort order is saved.
    m_settings->nTreeSelItem = folder;
    m_folder = folder;
    if (folder == 8001)
        return fillRows<SENDLOGRECORD>(
            db, slot, [&](const SENDLOGRECORD& r, long key) { return sentRow(r, key, 0, false); });
    if (folder == 8002)
        return fillRows<RECEIVELOGRECORD>(db, slot, [&](const RECEIVELOGRECORD& r, long key) {
            return receivedRow(r, key, 0, false);
        });
    return fillRows<UNSENDLOGRECORD>(
        db, slot, [&](const UNSENDLOGRECORD& r, long key) { return outboxRow(r, key, 0, false); });
}

// These rows carry two keys: their own in the working table, and the one stored in the record,
// which leads back to the log table.
long LogListModel::FillFound(CFaxLogDatabase& db, int slot, int folder) {
    Clear();
    if (!IsFoundFolder(folder))
        return -1;
    m_folder = folder;
    if (folder == kFolderFoundSent)
        return fillRows<S_SENDLOGRECORD>(db, slot, [&](const S_SENDLOGRECORD& r, long key) {
            return sentRow(r.row, key, r.sendKey, false);
        });
    if (folder == kFolderFoundReceived)
        return fillRows<S_RECEIVELOGRECORD>(db, slot, [&](const S_RECEIVELOGRECORD& r, long key) {
            return receivedRow(r.row, key, r.reseveKey, false);
        });
    return fillRows<S_UNSENDLOGRECORD>(db, slot, [&](const S_UNSENDLOGRECORD& r, long key) {
        return outboxRow(r.row, key, r.unsendKey, false);
    });
}

// The row goes to the end whatever the sort order and takes its sorted place at the next sort.
bool LogListModel::append(int folder, LogListRow row) {
    if (m_folder != folder)
        return false;
    m_rows.push_back(std::move(row));
    return true;
}

bool LogListModel::AddSentRow(const SENDLOGRECORD& record, long key) {
    // The folder is tested before the row is built, because building makes the cells and makeCells
    // casts by the current folder. A sent row built while the received folder is on view would be
    // cast to the wrong class.
    return m_folder == 8001 && append(8001, sentRow(record, key, 0));
}

bool LogListModel::AddReceivedRow(const RECEIVELOGRECORD& record, long key) {
    return m_folder == 8002 && append(8002, receivedRow(record, key, 0));
}

bool LogListModel::AddOutboxRow(const UNSENDLOGRECORD& record, long key) {
    return m_folder == 8003 && append(8003, outboxRow(record, key, 0));
}

bool LogListModel::UpdateOutboxRow(const UNSENDLOGRECORD& record, long key) {
    if (m_folder != 8003)
        return false;
    int at = FindKey(key);
    if (at < 0)
        return false;
    // The new row takes the old one's place even if its sort value changed.
    m_rows[std::size_t(at)] = outboxRow(record, key, 0);
    return true;
}

bool LogListModel::RefreshRow(int row, const SENDLOGRECORD& record) {
    if (MainFolderOf(m_folder) != kFolderSent || row < 0 || row >= int(m_rows.size()))
        return false;
    LogListRow& r = m_rows[std::size_t(row)];
    // Both keys are read from the old row before the new one replaces it, so a refreshed search
    // result still leads to its log row.
    r = sentRow(record, r.key, r.mainKey);
    return true;
}

bool LogListModel::RefreshRow(int row, const RECEIVELOGRECORD& record) {
    if (MainFolderOf(m_folder) != kFolderReceived || row < 0 || row >= int(m_rows.size()))
        return false;
    LogListRow& r = m_rows[std::size_t(row)];
    r = receivedRow(record, r.key, r.mainKey);
    return true;
}

bool LogListModel::RefreshRow(int row, const UNSENDLOGRECORD& record) {
    if (MainFolderOf(m_folder) != kFolderOutbox || row < 0 || row >= int(m_rows.size()))
        return false;
    LogListRow& r = m_rows[std::size_t(row)];
    r = outboxRow(record, r.key, r.mainKey);
    return true;
}

// Later rows move up by one, so several must be removed from the highest index down: after
// removing 2, index 5 holds what was row 6.
bool LogListModel::RemoveRow(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

// The current folder stays set, so a fill that is refused leaves that folder on view with no rows.
void LogListModel::Clear() {
    m_rows.clear();
    m_cellsPending = false;
}

// Changes the row in memory only, and returns true just for the step from 0 to 1; a row already
// viewed gives false. Condition and image must change together, since the image shows both
// condition and result.
bool LogListModel::MarkViewed(int row) {
    if (MainFolderOf(m_folder) != 8002 || row < 0 || row >= int(m_rows.size()))
        return false;
    auto* item = static_cast<CRecvLogData*>(m_rows[std::size_t(row)].item.get());
    if (item->m_nCondition != 0)
        return false;
    item->m_nCondition = 1;
    m_rows[std::size_t(row)].image = ViewedRowImage(m_rows[std::size_t(row)].resultValue);
    return true;
}

// Compares the key of the table on view, not the main key, and gives the first match or -1.
int LogListModel::FindKey(long key) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return int(i);
    return -1;
}

int LogListModel::SortColumn(int folder) const {
    int index = sortIndex(folder);
    return index < 0 ? -1 : m_column[std::size_t(index)];
}

int LogListModel::SortDirection(int folder) const {
    int index = sortIndex(folder);
    return index < 0 ? -1 : m_direction[std::size_t(index)];
}

// The direction flips on each call, even when the column is a different one: from ascending on
// column 0, choosing column 3 sorts it descending.
void LogListModel::SortByColumn(int column) {
    int index = sortIndex(m_folder);
    if (index < 0)
        return;
    int& direction = m_direction[std::size_t(index)];
    direction = direction == 1 ? 0 : 1;
    m_column[std::size_t(index)] = column;
    sortRows();
}

// Takes the direction as given, without the flip: 1 is ascending, any other value descending.
void LogListModel::ApplySort(int column, int direction) {
    int index = sortIndex(m_folder);
    if (index < 0)
        return;
    m_direction[std::size_t(index)] = direction;
    m_column[std::size_t(index)] = column;
    sortRows();
}

void LogListModel::sortRows() {
    int index = sortIndex(m_folder);
    if (index < 0)
        return;
    const int column = m_column[std::size_t(index)];
    const bool ascending = m_direction[std::size_t(index)] == 1;
    // The pointer passed in is null and serves only to name the item class, so that one sort body
    // works for the three classes.
    auto by = [&](auto* kind) {
        using Item = std::remove_pointer_t<decltype(kind)>;
        // A stable sort leaves rows with equal values in their earlier order, so sorting by one
        // column and then another keeps the first as a secondary order.
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [&](const LogListRow& a, const LogListRow& b) {
                             int c = static_cast<const Item*>(a.item.get())
                                         ->Compare(static_cast<const Item*>(b.item.get()), column);
                             // Descending tests for greater instead of negating the ascending
                             // test, which would call equal rows ordered both ways and break the
                             // rule the sort depends on.
                             return ascending ? c < 0 : c > 0;
                         });
    };
    switch (MainFolderOf(m_folder)) {
    case 8001:
        by(static_cast<CSendLogData*>(nullptr));
        break;
    case 8002:
        by(static_cast<CRecvLogData*>(nullptr));
        break;
    case 8003:
        by(static_cast<CUnsendLogData*>(nullptr));
        break;
    }
}

int LogListModel::NonZeroRows() const {
    return int(std::count_if(m_rows.begin(), m_rows.end(),
                             [](const LogListRow& r) { return r.resultValue != 0; }));
}

std::vector<int> LogListModel::Widths(int folder) const {
    int base = widthBase(folder);
    if (base < 0)
        return {};
    std::size_t n = ColumnsOf(folder).size();
    // For the outbox this copies elements 7 to 12.
    return {m_widths.begin() + base, m_widths.begin() + base + std::ptrdiff_t(n)};
}

void LogListModel::SaveColumnWidths(int folder, const std::vector<int>& widths) {
    int base = widthBase(folder);
    if (base < 0)
        return;
    // A shorter list leaves the remaining widths as they were, and extra entries are ignored, so
    // they cannot spill into the next folder's part.
    std::size_t n = std::min(widths.size(), ColumnsOf(folder).size());
    for (std::size_t c = 0; c < n; ++c)
        m_widths[std::size_t(base) + c] = widths[c];
}

// Returns the number of settings that could not be written; one failure does not stop the rest. If
// the selected folder is not a main one, nothing is written, widths included, and the result is
// also 0.
int LogListModel::SaveLogSettings(FaxSettingsStore& store) const {
    const int folder = m_settings->nTreeSelItem;
    const int index = sortIndex(folder);
    if (index < 0 || index >= 3)
        return 0;
    int failed = 0;
    auto write = [&](int id, int value) {
        failed += store.WriteSetting(kFaxLogKey, id, value, nullptr) != kSettingWritten;
    };
    write(kIdSort, m_direction[std::size_t(index)] == 0 ? 1 : 0);
    write(kIdSortField, m_column[std::size_t(index)]);
    write(kIdTreeSelItem, folder);
    for (int c = 0; c < 7; ++c)
        write(kIdSentWidths + c, m_widths[std::size_t(c)]);
    // The offsets 7 and 13 are those of widthBase. The ids run in another order, with received
    // from 120 and outbox from 130, so each part needs its own base.
    for (int c = 0; c < 6; ++c)
        write(kIdOutboxWidths + c, m_widths[std::size_t(7 + c)]);
    for (int c = 0; c < 6; ++c)
        write(kIdReceivedWidths + c, m_widths[std::size_t(13 + c)]);
    return failed;
}

} // namespace orvia::faxapp
