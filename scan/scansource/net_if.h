// CTwImgIFNW: the image interface of a device on the LAN. It has no socket of its own: the
// device's scanner description comes by SNMP and the scan commands go as command datagrams,
// both through lanlink (and the LAN manager behind it); the device pushes each page as an LPD
// job that the push server writes into the scan-data ring, which this object creates and reads.
//
// Everything read from the ring is held to the ring's fixed geometry: a header that is not the
// ring's, an index outside it or a block longer than a block ends the page with a
// communication error instead of a read beyond the mapping.
#pragma once

#include "devicelink/lanlink/lanlink.h"
#include "scan/scansource/device_if.h"

#include <deque>
#include <string>
#include <vector>

namespace orvia::scan {

class CTwImgIFNW : public CTwImgIFDevice {
public:
    // `installFolder` is where lanlink is loaded from (the suite's program folder).
    CTwImgIFNW(ImageIFHost& host, std::string name, const std::string& address,
               const std::string& installFolder);
    ~CTwImgIFNW() override;

    int GetIFType() override { return 2; }
    BOOL IsOnLine(int) override;
    BOOL GetDevInfo(TWIF_DEVINFO* info) override;
    BOOL PrepareScan(const TWIF_IMAGEPARAM& request, DWORD newJob, BOOL preview) override;
    BOOL SendScanStandby() override;
    BOOL StartScan(BOOL preview) override;
    BOOL EndScan() override;
    int Read(BYTE* buffer, DWORD length, DWORD* got) override;
    BOOL Abort() override;
    BOOL IsNextPageExist() override;

    // The values of one SNMP table column, walked with GETNEXT, at most `max` of them.
    int GetSnmpColumn(const char* column, DWORD* values, int max);

private:
    using SnmpGetNextFn = int (*)(const devlink::NETFUNC_TARGET*, const char*,
                                  SNMPGETNEXT_REQUEST*);
    using SnmpMemoryFreeFn = int (*)(SNMPGETNEXT_REQUEST*);
    using UdpCommandSendFn = int (*)(const devlink::NETFUNC_TARGET*, WORD, DEVCMD_RECORD*);
    using UdpCommandSendResponseFn = int (*)(const devlink::NETFUNC_TARGET*, DEVCMD_RECORD*,
                                             DEVCMD_RECORD*);
    enum GetResult { kBlock = 0, kFailure = 1, kPageDone = 6 };

    devlink::NETFUNC_TARGET Target() const;
    bool Send(BYTE command, const void* parameters, DWORD length);
    // The device's answer status, or -1 when the exchange failed.
    int SendWithAnswer(BYTE command, const void* parameters, DWORD length, BYTE* answer8);
    GetResult GetScanData();
    // Drops the ring's blocks until the job ends; `cancelledJob` goes on past the source's
    // cancel (the device accepted it, so its job ends soon).
    void DrainRing(bool cancelledJob);
    bool ConfirmPageEnd();
    void Fail(DWORD status, TW_UINT16 condition);
    // Ends the page's wait early when the source is cancelled or the pipeline stops.
    bool Interrupted();

    SCAN_JOB_ID m_jobId{};
    HANDLE m_dataMutex{nullptr};
    HMODULE m_lanlink{nullptr};
    HANDLE m_mapping{nullptr};
    HANDLE m_receiveEvent{nullptr};
    HANDLE m_ringMutex{nullptr};
    std::string m_address;
    SnmpGetNextFn m_snmpGetNext{nullptr};
    SnmpMemoryFreeFn m_snmpMemoryFree{nullptr};
    UdpCommandSendFn m_udpCommandSend{nullptr};
    UdpCommandSendResponseFn m_udpCommandSendResponse{nullptr};
    std::deque<std::vector<BYTE>> m_blocks; // each a whole ring block; see net_if.cpp
    size_t m_blockOffset{0};                // read offset in the front block's data
    bool m_firstData{false};
    bool m_headerRead{false};     // the page's image header applied; its bytes are counted
    bool m_ready{false};          // the ring and its mutex exist
    bool m_cancelAccepted{false}; // the device acknowledged the cancel of the current page
};

} // namespace orvia::scan
