// The spooler's questions about a job and a printer: whether the job's paper is loaded where it
// asks for it, the devmode of a document event, and the job checks the rendering driver calls.
#pragma once

#include "driver/include/drvdevmode.h"
#include "platform/base/types.h"
#include "platform/gdi/handles.h"
#include "platform/spool/driver_ui.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orvia::panel {

// One argument of a message text: a text, a number, or (for "%!") a resource string id.
using MessageArg = std::variant<std::string, long>;

// Formats into `out` (at most capacity - 1 characters and a terminator); `needed` gets the
// full length + 1. "%s" a text, "%!" a resource string, "%c" a character, "%d" "%u" "%x" "%X"
// numbers, "%" before anything else that character. Missing arguments insert nothing.
int FormatMessageText(HINSTANCE resources, char16_t* out, DWORD capacity, DWORD* needed,
                      const std::string& format, const std::vector<MessageArg>& args);

// 1 printable, 0 not (with the message in the caller's buffer when it can be made).
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);

// The input of the event before a device context is created.
struct DOCEVENT_CREATEDCPRE {
    const char16_t* pszDriver;
    const char16_t* pszDevice;
    DEVMODEW* pdm;
    BOOL bIC;
};

int DrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inSize, void* in, ULONG outSize,
                     void* out);
// Whether the devmode is a block the document event made (and its post event frees).
bool IsRebuiltDevmode(const DEVMODEW* dm);
bool IsSourceAvailableForPrinter(HANDLE printer, short source);

} // namespace orvia::panel

namespace orvia::panel {

// The check before the first page: 1 print, 0 cancel the job; a colour job may be turned to
// grayscale in the given private part.
int CheckPriorPrint(HANDLE printer, const char16_t* port, DEVMODEW* devmode, DRVPRIVATE* priv,
                    const void* dataFile, DWORD mode);

} // namespace orvia::panel
