// The backend's wait for the spooler's job.
#include "setup/cupsbackend/job_follow.h"

#include "platform/base/timing.h"
#include "platform/spool/job_log.h"
#include "platform/spool/winspool.h"

#include <optional>
#include <vector>

namespace orvia::cupsbackend {

namespace {

// The job's status word, or nothing when the job is no longer queued.
std::optional<DWORD> jobStatus(HANDLE printer, DWORD job) {
    DWORD needed = 0;
    // Asks for the size only; a job that is gone needs none.
    GetJob(printer, job, 1, nullptr, 0, &needed);
    if (needed == 0) {
        return std::nullopt;
    }
    std::vector<BYTE> buffer(needed);
    // The job can leave the queue between the two calls, which counts as gone too.
    if (!GetJob(printer, job, 1, buffer.data(), needed, &needed)) {
        return std::nullopt;
    }
    return reinterpret_cast<JOB_INFO_1A*>(buffer.data())->Status;
}

// The spooler noted that the job's port would not open: it tries again until it does.
bool waitingForPort(const std::string& printer, DWORD job) {
    for (const auto& e : spool::readJobLog()) {
        if (e.job == job && e.printer == printer && e.outcome == "retry") {
            return true;
        }
    }
    return false;
}

// A later entry overwrites an earlier one, so "retry" followed by "printed" ends as Printed. With
// no entry for the job the outcome stays Failed.
JobOutcome fromLog(const std::string& printer, DWORD job) {
    JobOutcome outcome{JobEnd::Failed, "the job left the spooler without a word"};
    for (const auto& e : spool::readJobLog()) {
        if (e.job == job && e.printer == printer) {
            outcome.detail = e.outcome + (e.detail.empty() ? "" : ": " + e.detail);
            outcome.end = e.outcome == "printed" ? JobEnd::Printed : JobEnd::Failed;
        }
    }
    return outcome;
}

} // namespace

// Has no time limit: a held job is watched until it leaves the queue or is cancelled.
JobOutcome followJob(const std::string& printer, DWORD job,
                     const std::function<void(const std::string&)>& report,
                     const std::function<bool()>& cancelled, unsigned pollMs) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinter(printer.c_str(), &h, &all)) {
        return {JobEnd::Failed, "the printer is gone"};
    }
    const DWORD held =
        JOB_STATUS_ERROR | JOB_STATUS_PAUSED | JOB_STATUS_OFFLINE | JOB_STATUS_BLOCKED_DEVQ;
    DWORD lastHeld = 0;
    JobOutcome outcome;
    for (;;) {
        // Looked at before the status, so a cancel wins even over a job that has just left the
        // queue.
        if (cancelled && cancelled()) {
            SetJob(h, job, 0, nullptr, JOB_CONTROL_DELETE);
            outcome = {JobEnd::Cancelled, "cancelled"};
            break;
        }
        auto status = jobStatus(h, job);
        if (!status) {
            outcome = fromLog(printer, job);
            break;
        }
        DWORD now = *status & held;
        // The log is read only when the status shows neither a hold nor printing; a noted retry
        // then counts as offline, so the hold is reported all the same.
        if (!now && !(*status & JOB_STATUS_PRINTING) && waitingForPort(printer, job)) {
            now = JOB_STATUS_OFFLINE;
        }
        // Starting from 0, a job that is never held reports nothing. Going from 0 to offline adds
        // the state reason, and going back to 0 removes it; without this comparison the lines
        // would repeat at every look.
        if (now != lastHeld) {
            if (now) {
                report("STATE: +connecting-to-device");
                report("INFO: The printer's spooler holds the job until the device takes it");
            } else {
                report("STATE: -connecting-to-device");
                report("INFO: Printing");
            }
            lastHeld = now;
        }
        Sleep(pollMs);
    }
    // Both ends of the loop break out to here, so the handle is closed on either.
    ClosePrinter(h);
    return outcome;
}

} // namespace orvia::cupsbackend
