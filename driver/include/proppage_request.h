// What the configuration module hands the UI module's MFCPropPage, by address: the sheet kind,
// the devmodes, the printer and the spooler's sheet callback.
#pragma once

#include "platform/base/types.h"
#include "platform/spool/devmode.h"
#include "platform/spool/driver_ui.h"

#include <cstddef>

struct PROPPAGEREQUEST {
    DWORD size; // 112
    DWORD pad0;
    HWND owner;            // owner of error messages; may be none
    HINSTANCE entryModule; // the configuration module
    const DEVMODEW* input; // the caller's devmode; none for the device sheet
    DEVMODEW* working;     // the caller's working devmode, written when the user applies
    LPCWSTR printerName;
    LPCWSTR portText; // server\port, or the port alone; none when unknown
    PFNCOMPROPSHEET comPropSheet;
    void* reserved0;
    DWORD reserved1;
    DWORD pad1;
    HANDLE comPropSheetHandle;
    const void* header; // DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER
    DWORD mode;         // fMode of the document header, Flags of the device header
    DWORD kind;         // 1 document, 2 device
    WORD four;
    WORD one;
    BYTE rest[4];
};
static_assert(sizeof(PROPPAGEREQUEST) == 112);
static_assert(offsetof(PROPPAGEREQUEST, entryModule) == 16 &&
              offsetof(PROPPAGEREQUEST, input) == 24 && offsetof(PROPPAGEREQUEST, working) == 32 &&
              offsetof(PROPPAGEREQUEST, printerName) == 40 &&
              offsetof(PROPPAGEREQUEST, comPropSheet) == 56 &&
              offsetof(PROPPAGEREQUEST, comPropSheetHandle) == 80 &&
              offsetof(PROPPAGEREQUEST, header) == 88 && offsetof(PROPPAGEREQUEST, mode) == 96 &&
              offsetof(PROPPAGEREQUEST, four) == 104);

inline constexpr DWORD PROPPAGE_DOCUMENT = 1, PROPPAGE_DEVICE = 2;
