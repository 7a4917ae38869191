#include "scan/capturer/capturer_app.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/capturer/devices.h"
#include "scan/capturer/texts.h"

#include <filesystem>

namespace {

bool startsWith(const std::string& s, char letter) {
    return s.size() >= 2 && s[0] == '-' && (s[1] == letter || s[1] == char(letter - 'A' + 'a'));
}

struct PropertySearch {
    const char* name;
    HWND found;
};

// The first top-level window that carries the program's property.
HWND findInstance(const std::string& name) {
    PropertySearch search{name.c_str(), nullptr};
    EnumWindows(
        [](HWND h, LPARAM data) {
            auto* s = reinterpret_cast<PropertySearch*>(data);
            if (GetProp(h, s->name) != nullptr) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

bool ParseScanCommandLine(const std::vector<std::string>& args, CapturerStart& start) {
    bool ok = true;
    for (const std::string& arg : args) {
        if (startsWith(arg, 'S')) {
            std::string file = arg.substr(2);
            // While the source's dialog is open the source is in use: the request is dropped
            // and the program starts as usual.
            if (FindWindow(kSourceDialogClass, nullptr) == nullptr) {
                std::string device;
                if (ReadPushScanFile(file, start.pushRequest, device)) {
                    SetScanDeviceName(device);
                    start.pushScan = true;
                } else {
                    ok = false;
                }
            }
            std::error_code ec;
            std::filesystem::remove(file, ec);
        } else if (startsWith(arg, 'D')) {
            SetScanDeviceName(arg.substr(2));
        }
    }
    return ok;
}

BOOL CCapturerApp::InitInstance() {
    CapturerStart start;
    start.programName = m_pszExeName ? m_pszExeName : "capturer";
    std::vector<std::string> args = orvia::base::splitCommandLine(m_lpCmdLine ? m_lpCmdLine : "");
    if (!ParseScanCommandLine(args, start)) {
        return FALSE;
    }
    if (!start.pushScan) {
        // One interactive instance: a second start brings the first one up and ends.
        HANDLE mutex = CreateMutex(nullptr, TRUE, start.programName.c_str());
        if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
            if (HWND first = findInstance(start.programName)) {
                if (IsIconic(first)) {
                    ShowWindow(first, SW_RESTORE);
                }
                SetForegroundWindow(first);
                SetForegroundWindow(GetLastActivePopup(first));
                SendMessage(first, WM_ACTIVATE_INSTANCE, 0, 0);
            }
            CloseHandle(mutex);
            return FALSE;
        }
    }
    LoadCapturerTexts(CapturerIniPath());
    auto* frame = new CMainFrame(start);
    if (!frame->CreateFrame()) {
        frame->DestroyWindow();
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->SetTitle(CapturerString(IDR_MAINFRAME));
    if (start.pushScan) {
        frame->SendMessage(WM_PUSHSCAN_START, 0, 0);
    } else {
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
    }
    return TRUE;
}
