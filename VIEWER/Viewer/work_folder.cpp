// Work folder and sweep. A sweep takes only "pfv" + digits folders of processes that are gone:
// another Viewer's live work copies are never touched.
#include "VIEWER/Viewer/work_folder.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/base/timing.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orvia::viewer {
namespace {

// FILETIME counts steps of 100 nanoseconds: 3600 seconds times 10,000,000.
constexpr ULONGLONG kTicksPerHour = 36000000000ULL;

ULONGLONG ticks(const FILETIME& t) {
    return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// A name without a slash gives an empty parent, which makes the sweep stop with false.
std::string parentOf(const std::string& folder) {
    std::size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// The process of a "pfv<digits>" name, or 0 for any other name.
DWORD processOfFolder(std::string_view name) {
    // At most ten digits can follow the prefix, so the 64-bit sum below cannot overflow before its
    // range is checked.
    if (name.size() < 4 || name.size() > 13 || name.substr(0, 3) != "pfv")
        return 0;
    ULONGLONG pid = 0;
    for (char c : name.substr(3)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
        pid = pid * 10 + ULONGLONG(c - '0');
    }
    return pid > 0 && pid <= 0x7FFFFFFF ? DWORD(pid) : 0;
}

bool processRuns(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED; // someone else's: not ours to judge
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so the exit
    // code decides.
    bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

} // namespace

ULONGLONG FileTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return ticks(now);
}

std::string CreateWorkFolder() {
    char temp[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, temp);
    if (n == 0 || n >= 256)
        return {};
    std::string folder(temp, n);
    if (folder.back() != '/')
        folder += '/';
    folder += "pcfax";
    // CreateDirectory makes one level at a time, so the shared parent has to come before the
    // per-process folder.
    CreateDirectory(folder.c_str(), nullptr);
    folder += "/pfv" + std::to_string(GetCurrentProcessId());
    CreateDirectory(folder.c_str(), nullptr);
    return folder;
}

void DeleteFolderFiles(const std::string& folder) {
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile((folder + "/*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // Subfolders and names starting with a dot stay, and RemoveDirectory then fails on a
        // folder that still holds them.
        if (found.cFileName[0] != '.' && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFile((folder + "/" + found.cFileName).c_str());
    } while (FindNextFile(find, &found));
    FindClose(find);
}

bool RemoveWorkFolder(const std::string& folder) {
    if (folder.empty())
        return false;
    // The files go first because RemoveDirectory takes only an empty folder. The result does not
    // tell whether the removal worked.
    DeleteFolderFiles(folder);
    RemoveDirectory(folder.c_str());
    return true;
}

bool IsStaleFolder(const std::string& folder, ULONGLONG now) {
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(folder.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    // The later of creation and last change: a folder still written to is not stale.
    ULONGLONG since = std::max(ticks(data.ftCreationTime), ticks(data.ftLastWriteTime));
    // The first test keeps the unsigned subtraction from wrapping when the folder's time lies
    // ahead of now. The division drops part hours: 47 hours 59 minutes count as 47 and are not
    // stale, 48 hours are.
    return now > since && (now - since) / kTicksPerHour > 47;
}

bool SweepStaleWorkFolders(const std::string& workFolder, ULONGLONG now) {
    std::string parent = parentOf(workFolder);
    if (parent.empty())
        return false;
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile((parent + "/*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        std::string path = parent + "/" + found.cFileName;
        DWORD pid = processOfFolder(found.cFileName);
        // The attributes must equal the directory flag exactly, so a folder with a further
        // attribute set is kept. Excluding workFolder is a plain text comparison. If a dead
        // Viewer's process number is in use again, its folder stays until a later sweep finds that
        // number free.
        if (found.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY && pid != 0 && path != workFolder &&
            !processRuns(pid) && IsStaleFolder(path, now)) {
            DeleteFolderFiles(path);
            RemoveDirectory(path.c_str());
        }
    } while (FindNextFile(find, &found));
    FindClose(find);
    return true;
}

} // namespace orvia::viewer
