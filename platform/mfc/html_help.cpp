// The HTML Help stand-in: the thread's window types and help windows, the desktop's viewer.
#include "platform/mfc/html_help.h"

#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT kDisplayTopic = 0x0000;
constexpr char kHelpWindowClass[] = "OrviaHtmlHelpWindow";
constexpr char kHelpContextProperty[] = "HtmlHelpContext";

// A window type with its own copies of the texts it names.
struct KeptHelpType {
    HH_WINTYPE type{};
    std::string name, caption;
};

// The calling thread's HTML Help: its window types by name.
struct HelpInstance {
    std::map<std::string, KeptHelpType> types;
};

HelpInstance& threadHelp() {
    thread_local HelpInstance help;
    return help;
}

LRESULT helpWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        RemoveProp(hwnd, kHelpContextProperty);
        for (auto& [name, kept] : threadHelp().types) {
            if (kept.type.hwndHelp == hwnd) {
                kept.type.hwndHelp = nullptr;
            }
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool registerHelpClass() {
    WNDCLASS existing{};
    if (GetClassInfo(nullptr, kHelpWindowClass, &existing)) {
        return true;
    }
    WNDCLASS c{};
    c.lpfnWndProc = helpWindowProc;
    c.lpszClassName = kHelpWindowClass;
    return RegisterClass(&c) != 0;
}

// "file>type" split into the file and the type's name (empty without one).
void splitHelpName(const std::string& text, std::string* file, std::string* type) {
    const std::size_t cut = text.rfind('>');
    if (cut == std::string::npos) {
        *file = text;
        type->clear();
        return;
    }
    *file = text.substr(0, cut);
    *type = text.substr(cut + 1);
}

void keepHelpType(KeptHelpType& kept, const HH_WINTYPE& from) {
    kept.type = from;
    kept.name = from.pszType ? from.pszType : "";
    kept.caption = from.pszCaption ? from.pszCaption : "";
    kept.type.cbStruct = int(sizeof(HH_WINTYPE));
    kept.type.fUniCodeStrings = FALSE;
    kept.type.pszType = kept.name.c_str();
    kept.type.pszCaption = kept.caption.c_str();
    // Tables and other windows named by the caller are not ours to keep.
    kept.type.paInfoTypes = nullptr;
    kept.type.pszToc = kept.type.pszIndex = kept.type.pszFile = kept.type.pszHome = nullptr;
    kept.type.pszJump1 = kept.type.pszJump2 = nullptr;
    kept.type.pszUrlJump1 = kept.type.pszUrlJump2 = nullptr;
    kept.type.pszCustomTabs = nullptr;
}

void placeHelpWindow(const KeptHelpType& kept) {
    HWND w = kept.type.hwndHelp;
    if (!w) {
        return;
    }
    SetWindowText(w, kept.caption.c_str());
    if (kept.type.fsValidMembers & HHWIN_PARAM_RECT) {
        const RECT& r = kept.type.rcWindowPos;
        MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
}

// A file the viewer may open: a file that exists and is no program (a help name never starts
// one).
bool isHelpDocument(const std::string& native) {
    std::error_code ec;
    return std::filesystem::is_regular_file(native, ec) && ::access(native.c_str(), X_OK) != 0;
}

HWND showHelp(HWND caller, const std::string& file, const std::string& typeName, DWORD context) {
    const std::string native = orvia::base::toNativePath(file);
    if (file.empty() || !isHelpDocument(native)) {
        return nullptr;
    }
    const auto opened = reinterpret_cast<std::intptr_t>(
        ShellExecute(caller, "open", native.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32 || !registerHelpClass()) {
        return nullptr;
    }
    KeptHelpType& kept = threadHelp().types[typeName];
    if (kept.name != typeName) {
        HH_WINTYPE plain{};
        plain.pszType = typeName.c_str();
        keepHelpType(kept, plain);
    }
    if (!kept.type.hwndHelp || !IsWindow(kept.type.hwndHelp)) {
        kept.type.hwndHelp =
            CreateWindowEx(kept.type.dwExStyles, kHelpWindowClass, kept.caption.c_str(),
                           kept.type.dwStyles, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    kept.type.hwndCaller = caller;
    placeHelpWindow(kept);
    SetProp(kept.type.hwndHelp, kHelpContextProperty, reinterpret_cast<HANDLE>(DWORD_PTR(context)));
    return kept.type.hwndHelp;
}

} // namespace

HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
    std::string path, typeName;
    splitHelpName(file ? file : "", &path, &typeName);
    auto& types = threadHelp().types;
    switch (command) {
    case HH_GET_WIN_TYPE: {
        auto* out = reinterpret_cast<HH_WINTYPE**>(data);
        const auto found = types.find(typeName);
        if (found == types.end() || typeName.empty()) {
            if (out) {
                *out = nullptr;
            }
            return reinterpret_cast<HWND>(std::intptr_t(-1));
        }
        if (out) {
            *out = &found->second.type;
        }
        return found->second.type.hwndHelp;
    }
    case HH_SET_WIN_TYPE: {
        const auto* type = reinterpret_cast<const HH_WINTYPE*>(data);
        if (!type || !type->pszType || !*type->pszType) {
            return nullptr;
        }
        KeptHelpType& kept = types[type->pszType];
        const HWND window = kept.type.hwndHelp;
        keepHelpType(kept, *type);
        kept.type.hwndHelp = window; // the window stays the type's own
        placeHelpWindow(kept);
        return nullptr;
    }
    case HH_HELP_CONTEXT:
    case kDisplayTopic:
        return showHelp(caller, path, typeName, command == HH_HELP_CONTEXT ? DWORD(data) : 0);
    default:
        return nullptr;
    }
}
