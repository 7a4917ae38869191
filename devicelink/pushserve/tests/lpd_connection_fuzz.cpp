// The LPD receiver's reading of a connection, fed what a peer sends: the first byte picks the
// manager's instruction (discard, file, no data, refuse), the rest is the byte stream, after
// which the peer stops sending. A manager is registered for "MFPP0200" jobs keyed "ML01" at 8
// and its mailslot exists, so a routed job waits for the instruction that the harness gives.
#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/lpd_connection.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/kernel/mailslot.h"
#include "platform/testing/fuzz_input.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace orvia::push;
using namespace orvia::devlink;

namespace {

constexpr const char* kManager = "\\\\.\\mailslot\\fuzz\\manager";

struct Fixture {
    Registrations registrations;
    PushSettings settings;
    std::string folder;
    HANDLE slot;
    Fixture() {
        folder = (orvia::testing::useFuzzSysroot() / "receive").string();
        std::filesystem::create_directories(folder);
        settings.idleSeconds = 2;
        settings.commandSeconds = 2;
        settings.maxData = 1 << 20;
        OLMREGINFO r{};
        std::memcpy(r.replyName, kManager, std::strlen(kManager));
        std::memcpy(r.tag, "MFPP0200", 8);
        r.keyOffset = 8;
        r.keyLength = 4;
        std::memcpy(r.key, "ML01", 4);
        registrations.add(r);
        slot = CreateMailslot(kManager, 0, 0, nullptr);
    }
    // The notices of the last input are not the next one's.
    void drain() {
        std::vector<BYTE> buffer(1 << 17);
        DWORD next = 0, n = 0;
        while (GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr) &&
               next != MAILSLOT_NO_MESSAGE &&
               ReadFile(slot, buffer.data(), DWORD(buffer.size()), &n, nullptr)) {
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (size == 0) {
        return 0;
    }
    static constexpr DWORD kModes[] = {LPDMODE_DISCARD, LPDMODE_FILE, LPDMODE_NO_DATA,
                                       LPDMODE_REFUSE};
    const DWORD mode = kModes[data[0] % 4];
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return 0;
    }
    {
        LpdConnection connection(sockets[0], 1, fixture.registrations, fixture.settings,
                                 fixture.folder);
        connection.start();
        std::atomic<bool> done{false};
        // The manager answers as soon as the connection waits for it (earlier calls are ignored).
        std::thread manager([&] {
            while (!done && !connection.finished()) {
                connection.instruction(mode, "job.dat");
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        std::size_t at = 1;
        while (at < size) {
            ssize_t n = ::send(sockets[1], data + at, size - at, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            at += std::size_t(n);
        }
        ::shutdown(sockets[1], SHUT_WR);
        while (!connection.finished()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        done = true;
        manager.join();
    } // the connection closes its socket
    ::close(sockets[1]);
    fixture.drain();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fixture.folder, ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    return 0;
}
