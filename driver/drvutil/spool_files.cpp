// The older components' job services: a printer's first jobs, the spool file of a job in the
// Windows folder's spool folder (copied to the Windows temporary folder for the metafile
// player), and the PC's own address (asked of the resolver here, the module's one such place).
#include "driver/drvutil/drvutil.h"

#include "driver/include/drvdevmode.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/system.h"
#include "platform/spool/winspool.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netdb.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvia::drvutil {

namespace {

namespace fs = std::filesystem;

constexpr LONG kLockViolation = 33;
constexpr LONG kSpoolHandleDiskFull = 39;
constexpr std::size_t kRecordAt = 16;    // the job's devmode record in the spool file
constexpr std::size_t kPublicPart = 148; // the older components' narrow devmode
constexpr std::size_t kJobIdAt = 44;     // in the private part

fs::path windowsFolder() {
    char path[1024] = {};
    GetWindowsDirectory(path, sizeof path);
    return fs::path(path);
}

// The copy's job: the driver's signature and the job id in its devmode record. A short file
// leaves the rest of the record zero.
bool copyIsTheJob(const fs::path& copy, DWORD job, bool* opened) {
    std::ifstream in(copy, std::ios::binary);
    *opened = bool(in);
    if (!in)
        return false;
    std::vector<char> record(kPublicPart + DRVPRIVATE_SIZE, 0);
    in.seekg(std::streamoff(kRecordAt));
    in.read(record.data(), std::streamsize(record.size()));
    DWORD signature = 0, id = 0;
    std::memcpy(&signature, record.data() + kPublicPart, 4);
    std::memcpy(&id, record.data() + kPublicPart + kJobIdAt, 4);
    return signature == DRVPRIVATE_SIGNATURE && id == job;
}

} // namespace

int GetJobs(const char* printer, DWORD* level, BYTE* buffer, DWORD* size, DWORD* returned) {
    if (!level || !size || !returned)
        return -1;
    HANDLE h = nullptr;
    if (!printer || !OpenPrinter(printer, &h, nullptr))
        return -1;
    DWORD needed = 0;
    const BOOL ok = EnumJobs(h, 0, 10, *level, buffer, *size, &needed, returned);
    ClosePrinter(h);
    *size = needed;
    return ok ? 0 : -1;
}

int CheckAndCopySplFile(DWORD* jobId, DWORD* spoolNumber) {
    if (!jobId || !spoolNumber)
        return -1;
    const fs::path windows = windowsFolder();
    const fs::path spool = windows / "spool" / "printers";
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(spool, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".spl" || it->path().extension() == ".SPL")
            files.push_back(it->path());
    if (files.empty())
        return 1;
    fs::create_directories(windows / "TEMP", ec);
    for (const fs::path& file : files) {
        const std::string title = file.filename().string();
        const DWORD number =
            DWORD(std::strtoul(title.substr(0, title.find('.')).c_str(), nullptr, 10));
        *spoolNumber = number;
        char name[32];
        std::snprintf(name, sizeof name, "%05u.spl", unsigned(number));
        const fs::path source = spool / name;
        const fs::path copy = windows / "TEMP" / (std::string("XLE") + name);
        if (!CopyFile(source.c_str(), copy.c_str(), FALSE)) {
            const DWORD e = GetLastError();
            if (e == ERROR_NOT_ENOUGH_MEMORY || e == kSpoolHandleDiskFull || e == ERROR_DISK_FULL)
                return -2;
            if (e == ERROR_SHARING_VIOLATION || e == kLockViolation)
                continue;
            return -1;
        }
        bool opened = false;
        if (copyIsTheJob(copy, *jobId, &opened))
            return 0;
        if (!opened)
            return -1;
        fs::remove(copy, ec);
    }
    return 1;
}

int GetPcAddress(DWORD* address) {
    if (!address)
        return -1;
    *address = 0;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return -1;
    // Network byte order, as the address is kept in memory.
    std::memcpy(address, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
    freeaddrinfo(found);
    return 0;
}

} // namespace orvia::drvutil
