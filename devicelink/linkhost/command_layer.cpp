// Selection, commands and bulk reads over USB and the LAN. Parameters that travel substituted
// are substituted in a copy, once: the caller's bytes (a client's data area among them) never
// change, and a data request after its query sends the query's parameters substituted once.
#include "devicelink/linkhost/command_layer.h"

#include "devicelink/include/devman_records.h"
#include "devicelink/packet/mfpp_packet.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::linkhost {

namespace {

// Runs commands and bulk reads against one selected device, over USB or the LAN. After bind(), a
// caller goes through select(), which takes the USB manager's lock and settles the transport, then
// command() or readData(), which branch on it, and at last release(), which gives the lock back.
// Methods mostly return a bool and leave the DEVMAN_ERR in m_lastResult. A LAN bulk read needs two
// threads: lanRead() sends the request and waits, while dataNotice() hands it the path of a file
// holding the data, under m_noticeLock.
constexpr DWORD kMaxCommandPayload = 208;
constexpr int kLanCommandTries = 3;
constexpr int kLanDataAttempts = 5;
// A LAN read waits up to 5 s for the event, then looks for the notice up to 3000 times, 100 ms
// apart: about 300 s in all.
constexpr DWORD kNoticeWaitMs = 5000;
constexpr int kNoticePolls = 3000;
constexpr const char* kDataEventName = "OLMTODEVMAN_R7QDATA_RECEIVEEVENT";

// Only for results other than 0: success has no case here and would come out as
// DEVMAN_ERR_UNAVAILABLE.
LONG lanFailure(int rc) {
    switch (rc) {
    case kLanNoAnswer:
        return DEVMAN_ERR_NODEVICE;
    case kLanTooLong:
        return DEVMAN_ERR_INVALIDARG;
    case kLanNoMemory:
        return DEVMAN_ERR_RESOURCE;
    default:
        return DEVMAN_ERR_UNAVAILABLE;
    }
}

// The status of a data notice as a DEVMAN_ERR.
LONG noticeResult(BYTE status) {
    // The choice of error decides about retries: lanRead() sends again only on
    // DEVMAN_ERR_NODEVICE, so 1 and 0xFE are tried again while 0x81 to 0x83 end the read. The 0x84
    // that waitDataNotice() sets for a foreign notice falls to the default.
    switch (status) {
    case 0x80:
    case 0:
        return DEVMAN_OK;
    case 1:
    case 0xFE:
        return DEVMAN_ERR_NODEVICE;
    case 0x81:
        return DEVMAN_ERR_BUSY;
    case 0x82:
        return DEVMAN_ERR_REFUSED;
    case 0x83:
        return DEVMAN_ERR_INVALIDARG;
    default:
        return DEVMAN_ERR_UNAVAILABLE;
    }
}

// The trailer is 8 bytes, a magic and then the byte sum of the data, both in the host's byte order
// and already substituted back. They are copied out because the pointer need not be aligned for a
// DWORD.
bool faxTrailerGood(const BYTE* data, DWORD length, const BYTE* trailer) {
    DWORD magic = 0;
    DWORD sum = 0;
    std::memcpy(&magic, trailer, 4);
    std::memcpy(&sum, trailer + 4, 4);
    return magic == kFaxTrailerMagic && sum == byteSum(data, length);
}

} // namespace

// Adds unsigned bytes modulo 2^32: 01 02 FF gives 258. An empty range gives 0.
DWORD byteSum(const BYTE* data, size_t size) {
    DWORD sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += data[i];
    }
    return sum;
}

CommandLayer::CommandLayer(DeviceManager& usb, const std::atomic<bool>& stopping)
    : m_usb(usb), m_stopping(stopping) {}

// A port query set from outside may carry a null module, as the benchmark's does; then there is
// nothing to free for it.
CommandLayer::~CommandLayer() {
    if (m_ports.module) {
        FreeLibrary(m_ports.module);
    }
    if (m_lanModule) {
        FreeLibrary(m_lanModule);
    }
    if (m_dataEvent) {
        CloseHandle(m_dataEvent);
    }
}

// Can be called again: what is already loaded or created is kept, and a library that failed to
// load is tried once more. A missing library or export is no error here; the methods that need it
// report it when they are called.
void CommandLayer::bind() {
    if (!m_ports.module && (m_ports.module = LoadLibrary("DEVPICKER.DLL"))) {
        m_ports.getPortInfo =
            orvia::base::procAs<PortQuery::GetPortInfoFn>(m_ports.module, "GetPortInfo");
        m_ports.isNetworkPrinterExit = orvia::base::procAs<PortQuery::IsNetworkPrinterExitFn>(
            m_ports.module, "IsNetworkPrinterExit");
    }
    if (!m_lanModule && (m_lanModule = LoadLibrary("LANLINK.DLL"))) {
        m_lan.snmpGet = orvia::base::procAs<LanLink::SnmpGetFn>(m_lanModule, "SnmpGet");
        m_lan.udpCommandSend =
            orvia::base::procAs<LanLink::UdpCommandSendFn>(m_lanModule, "UdpCommandSend");
        m_lan.udpCommandSendResponse = orvia::base::procAs<LanLink::UdpCommandSendResponseFn>(
            m_lanModule, "UdpCommandSendResponse");
    }
    if (!m_dataEvent) {
        // Manual reset, initially unset: it stays set until waitDataNotice() or dataNotice()
        // resets it. Being named, it is the same object for every process that opens it under this
        // name in the same namespace.
        m_dataEvent = CreateEvent(nullptr, TRUE, FALSE, kDataEventName);
    }
}

void CommandLayer::storeDevice(const StoredDevice& device) {
    std::lock_guard g(m_storedLock);
    m_stored = device;
}

// Returns a copy, so the caller can read it without holding m_storedLock.
StoredDevice CommandLayer::storedDevice() {
    std::lock_guard g(m_storedLock);
    return m_stored;
}

// Remembers the printer's device for a later select() without a name and for fax reads. If the
// port lookup fails, the device stored before stays in place.
bool CommandLayer::storePrinterDevice(const char* printerName) {
    orvia::devlink::DEVPORTINFO info{};
    if (m_portCache.lookup(m_ports.getPortInfo, printerName, &info) != 0) {
        return false;
    }
    StoredDevice device;
    device.kind = info.kind;
    if (info.kind == orvia::devlink::DEVPORT_USB) {
        device.usb.vendorId = kOrviaVendorId;
        // The port info holds the product id low byte first, so 34 12 gives 0x1234. The 12 serial
        // characters start at byte 4 and are widened one by one.
        device.usb.productId = WORD(info.info[0] | (info.info[1] << 8));
        for (int i = 0; i < 12; ++i) {
            device.usb.serial[i] = char16_t(info.info[4 + i]);
        }
    } else if (info.kind == orvia::devlink::DEVPORT_NETWORK) {
        std::memcpy(device.address, info.info, 15);
    }
    storeDevice(device);
    return true;
}

// A null or empty name means the stored device; another name is looked up through the port cache.
// The lock is taken and counted before anything can fail, so release() is owed after a false
// return too.
bool CommandLayer::select(const char* deviceName) {
    m_usb.lock().lock();
    ++m_held;
    WORD productId = 0;
    char16_t serial[12] = {};
    if (!deviceName || !*deviceName) {
        StoredDevice stored = storedDevice();
        m_transport = Transport(stored.kind);
        if (m_transport == Transport::Usb) {
            productId = stored.usb.productId;
            std::copy(std::begin(stored.usb.serial), std::end(stored.usb.serial), serial);
        } else if (m_transport == Transport::Lan) {
            std::memcpy(m_address, stored.address, sizeof m_address);
            m_address[15] = 0;
        }
    } else {
        m_deviceName = deviceName;
        orvia::devlink::DEVPORTINFO info{};
        if (m_portCache.lookup(m_ports.getPortInfo, deviceName, &info) != 0) {
            m_lastResult = DEVMAN_ERR_UNAVAILABLE;
            return false;
        }
        m_transport = Transport(info.kind);
        if (m_transport == Transport::Lan) {
            std::memcpy(m_address, info.info, 15);
            m_address[15] = 0;
        } else if (m_transport == Transport::Usb) {
            productId = WORD(info.info[0] | (info.info[1] << 8));
            for (int i = 0; i < 12; ++i) {
                serial[i] = char16_t(info.info[4 + i]);
            }
        }
    }
    switch (m_transport) {
    case Transport::Usb:
        if (!selectUsb(productId, serial)) {
            return false;
        }
        break;
    case Transport::Lan:
        // Over the LAN the device is asked for before any command goes out. A missing export gives
        // DEVMAN_ERR_UNAVAILABLE, while an answer of 0 gives DEVMAN_ERR_NODEVICE and clears
        // m_found.
        if (!m_ports.isNetworkPrinterExit) {
            m_lastResult = DEVMAN_ERR_UNAVAILABLE;
            return false;
        }
        if (m_ports.isNetworkPrinterExit(m_address) == 0) {
            m_lastResult = DEVMAN_ERR_NODEVICE;
            m_found = false;
            return false;
        }
        m_found = true;
        break;
    default:
        m_lastResult = DEVMAN_ERR_UNAVAILABLE;
        return false;
    }
    m_lastResult = DEVMAN_OK;
    return true;
}

// Looks the device up by vendor, product and all 12 serial characters. The index it keeps is what
// usbCommand() and usbRead() work on until release() drops it.
bool CommandLayer::selectUsb(WORD productId, const char16_t* serial) {
    USB_DEVICE_ID id{};
    id.vendorId = kOrviaVendorId;
    id.productId = productId;
    std::copy(serial, serial + 12, id.serial);
    m_found = false;
    m_usbIndex = m_usb.findObject(id);
    if (!m_usbIndex) {
        m_lastResult = DEVMAN_ERR_NODEVICE;
        return false;
    }
    m_found = true;
    return true;
}

// Clears the selection before unlocking, so the next holder of the lock does not find this one's
// transport or address. Without a select() to match, the count is 0 and the lock is left alone.
void CommandLayer::release() {
    m_usbIndex.reset();
    m_transport = Transport::None;
    std::memset(m_address, 0, sizeof m_address);
    if (m_held > 0) {
        --m_held;
        m_usb.lock().unlock();
    }
}

bool CommandLayer::command(const DEVCMD_RECORD& command, DEVCMD_RECORD* answer) {
    switch (m_transport) {
    case Transport::Usb:
        return usbCommand(command, answer);
    case Transport::Lan:
        return lanCommand(command, answer);
    default:
        // With no transport the answer itself is marked invalid too, so a caller that looks only
        // at the record sees the failure.
        answer->code = MFPP_STATUS_INVALID;
        m_lastResult = DEVMAN_ERR_INVALIDARG;
        return false;
    }
}

bool CommandLayer::usbCommand(const DEVCMD_RECORD& command, DEVCMD_RECORD* answer) {
    // Both directions are held to 208 bytes: a command of 208 passes, one of 209 is refused before
    // it reaches the device. For the answer, length is the room the caller offers.
    if (command.length > kMaxCommandPayload || answer->length > kMaxCommandPayload) {
        m_lastResult = DEVMAN_ERR_INVALIDARG;
        return false;
    }
    if (!m_usbIndex) {
        m_lastResult = DEVMAN_ERR_NODEVICE;
        return false;
    }
    // The device objects build the packet from a copy of the parameters.
    m_lastResult = m_usb.usbCommand(*m_usbIndex, command, answer);
    return m_lastResult == DEVMAN_OK;
}

bool CommandLayer::lanCommand(const DEVCMD_RECORD& command, DEVCMD_RECORD* answer) {
    if (!m_lan.udpCommandSendResponse) {
        m_lastResult = DEVMAN_ERR_UNAVAILABLE;
        return false;
    }
    DEVCMD_RECORD request = command;
    std::vector<BYTE> parameters;
    // Only the settings application's parameters travel substituted, with flag 1 to say so. The
    // vector has to outlive the send loop, because request.data points into it.
    if (command.application == MFPP_APP_SETTINGS) {
        request.flag = 1;
        if (command.length > 0 && command.data) {
            parameters.assign(command.data, command.data + command.length);
            orvia::mfpp::substituteBytes(parameters.data(), parameters.size());
            request.data = parameters.data();
        }
    }
    const DWORD capacity = answer->length;
    LanTarget where = target();
    int rc = -1;
    for (int i = 0; i < kLanCommandTries && rc != 0; ++i) {
        // The length goes in as room and comes back as the size received, so each try has to start
        // from the full capacity. Otherwise a try that left 3 there would offer the next one only
        // 3 bytes.
        answer->length = capacity;
        rc = m_lan.udpCommandSendResponse(&where, &request, answer);
    }
    if (rc != 0) {
        answer->length = capacity;
        m_lastResult = lanFailure(rc);
        return false;
    }
    if (answer->application == MFPP_APP_SETTINGS && answer->flag && answer->data) {
        // The length in the answer comes from outside, so the smaller of it and the capacity keeps
        // the substitution inside the caller's buffer.
        orvia::mfpp::substituteBytes(answer->data, std::min(answer->length, capacity));
    }
    // The exchange went through, but the device may still have refused: its status code decides
    // the result, and no further try is made for it.
    m_lastResult = orvia::mfpp::statusResult(answer->code);
    return m_lastResult == DEVMAN_OK;
}

bool CommandLayer::readData(int kind, BYTE* buffer, DWORD length, const DEVCMD_RECORD* query) {
    if (!buffer || length == 0) {
        m_lastResult = DEVMAN_ERR_INVALIDARG;
        return false;
    }
    // A fax read follows the kind of the stored device, whatever transport select() chose. The USB
    // index or LAN address used further down is still the one select() set.
    if (kind == kFaxData) {
        m_transport = Transport(storedDevice().kind);
    }
    switch (m_transport) {
    case Transport::Usb:
        return usbRead(kind, buffer, length);
    case Transport::Lan:
        return lanRead(kind, buffer, length, query);
    default:
        m_lastResult = DEVMAN_ERR_UNAVAILABLE;
        return false;
    }
}

// Reads the data and, for a fax, a trailer that follows it in the same stream. The buffer is
// filled before the trailer is checked, so after a false return its contents must not be used.
bool CommandLayer::usbRead(int kind, BYTE* buffer, DWORD length) {
    if (!m_usbIndex) {
        m_lastResult = DEVMAN_ERR_NODEVICE;
        return false;
    }
    if (!m_usb.readAll(*m_usbIndex, buffer, length)) {
        m_lastResult = DEVMAN_ERR_BUSY;
        return false;
    }
    orvia::mfpp::substituteBytes(buffer, length);
    if (kind == kFaxData) {
        // The count goes in before the sum is checked, so the sum covers these four bytes as well.
        // A fax buffer must therefore reach at least 4 bytes past kFaxCountOffset.
        std::memcpy(buffer + kFaxCountOffset, &length, 4);
        BYTE trailer[8] = {};
        if (!m_usb.readAll(*m_usbIndex, trailer, sizeof trailer)) {
            m_lastResult = DEVMAN_ERR_BUSY;
            return false;
        }
        orvia::mfpp::substituteBytes(trailer, sizeof trailer);
        if (!faxTrailerGood(buffer, length, trailer)) {
            m_lastResult = DEVMAN_ERR_BUSY;
            return false;
        }
    }
    m_lastResult = DEVMAN_OK;
    return true;
}

// Sends the request, then waits for a notice naming the file with the data, up to five times. No
// answer to the send, or no notice in time, leads to another attempt; any other failure ends the
// read at once. The application, code and flag are set here, so a query contributes only its
// remaining fields, such as its parameters.
bool CommandLayer::lanRead(int kind, BYTE* buffer, DWORD length, const DEVCMD_RECORD* query) {
    if (!m_lan.udpCommandSend) {
        m_lastResult = DEVMAN_ERR_UNAVAILABLE;
        return false;
    }
    DEVCMD_RECORD request{};
    if (query) {
        request = *query;
    }
    request.application = kind == kFaxData ? MFPP_APP_FAX_RECEIVE : MFPP_APP_SETTINGS;
    request.code = kind == kFaxData ? MFPP_CMD_FAX_SEND_DATA_LAN : MFPP_CMD_SYSINFO_OR_SEND;
    request.flag = 1;
    std::vector<BYTE> parameters;
    if (request.length > 0 && request.data) {
        parameters.assign(request.data, request.data + request.length);
        orvia::mfpp::substituteBytes(parameters.data(), parameters.size());
        request.data = parameters.data();
    }
    LanTarget where = target();
    int attempt = 0;
    bool done = false;
    LONG result = DEVMAN_ERR_NODEVICE;
    for (; attempt < kLanDataAttempts && !done; ++attempt) {
        // Armed before the send: a device that answers at once must not find nobody waiting.
        armNotice();
        int rc = m_lan.udpCommandSend(&where, m_lanSequence, &request);
        if (rc == kLanNoAnswer) {
            disarmNotice();
            continue;
        }
        if (rc != 0) {
            disarmNotice();
            result = lanFailure(rc);
            done = true;
            break;
        }
        result = waitDataNotice(kind, buffer, length);
        if (result == DEVMAN_OK) {
            orvia::mfpp::substituteBytes(buffer, length);
            done = true;
            break;
        }
        // While stopping there is no new attempt, so shutdown does not have to sit through the
        // remaining waits.
        if (result == DEVMAN_ERR_NODEVICE && !m_stopping) {
            continue;
        }
        done = true;
        break;
    }
    // One number serves all attempts of a read, so a late notice for the first attempt still
    // satisfies the second. The next read gets a new number, and 0 is skipped when the counter
    // wraps.
    if (++m_lanSequence == 0) {
        m_lanSequence = 1;
    }
    if (!done) {
        result = DEVMAN_ERR_NODEVICE;
    }
    m_lastResult = result;
    return result == DEVMAN_OK;
}

// Clears what an earlier notice left and records the sequence to expect. All of it happens under
// one lock, so dataNotice() sees either the old state or the complete new one.
void CommandLayer::armNotice() {
    std::lock_guard g(m_noticeLock);
    m_noticeStatus = 0;
    m_received = false;
    m_waiting = true;
    m_expectedSequence = m_lanSequence;
}

void CommandLayer::disarmNotice() {
    std::lock_guard g(m_noticeLock);
    m_waiting = false;
}

// First waits for the event, then polls for the notice that dataNotice() stores. Each way out
// disarms the wait, and a file accepted and opened here is deleted after reading.
LONG CommandLayer::waitDataNotice(int kind, BYTE* buffer, DWORD length) {
    auto stopWaiting = [this](LONG result) {
        disarmNotice();
        return result;
    };
    if (!m_dataEvent || WaitForSingleObject(m_dataEvent, kNoticeWaitMs) != WAIT_OBJECT_0) {
        return stopWaiting(DEVMAN_ERR_NODEVICE);
    }
    ResetEvent(m_dataEvent);
    bool success = false;
    bool got = false;
    std::string path;
    BYTE status = 0;
    for (int i = 0; i < kNoticePolls && !m_stopping; ++i) {
        {
            std::lock_guard g(m_noticeLock);
            if (m_received) {
                m_received = false;
                got = true;
                status = m_noticeStatus;
                path = m_noticePath;
                // Status 0x80 alone is not enough: with sequence 7 expected, a notice for 6 is
                // turned into 0x84, its file is deleted, and the read ends with
                // DEVMAN_ERR_UNAVAILABLE without another attempt.
                success = status == 0x80 && m_noticeSequence == m_expectedSequence;
                if (!success && status == 0x80) {
                    // Data of another request: never taken for this one.
                    status = 0x84;
                    m_noticeStatus = status;
                    DeleteFile(path.c_str());
                }
            }
        }
        if (got) {
            break;
        }
        Sleep(100);
    }
    // Disarmed before the file is read: from here on a further notice is discarded by dataNotice()
    // and cannot replace this one.
    stopWaiting(0);
    if (!success) {
        // Status 0 is also what remains when no notice came or the layer is stopping, so here it
        // means no device, although noticeResult() maps 0 to success.
        return status == 0 ? DEVMAN_ERR_NODEVICE : noticeResult(status);
    }
    if (path.empty()) {
        return DEVMAN_ERR_UNAVAILABLE;
    }
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return DEVMAN_ERR_UNAVAILABLE;
    }
    DWORD got1 = 0;
    bool ok = ReadFile(file, buffer, length, &got1, nullptr) != FALSE;
    LONG result = ok ? DEVMAN_OK : DEVMAN_ERR_UNAVAILABLE;
    if (ok && kind == kFaxData) {
        std::memcpy(buffer + kFaxCountOffset, &got1, 4);
        BYTE trailer[8] = {};
        DWORD got2 = 0;
        // The trailer follows the data in the same file, so this read goes on where the first one
        // stopped. Fewer than 8 bytes fail the check below.
        ReadFile(file, trailer, sizeof trailer, &got2, nullptr);
        orvia::mfpp::substituteBytes(trailer, sizeof trailer);
        // The data are substituted back by the caller; the sum is taken over the plain bytes.
        std::vector<BYTE> plain(buffer, buffer + got1);
        orvia::mfpp::substituteBytes(plain.data(), plain.size());
        if (got2 != sizeof trailer || !faxTrailerGood(plain.data(), got1, trailer)) {
            result = DEVMAN_ERR_BUSY;
        }
    }
    CloseHandle(file);
    DeleteFile(path.c_str());
    return result;
}

// Called from another thread than the one waiting in lanRead(). With a read armed, it stores the
// notice and leaves the file to the waiter; the sequence is compared there, not here.
void CommandLayer::dataNotice(BYTE status, WORD sequence, const std::string& path) {
    std::lock_guard g(m_noticeLock);
    if (m_waiting) {
        m_noticeStatus = status;
        m_noticeSequence = sequence;
        m_noticePath = path.substr(0, 261);
        m_received = true;
        return;
    }
    // Nobody is waiting: the event is reset so that it cannot wake the next read early, and the
    // file is deleted because no one else will take it.
    if (m_dataEvent) {
        ResetEvent(m_dataEvent);
    }
    DeleteFile(path.c_str());
}

// Returns lanlink's own result, or -1 when the export is not bound; m_lastResult is not touched.
int CommandLayer::snmpGet(const char* oid, BYTE* buffer, DWORD length) {
    if (!m_lan.snmpGet) {
        return -1;
    }
    LanTarget where = target();
    SNMPGET_REQUEST request{};
    // The record starts zeroed and one byte is held back, so an object id that is too long is cut
    // but still terminated.
    std::strncpy(request.oid, oid, sizeof request.oid - 1);
    request.capacity = length;
    request.value = buffer;
    return m_lan.snmpGet(&where, nullptr, &request);
}

// Builds the target from the address select() kept; after release() that address is empty.
LanTarget CommandLayer::target() const {
    LanTarget t{};
    std::memcpy(t.host, m_address, sizeof m_address);
    t.host[15] = 0;
    return t;
}

} // namespace orvia::linkhost
