// The pages' lists and their apply steps.
#include "remote/devconsole/ui/console_pages.h"

#include "remote/devconsole/date_time.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"

#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"

#include <cstdio>

using namespace orvia::devconsole;

namespace {

std::string number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

// The device's password item: masked, its length hidden too.
constexpr WORD kPasswordItem = WORD(0xD000 + 4 * 155);

std::string setupValue(const SETUPITEM& item) {
    if (item.number == kPasswordItem) {
        return item.text.empty() ? std::string() : std::string(8, '*');
    }
    switch (item.type) {
    case 0:
        return item.value >= 0 && size_t(item.value) < item.optionTexts.size()
                   ? item.optionTexts[size_t(item.value)]
                   : std::string();
    case 2:
        return FormatShortDateTime(item.time);
    case 4:
        return std::to_string(item.value);
    default:
        return item.text;
    }
}

} // namespace

CConsoleListPage::CConsoleListPage(UINT templateId, const char* section, int listId,
                                   std::vector<Column> columns)
    : CPropertyPage(templateId), m_section(section), m_listId(listId),
      m_columns(std::move(columns)) {}

void CConsoleListPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, m_listId, m_list);
}

BOOL CConsoleListPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    if (m_nSaveKind)
        ApplyIniLayout(*this, m_section, {{res::IDC_B_SAVEAS, "IDC_B_SAVEAS"}}, m_pageFont);
    else
        ApplyIniLayout(*this, m_section, {}, m_pageFont);
    CResIni* ini = ConsoleApp() ? &ConsoleApp()->GetResIni() : nullptr;
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    int index = 0;
    for (const Column& c : m_columns) {
        _column_info info{};
        if (ini && ini->SetListColumn({0, m_section, c.key}, &info) && info.text[0])
            m_list.InsertColumn(index++, info.text, LVCFMT_LEFT, info.width);
        else
            m_list.InsertColumn(index++, c.text, LVCFMT_LEFT, c.width);
    }
    Fill();
    return TRUE;
}

void CConsoleListPage::Fill() {
    m_list.DeleteAllItems();
    int row = 0;
    for (const auto& cells : rows()) {
        m_list.InsertItem(row, cells.empty() ? "" : cells[0].c_str());
        for (size_t c = 1; c < cells.size(); ++c)
            m_list.SetItemText(row, int(c), cells[c].c_str());
        ++row;
    }
}

BOOL CConsoleListPage::applyWrite(int kind) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return FALSE;
    if (!app->GetLink().WriteDeviceData(kind)) {
        // A value refused here never reached the device: that is not a connection failure.
        if (app->GetLink().GetLastResult() == CDeviceLink::kRefused)
            app->ReportRefusedItem(app->GetLink().GetFailedItem());
        else
            app->ReportDeviceError(app->GetLink().GetLastResult());
        return FALSE;
    }
    app->SetModified(0);
    SetModified(FALSE);
    return TRUE;
}

BOOL CConsoleListPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_nSaveKind && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == res::IDC_B_SAVEAS) {
        saveList(m_nSaveKind);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CConsoleListPage::saveList(int kind) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return FALSE;
    ListFileHost host;
    host.iniValue = [app](const char* section, const char* key) {
        char value[518] = {};
        app->GetResIni().IniReadString(section, key, "", value, sizeof value);
        return std::string(value);
    };
    host.text = [app](unsigned id) { return std::string(app->LoadText(id).GetString()); };
    host.saveDialog = [this, app](const std::string& defaultName) {
        const CString filter = app->LoadText(res::IDS_JN_FILES);
        CFileDialog dialog(FALSE, "txt", defaultName.c_str(),
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, filter,
                           this);
        dialog.m_ofn.lpstrTitle = app->LoadText(res::IDS_JN_SAVEAS_TITLE).GetString();
        return dialog.DoModal() == IDOK ? std::string(dialog.GetPathName().GetString())
                                        : std::string();
    };
    host.askAppend = [app] {
        return app->ShowMessage(res::IDS_MSG_ADDSAVE, MB_ICONQUESTION | MB_YESNO) == IDYES;
    };
    host.fileError = [app](const std::string& text) {
        HWND owner = app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
        ::MessageBox(owner, text.c_str(), app->LoadText(res::IDS_CAPTION), MB_ICONINFORMATION);
    };
    host.usesCallDisplay = app->UsesCallDisplay() != FALSE;
    return app->GetData().SaveListAs(kind, host);
}

// ---- OneTouch ----

COneTouchPage::COneTouchPage()
    : CConsoleListPage(res::IDD_ONETOUCH, "IDD_PROPPAGE_ONETOUCH", res::IDC_L_ONETOUCH,
                       {{"IDC_LIST_NUMBER", "No.", 50},
                        {"IDC_LIST_NAME", "Name", 170},
                        {"IDC_LIST_TELNUM", "Tel No.", 190}}) {}

std::vector<std::vector<std::string>> COneTouchPage::rows() {
    std::vector<std::vector<std::string>> out;
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return out;
    auto& keys = app->GetData().GetOneTouchKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const ONETOUCHKEY& key = keys[i];
        if (!key.members.empty() || !key.manual.empty()) {
            // A broadcast key holding members shows its label and how many members it has.
            out.push_back({number(int(i) + 1), app->LoadText(res::IDS_BROADNAME_LINK).GetString(),
                           std::to_string(key.members.size() + key.manual.size())});
        } else {
            out.push_back({number(int(i) + 1), key.name, key.number});
        }
    }
    return out;
}

BOOL COneTouchPage::OnApply() {
    return applyWrite(1);
}

// ---- Directory ----

CJogDialPage::CJogDialPage()
    : CConsoleListPage(res::IDD_JOGDIAL, "IDD_PROPPAGE_JOGDIAL", res::IDC_L_JOGDIAL,
                       {{"IDC_LIST_NAME", "Name", 200}, {"IDC_LIST_TELNUM", "Tel No.", 210}}) {}

std::vector<std::vector<std::string>> CJogDialPage::rows() {
    std::vector<std::vector<std::string>> out;
    if (CDevconsoleApp* app = ConsoleApp())
        for (const DIRECTORYENTRY& e : app->GetData().GetDirectory())
            if (!e.name.empty() || !e.number.empty())
                out.push_back({e.name, e.number});
    return out;
}

BOOL CJogDialPage::OnApply() {
    return applyWrite(2);
}

// ---- Setup ----

CBasicPage::CBasicPage()
    : CConsoleListPage(res::IDD_BASIC, "IDD_PROPPAGE_BASIC", res::IDC_L_BASIC,
                       {{"IDC_LIST_GROUP", "Group", 90},
                        {"IDC_LIST_NUMBER", "No.", 50},
                        {"IDC_LIST_ITEM", "Item", 140},
                        {"IDC_LIST_VALUE", "Value", 130}}) {}

BOOL CBasicPage::OnInitDialog() {
    CConsoleListPage::OnInitDialog();
    ApplyIniLayout(*this, GetSection(),
                   {{res::IDC_S_DATE, "IDC_S_DATE"},
                    {res::IDC_DATEPICKER, "IDC_DATEPICKER"},
                    {res::IDC_S_TIME, "IDC_S_TIME"},
                    {res::IDC_TIMEPICKER, "IDC_TIMEPICKER"},
                    {res::IDC_L_BASIC, "IDC_L_BASIC"}},
                   m_pageFont);
    CDevconsoleApp* app = ConsoleApp();
    // The date and time is setup item 101, item number 0xD000 + 4 * 101.
    const SETUPITEM* clock = app ? app->GetData().FindSetupItem(0xD000 + 4 * 101) : nullptr;
    bool shown = app && app->HasClock() && clock;
    for (int id : {res::IDC_S_DATE, res::IDC_DATEPICKER, res::IDC_S_TIME, res::IDC_TIMEPICKER})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    if (shown) {
        std::string when = FormatShortDateTime(clock->time);
        size_t blank = when.find(' ');
        SetDlgItemText(res::IDC_DATEPICKER, when.substr(0, blank).c_str());
        SetDlgItemText(res::IDC_TIMEPICKER,
                       blank == std::string::npos ? "" : when.substr(blank + 1).c_str());
    }
    return TRUE;
}

std::vector<std::vector<std::string>> CBasicPage::rows() {
    std::vector<std::vector<std::string>> out;
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return out;
    CDeviceData& data = app->GetData();
    for (int g = 0; SETUPGROUP* group = data.GetGroup(g); ++g)
        for (const SETUPITEM& item : group->items)
            out.push_back({group->name, item.numberText, item.label, setupValue(item)});
    return out;
}

BOOL CBasicPage::OnApply() {
    return applyWrite(3);
}

// ---- Journal ----

CJournalPage::CJournalPage()
    : CConsoleListPage(res::IDD_JOURNAL, "IDD_PROPPAGE_JOURNAL", res::IDC_L_JOURNAL,
                       {{"IDC_LIST_NUMBER", "No.", 40},
                        {"IDC_LIST_OTHER", "Other Party", 110},
                        {"IDC_LIST_START", "Start Time", 90},
                        {"IDC_LIST_USAGE", "Usage", 50},
                        {"IDC_LIST_MODE", "Mode", 50},
                        {"IDC_LIST_PAGE", "Pages", 40},
                        {"IDC_LIST_RESULT", "Result", 50},
                        {"IDC_LIST_CODE", "Code", 40}}) {
    m_nSaveKind = 4;
}

std::vector<std::vector<std::string>> CJournalPage::rows() {
    std::vector<std::vector<std::string>> out;
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return out;
    int n = 0;
    for (const JOURNALENTRY& e : app->GetData().GetJournal())
        if (e.start != 0)
            out.push_back({number(++n), e.other, FormatShortDateTime(e.start), e.usage, e.mode,
                           e.pages, e.result, e.code});
    return out;
}

// ---- Caller ID ----

CCallerIdPage::CCallerIdPage()
    : CConsoleListPage(res::IDD_CALLERID, "IDD_PROPPAGE_CALLERID", res::IDC_L_CALLERID,
                       {{"IDC_LIST_NUMBER", "No.", 40},
                        {"IDC_LIST_NAME", "Name", 110},
                        {"IDC_LIST_TELNUM", "Tel No.", 100},
                        {"IDC_LIST_DATE", "Date", 90},
                        {"IDC_LIST_ANSWER", "Answer", 50},
                        {"IDC_LIST_STATUS", "Status", 50}}) {
    m_nSaveKind = 5;
}

std::vector<std::vector<std::string>> CCallerIdPage::rows() {
    std::vector<std::vector<std::string>> out;
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return out;
    int n = 0;
    for (const CALLERIDENTRY& e : app->GetData().GetCallerIds())
        if (e.date != 0)
            out.push_back(
                {number(++n), e.name, e.number, FormatShortDateTime(e.date), e.answer, e.status});
    return out;
}

BOOL CCallerIdPage::OnApply() {
    // The page writes nothing itself: what Register put into keys or entries is written by
    // the OneTouch and Directory pages.
    SetModified(FALSE);
    return TRUE;
}
