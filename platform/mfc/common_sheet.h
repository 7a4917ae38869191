// The printer interface's common property sheet: a driver's sheet function adds its pages
// through the sheet's callback, the sheet shows them and reports the result back to the driver.
// Pages are the layer's CPropertyPage objects, handed over in a page record whose dialog
// procedure is AfxPropertyPageProc and whose lParam is the page.
#pragma once

#include "platform/mfc/propsheet.h"
#include "platform/spool/driver_ui.h"

using HPROPSHEETPAGE = struct _PSP*;

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The page record the layer reads; later fields of the system's record are not carried.
struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    const DialogTemplate* pResource; // the template when dwFlags has PSP_DLGINDIRECT
    UINT pszTemplate;                // the template id otherwise
    DLGPROC pfnDlgProc;              // AfxPropertyPageProc: lParam is the CPropertyPage
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    HANDLE hActCtx;
};

inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_HASHELP = 0x0020;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;
inline constexpr DWORD PSP_USEFUSIONCONTEXT = 0x4000;
// The sheet's Help button reaches the page in front as this notification (WM_NOTIFY, sent from
// the sheet window) when the page's record has PSP_HASHELP.
inline constexpr UINT PSN_HELP = UINT(-205);
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

// The sheet callback's functions and results the drivers use.
inline constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
inline constexpr UINT CPSFUNC_SET_RESULT = 9;
inline constexpr LONG CPSUI_OK = 1;
inline constexpr LONG CPSUI_CANCEL = 0;
inline constexpr LONG ERR_CPSUI_GETLASTERROR = -1;

using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM param);

// The dialog procedure that marks a page record as carrying a CPropertyPage; never called.
INT_PTR AfxPropertyPageProc(HWND, UINT, WPARAM, LPARAM);

// Null when the record is not a page of this layer.
HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page);
// Releases a page that was never added to a sheet (its callback gets PSPCB_RELEASE).
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);

// Runs the driver's sheet function: INIT (the pages are added), GET_INFO_HEADER, the sheet
// modally, SET_RESULT with what the pages reported, DESTROY. The sheet's answer (CPSUI_OK or
// CPSUI_CANCEL) goes to `result`; ERR_CPSUI_GETLASTERROR when the driver refused or added no
// page.
extern "C" LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheetUi, LPARAM param,
                                       LPDWORD result);
