#include "scan/capturer/capturer_app.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/capturer/devices.h"
#include "scan/capturer/texts.h"

#include <algorithm>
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

// How long a second start waits for an instance that holds the mutex but shows no window:
// one that is still starting, or one whose window is closed and whose process is still
// ending (which can take seconds on a loaded machine). Long enough for either; bounded so
// that an instance that hangs never leaves a hidden second process waiting with it.
constexpr DWORD kFirstInstanceWaitMs = 10000;
// Between two looks for the first instance's window; the wait itself is on the mutex.
constexpr DWORD kWindowLookMs = 100;

// Shown: its window appeared; Ended: it let go of the mutex; NotSeen: neither within the wait
// (or the mutex could not be waited on).
enum class FirstInstance { Shown, Ended, NotSeen };

// Looks for the first instance's window between waits on the mutex, which the first instance
// lets go of when it ends (abandoned, as it never releases it); `window` is set for Shown.
FirstInstance awaitFirstInstance(HANDLE mutex, const std::string& name, HWND& window) {
    orvia::base::Deadline deadline(kFirstInstanceWaitMs);
    for (;;) {
        if ((window = findInstance(name)) != nullptr) {
            return FirstInstance::Shown;
        }
        if (deadline.expired()) {
            return FirstInstance::NotSeen;
        }
        DWORD result = WaitForSingleObject(mutex, std::min(kWindowLookMs, deadline.remaining()));
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
            return FirstInstance::Ended;
        }
        if (result != WAIT_TIMEOUT) {
            return FirstInstance::NotSeen;
        }
    }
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
        // One interactive instance: a second start brings the first one up and ends. A first
        // instance without a window is starting or ending: this start waits to see which,
        // and goes on as the only instance (holding the mutex) when the first one has ended.
        HANDLE mutex = CreateMutex(nullptr, TRUE, start.programName.c_str());
        if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
            HWND first = nullptr;
            const FirstInstance found = awaitFirstInstance(mutex, start.programName, first);
            if (found == FirstInstance::Shown) {
                if (IsIconic(first)) {
                    ShowWindow(first, SW_RESTORE);
                }
                SetForegroundWindow(first);
                SetForegroundWindow(GetLastActivePopup(first));
                SendMessage(first, WM_ACTIVATE_INSTANCE, 0, 0);
            }
            if (found != FirstInstance::Ended) {
                CloseHandle(mutex);
                return FALSE;
            }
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
