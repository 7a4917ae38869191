// The HTML Help and WinHelp stand-in: the thread's window types and help windows; a help book's
// topics go to the desktop's browser, or as a short text into a help window of ours (popups);
// any other help file goes whole to the desktop's viewer.
#include "platform/mfc/html_help.h"

#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/mfc/help_book.h"
#include "platform/mfc/mouse.h"
#include "platform/mfc/resources.h"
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
constexpr int kHelpTextId = 100; // the help window's text: the topic's short text in a popup
constexpr int kHelpTextMargin = 6;
// WinHelp's popups are help windows of a type of their own.
constexpr char kWinHelpPopupType[] = "\x01WinHelpPopup";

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
    if (msg == WM_SIZE) {
        if (HWND text = GetDlgItem(hwnd, kHelpTextId)) {
            RECT r{};
            GetClientRect(hwnd, &r);
            MoveWindow(text, kHelpTextMargin, kHelpTextMargin,
                       std::max(0, int(r.right) - 2 * kHelpTextMargin),
                       std::max(0, int(r.bottom) - 2 * kHelpTextMargin), TRUE);
        }
    }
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

// The type's help window, made when it has none.
HWND helpWindowOf(KeptHelpType& kept) {
    if (!registerHelpClass()) {
        return nullptr;
    }
    if (!kept.type.hwndHelp || !IsWindow(kept.type.hwndHelp)) {
        kept.type.hwndHelp =
            CreateWindowEx(kept.type.dwExStyles, kHelpWindowClass, kept.caption.c_str(),
                           kept.type.dwStyles, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    return kept.type.hwndHelp;
}

KeptHelpType& keptType(const std::string& typeName) {
    KeptHelpType& kept = threadHelp().types[typeName];
    if (kept.name != typeName) {
        HH_WINTYPE plain{};
        plain.pszType = typeName.c_str();
        keepHelpType(kept, plain);
    }
    return kept;
}

// A popup: the topic's short text shown in the type's own window, at the type's place.
HWND showPopup(KeptHelpType& kept, HWND caller, const std::string& text, DWORD context) {
    HWND w = helpWindowOf(kept);
    if (!w) {
        return nullptr;
    }
    kept.type.hwndCaller = caller;
    HWND label = GetDlgItem(w, kHelpTextId);
    if (!label) {
        label =
            CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, w,
                           reinterpret_cast<HMENU>(std::intptr_t(kHelpTextId)), nullptr, nullptr);
    }
    SetWindowText(label, text.c_str());
    placeHelpWindow(kept);
    RECT r{};
    GetClientRect(w, &r);
    SendMessage(w, WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
    SetProp(w, kHelpContextProperty, reinterpret_cast<HANDLE>(DWORD_PTR(context)));
    ShowWindow(w, (kept.type.fsValidMembers & HHWIN_PARAM_SHOWSTATE) ? kept.type.nShowState
                                                                     : SW_SHOWNORMAL);
    return w;
}

// A type the caller set up with a place of its own is a popup: HTML Help then shows the topic
// in that small window, not in the viewer.
bool isPopupType(const std::string& typeName) {
    const auto& types = threadHelp().types;
    const auto found = types.find(typeName);
    return !typeName.empty() && found != types.end() &&
           (found->second.type.fsValidMembers & HHWIN_PARAM_RECT);
}

HWND showHelp(HWND caller, const std::string& file, const std::string& typeName, DWORD context) {
    const std::string native = orvia::base::toNativePath(file);
    if (file.empty() || !isHelpDocument(native)) {
        return nullptr;
    }
    const auto book = orvia::mfc::readHelpBook(native);
    if (book && isPopupType(typeName)) {
        std::string text = orvia::mfc::helpTopicText(*book, context);
        return showPopup(keptType(typeName), caller, text.empty() ? book->title : text, context);
    }
    const std::string target = book ? orvia::mfc::helpTopicUrl(*book, context) : native;
    const auto opened = reinterpret_cast<std::intptr_t>(
        ShellExecute(caller, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) {
        return nullptr;
    }
    KeptHelpType& kept = keptType(typeName);
    if (!helpWindowOf(kept)) {
        return nullptr;
    }
    kept.type.hwndCaller = caller;
    placeHelpWindow(kept);
    SetProp(kept.type.hwndHelp, kHelpContextProperty, reinterpret_cast<HANDLE>(DWORD_PTR(context)));
    return kept.type.hwndHelp;
}

// The context of a control in a WinHelp control-help array: pairs of control id and context,
// ended by a zero pair.
DWORD contextInArray(const DWORD* pairs, int controlId) {
    for (int i = 0; pairs && i < 4096 && (pairs[2 * i] || pairs[2 * i + 1]); ++i) {
        if (int(pairs[2 * i]) == controlId) {
            return pairs[2 * i + 1];
        }
    }
    return 0;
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

BOOL WinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
    const std::string native = orvia::base::toNativePath(file ? file : "");
    if (native.empty() || !isHelpDocument(native)) {
        return FALSE;
    }
    const auto book = orvia::mfc::readHelpBook(native);
    if (!book) {
        // Not a book: the desktop's viewer shows the whole file.
        return reinterpret_cast<std::intptr_t>(ShellExecute(window, "open", native.c_str(), nullptr,
                                                            nullptr, SW_SHOWNORMAL)) > 32;
    }
    DWORD context = 0;
    RECT place{};
    switch (command) {
    case HELP_CONTEXT:
        context = DWORD(data);
        [[fallthrough]];
    case HELP_CONTENTS:
    case HELP_FINDER:
        return reinterpret_cast<std::intptr_t>(
                   ShellExecute(window, "open", orvia::mfc::helpTopicUrl(*book, context).c_str(),
                                nullptr, nullptr, SW_SHOWNORMAL)) > 32;
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU: {
        context = contextInArray(reinterpret_cast<const DWORD*>(data), GetDlgCtrlID(window));
        if (!context) {
            return FALSE;
        }
        GetWindowRect(window, &place);
        break;
    }
    case HELP_CONTEXTPOPUP: {
        context = DWORD(data);
        POINT at{};
        GetCursorPos(&at);
        place = RECT{at.x, at.y, at.x, at.y};
        break;
    }
    default:
        return FALSE;
    }
    // The popup lies below the control (or the pointer), as wide as a short paragraph.
    KeptHelpType& kept = keptType(kWinHelpPopupType);
    kept.caption = book->title;
    kept.type.pszCaption = kept.caption.c_str();
    kept.type.dwStyles = WS_POPUP | WS_BORDER;
    kept.type.fsValidMembers |= HHWIN_PARAM_RECT;
    kept.type.rcWindowPos =
        RECT{place.left, place.bottom + 4, place.left + 320, place.bottom + 124};
    const std::string text = orvia::mfc::helpTopicText(*book, context);
    return showPopup(kept, window, text.empty() ? book->title : text, context) ? TRUE : FALSE;
}
