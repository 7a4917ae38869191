// The LAN manager's reading of what pushserve and the devices send it, from any bytes: the
// input is a run of notices {u8 kind; u8 connection; u16 length; payload}, kind 0 a control
// file, 1 a data end (the payload's first 4 bytes its code), 2 an idle answer, 3 a pass of the
// command thread after the payload's first byte in seconds, 4 a device's notice datagram. The
// jobs they make run against a host of the harness's own and the scan-data ring.
#include "devicelink/lpdadmin/job_list.h"
#include "devicelink/lpdadmin/notice_dispatch.h"
#include "devicelink/pushserve/tests/scan_ring.h"
#include "platform/testing/fuzz_input.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace orvia::lpdadmin;

namespace {

class Host : public JobHost {
public:
    int sendCommand(DWORD, const void*, std::size_t) override { return 0; }
    void notifyLinkhost(ULONG_PTR, const void* data, DWORD size) override {
        // linkhost reads every byte it is handed
        const BYTE* p = static_cast<const BYTE*>(data);
        for (DWORD i = 0; i < size; ++i) {
            sum += p[i];
        }
    }
    std::string receiveFolder() override { return folder; }
    DWORD connectionTimeout() override { return 30; }
    ULONGLONG now() override { return clock; }
    void setDataEvent() override {}

    std::string folder;
    ULONGLONG clock = 1000000;
    unsigned sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path work = orvia::testing::useFuzzSysroot() / "orvwork";
    static orvia::push::testing::ScanRing ring;
    Host host;
    host.folder = work.string();
    std::filesystem::create_directories(work);
    NoticeHooks hooks;
    hooks.registrationEnabled = [] { return true; };
    hooks.isPrinterAddress = [](const std::string&) { return true; };
    hooks.registerAt = [](const std::string&) { return 0; };
    hooks.notifyLinkhost = [&](ULONG_PTR d, const void* p, DWORD n) {
        host.notifyLinkhost(d, p, n);
    };
    {
        JobList jobs(host);
        std::size_t at = 0;
        while (at + 4 <= size) {
            const BYTE kind = data[at];
            const DWORD connection = data[at + 1];
            std::size_t length = std::size_t(data[at + 2]) | std::size_t(data[at + 3]) << 8;
            at += 4;
            length = std::min(length, size - at);
            const BYTE* payload = data + at;
            at += length;
            switch (kind % 5) {
            case 0:
                jobs.controlFile(connection, payload, length);
                break;
            case 1: {
                LONG code = 0;
                std::memcpy(&code, payload, std::min<std::size_t>(length, 4));
                jobs.dataEnd(connection, code);
                break;
            }
            case 2:
                jobs.idleNotice(connection);
                break;
            case 3:
                host.clock += (length > 0 ? payload[0] : 1) * 1000ull;
                jobs.pass();
                break;
            default:
                dispatchUdpNotice(hooks, "192.168.0.20", payload, length);
                break;
            }
        }
        jobs.pass();
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(work, ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    return 0;
}
