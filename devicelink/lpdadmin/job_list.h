// The LAN manager's open push jobs, newest first: control files, data ends and idle notices
// are offered to them in list order, and a control file that no job claims makes a new job of
// the kind its routing packet's application names.
#pragma once

#include "devicelink/lpdadmin/push_job.h"

#include <list>
#include <memory>

namespace orvia::lpdadmin {

class JobList {
public:
    explicit JobList(JobHost& host) : m_host(host) {}
    ~JobList() { clear(); }

    // Notice 16 {u32 connection; control file}.
    void controlFile(DWORD connection, const BYTE* bytes, std::size_t length);
    // Notice 18; false when no job claimed it.
    bool dataEnd(DWORD connection, LONG code);
    // Notice 21.
    bool idleNotice(DWORD connection);
    // One pass: the periodic checks, then finished jobs go.
    void pass();
    // Every job closes its resources and goes.
    void clear();
    std::size_t size() const { return m_jobs.size(); }
    const std::list<std::unique_ptr<PushJob>>& jobs() const { return m_jobs; }

private:
    JobHost& m_host;
    std::list<std::unique_ptr<PushJob>> m_jobs;
};

} // namespace orvia::lpdadmin
