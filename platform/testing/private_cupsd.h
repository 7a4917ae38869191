// A private CUPS scheduler for tests, never the machine's own, configured as Debian ships it
// (User and Group lp: a backend of mode 0700 that root owns runs as root, any other as lp): its
// own configuration, socket, spool and server folder (ServerBin) in a temporary folder, and
// one raw queue "rawq", stopped, so every job it accepts keeps its document in the scheduler's
// request folder (d<job>-001). running() is false (and the test is to be skipped) where cupsd
// is missing or cannot run. The server folder has no filters (only PDF and raw queues print)
// and no backends but those a test gives (a scheme and the program that serves it) or installs
// into serverBin()/backend itself.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvia::testing {

class PrivateCupsd {
public:
    using Backends = std::vector<std::pair<std::string, std::filesystem::path>>;
    explicit PrivateCupsd(const Backends& backends = {}) {
        // Outside the test's private area: the scheduler's helpers run as another user and
        // must reach the folder.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvia-cupsd-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        std::filesystem::permissions(
            m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_all |
                       std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
        for (const char* sub : {"spool", "cache", "state", "log", "ppd"}) {
            std::filesystem::create_directories(m_dir / sub);
        }
        std::ofstream(m_dir / "cupsd.conf")
            << "Listen " << socketPath().string()
            << "\nServerAlias *\nLogLevel warn\nDefaultAuthType None\nWebInterface No\nBrowsing "
               "No\n"
               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        // The system's helpers by link; each backend a script that runs the test's program,
        // root's and private to it, so a scheduler that runs as root runs it as root.
        std::filesystem::path bin = serverBin();
        std::filesystem::create_directories(bin / "backend");
        std::filesystem::create_directories(bin / "filter");
        std::error_code ec;
        for (const char* sub : {"daemon", "notifier"}) {
            std::filesystem::create_symlink(std::filesystem::path("/usr/lib/cups") / sub, bin / sub,
                                            ec);
        }
        for (const auto& [scheme, program] : backends) {
            std::filesystem::path script = bin / "backend" / scheme;
            std::ofstream(script) << "#!/bin/sh\nexec '" << program.string() << "' \"$@\"\n";
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        std::ofstream(m_dir / "cups-files.conf")
            << "ServerRoot " << m_dir.string() << "\nRequestRoot " << (m_dir / "spool").string()
            << "\nCacheDir " << (m_dir / "cache").string() << "\nStateDir "
            << (m_dir / "state").string() << "\nTempDir " << (m_dir / "spool").string()
            << "\nErrorLog " << (m_dir / "log/error_log").string() << "\nAccessLog "
            << (m_dir / "log/access_log").string() << "\nPageLog "
            << (m_dir / "log/page_log").string() << "\nFileDevice Yes\nServerBin " << bin.string()
            << "\nUser lp\nGroup lp\n";
        std::ofstream(m_dir / "printers.conf")
            << "<Printer rawq>\nDeviceURI file://" << output().string()
            << "\nState Stopped\nAccepting Yes\nShared No\n</Printer>\n";
        std::filesystem::permissions(m_dir / "printers.conf",
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
        m_pid = fork();
        if (m_pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (m_dir / "cupsd.conf").c_str(), "-s",
                  (m_dir / "cups-files.conf").c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && !std::filesystem::exists(socketPath()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
        }
    }
    ~PrivateCupsd() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    bool running() const { return m_pid > 0 && std::filesystem::exists(socketPath()); }
    std::filesystem::path socketPath() const { return m_dir / "cups.sock"; }
    std::filesystem::path output() const { return m_dir / "out.prn"; }
    // The scheduler's own program folder: its backends in backend/, its filters in filter/.
    std::filesystem::path serverBin() const { return m_dir / "serverbin"; }
    // The document of the scheduler's job, as the scheduler stored it.
    std::string document(int job) const {
        char name[32];
        std::snprintf(name, sizeof name, "d%05d-001", job);
        return readFile(m_dir / "spool" / name);
    }
    static std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string log() const {
        return readFile(m_dir / "log/error_log") + readFile(m_dir / "log/access_log");
    }

private:
    std::filesystem::path m_dir;
    pid_t m_pid{-1};
};

} // namespace orvia::testing
