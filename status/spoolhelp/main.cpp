// spoolhelp: the spool helper service. Through its pipe "\\.\pipe\ArventaStartLMService" a
// status module that cannot open a printer itself has the service read the printer's "Printer
// Status", which makes the printer's language monitor read the device again. One exchange per
// connection: the printer name in (at most 255 characters), the same name back, NUL-padded to
// 256 bytes, whatever came of it.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/named_pipe.h"
#include "platform/kernel/sync_objects.h"
#include "platform/service/own_service.h"
#include "platform/service/service.h"
#include "platform/spool/winspool.h"

#include "platform/base/usage.h"
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr const char* kServiceName = "Arventa Local Printer Service";
constexpr const char* kPipeName = "\\\\.\\pipe\\ArventaStartLMService";
constexpr DWORD kMessageSize = 256;
// A client that connects and sends nothing is let go after this long: the single pipe instance
// is never held by one silent client.
constexpr DWORD kRequestWaitMs = 3000;

// The service's state, each written by one thread and read whole by the others.
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
std::atomic<DWORD> g_state{SERVICE_STOPPED};
HANDLE g_serviceStop = nullptr;
HANDLE g_pipeStop = nullptr;
std::thread g_worker;
std::thread g_pipeServer;
bool g_debug = false;

void stopAll() {
    if (g_serviceStop) {
        SetEvent(g_serviceStop);
    }
    if (g_pipeStop) {
        SetEvent(g_pipeStop);
    }
}

bool report(DWORD state, DWORD error, DWORD checkPoint, DWORD waitHint, DWORD specific = 0) {
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    s.dwControlsAccepted =
        state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
    s.dwWin32ExitCode = specific ? DWORD(ERROR_SERVICE_SPECIFIC_ERROR) : error;
    s.dwServiceSpecificExitCode = specific;
    s.dwCheckPoint = checkPoint;
    s.dwWaitHint = waitHint;
    g_state = state;
    if (g_debug) {
        return true;
    }
    if (!SetServiceStatus(g_statusHandle, &s)) {
        stopAll(); // without its reports the service ends
        return false;
    }
    return true;
}

// Waits for the pipe's I/O or the stop; true when the I/O completed.
bool waitIo(HANDLE io) {
    HANDLE handles[2] = {io, g_pipeStop};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

// Waits for the client's message, at most kRequestWaitMs and never past the stop.
bool waitRequest(HANDLE pipe) {
    for (DWORD waited = 0; waited < kRequestWaitMs; waited += 20) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        if (available > 0) {
            return true;
        }
        if (WaitForSingleObject(g_pipeStop, 20) == WAIT_OBJECT_0) {
            return false;
        }
    }
    return false;
}

void refresh(const char* printerName) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinter(printerName, &printer, &defaults)) {
        return; // answered like any other name
    }
    BYTE value[4];
    DWORD type = 0, needed = 0;
    GetPrinterData(printer, const_cast<LPSTR>("Printer Status"), &type, value, sizeof value,
                   &needed);
    ClosePrinter(printer);
}

void pipeServer() {
    HANDLE pipe = CreateNamedPipe(kPipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 0,
                                  2000, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        return; // the service runs on without its pipe
    }
    HANDLE io = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
        char request[kMessageSize + 1]{};
        char answer[kMessageSize]{};
        OVERLAPPED overlapped{};
        overlapped.hEvent = io;
        ResetEvent(io);
        if (!ConnectNamedPipe(pipe, &overlapped)) {
            DWORD e = GetLastError();
            if (e == ERROR_IO_PENDING && !waitIo(io)) {
                break;
            }
        }
        if (WaitForSingleObject(g_pipeStop, 0) == WAIT_OBJECT_0) {
            break;
        }
        DWORD got = 0;
        if (waitRequest(pipe)) {
            ReadFile(pipe, request, kMessageSize, &got, nullptr);
        }
        request[kMessageSize - 1] = '\0'; // a name of 256 characters is cut to 255
        if (request[0]) {
            refresh(request);
        }
        std::memcpy(answer, request, kMessageSize);
        DWORD written = 0;
        WriteFile(pipe, answer, kMessageSize, &written, nullptr);
        DisconnectNamedPipe(pipe);
        if (WaitForSingleObject(g_pipeStop, 0) == WAIT_OBJECT_0) {
            break;
        }
    }
    CloseHandle(pipe);
    CloseHandle(io);
}

void worker() {
    g_pipeServer = std::thread(pipeServer);
    if (g_debug) {
        for (;;) {
            Sleep(100); // the process runs until it is ended
        }
    }
    while (WaitForSingleObject(g_serviceStop, 1000) != WAIT_OBJECT_0) {
    }
}

void cleanUp(DWORD error) {
    if (g_serviceStop) {
        CloseHandle(g_serviceStop);
        g_serviceStop = nullptr;
    }
    report(SERVICE_STOPPED, error, 0, 0);
}

void controlHandler(DWORD control) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        if (!report(SERVICE_STOP_PENDING, 0, 1, 5000)) {
            cleanUp(GetLastError());
            return;
        }
        stopAll();
        return;
    case SERVICE_CONTROL_SHUTDOWN:
        return;
    default:
        report(g_state, 0, 0, 0);
    }
}

void serviceMain(DWORD, LPSTR*) {
    g_statusHandle = RegisterServiceCtrlHandler(kServiceName, controlHandler);
    if (!g_statusHandle) {
        return;
    }
    DWORD error = 0;
    if (report(SERVICE_START_PENDING, 0, 1, 5000)) {
        g_serviceStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        g_pipeStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        if (report(SERVICE_START_PENDING, 0, 2, 1000) &&
            report(SERVICE_START_PENDING, 0, 3, 5000)) {
            g_worker = std::thread(worker);
            if (report(SERVICE_RUNNING, 0, 0, 0)) {
                WaitForSingleObject(g_serviceStop, INFINITE);
            }
        }
    } else {
        error = GetLastError();
    }
    if (g_worker.joinable()) {
        g_worker.join();
    }
    if (g_pipeServer.joinable()) {
        g_pipeServer.join();
    }
    cleanUp(error);
}

int install() {
    auto result = orvia::service::installOwnService(kServiceName);
    return result.created && result.started ? 0 : -1;
}

int remove() {
    return orvia::service::removeService(kServiceName) ? 0 : -1;
}

} // namespace

namespace {
constexpr const char* kUsage =
    "usage: spoolhelp [-install | -remove | -debug]\n"
    "The status service: answers the status programs' requests about printers. Without an\n"
    "option it runs as the service.\n"
    "  -install   installs the service    -remove   removes it\n"
    "  -debug     runs the service's work in this process\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // The service runs apart from the desktop's programs (its own session on Windows), so its
    // instance mutex does not stop "-install" or "-remove" started beside it.
    std::string mutexName = std::string(kServiceName) + (argc <= 1 ? " (service session)" : "");
    HANDLE mutex = CreateMutex(nullptr, FALSE, mutexName.c_str());
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    int result = 0;
    bool acted = false;
    if (argc <= 1) {
        SERVICE_TABLE_ENTRY table[] = {{const_cast<LPSTR>(kServiceName), serviceMain},
                                       {nullptr, nullptr}};
        StartServiceCtrlDispatcher(table);
    } else {
        for (int i = 1; i < argc; ++i) {
            if (argv[i][0] != '-' && argv[i][0] != '/') {
                continue;
            }
            std::string word = argv[i] + 1;
            if (word == "install" || word == "remove") {
                result = word == "install" ? install() : remove();
                acted = true;
                break;
            }
            if (word == "debug") {
                g_debug = true;
            }
        }
        if (g_debug && !acted) {
            g_pipeStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            worker(); // until the process is ended
        }
    }
    if (mutex) {
        CloseHandle(mutex);
    }
    return result;
}
