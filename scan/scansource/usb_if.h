// CTwImgIFUsb: the image interface of a device attached by USB. It talks the scan
// application's command packets over the scanner interface's bulk pipes of the still-image
// driver; CUsbScanCtrl owns the driver handles.
//
// The data stream of a page: the 128-byte image header, then blocks of an 8-byte
// SCANDATA_HEADER and its raw lines, until a header with length 0. Every length the device
// sends is held to what the page can still hold, and every read ends within the driver's
// time-out, so a device that lies or falls silent ends the scan with a communication error.
#pragma once

#include "scan/scansource/device_if.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvia::scan {

#pragma pack(push, 1)
struct SCANDATA_HEADER {
    DWORD dwLength; // data bytes that follow; 0 ends the page
    BYTE byAppCode;
    BYTE byCommand; // 2 next-page status, 3 device check error
    BYTE parameter; // with command 2: 1 another page follows
    BYTE reserved;
};
#pragma pack(pop)
static_assert(sizeof(SCANDATA_HEADER) == 8 && offsetof(SCANDATA_HEADER, byCommand) == 5);

class CUsbScanCtrl {
public:
    CUsbScanCtrl() = default;
    ~CUsbScanCtrl() { UsbScanClose(); }
    CUsbScanCtrl(const CUsbScanCtrl&) = delete;
    CUsbScanCtrl& operator=(const CUsbScanCtrl&) = delete;

    // Opening and closing are one thread's at a time: the standby thread opens the device
    // between pages while the scan closes and opens it.
    bool UsbScanOpen(WORD productId);
    void UsbScanClose();
    bool IsOpen() const { return m_device != nullptr; }
    bool UsbScanRead(BYTE* buffer, DWORD length, DWORD* count);
    // Reads until length bytes came (a bulk read may give fewer); false on a failed read.
    bool UsbScanReadAll(BYTE* buffer, DWORD length);
    bool UsbScanWrite(const BYTE* buffer, DWORD length);
    // Opens the device when it is closed and writes, with no close in between: what another
    // thread writes never meets pipes the scan is closing.
    bool UsbScanOpenAndWrite(WORD productId, const BYTE* buffer, DWORD length);
    static bool FindDeviceName(std::string* name, WORD productId);
    static bool IsDevicePresent(WORD productId);
    static bool FindFirstDevice(std::string* name, WORD* productId, std::u16string* product);
    DWORD LastError() const { return m_lastError; }

private:
    bool OpenLocked(WORD productId);
    void CloseLocked();

    std::mutex m_openLock;
    std::atomic<HANDLE> m_device{nullptr};
    std::atomic<HANDLE> m_readPipe{nullptr};
    std::atomic<HANDLE> m_writePipe{nullptr};
    DWORD m_lastError{0};
    WORD m_productId{0};
};

class CTwImgIFUsb : public CTwImgIFDevice {
public:
    CTwImgIFUsb(ImageIFHost& host, std::string name, WORD productId);
    ~CTwImgIFUsb() override;

    int GetIFType() override { return 1; }
    BOOL Open(int) override;
    BOOL Close() override;
    BOOL IsOnLine(int) override;
    BOOL GetDevInfo(TWIF_DEVINFO* info) override;
    BOOL PrepareScan(const TWIF_IMAGEPARAM& request, DWORD newJob, BOOL preview) override;
    BOOL SendScanStandby() override;
    BOOL StartScan(BOOL preview) override;
    BOOL EndScan() override;
    int Read(BYTE* buffer, DWORD length, DWORD* got) override;
    BOOL Abort() override;
    BOOL IsNextPageExist() override;
    void SetNextPageExist(BOOL exists) override;

    // A query of the device: its answer's bytes, at most capacity of them.
    bool QueryDevice(DWORD item, BYTE* buffer, DWORD capacity, DWORD* length);

private:
    struct Block {
        std::vector<BYTE> data;
        size_t offset{0};
    };
    enum class Fetch { Block, PageEnd, Failure };

    // The command's packet; 0 when it does not fit.
    size_t BuildCommand(BYTE command, const BYTE* parameters, BYTE length, BYTE* packet,
                        size_t capacity) const;
    bool SendCommand(BYTE command, const BYTE* parameters, BYTE length);
    Fetch GetScanData();
    bool ReadDataHeader();
    void ExamineHeader();
    // Reads and throws away the rest of the page; false when the device fails.
    bool DrainPage(bool examine);
    // Ends a job whose page the source will not take: the cancel, then the page's rest.
    void CancelAcceptedJob();
    void FailData(DWORD status, TW_UINT16 condition);

    SCAN_JOB_ID m_jobId{};
    SCANDATA_HEADER m_scnDatHdr{};
    bool m_sdhObtained{false};
    CUsbScanCtrl m_ctrl;
    std::deque<Block> m_blocks;
    std::atomic<bool> m_scanning{false};
    std::atomic<bool> m_nextPageSignalled{false};
    DWORD m_pageEndCalls{0};
};

} // namespace orvia::scan
