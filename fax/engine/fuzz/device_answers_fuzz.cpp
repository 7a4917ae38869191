// The fax engine's reading of the device's answers, from any bytes: bytes 0-3 and 4-7 are the
// two status answers, 8-19 the device information, 20-33 the send result that linkhost passes
// on from the device, the rest is the received document block the device hands over (its
// length word says the rest's length, or more than the buffer holds when byte 0 has bit 7), and
// also answers the system item. The block is taken, its private area read and the document
// stored as the transfer worker does; the log records are made from what the device said.
#include "fax/engine/fax_device.h"
#include "fax/engine/fax_document.h"
#include "fax/engine/fax_transfer.h"
#include "fax/engine/transfer_host.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/testing/fuzz_input.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace orvia::faxengine;

namespace {

class Host : public TransferHost {
public:
    explicit Host(CFaxDevice& device) : m_device(device) {}
    LRESULT SendRequest(WPARAM, void*) override { return 0; }
    void PumpMessages() override {}
    void PostLogChanged(WPARAM, LPARAM) override {}
    TransferSettings LoadSettings() override {
        TransferSettings s;
        s.deviceName = "fax";
        return s;
    }
    CFaxDevice& Device() override { return m_device; }

private:
    CFaxDevice& m_device;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = orvia::testing::useFuzzSysroot() / "fax";
    std::filesystem::create_directories(folder / "receive");
    std::vector<BYTE> head(34, 0);
    std::copy_n(data, std::min<std::size_t>(size, head.size()), head.begin());
    const std::vector<BYTE> rest(data + std::min<std::size_t>(size, head.size()), data + size);

    DevmanApi api;
    api.open = [](const char*) { return reinterpret_cast<HANDLE>(intptr_t(3)); };
    api.close = [](HANDLE) { return LONG(0); };
    api.readDBItem = [&](HANDLE, DWORD, BYTE* buffer, DWORD length) {
        std::copy_n(rest.begin(), std::min<std::size_t>(length, rest.size()), buffer);
        return LONG(0);
    };
    api.getDeviceStatus = [&](HANDLE, DWORD kind, BYTE* answer) {
        std::memcpy(answer, head.data() + (kind == 2 ? 4 : 0), 4);
        return LONG(0);
    };
    api.getDevInfo = [&](HANDLE, BYTE* answer, DWORD length, BYTE, BYTE) {
        std::memcpy(answer, head.data() + 8, std::min<DWORD>(length, 12));
        return LONG(0);
    };
    api.recvPcFax = [&](HANDLE, BYTE* buffer, DWORD capacity) {
        std::copy_n(rest.begin(), std::min<std::size_t>(capacity, rest.size()), buffer);
        const DWORD length = DWORD(rest.size()) + ((head[0] & 0x80) ? DWORD(kReceiveCapacity) : 0);
        std::memcpy(buffer + kReceiveCapacity, &length, 4);
        return LONG(0);
    };
    api.recvPcFaxDone = [](HANDLE, BOOL) { return LONG(0); };

    FaxDeviceHost deviceHost;
    deviceHost.deviceName = [] { return std::string("fax"); };
    CFaxDevice device(&deviceHost, api);
    BYTE status[4] = {};
    device.GetDeviceStatus(status);
    device.GetDeviceStatus2(status, "fax");
    BYTE info[12] = {};
    device.GetDeviceInfo(info, "fax");
    device.ReadCharsetInfo("fax");
    device.IsDeviceCodePageUsable();
    char text[32] = "Arventa 03-1234";
    device.ConvertText(1, text, int(sizeof text));

    Host host(device);
    CFaxTransfer transfer((folder / "send").string() + "/", (folder / "receive").string() + "/");
    transfer.Attach(&host, folder.string());
    RECEIVEINFO received{};
    transfer.ReceiveOne(&received);
    transfer.MakeReceivedLogRecord(&received, FALSE);

    // The send result as linkhost leaves it for the worker.
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 14,
                                       "ArventaPcFaxSendResultR7Q");
    if (mapping) {
        if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 14)) {
            std::memcpy(view, head.data() + 20, 14);
            UnmapViewOfFile(view);
        }
        SENDRESULTINFO result{};
        if (transfer.ReadSendResult(&result)) {
            transfer.MakeSentLogRecord(&result);
        }
        CloseHandle(mapping);
    }
    transfer.IsDeviceSending();

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "receive", ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    return 0;
}
