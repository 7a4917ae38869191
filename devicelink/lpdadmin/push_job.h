// The LAN manager's push jobs: one object per delivery the device makes through pushserve. A
// job reads the control file, chooses where the data file goes (the instruction to pushserve),
// watches the connection, and tells linkhost where the data are. This file holds the common
// behaviour, the fax job and the remote-control job; the scan job is scan_job.h.
#pragma once

#include "devicelink/lpdadmin/control_file.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>

namespace orvia::lpdadmin {

// What a job reaches outside itself; the LPD command thread provides it, tests their own.
class JobHost {
public:
    virtual ~JobHost() = default;
    // A command to pushserve (17, 19, 20): 0 written.
    virtual int sendCommand(DWORD code, const void* payload, std::size_t length) = 0;
    // WM_COPYDATA to linkhost (found or started); returns when linkhost handled it.
    virtual void notifyLinkhost(ULONG_PTR dwData, const void* data, DWORD size) = 0;
    // Where job files go ("Orvwork" in the temporary folder), created when missing; empty when
    // it cannot be had.
    virtual std::string receiveFolder() = 0;
    // "Lpd Connection Time Out" in seconds; 0 means 60.
    virtual DWORD connectionTimeout() = 0;
    virtual ULONGLONG now() = 0;
    // Sets "OLMTODEVMAN_R7QDATA_RECEIVEEVENT" (created when missing).
    virtual void setDataEvent() = 0;
};

inline constexpr DWORD JOB_NEW = 0;
inline constexpr DWORD JOB_CLAIMED = 1;
inline constexpr DWORD JOB_AWAITING_DATA = 2;
inline constexpr DWORD JOB_AWAITING_FOLLOWUP = 3;
inline constexpr DWORD JOB_FINISHED = 4;

class PushJob {
public:
    PushJob(JobHost& host, DWORD connection) : m_host(host), m_connection(connection) {}
    virtual ~PushJob() = default;
    PushJob(const PushJob&) = delete;
    PushJob& operator=(const PushJob&) = delete;

    virtual void openResources() {}
    virtual void closeResources() {}
    DWORD connection() const { return m_connection; }
    DWORD state() const { return m_state; }
    // Notice 16: true when the job takes the control file.
    virtual bool controlFileReceived(DWORD connection, const BYTE* bytes, std::size_t length) = 0;
    // Notice 18: true when the job takes the data end.
    virtual bool dataEndReceived(DWORD connection, LONG code) = 0;
    // Notice 21: the connection was idle too long; aborts it.
    bool idleNoticeReceived(DWORD connection);
    // Called on every pass of the LPD command thread.
    virtual void periodicCheck() { connectionWatch(); }

protected:
    void readControlFile(const BYTE* bytes, std::size_t length);
    int sendInstruction(DWORD mode, const std::string& name = {});
    void armWatch();
    void disarmWatch() { m_watchDeadline = 0; }
    void connectionWatch();
    DWORD timeoutSeconds() const;

    JobHost& m_host;
    DWORD m_connection;
    DWORD m_state{JOB_NEW};
    ControlFile m_control;
    ULONGLONG m_watchDeadline{0};
};

// The fax job (application '5' and '6') and the remote-control job (application '4'): the data
// file goes into a file of their own in the receive folder.
class FileJob : public PushJob {
public:
    enum class Kind { Fax, RemoteControl };
    FileJob(JobHost& host, DWORD connection, Kind kind) : PushJob(host, connection), m_kind(kind) {}
    ~FileJob() override;

    bool controlFileReceived(DWORD connection, const BYTE* bytes, std::size_t length) override;
    bool dataEndReceived(DWORD connection, LONG code) override;
    const std::string& path() const { return m_path; }

private:
    bool makeFile();
    void sendDataNotice(BYTE result, bool withPath);
    void finishRefused();

    Kind m_kind;
    std::string m_path;
    LONG m_dataEnd{0};
};

// The result byte of a data notice from the job's data end code.
BYTE dataEndResult(LONG code, BYTE status);

// "%04d%02d%02d_%02d%02d%02d" of the local time now.
std::string timeStampName();

} // namespace orvia::lpdadmin
