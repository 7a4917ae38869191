// The program's texts: the language INI beside the program (section "Message"), else the
// built-in English ones; and the error boxes of the conversion and of the actions.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "platform/window/message_ids.h"

#include <span>
#include <string>

class CResIni;
struct StringResource;

enum PagesendText : UINT {
    IDS_MBOX_TITLE = 2000,
    IDS_MBOX_FAILAPPLSTART = 2001,
    IDS_MBOX_FAILPDFSTART = 2011,
    IDS_MBOX_FAILZRLSTART = 2021,
    IDS_MBOX_FAILMAILSTART = 2031,
    IDS_MBOX_FAILWINAPPSTART = 2041,
    IDS_MBOX_FAILCREATESCANDIR = 2051,
    IDS_MBOX_FAILCREATESCANFILE = 2061,
    IDS_MBOX_FAILTOGETSCANINFO = 2063,
    IDS_MBOX_FAILEXPLSTART = 2065,
    IDS_NOTICE_DIALOG_TITLE = 100,
    IDS_NOTICE_DISPLAY = 101,
    IDS_NOTICE_CLOSE = 102,
    IDS_NOTICE_MESSAGE = 103,
    IDS_NOTICE_FILENUM = 104,
    IDS_NOTICE_PAGE = 105,
    IDS_NOTICE_FILEPATH = 106,
    IDS_NOTICE_TASKTRAY_MESSAGE = 1000,
};

// Error codes of ShowPagesendError.
enum PagesendError : int {
    kErrPshOpen = 1,
    kErrSaveFolder = 2,
    kErrPshInvalid = 3,
    kErrConvert = 4,
    kErrAppStart = 5,
    kErrPdfOpen = 6,
    kErrViewerStart = 7,
    kErrMail = 8,
    kErrDefaultApp = 9,
    kErrExplorer = 10,
};

// A text of a language INI's table, else the built-in one of the same id.
CString TextOrBuiltIn(CResIni& ini, UINT id, std::span<const StringResource> builtIn);
// The running program's path with the extension ".INI": its language INI.
std::string ProgramIniPath();

// Loads the language INI (a missing file leaves the built-in texts).
void LoadPagesendTexts(const std::string& iniPath);
CString PagesendString(UINT id);
// The language INI's path: the program's own path with the extension ".INI".
std::string PagesendIniPath();

// A box with the code's text, caption text 2000 and the information icon.
void ShowPagesendError(int code, HWND owner);
