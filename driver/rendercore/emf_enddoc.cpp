// The end of a recorded document: the job file completed and the job handed to the player (the
// player module in this process, or the player program with a parameter file), or its files
// removed; and the print-to-file slots through which the player's replay reaches the user's file.
#include "driver/include/emfjob.h"
#include "driver/rendercore/emf_job.h"
#include "driver/rendercore/emf_writer.h"
#include "driver/rendercore/outfile_list.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/system.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <strings.h>

namespace orvia::rendercore::emf {

namespace {

std::string hex8(DWORD v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", unsigned(v));
    return b;
}

std::string key(const char* format, int slot) {
    char b[32];
    std::snprintf(b, sizeof b, format, unsigned(slot));
    return b;
}

} // namespace

bool registerOutputFile(PDEV& p) {
    if (p.bOutputToDiskFile != 1 || p.emf.spoolFolder.empty()) {
        return false;
    }
    const std::string list = p.emf.spoolFolder + EMFJOB_OUTFILE_LIST;
    const std::string job = hex8(p.dwJobId);
    OutFileListLock lock(list);
    const OutFileSlots slots(list);
    for (int i = 0; i < EMFJOB_OUTFILE_SLOTS; ++i) {
        if (!slots.get(key(EMFJOB_OUTFILE_JOBID, i)).empty()) {
            continue;
        }
        const std::string dest = base::utf16ToUtf8(p.outputFile);
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, key(EMFJOB_OUTFILE_JOBID, i).c_str(),
                                  job.c_str(), list.c_str());
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, key(EMFJOB_OUTFILE_SOURCE, i).c_str(),
                                  nullptr, list.c_str());
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, key(EMFJOB_OUTFILE_DEST, i).c_str(),
                                  dest.c_str(), list.c_str());
        return true;
    }
    return false;
}

namespace {

bool ownedPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

DWORD jobFlags(PDEV& p, bool registered) {
    return EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE |
           (p.emf.bAskOverlayName ? EMFJOB_FLAG_ASKOVERLAY : 0) |
           (registered ? EMFJOB_FLAG_TOFILE : 0);
}

void copyAnsi(char (&dst)[260], const std::string& s) {
    std::memset(dst, 0, sizeof dst);
    if (s.size() < sizeof dst) {
        std::memcpy(dst, s.data(), s.size());
    }
}

// The player module of the driver folder prints the job again before it returns.
bool playInProcess(PDEV& p, bool registered, const std::string& dir) {
    // The installation may link the module into the driver folder: it is loaded from where it
    // really lies, so that the libraries beside it are found.
    std::string module = base::findModule(dir + EMFPLAY_MODULE, std::string());
    std::error_code ec;
    if (!module.empty()) {
        const auto real = std::filesystem::canonical(module, ec);
        module = ec ? std::string() : real.string();
    }
    HMODULE player = module.empty() ? nullptr : LoadLibrary(module.c_str());
    HMODULE helper = loadDriverModule(p, 0);
    bool ok = false;
    auto play = player ? base::procAs<PFN_WktPrintEMF>(player, EMFPLAY_ENTRY) : nullptr;
    if (play && helper && !p.dataFile.empty()) {
        PRINTEMFJOB job{};
        job.dwJobId = p.dwJobId;
        job.dwFlags = jobFlags(p, registered);
        std::string u;
        if (userWorkFolder(p, u)) {
            copyAnsi(job.szWorkFolder, u);
        }
        PRINTEMFMODULES modules{helper, p.dataFile.data()};
        ok = play(&job, &modules) != 0;
    }
    if (player) {
        FreeLibrary(player);
    }
    if (helper) {
        FreeLibrary(helper);
    }
    return ok;
}

} // namespace

// The player program, started as this user with the job number as its only argument; it finds
// the job's values in the parameter file of the user's own temporary folder.
bool launchEmfPlayer(PDEV& p, bool registered, const std::string& dir) {
    if (dir.empty()) {
        return false;
    }
    EMFPLAYERPARAMS params{};
    params.dwVersion = 1;
    params.dwFlags = jobFlags(p, registered);
    std::string u;
    if (userWorkFolder(p, u)) {
        copyAnsi(params.szWorkFolder, u);
    }
    auto* drv = static_cast<DRIVER_INFO_2A*>(EngGetPrinterDriver(p.hPrinter, 2));
    const std::string data = drv && drv->pDataFile ? drv->pDataFile : "";
    EngFreeMem(drv);
    if (data.empty() || data.size() >= sizeof params.szDataFile) {
        return false;
    }
    copyAnsi(params.szDataFile, data);
    char temp[MAX_PATH] = {};
    if (GetTempPath(sizeof temp, temp) == 0) {
        return false;
    }
    std::string folder = temp;
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    if (folder.size() < 4 || strcasecmp(folder.c_str() + folder.size() - 4, "Low/") != 0) {
        folder += "Low/";
        makeDirectoryPath(folder);
    }
    if (!ownedPrivateFolder(folder.substr(0, folder.size() - 1))) {
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, EMFJOB_PARAMS_FORMAT, unsigned(p.dwJobId));
    const std::string file = folder + name;
    HANDLE h = CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD put = 0;
    bool written = WriteFile(h, &params, sizeof params, &put, nullptr) && put == sizeof params;
    CloseHandle(h);
    if (!written) {
        DeleteFile(file.c_str());
        return false;
    }
    const std::string program = dir + EMFPLAY_PROGRAM;
    std::string commandLine = base::joinCommandLine({program, std::to_string(p.dwJobId)});
    STARTUPINFO si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &si, &pi)) {
        DeleteFile(file.c_str());
        return false;
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
}

BOOL endRecordedDoc(PDEV& p) {
    bool failed = false;
    if (p.dwStickyError) {
        // A page lost records (memory, disk): the job is not printed incomplete.
        showPrintError(p, p.dwStickyError);
        p.flState |= STATE_ERROR_REPORTED;
        p.dwStickyError = 0;
        failed = true;
    }
    if (!(p.flState & STATE_ABORTED) && isSpoolJobDeleted(p)) {
        p.flState |= STATE_ABORTED;
    }
    const bool handOver = !failed && !(p.flState & (STATE_ABORTED | STATE_PAGE_OPEN));
    auto closeOpenPage = [&]() {
        bool ok = true;
        if (p.emf.bPageFileOpen) {
            closePageFile(p);
            p.emf.bPageFileOpen = 0;
            ok = writeJobPage(p);
        }
        return ok;
    };
    auto dropJob = [&]() {
        if (p.emf.hJobFile) {
            finishJobFile(p);
        }
        deleteJobFiles(p);
        removeJobFolder(p);
    };
    if (!handOver) {
        closeOpenPage();
        dropJob();
        p.flState &= ~STATE_PAGE_OPEN;
        return failed ? FALSE : TRUE;
    }
    if (!closeOpenPage()) {
        dropJob();
        showPrintError(p, p.emf.dwFileError);
        return FALSE;
    }
    p.flState &= ~STATE_PAGE_OPEN;
    if (!finishJobFile(p)) {
        dropJob();
        showPrintError(p, p.emf.dwFileError ? p.emf.dwFileError : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool registered = registerOutputFile(p);
    const std::string dir = driverDirectory(p.hPrinter);
    bool played = false;
    // The player program is not part of this suite: where the driver folder has none, the
    // player module prints the job in this process instead.
    if ((p.flQualityFeatures & 0x20) && ::access((dir + EMFPLAY_PROGRAM).c_str(), X_OK) == 0) {
        played = launchEmfPlayer(p, registered, dir);
    } else {
        played = playInProcess(p, registered, dir);
    }
    if (!played) {
        // Nobody will print the job: it is removed and the user told, never left behind.
        dropJob();
        showPrintError(p, ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return TRUE;
}

BOOL moveOutputFile(PDEV& p) {
    if (!p.bOutputToDiskFile || !(p.flJob & 4)) {
        return FALSE;
    }
    std::string u;
    if (!userWorkFolder(p, u)) {
        return FALSE;
    }
    return moveRegisteredOutput(p, u + EMFJOB_SPOOL_DIR + "/" + EMFJOB_OUTFILE_LIST);
}

BOOL moveRegisteredOutput(PDEV& p, const std::string& list) {
    const std::string job = hex8(p.dwJobId);
    const std::string output = base::utf16ToUtf8(p.outputFile);
    OutFileListLock lock(list);
    const OutFileSlots slots(list);
    // Every slot is looked at: a freed slot before this job's must not hide it.
    for (int i = 0; i < EMFJOB_OUTFILE_SLOTS; ++i) {
        const std::string id = slots.get(key(EMFJOB_OUTFILE_JOBID, i));
        if (strcasecmp(id.c_str(), job.c_str()) != 0 ||
            strcasecmp(slots.get(key(EMFJOB_OUTFILE_SOURCE, i)).c_str(), output.c_str()) != 0) {
            continue;
        }
        const std::string dest = slots.get(key(EMFJOB_OUTFILE_DEST, i));
        BOOL moved = FALSE;
        if (!dest.empty() && CopyFile(output.c_str(), dest.c_str(), FALSE)) {
            DeleteFile(output.c_str());
            moved = TRUE;
        }
        for (const char* k : {EMFJOB_OUTFILE_SOURCE, EMFJOB_OUTFILE_DEST, EMFJOB_OUTFILE_JOBID}) {
            WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, key(k, i).c_str(), nullptr,
                                      list.c_str());
        }
        return moved;
    }
    return FALSE;
}

} // namespace orvia::rendercore::emf
