// The printer removal page (dialog of section DLG_C_SELECT_DELETE_PRINTERDRIVER): the suite's
// printers with their ports; the chosen ones are removed, a driver with its printers when every
// printer of it was chosen. Also the list-view helpers the script calls.
#include "setup/setupkit/removal_page.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/printer_removal.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"
#include "setup/setupkit/texts.h"
#include "setup/setupkit/wizard_page.h"

#include "platform/base/errors.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/base/timing.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/spool/winspool.h"
#include "platform/window/message.h"

#include <QApplication>
#include <QCursor>
#include <cstring>
#include <string>
#include <vector>

namespace orvia::setupkit {
namespace {

// Lists the local printers and, once the user confirms, deletes the chosen ones or hands a whole
// driver to Orv_RemovePrinterDriver. Orv_DispSelectDeletePrinter registers the dialogs, runs a
// CRemovalPage and copies the page's results out afterwards; the model list's path must have been
// set before it is called. fill() builds m_rows and the list view together, each item's data being
// its index in m_rows, and both selection and removal depend on that link. A click on Delete goes
// through next(), which checks the selection, asks, shuts programs down and calls remove(), all on
// the calling thread.
constexpr UINT IDD_DELETE_PRINTER = 112;
constexpr UINT IDD_CONFIGURING_MSG = 125;
constexpr int IDC_DEL_PRINTER_PICTURE = 1061;
constexpr int IDC_DELPTR_LIST = 1062;
constexpr int IDC_DELETE_PRINTER_TEXT = 1088;
constexpr int IDC_CONFIG_TEXT = 1090;
constexpr int ID_DELETE_NEXT = 1049;
constexpr int ID_DELETE_BACK = 1050;
constexpr int ID_DELETE_CANCEL = 1051;
constexpr UINT IDS_COL_PRINTERNAME = 25088;
constexpr UINT IDS_COL_PORT = 25089;
constexpr UINT IDS_MSG_NOT_SELECT = 25074;
constexpr UINT IDS_MSG_CANT_DELPTR = 25071;
constexpr UINT IDS_DELETE_PTR_MSG = 25078;
constexpr UINT IDS_DELETE_PTR_MSG2 = 25090;
constexpr UINT IDS_TITLE_SETUP_REMOVAL = 25057;

// Every control id here is paired with a layout name in CRemovalPage::OnInitDialog, the bare
// numbers 4000, 4001, 1300, 7 and -1 included, so a changed id must be changed in both places.
const DialogTemplate kRemovalTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    333,
    218,
    "InstallShield Wizard",
    "Arial",
    9,
    {{4000, WC_STATIC, "Select Delete Printer Driver", 0, 10, 6, 250, 10},
     {4001, WC_STATIC,
      "Select the QV-MRWxxx Series printer you want to uninstall, then click Delete. ", 0, 20, 18,
      300, 16},
     {1300, WC_STATIC, "", SS_ETCHEDHORZ, 0, 38, 333, 1},
     {IDC_DEL_PRINTER_PICTURE, WC_STATIC, "", SS_OWNERDRAW, 8, 46, 70, 130},
     {IDC_DELETE_PRINTER_TEXT, WC_STATIC, "List of installed QV-MRWxxx Series", 0, 86, 46, 230, 10},
     {IDC_DELPTR_LIST, WC_LISTVIEW, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 86,
      60, 238, 120},
     {-1, WC_STATIC, "InstallShield", 0, 4, 184, 50, 8},
     {7, WC_STATIC, "", SS_ETCHEDHORZ, 0, 190, 333, 1},
     {ID_DELETE_BACK, WC_BUTTON, "< &Back", WS_TABSTOP, 160, 197, 50, 14},
     {ID_DELETE_NEXT, WC_BUTTON, "&Delete >", BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 197, 50, 14},
     {ID_DELETE_CANCEL, WC_BUTTON, "Cancel", WS_TABSTOP, 274, 197, 50, 14}}};
const DialogTemplate kConfiguringTemplate{
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,
    0,
    0,
    0,
    200,
    40,
    "Setup",
    "Arial",
    9,
    {{IDC_CONFIG_TEXT, WC_STATIC, "Uninstalling selected printers ...", 0, 10, 14, 180, 10}}};
const DialogResource kRemovalDialogs[] = {{IDD_DELETE_PRINTER, &kRemovalTemplate},
                                          {IDD_CONFIGURING_MSG, &kConfiguringTemplate}};

// Asks the spooler for the name of the driver behind a printer. The result is empty when the
// printer cannot be opened or its driver cannot be read, and callers take empty as "unknown", not
// as a driver's name.
std::string driverOfPrinter(const std::string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        return {};
    }
    DWORD needed = 0;
    // Called without a buffer only to learn the size: the call fails but sets `needed`, which
    // stays 0 when there is nothing to read.
    GetPrinterDriver(h, nullptr, 3, nullptr, 0, &needed);
    std::string driver;
    if (needed > 0) {
        std::vector<BYTE> buffer(needed);
        if (GetPrinterDriver(h, nullptr, 3, buffer.data(), needed, &needed)) {
            const auto* info = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
            // pName points into `buffer`, so the text is copied before the buffer goes out of
            // scope.
            driver = info->pName ? info->pName : "";
        }
    }
    ClosePrinter(h);
    return driver;
}

// Looks for the printer's key in the registry instead of opening the printer. Any failure to open
// the key counts as "no such printer".
bool printerExists(const std::string& name) {
    HKEY key = nullptr;
    const std::string path = "System\\CurrentControlSet\\Control\\Print\\Printers\\" + name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

struct Row {
    std::string printer;
    std::string port;
};

// Column orders of the removal page's list, for as long as the library is loaded.
ListSortState g_removalSort;

class CRemovalPage : public CWizardPage {
public:
    CRemovalPage(const char* bitmap, bool seriesOnly, bool allowAll, int* removeAll)
        : CWizardPage(IDD_DELETE_PRINTER, bitmap, IDC_DEL_PRINTER_PICTURE),
          m_seriesOnly(seriesOnly), m_allowAll(allowAll), m_removeAll(removeAll) {}

    // Points at a string literal, so it can still be read after the window is destroyed. It stays
    // empty when the page ends without a button having been handled.
    const char* button = "";
    bool driverRemoved = false;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        const char* s = "DLG_C_SELECT_DELETE_PRINTERDRIVER";
        applyPageLayout(this, s, &m_layoutFont,
                        {{ID_DELETE_NEXT, "ID_NEXT"},
                         {ID_DELETE_CANCEL, "ID_CANCEL"},
                         {ID_DELETE_BACK, "ID_BACK"},
                         {IDC_DELPTR_LIST, "IDC_DELPTR_LIST"},
                         {1300, "SD_STA_IMAGE_2"},
                         {7, "7"},
                         {IDC_DEL_PRINTER_PICTURE, "IDC_DEL_PRINTER_PICTURE"},
                         {IDC_DELETE_PRINTER_TEXT, "IDC_DELETE_PRINTER_TEXT"},
                         {-1, "-1"},
                         {4000, "IDC_ISHEADER_TITLE"},
                         {4001, "IDC_ISHEADER_DESCRIPT"}});
        // The control must be attached before the calls below that work through m_list, and the
        // columns must exist before fill() puts ports into column 1.
        m_list.SubclassDlgItem(IDC_DELPTR_LIST, this);
        setUpPage(&m_list);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        GetDlgItem(ID_DELETE_BACK)->EnableWindow(FALSE);
        Orv_AddListColumn(m_list.GetSafeHwnd(), setupkitText(IDS_COL_PRINTERNAME).c_str(),
                          setupkitText(IDS_COL_PORT).c_str(), nullptr);
        fill();
        // TRUE leaves the initial focus to the dialog, which gives it to the first control with a
        // tab stop: the list.
        return TRUE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
        case ID_DELETE_NEXT:
            next();
            return TRUE;
        case ID_DELETE_BACK:
            button = "BACK";
            DestroyWindow();
            return TRUE;
        case ID_DELETE_CANCEL:
            button = "CANCEL";
            DestroyWindow();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
        }
    }
    // Reached by Escape and the close box; it has the same effect as the Cancel button.
    void OnCancel() override {
        button = "CANCEL";
        DestroyWindow();
    }
    // Enter acts as the Delete button. The base class's OnOK is not called, because it would close
    // the page even when next() refuses the selection.
    void OnOK() override { next(); }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // With m_rows empty the list is blank or holds only the "not Installed" line, so a click
        // on a column header is left to the base class.
        if (header && header->idFrom == UINT_PTR(IDC_DELPTR_LIST) &&
            header->code == LVN_COLUMNCLICK && !m_rows.empty()) {
            std::vector<std::vector<std::string>> texts;
            for (const Row& r : m_rows) {
                texts.push_back({r.printer, r.port});
            }
            // The texts are in m_rows order, the order that the items' data refer to, and not in
            // the order now on screen. NMHDR is the first member of NMLISTVIEW, so the cast holds
            // once the code is known to be LVN_COLUMNCLICK.
            sortByColumn(m_list, g_removalSort,
                         reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem, texts);
            return TRUE;
        }
        return CDialog::OnNotify(wParam, lParam, result);
    }

private:
    void fill() {
        const auto printers = localPrinters();
        if (!printers || printers->empty()) {
            // This line has no entry in m_rows, so selectedRows() drops it and a click on Delete
            // is answered as if nothing were selected. When printers exist but the series filter
            // rejects them all, the list stays blank instead.
            m_list.InsertItem(0, "Any Printer is not Installed.");
            return;
        }
        const std::string ini = addDrvInfoIniPath();
        for (const LocalPrinter& p : *printers) {
            // p.driver.c_str() is never null, so the test compares this name and does not ask the
            // spooler. A printer with an empty driver name never passes the filter.
            if (m_seriesOnly && !IsOrvSeriesPrinterDriver(p.driver.c_str(), p.name.c_str(),
                                                          ini.empty() ? nullptr : ini.c_str())) {
                continue;
            }
            // m_rows.size() is read before the push_back below, so it is the index the new entry
            // will get: the first accepted printer has 0, the next 1, even when filtered printers
            // lie between them.
            Orv_AddListItems(m_list.GetSafeHwnd(), p.name.c_str(), "", p.port.c_str(),
                             int(m_rows.size()));
            m_rows.push_back({p.name, p.port});
        }
        if (!m_rows.empty()) {
            m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }

    // Returns indexes into m_rows in the order shown on screen, which after a sort differs from
    // the order of m_rows. Item data outside m_rows is skipped.
    std::vector<std::size_t> selectedRows() const {
        std::vector<std::size_t> rows;
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            if (m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) {
                const std::size_t row = std::size_t(m_list.GetItemData(i));
                if (row < m_rows.size()) {
                    rows.push_back(row);
                }
            }
        }
        return rows;
    }

    // Puts `lines` in place of the first "%s" of the text and shows the box over the page. The
    // text never serves as a format string, so a '%' in a printer name is shown as it is.
    int ask(UINT id, UINT type, const std::string& lines = {}) {
        std::string text = setupkitText(id);
        if (auto at = text.find("%s"); at != std::string::npos) {
            text.replace(at, 2, lines);
        }
        return ::MessageBox(GetSafeHwnd(), text.c_str(),
                            setupkitText(IDS_TITLE_SETUP_REMOVAL).c_str(), type);
    }

    void next() {
        // Set before the checks, so it also stands after a refused click; the page stays open
        // then, and a later Cancel overwrites it.
        button = "NEXT";
        const std::vector<std::size_t> chosen = selectedRows();
        if (chosen.empty()) {
            ask(IDS_MSG_NOT_SELECT, MB_OK);
            return;
        }
        // A single listed printer counts as "all": it is selected from the start, 1 == 1, and
        // without m_allowAll it cannot be removed here. The empty selection has to be handled
        // first, since 0 == 0 would match as well.
        if (chosen.size() == m_rows.size()) {
            if (!m_allowAll) {
                ask(IDS_MSG_CANT_DELPTR, MB_OK);
                return;
            }
            if (m_removeAll) {
                *m_removeAll = 1;
            }
        }
        std::string names;
        // At most four names are quoted, one to a line. From four chosen printers on, the box
        // below uses IDS_DELETE_PTR_MSG2.
        for (std::size_t i = 0; i < chosen.size() && i < 4; ++i) {
            names += "\"" + m_rows[chosen[i]].printer + "\"\n";
        }
        if (ask(chosen.size() > 3 ? IDS_DELETE_PTR_MSG2 : IDS_DELETE_PTR_MSG, MB_OKCANCEL, names) !=
            IDOK) {
            return;
        }
        // Comes after the confirmation, so that no program is ended for a removal the user then
        // declines. A 0 means the user cancelled the shutdown, and the page closes as cancelled
        // with no printer touched.
        if (!Orv_ShutDownApps(GetSafeHwnd(), 2)) {
            button = "CANCEL";
            DestroyWindow();
            return;
        }
        EnableWindow(FALSE);
        ShowWindow(SW_HIDE);
        CDialog progress(IDD_CONFIGURING_MSG);
        progress.Create(IDD_CONFIGURING_MSG);
        applyPageLayout(&progress, "IDD_CONFIGURING_MSG", &m_progressFont,
                        {{IDC_CONFIG_TEXT, "IDC_CONFIG_TEXT"}});
        QApplication::setOverrideCursor(Qt::WaitCursor);
        remove(chosen, progress);
        QApplication::restoreOverrideCursor();
        progress.DestroyWindow();
        DestroyWindow();
    }

    // Handles the chosen rows one driver at a time. With drivers A, A, B and rows 0 and 1 chosen,
    // row 0 is deleted alone; row 1 is the last chosen of A and 2 of 2 rows are chosen, so
    // Orv_RemovePrinterDriver("A") takes the rest and the driver. With only row 0 chosen, 1 of 2
    // does not match and just that printer goes.
    void remove(const std::vector<std::size_t>& chosen, CDialog& progress) {
        auto pause = [&] {
            // The removal blocks this thread and no message loop runs, so the progress window is
            // painted directly here. The half second follows each removal: three printers removed
            // singly take at least 1.5 s.
            progress.UpdateWindow();
            Sleep(500);
        };
        if (m_removeAll && *m_removeAll == 1) {
            // A null name stands for every driver of the model list, so the rows are not visited
            // one by one.
            Orv_RemovePrinterDriver(nullptr);
            pause();
            return;
        }
        // Read for all rows before anything is deleted: a deleted printer can no longer be opened,
        // and its row would then fall out of its driver's group.
        std::vector<std::string> drivers(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            drivers[i] = driverOfPrinter(m_rows[i].printer);
        }
        // Marks rows already attempted. The outer loop meets the other rows of a finished group
        // again, and a printer whose deletion failed still exists, so without the mark it would be
        // tried twice.
        std::vector<bool> done(m_rows.size(), false);
        for (std::size_t row : chosen) {
            if (done[row] || !printerExists(m_rows[row].printer)) {
                continue;
            }
            const std::string& driver = drivers[row];
            // The driver's rows, and its chosen ones in list order.
            std::vector<std::size_t> ofDriver, chosenOfDriver;
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                if (drivers[i] == driver) {
                    ofDriver.push_back(i);
                }
            }
            for (std::size_t i : chosen) {
                if (drivers[i] == driver) {
                    chosenOfDriver.push_back(i);
                }
            }
            for (std::size_t i : chosenOfDriver) {
                if (done[i] || !printerExists(m_rows[i].printer)) {
                    continue;
                }
                done[i] = true;
                const bool last = i == chosenOfDriver.back();
                // Rows whose driver could not be read all share the empty name and form one group.
                // The last condition keeps them to single deletions, because an empty name would
                // make Orv_RemovePrinterDriver remove every listed driver.
                if (last && chosenOfDriver.size() == ofDriver.size() && !driver.empty()) {
                    Orv_RemovePrinterDriver(driver.c_str());
                    driverRemoved = true;
                } else {
                    DeleteAPrinter(m_rows[i].printer.c_str());
                }
                pause();
            }
        }
    }

    bool m_seriesOnly;
    bool m_allowAll;
    // Belongs to the caller and may be null; it must stay valid until the page has ended.
    int* m_removeAll;
    CListCtrl m_list;
    // Only appended to, by fill(), and never reordered, since the items' data are indexes into it.
    // Sorting moves the list's items, not these entries.
    std::vector<Row> m_rows;
    CFont m_layoutFont;
    // A member so that it outlives the progress dialog, which is local to next(); windows do not
    // own the fonts they are given.
    CFont m_progressFont;
};

} // namespace

// Compares the whole name, with case. Only a null driver name makes it ask the spooler; an empty
// one is taken as given and matches nothing.
bool IsOrvSeriesPrinterDriver(const char* driverName, const char* printerName,
                              const char* iniPath) {
    if (!iniPath) {
        return false;
    }
    std::string driver = driverName ? driverName : "";
    if (!driverName) {
        driver = printerName ? driverOfPrinter(printerName) : std::string();
        if (driver.empty()) {
            return false;
        }
    }
    for (int n = 1; n <= 127; ++n) {
        char model[260] = {};
        GetPrivateProfileString(("MODEL" + std::to_string(n)).c_str(), "PrinterDriverModelName", "",
                                model, sizeof model, iniPath);
        // The sections must be numbered without a gap: with MODEL1, MODEL2 and MODEL4 present, the
        // third pass reads an empty name and MODEL4 is never compared.
        if (!model[0]) {
            return false;
        }
        if (driver == model) {
            return true;
        }
    }
    return false;
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

int Orv_AddListColumn(HWND list, const char* first, const char* second, const char* third) {
    return guarded([&]() -> int {
        CListCtrl* view = static_cast<CListCtrl*>(CWnd::FromHandle(list));
        if (!view) {
            return 1;
        }
        // A null third text, not an empty one, selects the two-column layout.
        if (!third) {
            view->InsertColumn(0, first ? first : "", LVCFMT_LEFT, 210);
            view->InsertColumn(1, second ? second : "", LVCFMT_LEFT, 200);
            return 1;
        }
        // Three columns are the network page's: without a model the first takes the width.
        const bool models = networkModelsListed();
        // Without models the first column gets 410, the full width of the two-column layout (210 +
        // 200). The other two are still inserted, with width 0, so column indexes stay the same
        // for code that fills them.
        view->InsertColumn(0, first ? first : "", LVCFMT_LEFT, models ? 180 : 410);
        view->InsertColumn(1, second ? second : "", LVCFMT_LEFT, models ? 115 : 0);
        view->InsertColumn(2, third, LVCFMT_LEFT, models ? 104 : 0);
        return 1;
    });
}

int Orv_AddListItems(HWND list, const char* first, const char*, const char* second, int row) {
    return guarded([&]() -> int {
        CListCtrl* view = static_cast<CListCtrl*>(CWnd::FromHandle(list));
        if (!view) {
            return 1;
        }
        const int at = view->InsertItem(row, first ? first : "");
        // Uses the position InsertItem returned, which can differ from `row`, for example when
        // `row` lies past the end of the list. The item data keeps the caller's index however the
        // items are later moved.
        view->SetItemData(at, DWORD_PTR(row));
        view->SetItemText(at, 1, second ? second : "");
        return 1;
    });
}

// The result is 1 even when no list was found, so it does not tell whether a column was added.
int Orv_AddUSBDeviceListColumn(HWND list, const char* text, int position) {
    return guarded([&]() -> int {
        if (CListCtrl* view = static_cast<CListCtrl*>(CWnd::FromHandle(list))) {
            view->InsertColumn(position, text ? text : "", LVCFMT_LEFT, 140);
        }
        return 1;
    });
}

int Orv_DispSelectDeletePrinter(HWND owner, const char* bitmap, char* buttonOut, int seriesOnly,
                                char* driverRemovedOut, int allowAll, int* removeAll) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_DispSelectDeletePrinter() start.", 0);
        if (addDrvInfoIniPath().empty()) {
            return 0;
        }
        // The static's initializer runs on the first call only, so the templates are registered
        // once, and before runPage needs them.
        static const bool registered = [] {
            AfxRegisterDialogs(kRemovalDialogs);
            return true;
        }();
        (void)registered;
        // Only the value 1 turns the series filter on, while any nonzero `allowAll` permits
        // choosing every printer.
        CRemovalPage page(bitmap, seriesOnly == 1, allowAll != 0, removeAll);
        runPage(page, IDD_DELETE_PRINTER, owner);
        if (buttonOut) {
            // The longest text is "CANCEL", so the buffer needs at least 7 bytes; the one for
            // "FALSE" below needs 6. Either pointer may be null.
            std::strcpy(buttonOut, page.button);
        }
        if (driverRemovedOut) {
            std::strcpy(driverRemovedOut, page.driverRemoved ? "TRUE" : "FALSE");
        }
        return 1;
    });
}
}
