// A program's resources written as C++ tables: string tables, dialog templates, menus,
// accelerator tables and bitmaps, found by their resource ids the way LoadString, CDialog(IDD),
// LoadMenu, LoadAccelerators and LoadBitmap find them.
//
// Two ways to carry them:
// - a program registers its own tables (AfxRegisterStringTable, AfxRegisterDialogs);
// - a module (a program or a language module, a shared library loaded with LoadLibrary) declares
//   one ResourceBundle with ORVIA_RESOURCE_BUNDLE(bundle); the functions that take a module
//   handle look in that module's bundle. AfxSetResourceHandle makes a module the program's
//   resource module: the MFC classes (CString::LoadString, CDialog, CMenu::LoadMenu) then look
//   there first and in the program's registered tables after it.
#pragma once

#include "platform/base/module.h"
#include "platform/base/module_resources.h"
#include "platform/mfc/control_ids.h"
#include "platform/window/message_ids.h"

#include <span>
#include <string>
#include <vector>

struct StringResource {
    UINT id;
    const char* text;
};

// One control of a dialog template, as a resource script lists it. The rectangle is in
// dialog units; WS_CHILD and (unless hidden) WS_VISIBLE are added as the resource compiler
// adds them.
struct DialogItem {
    int id;
    const char* className; // WC_BUTTON, WC_EDIT ... or a registered class
    const char* text;
    DWORD style;
    short x, y, cx, cy;
    DWORD exStyle = 0;
    bool hidden = false;
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char* caption;
    const char* fontFace; // nullptr: the default GUI font
    WORD pointSize;
    std::vector<DialogItem> items;
    // The dialog's own window class, by which other programs find it; nullptr: "#32770".
    const char* windowClass = nullptr;
};

struct DialogResource {
    UINT id;
    const DialogTemplate* dialog;
};

inline constexpr const char* WC_BUTTON = "Button";
inline constexpr const char* WC_STATIC = "Static";
inline constexpr const char* WC_EDIT = "Edit";
inline constexpr const char* WC_LISTBOX = "ListBox";
inline constexpr const char* WC_COMBOBOX = "ComboBox";
inline constexpr const char* WC_SCROLLBAR = "ScrollBar";
inline constexpr const char* WC_LISTVIEW = "SysListView32";
inline constexpr const char* WC_TREEVIEW = "SysTreeView32";
inline constexpr const char* WC_TABCONTROL = "SysTabControl32";
inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";
inline constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";
inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";
inline constexpr const char* UPDOWN_CLASS = "msctls_updown32";
inline constexpr const char* DATETIMEPICK_CLASS = "SysDateTimePick32";
inline constexpr const char* WC_IPADDRESS = "SysIPAddress32";
inline constexpr const char* WC_DIALOG = "#32770";

// One item of a menu as a resource script lists it: a command (text and id), a separator (no
// text) or a pop-up (its items).
struct MenuItemResource {
    const char* text; // nullptr: a separator
    UINT id = 0;
    UINT flags = 0;                           // MF_GRAYED, MF_CHECKED ...
    std::vector<MenuItemResource> items = {}; // a pop-up's items; non-empty makes it a pop-up
};

struct MenuResource {
    UINT id;
    std::vector<MenuItemResource> items; // the bar's items (pop-ups) or a context menu's pop-ups
};

struct AcceleratorResource {
    UINT id;
    std::vector<ACCEL> entries;
};

// A bitmap as the bytes of a BMP file, embedded at build time.
struct BitmapResource {
    UINT id;
    std::span<const unsigned char> bmpFile;
};

// Any other resource as its bytes (a "WAVE" sound, for example), found by its type: a name
// (compared without case) or a number (MAKEINTRESOURCE); and by its number, or by its name when
// it has one (compared without case; its number is then 0).
struct DataResource {
    LPCSTR type;
    UINT id;
    std::span<const unsigned char> bytes;
    const char* name = nullptr;
};

// An icon (RT_GROUP_ICON with its images) or a cursor (RT_GROUP_CURSOR) as the bytes of an ICO
// or CUR file, embedded at build time: LoadIcon, LoadImage and LoadCursor pick the image of the
// size asked for.
struct IconResource {
    UINT id;
    std::span<const unsigned char> icoFile;
};
struct CursorResource {
    UINT id;
    std::span<const unsigned char> curFile;
};

struct ResourceBundle {
    std::span<const StringResource> strings;
    std::span<const DialogResource> dialogs;
    std::span<const MenuResource> menus;
    std::span<const AcceleratorResource> accelerators;
    std::span<const BitmapResource> bitmaps;
    std::span<const DataResource> data = {};
    std::span<const IconResource> icons = {};
    std::span<const CursorResource> cursors = {};
};

// Declares the module's bundle (once per module, at namespace scope).
#define ORVIA_RESOURCE_BUNDLE(bundle)                                                              \
    namespace {                                                                                    \
    const ::orvia::base::ModuleResources orviaModuleResources{&(bundle)};                          \
    }

void AfxRegisterStringTable(std::span<const StringResource> strings);
void AfxRegisterDialogs(std::span<const DialogResource> dialogs);
// The program's resource module (null: the program's own tables only).
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetResourceHandle();

inline const LPCSTR RT_BITMAP = MAKEINTRESOURCE(2);
inline const LPCSTR RT_MENU = MAKEINTRESOURCE(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCE(6);
inline const LPCSTR RT_ACCELERATOR = MAKEINTRESOURCE(9);

using HRSRC = const void*;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// A module handle without a bundle (the program, null) means the program's registered tables.
// Resource names are numbers (MAKEINTRESOURCE).
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// A device-dependent bitmap made from the embedded BMP; DeleteObject frees it.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
// The resource record, or null. For RT_STRING the name is the string table block (id / 16 + 1),
// as Windows numbers them.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
// A bitmap resource's data is its packed DIB (header, colour table, bits), aligned, as a
// program draws it straight from the resource; a data resource's are its bytes. Both live as
// long as the process. Other records give null.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
inline LPVOID LockResource(HGLOBAL data) {
    return data;
}
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
// Dialogs from a template with a dialog procedure: FALSE from the procedure leaves a message to
// the dialog's own handling; WM_INITDIALOG carries `param`.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
inline HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc) {
    return CreateDialogParam(instance, name, parent, proc, 0);
}
inline INT_PTR DialogBox(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc) {
    return DialogBoxParam(instance, name, parent, proc, 0);
}

namespace orvia::mfc {
// The resource module's, else the program's.
const char* findString(UINT id);
const DialogTemplate* findDialog(UINT id);
// In that module's bundle; for the program's own module (or null), or a module without a
// bundle, then in the program's registered tables.
bool isProgramModule(HINSTANCE module);
const char* findString(HINSTANCE module, UINT id);
const DialogTemplate* findDialog(HINSTANCE module, UINT id);
const ResourceBundle* bundleOf(HINSTANCE module);
// Builds a menu from its resource: a menu bar, or a menu of pop-ups for a context menu.
HMENU buildMenu(const MenuResource& menu);
} // namespace orvia::mfc
