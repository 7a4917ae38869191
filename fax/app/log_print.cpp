/*
 * Prints the rows of a log list as a tabbed table, either the whole folder or just the selected
 * rows. RunPrintLogCommand settles the scope and the printer with the user, opens a landscape
 * device context and hands it to Print. Print starts the document, lets prepare measure the font,
 * columns and page count, then draws a header and a block of rows for each page. The drawing
 * methods depend on the font, tab stops and row cursor that prepare leaves in the printer's
 * members, so prepare has to run first in each job.
 */
#include "fax/app/log_print.h"

#include "fax/engine/log_list_items.h"
#include "fax/engine/transfer_host.h"
#include "platform/mfc/control_ids.h"

#include <algorithm>
#include <cstring>

namespace orvia::faxapp {
namespace {

constexpr UINT kSentBanner = 8030, kOutboxBanner = 8031, kReceivedBanner = 8032;
constexpr UINT kSentHeader = 8310, kReceivedHeader = 8311, kOutboxHeader = 8312;
// LineOf also compares a column's printWidth with these ids to choose how the cell is printed, so
// they act as column types as well as widths.
constexpr UINT kNameWidth = 8300, kDateWidth = 8301, kSenderWidth = 8302, kSubjectWidth = 8304;
constexpr UINT kPointSize = 8070, kFaceName = 8043, kPageText = 2061, kDocumentName = 8056;
constexpr UINT kPrintQuestion = 0x0001 | 0x0020 | 0x0100; // OK/Cancel, ?, Cancel the default
constexpr UINT kPrintCaption = 8039, kPrintAllText = 8040, kPrintFailed = 8042;

// At most n whole characters of the text.
std::string PrintFirstCharacters(const std::string& text, int n) {
    // Counts UTF-8 characters: bytes of the form 10xxxxxx continue the one before, so a cut never
    // splits a character. With n = 2, "a" plus a two-byte letter keeps three bytes. Zero or
    // negative n gives an empty text.
    std::size_t at = 0;
    for (int count = 0; at < text.size() && count < n; ++count) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

// Reads the leading digits and stops at the first other character: "12x" gives 12, an empty text
// 0. The cap at 100000 is applied per digit, so a long digit string cannot overflow the int.
int PrintNumber(const std::string& text) {
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        v = std::min(v * 10 + (c - '0'), 100000);
    }
    return v;
}

// The casts rely on mainFolder matching the item's class. Callers pass MainFolderOf's result, so a
// search-result folder finds its main folder's case.
LOGDATETIME RowDate(int mainFolder, const LogListRow& row) {
    if (!row.item)
        return {};
    switch (mainFolder) {
    case kFolderSent:
        return static_cast<const CSendLogData*>(row.item.get())->m_date;
    case kFolderReceived:
        return static_cast<const CRecvLogData*>(row.item.get())->m_date;
    case kFolderOutbox:
        return static_cast<const CUnsendLogData*>(row.item.get())->m_date;
    default:
        return {};
    }
}

// The page text: the part before its first "/" with the page number in place of "%d"; a text
// without "/" gives none.
std::string PageText(const std::string& format, int page) {
    const std::size_t slash = format.find('/');
    if (slash == std::string::npos)
        return {};
    std::string text = format.substr(0, slash);
    const std::size_t d = text.find("%d");
    if (d != std::string::npos)
        text.replace(d, 2, std::to_string(page));
    return text;
}

// Measures with the font currently selected into dc, so the print font must be selected before the
// call.
int ExtentOf(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    return size.cx;
}

} // namespace

LogPrinter::LogPrinter(TextLoader texts, LocalePictures locale)
    : m_texts(std::move(texts)), m_locale(std::move(locale)) {}

std::string LogPrinter::LineOf(const LogListModel& model, int row) const {
    // Rows() also makes the cell texts that a fill left pending; RowAt would return such a row
    // without them.
    if (row < 0 || row >= int(model.Rows().size()))
        return {};
    const LogListRow& r = model.Rows()[std::size_t(row)];
    const auto columns = model.Columns();
    std::string line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int w = PrintNumber(m_texts(columns[c].printWidth));
        const std::string cell = c < r.cells.size() ? r.cells[c] : std::string();
        std::string text;
        switch (columns[c].printWidth) {
        case kDateWidth: {
            // The date is formatted anew from the row's item in the compact form, not taken from
            // the list's cell text.
            const LOGDATETIME d = RowDate(MainFolderOf(model.Folder()), r);
            text = PrintFirstCharacters(
                FormatCompactDateTime(
                    m_texts, m_locale,
                    COleDateTime(d.year, d.month, d.day, d.hour, d.minute, d.second)),
                w);
            break;
        }
        case kSubjectWidth:
            // Line breaks go before the cut, so they don't use up the width; the text then ends
            // one character short of its column.
            text = PrintFirstCharacters(CopyWithoutLineBreaks(cell.c_str(), cell.size()), w - 1);
            break;
        default: // names, senders and the other columns
            text = PrintFirstCharacters(cell, w);
            break;
        }
        // The tab is written even when the cell is empty, which keeps the later cells under their
        // own headings.
        if (c > 0)
            line += '\t';
        line += text;
    }
    return line;
}

// For a selection the index is ignored and the search resumes after the last row returned, so
// calls must go forward through the rows, once per printed line. Returns -1 when no selected row
// is left.
int LogPrinter::nextRow(const LogListModel& model, const LogRowSelection& selection, long index) {
    if (m_printAll)
        return int(index);
    for (int row = m_printNext; row < int(model.Rows().size()); ++row) {
        if (selection.IsSelected(row)) {
            m_printNext = row + 1;
            return row;
        }
    }
    return -1;
}

bool LogPrinter::prepare(HDC dc, const LogListModel& model, const LogRowSelection& selection) {
    const int rows = int(model.Rows().size());
    m_printCount = 0;
    for (int row = 0; row < rows; ++row)
        m_printCount += m_printAll || selection.IsSelected(row) ? 1 : 0;
    switch (MainFolderOf(model.Folder())) {
    case kFolderSent:
        m_printTitle = m_texts(kSentBanner);
        m_printHeader = m_texts(kSentHeader);
        break;
    case kFolderReceived:
        m_printTitle = m_texts(kReceivedBanner);
        m_printHeader = m_texts(kReceivedHeader);
        break;
    case kFolderOutbox:
        m_printTitle = m_texts(kOutboxBanner);
        m_printHeader = m_texts(kOutboxHeader);
        break;
    default:
        break;
    }
    const int points = PrintNumber(m_texts(kPointSize));
    // A negative height asks for the character height without internal leading: 10 points at 600
    // dpi gives 6000 / -72 = -83.
    m_printFont = CreateFont((GetDeviceCaps(dc, LOGPIXELSY) * points) / -72, 0, 0, 0, 400, 0, 0, 0,
                             1, 2, 1, 0, 0, m_texts(kFaceName).c_str());
    HGDIOBJ old = SelectObject(dc, m_printFont);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    m_printLineHeight = int(tm.tmHeight + tm.tmExternalLeading + 10);
    m_charWidth = ExtentOf(dc, "X");
    std::fill(std::begin(m_printTabs), std::end(m_printTabs), 0);
    const auto columns = model.Columns();
    // Each entry is the right edge of its column, first in characters and then scaled by the width
    // of "X". Widths 10, 20 and 15 give 10, 30 and 45; with an "X" of 12 units they become 120,
    // 360 and 540.
    for (std::size_t i = 0; i < columns.size() && i < 10; ++i)
        m_printTabs[i] =
            (i > 0 ? m_printTabs[i - 1] : 0) + PrintNumber(m_texts(columns[i].printWidth));
    // Index of the last column: a sent folder has seven columns, the others six. Its right edge is
    // the table's width, and only the edges before it are passed as tab stops.
    m_printLastTab = MainFolderOf(model.Folder()) == kFolderSent ? 6 : 5;
    for (int i = 0; i <= m_printLastTab; ++i)
        m_printTabs[i] *= m_charWidth;
    // Four lines go to the page header; a page without room for one row prints nothing.
    m_printLinesPerPage =
        m_printLineHeight > 0
            ? (GetDeviceCaps(dc, VERTRES) - 4 * m_printLineHeight) / m_printLineHeight
            : 0;
    // Rounds up, with at least one page so that an empty list still prints its header. A 4800-unit
    // page with 100-unit lines holds 44 rows, so 45 rows need (45 + 43) / 44 = 2 pages.
    m_printPages =
        m_printLinesPerPage > 0
            ? std::max<long>(1, (m_printCount + m_printLinesPerPage - 1) / m_printLinesPerPage)
            : 0;
    m_printNext = 0;
    m_printWidth = m_printTabs[m_printLastTab];
    const int pageWidth = GetDeviceCaps(dc, HORZRES);
    // Centres a table narrower than the page; a wider one starts at the left edge.
    m_printLeft = m_printWidth < pageWidth ? (pageWidth - m_printWidth) / 2 : 0;
    // The font must be out of the device context before Print deletes it.
    SelectObject(dc, old);
    return m_printLinesPerPage > 0;
}

void LogPrinter::pageHeader(HDC dc, int page, const COleDateTime& now) {
    HGDIOBJ old = SelectObject(dc, m_printFont);
    std::string date = FormatDateTime(m_locale, now);
    const std::string pageText = PageText(m_texts(kPageText), page);
    if (!pageText.empty())
        date += " " + pageText;
    const int y = m_printLineHeight;
    // The title is centred over the table, not the page; the date and page text end at the table's
    // right edge.
    TextOut(dc, m_printLeft + m_printWidth / 2 - ExtentOf(dc, m_printTitle) / 2, y,
            m_printTitle.c_str(), int(m_printTitle.size()));
    TextOut(dc, m_printLeft + m_printWidth - ExtentOf(dc, date), y, date.c_str(), int(date.size()));
    // With 100-unit lines the title is at 100, the headings at 250 and the rule at 350, which
    // leaves the rows to start at 400, the four lines prepare set aside.
    const int y2 = y + m_printLineHeight * 3 / 2;
    TabbedTextOut(dc, m_printLeft, y2, m_printHeader.c_str(), int(m_printHeader.size()),
                  m_printLastTab, m_printTabs, m_printLeft);
    const int y3 = y2 + m_printLineHeight;
    MoveToEx(dc, m_printLeft, y3, nullptr);
    LineTo(dc, m_printLeft + m_printWidth, y3);
    SelectObject(dc, old);
}

void LogPrinter::pageRows(HDC dc, int page, const LogListModel& model,
                          const LogRowSelection& selection) {
    if (m_printCount == 0)
        return;
    HGDIOBJ old = SelectObject(dc, m_printFont);
    // With 44 lines a page, page 2 covers indexes 44 to 87, or fewer when the rows run out.
    const long first = long(page - 1) * m_printLinesPerPage;
    const long last = std::min(m_printCount - 1, first + m_printLinesPerPage - 1);
    for (long i = first; i <= last; ++i) {
        const int row = nextRow(model, selection, i);
        const std::string line = row < 0 ? std::string() : LineOf(model, row);
        TabbedTextOut(dc, m_printLeft, int((i - first + 4) * m_printLineHeight), line.c_str(),
                      int(line.size()), m_printLastTab, m_printTabs, m_printLeft);
    }
    SelectObject(dc, old);
}

bool LogPrinter::Print(HDC dc, const LogListModel& model, const LogRowSelection& selection,
                       bool all, const COleDateTime& now) {
    // Set before prepare, which counts the rows by it.
    m_printAll = all;
    const std::string name = m_texts(kDocumentName);
    DOCINFO doc{};
    doc.cbSize = 20;
    doc.lpszDocName = name.c_str();
    bool ok = false;
    if (StartDoc(dc, &doc) > 0) {
        ok = prepare(dc, model, selection);
        for (int page = 1; ok && page <= m_printPages; ++page) {
            if (StartPage(dc) <= 0) {
                ok = false;
                break;
            }
            pageHeader(dc, page, now);
            pageRows(dc, page, model, selection);
            if (EndPage(dc) <= 0)
                ok = false;
        }
        // A document is ended only when every page succeeded; a failed page or a page too short
        // for one row aborts the job.
        if (ok)
            ok = EndDoc(dc) > 0;
        else
            AbortDoc(dc);
    }
    if (m_printFont) {
        DeleteObject(m_printFont);
        m_printFont = nullptr;
    }
    return ok;
}

void RunPrintLogCommand(LogPrinter& printer, const LogListModel& model,
                        const LogRowSelection& selection, FaxMessages& messages, HWND frame,
                        const PrintLogHooks& hooks) {
    const TextLoader& texts = model.Texts();
    bool all = false;
    bool anySelected = false;
    for (int row = 0; row < int(model.Rows().size()) && !anySelected; ++row)
        anySelected = selection.IsSelected(row);
    if (anySelected) {
        messages.BeginMessageBox();
        // A missing hook counts as Cancel, as it does for the printer choice below.
        const int answer = hooks.askSelectedOrAll ? hooks.askSelectedOrAll() : IDCANCEL;
        messages.EndMessageBox();
        if (answer == IDCANCEL)
            return;
        // Any answer other than Cancel and kPrintAllData prints just the selected rows.
        all = answer == kPrintAllData;
    } else {
        // The folder id is also the string id of the text put above the question.
        const std::string text = texts(UINT(model.Folder())) + "\n" + texts(kPrintAllText);
        if (hooks.setHelpContext)
            hooks.setHelpContext(7004);
        const int answer = messages.ShowBox(frame, text, texts(kPrintCaption), kPrintQuestion);
        if (hooks.setHelpContext)
            hooks.setHelpContext(0);
        if (answer != IDOK)
            return;
        all = true;
    }
    messages.BeginMessageBox();
    auto chosen = hooks.choosePrinter ? hooks.choosePrinter() : std::nullopt;
    messages.EndMessageBox();
    if (!chosen)
        return;
    DEVMODEA devMode = chosen->second;
    devMode.dmOrientation = DMORIENT_LANDSCAPE;
    // The driver heeds dmOrientation only when its bit is set in dmFields.
    devMode.dmFields |= DM_ORIENTATION;
    HDC dc = CreateDC("WINSPOOL", chosen->first.c_str(),
                      hooks.output.empty() ? nullptr : hooks.output.c_str(), &devMode);
    // Taken once, so every page carries the same time.
    const LOGDATETIME n = orvia::faxengine::LocalNow();
    // A device context that could not be created counts as a failed print and leads to the same
    // message.
    const bool ok =
        dc && printer.Print(dc, model, selection, all,
                            COleDateTime(n.year, n.month, n.day, n.hour, n.minute, n.second));
    if (dc)
        DeleteDC(dc);
    if (!ok)
        messages.ShowBox(frame, texts(kPrintFailed), texts(kPrintCaption), MB_OK_INFORMATION);
}

} // namespace orvia::faxapp
