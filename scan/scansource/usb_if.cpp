// The USB image interface: device search and pipes, queries, the scan request with its busy
// and empty-feeder answers, and the page's data blocks.
#include "scan/scansource/usb_if.h"

#include "devicelink/packet/mfpp_packet.h"
#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/mfc/control_ids.h"
#include "platform/usb/usb_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

namespace orvia::scan {
namespace {

constexpr WORD kVendorId = 0x2F6B;
// The search tries the numbers 0 to 14, so a device with a higher number is not found.
constexpr int kDeviceNames = 15;
// Endpoint addresses as USB defines them: the top bit marks the direction into the host, so 0x82
// is read and 0x03 is written.
constexpr BYTE kWriteEndpoint = 0x03;
constexpr BYTE kReadEndpoint = 0x82;

constexpr BYTE kUsbCmdStandby = 0x10;
constexpr BYTE kCmdQuery = 0x22;
constexpr BYTE kUsbCmdScanRequest = 0x41;
constexpr BYTE kUsbCmdCancel = 0x50;
constexpr BYTE kUsbCmdPageRequest = 0x62;

std::string deviceName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\USBSCAN%d", n);
    return name;
}

bool readDescriptor(HANDLE h, STILL_DEVICE_DESCRIPTOR* d) {
    DWORD returned = 0;
    // An answer shorter than the structure counts as a failure, so no caller compares ids that
    // were only partly filled in.
    return DeviceIoControl(h, STILL_IOCTL_GET_DEVICE_DESCRIPTOR, d, sizeof *d, d, sizeof *d,
                           &returned, nullptr) &&
           returned >= sizeof *d;
}

DWORD word(const BYTE* answer, int index) {
    DWORD v = 0;
    // The index counts 4-byte words, not bytes. Copying avoids any need for alignment; the bytes
    // are taken in the host's own order.
    std::memcpy(&v, answer + 4 * index, 4);
    return v;
}

} // namespace

// CUsbScanCtrl

// The first of the numbered names, opened with the access and sharing given, that is the
// maker's device with the product id.
static std::optional<std::string> findDevice(WORD productId, DWORD access, DWORD share) {
    for (int n = 0; n < kDeviceNames; ++n) {
        std::string candidate = deviceName(n);
        HANDLE h = CreateFile(candidate.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            continue;
        }
        STILL_DEVICE_DESCRIPTOR d{};
        bool match = readDescriptor(h, &d) && d.vendorId == kVendorId && d.productId == productId;
        // Closed before the match is judged, so the search leaves no handle open on any path.
        CloseHandle(h);
        if (match) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool CUsbScanCtrl::FindDeviceName(std::string* name, WORD productId) {
    // Read access with full sharing lets the search succeed while the device is already open
    // elsewhere with sharing. The name is left as it was when nothing is found.
    auto found = findDevice(productId, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (found) {
        *name = *found;
    }
    return found.has_value();
}

// Opened without sharing: a device another program holds counts as absent.
bool CUsbScanCtrl::IsDevicePresent(WORD productId) {
    return findDevice(productId, GENERIC_READ | GENERIC_WRITE, 0).has_value();
}

// Takes the first device of the vendor whatever its product id, provided that its descriptor and
// its text can both be read. The three results are written only on success.
bool CUsbScanCtrl::FindFirstDevice(std::string* name, WORD* productId, std::u16string* product) {
    for (int n = 0; n < kDeviceNames; ++n) {
        std::string candidate = deviceName(n);
        HANDLE h = CreateFile(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            continue;
        }
        STILL_DEVICE_DESCRIPTOR d{};
        STILL_DESCRIPTOR_REQUEST request{USB_STRING_DESCRIPTOR_TYPE, 2, 0x0409};
        BYTE text[66] = {};
        DWORD returned = 0;
        bool found = readDescriptor(h, &d) && d.vendorId == kVendorId &&
                     DeviceIoControl(h, STILL_IOCTL_GET_USB_DESCRIPTOR, &request, sizeof request,
                                     text, sizeof text, &returned, nullptr);
        CloseHandle(h);
        if (found) {
            *name = candidate;
            *productId = d.productId;
            product->clear();
            // A USB string descriptor starts with two bytes, its length and type, followed by
            // 16-bit characters, low byte first. 18 bytes returned make (18 - 2) / 2 = 8
            // characters; the limit of 32 is what fits in text after those two bytes.
            DWORD chars = returned >= 2 ? std::min<DWORD>((returned - 2) / 2, 32) : 0;
            for (DWORD i = 0; i < chars; ++i) {
                product->push_back(char16_t(text[2 + 2 * i] | (text[3 + 2 * i] << 8)));
            }
            return true;
        }
    }
    return false;
}

bool CUsbScanCtrl::UsbScanOpen(WORD productId) {
    // The lock covers opening and closing, not the transfers: UsbScanRead and UsbScanWrite take no
    // lock, so a long read does not hold up another thread's open.
    std::lock_guard guard(m_openLock);
    return OpenLocked(productId);
}

void CUsbScanCtrl::UsbScanClose() {
    std::lock_guard guard(m_openLock);
    CloseLocked();
}

bool CUsbScanCtrl::UsbScanOpenAndWrite(WORD productId, const BYTE* buffer, DWORD length) {
    // Held over both steps, so that no UsbScanClose from another thread can fall between the open
    // and the write.
    std::lock_guard guard(m_openLock);
    return OpenLocked(productId) && UsbScanWrite(buffer, length);
}

// The caller holds m_openLock. An open device is kept as it is and gives true; otherwise the call
// ends with the device and both pipes open, or with everything closed again.
bool CUsbScanCtrl::OpenLocked(WORD productId) {
    m_productId = productId;
    if (m_device != nullptr) {
        return true;
    }
    std::string name;
    if (!FindDeviceName(&name, productId)) {
        return false;
    }
    HANDLE device =
        CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        m_lastError = GetLastError();
        return false;
    }
    m_device = device;
    USB_PIPE_CONFIGURATION config{};
    DWORD returned = 0;
    if (!DeviceIoControl(m_device, STILL_IOCTL_GET_PIPE_CONFIGURATION, &config, sizeof config,
                         &config, sizeof config, &returned, nullptr)) {
        CloseLocked();
        return false;
    }
    // The number of pipes comes from the driver's answer, so it is held to the size of the array
    // before it is used as a loop limit.
    DWORD count = std::min<DWORD>(config.numberOfPipes, USB_MAX_PIPES);
    for (DWORD i = 0; i < count; ++i) {
        BYTE endpoint = config.pipes[i].endpointAddress;
        std::atomic<HANDLE>* target = endpoint == kWriteEndpoint  ? &m_writePipe
                                      : endpoint == kReadEndpoint ? &m_readPipe
                                                                  : nullptr;
        // Skips endpoints the scan does not use, and a second pipe with the same address, whose
        // handle would otherwise replace the first and leave it unclosed.
        if (target == nullptr || *target != nullptr) {
            continue;
        }
        // A pipe is opened by the device's name with the pipe's index after it: the second pipe of
        // USBSCAN0 is USBSCAN0\1.
        std::string pipe = name + "\\" + std::to_string(i);
        HANDLE h =
            CreateFile(pipe.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            CloseLocked();
            return false;
        }
        *target = h;
    }
    // A device without the scanner's two pipes cannot scan.
    if (m_readPipe == nullptr || m_writePipe == nullptr) {
        CloseLocked();
        return false;
    }
    return true;
}

void CUsbScanCtrl::CloseLocked() {
    for (std::atomic<HANDLE>* h : {&m_readPipe, &m_writePipe, &m_device}) {
        // Taking the handle out before closing it means that each one is closed once. A second
        // call, or a call after a half-finished open, finds null and passes on.
        if (HANDLE open = h->exchange(nullptr)) {
            CloseHandle(open);
        }
    }
}

bool CUsbScanCtrl::UsbScanRead(BYTE* buffer, DWORD length, DWORD* count) {
    *count = 0;
    // Loaded once, so the test and ReadFile use the same value even if CloseLocked clears the
    // member in between.
    HANDLE pipe = m_readPipe;
    return pipe != nullptr && ReadFile(pipe, buffer, length, count, nullptr) != FALSE;
}

bool CUsbScanCtrl::UsbScanReadAll(BYTE* buffer, DWORD length) {
    DWORD done = 0;
    while (done < length) {
        DWORD got = 0;
        // One read may bring less than was asked for, so the loop goes on from where it stopped. A
        // read that succeeds with no bytes is a failure here; without that test the loop might
        // never end.
        if (!UsbScanRead(buffer + done, length - done, &got) || got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

bool CUsbScanCtrl::UsbScanWrite(const BYTE* buffer, DWORD length) {
    HANDLE pipe = m_writePipe;
    DWORD written = 0;
    // A partial write counts as a failure, since the device would be left waiting for the rest of
    // a packet.
    return pipe != nullptr && WriteFile(pipe, buffer, length, &written, nullptr) &&
           written == length;
}

// CTwImgIFUsb

CTwImgIFUsb::CTwImgIFUsb(ImageIFHost& host, std::string name, WORD productId)
    : CTwImgIFDevice(host, std::move(name)) {
    m_productId = productId;
    m_kindText = "USB";
}

CTwImgIFUsb::~CTwImgIFUsb() {
    // The pipeline's workers read through this object: they end before it goes.
    EndScan();
    m_ctrl.UsbScanClose();
}

BOOL CTwImgIFUsb::Open(int) {
    return m_ctrl.UsbScanOpen(m_productId) ? TRUE : FALSE;
}

BOOL CTwImgIFUsb::Close() {
    m_ctrl.UsbScanClose();
    return TRUE;
}

BOOL CTwImgIFUsb::IsOnLine(int) {
    if (CUsbScanCtrl::IsDevicePresent(m_productId)) {
        return TRUE;
    }
    SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
    return FALSE;
}

size_t CTwImgIFUsb::BuildCommand(BYTE command, const BYTE* parameters, BYTE length, BYTE* packet,
                                 size_t capacity) const {
    DEVCMD_RECORD record{};
    record.code = command;
    record.application = MFPP_APP_SCAN;
    record.length = length;
    record.data = const_cast<BYTE*>(parameters);
    // A size of 0 is taken by the callers to mean that no packet could be built, and nothing is
    // sent then.
    return mfpp::buildCommand(record, 0, mfpp::ByteOrder::HighFirst, packet, capacity);
}

bool CTwImgIFUsb::SendCommand(BYTE command, const BYTE* parameters, BYTE length) {
    BYTE packet[mfpp::kMaxPacket];
    size_t size = BuildCommand(command, parameters, length, packet, sizeof packet);
    return size > 0 && m_ctrl.UsbScanWrite(packet, DWORD(size));
}

// Sends the item number, then reads an 8-byte head and the data it announces. Success does not
// mean that the buffer is full: an item may answer with fewer bytes than the capacity, so callers
// must look at length. On failure length is 0.
bool CTwImgIFUsb::QueryDevice(DWORD item, BYTE* buffer, DWORD capacity, DWORD* length) {
    *length = 0;
    BYTE parameter[4];
    std::memcpy(parameter, &item, 4);
    BYTE head[8] = {};
    if (!SendCommand(kCmdQuery, parameter, 4) || !m_ctrl.UsbScanReadAll(head, 8)) {
        return false;
    }
    DWORD n = 0;
    // The data length lies at bytes 2 to 5 of the head, off a 4-byte boundary, hence the copy.
    std::memcpy(&n, head + 2, 4);
    if (n > capacity) {
        // The answer's bytes would be taken for the next answer: the device starts afresh.
        m_ctrl.UsbScanClose();
        return false;
    }
    // Read into a buffer of its own first, so a transfer that breaks off leaves the caller's
    // buffer unchanged.
    std::vector<BYTE> data(n);
    if (n > 0 && !m_ctrl.UsbScanReadAll(data.data(), n)) {
        return false;
    }
    std::copy(data.begin(), data.end(), buffer);
    *length = n;
    return true;
}

// Collects the device's abilities from several queries in a local structure. m_devInfo and the
// caller's copy are replaced only when all of them have succeeded, so a failure halfway keeps the
// earlier data whole.
BOOL CTwImgIFUsb::GetDevInfo(TWIF_DEVINFO* out) {
    SetErrStatus(0);
    TWIF_DEVINFO info{};
    auto fail = [&] {
        SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
        return FALSE;
    };
    if (!m_ctrl.UsbScanOpen(m_productId)) {
        return fail();
    }
    BYTE a[128] = {};
    DWORD n = 0;
    if (!QueryDevice(0xA201, a, 104, &n) || n < 104) {
        return fail();
    }
    const BYTE* e0 = a;
    // The 104 bytes are two records of 13 words, one for each document source; word 0 holds the
    // source's kind, and 0 marks a record that is not used.
    const BYTE* e1 = a + 52;
    for (const BYTE* e : {e0, e1}) {
        if (word(e, 0) == 3) {
            info.documentSources |= 2;
        } else if (word(e, 0) == 5) {
            info.documentSources |= 1;
        }
    }
    // Words: 5 max Y, 6 max X, 7 min Y, 8 min X, 9/10 mono prescan Y/X, 11/12 colour Y/X.
    auto r = [](const BYTE* e, int i) { return word(e, i) / 10000; };
    const BYTE* first = word(e0, 0) != 0 ? e0 : e1;
    // With two sources the plain range spans both and the common range is their overlap: 100 to
    // 600 and 200 to 300 give 100 to 600 and a common 200 to 300. With one source the two ranges
    // are equal.
    if (word(e0, 0) != 0 && word(e1, 0) != 0) {
        info.minXRes = std::min(r(e0, 8), r(e1, 8));
        info.minYRes = std::min(r(e0, 7), r(e1, 7));
        info.maxXRes = std::max(r(e0, 6), r(e1, 6));
        info.maxYRes = std::max(r(e0, 5), r(e1, 5));
        info.commonMinXRes = std::max(r(e0, 8), r(e1, 8));
        info.commonMinYRes = std::max(r(e0, 7), r(e1, 7));
        info.commonMaxXRes = std::min(r(e0, 6), r(e1, 6));
        info.commonMaxYRes = std::min(r(e0, 5), r(e1, 5));
    } else {
        info.minXRes = info.commonMinXRes = r(first, 8);
        info.minYRes = info.commonMinYRes = r(first, 7);
        info.maxXRes = info.commonMaxXRes = r(first, 6);
        info.maxYRes = info.commonMaxYRes = r(first, 5);
    }
    info.previewYMono = r(first, 9);
    info.previewXMono = r(first, 10);
    info.previewYColor = r(first, 11);
    info.previewXColor = r(first, 12);

    if (!QueryDevice(0xA206, a, 12, &n)) {
        return fail();
    }
    // Goes through whole words only, as many as the device sent. The bits add up over the words,
    // and a format other than these three adds none.
    for (DWORD i = 0; i + 4 <= n; i += 4) {
        DWORD format = word(a, int(i / 4));
        info.imageKinds |= format == 1 ? 1 : format == 22 ? 2 : format == 61 ? 4 : 0;
    }
    if (!QueryDevice(0xA204, a, 36, &n)) {
        return fail();
    }
    // The options count only if the answer is complete and bit 1 of its first word is set.
    // Otherwise they are 0 and the margins are not asked for.
    DWORD options = n == 36 && (word(a, 0) & 2) ? word(a, 1) : 0;
    if (options & 1) {
        // QueryDevice writes only the bytes it received. Without the clearing, words missing from
        // a short answer would still hold the previous query's data; now they read as 0.
        std::memset(a, 0, sizeof a);
        if (!QueryDevice(0xA207, a, 128, &n)) {
            return fail();
        }
        auto margin = [&](int i, DWORD* value, BYTE bit) {
            DWORD v = word(a, i);
            *value = v <= 4000 ? v : 0;
            // A margin above 4000 has just been turned into 0, and a zero margin gets no flag:
            // 4200 leaves the bit clear, 100 sets it.
            if (*value != 0) {
                info.marginFlags |= bit;
            }
        };
        // The device's order is top, bottom, left, right, while the flag bits run left 1, top 2,
        // right 4, bottom 8.
        margin(0, &info.marginTop, 2);
        margin(1, &info.marginBottom, 8);
        margin(2, &info.marginLeft, 1);
        margin(3, &info.marginRight, 4);
    }
    std::memset(a, 0, sizeof a);
    if (!QueryDevice(0xA208, a, 68, &n)) {
        return fail();
    }
    info.productDocInfo = word(a, 1);
    m_devInfo = info;
    if (out != nullptr) {
        *out = info;
    }
    return TRUE;
}

BOOL CTwImgIFUsb::PrepareScan(const TWIF_IMAGEPARAM& request, DWORD newJob, BOOL preview) {
    // While this is false, Read takes its bytes straight from the pipe. A header kept from an
    // earlier page is forgotten too, as it would be taken for the first one of the new page.
    m_scanning = false;
    m_sdhObtained = false;
    return CTwImgIFDevice::PrepareScan(request, newJob, preview);
}

// Sent by the standby thread while the scan ends a page and starts the next, so the device is
// opened for it when the scan has closed it. A standby that fails is the standby thread's to
// judge after its retries, not the scan's error at once.
BOOL CTwImgIFUsb::SendScanStandby() {
    BYTE packet[mfpp::kMaxPacket];
    // Built here and not through SendCommand, because the write has to happen under the same lock
    // as the open.
    size_t size = BuildCommand(kUsbCmdStandby, nullptr, 0, packet, sizeof packet);
    return size > 0 && m_ctrl.UsbScanOpenAndWrite(m_productId, packet, DWORD(size)) ? TRUE : FALSE;
}

BOOL CTwImgIFUsb::StartScan(BOOL preview) {
    // A status of 0 keeps the error that an earlier step has already set.
    auto failClosed = [&](DWORD status) {
        if (status != 0) {
            SetErrStatus(status);
        }
        m_ctrl.UsbScanClose();
        return FALSE;
    };
    if (!m_ctrl.UsbScanOpen(m_productId)) {
        return failClosed(IF_ERR_STS_DEVICE_COMM_ERR);
    }
    // Tells a broken transfer from a refusal: if the exchange failed, the communication error is
    // set below; if the device answered but the request was not accepted, the status is left
    // alone.
    bool sent = true;
    BOOL accepted = RequestScan(preview, [&](const SCAN_REQUEST_PARAM& param, BYTE* status) {
        BYTE answer[28] = {};
        sent =
            SendCommand(kUsbCmdScanRequest, reinterpret_cast<const BYTE*>(&param), sizeof param) &&
            m_ctrl.UsbScanReadAll(answer, sizeof answer);
        // Byte 15 of the answer is the status. The job id from byte 20 on is taken only with 0x43,
        // so another answer does not overwrite the id that cancelling uses.
        if (sent && answer[15] == 0x43) {
            std::memcpy(&m_jobId, answer + 20, sizeof m_jobId);
        }
        *status = answer[15];
        return sent;
    });
    if (!accepted) {
        return failClosed(sent ? 0 : IF_ERR_STS_DEVICE_COMM_ERR);
    }
    if (!SendCommand(kUsbCmdPageRequest, reinterpret_cast<const BYTE*>(&m_jobId), sizeof m_jobId)) {
        return failClosed(IF_ERR_STS_DEVICE_COMM_ERR);
    }
    // Leftovers of the previous page must go before this one is read, or Read would hand them out
    // as its first lines.
    m_blocks.clear();
    m_pageEndCalls = 0;
    if (!ReadScanImageHeader()) {
        // A header read whole but refused leaves the device sending the page it announced;
        // cancelled and drained here, its lines would answer the next session's commands.
        if (GetErrStatus() != IF_ERR_STS_DEVICE_COMM_ERR) {
            CancelAcceptedJob();
        }
        return failClosed(0);
    }
    // Set only after the image header, which does not come in data blocks, and before the base
    // class starts its part of the scan: from here on Read goes through GetScanData.
    m_scanning = true;
    // Drops a signal left from the page before, which would otherwise answer for this one.
    m_nextPageSignalled = false;
    return CTwImgIFDevice::StartScan(preview);
}

void CTwImgIFUsb::FailData(DWORD status, TW_UINT16 condition) {
    SetErrStatus(status);
    Host().SetConditionCode(condition);
}

bool CTwImgIFUsb::ReadDataHeader() {
    return m_ctrl.UsbScanReadAll(reinterpret_cast<BYTE*>(&m_scnDatHdr), sizeof m_scnDatHdr);
}

// Command 2 tells whether another page follows, and command 3 reports a device error. Headers with
// another application code change nothing.
void CTwImgIFUsb::ExamineHeader() {
    if (m_scnDatHdr.byAppCode != MFPP_APP_SCAN) {
        return;
    }
    if (m_scnDatHdr.byCommand == 2) {
        SetNextPageExist(m_scnDatHdr.parameter == 1 ? TRUE : FALSE);
    } else if (m_scnDatHdr.byCommand == 3) {
        SetErrStatus(IF_ERR_STS_DEVICE_CHECK_ERR);
    }
}

// Makes sure that a block is waiting, or tells why none is. After each block it reads the
// following header as well, so a page end or an error is known before the next block is asked for;
// m_sdhObtained marks that header as read but not yet used.
CTwImgIFUsb::Fetch CTwImgIFUsb::GetScanData() {
    // Tested before the page end, so that data already received is handed out first.
    if (!m_blocks.empty()) {
        return Fetch::Block;
    }
    if (IsPageEnded()) {
        return Fetch::PageEnd;
    }
    if (!m_sdhObtained) {
        if (!ReadDataHeader()) {
            FailData(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_BUMMER);
            return Fetch::Failure;
        }
        ExamineHeader();
    }
    m_sdhObtained = false;
    DWORD length = m_scnDatHdr.dwLength;
    // A header without data closes the page; NotifyPageEnd lets those waiting on IsPageEnded go
    // on.
    if (length == 0) {
        NotifyPageEnd();
        return Fetch::PageEnd;
    }
    // More than the page can still hold is not this page's data.
    if (length > m_bytesExpected) {
        FailData(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_BUMMER);
        return Fetch::Failure;
    }
    Block block;
    try {
        block.data.resize(length);
    } catch (const std::bad_alloc&) {
        FailData(IF_ERR_STS_MEMORY_ERR, TWCC_LOWMEMORY);
        return Fetch::Failure;
    }
    if (!m_ctrl.UsbScanReadAll(block.data.data(), length)) {
        FailData(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_OPERATIONERROR);
        return Fetch::Failure;
    }
    TWIF_SCANPARAM& sp = m_scanParam;
    // Counts whole lines: 10000 bytes at 300 a line add 33. The test keeps a line length of 0 from
    // dividing.
    sp.linesReceived += sp.bytesPerRawLine ? length / sp.bytesPerRawLine : 0;
    // Lowered with every block, so the length check above holds for the page as a whole and not
    // just for one block.
    m_bytesExpected -= length;
    sp.bytesRemaining = DWORD(m_bytesExpected);
    m_blocks.push_back(std::move(block));
    if (!ReadDataHeader()) {
        FailData(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_BUMMER);
        return Fetch::Failure;
    }
    m_sdhObtained = true;
    ExamineHeader();
    return Fetch::Block;
}

// Returns 0 when the buffer was filled with data, 2 when the page had ended and blank bytes fill
// the rest, and -1 on failure. In the first two cases got equals length.
int CTwImgIFUsb::Read(BYTE* buffer, DWORD length, DWORD* got) {
    *got = 0;
    if (!m_scanning) {
        if (IsPageEnded()) {
            std::memset(buffer, BlankByte(), length);
            *got = length;
            return 2;
        }
        DWORD count = 0;
        bool ok = m_ctrl.UsbScanReadAll(buffer, length);
        count = ok ? length : 0;
        *got = count;
        return ok ? 0 : -1;
    }
    DWORD done = 0;
    while (done < length) {
        Fetch f = GetScanData();
        if (f == Fetch::PageEnd) {
            // Sleeps on calls 0, 32, 64 and so on, so a reader that keeps asking for blank lines
            // after the page end does not take the processor for itself.
            if (m_pageEndCalls++ % 32 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (GetErrStatus() != 0) {
                return -1;
            }
            // With 100 bytes asked for and 60 left in the last block, the other 40 are blank and
            // got is 100.
            std::memset(buffer + done, BlankByte(), length - done);
            *got = length;
            return 2;
        }
        if (f == Fetch::Failure) {
            return -1;
        }
        Block& b = m_blocks.front();
        // A read may end inside a block or run over several. With 500 bytes left in the block and
        // 300 wanted it takes 300, and offset keeps the place for the next call.
        size_t take = std::min<size_t>(b.data.size() - b.offset, length - done);
        std::memcpy(buffer + done, b.data.data() + b.offset, take);
        b.offset += take;
        done += DWORD(take);
        if (b.offset == b.data.size()) {
            m_blocks.pop_front();
        }
    }
    *got = length;
    // The header read ahead may have reported an error, so the read fails even though its bytes
    // were all copied.
    return GetErrStatus() != 0 ? -1 : 0;
}

void CTwImgIFUsb::CancelAcceptedJob() {
    if (SendCommand(kUsbCmdCancel, reinterpret_cast<const BYTE*>(&m_jobId), sizeof m_jobId)) {
        m_sdhObtained = false;
        // Not examined: headers of a cancelled page must not change the next-page flag or the
        // error status.
        DrainPage(false);
    }
}

// Reads the rest of the page and throws it away, so that the pipe stands at the start of the
// device's next answer. It begins with the header GetScanData may have read ahead. Only one thread
// may read the pipe meanwhile. False means that a read failed, and the page end is then not
// notified.
bool CTwImgIFUsb::DrainPage(bool examine) {
    std::vector<BYTE> scratch;
    for (;;) {
        if (!m_sdhObtained && !ReadDataHeader()) {
            return false;
        }
        m_sdhObtained = false;
        if (m_scnDatHdr.dwLength == 0) {
            if (examine) {
                ExamineHeader();
            }
            NotifyPageEnd();
            return true;
        }
        // Thrown away in pieces: a lying length costs reads, never memory.
        DWORD left = m_scnDatHdr.dwLength;
        // 150000 bytes go in reads of 65536, 65536 and 18928.
        scratch.resize(std::min<DWORD>(left, 65536));
        while (left > 0) {
            DWORD n = std::min<DWORD>(left, DWORD(scratch.size()));
            if (!m_ctrl.UsbScanReadAll(scratch.data(), n)) {
                return false;
            }
            left -= n;
        }
    }
}

BOOL CTwImgIFUsb::EndScan() {
    bool drained = true;
    // Draining makes sense only for an unfinished page on a working pipe, and only once the reader
    // has finished; two threads reading the pipe would each get part of the data.
    if (!Host().IsCancelled() && GetErrStatus() != IF_ERR_STS_DEVICE_COMM_ERR && m_scanning &&
        !IsPageEnded() && ReaderFinished()) {
        drained = DrainPage(true);
    }
    m_scanning = false;
    NotifyPageEnd();
    m_blocks.clear();
    // The base class ends its part even if draining failed; that failure still makes the result
    // FALSE.
    BOOL ended = CTwImgIFDevice::EndScan();
    return drained ? ended : FALSE;
}

BOOL CTwImgIFUsb::Abort() {
    // The standby request is withdrawn first, so the standby thread is not asked to go on while
    // the job is being cancelled.
    Host().StopScanStandbyThread();
    SCAN_JOB_ID none{};
    // A tag equal to that of a fresh SCAN_JOB_ID means that no job id has been taken, so there is
    // nothing to cancel.
    if (std::memcmp(m_jobId.tag, none.tag, sizeof none.tag) == 0) {
        return FALSE;
    }
    BOOL result = TRUE;
    if (!SendCommand(kUsbCmdCancel, reinterpret_cast<const BYTE*>(&m_jobId), sizeof m_jobId)) {
        SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
        result = FALSE;
    }
    // Gives the reader about a second, 100 turns of 10 ms, to reach the page end by itself. The
    // rest is drained here only if the reader has finished without getting there.
    for (int i = 0; i < 100 && !IsPageEnded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ReaderFinished() && GetErrStatus() != IF_ERR_STS_DEVICE_COMM_ERR && m_scanning &&
        !IsPageEnded()) {
        if (!DrainPage(false)) {
            return FALSE;
        }
    }
    CTwainImageIF::Abort();
    return result;
}

void CTwImgIFUsb::SetNextPageExist(BOOL exists) {
    CTwainImageIF::SetNextPageExist(exists);
    // Set after the value is stored, so a waiter that sees the signal also reads the new answer.
    m_nextPageSignalled = true;
}

// Waits about 30 seconds, 3000 turns of 10 ms, for a header to tell. Pumping messages keeps the
// windows alive meanwhile. The exchange uses the signal up, so the next page needs one of its own;
// if none comes, the answer is that no page follows.
BOOL CTwImgIFUsb::IsNextPageExist() {
    for (int turn = 0; turn < 3000; ++turn) {
        if (m_nextPageSignalled.exchange(false)) {
            return CTwainImageIF::IsNextPageExist();
        }
        Host().PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CTwainImageIF::SetNextPageExist(FALSE);
    return FALSE;
}

} // namespace orvia::scan
