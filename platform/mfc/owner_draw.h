// Owner-drawn controls: buttons (BS_OWNERDRAW), statics (SS_OWNERDRAW), list boxes and combo
// boxes (..._OWNERDRAWFIXED / VARIABLE) and menu items (MF_OWNERDRAW) whose owner draws them on
// WM_DRAWITEM and sizes their items on WM_MEASUREITEM; sorted lists without strings ask it to
// order items (WM_COMPAREITEM) and deleted items are reported (WM_DELETEITEM). The records
// keep the layouts Windows programs rely on.
#pragma once

#include "platform/mfc/control_ids.h"

#include <cstddef>

inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_COMPAREITEM = 0x0039;

inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;

inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD SS_OWNERDRAW = 0xD;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x20;
inline constexpr DWORD LBS_HASSTRINGS = 0x40;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x20;
inline constexpr DWORD CBS_HASSTRINGS = 0x200;

inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODT_LISTVIEW = 102;

inline constexpr UINT ODA_DRAWENTIRE = 0x1;
inline constexpr UINT ODA_SELECT = 0x2;
inline constexpr UINT ODA_FOCUS = 0x4;

inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID; // -1 (as UINT) for an empty list or combo box
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
static_assert(sizeof(DRAWITEMSTRUCT) == 64);
static_assert(offsetof(DRAWITEMSTRUCT, itemState) == 16);
static_assert(offsetof(DRAWITEMSTRUCT, hwndItem) == 24);
static_assert(offsetof(DRAWITEMSTRUCT, hDC) == 32);
static_assert(offsetof(DRAWITEMSTRUCT, rcItem) == 40);
static_assert(offsetof(DRAWITEMSTRUCT, itemData) == 56);

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
static_assert(sizeof(MEASUREITEMSTRUCT) == 32);
static_assert(offsetof(MEASUREITEMSTRUCT, itemHeight) == 16);
static_assert(offsetof(MEASUREITEMSTRUCT, itemData) == 24);

// WM_COMPAREITEM: the answer is -1 when item 1 sorts before item 2, 1 when after, 0 when equal.
// An item not yet in the list has the id -1.
struct COMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
};
using LPCOMPAREITEMSTRUCT = COMPAREITEMSTRUCT*;
static_assert(sizeof(COMPAREITEMSTRUCT) == 56);
static_assert(offsetof(COMPAREITEMSTRUCT, itemID1) == 16);
static_assert(offsetof(COMPAREITEMSTRUCT, itemData1) == 24);
static_assert(offsetof(COMPAREITEMSTRUCT, itemData2) == 40);
static_assert(offsetof(COMPAREITEMSTRUCT, dwLocaleId) == 48);

struct DELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
};
using LPDELETEITEMSTRUCT = DELETEITEMSTRUCT*;
static_assert(sizeof(DELETEITEMSTRUCT) == 32);
static_assert(offsetof(DELETEITEMSTRUCT, hwndItem) == 16);
static_assert(offsetof(DELETEITEMSTRUCT, itemData) == 24);
