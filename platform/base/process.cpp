// Processes on posix_spawn and pidfds. A process handle waits on its pidfd, so it works the
// same for our children and for processes opened by id; a child is reaped as soon as its exit
// is seen, and its exit code kept for GetExitCodeProcess.
#include "platform/base/process.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"
#include "platform/base/timing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Turns Windows process calls into Linux ones: a command line is split into arguments, the program
// is looked up on disk, started with its environment, folder and streams, and the child is wrapped
// in a handle. That handle object owns the pidfd and carries the state that waiting, exit code
// queries and termination share. A child has to be reaped exactly once, either when a wait sees
// its exit or by a detached thread if no handle is left to do it. Opening a document first tries
// it as a program through the same start path and only then goes to the desktop's opener.
extern char** environ;

namespace fs = std::filesystem;

namespace orvia::base {
namespace {

// Called through syscall(), which returns -1 and sets errno on failure; callers test for a
// negative result.
int pidfdOpen(pid_t pid) {
    return int(syscall(SYS_pidfd_open, pid, 0));
}

// One process behind a handle, either a child started here or a process opened by id. Only a child
// can be reaped and asked for its real exit status; for the other kind the code stays 0 unless
// this object terminated it.
class Process : public Waitable {
public:
    Process(pid_t pid, int pidfd, bool child) : m_pid(pid), m_fd(pidfd), m_child(child) {}
    ~Process() override {
        // The last handle of a child still running: nobody will wait for it any more, so a
        // reaper does, or it would linger as a zombie of this program once it ends.
        if (m_child && !m_exited) {
            // The thread takes copies of the pid and the descriptor because the object is gone by
            // the time the child ends. From here on the thread owns the descriptor, hence the
            // return before the close below.
            std::thread([pid = m_pid, fd = m_fd] {
                waitpid(pid, nullptr, 0);
                ::close(fd);
            }).detach();
            return;
        }
        ::close(m_fd);
    }

    Acquire tryAcquire() override { return waitExit(0) ? Acquire::Acquired : Acquire::NotSignaled; }
    Acquire waitAcquire(DWORD milliseconds) override {
        Deadline deadline(milliseconds);
        for (;;) {
            DWORD left = deadline.remaining();
            // poll takes an int and reads a negative value as "no limit", so an endless wait or
            // one above INT_MAX runs in slices of 60000 ms. With 3000000000 ms left the first
            // slice is 60000; with 5000 left it is 5000.
            int slice = left == INFINITE || left > INT_MAX ? 60000 : int(left);
            if (waitExit(slice)) {
                return Acquire::Acquired;
            }
            // Checked after the wait, so a timeout of 0 still looks at the process once.
            if (deadline.expired()) {
                return Acquire::NotSignaled;
            }
        }
    }

    // True once the process has ended; waits up to timeoutMs for that.
    bool waitExit(int timeoutMs) {
        std::lock_guard guard(m_lock);
        if (m_exited) {
            return true;
        }
        // A pidfd becomes readable when its process ends, whether or not that process is our
        // child.
        pollfd p{m_fd, POLLIN, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, timeoutMs);
        } while (rc < 0 && errno == EINTR);
        // 0 means the time ran out and a negative value that poll failed; both count as "not ended
        // yet" and leave the state untouched.
        if (rc <= 0) {
            return false;
        }
        // Set once and never cleared: later calls return early above, so the child is not waited
        // for a second time and the destructor starts no reaper.
        m_exited = true;
        if (m_child) {
            siginfo_t info{};
            // This call also reaps the child. An exit with 3 gives code 3; a death by signal 11
            // gives 0xC000000B, the signal number under an error prefix, so it can't be taken for
            // a normal exit code.
            if (waitid(P_PID, id_t(m_pid), &info, WEXITED) == 0) {
                m_code = info.si_code == CLD_EXITED ? DWORD(info.si_status)
                                                    : DWORD(0xC0000000u | unsigned(info.si_status));
            }
        }
        // The code given to terminate() wins over the one derived from the kill signal, which
        // would read 0xC0000009. It is also the only source of a code for a process that is not
        // our child.
        if (m_terminatedWith) {
            m_code = *m_terminatedWith;
        }
        return true;
    }

    DWORD exitCode() {
        // waitExit takes the lock itself and the mutex is not recursive, so the lock below may
        // only be taken after it has returned.
        if (!waitExit(0)) {
            return STILL_ACTIVE;
        }
        std::lock_guard guard(m_lock);
        return m_code;
    }

    bool terminate(UINT code) {
        {
            std::lock_guard guard(m_lock);
            if (m_exited) {
                return false;
            }
            // Recorded before the signal is sent, so a waiter that sees the exit at once already
            // finds the code.
            m_terminatedWith = code;
        }
        // Signalling through the pidfd reaches exactly this process, even if its number has since
        // been given to another one.
        return syscall(SYS_pidfd_send_signal, m_fd, SIGKILL, nullptr, 0) == 0;
    }

    pid_t pid() const { return m_pid; }

private:
    // Guards m_exited, m_code and m_terminatedWith, which waiting and terminating threads share.
    std::mutex m_lock;
    pid_t m_pid;
    // Owned by this object until the destructor closes it or passes it to the reaper thread.
    int m_fd;
    bool m_child;
    bool m_exited{false};
    DWORD m_code{0};
    std::optional<UINT> m_terminatedWith;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "LinkHost.EXE" -> "LinkHost": the suite's programs have no extension.
std::string stripExe(const std::string& name) {
    // The length test keeps a file named just ".exe" from becoming an empty name.
    if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".exe") {
        return name.substr(0, name.size() - 4);
    }
    return name;
}

fs::path ownProgramDirectory() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

bool isExecutableFile(const fs::path& p) {
    std::error_code ec;
    // The file type is checked as well because folders usually carry the execute permission too.
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Finds a file in a folder ignoring the case of its name, as Windows would.
fs::path findNoCaseExactly(const fs::path& dir, const std::string& name) {
    // The exact spelling goes first: it saves reading the folder, and it decides when two names
    // differ only in case.
    if (isExecutableFile(dir / name)) {
        return dir / name;
    }
    std::error_code ec;
    std::string want = lower(name);
    // With the error code a folder that is missing or unreadable gives an empty loop instead of an
    // exception. The path returned has the spelling found on disk, which a case-sensitive file
    // system needs.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (lower(entry.path().filename().string()) == want && isExecutableFile(entry.path())) {
            return entry.path();
        }
    }
    return {};
}

// The file as named ("Setup.exe" on a medium), else the suite's program without ".exe".
fs::path findNoCase(const fs::path& dir, const std::string& name) {
    if (fs::path found = findNoCaseExactly(dir, name); !found.empty()) {
        return found;
    }
    const std::string bare = stripExe(name);
    return bare != name ? findNoCaseExactly(dir, bare) : fs::path();
}

// Holds the replacement opener; empty until one is set, and empty means the desktop's opener is
// used.
ShellOpener& shellOpener() {
    static ShellOpener opener;
    return opener;
}

bool defaultOpen(const std::string& target) {
    std::string xdg = findProgram("xdg-open");
    if (xdg.empty()) {
        return false;
    }
    // The target travels as a single argument, so blanks or quotes in it need no escaping.
    const char* argv[] = {xdg.c_str(), target.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, xdg.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    // Reap it in the background: the opener returns quickly after handing the file over.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

bool looksLikeUrl(const std::string& s) {
    size_t colon = s.find(':');
    return colon != std::string::npos && colon > 1 &&
           std::all_of(s.begin(), s.begin() + long(colon),
                       [](unsigned char c) { return std::isalpha(c) || c == '+' || c == '-'; });
}

} // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0, n = line.size();
    auto skipBlanks = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
    };
    // The program name takes the rules of the arguments too: a name here may hold a quote,
    // which only an escape can carry (a Windows name never holds one, so it reads the same).
    for (;;) {
        skipBlanks();
        if (i >= n) {
            break;
        }
        std::string arg;
        bool quoted = false;
        // Blanks end an argument only outside quotes; a quote that is never closed runs to the end
        // of the line.
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t count = 0;
                while (i < n && line[i] == '\\') {
                    ++count;
                    ++i;
                }
                // Backslashes are special only in front of a quote, where each pair stands for
                // one. Three and a quote give one backslash and a literal quote; two and a quote
                // give one backslash, and the quote is left for the next round to open or close
                // quoting. In C:\a\b they all stay.
                if (i < n && line[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') { // "" inside quotes is one quote
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        // Reached for "" as well, so an empty quoted argument is kept rather than dropped.
        args.push_back(arg);
    }
    return args;
}

std::string joinCommandLine(const std::vector<std::string>& args) {
    std::string out;
    for (size_t a = 0; a < args.size(); ++a) {
        const std::string& arg = args[a];
        if (a) {
            out += ' ';
        }
        // An empty argument needs quotes or it would vanish when split. Backslashes alone need
        // none, since without a quote after them they are read literally.
        bool needsQuotes = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
        if (!needsQuotes) {
            out += arg;
            continue;
        }
        out += '"';
        size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are held back until the next character is known. Before a quote they are
            // doubled and one more escapes the quote, so two become five; before anything else
            // they go out as they came.
            out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            if (c == '"') {
                out.back() = '\\';
            }
            backslashes = 0;
            out += c;
        }
        out.append(backslashes * 2, '\\');
        out += '"';
    }
    return out;
}

std::string findProgram(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    fs::path p(toNativePath(name));
    std::string file = p.filename().string();
    // A name that comes with a folder is looked for there and nowhere else, so a failed lookup
    // does not fall through to a program of the same name on PATH.
    if (p.has_parent_path()) {
        fs::path found = findNoCase(p.parent_path(), file);
        return found.string();
    }
    for (const fs::path& dir : {ownProgramDirectory(), programDirectory(), systemDirectory()}) {
        if (fs::path found = findNoCase(dir, file); !found.empty()) {
            return found.string();
        }
    }
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        size_t start = 0;
        while (start <= all.size()) {
            size_t colon = all.find(':', start);
            std::string dir =
                all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            // Names on PATH are tried in the given case only: for "Tool.exe" first "Tool.exe",
            // then "Tool". Empty and relative entries are skipped, so the result does not depend
            // on the current folder.
            for (const std::string& name : {file, stripExe(file)}) {
                if (!dir.empty() && dir[0] == '/' && isExecutableFile(fs::path(dir) / name)) {
                    return (fs::path(dir) / name).string();
                }
            }
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
    }
    return {};
}

bool processRunning(int pid) {
    // Signal 0 sends nothing and only tests the process. Numbers of 0 and below must be kept out
    // because kill reads them as process groups.
    if (pid <= 0 || ::kill(pid, 0) != 0) {
        return false;
    }
    // The state letter follows the closing parenthesis of the name, which may itself hold ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::vector<DWORD> findProcessesByModuleName(const std::string& moduleName) {
    std::vector<DWORD> pids;
    std::string want = lower(stripExe(fs::path(moduleName).filename().string()));
    uid_t me = getuid();
    DIR* proc = opendir("/proc");
    if (!proc) {
        return pids;
    }
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Keeps only the entries of /proc that are wholly numeric; "self" or "meminfo" stop the
        // conversion early.
        if (*end != 0 || pid <= 0) {
            continue;
        }
        fs::path dir = fs::path("/proc") / e->d_name;
        struct stat st {};
        // The stat also fails for a process that ended since the folder was read, which is simply
        // passed over.
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me) {
            continue;
        }
        std::error_code ec;
        fs::path exe = fs::read_symlink(dir / "exe", ec);
        std::string name = ec ? std::string() : exe.filename().string();
        if (name.empty()) {
            // When the exe link can't be read or gives no name, the name the kernel keeps for the
            // process stands in.
            std::ifstream comm(dir / "comm");
            std::getline(comm, name);
        }
        // A replaced binary shows as "name (deleted)".
        if (size_t del = name.find(" (deleted)"); del != std::string::npos) {
            name.erase(del);
        }
        if (lower(stripExe(name)) == want) {
            pids.push_back(DWORD(pid));
        }
    }
    closedir(proc);
    // Gives callers ascending ids whatever order the folder was read in.
    std::sort(pids.begin(), pids.end());
    return pids;
}

// An empty function brings the desktop's opener back.
void setShellOpener(ShellOpener opener) {
    shellOpener() = std::move(opener);
}

} // namespace orvia::base

using namespace orvia::base;

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, SECURITY_ATTRIBUTES*,
                   SECURITY_ATTRIBUTES*, BOOL, DWORD creationFlags, LPVOID environment,
                   LPCSTR currentDirectory, STARTUPINFO*, PROCESS_INFORMATION* info) {
    std::vector<std::string> args = splitCommandLine(commandLine ? commandLine : "");
    // The application name decides which file runs, while the first word of the command line is
    // still what the program sees as its own name. Without a command line the application name
    // serves as both.
    std::string program = applicationName ? applicationName : (args.empty() ? "" : args[0]);
    if (args.empty()) {
        args.push_back(program);
    }
    std::string path = findProgram(program);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // These pointers lead into the strings of args, which must not be changed or resized until the
    // program has been started.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // A Windows environment block is "NAME=value\0...\0\0".
    std::vector<std::string> envStrings;
    std::vector<char*> envp;
    char** env = environ;
    if (environment) {
        for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1) {
            envStrings.emplace_back(p);
        }
        // A second loop, because growing envStrings moves its strings and would leave pointers
        // taken earlier dangling.
        for (auto& s : envStrings) {
            envp.push_back(s.data());
        }
        envp.push_back(nullptr);
        env = envp.data();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (currentDirectory && *currentDirectory) {
        std::string dir = toNativePath(currentDirectory);
        if (!fs::is_directory(dir)) {
            posix_spawn_file_actions_destroy(&actions);
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    }
    // A detached program has no console of its starter's: its standard streams are the null
    // device, so a starter whose output is read to its end (a shell's command substitution, a
    // pipe) is not kept waiting for as long as the program runs.
    if (creationFlags & DETACHED_PROCESS) {
        for (int stream : {0, 1, 2}) {
            // Runs in the new process, so the starter's own streams are not touched.
            posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
        }
    }
    // A new process group keeps the terminal's interrupt of the starter away from the program.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (creationFlags & CREATE_NEW_PROCESS_GROUP) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 stands for the new process's own id, making it the leader of its group.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), env);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns its error number; errno is not where to look for it.
        SetLastError(errorFromErrno(rc));
        return FALSE;
    }
    // The child has not been reaped yet, so its number can't have been reused and the pidfd is
    // sure to mean this child, even if it has already ended.
    int fd = pidfdOpen(pid);
    if (fd < 0) {
        SetLastError(errorFromErrno(errno));
        // Without a pidfd no handle could follow the child, so it is killed and reaped: a FALSE
        // result leaves no program running. The error is saved first because these calls may
        // change errno.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return FALSE;
    }
    if (info) {
        info->hProcess = registerHandle(std::make_shared<Process>(pid, fd, true));
        info->hThread = nullptr;
        info->dwProcessId = DWORD(pid);
        // On Linux the first thread of a process has the process's id.
        info->dwThreadId = DWORD(pid);
    } else {
        // Nobody will wait for it: keep a reaper so it does not linger as a zombie.
        std::thread([pid, fd] {
            waitpid(pid, nullptr, 0);
            ::close(fd);
        }).detach();
    }
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    struct stat st {};
    std::string dir = "/proc/" + std::to_string(processId);
    if (::stat(dir.c_str(), &st) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only processes of the same user are opened; the owner of the /proc folder tells whose it is.
    if (st.st_uid != getuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int fd = pidfdOpen(pid_t(processId));
    // The process may have ended since the check above, and then gets the same error as an id that
    // never existed.
    if (fd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return registerHandle(std::make_shared<Process>(pid_t(processId), fd, false));
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    // The current process is known by a fixed value rather than a registered handle, so it is
    // tested before the handle is looked up.
    if (process == GetCurrentProcess()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto p = handleAs<Process>(process);
    if (!p || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = p->exitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process == GetCurrentProcess()) {
        ExitProcess(exitCode);
    }
    auto p = handleAs<Process>(process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Fails when the exit has already been seen or when the signal could not be sent; both report
    // access denied.
    if (!p->terminate(exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetProcessId(HANDLE process) {
    if (process == GetCurrentProcess()) {
        return GetCurrentProcessId();
    }
    auto p = handleAs<Process>(process);
    return p ? DWORD(p->pid()) : 0;
}

HANDLE GetCurrentProcess() {
    // A constant, not a registered handle; the functions above compare against it.
    return reinterpret_cast<HANDLE>(std::intptr_t(-1));
}
DWORD GetCurrentProcessId() {
    return DWORD(getpid());
}
DWORD GetCurrentThreadId() {
    return DWORD(gettid());
}
void ExitProcess(UINT exitCode) {
    // Runs the exit handlers and the destructors of static objects. Linux passes only the low
    // eight bits on to the parent, so 259 arrives as 3.
    std::exit(int(exitCode));
}

LPSTR GetCommandLine() {
    // Built on the first call and kept, so the returned pointer stays valid and every caller
    // shares one buffer. The kernel separates the arguments with NULs; joining them with quotes
    // lets splitCommandLine recover the same list.
    static std::string line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) {
            args.push_back(arg);
        }
        return joinCommandLine(args);
    }();
    return line.data();
}

HINSTANCE ShellExecute(void*, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT) {
    auto result = [](std::intptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    if (file == nullptr || *file == 0) {
        return result(SE_ERR_FNF);
    }
    std::string verb = operation ? operation : "open";
    std::string target = file;
    if (!looksLikeUrl(target)) {
        // A program of ours, or one on PATH, is started with the parameters as its arguments.
        if (std::string program = findProgram(target); !program.empty()) {
            // Only the program's path is quoted here. The parameters are already command line text
            // and are appended as they are, so -a "b c" becomes two arguments.
            std::string line = joinCommandLine({program});
            if (parameters && *parameters) {
                line += " ";
                line += parameters;
            }
            PROCESS_INFORMATION pi{};
            if (!CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               directory, nullptr, &pi)) {
                return result(SE_ERR_FNF);
            }
            // Closing the handle does not stop the program: the process object, once released,
            // leaves a child that is still running to a reaper thread.
            CloseHandle(pi.hProcess);
            // Any value above 32 means success to the caller.
            return result(42);
        }
        std::string native = toNativePath(target);
        if (!fs::exists(native)) {
            return result(SE_ERR_FNF);
        }
        // The opener gets the Linux path, since a desktop program could not resolve a drive
        // letter; a URL reaches it unchanged.
        target = native;
    }
    const ShellOpener& opener = shellOpener();
    // The verb goes only to an opener that was put in place; the desktop's opener takes just the
    // target.
    bool ok = opener ? opener(target, verb) : defaultOpen(target);
    return result(ok ? 42 : SE_ERR_NOASSOC);
}
