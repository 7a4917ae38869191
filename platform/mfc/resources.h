// A program's resources written as C++ tables: string tables and dialog templates, found by
// their resource ids the way LoadString and CDialog(IDD) find them.
#pragma once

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
inline constexpr const char* WC_LISTVIEW = "SysListView32";
inline constexpr const char* WC_TREEVIEW = "SysTreeView32";
inline constexpr const char* WC_TABCONTROL = "SysTabControl32";
inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";
inline constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";
inline constexpr const char* UPDOWN_CLASS = "msctls_updown32";
inline constexpr const char* WC_DIALOG = "#32770";

void AfxRegisterStringTable(std::span<const StringResource> strings);
void AfxRegisterDialogs(std::span<const DialogResource> dialogs);

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

namespace orvia::mfc {
const char* findString(UINT id);
const DialogTemplate* findDialog(UINT id);
} // namespace orvia::mfc
