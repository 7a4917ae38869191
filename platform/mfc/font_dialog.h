// ChooseFont: the common font dialog, on Qt's font dialog. The caller's LOGFONT is the
// starting font (with CF_INITTOLOGFONTSTRUCT) and receives the chosen one; the size comes back
// in tenths of a point. Heights are in the pixels of the caller's device context (96 per inch
// without one).
#pragma once

#include "platform/gdi/gdi_defs.h"
#include "platform/window/message_ids.h"

inline constexpr DWORD CF_SCREENFONTS = 0x00000001;
inline constexpr DWORD CF_PRINTERFONTS = 0x00000002;
inline constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
inline constexpr DWORD CF_EFFECTS = 0x00000100;
inline constexpr DWORD CF_NOVECTORFONTS = 0x00000800;
inline constexpr DWORD CF_TTONLY = 0x00040000;
inline constexpr DWORD CF_NOVERTFONTS = 0x01000000;

struct CHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONT* lpLogFont;
    INT iPointSize; // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    void* lpfnHook;        // not called: the dialog is the toolkit's
    LPCSTR lpTemplateName; // not used, for the same reason
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
};
using CHOOSEFONT = CHOOSEFONTA;

// TRUE when the user chose a font; FALSE when cancelled or without a LOGFONT.
BOOL ChooseFontA(CHOOSEFONTA* choose);
inline BOOL ChooseFont(CHOOSEFONTA* choose) {
    return ChooseFontA(choose);
}
