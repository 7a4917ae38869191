// SHBrowseForFolder: the shell's folder browser, on Qt's directory dialog. The browser's
// callback gets BFFM_INITIALIZED and may answer with BFFM_SETSELECTION to choose the folder it
// starts on. The chosen folder comes back as an item list that SHGetPathFromIDList reads and
// CoTaskMemFree frees. Tests (and automation) answer it through a hook instead of a person.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <functional>
#include <optional>
#include <string>

struct ITEMIDLIST; // a folder, as this layer's browser hands it out
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_EDITBOX = 0x0010;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SETSELECTION = WM_USER + 102; // wParam TRUE: lParam is a path

struct BROWSEINFO {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot; // not used: the browser starts at the file system's root
    LPSTR pszDisplayName;   // MAX_PATH bytes or null: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

// The chosen folder, or null when the user cancelled.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info);
// Copies the folder's path (at most MAX_PATH bytes with the terminator) into `path`.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path);
// Frees what the shell allocated (here: the browser's item lists).
void CoTaskMemFree(void* memory);

namespace orvia::mfc {
struct FolderDialogRequest {
    std::string title;
    std::string startFolder; // what the callback selected, or empty
    UINT flags;
};
// While set, every folder browser asks the hook for the chosen folder (nullopt: cancelled) and
// shows nothing.
using FolderDialogHook = std::function<std::optional<std::string>(const FolderDialogRequest&)>;
void setFolderDialogHook(FolderDialogHook hook);
} // namespace orvia::mfc
