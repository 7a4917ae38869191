// The UI entry module's entry points as its exports forward them, and the driver-file check.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/handles.h"
#include "platform/spool/devmode.h"
#include "platform/spool/driver_ui.h"

namespace orvia::drventry {

DWORD DeviceCapabilities(HANDLE printer, LPCWSTR deviceName, WORD index, void* out,
                         const DEVMODEW* devmode);
BOOL QueryPrint(DEVQUERYPRINT_INFO* info);
BOOL ConvertDevMode(LPCWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* needed,
                    DWORD mode);
int DocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inSize, void* in, ULONG outSize,
                  void* out);
BOOL PrinterEvent(LPCWSTR printerName, int event, DWORD flags, LPARAM lParam);
BOOL UpgradePrinter(DWORD level, LPBYTE info);
// The property sheets: without PROPSHEETUI_INFO the document properties are answered at once.
LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
// This module's handle, for its resources and for the sheets' requests.
void SetEntryModule(HINSTANCE module);
HINSTANCE EntryModule();

// The module's strings: this module shows the caption and the missing-files text; the rendering
// driver shows the caption and 102 to 104 after a failed job.
inline constexpr UINT kErrorCaption = 100;
inline constexpr UINT kFilesMissing = 101;
inline constexpr UINT kNoDiskSpace = 102;
inline constexpr UINT kPrintFailed = 103;
inline constexpr UINT kNoMemory = 104;

// Who asks for the driver-file check; the devmode-default kind skips the player's files.
enum class FileCheckKind { DocumentSheet = 4, DriverDefault = 6, DocumentEvent = 8 };
// Every file the driver needs is in the driver folder; else the user is told and false comes
// back.
bool CheckDriverFiles(HANDLE printer, FileCheckKind kind);

} // namespace orvia::drventry
