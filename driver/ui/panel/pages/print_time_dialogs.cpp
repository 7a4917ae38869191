/*
 * Asks for the department ID, or for the job and user names, when a job starts. The Input
 * functions test the record, load the modules from the printer's driver folder and pass them to
 * the Ask functions, which decide whether a dialog is needed and run it. Each dialog's OnOK checks
 * the typed text and stays open until it is acceptable. Results reach the caller's record only
 * after IDOK, and each exit returns 1, so the return value does not tell whether anything was
 * asked.
 */
#include "driver/ui/panel/pages/print_time_dialogs.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/model_loader.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/mfc/msgbox.h"

#include <cstring>
#include <memory>

namespace orvia::panel {

namespace {

constexpr int kDeptEdit = 1362, kUserLabel = 276, kUserEdit = 277, kJobLabel = 278, kJobEdit = 279;
constexpr DWORD kAskUserName = 0x10000, kAskJobName = 0x20000;
constexpr int kTextCapacity = 260;

// Lets a unique_ptr own a loaded module. The handle must outlive the dialog that takes its
// resources from it.
struct FreeModule {
    void operator()(HMODULE__* m) const { FreeLibrary(m); }
};
using ModuleHandle = std::unique_ptr<HMODULE__, FreeModule>;

std::string loaded(const CLocalize& localize, UINT id) {
    std::string text;
    localize.LoadString(id, text);
    return text;
}

// The dialog centred on the desktop, above every other window and active: nobody asked for
// it, a print job did.
void bringForward(CDialog& dialog) {
    dialog.CenterWindow(nullptr);
    ::SetWindowPos(dialog.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(dialog.m_hWnd);
}

// The edit's text, at most 260 characters of it.
std::string editText(CDialog& dialog, int id) {
    // Room for 260 characters of up to four UTF-8 bytes each, plus the terminator: 1041 bytes.
    char buffer[kTextCapacity * 4 + 1] = {};
    dialog.GetDlgItemText(id, buffer, sizeof buffer);
    std::size_t at = 0;
    // Each round steps over one lead byte and its continuation bytes (10xxxxxx), so the cut never
    // splits a character. "é" is C3 A9: `at` moves by 2 while `n` counts 1. The terminator is no
    // continuation byte, so it ends the inner loop.
    for (int n = 0; buffer[at] && n < kTextCapacity; ++n)
        do
            ++at;
        while ((static_cast<unsigned char>(buffer[at]) & 0xC0) == 0x80);
    return std::string(buffer, at);
}

void selectForCorrection(CDialog& dialog, int id) {
    dialog.SendDlgItemMessage(id, EM_SETSEL, 0, -1);
    if (CWnd* edit = dialog.GetDlgItem(id))
        edit->SetFocus();
}

// Clearing the whole field first leaves no tail of a longer old value behind the new text.
void storeText(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    base::copyTruncatedUtf8(field, size, text);
}

} // namespace

DeptCodeRules ReadDeptCodeRules(const SpecBinding* b) {
    DeptCodeRules rules;
    std::vector<std::uint8_t> r;
    // The flags count only if bits 0x10 and 0x01 are both set; otherwise they stay 0 and
    // AskDeptCode asks nothing. A first byte of 0x93 passes: it asks, clears the stored ID first
    // and accepts an empty one without a question.
    if (querySpec(b, MDITEM_JOBINFO, 0, 1, r) == 0 && r.size() >= 4 && (r[0] & 0x11) == 0x11)
        rules.flags = readAt<std::uint32_t>(r, 0);
    // The second sub-item holds the input type at byte 8, the length at 12 and the allowed
    // characters at 16 to 47. A zero type or length keeps the default from the struct (0x1001 and
    // 8), and a block shorter than 48 bytes leaves the allowed set empty.
    if (querySpec(b, MDITEM_JOBINFO, 0, 2, r) == 0 && r.size() >= 16) {
        if (const std::uint32_t type = readAt<std::uint32_t>(r, 8))
            rules.inputType = type;
        if (const std::uint32_t length = readAt<std::uint32_t>(r, 12))
            rules.maxLength = length;
        if (r.size() >= 48)
            std::memcpy(rules.allowed, r.data() + 16, sizeof rules.allowed);
        rules.allowed[sizeof rules.allowed - 1] = 0;
    }
    return rules;
}

// ---- CDeptCodeDlg ----

CDeptCodeDlg::CDeptCodeDlg(HINSTANCE resources, const DeptCodeRules& rules, const char* id)
    : CLocalDlg(1360, nullptr, resources), m_rules(rules) {
    // Copies the full 32 bytes whatever the text's length, so `id` must point to at least that
    // many readable bytes.
    std::memcpy(m_id, id, sizeof m_id);
    m_id[sizeof m_id - 1] = 0;
}

BOOL CDeptCodeDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    bringForward(*this);
    SetDlgItemText(kDeptEdit, m_id);
    m_edit.SubclassDlgItem(kDeptEdit, this);
    SendDlgItemMessage(kDeptEdit, EM_LIMITTEXT, m_rules.maxLength);
    // m_limit has to be filled before the edit is pointed at it in the next step. The edit keeps
    // only the address, and OnOK validates against the same state.
    SetupLimitEdit(m_edit.m_hWnd, m_rules.inputType, m_rules.maxLength, m_rules.allowed, 0,
                   &m_limit);
    m_edit.rules = &m_limit;
    return TRUE;
}

void CDeptCodeDlg::OnOK() {
    const std::string text = editText(*this, kDeptEdit);
    const std::string message = loaded(*m_localize, 6234), caption = loaded(*m_localize, 6211);
    // An empty ID is questioned unless flag 2 allows it. No is the default button and returns to
    // the edit; Yes goes on and stores the empty ID. A non-empty ID that breaks the rules gets the
    // same text with OK only and cannot be stored.
    if (text.empty() && !(m_rules.flags & 2)) {
        if (::MessageBox(m_hWnd, message.c_str(), caption.c_str(),
                         MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) == IDNO) {
            selectForCorrection(*this, kDeptEdit);
            return;
        }
    } else if (!text.empty() && ValidateInputText(m_edit.m_hWnd, text.c_str(), m_limit) != 0) {
        ::MessageBox(m_hWnd, message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        selectForCorrection(*this, kDeptEdit);
        return;
    }
    storeText(m_id, sizeof m_id, text);
    m_edit.rules = nullptr;
    EndDialog(IDOK);
}

// ---- CJobInfoDlg ----

CJobInfoDlg::CJobInfoDlg(HINSTANCE resources, JOBINFORECORD* record)
    : CLocalDlg(1250, nullptr, resources), m_record(record) {}

BOOL CJobInfoDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    bringForward(*this);
    SendDlgItemMessage(kJobEdit, EM_LIMITTEXT, 80);
    SendDlgItemMessage(kUserEdit, EM_LIMITTEXT, 20);
    // The lengths are bounded by strnlen because a name may fill its field without a terminator.
    // Both edits are filled even if one is hidden below, since OnOK reads both back and would
    // otherwise blank the name that was not asked for.
    SetDlgItemText(kJobEdit,
                   std::string(m_record->jobName, strnlen(m_record->jobName, 84)).c_str());
    SetDlgItemText(kUserEdit,
                   std::string(m_record->userName, strnlen(m_record->userName, 32)).c_str());
    const bool job = m_record->flags & kAskJobName, user = m_record->flags & kAskUserName;
    for (int id : {kJobLabel, kJobEdit})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(job ? SW_SHOW : SW_HIDE);
    for (int id : {kUserLabel, kUserEdit})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(user ? SW_SHOW : SW_HIDE);
    m_user.SubclassDlgItem(kUserEdit, this);
    m_job.SubclassDlgItem(kJobEdit, this);
    return TRUE;
}

void CJobInfoDlg::OnOK() {
    const std::string user = editText(*this, kUserEdit), job = editText(*this, kJobEdit);
    const std::string forbidden = loaded(*m_localize, 4000);
    // The user name is checked first, and the first name with a forbidden character stops the
    // closing. An empty forbidden list turns the check off.
    for (auto [id, text] : {std::pair{kUserEdit, &user}, std::pair{kJobEdit, &job}}) {
        if (forbidden.empty() || text->find_first_of(forbidden) == std::string::npos)
            continue;
        std::string message = loaded(*m_localize, 6244);
        // The forbidden characters take the place of "%s" in the message; a text without it is
        // shown as it is.
        if (auto at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, forbidden);
        ::MessageBox(m_hWnd, message.c_str(), loaded(*m_localize, 6231).c_str(),
                     MB_OK | MB_ICONEXCLAMATION);
        selectForCorrection(*this, id);
        return;
    }
    storeText(m_record->jobName, sizeof m_record->jobName, job);
    storeText(m_record->userName, sizeof m_record->userName, user);
    // With the request bits cleared, AskJobInformation will not ask again for the same record.
    m_record->flags &= ~(kAskJobName | kAskUserName);
    EndDialog(IDOK);
}

// ---- the exports' work ----

int AskDeptCode(const SpecBinding* binding, HINSTANCE resources, DEPTCODERECORD* record) {
    if (!record || (record->flags & 5) != 5 || !resources)
        return 1;
    const DeptCodeRules rules = ReadDeptCodeRules(binding);
    if (!(rules.flags & 0x10))
        return 1;
    // This clears the caller's record itself, before the dialog opens, so the old ID is gone even
    // if the user cancels.
    if (rules.flags & 0x80)
        std::memset(record->deptId, 0, sizeof record->deptId);
    CDeptCodeDlg dialog(resources, rules, record->deptId);
    if (dialog.DoModal() == IDOK)
        storeText(record->deptId, sizeof record->deptId, dialog.Id());
    return 1;
}

int AskJobInformation(HINSTANCE resources, JOBINFORECORD* record) {
    if (!record || !(record->flags & (kAskUserName | kAskJobName)) || !resources)
        return 1;
    // The dialog works on a copy, so cancelling leaves the caller's names and request bits as they
    // were.
    JOBINFORECORD edited = *record;
    CJobInfoDlg dialog(resources, &edited);
    if (dialog.DoModal() == IDOK)
        *record = edited;
    return 1;
}

namespace {

ModuleHandle printerModule(HANDLE printer, const void* dataFile, int index) {
    auto info = GetPrinterDriverInfo(printer);
    if (!info || !dataFile)
        return nullptr;
    // An empty handle comes back without driver information or a data file; callers test for it.
    return ModuleHandle(LoadDriverModuleFrom(info->driverPath,
                                             static_cast<const std::uint8_t*>(dataFile),
                                             DeclaredDataFileSize(dataFile), index));
}

} // namespace

int InputDeptCodeInfo(HANDLE printer, const void* dataFile, DEPTCODERECORD* record) {
    if (!record || (record->flags & 5) != 5 || !dataFile)
        return 1;
    ModuleHandle resources = printerModule(printer, dataFile, kModuleResources);
    ModuleHandle helper = printerModule(printer, dataFile, kModuleDevmodeHelper);
    // Only the resource module is required here; the binding is made with whatever the helper load
    // gave, even null.
    if (!resources)
        return 1;
    const SpecBinding b = BindSpec(helper.get(), dataFile);
    return AskDeptCode(&b, resources.get(), record);
}

int InputUserJobInformation(HANDLE printer, const void* dataFile, JOBINFORECORD* record) {
    if (!record || !dataFile || !(record->flags & (kAskUserName | kAskJobName)))
        return 1;
    ModuleHandle resources = printerModule(printer, dataFile, kModuleResources);
    return AskJobInformation(resources.get(), record);
}

} // namespace orvia::panel
