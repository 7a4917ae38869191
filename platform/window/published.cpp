// Reading and writing published window records. Lines are tab-separated; tabs, newlines and
// backslashes inside names are escaped. Files of another user are ignored, whoever put them
// there, and so are files of processes that have exited.
#include "platform/window/published.h"

#include "platform/base/sysroot.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::window {

namespace {

constexpr const char* kHeader = "orvia-windows 1";
constexpr std::size_t kMaxFile = 1u << 20;

std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) {
            return std::nullopt;
        }
        switch (s[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return parts;
        }
        start = tab + 1;
    }
}

template <class T> bool parseNumber(const std::string& s, T& out, int base = 10) {
    if (s.empty() || s.size() > 20) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, base);
    if (errno != 0 || *end != 0 || s[0] == '-' || s[0] == '+' || s[0] == ' ') {
        return false;
    }
    out = static_cast<T>(v);
    return static_cast<unsigned long long>(out) == v;
}

// The kernel's PF_EXITING: set on the process as it starts to end, long before its memory is
// gone and its parent has waited for it.
constexpr unsigned long kExitingFlag = 0x4;

constexpr std::uint64_t signalBit(int signal) {
    return std::uint64_t(1) << (signal - 1);
}

// Signals whose default action does not end a process: it ignores them, stops or goes on.
constexpr std::uint64_t kSparingSignals =
    signalBit(SIGCHLD) | signalBit(SIGCONT) | signalBit(SIGSTOP) | signalBit(SIGTSTP) |
    signalBit(SIGTTIN) | signalBit(SIGTTOU) | signalBit(SIGURG) | signalBit(SIGWINCH);

// The signals a user or a service manager sends to end a program.
constexpr std::uint64_t kEndRequests = signalBit(SIGTERM) | signalBit(SIGINT) | signalBit(SIGHUP);

// Whether the process holds a signal that ends it the next time the kernel runs it. A killed
// process begins to end only once it runs again, which on a busy machine, in a long disk write
// or while it is stopped can be seconds after the sender went on: until then only the pending
// signal tells. SIGKILL ends it whatever it does (a signal that ends it by default becomes
// SIGKILL at once); another pending signal does when the process neither ignores nor handles
// it, and no debugger decides about it first. A blocked request to end counts too: a thread
// blocks every signal for a moment while it starts a thread or a program, and the suite's
// programs that block those signals take them to stop.
bool fatalSignalPending(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::uint64_t pending = 0, blocked = 0, spared = kSparingSignals;
    bool traced = false;
    for (std::string line; std::getline(status, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, colon);
        const char* value = line.c_str() + colon + 1;
        if (name == "SigPnd" || name == "ShdPnd") {
            pending |= std::strtoull(value, nullptr, 16);
        } else if (name == "SigBlk") {
            blocked = std::strtoull(value, nullptr, 16);
        } else if (name == "SigIgn" || name == "SigCgt") {
            spared |= std::strtoull(value, nullptr, 16);
        } else if (name == "TracerPid") {
            traced = std::strtol(value, nullptr, 10) != 0;
        }
    }
    if ((pending & signalBit(SIGKILL)) != 0) {
        return true;
    }
    return !traced && (pending & ~spared & (~blocked | kEndRequests)) != 0;
}

} // namespace

ProcessState processState(pid_t pid) {
    if (pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH)) {
        return ProcessState::Gone;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return ProcessState::Gone;
    }
    // The state and the flags follow the command name, which is in parentheses and may hold
    // blanks and parentheses of its own.
    auto close = line.rfind(')');
    if (close == std::string::npos) {
        return ProcessState::Running;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string state, parent, group, session, tty, ttyGroup;
    unsigned long flags = 0;
    fields >> state >> parent >> group >> session >> tty >> ttyGroup >> flags;
    if (state == "Z" || state == "X" || state == "x") {
        return ProcessState::Gone;
    }
    return (flags & kExitingFlag) != 0 || fatalSignalPending(pid) ? ProcessState::Ending
                                                                  : ProcessState::Running;
}

std::string formatPublished(const PublishedProcess& p) {
    std::ostringstream out;
    out << kHeader << '\t' << p.pid << '\t' << (p.inputIdle ? 1 : 0) << '\n';
    for (const auto& w : p.windows) {
        out << std::hex << w.hwnd << std::dec << '\t' << w.threadId << '\t' << w.createdNs << '\t'
            << ((w.visible ? 1 : 0) | (w.iconic ? 2 : 0) | (w.zoomed ? 4 : 0)) << '\t'
            << escape(w.className) << '\t' << escape(w.title);
        // Properties as an optional last field: "NAME=hex" entries separated by ';'. A name
        // that holds either separator stays private to its process.
        std::string props;
        for (const auto& [name, value] : w.props) {
            if (name.find_first_of(";=") != std::string::npos) {
                continue;
            }
            std::ostringstream entry;
            entry << escape(name) << '=' << std::hex << value;
            props += (props.empty() ? "" : ";") + entry.str();
        }
        if (!props.empty()) {
            out << '\t' << props;
        }
        out << '\n';
    }
    return out.str();
}

std::optional<PublishedProcess> parsePublished(const std::string& text) {
    if (text.size() > kMaxFile) {
        return std::nullopt;
    }
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    auto head = splitTabs(line);
    PublishedProcess p;
    unsigned idle = 0;
    if (head.size() != 3 || head[0] != kHeader || !parseNumber(head[1], p.pid) || p.pid <= 0 ||
        !parseNumber(head[2], idle) || idle > 1) {
        return std::nullopt;
    }
    p.inputIdle = idle == 1;
    while (std::getline(in, line)) {
        auto f = splitTabs(line);
        PublishedWindow w;
        unsigned visible = 0;
        if ((f.size() != 6 && f.size() != 7) || !parseNumber(f[0], w.hwnd, 16) ||
            !parseNumber(f[1], w.threadId) || !parseNumber(f[2], w.createdNs) ||
            !parseNumber(f[3], visible) || visible > 7) {
            return std::nullopt;
        }
        // A process publishes only its own handles (they carry its pid).
        if (static_cast<pid_t>(w.hwnd >> 32) != p.pid) {
            return std::nullopt;
        }
        auto cls = unescape(f[4]);
        auto title = unescape(f[5]);
        if (!cls || !title) {
            return std::nullopt;
        }
        if (f.size() == 7) {
            std::size_t start = 0;
            while (start <= f[6].size()) {
                std::size_t end = f[6].find(';', start);
                std::string entry = f[6].substr(start, end - start);
                std::size_t eq = entry.find('=');
                std::uint64_t value = 0;
                auto name = eq == std::string::npos ? std::nullopt : unescape(entry.substr(0, eq));
                if (!name || name->empty() || !parseNumber(entry.substr(eq + 1), value, 16)) {
                    return std::nullopt;
                }
                w.props.emplace_back(std::move(*name), value);
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
        }
        w.visible = (visible & 1) != 0; // bit 2: minimised, bit 4: maximised
        w.iconic = (visible & 2) != 0;
        w.zoomed = (visible & 4) != 0;
        w.className = std::move(*cls);
        w.title = std::move(*title);
        p.windows.push_back(std::move(w));
    }
    return p;
}

fs::path windowsRunDirectory() {
    fs::path dir = base::runDirectory() / "windows";
    std::error_code ec;
    if (fs::create_directory(dir, ec)) {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return dir;
}

fs::path publishedFile(pid_t pid) {
    return windowsRunDirectory() / (std::to_string(pid) + ".list");
}

fs::path socketFile(pid_t pid) {
    return windowsRunDirectory() / (std::to_string(pid) + ".sock");
}

std::optional<PublishedProcess> readProcess(pid_t pid) {
    fs::path path = publishedFile(pid);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        static_cast<std::size_t>(st.st_size) <= kMaxFile) {
        text.resize(static_cast<std::size_t>(st.st_size));
        ssize_t n = read(fd, text.data(), text.size());
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    } else {
        close(fd);
        return std::nullopt;
    }
    close(fd);
    ProcessState state = processState(pid);
    if (state == ProcessState::Gone) {
        // Nobody answers for a process that has ended; a killed one could not take its record
        // away itself. Its pid is not handed out again while it is a zombie, and a process that
        // gets it later writes its own record.
        unlink(path.c_str());
        unlink(socketFile(pid).c_str());
        return std::nullopt;
    }
    auto p = parsePublished(text);
    if (!p || p->pid != pid || state != ProcessState::Running) {
        return std::nullopt;
    }
    return p;
}

std::vector<PublishedProcess> readOtherProcesses() {
    std::vector<PublishedProcess> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(windowsRunDirectory(), ec)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".list") {
            continue;
        }
        pid_t pid = 0;
        if (!parseNumber(path.stem().string(), pid) || pid == getpid()) {
            continue;
        }
        if (auto p = readProcess(pid)) {
            out.push_back(std::move(*p));
        }
    }
    return out;
}

} // namespace orvia::window
