// CFileDialog: the Open and Save As dialogs, on Qt's file dialog. The filter is MFC's string of
// "description|patterns|" pairs; a name typed without extension gets the default one. Tests
// (and automation) answer the dialog through a hook instead of a person.
#pragma once

#include "platform/mfc/cstring.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CWnd;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
    DWORD Flags{};
    DWORD nFilterIndex{1}; // 1-based: the filter shown first, then the one chosen
    std::string lpstrDefExt;
    std::string lpstrFile; // the initial name, then the chosen path
    std::string lpstrTitle;
};

class CFileDialog {
public:
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr,
                         LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCSTR filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK with a name chosen, IDCANCEL otherwise.
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;  // without the folder
    CString GetFileExt() const;   // without the dot
    CString GetFileTitle() const; // the name without folder and extension

    OPENFILENAME m_ofn;

    // The (description, patterns) pairs of an MFC filter string.
    static std::vector<std::pair<std::string, std::string>> parseFilter(const char* filter);

private:
    bool m_open;
    std::vector<std::pair<std::string, std::string>> m_filters;
    CWnd* m_parent;
};

namespace orvia::mfc {
struct FileDialogRequest {
    bool open;
    DWORD flags;
    std::string defaultExt;
    std::string initialName;
    std::vector<std::pair<std::string, std::string>> filters;
};
// While set, every file dialog asks the hook for the chosen path (nullopt: cancelled) and
// shows nothing.
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;
void setFileDialogHook(FileDialogHook hook);
} // namespace orvia::mfc
