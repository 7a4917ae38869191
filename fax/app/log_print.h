// Printing the communication log: the rows of the folder shown (all, or the selected ones) as a
// plain text table on a printer DC in landscape: a banner, the date and page number, the column
// titles, a rule and one line per row, cut to the printed widths of the columns.
#pragma once

#include "fax/app/date_texts.h"
#include "fax/app/log_actions.h"
#include "fax/app/log_list_model.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/devmode.h"

#include <functional>
#include <optional>
#include <string>

namespace orvia::faxapp {

class LogPrinter {
public:
    LogPrinter(TextLoader texts, LocalePictures locale);

    // Prints document "FaxLog" on the DC. False when the document or a page failed (an open
    // document is aborted) or the page has no room for a row.
    bool Print(HDC dc, const LogListModel& model, const LogRowSelection& selection, bool all,
               const COleDateTime& now);
    // A row's printed line: each column's cell cut to its printed width, TAB between them.
    std::string LineOf(const LogListModel& model, int row) const;

    // The layout of the last print.
    int LinesPerPage() const { return m_printLinesPerPage; }
    int Pages() const { return m_printPages; }
    int LineHeight() const { return m_printLineHeight; }
    int Left() const { return m_printLeft; }
    int Width() const { return m_printWidth; }

private:
    bool prepare(HDC dc, const LogListModel& model, const LogRowSelection& selection);
    void pageHeader(HDC dc, int page, const COleDateTime& now);
    void pageRows(HDC dc, int page, const LogListModel& model, const LogRowSelection& selection);
    int nextRow(const LogListModel& model, const LogRowSelection& selection, long index);

    TextLoader m_texts;
    LocalePictures m_locale;
    std::string m_printTitle;
    std::string m_printHeader;
    bool m_printAll{false};
    int m_printNext{0};
    int m_printLastTab{0};
    INT m_printTabs[10]{};
    int m_charWidth{0};
    HFONT m_printFont{nullptr};
    int m_printLineHeight{0};
    int m_printLeft{0};
    int m_printWidth{0};
    long m_printCount{0};
    int m_printLinesPerPage{0};
    int m_printPages{0};
};

// What the print command asks the user.
struct PrintLogHooks {
    // With rows selected: IDOK the selected rows, kPrintAllData every row, IDCANCEL nothing.
    std::function<int()> askSelectedOrAll;
    // The print dialog: a printer and its devmode, or nothing when cancelled.
    std::function<std::optional<std::pair<std::string, DEVMODEA>>()> choosePrinter;
    // Where the printer DC writes (tests); empty for the printer's own output.
    std::string output;
    // The command whose help F1 shows while the all-rows question is open (0 after it).
    std::function<void(int)> setHelpContext;
};
inline constexpr int kPrintAllData = 7101;

// Command 7004: asks, prints in landscape and reports a failure (text 8042) in a box.
void RunPrintLogCommand(LogPrinter& printer, const LogListModel& model,
                        const LogRowSelection& selection, FaxMessages& messages, HWND frame,
                        const PrintLogHooks& hooks);

} // namespace orvia::faxapp
