/*
 * Answers questions about printers, their jobs and the ports, and calls functions in helper
 * modules. Most spooler queries follow one path: a Printer holds the handle for the scope, a first
 * call without a buffer asks for the size, and a second fills a vector from which the answer is
 * read. In the port checks a flag of 0 means a match and 1 means none, apart from the return code.
 */
#include "driver/drvutil/drvutil.h"

#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace orvia::drvutil {

namespace {

// Owns one printer handle for a scope. A null name or a failed open leaves h null, which callers
// test before use. Copying is barred because two owners would close the same handle twice.
struct Printer {
    HANDLE h = nullptr;
    explicit Printer(const char* name) {
        if (!name || !OpenPrinter(name, &h, nullptr))
            h = nullptr;
    }
    ~Printer() {
        if (h)
            ClosePrinter(h);
    }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
};

std::vector<BYTE> printerInfo(HANDLE h, DWORD level) {
    DWORD needed = 0;
    // This call only fetches the size; any failure, here or in the second call, comes back as an
    // empty vector.
    GetPrinter(h, level, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed, 0);
    if (!needed || !GetPrinter(h, level, buf.data(), needed, &needed))
        buf.clear();
    return buf;
}

} // namespace

int GetJobId(const char* name, DWORD* jobId) {
    Printer p(name);
    if (!p.h || !jobId)
        return -1;
    DWORD needed = 0, returned = 0;
    EnumJobs(p.h, 0, 1, 2, nullptr, 0, &needed, &returned);
    // Only the first job is asked for, so an empty queue ends here, with too few bytes for one
    // record.
    if (needed < sizeof(JOB_INFO_2A))
        return -1;
    std::vector<BYTE> buf(needed, 0);
    if (!EnumJobs(p.h, 0, 1, 2, buf.data(), needed, &needed, &returned) || returned == 0)
        return -1;
    *jobId = reinterpret_cast<const JOB_INFO_2A*>(buf.data())->JobId;
    return 0;
}

int GetJobStatus(const char* name, DWORD jobId, DWORD* status) {
    // Here 1 is success and 0 failure, unlike GetJobId, which returns 0 and -1.
    if (!status)
        return 0;
    Printer p(name);
    if (!p.h)
        return 0;
    DWORD needed = 0;
    GetJob(p.h, jobId, 1, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_1A))
        return 0;
    std::vector<BYTE> buf(needed, 0);
    if (!GetJob(p.h, jobId, 1, buf.data(), needed, &needed))
        return 0;
    *status = reinterpret_cast<const JOB_INFO_1A*>(buf.data())->Status;
    return 1;
}

int CheckFilePort(const char* name, int* flag) {
    if (!name || !flag)
        return -1;
    DWORD needed = 0, returned = 0;
    EnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
    // At least one byte is kept, so data() has storage behind it even when no port is listed.
    std::vector<BYTE> buf(std::max<DWORD>(needed, 1), 0);
    if (!EnumPorts(nullptr, 1, buf.data(), needed, &needed, &returned))
        return -1;
    // The count is held to the records that fit in the bytes reported, so the loop stays inside
    // the buffer.
    returned = std::min<DWORD>(returned, DWORD(needed / sizeof(PORT_INFO_1A)));
    const auto* ports = reinterpret_cast<const PORT_INFO_1A*>(buf.data());
    *flag = 1;
    for (DWORD i = 0; i < returned; ++i)
        if (ports[i].pName && strcasecmp(ports[i].pName, name) == 0)
            *flag = 0;
    return 0;
}

int CompFilePort(const char* printer, const char* name, int* flag) {
    Printer p(printer);
    if (!p.h || !name || !flag)
        return -1;
    auto buf = printerInfo(p.h, 5);
    if (buf.empty())
        return -1;
    const char* port = reinterpret_cast<const PRINTER_INFO_5A*>(buf.data())->pPortName;
    // The caller may leave the colon off: "file" matches a port "FILE:" through "file:".
    const std::string withColon = std::string(name) + ":";
    *flag =
        port && (strcasecmp(port, name) == 0 || strcasecmp(port, withColon.c_str()) == 0) ? 0 : 1;
    return 0;
}

int GetPrinterDriverName(const char* printer, char* out) {
    Printer p(printer);
    if (!p.h || !out)
        return -1;
    auto buf = printerInfo(p.h, 2);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    if (!buf.empty() && info->pDriverName) {
        // out needs 260 bytes, since strncpy pads up to 259 and the terminator goes at index 259.
        std::strncpy(out, info->pDriverName, 259);
        out[259] = '\0';
    }
    return 1;
}

int CallOutsideModule(const std::string& file, const char* function, DWORD a, DWORD b, DWORD c) {
    char own[1024] = {};
    // The function's own address finds the module this code lives in, which need not be the main
    // program.
    const DWORD n = GetModuleFileName(
        base::instanceOf(reinterpret_cast<const void*>(&CallOutsideModule)), own, sizeof own);
    const std::string self(own, n);
    const auto slash = self.find_last_of('/');
    if (n == 0 || slash == std::string::npos)
        return 0;
    // A full path keeps the loader from searching other folders: from "/a/libdrvutil.so" the
    // prefix is "/a/".
    HMODULE module = LoadLibrary((self.substr(0, slash + 1) + file).c_str());
    if (!module)
        return 0;
    using Fn = int (*)(DWORD, DWORD, DWORD);
    auto fn = base::procAs<Fn>(module, function);
    // The call must finish before FreeLibrary can unload its code. A missing function gives 0, as
    // a missing module does.
    const int r = fn ? fn(a, b, c) : 0;
    FreeLibrary(module);
    return r;
}

} // namespace orvia::drvutil
