// Small services of the driver family's older components: files and folders, texts cut at
// whole characters, spooler queries by printer name and the two outside helper modules.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

#include <string>

namespace orvia::drvutil {

int CreateFullPath(const char* path);
int CopyFileReplacing(const char* source, const char* target);
int StringLeft(const char* text, char* out, int limit);
int StringRight(const char* text, char* out, int limit);
int IsStringEmpty(const char* text);
int ToWide(const char* text, char16_t* out, int capacity);
int ToMultiByte(const char16_t* text, char* out, int capacity);

int GetJobId(const char* printer, DWORD* jobId);
int GetJobStatus(const char* printer, DWORD jobId, DWORD* status);
int CheckFilePort(const char* name, int* flag);
int CompFilePort(const char* printer, const char* name, int* flag);
int GetPrinterDriverName(const char* printer, char* out);

// A printer's first 10 jobs at a level; `size` in: the buffer's capacity, out: bytes needed.
int GetJobs(const char* printer, DWORD* level, BYTE* buffer, DWORD* size, DWORD* returned);
// The Windows spool file of a job, copied to the Windows temporary folder: 0 found, 1 not
// found, -2 no memory or disk space, -1 another failure.
int CheckAndCopySplFile(DWORD* jobId, DWORD* spoolNumber);
int GetPcAddress(DWORD* address);

int DrawOutlineText(HDC hdc, short x, short y, const char* text, int count);
int PlayEmfBits(HDC hdc, const RECT* rect, const char* path);
int BrowseForFolder(HWND owner, char* path, const char* title);
// The font dialog with the printer's fonts: the dialog's answer; the chosen size in tenths of a
// point. 0 without a font or a place for the size.
int ChooseFontForPrinter(HWND owner, const char* driver, const char* device, LOGFONT* font,
                         int* pointSize);
// The number text in the user's form; 0, or -1 when it is not a number or does not fit.
int FormatNumber(char* out, const char* number, WORD* capacity);

// HTML Help windows: closes the window of a help file (WM_CLOSE's answer; else 0, or -1 when the
// file has no window type); shows a context (1 when a help window came back); shows a topic in
// a window type placed centred under (x, y), made 500 x 500 when the type is new (context 0
// shows 645).
int CloseHelpWindow(const char* file);
int ShowHelpContext(const char* file, DWORD context);
int ShowHelpTopic(HWND owner, const char* file, const char* typeName, const char* caption,
                  DWORD context, short x, short y);

// Calls `function` of the outside module `file` (a bare name) in this module's own folder with
// the three values; 0 when the module or the function is missing.
int CallOutsideModule(const std::string& file, const char* function, DWORD a, DWORD b, DWORD c);

} // namespace orvia::drvutil
