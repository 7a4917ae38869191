// The scan job: the device's network scan data go block by block into the scan-data ring that
// the TWAIN source created and reads; the job tells pushserve to use the ring, marks the start
// and the end of the transfer in the ring's header and wakes the reader. The LPD jobs of one
// scan operation carry the same key (the routing packet's first 8 data bytes), so one job
// follows the data job with the device's closing control file.
#pragma once

#include "devicelink/lpdadmin/push_job.h"

namespace orvia::lpdadmin {

inline constexpr ULONGLONG kFollowUpWaitMs = 60000;

class TwainPushJob : public PushJob {
public:
    TwainPushJob(JobHost& host, DWORD connection) : PushJob(host, connection) {}
    ~TwainPushJob() override { closeResources(); }

    void openResources() override;
    void closeResources() override;
    bool controlFileReceived(DWORD connection, const BYTE* bytes, std::size_t length) override;
    bool dataEndReceived(DWORD connection, LONG code) override;
    void periodicCheck() override;

private:
    // Single 32-bit stores into a freshly mapped view of the ring; nothing without a ring.
    void writeHeader(std::size_t offset, LONG value);
    void endTransfer(LONG endCode);

    HANDLE m_ring{nullptr};
    BYTE m_key[8]{};
    LONG m_dataEnd{0};
    ULONGLONG m_followUpDeadline{0};
};

} // namespace orvia::lpdadmin
