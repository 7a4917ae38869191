// What the scanner source reads from a device, from any bytes, through the whole page: the
// device's answers and image header, then its lines through the line pipeline. kInterface 0 is
// a USB device: a still-image device of the harness's own answers every read from the input
// (the queries of the device description, the scan request's answer, the image header and the
// page's data blocks) after the first byte. 1 is a device on the LAN: the input after the first
// byte is the push server's writes into the scan-data ring, {u8 what; u16 length; bytes}, what 0
// a block, 1 the ring's geometry and indexes, 2 the job's end. The first byte picks the image asked
// for.
#include "devicelink/include/push_records.h"
#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/stream.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/fuzz_input.h"
#include "platform/usb/usb_device.h"
#include "scan/scansource/net_if.h"
#include "scan/scansource/usb_if.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

extern const int kInterface;

using namespace orvia::scan;
using namespace orvia::devlink;

namespace {

constexpr WORD kProduct = 0x0102;

class Host : public ImageIFHost {
public:
    const TWIF_IMAGEPARAM& GetImageRequest() override { return request; }
    BOOL IsCancelled() override { return cancelled ? TRUE : FALSE; }
    TW_UINT16 SetConditionCode(TW_UINT16) override { return TWRC_FAILURE; }
    void UpdateProgress(DWORD, DWORD) override {}
    void StartScanStandbyThread() override {}
    // A wait the device asks for (busy, no paper) is the user's cancel: inputs stay fast.
    void PumpMessages() override {
        if (!scanning) {
            cancelled = true;
        }
    }
    BOOL AbortScan() override { return TRUE; }

    TWIF_IMAGEPARAM request{};
    bool scanning = false;
    bool cancelled = false;
};

// 1 inch square, black and white, grey or colour, at 100 or 150 dpi.
TWIF_IMAGEPARAM requestFor(BYTE choice) {
    TWIF_IMAGEPARAM r{};
    const float dpi = (choice & 4) ? 150.f : 100.f;
    r.xRes = r.yRes = dpi;
    r.imageWidth = r.imageLength = DWORD(dpi);
    switch (choice % 3) {
    case 0:
        r.pixelType = TWPT_BW;
        r.bitsPerPixel = 1;
        break;
    case 1:
        r.pixelType = TWPT_GRAY;
        r.bitsPerPixel = 8;
        break;
    default:
        r.pixelType = TWPT_RGB;
        r.bitsPerPixel = 24;
        break;
    }
    r.bitDepthReduction = (choice & 8) ? 1 : TWBR_THRESHOLD;
    r.frameRight = r.frameBottom = 1.f;
    r.physicalWidth = 8.5f;
    r.physicalHeight = 11.f;
    r.bytesPerLine = (r.imageWidth * r.bitsPerPixel + 31) / 32 * 4;
    r.outputChannelOrder = (choice & 16) ? 5 : 0;
    return r;
}

// Reads lines until the page ends or fails, never more than the page holds.
void readPage(CTwainImageIF& source, const TWIF_IMAGEPARAM& request) {
    std::vector<BYTE> line(std::size_t(request.bytesPerLine) + 64);
    for (DWORD i = 0; i <= request.imageLength + 1; ++i) {
        if (source.ReadLine(line.data()) != 0) {
            break;
        }
    }
}

// The still-image device: every read of the IN pipe takes the next input bytes.
struct DeviceBytes {
    std::mutex lock;
    std::vector<BYTE> bytes;
    std::size_t at = 0;
};
DeviceBytes g_device;

class Pipe : public orvia::base::KernelObject, public orvia::base::Stream {
public:
    BOOL read(void* buffer, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        std::lock_guard guard(g_device.lock);
        // A bulk read gives at most a packet's worth, as the device's endpoint does.
        std::size_t n = std::min<std::size_t>({size, 512, g_device.bytes.size() - g_device.at});
        if (n > 0) {
            std::memcpy(buffer, g_device.bytes.data() + g_device.at, n);
        }
        g_device.at += n;
        *transferred = DWORD(n);
        return TRUE;
    }
    BOOL write(const void*, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        *transferred = size;
        return TRUE;
    }
};

class Device : public Pipe, public orvia::base::IoControl {
public:
    BOOL ioControl(DWORD code, const void*, DWORD, void* out, DWORD outSize,
                   DWORD* returned) override {
        if (code == STILL_IOCTL_GET_DEVICE_DESCRIPTOR &&
            outSize >= sizeof(STILL_DEVICE_DESCRIPTOR)) {
            STILL_DEVICE_DESCRIPTOR d{0x2F6B, kProduct, 0x100, 0x409};
            std::memcpy(out, &d, sizeof d);
            *returned = sizeof d;
            return TRUE;
        }
        if (code == STILL_IOCTL_GET_PIPE_CONFIGURATION &&
            outSize >= sizeof(USB_PIPE_CONFIGURATION)) {
            USB_PIPE_CONFIGURATION c{};
            c.numberOfPipes = 2;
            c.pipes[0] = {512, 0x03, 0, USB_PIPE_BULK};
            c.pipes[1] = {512, 0x82, 0, USB_PIPE_BULK};
            std::memcpy(out, &c, sizeof c);
            *returned = sizeof c;
            return TRUE;
        }
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
};

void usbScan(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        orvia::base::registerDeviceOpener(
            "\\\\.\\USBSCAN", [](std::string_view name, DWORD, DWORD, DWORD, DWORD) -> HANDLE {
                if (name == "\\\\.\\USBSCAN0") {
                    return orvia::base::registerHandle(std::make_shared<Device>());
                }
                if (name == "\\\\.\\USBSCAN0\\0" || name == "\\\\.\\USBSCAN0\\1") {
                    return orvia::base::registerHandle(std::make_shared<Pipe>());
                }
                SetLastError(ERROR_FILE_NOT_FOUND);
                return INVALID_HANDLE_VALUE;
            });
        return true;
    }();
    (void)registered;
    {
        std::lock_guard guard(g_device.lock);
        g_device.bytes.assign(data + 1, data + size);
        g_device.at = 0;
    }
    Host host;
    host.request = requestFor(data[0]);
    CTwImgIFUsb usb(host, "fuzz", kProduct);
    TWIF_DEVINFO info{};
    if (!usb.GetDevInfo(&info) || !usb.PrepareScan(host.request, 1, FALSE) ||
        !usb.StartScan(FALSE)) {
        return;
    }
    host.scanning = true;
    readPage(usb, host.request);
    usb.EndScan();
}

// The LAN interface with the device's description set as SNMP would have given it. It loads
// no lanlink (none lies in the folder it is given): nothing is sent, and no instrumented module
// is unloaded under the fuzzer.
class Lan : public CTwImgIFNW {
public:
    Lan(ImageIFHost& host)
        : CTwImgIFNW(host, "fuzz", "127.0.0.1", orvia::testing::useFuzzSysroot().string() + "/") {
        m_devInfo.minXRes = m_devInfo.minYRes = m_devInfo.commonMinXRes = m_devInfo.commonMinYRes =
            75;
        m_devInfo.maxXRes = m_devInfo.maxYRes = m_devInfo.commonMaxXRes = m_devInfo.commonMaxYRes =
            600;
        m_devInfo.imageKinds = 7;
    }
    // The page as StartScan takes it once the device accepted the scan (lanlink sends that).
    bool startPage() { return ReadScanImageHeader() && CTwainImageIF::StartScan(FALSE); }
};

void lanScan(const std::uint8_t* data, std::size_t size) {
    Host host;
    host.request = requestFor(data[0]);
    Lan lan(host);
    if (!lan.PrepareScan(host.request, 1, FALSE)) {
        return;
    }
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kScanRingName);
    BYTE* view = mapping ? static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))
                         : nullptr;
    if (view == nullptr) {
        if (mapping) {
            CloseHandle(mapping);
        }
        return;
    }
    auto& header = *reinterpret_cast<SCANRING_HEADER*>(view);
    header.transferState = SCANRING_RUNNING;
    header.endCode = -1;
    bool ended = false;
    int blocks = 0;
    for (std::size_t at = 1; at + 3 <= size;) {
        const BYTE what = data[at] % 3;
        std::size_t length = std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8;
        at += 3;
        length = std::min(length, size - at);
        const BYTE* bytes = data + at;
        at += length;
        if (what == 0 && blocks < kScanBlockCount - 1) {
            const int w = header.writeIndex >= 0 && header.writeIndex < kScanBlockCount
                              ? header.writeIndex
                              : 0;
            BYTE* block = view + sizeof(SCANRING_HEADER) + std::size_t(w) * kScanBlockSize;
            const DWORD n = DWORD(std::min<std::size_t>(length, kScanBlockSize - kScanBlockHeader));
            // The length word is the writer's: as the input gives it when it has 4 bytes more.
            DWORD claimed = n;
            if (length >= 4 && (bytes[0] & 0x80)) {
                std::memcpy(&claimed, bytes, 4);
            }
            std::memcpy(block, &claimed, 4);
            std::memcpy(block + kScanBlockHeader, bytes, n);
            header.writeIndex = int16_t((w + 1) % kScanBlockCount);
            ++blocks;
        } else if (what == 1) {
            // The geometry and the indexes, as a foreign writer could leave them (the state
            // stays the harness's, so every input ends).
            std::memcpy(view, bytes, std::min<std::size_t>(length, 16));
        } else if (what == 2) {
            LONG code = 0;
            std::memcpy(&code, bytes, std::min<std::size_t>(length, 4));
            header.endCode = code;
            header.transferState = SCANRING_FINISHED;
            ended = true;
        }
    }
    if (!ended) {
        header.endCode = 0;
        header.transferState = SCANRING_FINISHED;
    }
    // The writer's wake-up of the reader.
    if (HANDLE start = OpenEvent(EVENT_ALL_ACCESS, FALSE, kScanStartEvent)) {
        SetEvent(start);
        CloseHandle(start);
    }
    if (lan.startPage()) {
        host.scanning = true;
        readPage(lan, host.request);
    }
    lan.EndScan();
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto& folder = orvia::testing::useFuzzSysroot();
    (void)folder;
    if (size == 0) {
        return 0;
    }
    if (kInterface == 0) {
        usbScan(data, size);
    } else {
        lanScan(data, size);
    }
    return 0;
}
