// CDeviceLink: devconsole's only road to the device. It owns the device-manager handle, reads
// and writes device data items with a fixed retry rule, brackets every series of writes (a
// write only appends the item to the pending series; WriteSeries(1) sends the series in one
// request), keeps the last result for the error report, keeps the device's character table
// for text conversion, and dispatches the read and write kinds to the item routines.
#pragma once

#include "devicelink/include/devman_records.h"
#include "platform/base/types.h"
#include "remote/devconsole/device_data.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::devconsole {

// The DEVMAN_ functions the link calls: unitlink's (devconsole_unitlink), a fake in tests.
struct DevmanApi {
    std::function<HANDLE(const char*)> open;
    std::function<LONG(HANDLE)> close;
    std::function<LONG(HANDLE, DWORD, BYTE*, DWORD)> readDBItem;
    std::function<LONG(HANDLE, DWORD, const BYTE*, DWORD)> writeDBItem;
    std::function<LONG(HANDLE, int)> writeDevconsole;
};
// unitlink's functions; only the program that talks to a device links them, since loading
// unitlink starts the device manager.
const DevmanApi& UnitlinkApi();

// What the link needs of the application: the device's printer name (PrinterName), the
// header-error message box and the progress dialog of a full read.
struct LinkHost {
    std::function<std::string()> deviceName;
    std::function<void(const char* text)> headerError;
    std::function<void(int position, int range)> progress; // range 0: closed
    // The setup block tells the application that the device has a clock (item 101) and what
    // its password is (item 155).
    std::function<void()> hasClock;
    std::function<void(const std::string& password)> devicePassword;
};

inline constexpr char kHeaderError[] = "ERROR : Header of receiveing data.";

// A number item's range, from its range text ("lowest...highest"); false without one.
bool SetupNumberRange(const SETUPITEM& item, int& lowest, int& highest);
// Whether a number may be set for the item: inside its range and what its write carries (16 bits
// for item 774, one byte for the others). Checked where the number is typed and before it is
// written.
bool SetupNumberAccepted(const SETUPITEM& item, int value);

} // namespace orvia::devconsole

class CDeviceLink {
public:
    // Own results beside the device link's.
    static constexpr int kMemory = 9;
    static constexpr int kNoDevice = 10;
    // A setup item's value that its write cannot carry, refused here: nothing reached the
    // device, which is still there (GetFailedItem names the item).
    static constexpr int kRefused = 11;

    CDeviceLink(orvia::devconsole::LinkHost* host, const orvia::devconsole::DevmanApi& api,
                CDeviceData* data);
    ~CDeviceLink();
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    BOOL OpenDevice();
    // op 0 reads length bytes of the item; op 1 appends them to the pending write series.
    BOOL ReadWriteDbItem(int op, UINT item, UINT length, BYTE* buffer);
    int GetLastResult() const { return m_nLastResult; }
    // The item whose write failed last (0 when none): the device's items stay as they were.
    UINT GetFailedItem() const { return m_nFailedItem; }
    // 0 begins a series (discarding one not sent), 1 sends it.
    BOOL WriteSeries(int flag);
    BOOL ReadDeviceData(int kind);
    BOOL WriteDeviceData(int kind);
    // mode 1 device code to PC text, 2 the other way; in place, at most length bytes.
    int ConvertDeviceText(int mode, char* text, int length);
    BOOL CheckCodePage();
    BOOL SplitFields(const std::string& line, std::vector<std::string>& fields, char separator);
    BOOL IsChangesAllowed() const { return m_bChangesAllowed; }

    // Item routines: device information, one-touch keys and broadcast lists, directory.
    BOOL ReadDeviceInfo();
    BOOL ReadOneTouchItem();
    BOOL ReadDirectoryItem();
    BOOL WriteOneTouchKeys();
    BOOL WriteManualNumbers(int list, int count);
    BOOL WriteDirectory();
    // Journal and caller-ID list.
    BOOL ReadJournalItem();
    BOOL ReadCallerIdItem();
    // The setup block: read, converted to PC text and parsed into the groups' items; and the
    // writes of changed items (each item and its sub-items one record of the series).
    BOOL ReadSetupItem();
    BOOL ParseSetupBlock(const std::string& text);
    BOOL WriteSetupItem(const SETUPITEM& item);
    BOOL WriteSetupItems();
    BOOL WriteClockItem();

    const unsigned short* GetCodeTable() const { return m_codeTable; }

private:
    std::string toPc(const BYTE* field, size_t width);
    std::vector<BYTE> toDevice(const std::string& text, size_t width);
    void progressStep();
    void headerError();
    // A setup item refused before anything was sent.
    BOOL refuse(const SETUPITEM& item);
    // The write routines' end: sends the series when nothing failed.
    BOOL endSeries(bool failed);

    orvia::devconsole::LinkHost* m_pHost;
    orvia::devconsole::DevmanApi m_api;
    CDeviceData* m_pData;
    unsigned short m_codeTable[256]{};
    HANDLE m_hDevice{INVALID_HANDLE_VALUE};
    int m_bInfoRead{0};
    int m_bChangesAllowed{1};
    int m_bProgressShown{0};
    int m_nProgress{0};
    int m_nProgressRange{0};
    int m_nLastResult{0};
    UINT m_nFailedItem{0};
};
