#include "platform/testing/test_support.h"

#include "platform/base/sysroot.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::testing {

fs::path binDirectory() {
    if (const char* bin = std::getenv("ORVIA_BIN"); bin && *bin) {
        return bin;
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return fs::path(self).parent_path();
}

namespace {

// Folders made in /tmp by a process that has no test area (a benchmark's own main), removed
// when that process exits. Never destroyed, so the exit handler still finds them; a forked
// child that exits leaves its parent's folders alone.
struct LooseFolders {
    std::mutex lock;
    std::vector<fs::path> made;
    pid_t owner = getpid();
};

LooseFolders& looseFolders() {
    static LooseFolders* const folders = [] {
        auto* made = new LooseFolders;
        std::atexit([] {
            LooseFolders& f = looseFolders();
            if (getpid() != f.owner)
                return;
            std::lock_guard<std::mutex> hold(f.lock);
            for (const fs::path& dir : f.made) {
                std::error_code ignored;
                fs::remove_all(dir, ignored);
            }
        });
        return made;
    }();
    return *folders;
}

} // namespace

fs::path makeTempDirectory(const std::string& hint) {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("ORVIA_TEST_TMP");
    fs::path dir = fs::path(base ? base : "/tmp") /
                   (hint + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (base == nullptr) {
        LooseFolders& loose = looseFolders();
        std::lock_guard<std::mutex> hold(loose.lock);
        loose.made.push_back(dir);
    }
    return dir;
}

fs::path useFreshSysroot() {
    fs::path root = makeTempDirectory("sysroot");
    setenv("ORVIA_SYSROOT", root.c_str(), 1);
    orvia::base::setSysroot(root);
    return orvia::base::sysroot();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

namespace {

// Whether a socket of the kind binds the port on every address (as the programs under test bind
// it), with the options they use.
bool bindsFree(int type, int port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(std::uint16_t(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return free;
}

// The system's range for the ports it hands out itself.
std::pair<int, int> ephemeralPorts() {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    return {low, high};
}

} // namespace

int freeLoopbackPort(bool) {
    // Drawn from outside the range the system hands out for outgoing connections, datagram
    // clients and binds to port 0: a port from there, free when looked at, can be taken by any
    // process's next client socket before the program under test binds it. Here only another
    // test's draw can meet it, and each is free for both protocols (several programs bind both).
    const auto [low, high] = ephemeralPorts();
    const int first = low > 12000 ? 10000 : high + 1;
    const int last = low > 12000 ? low - 1 : 65535;
    static std::mutex lock;
    static std::minstd_rand random{std::random_device{}()};
    std::lock_guard guard(lock);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = first + int(random() % unsigned(last - first + 1));
        if (bindsFree(SOCK_STREAM, port) && bindsFree(SOCK_DGRAM, port)) {
            return port;
        }
    }
    return 0;
}

} // namespace orvia::testing
