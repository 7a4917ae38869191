// The scan application's texts: its language INI beside the program (section "Message" by
// key), else the built-in English ones.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

#include <string>

enum CapturerText : UINT {
    IDR_MAINFRAME = 128,
    IDS_VIEWER = 1000,
    IDS_FILE = 1001,
    IDS_EMAIL = 1002,
    IDS_OCR = 1003,
    IDS_CUSTOM = 1004,
    IDS_DEVICE = 1010,
    IDS_PARAM = 1011,
    IDS_SETTINGS = 1012,
    IDS_ERR_LOADLIB = 10000,
    IDS_ERR_INITSESSION = 10001,
    IDS_ERR_NOORVDS = 10002,
    IDS_ERR_SETTINGS = 10004,
    IDS_ERR_PAGESEND = 10005,
    IDS_ERR_NOMEMORY = 10006,
    IDS_ERR_NOOCR = 10007,
    IDS_TYPE_BW = 2000,
    IDS_PAPER_A4 = 2010,
    IDS_FILE_TIFF = 2020,
    IDS_SHOWUI = 2050,
};

// Loads the language INI (a missing file leaves the built-in texts).
void LoadCapturerTexts(const std::string& iniPath);
CString CapturerString(UINT id);
// The language INI: the program's own path with the extension ".INI".
std::string CapturerIniPath();
