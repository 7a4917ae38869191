// The notice handlers. Events come from USB interrupt threads and from the window thread, so
// the push-scan counter and the send-result mapping are kept under one lock; a fax decline,
// which needs the device, is handed to the worker.
#include "devicelink/linkhost/device_events.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/kernel/file_mapping.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstring>

namespace orvia::linkhost {

namespace {

constexpr BYTE kAppMarker = 1;
constexpr DWORD kAddressSize = 16;
constexpr DWORD kScanRequestSize = 24;
// SendMessageTimeout blocks the thread that delivers the event, so this bounds how long a fax
// program that doesn't answer can hold it up.
constexpr UINT kNoticeTimeoutMs = 5000;
constexpr DWORD kMaxNoticePath = 261;

HWND telesendWindow() {
    return FindWindow(kTelesendWindowClass, nullptr);
}

// Yields nullopt unless the value was read, is of type REG_SZ and holds text; launchPushScan
// starts no program without it.
std::optional<std::string> installFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    char value[MAX_PATH] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even when the registry
    // value was stored without its terminator.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, "DefaultDir", nullptr, &type, reinterpret_cast<BYTE*>(value),
                              &size);
    RegCloseKey(key);
    size_t length = strnlen(value, sizeof value);
    // With MAX_PATH at 260, a length of 259 means the value filled every byte offered and had no
    // terminator, so 258 characters is the longest folder accepted.
    if (rc != ERROR_SUCCESS || type != REG_SZ || length == 0 || length >= MAX_PATH - 1) {
        return std::nullopt;
    }
    return std::string(value, length);
}

} // namespace

DeviceEvents::DeviceEvents(CommandLayer& layer, std::function<void()> declineFax)
    : m_layer(layer), m_declineFax(std::move(declineFax)) {}

// The last send result stays mapped until here, so the fax program can still open it by name after
// its notice has returned.
DeviceEvents::~DeviceEvents() {
    if (m_resultView) {
        UnmapViewOfFile(m_resultView);
    }
    if (m_resultMapping) {
        CloseHandle(m_resultMapping);
    }
}

// Unpacks dwData as id in bits 0 to 15, result in bits 16 to 23 and marker in bits 24 to 31:
// 0x01000002 is marker 1, result 0, id 2 (fax data). A wrong marker or a null payload is dropped
// before any byte is read.
void DeviceEvents::netReceive(ULONG_PTR dwData, const BYTE* data, DWORD size) {
    if (((dwData >> 24) & 0xFF) != kAppMarker || !data) {
        return;
    }
    const WORD id = WORD(dwData & 0xFFFF);
    const BYTE result = BYTE((dwData >> 16) & 0xFF);
    switch (id) {
    case DATAID_DEVICE_DATA:
    case DATAID_FAX_DATA: {
        // A sequence id and a terminated path, both inside the payload.
        if (size < 3) {
            return;
        }
        const char* path = reinterpret_cast<const char*>(data + 2);
        size_t length = strnlen(path, size - 2);
        // A length equal to size - 2 means no terminator lies inside the payload. With size 3 the
        // single path byte gives length 0 or an unterminated length 1, so 4 bytes is the smallest
        // payload that passes.
        if (length == size - 2 || length == 0 || length > kMaxNoticePath) {
            return;
        }
        // The sequence id comes low byte first: bytes 0x34, 0x12 give 0x1234.
        m_layer.dataNotice(result, WORD(data[0] | (data[1] << 8)), std::string(path, length));
        return;
    }
    case DATAID_PCFAX_FAXINMEMORY:
    case DATAID_PUSHSCAN:
    case DATAID_PCFAX_SENDRSLT: {
        if (size < kAddressSize) {
            return;
        }
        // The extra zero byte terminates an address that uses all 16 bytes.
        char address[kAddressSize + 1] = {};
        std::memcpy(address, data, kAddressSize);
        const BYTE* event = data + kAddressSize;
        // This may be 0, which a waiting fax accepts since its handler takes no event data. A push
        // scan needs 24 more bytes (40 in all) and a send result 14 (30 in all); their handlers
        // check that.
        DWORD length = size - kAddressSize;
        if (id == DATAID_PCFAX_FAXINMEMORY) {
            dispatch(MFPP_APP_FAX_RECEIVE, MFPP_EVENT_FAX_WAITING, event, length, 2, address);
        } else if (id == DATAID_PUSHSCAN) {
            dispatch(MFPP_APP_PUSH_SCAN, MFPP_EVENT_PUSH_SCAN, event, length, 2, address);
        } else {
            dispatch(MFPP_APP_FAX_SEND_RESULT, MFPP_EVENT_SEND_RESULT, event, length, 2, address);
        }
        return;
    }
    default:
        return; // the reception notice (4) and unknown ids
    }
}

// Application and event must match as a pair; other combinations are dropped. The handlers run on
// the caller's thread and copy what they need, so data and deviceId have to stay valid only until
// the return.
void DeviceEvents::dispatch(BYTE application, BYTE event, const BYTE* data, DWORD length,
                            DWORD kind, const void* deviceId) {
    if (application == MFPP_APP_FAX_RECEIVE && event == MFPP_EVENT_FAX_WAITING) {
        faxReceive(kind, deviceId);
    } else if (application == MFPP_APP_FAX_SEND_RESULT && event == MFPP_EVENT_SEND_RESULT) {
        faxSendResult(data, length);
    } else if (application == MFPP_APP_PUSH_SCAN && event == MFPP_EVENT_PUSH_SCAN) {
        launchPushScan(data, length, kind, deviceId);
    }
}

void DeviceEvents::faxReceive(DWORD kind, const void* deviceId) {
    if (!deviceId || (kind != 1 && kind != 2)) {
        return;
    }
    StoredDevice device;
    device.kind = kind;
    if (kind == 1) {
        std::memcpy(&device.usb, deviceId, sizeof device.usb);
    } else {
        std::memcpy(device.address, deviceId, strnlen(static_cast<const char*>(deviceId), 16));
        // Text of 16 bytes without a terminator loses its last character here; a dotted IPv4
        // address has at most 15 and is kept whole.
        device.address[15] = 0;
    }
    // Stored before anyone is told: a selection without a name, made in response to the notice,
    // must already find this device.
    m_layer.storeDevice(device);
    if (HWND telesend = telesendWindow()) {
        SendMessageTimeout(telesend, WM_FAXNOTICE_RECEIVE, 0, 0, SMTO_NORMAL, kNoticeTimeoutMs,
                           nullptr);
        return;
    }
    // Reached only when no fax program window exists. The callback just posts to the worker, so
    // this thread doesn't use the device itself.
    if (m_declineFax) {
        m_declineFax();
    }
}

// Publishes the result in a named mapping, then tells the fax program to read it. With no window,
// or fewer than 14 bytes, an earlier result stays as it is.
void DeviceEvents::faxSendResult(const BYTE* data, DWORD length) {
    HWND telesend = telesendWindow();
    if (!telesend || !data || length < kSendResultSize) {
        return;
    }
    {
        std::lock_guard g(m_lock);
        // A new mapping per result, sized by it: an older, smaller one would not hold it.
        if (m_resultView) {
            UnmapViewOfFile(m_resultView);
            m_resultView = nullptr;
        }
        if (m_resultMapping) {
            CloseHandle(m_resultMapping);
            m_resultMapping = nullptr;
        }
        // The old view and handle must be closed first: while a handle is open the name lives on,
        // and this call would return the old mapping with its old size.
        HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, length,
                                           kSendResultMapping);
        if (!mapping) {
            return;
        }
        // Must directly follow the creation, before another call changes the last error. Each
        // mapping made here has at least 14 bytes, so a 30-byte result is cut to its first 14 and
        // fits.
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            // The reader still holds the older result's mapping: write what fits it.
            length = kSendResultSize;
        }
        void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, length);
        if (!view) {
            CloseHandle(mapping);
            return;
        }
        std::memcpy(view, data, length);
        // Kept open after the notice, because the name disappears with the last handle.
        m_resultMapping = mapping;
        m_resultView = view;
    }
    // Sent after the lock is left; otherwise a slow fax program would also hold up push scans and
    // lastPushScanFile, which take the same lock.
    SendMessageTimeout(telesend, WM_FAXNOTICE_SENDRESULT, 0, 0, SMTO_NORMAL, kNoticeTimeoutMs,
                       nullptr);
}

// Writes the device and the first 24 request bytes to a numbered file, then starts the scan
// application with that file's path.
void DeviceEvents::launchPushScan(const BYTE* request, DWORD length, DWORD kind,
                                  const void* deviceId) {
    if ((kind != 1 && kind != 2) || !deviceId || !request || length < kScanRequestSize) {
        return;
    }
    PUSHSCAN_FILE record{};
    record.kind = kind;
    if (kind == 1) {
        const auto* id = static_cast<const USB_DEVICE_ID*>(deviceId);
        // Product id 0x1234 is stored as 0x34, 0x12. Bytes 2 and 3 keep the zeros of the
        // initialised record.
        record.device[0] = LOBYTE(id->productId);
        record.device[1] = HIBYTE(id->productId);
        for (int i = 0; i < 12; ++i) {
            // Keeps the low byte of each UTF-16 character, which is the whole character for an
            // ASCII serial.
            record.device[4 + i] = BYTE(id->serial[i] & 0xFF);
        }
    } else {
        std::memcpy(record.device, deviceId, strnlen(static_cast<const char*>(deviceId), 16));
    }
    std::memcpy(record.request, request, kScanRequestSize);

    char temp[MAX_PATH];
    DWORD n = GetTempPath(sizeof temp, temp);
    // GetTempPath returns the size it needs when the buffer is too small, so a count not below the
    // buffer size means no path was written.
    if (n == 0 || n >= sizeof temp) {
        return;
    }
    std::string folder = std::string(temp, n) + "Orvwork";
    if (!CreateDirectory(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return;
    }
    std::string path;
    {
        std::lock_guard g(m_lock);
        char name[32];
        std::snprintf(name, sizeof name, "/PshScn_%03d.dat", m_pushCounter);
        path = folder + name;
        // Runs from 001 to 999 and back to 001, where CREATE_ALWAYS replaces the old file. Name
        // and counter change under one lock, so two threads can't get the same number in one
        // round.
        m_pushCounter = m_pushCounter >= 999 ? 1 : m_pushCounter + 1;
        m_lastPushScan = path;
    }
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, &record, sizeof record, &written, nullptr);
        // Closed before the scan application starts: the file was opened without sharing, so the
        // other process couldn't open it until then.
        CloseHandle(file);
    }
    auto install = installFolder();
    if (!install) {
        return;
    }
    // Started by its absolute path in the install folder, never through a search path.
    std::string program = *install + "\\capturer.exe";
    std::string commandLine = "\"" + program + "\" -S\"" + path + "\"";
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcess may write into the command line, hence the modifiable data(). The quotes keep
    // paths with spaces together. Closing the returned handles doesn't end the new process.
    if (CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
        CloseHandle(info.hProcess);
        if (info.hThread) {
            CloseHandle(info.hThread);
        }
    }
}

std::string DeviceEvents::lastPushScanFile() {
    std::lock_guard g(m_lock);
    return m_lastPushScan;
}

} // namespace orvia::linkhost
