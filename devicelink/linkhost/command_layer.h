// The device manager object's command side: which device a request addresses (selected by a
// printer name or taken from the stored device), and the two transports for a command with
// its answer and for bulk data: USB through the device objects, LAN through lanlink's exports.
// Every operation records its DEVMAN_ERR as the last result.
#pragma once

#include "devicelink/include/devpicker_records.h"
#include "devicelink/include/mfpp_records.h"
#include "devicelink/linkhost/device_manager.h"
#include "devicelink/linkhost/lan_binding.h"
#include "devicelink/linkhost/port_cache.h"
#include "platform/base/types.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace orvia::linkhost {

enum class Transport { None = 0, Usb = 1, Lan = 2 };

// Data kinds of readData.
inline constexpr int kItemData = 2;
inline constexpr int kFaxData = 12;
// Where the fax data's byte count is stored in the caller's buffer, and its trailer.
inline constexpr DWORD kFaxCountOffset = 0x800000;
inline constexpr DWORD kFaxBufferMinimum = 0x800004;
inline constexpr DWORD kFaxTrailerMagic = 0x12345678;

// The device used when a selection names none: set by reception notices and fax reception.
struct StoredDevice {
    DWORD kind{0}; // 1 USB, 2 LAN
    USB_DEVICE_ID usb{};
    char address[16]{};
};

// devpicker's port query, bound by name at start.
struct PortQuery {
    using GetPortInfoFn = int (*)(const char*, orvia::devlink::DEVPORTINFO*);
    using IsNetworkPrinterExitFn = int (*)(const char*);
    HMODULE module{nullptr};
    GetPortInfoFn getPortInfo{nullptr};
    IsNetworkPrinterExitFn isNetworkPrinterExit{nullptr};
};

class CommandLayer {
public:
    // `stopping` ends every wait.
    CommandLayer(DeviceManager& usb, const std::atomic<bool>& stopping);
    ~CommandLayer();
    CommandLayer(const CommandLayer&) = delete;
    CommandLayer& operator=(const CommandLayer&) = delete;

    // Loads devpicker and lanlink and binds their entry points; creates the data event. What
    // is missing stays unavailable.
    void bind();
    // For tests: entry points of our own in place of the libraries.
    void setPortQuery(PortQuery query) { m_ports = query; }
    void setLanLink(LanLink link) { m_lan = link; }

    // Enters the lock in every case; true when the device named (or the stored one for an
    // empty name) is selected.
    bool select(const char* deviceName);
    // Clears the selection and leaves the lock.
    void release();

    // One command and its answer on the selected device (answer.length is the capacity of
    // answer.data). The caller's parameter bytes are never changed.
    bool command(const DEVCMD_RECORD& command, DEVCMD_RECORD* answer);
    // Bulk data of the given kind after a query; `query` is the command record of that query
    // (LAN only), or null.
    bool readData(int kind, BYTE* buffer, DWORD length, const DEVCMD_RECORD* query);

    LONG lastResult() const { return m_lastResult; }
    void setLastResult(LONG result) { m_lastResult = result; }
    Transport transport() const { return m_transport; }
    const std::string& deviceName() const { return m_deviceName; }
    const char* currentAddress() const { return m_address; }

    // The stored device, written by notices from any thread.
    void storeDevice(const StoredDevice& device);
    StoredDevice storedDevice();
    // Makes the printer's device the stored one; false when its port cannot be asked.
    bool storePrinterDevice(const char* printerName);

    // lanlink's SNMP read of one value into buffer (capacity length); lanlink's result.
    int snmpGet(const char* oid, BYTE* buffer, DWORD length);

    // The data notice of the LAN manager (window thread): taken when a data request waits,
    // otherwise its file is deleted.
    void dataNotice(BYTE status, WORD sequence, const std::string& path);
    const PortQuery& portQuery() const { return m_ports; }

private:
    bool selectUsb(WORD productId, const char16_t* serial);
    bool usbCommand(const DEVCMD_RECORD& command, DEVCMD_RECORD* answer);
    bool lanCommand(const DEVCMD_RECORD& command, DEVCMD_RECORD* answer);
    bool usbRead(int kind, BYTE* buffer, DWORD length);
    bool lanRead(int kind, BYTE* buffer, DWORD length, const DEVCMD_RECORD* query);
    void armNotice();
    void disarmNotice();
    LONG waitDataNotice(int kind, BYTE* buffer, DWORD length);
    LanTarget target() const;

    DeviceManager& m_usb;
    const std::atomic<bool>& m_stopping;
    PortQuery m_ports;
    PortInfoCache m_portCache;
    LanLink m_lan;
    HMODULE m_lanModule{nullptr};
    HANDLE m_dataEvent{nullptr};

    Transport m_transport{Transport::None};
    std::optional<size_t> m_usbIndex;
    char m_address[16]{};
    std::string m_deviceName;
    LONG m_lastResult{10};
    bool m_found{false};
    int m_held{0}; // how often select entered the lock without a release
    WORD m_lanSequence{1};

    std::mutex m_storedLock;
    StoredDevice m_stored;

    // The data notice, written by the window thread and polled by the worker.
    std::mutex m_noticeLock;
    bool m_waiting{false};
    bool m_received{false};
    BYTE m_noticeStatus{0};
    WORD m_noticeSequence{0};
    WORD m_expectedSequence{0};
    std::string m_noticePath;
};

// The sum of all bytes taken as unsigned, in 32 bits (the fax trailer's check).
DWORD byteSum(const BYTE* data, size_t size);

} // namespace orvia::linkhost
