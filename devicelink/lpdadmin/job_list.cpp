/*
 * Routes push notices to the open jobs and owns those jobs from their first control file until
 * they finish. A notice goes down the list until one job claims it; a control file nobody claims
 * is parsed and either starts a job or is answered with a refusal. Finished jobs stay listed until
 * the next pass removes them, so pass has to be called regularly.
 */
#include "devicelink/lpdadmin/job_list.h"

#include "devicelink/include/mfpp_records.h"
#include "devicelink/include/push_records.h"
#include "devicelink/lpdadmin/scan_job.h"

namespace orvia::lpdadmin {

// Open jobs are asked first, since a control file may belong to one already running. An incomplete
// routing packet or an unlisted application leaves no job and ends in the refusal.
void JobList::controlFile(DWORD connection, const BYTE* bytes, std::size_t length) {
    for (auto& job : m_jobs) {
        if (job->controlFileReceived(connection, bytes, length)) {
            return;
        }
    }
    ControlFile file = readControlFile(bytes, length);
    std::unique_ptr<PushJob> job;
    if (file.packetComplete()) {
        switch (file.application()) {
        case MFPP_APP_SCAN:
            job = std::make_unique<TwainPushJob>(m_host, connection);
            break;
        case MFPP_APP_SETTINGS:
            job = std::make_unique<FileJob>(m_host, connection, FileJob::Kind::RemoteControl);
            break;
        case MFPP_APP_FAX_RECEIVE:
        case MFPP_APP_FAX_SEND_RESULT:
            job = std::make_unique<FileJob>(m_host, connection, FileJob::Kind::Fax);
            break;
        default:
            break;
        }
    }
    if (!job) {
        // No job will take it: refused at once, so the connection does not wait for nothing.
        devlink::OLMINSTRUCTION refuse{};
        refuse.connection = connection;
        refuse.mode = devlink::LPDMODE_REFUSE;
        m_host.sendCommand(devlink::OLMCMD_INSTRUCTION, &refuse, sizeof refuse);
        return;
    }
    // The reference is taken before the move, which leaves the pointer null. The job opens its
    // resources before it receives the control file that created it.
    PushJob& added = *job;
    m_jobs.push_front(std::move(job));
    added.openResources();
    added.controlFileReceived(connection, bytes, length);
}

bool JobList::dataEnd(DWORD connection, LONG code) {
    for (auto& job : m_jobs) {
        if (job->dataEndReceived(connection, code)) {
            return true;
        }
    }
    return false;
}

bool JobList::idleNotice(DWORD connection) {
    for (auto& job : m_jobs) {
        if (job->idleNoticeReceived(connection)) {
            return true;
        }
    }
    return false;
}

// Checks run before removal, so a job that finishes during its own check is closed and dropped in
// the same pass.
void JobList::pass() {
    for (auto& job : m_jobs) {
        if (job->state() != JOB_FINISHED) {
            job->periodicCheck();
        }
    }
    m_jobs.remove_if([](const std::unique_ptr<PushJob>& job) {
        if (job->state() != JOB_FINISHED) {
            return false;
        }
        job->closeResources();
        return true;
    });
}

void JobList::clear() {
    for (auto& job : m_jobs) {
        job->closeResources();
    }
    m_jobs.clear();
}

} // namespace orvia::lpdadmin
