/*
 * Builds, fills and runs the windows that tell the user about ended jobs and about jobs in error.
 * The templates are computed in code, one per kind; when a window is created, the language file's
 * fonts and wordings are applied first and the job's values are written after them. In the two
 * error kinds the buttons send a call to the device through the status interface, while a notice
 * only has an OK button. Closing hides a window, and the list that owns the dialogs destroys
 * hidden ones later, so the texts and the status interface must outlive every dialog.
 */
#include "monitor/statwake/ui/job_dialogs.h"

#include "platform/mfc/control_ids.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/window.h"

#include <cstring>

namespace orvia::monitor::statwake {

namespace {

// Ties a text id to its key in the language file's "Message" section and to the wording used when
// the file gives none.
struct TextEntry {
    int id;
    const char* key;
    const char* fallback;
};
const TextEntry kTexts[] = {
    {128, "IDR_MAINFRAME", "Device Monitor"},
    {129, "IDR_MSGBOXTITLE", "Device Monitor"},
    {600, "IDS_TIMEFORMAT", "hh:mm:ss YYYY/MM/DD"},
    {601, "IDS_IPADDRESS", "IP Address:"},
    {602, "IDS_AUTHENTICATIONERROR", "Authentication error or communication error occurred."},
};

// The layout keys of a dialog's controls.
struct ControlKey {
    int id;
    const char* key;
};
const ControlKey kControlKeys[] = {
    {1001, "IDC_LABEL_STATUS"},    {1000, "IDC_GROUP_LINE"},    {1002, "IDC_LABEL_JOBID"},
    {1003, "IDC_EDITB_JOBID"},     {1004, "IDC_LABEL_DOCNAME"}, {1005, "IDC_EDITB_DOCNAME"},
    {1006, "IDC_LABEL_DEVICE"},    {1007, "IDC_EDITB_DEVICE"},  {1008, "IDC_LABEL_STARTTIME"},
    {1009, "IDC_EDITB_STARTTIME"}, {1010, "IDC_LABEL_ENDTIME"}, {1011, "IDC_EDITB_ENDTIME"},
    {1012, "IDC_LABEL_PAGE"},      {1013, "IDC_EDITB_PAGE"},    {1015, "IDC_LABEL_DEST"},
    {1016, "IDC_EDITB_DEST"},      {1017, "IDC_LABEL_NUMBER"},  {1020, "IDC_EDITB_MSG"},
    {1019, "IDC_BUTTN_CANCEL"},    {1021, "IDC_BUTTN_IGNORE"},  {IDOK, "IDOK"},
};

constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kField = WS_BORDER | ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;

// One label and field pair of a notice. The order of kRows is the order on screen from top to
// bottom, whatever order noticeFields uses.
struct Row {
    int label;
    int edit;
    const char* text;
};
const Row kRows[] = {
    {1002, 1003, "Job ID:"},     {1008, 1009, "Start time:"}, {1010, 1011, "End time:"},
    {1012, 1013, "Pages:"},      {1004, 1005, "Document:"},   {1015, 1016, "Destinations:"},
    {1017, 1018, "Fax number:"},
};

// Stacks the controls downwards, with y as the top of the next free line, and sets the height
// last, once y is final. A notice with four rows would run through y = 7, 19, 79 after the rows,
// 84 below the line and 120 at the button, which gives a height of 141. An error dialog has no
// rows and comes to 113.
DialogTemplate makeTemplate(int kind) {
    const DialogKindInfo& info = dialogKindInfo(kind);
    DialogTemplate t{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                     0,
                     0,
                     0,
                     240,
                     0,
                     info.caption,
                     nullptr,
                     0,
                     {}};
    short y = 7;
    const bool error = kind == kJobCancel || kind == kJobPrintCancel;
    if (error) {
        t.items.push_back({kMessageText, WC_EDIT, "",
                           WS_BORDER | ES_READONLY | ES_MULTILINE | WS_VSCROLL | WS_TABSTOP, 7, y,
                           226, 40});
        y = short(y + 44);
    } else {
        t.items.push_back({1001, WC_STATIC, "", kLabel, 7, y, 226, 9});
        y = short(y + 12);
        std::vector<int> edits;
        // An empty record is enough here, because only the field ids are used and not their texts.
        // Rows that this kind does not list take up no space.
        for (const NoticeField& f : noticeFields(kind, STATAPI_LOGINFO{}, "")) {
            edits.push_back(f.edit);
        }
        for (const Row& r : kRows) {
            if (std::find(edits.begin(), edits.end(), r.edit) == edits.end()) {
                continue;
            }
            t.items.push_back({r.label, WC_STATIC, r.text, kLabel, 7, short(y + 2), 60, 9});
            t.items.push_back({r.edit, WC_EDIT, "", kField, 70, y, 163, 12});
            y = short(y + 15);
        }
    }
    t.items.push_back({kLineGroup, WC_STATIC, "", SS_ETCHEDHORZ, 7, y, 226, 2});
    y = short(y + 5);
    t.items.push_back({kDeviceLabel, WC_STATIC, "Device:", kLabel, 7, short(y + 2), 60, 9});
    t.items.push_back({kDeviceText, WC_EDIT, "",
                       WS_BORDER | ES_READONLY | ES_MULTILINE | WS_TABSTOP, 70, y, 163, 30});
    y = short(y + 36);
    if (error) {
        // Three buttons of 50 with gaps of 5 end at the right margin, 7 + 226 = 233, so they stand
        // at 73, 128 and 183. x moves on even when Print is left out, which keeps Cancel and
        // Ignore in the same place in both error kinds.
        short x = 233 - 3 * 55 + 5;
        if (kind == kJobPrintCancel) {
            t.items.push_back(
                {kPrintButton, WC_BUTTON, "&Print", kButton | BS_DEFPUSHBUTTON, x, y, 50, 14});
        }
        x = short(x + 55);
        t.items.push_back({kCancelButton, WC_BUTTON, "&Cancel", kButton, x, y, 50, 14});
        x = short(x + 55);
        t.items.push_back({kIgnoreButton, WC_BUTTON, "&Ignore", kButton, x, y, 50, 14});
    } else {
        t.items.push_back({IDOK, WC_BUTTON, "OK", kButton | BS_DEFPUSHBUTTON, 183, y, 50, 14});
    }
    t.cy = short(y + 21);
    return t;
}

} // namespace

// InitIniFile reports success as 0, which is turned into true here.
bool WakeTexts::load(const std::string& languageFile) {
    return m_ini.InitIniFile(languageFile.c_str()) == 0;
}

// An entry that leaves the buffer empty counts as missing and gives the built-in wording, so a
// known id still has a text when the language file lacks it. An id outside kTexts gives an empty
// string.
std::string WakeTexts::text(int id) const {
    for (const TextEntry& e : kTexts) {
        if (e.id == id) {
            char buffer[1024] = {};
            m_ini.GetIniString("Message", e.key, "", buffer, sizeof buffer);
            return buffer[0] ? buffer : e.fallback;
        }
    }
    return {};
}

// The templates are built on the first call and live until the program ends, so the returned
// reference stays valid. Kinds start at 1 and the array at 0; a kind outside 1 to 6 is clamped, so
// 0 gives the first template and 9 the last.
const DialogTemplate& jobDialogTemplate(int kind) {
    static const DialogTemplate templates[] = {makeTemplate(1), makeTemplate(2), makeTemplate(3),
                                               makeTemplate(4), makeTemplate(5), makeTemplate(6)};
    return templates[std::clamp(kind, 1, 6) - 1];
}

// Device and record are copied into the dialog, but the texts are held by reference. m_api stays
// null, so a notice has no status calls to make.
JobDialog::JobDialog(WakeTexts& texts, int kind, const STATAPI_DEVICE& device,
                     const STATAPI_LOGINFO& record)
    : m_texts(texts), m_kind(kind), m_device(device), m_record(record) {}

// Keeps the address of api, since the buttons use it long after this constructor has returned.
JobDialog::JobDialog(WakeTexts& texts, int kind, const STATAPI_DEVICE& device,
                     const STATAPI_CURRENTJOB& job, const statwatch::StatusApi& api)
    : m_texts(texts), m_kind(kind), m_device(device), m_job(job), m_api(&api) {}

// Returns as soon as the window is shown, without waiting for the user. The object must therefore
// stay alive as long as its window, which is what OpenDialogs is for.
bool JobDialog::open() {
    if (!CreateIndirect(&jobDialogTemplate(m_kind), nullptr)) {
        return false;
    }
    ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    return true;
}

// Applies the section of this dialog's kind. The font comes first because the later calls take it,
// and it is a member so that it lasts as long as the controls drawn with it. The key table serves
// all kinds, so it also names controls that the current dialog does not have.
void JobDialog::layout() {
    const char* section = dialogKindInfo(m_kind).section;
    const int made = m_texts.ini().GetDlgFont({0, section, "ID_FONT"}, &m_dialogFont);
    CFont* font = made ? &m_dialogFont : nullptr;
    m_texts.ini().SetDlgMain({0, section, "ID_TITLE"}, font, made, this);
    for (const ControlKey& c : kControlKeys) {
        m_texts.ini().SetDlgCtrl({UINT(c.id), section, c.key}, font, made, this);
    }
    // 1018 is the fax number's field in a notice and the Print button in the error dialog.
    const char* key1018 = m_kind == kJobPrintCancel ? "IDC_BUTTN_PRINT" : "IDC_EDITB_NUMBER";
    m_texts.ini().SetDlgCtrl({1018, section, key1018}, font, made, this);
}

BOOL JobDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    layout();
    if (m_kind == kJobCancel || m_kind == kJobPrintCancel) {
        SetDlgItemText(kMessageText, jobMessage().c_str());
    } else {
        for (const NoticeField& f : noticeFields(m_kind, m_record, m_texts.text(600))) {
            SetDlgItemText(f.edit, f.text.c_str());
            for (int id : {f.label, f.edit}) {
                // An id of 0 stands for no control. Label and field are shown or hidden together,
                // so no label is left beside a hidden field.
                if (CWnd* c = id ? GetDlgItem(id) : nullptr) {
                    c->ShowWindow(f.shown ? SW_SHOW : SW_HIDE);
                }
            }
        }
    }
    SetDlgItemText(kDeviceText, deviceLine(m_device, m_texts.text(601)).c_str());
    return TRUE;
}

// The message text of the job's status code, asked of the message texts.
std::string JobDialog::jobMessage() {
    const statwatch::StatusCall getMsg = m_api ? m_api->call("GetMsg") : nullptr;
    if (!getMsg) {
        return {};
    }
    STATAPI_STATUS status{};
    status.codeValid = 1;
    status.code = m_job.tag127.value;
    STATAPI_MSGREQUEST request{};
    request.alerts = &status;
    STATAPI_MESSAGE message{};
    int count = 0;
    // The transport is changed on a copy, because m_device also identifies the dialog in
    // hasVisible and is the base for the button calls.
    STATAPI_DEVICE asked = m_device;
    asked.transport = STATAPI_TRANSPORT_MSG;
    if (getMsg(&asked, &request, reinterpret_cast<void*>(std::intptr_t(1)), &message, 1, &count) !=
            0 ||
        count < 1) {
        return {};
    }
    // The length is limited to the field's size, so a text that fills the field without a
    // terminating zero is not read past its end.
    std::string text(message.status, strnlen(message.status, sizeof message.status));
    std::string detail(message.recovery, strnlen(message.recovery, sizeof message.recovery));
    if (!detail.empty()) {
        // A multi-line edit control breaks lines only at "\r\n". After an insert the '\n' sits at
        // at + 1, so the search goes on at at + 2 and does not find it again: "a\nb" becomes
        // "a\r\nb" and the next search starts at the b.
        for (std::size_t at = detail.find('\n'); at != std::string::npos;
             at = detail.find('\n', at + 2)) {
            detail.insert(at, "\r");
        }
        text += "\r\n" + detail;
    }
    return text;
}

// Runs the named status call on the window's thread, with a wait of 3 seconds set on a copy of the
// device. A call that is not available and one that fails end in the same error box, and the
// caller closes the dialog either way.
void JobDialog::command(const char* call) {
    STATAPI_DEVICE asked = m_device;
    asked.waitSeconds = 3;
    int count = 0;
    const statwatch::StatusCall fn = m_api ? m_api->call(call) : nullptr;
    if (!fn || fn(&asked, nullptr, nullptr, nullptr, 0, &count) != 0) {
        ::MessageBox(m_hWnd, m_texts.text(602).c_str(), m_texts.text(129).c_str(),
                     MB_OK | MB_ICONERROR);
    }
}

// The check of the kind matters because 1018 is the Print button only in an error dialog and the
// fax number's field in a notice. The device is called before EndDialog, so that an error box
// still has a visible owner window.
LRESULT JobDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
        (m_kind == kJobCancel || m_kind == kJobPrintCancel)) {
        switch (LOWORD(wParam)) {
        case kPrintButton:
            command("SetJobContinue");
            EndDialog(IDOK);
            return 0;
        case kCancelButton:
            command("SetJobCancel");
            EndDialog(IDCANCEL);
            return 0;
        case kIgnoreButton:
            EndDialog(IDIGNORE);
            return 0;
        default:
            break;
        }
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

// A dialog that was closed but not yet removed is hidden and does not count, so a new one may open
// before removeClosed has run.
bool OpenDialogs::hasVisible(int kind, DWORD ipAddress) const {
    for (const auto& d : m_dialogs) {
        if (d->kind() == kind && d->device().ipAddress == ipAddress && d->m_hWnd &&
            d->IsWindowVisible()) {
            return true;
        }
    }
    return false;
}

void OpenDialogs::add(std::unique_ptr<JobDialog> dialog) {
    m_dialogs.push_back(std::move(dialog));
}

// Erasing an entry deletes its dialog, so this must not run from inside a message handler of one
// of the dialogs.
void OpenDialogs::removeClosed() {
    for (auto it = m_dialogs.begin(); it != m_dialogs.end();) {
        JobDialog& d = **it;
        if (!d.m_hWnd || !d.IsWindowVisible()) {
            // The window goes before its object, since its messages are handled by that object.
            if (d.m_hWnd) {
                d.DestroyWindow();
            }
            it = m_dialogs.erase(it);
        } else {
            ++it;
        }
    }
}

// Meant for the end of the window thread's work: the windows are destroyed first, visible or not,
// and then the objects behind them.
void OpenDialogs::destroyAll() {
    for (auto& d : m_dialogs) {
        if (d->m_hWnd) {
            d->DestroyWindow();
        }
    }
    m_dialogs.clear();
}

} // namespace orvia::monitor::statwake
