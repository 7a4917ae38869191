// CFaxDevice: telesend's one door to the fax device, over unitlink's DEVMAN_ functions. Every
// operation opens a device-manager handle, makes its request and closes the handle again, on
// every path. It reads the system record, character table and dial lists, sends a prepared
// document block, takes a received one, asks for status and information, lets the user choose
// the fax device through devpicker, and writes received page files. One lock serialises the
// operations: the window side and the transfer worker share the object.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devicelink/include/devman_records.h"
#include "fax/engine/log_tables.h"
#include "platform/base/types.h"

using HWND = struct HWND__*;

// A dial entry of the device: the first `groups` entries also carry a group's members.
struct DIALENTRY {
    std::string name;
    std::string number;
    std::vector<std::int16_t> members;    // one-touch entry numbers; empty for no group
    std::vector<std::string> memberNames; // the last group's manual numbers
    std::int32_t flag{0};
};

struct DIRENTRY {
    std::string name;
    std::string number;
    std::int32_t flag{0};
};

namespace orvia::faxengine {

// The DEVMAN_ functions the object calls: unitlink's (faxengine_unitlink), a fake in tests.
struct DevmanApi {
    std::function<HANDLE(const char*)> open;
    std::function<LONG(HANDLE)> close;
    std::function<LONG(HANDLE, DWORD, BYTE*, DWORD)> readDBItem;
    std::function<LONG(HANDLE, DWORD, BYTE*)> getDeviceStatus;
    std::function<BOOL(HANDLE, TELPLACEINFO*, DWORD, DWORD)> setFaxDest;
    std::function<LONG(HANDLE, BYTE*, DWORD)> sendPcFax;
    std::function<LONG(HANDLE, BYTE*, DWORD)> recvPcFax;
    std::function<LONG(HANDLE)> manualRecvRequest;
    std::function<LONG(HANDLE, BYTE*, DWORD, BYTE, BYTE)> getDevInfo;
    std::function<LONG(HANDLE, BOOL)> recvPcFaxDone;
};
// unitlink's functions. In faxengine_unitlink: loading unitlink starts the device manager, so
// only the program that talks to a device links it.
const DevmanApi& UnitlinkApi();

// What the object uses of the application: the device setting and its writer, the system
// record, the user's messages, the wait cursor and the progress of a list read.
struct FaxDeviceHost {
    // DEVICENAME as the settings hold it now: the user may choose another device while the
    // program runs, and every use follows the choice.
    std::function<std::string()> deviceName;
    BYTE systemRecord[128]{};
    // CTelesendApp::WriteSetting: 0, -2 empty, -3 too long.
    std::function<int(const std::string&)> writeDeviceName;
    std::function<void(unsigned textId, bool informationIcon)> showMessage;
    std::function<void(bool on)> waitCursor;
    std::function<void(int position, int range)> progress; // range 0: closed

    std::string currentDeviceName() const { return deviceName ? deviceName() : std::string(); }
};

// Code page of a device character code type; 0 needs no conversion.
UINT DeviceCodePage(int codeType);
// Whether texts of that code type suit a PC with the given ANSI code page.
BOOL CodePageUsable(int codeType, UINT ansiCodePage);

} // namespace orvia::faxengine

// The input of WriteReceivedPageFile: one page in TIFF form.
struct FAXPAGERECORD {
    const BYTE* buffer;
    DWORD directoryOffset;
    WORD pageNumber;
    WORD pageCount;
    DWORD length;
};

class CFaxDevice {
public:
    // Own codes beside the device link's results.
    static constexpr LONG kBusy = 2;
    static constexpr LONG kMemory = 9;
    static constexpr LONG kNoDevice = 10;

    CFaxDevice(orvia::faxengine::FaxDeviceHost* host, const orvia::faxengine::DevmanApi& api);

    BOOL Open(LPCSTR deviceName);
    BOOL Close();
    LONG GetLastResult() const { return m_nLastResult; }

    // The application's records that the reads fill.
    void SetRecords(BYTE* systemRecord, std::vector<DIALENTRY>* dialEntries,
                    std::vector<DIRENTRY>* dirEntries);

    BOOL ReadDBItem(int write, DWORD item, DWORD length, BYTE* buffer, LPCSTR deviceName);
    BOOL ReadCharsetInfo(LPCSTR deviceName);
    BOOL ReadDeviceSettings(int kind, LPCSTR deviceName);
    BOOL ReadDialEntries();
    BOOL ReadDialEntries2();
    // kind 1: device to PC; else PC to device. In place, at most `length` bytes written.
    int ConvertText(int kind, char* text, int length);
    BOOL IsDeviceCodePageUsable();
    BOOL SplitText(LPCSTR text, std::vector<std::string>& list, LPCSTR separator);

    BOOL GetDeviceStatus(BYTE answer[4]);
    // The device's status of kind 2; of `deviceName`, or of the DEVICENAME setting when none.
    BOOL GetDeviceStatus2(BYTE answer[4], LPCSTR deviceName = nullptr);
    LONG SendFax(BYTE* block, DWORD length, DWORD* sentLength, const UNSENDLOGRECORD* job);
    LONG ReceiveFax(BYTE* buffer, DWORD* length);
    // Tells the device whether the fax ReceiveFax took last is stored: only then does the
    // device forget it; not stored, it keeps it and gives it again.
    LONG AnswerReceivedFax(BOOL stored);
    BOOL RefreshCharTable();
    LONG RequestManualReceive(LPCSTR deviceName);
    LONG GetDeviceInfo(BYTE answer[12], LPCSTR deviceName);

    int SelectFaxDevice(HWND parent, std::string* name, LPCSTR current);
    int EnsureFaxDeviceSelected(HWND parent);
    int GetInstalledFaxDeviceCount();

    // Received page files.
    std::string MakeReceivedPageName(LPCSTR folder, int page);
    long WriteReceivedPageFile(LPCSTR path, const FAXPAGERECORD* page);
    BOOL DeleteReceivedPageFile(LPCSTR path);

    const unsigned short* GetCharTable() const { return m_charTable; }

private:
    std::string nameOr(LPCSTR deviceName) const;
    BOOL readItem(DWORD item, DWORD length, BYTE* buffer, LPCSTR deviceName);
    BOOL status(DWORD kind, BYTE answer[4], bool busyTest, LPCSTR deviceName);
    std::string toPc(const BYTE* field, size_t width);
    void toDevice(const std::string& text, char* field, size_t width);

    orvia::faxengine::FaxDeviceHost* m_pHost;
    orvia::faxengine::DevmanApi m_api;
    std::recursive_mutex m_lock;
    HANDLE m_hDevice{INVALID_HANDLE_VALUE};
    LONG m_nLastResult{0};
    unsigned short m_charTable[256]{};
    bool m_bTableLoaded{false};
    BYTE* m_pSystemRecord{nullptr};
    std::vector<DIALENTRY>* m_pDialEntries{nullptr};
    std::vector<DIRENTRY>* m_pDirEntries{nullptr};
    int m_nProgress{-1}; // position while the progress is shown
    int m_nProgressRange{0};
};
