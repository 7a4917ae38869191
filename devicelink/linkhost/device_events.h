// Device notices: what the LAN manager forwards with WM_COPYDATA, the dispatcher that turns a
// device event (from a USB interrupt thread or from that handler) into its action, the
// notices to the PC fax program, and the push-scan hand-off to the scan application.
#pragma once

#include "devicelink/include/mfpp_records.h"
#include "devicelink/linkhost/command_layer.h"
#include "platform/base/types.h"

#include <functional>
#include <mutex>
#include <string>

namespace orvia::linkhost {

inline constexpr UINT WM_FAXNOTICE_RECEIVE = 0x8010;
inline constexpr UINT WM_FAXNOTICE_SENDRESULT = 0x8011;
inline constexpr const char* kTelesendWindowClass = "TELESENDMAINR7Q";
inline constexpr const char* kSendResultMapping = "ArventaPcFaxSendResultR7Q";

// The push-scan hand-off file.
#pragma pack(push, 1)
struct PUSHSCAN_FILE {
    DWORD kind;      // 1 USB, 2 LAN
    BYTE device[16]; // USB: u16 product id, u16 0, 12 serial bytes; LAN: address text
    BYTE request[24];
};
#pragma pack(pop)
static_assert(sizeof(PUSHSCAN_FILE) == 44 && offsetof(PUSHSCAN_FILE, request) == 20);

// SENDRESULTINFO as the device sends it; linkhost copies it without looking at it.
inline constexpr DWORD kSendResultSize = 14;

// The data ids of the LAN manager's WM_COPYDATA.
inline constexpr WORD DATAID_DEVICE_DATA = 1;
inline constexpr WORD DATAID_FAX_DATA = 2;
inline constexpr WORD DATAID_PCFAX_FAXINMEMORY = 3;
inline constexpr WORD DATAID_RECEPTION_NOTICE = 4;
inline constexpr WORD DATAID_PUSHSCAN = 5;
inline constexpr WORD DATAID_PCFAX_SENDRSLT = 6;

class DeviceEvents {
public:
    // `declineFax` hands the decline of a waiting fax to the worker.
    DeviceEvents(CommandLayer& layer, std::function<void()> declineFax);
    ~DeviceEvents();

    // DevManNetRcvProc: a WM_COPYDATA of the LAN manager. Payloads shorter than their data
    // id needs are ignored.
    void netReceive(ULONG_PTR dwData, const BYTE* data, DWORD size);
    // DispatchDeviceEvent. `deviceId` is a USB_DEVICE_ID for kind 1, an address text of at
    // most 16 bytes for kind 2.
    void dispatch(BYTE application, BYTE event, const BYTE* data, DWORD length, DWORD kind,
                  const void* deviceId);

    // The last push-scan file written (for traces and tests).
    std::string lastPushScanFile();

private:
    void faxReceive(DWORD kind, const void* deviceId);
    void faxSendResult(const BYTE* data, DWORD length);
    void launchPushScan(const BYTE* request, DWORD length, DWORD kind, const void* deviceId);

    CommandLayer& m_layer;
    std::function<void()> m_declineFax;
    std::mutex m_lock;
    int m_pushCounter{1};
    std::string m_lastPushScan;
    HANDLE m_resultMapping{nullptr};
    void* m_resultView{nullptr};
};

} // namespace orvia::linkhost
