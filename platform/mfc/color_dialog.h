// ChooseColor: the common colour dialog, on Qt's colour dialog. The caller's colour is the
// starting one with CC_RGBINIT and receives the chosen one.
#pragma once

#include "platform/gdi/gdi_defs.h"
#include "platform/window/message_ids.h"

inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors; // 16 colours; read and written back when given
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;        // not called: the dialog is the toolkit's
    LPCSTR lpTemplateName; // not used, for the same reason
};
using CHOOSECOLOR = CHOOSECOLORA;

// TRUE when the user chose a colour; FALSE when cancelled.
BOOL ChooseColorA(CHOOSECOLORA* choose);
inline BOOL ChooseColor(CHOOSECOLORA* choose) {
    return ChooseColorA(choose);
}
