// Services on the sysroot (see service.h): the records in the registry, the state in a status
// file, controls over a datagram socket, and the process started detached from its starter.
#include "platform/service/service.h"

#include "platform/base/errors.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/kernel/unix_socket.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";
// Tells a process which service it was started as: spawnDetached sets it,
// StartServiceCtrlDispatcher checks it.
constexpr const char* kServiceEnv = "ORVIA_SERVICE_NAME";
constexpr DWORD kProcessAborted = 1067; // ERROR_PROCESS_ABORTED

// What an SC_HANDLE points to, for the manager (no name) and for a service alike. It holds no
// state of the service: each call looks that up again by name. CloseServiceHandle frees it.
struct ScHandle {
    bool manager{false};
    std::string name;
};

// The name becomes part of a registry key and of file names, so separators of either kind, control
// characters and the dot names are refused.
bool validName(const char* name) {
    if (!name || !*name || std::strlen(name) > 256) {
        return false;
    }
    for (const char* p = name; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == '\\' || *p == '/') {
            return false;
        }
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Tells the two kinds of handle apart, so a manager handle passed where a service is wanted fails
// with ERROR_INVALID_HANDLE. The error is already set when this returns null.
ScHandle* handleOf(SC_HANDLE h, bool manager) {
    auto* s = reinterpret_cast<ScHandle*>(h);
    if (!s || s->manager != manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return s;
}

// Made anew on each use, with its mode set back to owner only. Errors are not reported here; they
// show when a file in it cannot be opened.
fs::path folder() {
    fs::path f = orvia::base::runDirectory() / "services";
    std::error_code ec;
    fs::create_directories(f, ec);
    fs::permissions(f, fs::perms::owner_all, fs::perm_options::replace, ec);
    return f;
}

// Service names compare without case: files are named by the lower-case form.
std::string fileKey(const std::string& name) {
    std::string k = name;
    for (char& c : k) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return k;
}

fs::path statusPath(const std::string& name) {
    return folder() / (fileKey(name) + ".status");
}

fs::path controlPath(const std::string& name) {
    return folder() / (fileKey(name) + ".ctl");
}

// The defaults describe a service that has never run: stopped, no error, no process.
struct StoredStatus {
    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
    pid_t pid{0};
};

StoredStatus readStatus(const std::string& name) {
    StoredStatus s;
    std::ifstream in(statusPath(name));
    SERVICE_STATUS& st = s.status;
    // A missing or incomplete file counts as never started. A fresh value is returned because the
    // failed read may have filled some fields already.
    if (!(in >> st.dwCurrentState >> st.dwControlsAccepted >> st.dwWin32ExitCode >>
          st.dwServiceSpecificExitCode >> st.dwCheckPoint >> st.dwWaitHint >> s.pid)) {
        return StoredStatus{};
    }
    // The file alone can't be believed: a killed service leaves "running" behind. Such a state is
    // turned into stopped with exit code 1067, in the answer only; the file stays as it is.
    if (st.dwCurrentState != SERVICE_STOPPED && !orvia::base::processRunning(s.pid)) {
        // Its process ended without saying so.
        st = {SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, kProcessAborted, 0, 0, 0};
    }
    return s;
}

// Writes one line of seven numbers in the order readStatus reads them; a running service that
// accepts stop, with process 1234, is "4 1 0 0 0 0 1234". The service type is not stored.
bool writeStatus(const std::string& name, const SERVICE_STATUS& st, pid_t pid) {
    std::ostringstream out;
    out << st.dwCurrentState << ' ' << st.dwControlsAccepted << ' ' << st.dwWin32ExitCode << ' '
        << st.dwServiceSpecificExitCode << ' ' << st.dwCheckPoint << ' ' << st.dwWaitHint << ' '
        << pid << '\n';
    fs::path path = statusPath(name);
    fs::path temp = path;
    // The process id keeps the starter and the service, which both write this status, from sharing
    // a temporary file.
    temp += "." + std::to_string(getpid()) + ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    std::string text = out.str();
    // A short write counts as a failure, so a cut line never replaces a good one.
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    // The rename swaps the file in one step, so a reader sees the old line or the new one, not a
    // part.
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
    }
    return ok;
}

std::optional<std::string> registryText(const std::string& name, const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, (kServicesKey + name).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    char buffer[1024]{};
    // One byte is held back from the zeroed buffer, so the text ends in a zero even when the value
    // was stored without one, as CreateService does.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    return std::string(buffer);
}

// Starts the image detached (its own session, not our child), with the service's name in its
// environment; the service process's id. The service execs only once started(pid) has returned,
// so that what started() records (its start-pending state) never overwrites what the service
// itself reports. Between the forks and the exec only system calls are made: the caller may have
// other threads, which can hold the environment's or the allocator's locks at the fork.
pid_t spawnDetached(const std::string& image, const std::string& name,
                    const std::function<void(pid_t)>& started) {
    const std::string env = std::string(kServiceEnv) + "=" + name;
    const std::string prefix = std::string(kServiceEnv) + "=";
    std::vector<char*> envp;
    // A service may itself start another one. Its own name is left out of the copy, or the new
    // process would have two entries and could read the wrong one.
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) {
            envp.push_back(*e);
        }
    }
    envp.push_back(const_cast<char*>(env.c_str()));
    envp.push_back(nullptr);
    const char* argv[] = {image.c_str(), nullptr};
    // Two pipes: report brings the service's process id back, go holds the service until the
    // starter has recorded it. Both close on exec, so the service does not inherit them.
    int report[2];
    int go[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return -1;
    }
    if (pipe2(go, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    pid_t first = fork();
    if (first < 0) {
        for (int fd : {report[0], report[1], go[0], go[1]}) {
            close(fd);
        }
        return -1;
    }
    if (first == 0) {
        // The first child only opens a new session, forks the service and ends, which leaves the
        // service without its starter as parent.
        setsid();
        pid_t second = fork();
        if (second == 0) {
            // With its own write end open the service would never see the end of the pipe, and
            // would wait for ever if the starter closed go or died.
            close(go[1]);
            char ready = 0;
            ssize_t got;
            do {
                got = read(go[0], &ready, 1);
            } while (got < 0 && errno == EINTR);
            if (got != 1) {
                _exit(127); // the starter gave up
            }
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execve(image.c_str(), const_cast<char* const*>(argv), envp.data());
            _exit(127);
        }
        // When the second fork failed this sends -1, which the starter takes as a failure.
        ssize_t n = write(report[1], &second, sizeof second);
        (void)n;
        // _exit, not exit: the buffers and exit handlers copied from the caller must not run a
        // second time.
        _exit(0);
    }
    // Closed before the read below, so that a first child that dies without writing gives an end
    // of file instead of a hang.
    close(report[1]);
    close(go[0]);
    pid_t service = -1;
    if (read(report[0], &service, sizeof service) != sizeof service) {
        service = -1;
    }
    close(report[0]);
    int status = 0;
    // The first child ends at once, so this wait is short and leaves no zombie.
    waitpid(first, &status, 0);
    if (service > 0) {
        // The service is still blocked in its read here. The byte sent after this call lets it go
        // on to the exec.
        started(service);
        const char ready = 1;
        if (write(go[1], &ready, 1) != 1) {
            service = -1;
        }
    }
    // If no byte was sent, this close is what tells a waiting service to exit.
    close(go[1]);
    return service;
}

// The service process's own state.
struct Dispatcher {
    // Guards handler: the service's main registers it on its own thread while the dispatcher's
    // loop reads it.
    std::mutex lock;
    // Set before the service's thread starts and not changed after, so it is read without the
    // lock.
    std::string name;
    LPHANDLER_FUNCTION handler{nullptr};
    // Reports come from the control handler and the service's main at once, and each writes the
    // status through the same temporary file: one at a time, or a rename finds its file gone.
    std::mutex reportLock;
    std::atomic<bool> stopped{false};
};

// One per process. Its address also serves as the status handle, which SetServiceStatus compares
// against.
Dispatcher& dispatcher() {
    static Dispatcher d;
    return d;
}

} // namespace

SC_HANDLE OpenSCManager(LPCSTR machine, LPCSTR, DWORD) {
    // Only this machine: null or an empty name is accepted, another name is refused.
    if (machine && *machine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<SC_HANDLE>(new ScHandle{true, {}});
}

SC_HANDLE CreateService(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD,
                        DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR imagePath,
                        LPCSTR, LPDWORD, LPCSTR, LPCSTR account, LPCSTR) {
    if (!handleOf(manager, true)) {
        return nullptr;
    }
    if (!validName(name) || !imagePath || imagePath[0] != '/') {
        SetLastError(!validName(name) ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string key = kServicesKey + std::string(name);
    HKEY k = nullptr;
    DWORD disposition = 0;
    // This call opens a key that is already there as well as making a new one, so the disposition
    // has to be checked before anything is written; otherwise a second install would overwrite the
    // first one's record.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                       &disposition) != ERROR_SUCCESS) {
        return nullptr;
    }
    if (disposition == REG_OPENED_EXISTING_KEY) {
        RegCloseKey(k);
        SetLastError(ERROR_SERVICE_EXISTS);
        return nullptr;
    }
    auto text = [&](const char* value, const char* s) {
        // The length leaves out the closing zero; registryText puts one back when reading.
        RegSetValueEx(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(s), DWORD(std::strlen(s)));
    };
    auto number = [&](const char* value, DWORD v) {
        RegSetValueEx(k, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    };
    text("ImagePath", imagePath);
    text("DisplayName", displayName ? displayName : name);
    text("ObjectName", account ? account : "LocalSystem");
    number("Type", serviceType);
    number("Start", startType);
    number("ErrorControl", errorControl);
    RegCloseKey(k);
    return reinterpret_cast<SC_HANDLE>(new ScHandle{false, name});
}

SC_HANDLE OpenService(SC_HANDLE manager, LPCSTR name, DWORD) {
    if (!handleOf(manager, true)) {
        return nullptr;
    }
    // A key without an ImagePath is no service: without it there is nothing to start.
    if (!validName(name) || !registryText(name, "ImagePath")) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    return reinterpret_cast<SC_HANDLE>(new ScHandle{false, name});
}

// Takes either kind of handle and touches neither the record nor the process. The handle must not
// be used again.
BOOL CloseServiceHandle(SC_HANDLE handle) {
    auto* s = reinterpret_cast<ScHandle*>(handle);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete s;
    return TRUE;
}

BOOL DeleteService(SC_HANDLE service) {
    ScHandle* s = handleOf(service, false);
    if (!s) {
        return FALSE;
    }
    std::string key = kServicesKey + s->name;
    RegDeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
    RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str());
    // A service that still runs keeps its status file, so open handles go on seeing its state and
    // StartService refuses a second process under the same name.
    if (readStatus(s->name).status.dwCurrentState == SERVICE_STOPPED) {
        unlink(statusPath(s->name).c_str());
    }
    return TRUE;
}

BOOL StartService(SC_HANDLE service, DWORD, LPCSTR*) {
    ScHandle* s = handleOf(service, false);
    if (!s) {
        return FALSE;
    }
    auto image = registryText(s->name, "ImagePath");
    if (!image) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return FALSE;
    }
    // Start-pending and stop-pending count as running too, so two processes don't serve one name.
    if (readStatus(s->name).status.dwCurrentState != SERVICE_STOPPED) {
        SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
        return FALSE;
    }
    if ((*image)[0] != '/' || access(image->c_str(), X_OK) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Recorded with the process id before the service execs. If the exec then fails, the process
    // is gone and readStatus turns the pending state into stopped, which ends the loop below at
    // once.
    pid_t pid = spawnDetached(*image, s->name, [&](pid_t service) {
        writeStatus(s->name, {SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 30000},
                    service);
    });
    if (pid <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The service has 30 seconds to report running, looked at every 10 ms. When they run out the
    // call fails, but the process is not ended and may still come up.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        StoredStatus st = readStatus(s->name);
        if (st.status.dwCurrentState == SERVICE_RUNNING) {
            return TRUE;
        }
        if (st.status.dwCurrentState == SERVICE_STOPPED) {
            // A process that died gives 1067 here; one that reported stopped with code 0 gets the
            // general connect error, so a failure never carries error 0.
            SetLastError(st.status.dwWin32ExitCode ? st.status.dwWin32ExitCode
                                                   : ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
            return FALSE;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
    return FALSE;
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
    ScHandle* s = handleOf(service, false);
    if (!s || !status) {
        // For a bad handle handleOf has set the error already; only a missing status needs one
        // here.
        if (s) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return FALSE;
    }
    *status = readStatus(s->name).status;
    return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
    ScHandle* s = handleOf(service, false);
    if (!s) {
        return FALSE;
    }
    StoredStatus st = readStatus(s->name);
    // Filled before the check below, so the caller learns the state even when the service is not
    // active.
    if (status) {
        *status = st.status;
    }
    if (st.status.dwCurrentState == SERVICE_STOPPED) {
        SetLastError(ERROR_SERVICE_NOT_ACTIVE);
        return FALSE;
    }
    // A datagram socket keeps each control as one message. Connecting fails when no service has
    // its socket bound there.
    int fd = orvia::kernel::connectSocket(controlPath(s->name), SOCK_DGRAM);
    if (fd < 0) {
        SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
        return FALSE;
    }
    // Success means the control is queued at the service, not that its handler ran. The status
    // read after the short pause may still be the old one, so callers that need the stop have to
    // poll, as waitStopped does.
    bool sent = send(fd, &control, sizeof control, MSG_NOSIGNAL) == sizeof control;
    close(fd);
    if (!sent) {
        SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
        return FALSE;
    }
    // The handler runs in the service; its answer is the state it reports next.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (status) {
        *status = readStatus(s->name).status;
    }
    return TRUE;
}

BOOL StartServiceCtrlDispatcher(const SERVICE_TABLE_ENTRY* table) {
    // Absent when the program was started by hand; the error lets such a program tell that it is
    // not running as a service. Only the first table entry is looked at.
    const char* started = std::getenv(kServiceEnv);
    if (!table || !table[0].lpServiceName || !table[0].lpServiceProc || !started ||
        strcasecmp(started, table[0].lpServiceName) != 0) {
        SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return FALSE;
    }
    Dispatcher& d = dispatcher();
    d.name = table[0].lpServiceName;
    fs::path ctl = controlPath(d.name);
    // A killed service leaves its socket file behind, and binding to an existing path fails.
    unlink(ctl.c_str());
    // Bound before the service's main starts, so a control sent as soon as it reports running
    // finds the socket.
    int fd = orvia::kernel::bindSocket(ctl, SOCK_DGRAM);
    if (fd < 0) {
        SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return FALSE;
    }
    chmod(ctl.c_str(), 0600);
    // The service's main gets its own thread, with its name as the only argument. The thread uses
    // the caller's table, which has to stay valid until the join below.
    std::thread main([&] {
        char* argv[] = {table[0].lpServiceName, nullptr};
        table[0].lpServiceProc(1, argv);
    });
    // Controls are served on this thread until the service says it has stopped.
    while (!d.stopped) {
        pollfd p{fd, POLLIN, 0};
        // The 100 ms limit is how the loop notices stopped when no control arrives.
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        // The socket is in the user's 0700 run folder: only the user's processes send here.
        DWORD control = 0;
        ssize_t n = recv(fd, &control, sizeof control, 0);
        LPHANDLER_FUNCTION handler = nullptr;
        {
            // The handler is copied under the lock and called without it, so it may call back into
            // these functions. It runs on this thread, so the next control waits until it returns.
            std::lock_guard guard(d.lock);
            handler = d.handler;
        }
        if (n == sizeof control && handler) {
            handler(control);
        }
    }
    // Reporting stopped ends the loop, but the call returns only when the service's main has
    // returned too.
    main.join();
    close(fd);
    unlink(ctl.c_str());
    return TRUE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(LPCSTR name, LPHANDLER_FUNCTION handler) {
    Dispatcher& d = dispatcher();
    if (!name || !handler || strcasecmp(name, d.name.c_str()) != 0) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    std::lock_guard guard(d.lock);
    // A later registration replaces the earlier handler; controls that arrive before the first one
    // are read and dropped.
    d.handler = handler;
    return reinterpret_cast<SERVICE_STATUS_HANDLE>(&d);
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status) {
    Dispatcher& d = dispatcher();
    if (handle != reinterpret_cast<SERVICE_STATUS_HANDLE>(&d) || !status) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Held over the check, the write and the setting of stopped, so no other report can slip in
    // after the final one.
    std::lock_guard guard(d.reportLock);
    if (d.stopped) {
        // A handler that answered a control late would make a stopped service look stopping,
        // and, once its process ended, aborted.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The exec kept the process id that the starter recorded, so this names the same process.
    const bool stored = writeStatus(d.name, *status, getpid());
    // The dispatcher ends once the service said it stopped, stored or not: else its process
    // would never end.
    if (status->dwCurrentState == SERVICE_STOPPED) {
        d.stopped = true;
    }
    if (!stored) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}
