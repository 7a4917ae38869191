// Documents and jobs: the client side. A document's bytes go to the spooler over the job's own
// connection; the spooler names and keeps the spool file, so no client ever names one.
#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/spool/info_buffer.h"
#include "platform/spool/printer_handle.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

using namespace orvia::spool;

namespace {

// Carries the print API's document and job calls to the spooler. StartDocPrinter keeps the
// connection and the job number in the printer handle; page, write and end calls then go through
// jobCall over that same link, and endJob drops both so the handle can start another document.
// Listing and changing jobs use a short-lived link of their own, and the jobs listed are packed
// into the caller's buffer as level 1 or 2 records.
std::optional<DWORD> jobCall(PrinterHandle* h, wire::Op op, std::string data = {}) {
    if (!h->job || !h->link) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return std::nullopt;
    }
    wire::Message request;
    request.op = DWORD(op);
    request.job = h->job;
    if (op == wire::Op::Write) {
        request.fields = {std::move(data)};
    }
    return h->link->call(request);
}

// Jobs a spooler left behind when it ended: the next one that starts takes them up.
bool jobsOnDisk() {
    // On an error is_empty returns false, which alone would read as "jobs are there". Testing ec
    // afterwards turns a missing or unreadable folder into "none".
    std::error_code ec;
    return !std::filesystem::is_empty(orvia::base::spoolDirectory() / "jobs", ec) && !ec;
}

// Puts the handle back to its state before StartDocPrinter. Job 0 is what lets the next
// StartDocPrinter through and makes jobCall refuse with ERROR_SPL_NO_STARTDOC.
void endJob(PrinterHandle* h) {
    h->job = 0;
    h->pageOpen = false;
    h->link.reset();
}

// The order of the tests is a ranking, since several bits can be set at once: a job both printing
// and deleting reads "Deleting". With none of these bits the result is null.
const char* statusText(DWORD status) {
    if (status & JOB_STATUS_DELETING) {
        return "Deleting";
    }
    if (status & JOB_STATUS_PAUSED) {
        return "Paused";
    }
    if (status & JOB_STATUS_ERROR) {
        return "Error";
    }
    if (status & JOB_STATUS_PRINTING) {
        return "Printing";
    }
    if (status & JOB_STATUS_SPOOLING) {
        return "Spooling";
    }
    return nullptr;
}

std::optional<std::vector<wire::JobWire>> listJobs(PrinterHandle* h) {
    wire::Message request;
    request.op = DWORD(wire::Op::EnumJobs);
    request.fields = {h->printer};
    wire::Message answer;
    SpoolerLink link;
    if (!link.connect(jobsOnDisk())) {
        // No spooler and nothing it left behind: no jobs, and asking starts none.
        return std::vector<wire::JobWire>{};
    }
    // A failed call gives nullopt, not an empty list, so that EnumJobs and GetJob can tell "could
    // not ask" from "no jobs".
    if (!link.call(request, &answer)) {
        return std::nullopt;
    }
    std::vector<wire::JobWire> jobs;
    for (const auto& f : answer.fields) {
        // An entry that does not decode is left out and the rest of the list is still used.
        if (auto j = wire::decodeJob(f)) {
            jobs.push_back(std::move(*j));
        }
    }
    return jobs;
}

// The fields both job levels share, under the same names.
template <class Info> PackedRecord<Info> commonJobRecord(const wire::JobWire& j) {
    // Wraps a text as present even when it is empty. Of the texts set here, pStatus alone can be
    // passed as absent, when statusText has no word for the status.
    auto opt = [](const std::string& s) { return std::optional<std::string>(s); };
    const char* text = statusText(j.status);
    PackedRecord<Info> r;
    r.record.JobId = j.id;
    r.record.Status = j.status;
    r.record.Priority = j.priority;
    r.record.Position = j.position;
    r.record.TotalPages = j.pages;
    r.record.PagesPrinted = j.pagesPrinted;
    r.record.Submitted = j.submitted;
    r.text(offsetof(Info, pPrinterName), opt(j.printer));
    r.text(offsetof(Info, pMachineName), opt(j.machine));
    r.text(offsetof(Info, pUserName), opt(j.user));
    r.text(offsetof(Info, pDocument), opt(j.document));
    r.text(offsetof(Info, pDatatype), opt(j.datatype));
    r.text(offsetof(Info, pStatus), text ? opt(text) : std::nullopt);
    return r;
}

// The level picks the record type. An unknown level fails before needed or returned is touched;
// returned may be null here, as GetJob passes it.
BOOL packJobs(const std::vector<wire::JobWire>& jobs, DWORD level, LPBYTE buffer, DWORD size,
              LPDWORD needed, LPDWORD returned) {
    if (level == 1) {
        std::vector<PackedRecord<JOB_INFO_1A>> records;
        for (const auto& j : jobs) {
            records.push_back(commonJobRecord<JOB_INFO_1A>(j));
        }
        return packRecords(records, buffer, size, needed, returned);
    }
    if (level == 2) {
        std::vector<PackedRecord<JOB_INFO_2A>> records;
        for (const auto& j : jobs) {
            auto r = commonJobRecord<JOB_INFO_2A>(j);
            r.record.Size = j.size;
            r.text(offsetof(JOB_INFO_2A, pNotifyName), std::optional<std::string>(j.user));
            // The print processor is the same for each job and does not come from the spooler's
            // answer.
            r.text(offsetof(JOB_INFO_2A, pPrintProcessor), std::optional<std::string>("winprint"));
            records.push_back(std::move(r));
        }
        return packRecords(records, buffer, size, needed, returned);
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
}

// A call on the handle's open document; `after` updates the handle once the spooler answered
// (`ok` tells whether it took the call).
template <class After> BOOL documentCall(HANDLE printer, wire::Op op, After after) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    bool ok = jobCall(h, op).has_value();
    // Runs after a failed call too, so each callback must decide what ok means for it: the page
    // calls depend on it, while EndDocPrinter and AbortPrinter clear the handle either way.
    after(h, ok);
    return ok ? TRUE : FALSE;
}

} // namespace

DWORD StartDocPrinter(HANDLE printer, DWORD level, LPBYTE docInfo) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return 0;
    }
    if (level != 1 || !docInfo) {
        SetLastError(level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A handle carries one document at a time; a second start is refused until EndDocPrinter or
    // AbortPrinter has cleared the job.
    if (h->job) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    const auto* doc = reinterpret_cast<const DOC_INFO_1A*>(docInfo);
    // The document's datatype wins over the one kept in the handle. Case is ignored in the check,
    // so "raw" passes, and the request carries the fixed spelling "RAW".
    std::string datatype = doc->pDatatype ? doc->pDatatype : h->datatype;
    if (strcasecmp(datatype.c_str(), "RAW") != 0) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    auto link = std::make_unique<SpoolerLink>();
    wire::Message request;
    request.op = DWORD(wire::Op::StartDoc);
    request.fields = {h->printer, doc->pDocName ? doc->pDocName : "",
                      doc->pOutputFile ? doc->pOutputFile : "", "RAW", h->devmode};
    // The link stays local until the spooler has given a job number. If the call fails, the link
    // is destroyed on return and the handle is unchanged, still free for another try.
    auto job = link->call(request);
    if (!job) {
        return 0;
    }
    h->link = std::move(link);
    h->job = *job;
    return *job;
}

// A refused StartPage leaves pageOpen as it was, so a page that is already open stays marked open.
BOOL StartPagePrinter(HANDLE printer) {
    return documentCall(printer, wire::Op::StartPage,
                        [](PrinterHandle* h, bool ok) { h->pageOpen = h->pageOpen || ok; });
}

// The page is marked closed only if the spooler took the call; after a refusal an open page
// remains open.
BOOL EndPagePrinter(HANDLE printer) {
    return documentCall(printer, wire::Op::EndPage,
                        [](PrinterHandle* h, bool ok) { h->pageOpen = h->pageOpen && !ok; });
}

BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
    if (written) {
        *written = 0;
    }
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    // A null buffer is accepted with size 0: the loop below does not run and the call succeeds
    // with zero bytes written.
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* data = static_cast<const char*>(buffer);
    DWORD done = 0;
    // Sends the data in pieces of at most kMaxWriteChunk bytes, each its own request. Two full
    // chunks plus 10 bytes make three requests, the last of 10 bytes. If a piece fails, written
    // reports the pieces before it, so the caller knows how much was taken.
    while (done < size) {
        DWORD piece = std::min<DWORD>(size - done, DWORD(wire::kMaxWriteChunk));
        auto taken = jobCall(h, wire::Op::Write, std::string(data + done, piece));
        if (!taken) {
            if (written) {
                *written = done;
            }
            return FALSE;
        }
        done += piece;
    }
    if (written) {
        *written = done;
    }
    return TRUE;
}

// The handle lets go of the job even when the spooler refuses or cannot be reached; the return
// value still tells of the failure.
BOOL EndDocPrinter(HANDLE printer) {
    return documentCall(printer, wire::Op::EndDoc, [](PrinterHandle* h, bool) { endJob(h); });
}

BOOL AbortPrinter(HANDLE printer) {
    return documentCall(printer, wire::Op::AbortDoc, [](PrinterHandle* h, bool) { endJob(h); });
}

BOOL EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
              LPDWORD needed, LPDWORD returned) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto jobs = listJobs(h);
    if (!jobs) {
        return FALSE;
    }
    std::vector<wire::JobWire> wanted;
    // Takes a window by position in the list, not by job id. With five jobs, firstJob 3 and count
    // 10 give the entries at 3 and 4; a firstJob past the end gives an empty result, not an error.
    for (size_t i = firstJob; i < jobs->size() && wanted.size() < count; ++i) {
        wanted.push_back((*jobs)[i]);
    }
    return packJobs(wanted, level, buffer, size, needed, returned);
}

BOOL GetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto jobs = listJobs(h);
    if (!jobs) {
        return FALSE;
    }
    // Looks the id up in the list for this handle's printer, so an id missing from that list fails
    // with ERROR_INVALID_PARAMETER.
    for (const auto& j : *jobs) {
        if (j.id == jobId) {
            return packJobs({j}, level, buffer, size, needed, nullptr);
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL SetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD command) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    // Zero stands for "no job" in the handle, so it cannot name one here.
    if (jobId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    wire::Message request;
    request.op = DWORD(wire::Op::SetJob);
    request.job = jobId;
    request.fields = {h->printer};
    request.arg = command;
    // Levels 1 and 2 add the record's Status to the command; its other fields are not sent. Level
    // 0 sends the command alone and ignores the buffer.
    if (level == 1 || level == 2) {
        if (!buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        request.value = level == 1 ? reinterpret_cast<JOB_INFO_1A*>(buffer)->Status
                                   : reinterpret_cast<JOB_INFO_2A*>(buffer)->Status;
        // The top bit keeps a status of 0 distinct from no status: at level 1 or 2 a zero Status
        // goes out as 0x80000000.
        request.value |= 0x80000000; // a status is carried
    } else if (level != 0) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    SpoolerLink link;
    if (!link.connect(jobsOnDisk())) {
        SetLastError(ERROR_INVALID_PARAMETER); // no spooler, no such job
        return FALSE;
    }
    return link.call(request) ? TRUE : FALSE;
}
