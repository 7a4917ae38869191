// One scan handed over by the scan application: read the hand-off file, convert the pages into
// the save folder, delete the inputs, and give the result to a notice.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"
#include "scan/pagesend/psh_info.h"

#include <functional>
#include <string>

// What a notice is given about a converted scan.
struct NOTICE_PARAM {
    HWND frame;       // the hidden frame, told when the notice closes
    PSH_INFO info;    // the hand-off record
    DWORD pages;      // page count
    char output[260]; // the result, or the first of the numbered results
};

// Opens a notice for a converted scan.
using NoticeOpener = std::function<void(const NOTICE_PARAM&)>;

// 1 when the program is to end now (after an error box), 0 when a notice was opened.
int ProcessHandoff(HWND frame, unsigned pages, const char* pshPath, const NoticeOpener& open);

// The page count and the hand-off file's path from the command line's two tokens (a quoted
// token ends at its closing quote); false when one is missing or the count is no number.
bool ParsePagesendCommandLine(const std::string& commandLine, unsigned& pages, std::string& psh);
