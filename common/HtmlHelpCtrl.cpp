// CHtmlHelpCtrl: picks the help file (".chm" first, else the ".hlp" of the same name) and
// hands it to the help system: the platform's HTML Help and WinHelp, which open the suite's
// help books on the topic asked for (platform/mfc/html_help.h).
#include "common/HtmlHelpCtrl.h"

#include "platform/base/files.h"
#include "platform/mfc/html_help.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HWND platformHtmlHelp(HWND owner, const char* file, UINT command, DWORD_PTR data) {
    // Initialising and ending have nothing to do here.
    if (command == HH_INITIALIZE || command == HH_UNINITIALIZE) {
        return nullptr;
    }
    // A topic the desktop's browser shows leaves no window here to wait for (the hidden window
    // standing for the viewer); a popup's window is shown.
    HWND window = HtmlHelpA(owner, file, command, data);
    return window && IsWindowVisible(window) ? window : nullptr;
}

BOOL platformWinHelp(HWND owner, const char* file, UINT command, DWORD_PTR data) {
    return WinHelp(owner, file, command, data);
}

const orvia::common::HelpSystem kDesktopHelp{platformHtmlHelp, platformWinHelp};
const orvia::common::HelpSystem* g_helpSystem = &kDesktopHelp;

bool fileExists(const std::string& path) {
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder and name of a path and its extension (from the last dot of the last part).
void splitExtension(const std::string& path, std::string* stem, std::string* extension) {
    size_t lastPart = path.find_last_of("\\/:");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (lastPart != std::string::npos && dot < lastPart)) {
        *stem = path;
        extension->clear();
        return;
    }
    *stem = path.substr(0, dot);
    *extension = path.substr(dot);
}

} // namespace

namespace orvia::common {
void SetHelpSystem(const HelpSystem* system) {
    g_helpSystem = system ? system : &kDesktopHelp;
}
} // namespace orvia::common

CHtmlHelpCtrl::CHtmlHelpCtrl() {
    g_helpSystem->htmlHelp(nullptr, nullptr, HH_INITIALIZE,
                           reinterpret_cast<DWORD_PTR>(&m_dwCookie));
}

CHtmlHelpCtrl::~CHtmlHelpCtrl() {
    g_helpSystem->htmlHelp(nullptr, nullptr, HH_UNINITIALIZE, m_dwCookie);
}

int CHtmlHelpCtrl::SetHelpFile(const char* path) {
    if (path == nullptr) {
        return 0;
    }
    std::snprintf(m_szHelpFile, sizeof m_szHelpFile, "%s", path);
    return 1;
}

int CHtmlHelpCtrl::ShowHelpFile(HWND owner, UINT command, DWORD_PTR data, const char* path) {
    std::string file = path ? path : m_szHelpFile;
    if (file.empty() || file.size() >= MAX_PATH) {
        return 0;
    }
    std::string stem, extension;
    splitExtension(file, &stem, &extension);
    if (extension == ".chm") {
        if (fileExists(file)) {
            m_hHelpWnd = g_helpSystem->htmlHelp(owner, file.c_str(), command, data);
            m_hOwnerWnd = owner;
            m_bHtmlHelpOpened = true;
            std::snprintf(m_szHelpFile, sizeof m_szHelpFile, "%s", file.c_str());
            return 1;
        }
        file = stem + ".hlp";
        if (file.size() >= MAX_PATH) {
            return 0;
        }
        if (command == HH_DISPLAY_TOPIC) {
            command = HELP_FINDER;
        } else {
            command = HELP_CONTEXT; // the data is the context number
        }
    }
    if (!fileExists(file)) {
        return 0;
    }
    g_helpSystem->winHelp(owner, file.c_str(), command, data);
    return 1;
}

HWND CHtmlHelpCtrl::GetHelpWindow() {
    if (!m_bHtmlHelpOpened) {
        return nullptr;
    }
    HWND asked = g_helpSystem->htmlHelp(m_hOwnerWnd, m_szHelpFile, HH_GET_WIN_HANDLE,
                                        reinterpret_cast<DWORD_PTR>("main"));
    return asked ? asked : m_hHelpWnd;
}
