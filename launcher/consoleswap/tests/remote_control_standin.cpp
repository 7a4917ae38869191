// Plays the remote control for consoleswap's tests. Like the real one it owns the mutex
// "devconsoleKesh" while it runs (a second copy ends at once) and shows a dialog window
// captioned "Orvia Remote Control". Every start and end is appended to the file named by
// ORVIA_STANDIN_LOG as "<event> <pid>". The first copy of a run acts out ORVIA_STANDIN_MODE:
//   swap:<ms>   starts ORVIA_STANDIN_SWAP (consoleswap) as the real one does after a device
//               change, and ends <ms> later (or when asked to close);
//   end:<ms>    ends <ms> after its start (or when asked to close);
//   stay        stays until asked to close;
//   hung        ignores WM_CLOSE.
// Later copies stay until asked to close. None lives longer than 60 s.
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/mfc.h"

#include <QApplication>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT_PTR kEndTimer = 1, kCapTimer = 2;

void logEvent(const std::string& event) {
    const char* path = std::getenv("ORVIA_STANDIN_LOG");
    if (!path) {
        return;
    }
    const std::string line = event + " " + std::to_string(getpid()) + "\n";
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd >= 0) {
        [[maybe_unused]] auto n = ::write(fd, line.data(), line.size());
        ::close(fd);
    }
}

bool firstStart() {
    const char* path = std::getenv("ORVIA_STANDIN_LOG");
    std::ifstream in(path ? path : "");
    std::string line;
    int starts = 0;
    while (std::getline(in, line)) {
        starts += line.rfind("start ", 0) == 0;
    }
    return starts == 1;
}

const DialogTemplate kSheet{WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                            0,
                            0,
                            0,
                            200,
                            100,
                            "Orvia Remote Control",
                            nullptr,
                            0,
                            {}};

class CSheet : public CDialog {
public:
    bool m_hung{false};
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CLOSE) {
            if (m_hung) {
                logEvent("close-ignored");
                return 0;
            }
            logEvent("closed");
            end();
            return 0;
        }
        if (msg == WM_TIMER && (wParam == kEndTimer || wParam == kCapTimer)) {
            end();
            return 0;
        }
        return CDialog::WindowProc(msg, wParam, lParam);
    }

private:
    void end() {
        DestroyWindow();
        PostQuitMessage(0);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    HANDLE mutex = CreateMutex(nullptr, TRUE, "devconsoleKesh");
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        logEvent("second");
        return 0;
    }
    logEvent("start");
    const std::string mode =
        firstStart() && std::getenv("ORVIA_STANDIN_MODE") ? std::getenv("ORVIA_STANDIN_MODE") : "";
    CSheet sheet;
    sheet.CreateIndirect(&kSheet);
    sheet.SetTimer(kCapTimer, 60000);
    if (mode == "hung") {
        sheet.m_hung = true;
    } else if (mode.rfind("end:", 0) == 0) {
        sheet.SetTimer(kEndTimer, UINT(std::atoi(mode.c_str() + 4)));
    } else if (mode.rfind("swap:", 0) == 0) {
        std::string swap =
            std::getenv("ORVIA_STANDIN_SWAP") ? std::getenv("ORVIA_STANDIN_SWAP") : "";
        std::string line = orvia::base::joinCommandLine({swap});
        STARTUPINFO startup{};
        PROCESS_INFORMATION started{};
        if (!CreateProcess(swap.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &started)) {
            logEvent("swap-failed");
        }
        sheet.SetTimer(kEndTimer, UINT(std::atoi(mode.c_str() + 5)));
    }
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    logEvent("end");
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
