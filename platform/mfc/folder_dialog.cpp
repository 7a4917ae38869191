// The folder browser on QFileDialog in directory mode (Qt's own, so it works offscreen too).
// The callback talks to a hidden window that stands for the browser while it starts.
#include "platform/mfc/folder_dialog.h"

#include "platform/mfc/control.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QFileDialog>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Lets the user choose a folder and returns it as a heap block holding a plain path.
// SHBrowseForFolder first runs the caller's callback to learn the start folder, then asks the hook
// or a QFileDialog, and finally copies the answer into a new block. SHGetPathFromIDList reads that
// block, and the caller must release it with CoTaskMemFree. The hook is shared by the process
// under a mutex, while the callback's selection travels through a thread-local pointer.
struct ITEMIDLIST {
    char path[MAX_PATH];
};

namespace orvia::mfc {
namespace {

std::mutex g_folderHookLock;
FolderDialogHook& folderDialogHook() {
    static auto* h = new FolderDialogHook;
    return *h;
}

constexpr const char* kStandInClass = "OrviaFolderBrowser";
// Points at startFolder's local string only while the callback runs. Being per thread, it keeps
// browsers started on different threads apart.
thread_local std::string* t_selection = nullptr;

LRESULT CALLBACK standInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Takes the path only when wParam is nonzero, the form in which lParam is a string. The text
    // is copied, so the callback's buffer need not outlive the message.
    if (msg == BFFM_SETSELECTION && wParam && lParam && t_selection) {
        *t_selection = reinterpret_cast<const char*>(lParam);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The folder the callback chooses at BFFM_INITIALIZED.
std::string startFolder(const BROWSEINFO& info) {
    if (!info.lpfn) {
        return {};
    }
    static std::once_flag once;
    // The window class needs registering only once per process, even if several threads open
    // browsers.
    std::call_once(once, [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = standInProc;
        wc.lpszClassName = kStandInClass;
        RegisterClass(&wc);
    });
    // Created without WS_VISIBLE and with no size, so nothing appears; it only gives the callback
    // a handle to send messages to.
    HWND standIn = CreateWindowEx(0, kStandInClass, "", WS_POPUP, 0, 0, 0, 0, info.hwndOwner,
                                  nullptr, nullptr, nullptr);
    std::string selection;
    t_selection = &selection;
    info.lpfn(standIn, BFFM_INITIALIZED, 0, info.lParam);
    // Cleared before the string goes out of scope, so a later message can't write to a dead
    // object.
    t_selection = nullptr;
    if (standIn) {
        DestroyWindow(standIn);
    }
    return selection;
}

} // namespace

void setFolderDialogHook(FolderDialogHook h) {
    std::lock_guard g(g_folderHookLock);
    folderDialogHook() = std::move(h);
}

} // namespace orvia::mfc

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info) {
    if (!info) {
        return nullptr;
    }
    orvia::mfc::FolderDialogRequest request{info->lpszTitle ? info->lpszTitle : "",
                                            orvia::mfc::startFolder(*info), info->ulFlags};
    orvia::mfc::FolderDialogHook h;
    {
        // Copied under the lock and called outside it, so a hook can replace itself without
        // deadlock.
        std::lock_guard g(orvia::mfc::g_folderHookLock);
        h = orvia::mfc::folderDialogHook();
    }
    std::optional<std::string> chosen;
    if (h) {
        chosen = h(request);
    } else {
        orvia::mfc::ensureMfc();
        QWidget* owner = info->hwndOwner ? orvia::mfc::widgetOf(info->hwndOwner) : nullptr;
        QFileDialog dialog(owner, orvia::mfc::qs(request.title),
                           orvia::mfc::qs(request.startFolder));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (!request.startFolder.empty()) {
            dialog.setDirectory(orvia::mfc::qs(request.startFolder));
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first().toStdString();
        }
    }
    // A path must leave room for its terminator in path[MAX_PATH], so one of MAX_PATH bytes or
    // more is returned as null, just like a cancelled dialog.
    if (!chosen || chosen->empty() || chosen->size() >= MAX_PATH) {
        return nullptr;
    }
    // calloc pairs with the std::free in CoTaskMemFree; changing one means changing the other.
    auto* list = static_cast<ITEMIDLIST*>(std::calloc(1, sizeof(ITEMIDLIST)));
    if (!list) {
        return nullptr;
    }
    std::memcpy(list->path, chosen->c_str(), chosen->size() + 1);
    if (info->pszDisplayName) {
        std::string name = *chosen;
        std::size_t slash = name.find_last_of('/');
        // "/home/data" gives "data". For "/" nothing follows the slash, so the whole path serves
        // as the name.
        if (slash != std::string::npos && slash + 1 < name.size()) {
            name = name.substr(slash + 1);
        }
        std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return list;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) {
    if (!list || !path) {
        return FALSE;
    }
    // The caller's buffer must hold the path and its terminator; MAX_PATH bytes are enough for a
    // list made here.
    std::memcpy(path, list->path, std::strlen(list->path) + 1);
    return TRUE;
}

void CoTaskMemFree(void* memory) {
    std::free(memory);
}
