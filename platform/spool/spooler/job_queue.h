// The spooler's jobs: spooled into files that only the spooler names (<spool>/jobs/<id>.spl,
// with a record <id>.job beside it, both 0600), sent through each printer's port session by one
// worker per printer, paused, resumed and deleted on request. A job's record says how far it
// got, so a spooler that starts after another one ended mid-job reports what was cut off.
#pragma once

#include "platform/spool/spooler/port_session.h"
#include "platform/spool/wire.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvia::spool {

class JobQueue {
public:
    JobQueue();
    ~JobQueue();

    // Takes up the jobs a previous spooler left behind (see job_queue.cpp).
    void recover();

    // Requests of a client connection (`owner` names it, so only it writes its job).
    // `devmode`: the narrow settings the job prints with (empty: the printer's).
    std::optional<DWORD> startDoc(int owner, const std::string& printer, const std::string& doc,
                                  const std::string& outputFile, const std::string& user,
                                  const std::string& devmode = {});
    bool write(int owner, DWORD job, const std::string& data);
    bool page(int owner, DWORD job, bool start);
    bool endDoc(int owner, DWORD job);
    bool abortDoc(int owner, DWORD job, const char* outcome = "aborted");
    // The connection went away: its unfinished documents are abandoned.
    void dropOwner(int owner);
    std::vector<wire::JobWire> jobs(const std::string& printer);
    // job 0: every job of the printer (command JOB_CONTROL_DELETE); command 0 with no job:
    // the printer's state changed, look at its queue again. `status` with bit 31: level 1.
    bool setJob(const std::string& printer, DWORD job, DWORD command, DWORD status);
    DWORD printerStatus(const std::string& printer);

    bool idle();
    // Waits until nothing is queued or sending, at most `ms`.
    void drain(int ms);

private:
    struct Job;
    struct Worker;

    void writeRecord(const Job& job);
    void removeFiles(const Job& job);
    void removeMadeOutput(const Job& job);
    void waitOutput(DWORD id);
    void finish(std::unique_lock<std::mutex>& lock, Job& job, const char* outcome,
                const std::string& detail);
    void wake(const std::string& printer);
    void run(Worker* worker);
    bool sendJob(Worker* worker, Job& job, std::unique_lock<std::mutex>& lock);
    Job* find(DWORD id);
    PortSession& session(Worker* worker, const std::string& port, const std::string& monitor);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::filesystem::path m_folder;
    DWORD m_nextId{1};
    std::map<DWORD, std::unique_ptr<Job>> m_jobs; // by id: submission order
    std::map<std::string, std::unique_ptr<Worker>> m_workers;
    bool m_stopping{false};
};

} // namespace orvia::spool
