#include "platform/testing/test_support.h"

#include "platform/base/sysroot.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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

fs::path makeTempDirectory(const std::string& hint) {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("ORVIA_TEST_TMP");
    fs::path dir = fs::path(base ? base : "/tmp") /
                   (hint + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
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

int freeLoopbackPort(bool udp) {
    int fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

} // namespace orvia::testing
