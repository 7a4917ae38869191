// The device's SNMP agent (see snmp_agent.h): the one place devsim starts another program.
#include "tools/devsim/snmp_agent.h"

#include "platform/base/sysroot.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvia::devsim {

namespace fs = std::filesystem;

namespace {

// A value goes into a configuration line between quotes.
bool safeText(const std::string& text) {
    // The bytes are taken as unsigned, since with a signed char the bytes of UTF-8 text would be
    // negative, compare below 0x20 and be refused. Quotes and backslashes are refused because they
    // could end or alter the quoted text, control characters because a line break would start a
    // new directive.
    for (unsigned char c : text) {
        if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// Dotted decimal without a leading dot: runs of digits joined by single dots.
bool validOid(const std::string& oid) {
    // The empty test comes first because front() and back() need at least one character. "1.3..6",
    // "1.3." and ".1.3" are all refused here.
    if (oid.empty() || oid.size() > 200 || oid.front() == '.' || oid.back() == '.' ||
        oid.find("..") != std::string::npos) {
        return false;
    }
    return oid.find_first_not_of("0123456789.") == std::string::npos;
}

// The first path that can be executed wins; an empty string means none can, which launch() turns
// into its problem text.
std::string snmpdPath() {
    for (const char* path : {"/usr/sbin/snmpd", "/usr/local/sbin/snmpd", "/usr/bin/snmpd"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return {};
}

std::string readAll(const fs::path& path) {
    // A file that cannot be opened reads as empty text, so launch() can poll the log before the
    // child has created it.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The keys carry a leading dot, the same form runControl() gives its OIDs, so a control line for
// one of these replaces the entry instead of adding a second one.
std::map<std::string, SnmpValue> deviceSnmpValues(const std::string& model,
                                                  const std::string& serial) {
    return {
        {".1.3.6.1.4.1.3471.405.1.1.1.1.1.0", {"octet_str", model}},
        {".1.3.6.1.4.1.3471.405.1.1.1.1.2.0", {"octet_str", serial}},
        {".1.3.6.1.4.1.3471.405.4.4.1.0", {"integer", "1"}},
        // The three 4-byte status values the device link reads.
        {".1.3.6.1.4.1.3471.203.1.7.1.0", {"octet_str", "ST01"}},
        {".1.3.6.1.4.1.3471.203.1.7.2.0", {"octet_str", "ST02"}},
        {".1.3.6.1.4.1.3471.203.1.6.1.0", {"octet_str", "ST03"}},
        {".1.3.6.1.2.1.25.3.2.1.3.1", {"octet_str", model}},
    };
}

bool SnmpAgent::start(std::uint16_t port, std::map<std::string, SnmpValue> values,
                      std::string* problem) {
    m_port = port;
    // The whole set is replaced, so values that control lines stored earlier do not outlast a new
    // start.
    m_values = std::move(values);
    return launch(problem);
}

bool SnmpAgent::launch(std::string* problem) {
    // A running agent has to end first: it holds the port, and its folder has the same path as the
    // one made below.
    stop();
    const std::string program = snmpdPath();
    if (program.empty()) {
        *problem = "snmpd is not installed";
        return false;
    }
    std::error_code ec;
    // The process id keeps the folders of several devsim processes apart.
    m_folder = orvia::base::runDirectory() / ("devsim-snmp-" + std::to_string(::getpid()));
    fs::create_directories(m_folder / "conf", ec);
    fs::permissions(m_folder, fs::perms::owner_all, ec);
    const fs::path conf = m_folder / "snmpd.conf";
    const fs::path log = m_folder / "snmpd.log";
    {
        // The block closes the stream, so the buffered text is in the file before the child reads
        // it.
        std::ofstream out(conf, std::ios::trunc);
        out << "agentaddress udp:127.0.0.1:" << m_port << "\n"
            << "rocommunity " << community << " 127.0.0.1\n"
            << "sysName " << sysName << "\n"
            << "sysLocation " << sysLocation << "\n";
        for (const auto& [oid, v] : m_values) {
            // An integer goes in bare and a string in quotes, as in "override
            // .1.3.6.1.4.1.3471.405.4.4.1.0 integer 1" and a line ending in octet_str "ST01".
            out << "override " << oid << " " << v.type << " "
                << (v.type == "integer" ? v.value : "\"" + v.value + "\"") << "\n";
        }
        if (!out) {
            *problem = "cannot write " + conf.string();
            return false;
        }
    }
    // An old log would already hold the version line that the wait below looks for, and report a
    // start that has not happened.
    fs::remove(log, ec);
    // This is the child's whole environment; nothing of devsim's own is passed on.
    std::vector<std::string> env = {"SNMPCONFPATH=" + (m_folder / "conf").string(),
                                    "SNMP_PERSISTENT_DIR=" + (m_folder / "persist").string(),
                                    "MIBS=", "MIBDIRS=/nonexistent",
                                    "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    // The agent's state lives only as long as this folder, so it keeps none: snmpd would
    // otherwise write and fsync its store line by line as it starts and stops, and on a busy
    // disk that alone took longer than the start's time-out.
    std::vector<std::string> args = {program,
                                     "-C",
                                     "-c",
                                     conf.string(),
                                     "-f",
                                     "-Lo",
                                     "-M",
                                     "/nonexistent",
                                     "--noPersistentLoad=yes",
                                     "--noPersistentSave=yes"};
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        *problem = "cannot start snmpd";
        return false;
    }
    if (pid == 0) {
        // The agent ends with devsim, however devsim ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that ends after the prctl call. One that ended
        // earlier shows as a changed parent id, which is why the id is taken before the fork.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        // Both descriptors close at the exec, while the copies made by dup2 do not carry that flag
        // and stay open as the standard streams.
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
        }
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Every 20 ms the log is searched for the version line, which counts as the sign of a start,
    // and then the child is checked for an early end.
    while (std::chrono::steady_clock::now() < deadline) {
        if (readAll(log).find("NET-SNMP version") != std::string::npos) {
            return true;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // waitpid has reaped the child, so its id may be used again by the system; -1 keeps
            // stop() from signalling a stranger.
            m_pid = -1;
            *problem = "snmpd ended: " + readAll(log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *problem = "snmpd did not start in time: " + readAll(log);
    // The log's text is taken into the problem before this call, because stop() deletes the folder
    // it lies in.
    stop();
    return false;
}

void SnmpAgent::stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // SIGTERM gets about two seconds (101 sleeps of 20 ms), then SIGKILL follows and the
        // remaining passes give about one more second to reap the child.
        for (int i = 0; i < 150 && ::waitpid(m_pid, &status, WNOHANG) != m_pid; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (i == 100) {
                ::kill(m_pid, SIGKILL);
            }
        }
        m_pid = -1;
    }
    if (!m_folder.empty()) {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        // With the path and the process id both reset, a further stop(), such as the destructor's,
        // does nothing.
        m_folder.clear();
    }
}

// An empty result means the line has another verb and is not for the agent.
std::optional<ControlOutcome> SnmpAgent::runControl(const std::string& line) {
    std::istringstream in(line);
    std::string verb, oid, type;
    in >> verb;
    if (verb != "snmp") {
        return std::nullopt;
    }
    in >> oid >> type;
    std::string value;
    // The value is the rest of the line, so "snmp 1.2.3 string Lab printer" gives "Lab printer"
    // with its inner space.
    std::getline(in >> std::ws, value);
    if (!oid.empty() && oid[0] != '.') {
        oid = "." + oid;
    }
    bool ok = validOid(oid.substr(1)) && safeText(value);
    if (type == "integer") {
        char* end = nullptr;
        std::strtol(value.c_str(), &end, 10);
        // "12x" stops the conversion at the x and is refused. Empty text needs its own test,
        // because there the end pointer also stands on the terminator.
        ok = ok && !value.empty() && *end == 0;
    } else if (type == "string") {
        type = "octet_str";
    } else {
        ok = false;
    }
    if (!ok) {
        return ControlOutcome{false, false, "usage: snmp <oid> integer|string <value>"};
    }
    m_values[oid] = {type, value};
    // Without a running agent the value is only stored; with one, launch() writes the whole map
    // anew and restarts snmpd.
    if (m_pid > 0) {
        std::string problem;
        if (!launch(&problem)) {
            return ControlOutcome{false, false, problem};
        }
    }
    return ControlOutcome{};
}

} // namespace orvia::devsim
