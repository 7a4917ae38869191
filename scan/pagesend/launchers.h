// What "Display" does with a converted scan: the Viewer or the second viewer, the PDF's own
// program, the OCR program, the file manager on the save folder, a new mail, the files' default
// programs or the user's custom application. Programs start from argument vectors, never
// through a shell.
#pragma once

#include "platform/base/types.h"
#include "scan/pagesend/handoff.h"

#include <cstdint>
#include <string>
#include <vector>

// The Viewer's file list of WM_COPYDATA (dwData 1).
struct VIEWER_FILE_LIST {
    std::uint32_t count;  // 1 to 100
    char paths[100][260]; // zero-terminated
};
static_assert(sizeof(VIEWER_FILE_LIST) == 26004);

inline constexpr const char* kViewerClass = "WKTPCFAXVwR7Q";
inline constexpr ULONG_PTR kViewerCopyDataFiles = 1;

// The result files of a scan in page order (one, or 001 to n for several).
std::vector<std::string> OutputFiles(const NOTICE_PARAM& param);

// Starts a program (a ".bat" one hidden) and waits, bounded, until it is ready for input: 0, or
// 1 when it could not be started.
int StartCommand(const std::vector<std::string>& argv);
// The OCR program that is fed the pages of a scan together: one start with every file.
int LaunchReadirisDde(const std::string& program, const std::vector<std::string>& files,
                      HWND owner);

// Performs the hand-off record's action; errors are shown with `owner` as owner window. 0 done
// or nothing to do, 1 after an error box.
int LaunchAction(const NOTICE_PARAM& param, HWND owner);
