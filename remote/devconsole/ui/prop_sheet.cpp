// The remote control's property sheet (see prop_sheet.h).
#include "remote/devconsole/ui/prop_sheet.h"

#include "platform/mfc/msgbox.h"
#include "platform/window/window.h"
#include "remote/devconsole/console_start.h"
#include "remote/devconsole/device_choice.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"
#include "remote/devconsole/ui/shared_dialogs.h"

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace orvia::devconsole;

namespace {

// Runs the property sheet: it adds the pages the device has data for, lays out the window with a
// Select button and the device name, and controls applying and leaving. OK applies and then
// closes, while Cancel and the close command go through DoLeave, which asks about unsaved changes
// and may call DoApply. DoSelectDevice reuses DoLeave with m_bSelecting set, which keeps the sheet
// open while a device is chosen, and reads m_nLastAnswer to learn how the question ended. The
// device name is handed back when the window is destroyed.
constexpr UINT kSysClose = 0xF060;     // SC_CLOSE
constexpr UINT kHelpContextCmd = 0x0F; // HTML Help: a topic by its context number

// x and y are distances that placeDeviceLine() measures from the window's edges, not screen
// positions.
struct Layout {
    std::string text;
    int x, y, cx, cy;
};

// "text,x,y,cx,cy": a text that begins with a double quote runs to the next one, otherwise to
// the first comma; the four numbers follow.
std::optional<Layout> parseLayout(const std::string& value) {
    // Quotes let a text hold commas: "Select, now",10,12,80,23 gives the text Select, now and the
    // four numbers. Unquoted text without a comma leaves at at npos, and the loop below rejects
    // it.
    Layout out{};
    size_t at = 0;
    if (!value.empty() && value[0] == '"') {
        size_t end = value.find('"', 1);
        if (end == std::string::npos)
            return std::nullopt;
        out.text = value.substr(1, end - 1);
        at = value.find(',', end);
    } else {
        at = value.find(',');
        out.text = value.substr(0, at);
    }
    int* numbers[] = {&out.x, &out.y, &out.cx, &out.cy};
    for (int* n : numbers) {
        // A missing number rejects the whole entry, while one that is not numeric reads as 0.
        // Whatever follows the fourth number is ignored.
        if (at == std::string::npos)
            return std::nullopt;
        *n = std::atoi(value.c_str() + at + 1);
        at = value.find(',', at + 1);
    }
    return out;
}

RECT windowRectOf(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
}

} // namespace

// The qualified name is needed: inside the class, a plain GetDeviceName() finds the member, which
// returns the very string being initialised here.
CRCPropSheet::CRCPropSheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage),
      m_strDeviceName(orvia::devconsole::GetDeviceName()) {
    m_psh.dwFlags |= PSH_HASHELP; // Help opens the program's help at the sheet's topic
}

// Table order is page order in the sheet. A title of 0 leaves the page without a title text from
// here. A further entry also needs another row in m_pageTitles, which has five.
void CRCPropSheet::AddPagesFor(CDeviceData& data) {
    CDevconsoleApp* app = ConsoleApp();
    struct Entry {
        CConsoleListPage* page;
        bool present;
        UINT title;
    } entries[] = {
        {&m_oneTouchPage, data.GetOneTouchCount() > 0, res::IDS_ONETOUCH},
        {&m_directoryPage, data.GetDirectoryCount() > 0, res::IDS_DIRECTORY},
        {&m_setupPage, data.GetSetupSize() > 0, 0},
        {&m_journalPage, data.GetJournalCount() > 0, res::IDS_JOURNAL},
        {&m_callerIdPage, data.GetCallerIdCount() > 0,
         app && app->UsesCallDisplay() ? res::IDS_CALLERID_CAN : res::IDS_CALLERID},
    };
    for (size_t i = 0; i < std::size(entries); ++i) {
        Entry& e = entries[i];
        if (!e.present)
            continue;
        // pszTitle only points at the text, so it lives in a member buffer that outlasts this
        // call.
        char* title = m_pageTitles[i];
        if (app && e.title) {
            // Copies at most 517 of the 518 bytes; the buffer starts zeroed, so the last byte
            // stays the terminator.
            std::strncpy(title, app->LoadText(e.title), sizeof m_pageTitles[i] - 1);
            e.page->m_psp.pszTitle = title;
            e.page->m_psp.dwFlags |= PSP_USETITLE;
        }
        // Done before AddPage, so that the page enters the sheet with its caption settings in
        // place.
        if (app)
            app->GetResIni().SetPropPageCaption({0, e.page->GetSection(), "ID_TITLE"}, e.page,
                                                title);
        AddPage(e.page);
    }
}

CPropertyPage* CRCPropSheet::PageOfOption(int option) {
    CPropertyPage* pages[] = {&m_oneTouchPage, &m_directoryPage, &m_setupPage, &m_journalPage,
                              &m_callerIdPage};
    if (option < 0 || option >= int(std::size(pages)))
        return nullptr;
    // Pages that AddPagesFor() left out have no index: option 3 gives the journal page only when
    // the device has journal entries.
    return GetPageIndex(pages[option]) >= 0 ? pages[option] : nullptr;
}

// Must give the same result for SetProp and for RemoveProp, or the property would stay on the
// window.
std::string CRCPropSheet::propertyName() const {
    const char* exe = AfxGetApp() ? AfxGetApp()->m_pszExeName : nullptr;
    return exe && *exe ? exe : "devconsole";
}

BOOL CRCPropSheet::OnInitDialog() {
    CPropertySheet::OnInitDialog();
    // The About entry goes into the system menu where the window has one; this window layer
    // draws no system menu, so the About box is reached by WM_SYSCOMMAND 16 alone.
    CenterWindow();
    SetProp(m_hWnd, propertyName().c_str(), reinterpret_cast<HANDLE>(1));
    ApplyIniLayout(*this, "IDD_PROPSHEET",
                   {{IDOK, "IDOK"},
                    {IDCANCEL, "IDCANCEL"},
                    {ID_APPLY_NOW, "ID_APPLY_NOW"},
                    {IDHELP, "IDHELP"}},
                   m_dlgFont);
    // Comes after the INI layout, since it measures the window and the OK button that the layout
    // may have resized.
    placeDeviceLine();
    if (CDevconsoleApp* app = ConsoleApp())
        app->GetResIni().SetPropPageSize({0, "IDD_PROPSHEET", "ID_TABCTRL"}, GetTabControl(), this);
    return TRUE;
}

void CRCPropSheet::placeDeviceLine() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    RECT window = windowRectOf(m_hWnd);
    CWnd* ok = GetDlgItem(IDOK);
    // Only the height of this rectangle is used, so without an OK button the Select button is 23
    // high.
    RECT okRect = ok ? windowRectOf(ok->m_hWnd) : RECT{0, 0, 75, 23};
    CFont* font = ok ? ok->GetFont() : GetFont();

    if (auto l = parseLayout(app->LoadText(res::IDS_BUTTN_SELECT).GetString())) {
        // Measured from the lower right corner, with the OK button's height in place of cy. With
        // right 600, bottom 400, x 10, y 12, cx 80 and height 23, the button spans 510 to 590
        // across and 365 to 388 down.
        RECT r{window.right - l->x - l->cx, window.bottom - l->y - (okRect.bottom - okRect.top),
               window.right - l->x, window.bottom - l->y};
        ScreenToClient(&r);
        m_selectButton.Create(l->text.c_str(), BS_PUSHBUTTON | WS_TABSTOP, r, this,
                              res::IDC_B_SELECT);
        m_selectButton.SetFont(font);
        int installed = GetInstalledDeviceCount();
        // A count of 0 or 1 hides the button; -1 shows it just as two or more do.
        m_selectButton.ShowWindow(installed >= 2 || installed == -1 ? SW_SHOW : SW_HIDE);
    }
    auto label = [&](CStatic& control, UINT id, int controlId, const char* text, DWORD style) {
        auto l = parseLayout(app->LoadText(id).GetString());
        if (!l)
            return;
        // Measured from the left edge, with y counted up from the bottom: bottom 400, y 30 and cy
        // 14 give 370 to 384.
        RECT r{window.left + l->x, window.bottom - l->y, window.left + l->x + l->cx,
               window.bottom - l->y + l->cy};
        ScreenToClient(&r);
        control.Create(text ? text : l->text.c_str(), SS_LEFT | WS_VISIBLE | style, r, this,
                       UINT(controlId));
        control.SetFont(font);
    };
    label(m_deviceLabel, res::IDS_LABEL_DEVICELAVEL, res::IDC_S_DEVICELABEL, nullptr, 0);
    label(m_deviceNameLabel, res::IDS_LABEL_DEVICENAME, res::IDC_S_DEVICENAME,
          m_strDeviceName.c_str(), SS_LEFTNOWORDWRAP);
}

int CRCPropSheet::DoApply() {
    CDevconsoleApp* app = ConsoleApp();
    HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW);
    // A disabled Apply button means there is nothing to write, which counts as success, so OK can
    // still close the sheet.
    if (!app || !apply || !::IsWindowEnabled(apply))
        return 1;
    // Asked until accepted once; the application keeps the answer. Declining returns 0 before any
    // page has written.
    if (!app->IsPasswordAccepted()) {
        CCheckPasswordDlg check;
        if (check.DoModal() == IDOK)
            app->SetPasswordAccepted();
    }
    if (!app->IsPasswordAccepted())
        return 0;
    CPropertyPage* current = GetActivePage();
    // The active page may refuse to be left, and that must stop the run before the first write.
    if (current && current->m_hWnd && !current->OnKillActive())
        return 0;
    // Each page writes its own series; one that fails keeps its changes and the sheet stays
    // open, so nothing the user changed is lost.
    int result = 1;
    // A page without a window is skipped. The loop goes on after a failure, so the later pages
    // still get their write.
    for (CPropertyPage* page :
         {static_cast<CPropertyPage*>(&m_setupPage), static_cast<CPropertyPage*>(&m_oneTouchPage),
          static_cast<CPropertyPage*>(&m_directoryPage),
          static_cast<CPropertyPage*>(&m_callerIdPage)})
        if (page->m_hWnd && !page->OnApply())
            result = 0;
    pageModified();
    return result;
}

int CRCPropSheet::DoLeave() {
    CDevconsoleApp* app = ConsoleApp();
    // 2 equals IDCANCEL and also stands for no question asked. Cancel returns 0 as well, so a
    // result of 1 with answer 2 means there was nothing to save.
    m_nLastAnswer = 2;
    int result = 1;
    if (app && app->IsModified()) {
        int answer = app->ShowMessage(res::IDS_MSG_SAVEEXIT, MB_ICONQUESTION | MB_YESNOCANCEL);
        if (answer == IDCANCEL) {
            // Withdraws a pending restart, as the sheet stays open.
            CDevconsoleApp::s_bRestartRequest = 0;
            result = 0;
        } else if (answer == IDYES) {
            result = DoApply();
        }
        m_nLastAnswer = answer;
    }
    if (result == 1 && !m_bSelecting)
        EndDialog(IDOK);
    return result;
}

// Unsaved changes are settled before the new device is offered. If the choice is then abandoned,
// the sheet stays open with the old name.
void CRCPropSheet::DoSelectDevice() {
    m_bSelecting = 1;
    int leave = DoLeave();
    m_bSelecting = 0;
    if (leave != 1)
        return;
    CDevconsoleApp* app = ConsoleApp();
    std::string chosen;
    int r = SelectDevice(m_hWnd, chosen, m_strDeviceName, [&] {
        ::MessageBox(m_hWnd, app ? app->LoadText(res::IDS_PRINTERSELECT_ERR) : "", AfxGetAppName(),
                     MB_ICONINFORMATION);
    });
    if (r != 0)
        return;
    // After Yes or No the question is settled; clearing the mark keeps DoLeave() from asking again
    // while the sheet closes.
    if (m_nLastAnswer != 2 && app)
        app->SetModified(0);
    // Must be set before the close, because WM_DESTROY passes this name on.
    m_strDeviceName = chosen;
    CDevconsoleApp::s_bRestartRequest = 1;
    SendMessage(WM_CLOSE);
}

void CRCPropSheet::OnOK() {
    if (DoApply() == 1)
        EndDialog(IDOK);
}

// No EndDialog here: DoLeave() closes the sheet itself when it may be left.
void CRCPropSheet::OnCancel() {
    DoLeave();
}

BOOL CRCPropSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case res::IDC_B_SELECT:
            DoSelectDevice();
            return TRUE;
        case ID_APPLY_NOW:
            DoApply();
            return TRUE;
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        case IDHELP:
            if (CDevconsoleApp* app = ConsoleApp())
                app->GetHelp().ShowHelpFile(m_hWnd, kHelpContextCmd, res::kHelpContext, nullptr);
            return TRUE;
        default:
            break;
        }
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

LRESULT CRCPropSheet::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SYSCOMMAND) {
        // Windows uses the low four bits of this wParam itself, so they are masked off: 0xF063
        // still counts as 0xF060.
        if ((wParam & 0xFFF0) == kSysClose) {
            OnCancel();
            return 0;
        }
        if (wParam == res::IDM_ABOUTBOX) {
            CAboutDlg about;
            about.DoModal();
            return 0;
        }
    }
    if (msg == WM_DESTROY) {
        LRESULT r = CPropertySheet::WindowProc(msg, wParam, lParam);
        // Done on destruction, so the name is handed over whichever way the sheet was closed.
        orvia::devconsole::SetDeviceName(m_strDeviceName.c_str());
        RemoveProp(m_hWnd, propertyName().c_str());
        return r;
    }
    return CPropertySheet::WindowProc(msg, wParam, lParam);
}
