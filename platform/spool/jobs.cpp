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
    std::error_code ec;
    return !std::filesystem::is_empty(orvia::base::spoolDirectory() / "jobs", ec) && !ec;
}

void endJob(PrinterHandle* h) {
    h->job = 0;
    h->pageOpen = false;
    h->link.reset();
}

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
    if (!link.call(request, &answer)) {
        return std::nullopt;
    }
    std::vector<wire::JobWire> jobs;
    for (const auto& f : answer.fields) {
        if (auto j = wire::decodeJob(f)) {
            jobs.push_back(std::move(*j));
        }
    }
    return jobs;
}

BOOL packJobs(const std::vector<wire::JobWire>& jobs, DWORD level, LPBYTE buffer, DWORD size,
              LPDWORD needed, LPDWORD returned) {
    auto opt = [](const std::string& s) { return std::optional<std::string>(s); };
    auto status = [](DWORD s) {
        const char* t = statusText(s);
        return t ? std::optional<std::string>(t) : std::nullopt;
    };
    if (level == 1) {
        std::vector<PackedRecord<JOB_INFO_1A>> records;
        for (const auto& j : jobs) {
            PackedRecord<JOB_INFO_1A> r;
            r.record.JobId = j.id;
            r.record.Status = j.status;
            r.record.Priority = j.priority;
            r.record.Position = j.position;
            r.record.TotalPages = j.pages;
            r.record.PagesPrinted = j.pagesPrinted;
            r.record.Submitted = j.submitted;
            r.text(offsetof(JOB_INFO_1A, pPrinterName), opt(j.printer));
            r.text(offsetof(JOB_INFO_1A, pMachineName), opt(j.machine));
            r.text(offsetof(JOB_INFO_1A, pUserName), opt(j.user));
            r.text(offsetof(JOB_INFO_1A, pDocument), opt(j.document));
            r.text(offsetof(JOB_INFO_1A, pDatatype), opt(j.datatype));
            r.text(offsetof(JOB_INFO_1A, pStatus), status(j.status));
            records.push_back(std::move(r));
        }
        return packRecords(records, buffer, size, needed, returned);
    }
    if (level == 2) {
        std::vector<PackedRecord<JOB_INFO_2A>> records;
        for (const auto& j : jobs) {
            PackedRecord<JOB_INFO_2A> r;
            r.record.JobId = j.id;
            r.record.Status = j.status;
            r.record.Priority = j.priority;
            r.record.Position = j.position;
            r.record.TotalPages = j.pages;
            r.record.PagesPrinted = j.pagesPrinted;
            r.record.Size = j.size;
            r.record.Submitted = j.submitted;
            r.text(offsetof(JOB_INFO_2A, pPrinterName), opt(j.printer));
            r.text(offsetof(JOB_INFO_2A, pMachineName), opt(j.machine));
            r.text(offsetof(JOB_INFO_2A, pUserName), opt(j.user));
            r.text(offsetof(JOB_INFO_2A, pDocument), opt(j.document));
            r.text(offsetof(JOB_INFO_2A, pNotifyName), opt(j.user));
            r.text(offsetof(JOB_INFO_2A, pDatatype), opt(j.datatype));
            r.text(offsetof(JOB_INFO_2A, pPrintProcessor), opt("winprint"));
            r.text(offsetof(JOB_INFO_2A, pStatus), status(j.status));
            records.push_back(std::move(r));
        }
        return packRecords(records, buffer, size, needed, returned);
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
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
    if (h->job) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    const auto* doc = reinterpret_cast<const DOC_INFO_1A*>(docInfo);
    std::string datatype = doc->pDatatype ? doc->pDatatype : h->datatype;
    if (strcasecmp(datatype.c_str(), "RAW") != 0) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    auto link = std::make_unique<SpoolerLink>();
    wire::Message request;
    request.op = DWORD(wire::Op::StartDoc);
    request.fields = {h->printer, doc->pDocName ? doc->pDocName : "",
                      doc->pOutputFile ? doc->pOutputFile : "", "RAW"};
    auto job = link->call(request);
    if (!job) {
        return 0;
    }
    h->link = std::move(link);
    h->job = *job;
    return *job;
}

BOOL StartPagePrinter(HANDLE printer) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h || !jobCall(h, wire::Op::StartPage)) {
        return FALSE;
    }
    h->pageOpen = true;
    return TRUE;
}

BOOL EndPagePrinter(HANDLE printer) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h || !jobCall(h, wire::Op::EndPage)) {
        return FALSE;
    }
    h->pageOpen = false;
    return TRUE;
}

BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
    if (written) {
        *written = 0;
    }
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* data = static_cast<const char*>(buffer);
    DWORD done = 0;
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

BOOL EndDocPrinter(HANDLE printer) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    auto ok = jobCall(h, wire::Op::EndDoc);
    endJob(h);
    return ok ? TRUE : FALSE;
}

BOOL AbortPrinter(HANDLE printer) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    auto ok = jobCall(h, wire::Op::AbortDoc);
    endJob(h);
    return ok ? TRUE : FALSE;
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
    if (jobId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    wire::Message request;
    request.op = DWORD(wire::Op::SetJob);
    request.job = jobId;
    request.fields = {h->printer};
    request.arg = command;
    if (level == 1 || level == 2) {
        if (!buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        request.value = level == 1 ? reinterpret_cast<JOB_INFO_1A*>(buffer)->Status
                                   : reinterpret_cast<JOB_INFO_2A*>(buffer)->Status;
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
