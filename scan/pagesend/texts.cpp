/*
 * Looks up the program's user-visible texts and shows its error boxes. One table holds the English
 * texts and a second ties the same ids to a section and key of an INI file. LoadPagesendTexts
 * feeds both tables in and points the shared reader at the INI, so it has to run before a lookup
 * can give that file's texts. PagesendString then asks the reader first and falls back to the
 * English table, and ShowPagesendError turns an error code into such an id.
 */
#include "scan/pagesend/texts.h"

#include "common/ResIni.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"

#include <array>
#include <filesystem>

namespace {

constexpr StringResource kBuiltIn[] = {
    {IDS_MBOX_TITLE, "Information"},
    {IDS_MBOX_FAILAPPLSTART, "It failed to open the application."},
    {IDS_MBOX_FAILPDFSTART, "It failed to open the PDF view application."},
    {IDS_MBOX_FAILZRLSTART, "It failed to open Arventa Orvia Viewer."},
    {IDS_MBOX_FAILMAILSTART, "It failed to open the mailer application."},
    {IDS_MBOX_FAILWINAPPSTART, "It failed to open the Window default application."},
    {IDS_MBOX_FAILCREATESCANDIR, "It failed to create the directory."},
    {IDS_MBOX_FAILCREATESCANFILE, "It failed to create the scan data file."},
    {IDS_MBOX_FAILTOGETSCANINFO, "Failed to get scan information"},
    {IDS_MBOX_FAILEXPLSTART, "Failed to execute an explorer."},
    {IDS_NOTICE_DIALOG_TITLE, "Scanner reception notice"},
    {IDS_NOTICE_DISPLAY, "Display"},
    {IDS_NOTICE_CLOSE, "Close"},
    {IDS_NOTICE_MESSAGE, "Received Network Scanner Data."},
    {IDS_NOTICE_FILENUM, "Received Page Number:"},
    {IDS_NOTICE_PAGE, "page(s)"},
    {IDS_NOTICE_FILEPATH, "File Path:"},
    {IDS_NOTICE_TASKTRAY_MESSAGE, "Received Network Scanner Data"},
};

// Pairs with kBuiltIn by id: a text added to one table needs its row in the other, or it loses its
// translation or its English fallback.
_res_def kKeys[] = {
    {IDS_MBOX_TITLE, "Message", "IDS_MBOX_TITLE"},
    {IDS_MBOX_FAILAPPLSTART, "Message", "IDS_MBOX_FAILAPPLSTART"},
    {IDS_MBOX_FAILPDFSTART, "Message", "IDS_MBOX_FAILPDFSTART"},
    {IDS_MBOX_FAILZRLSTART, "Message", "IDS_MBOX_FAILZRLSTART"},
    {IDS_MBOX_FAILMAILSTART, "Message", "IDS_MBOX_FAILMAILSTART"},
    {IDS_MBOX_FAILWINAPPSTART, "Message", "IDS_MBOX_FAILWINAPPSTART"},
    {IDS_MBOX_FAILCREATESCANDIR, "Message", "IDS_MBOX_FAILCREATESCANDIR"},
    {IDS_MBOX_FAILCREATESCANFILE, "Message", "IDS_MBOX_FAILCREATESCANFILE"},
    {IDS_MBOX_FAILTOGETSCANINFO, "Message", "IDS_MBOX_FAILTOGETSCANINFO"},
    {IDS_MBOX_FAILEXPLSTART, "Message", "IDS_MBOX_FAILEXPLSTART"},
    {IDS_NOTICE_DIALOG_TITLE, "Message", "IDS_NOTICE_DIALOG_TITLE"},
    {IDS_NOTICE_DISPLAY, "Message", "IDS_NOTICE_DISPLAY"},
    {IDS_NOTICE_CLOSE, "Message", "IDS_NOTICE_CLOSE"},
    {IDS_NOTICE_MESSAGE, "Message", "IDS_NOTICE_MESSAGE"},
    {IDS_NOTICE_FILENUM, "Message", "IDS_NOTICE_FILENUM"},
    {IDS_NOTICE_PAGE, "Message", "IDS_NOTICE_PAGE"},
    {IDS_NOTICE_FILEPATH, "Message", "IDS_NOTICE_FILEPATH"},
    {IDS_NOTICE_TASKTRAY_MESSAGE, "Message", "IDS_NOTICE_TASKTRAY_MESSAGE"},
};

// Built on first use and shared by loading and lookup, so a later load acts on the reader that
// PagesendString queries.
CResIni& texts() {
    static CResIni ini;
    return ini;
}

// Two codes, kErrPshOpen and kErrConvert, share one text. 0 means the code has no text, which
// ShowPagesendError takes as a reason to stay silent.
int errorText(int code) {
    switch (code) {
    case kErrPshOpen:
    case kErrConvert:
        return IDS_MBOX_FAILCREATESCANFILE;
    case kErrSaveFolder:
        return IDS_MBOX_FAILCREATESCANDIR;
    case kErrPshInvalid:
        return IDS_MBOX_FAILTOGETSCANINFO;
    case kErrAppStart:
        return IDS_MBOX_FAILAPPLSTART;
    case kErrPdfOpen:
        return IDS_MBOX_FAILPDFSTART;
    case kErrViewerStart:
        return IDS_MBOX_FAILZRLSTART;
    case kErrMail:
        return IDS_MBOX_FAILMAILSTART;
    case kErrDefaultApp:
        return IDS_MBOX_FAILWINAPPSTART;
    case kErrExplorer:
        return IDS_MBOX_FAILEXPLSTART;
    default:
        return 0;
    }
}

} // namespace

void LoadPagesendTexts(const std::string& iniPath) {
    static bool registered = false;
    // The built-in table is registered once per process, while the INI part below runs on each
    // call and may name another file.
    if (!registered) {
        AfxRegisterStringTable(kBuiltIn);
        registered = true;
    }
    texts().InitIniFile(iniPath.c_str());
    texts().InitStringTable(kKeys, int(std::size(kKeys)), nullptr);
}

CString TextOrBuiltIn(CResIni& ini, UINT id, std::span<const StringResource> builtIn) {
    CString text = ini.LoadStringEX(id, nullptr);
    // An empty text counts as missing, so an INI cannot blank out a text that has a built-in one.
    // An id found in neither place gives back the empty string.
    if (text.IsEmpty()) {
        for (const auto& s : builtIn) {
            if (s.id == id) {
                return CString(s.text);
            }
        }
    }
    return text;
}

std::string ProgramIniPath() {
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    // Only the extension changes: C:\app\scan.exe gives C:\app\scan.INI.
    return std::filesystem::path(own).replace_extension(".INI").string();
}

CString PagesendString(UINT id) {
    return TextOrBuiltIn(texts(), id, kBuiltIn);
}

std::string PagesendIniPath() {
    return ProgramIniPath();
}

void ShowPagesendError(int code, HWND owner) {
    int id = errorText(code);
    if (id == 0) {
        return;
    }
    MessageBox(owner, PagesendString(UINT(id)), PagesendString(IDS_MBOX_TITLE), MB_ICONINFORMATION);
}
