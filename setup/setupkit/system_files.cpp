// System driver files and cabinets (Orv_InstallUniDriver, Orv_InstallStiDriver,
// Orv_IterateCabinet, Orv_GetDriverPath).
#include "setup/setupkit/system_files.h"

#include "platform/base/errors.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"
#include "platform/setup/cabinet.h"
#include "platform/setup/inf.h"
#include "platform/spool/winspool.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/inf_reading.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/texts.h"

#include <cstring>
#include <optional>
#include <strings.h>

namespace orvia::setupkit {

namespace fs = std::filesystem;

namespace {

// Brings a driver's system files into place in two passes over the Setup INF. The first collects
// the destination names and ends with success when all of them already exist in the target;
// otherwise DoInstallation opens the INF again and copies file by file. Both passes take their
// list from plannedFiles, so the check and the copy agree on what belongs there. Each pass closes
// its own INF handle. The first file that fails ends the copy, and files copied before it stay.
constexpr int kTargetDirectoryId = 65600;

// Field 0 of an INF line is its key, and values count from 1. A failed read gives nullopt, which
// the callers here turn into an empty string.
std::optional<std::string> field(const INFCONTEXT& c, DWORD index) {
    char text[MAX_PATH] = {};
    if (!SetupGetStringField(&c, index, text, sizeof text, nullptr)) {
        return std::nullopt;
    }
    return std::string(text);
}

// The spooler is asked first; a refusal or an empty answer falls back to the spool folder below
// the system directory. The path is empty when that directory cannot be had either.
fs::path printerDriverFolder(const std::string& environment) {
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (GetPrinterDriverDirectory(nullptr, const_cast<LPSTR>(environment.c_str()), 1,
                                  reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed) &&
        *folder) {
        return folder;
    }
    char system[MAX_PATH] = {};
    if (GetSystemDirectory(system, sizeof system) == 0) {
        return {};
    }
    return fs::path(system) / "spool" / "drivers" / (library().wow64 ? "x64" : "w32x86");
}

// Where a file of the Setup INF comes from: the cabinet its source disk names, if any.
std::string cabinetOf(HINF inf, const std::string& file) {
    INFCONTEXT c{};
    if (!SetupFindFirstLine(inf, "SourceDisksFiles", file.c_str(), &c)) {
        return {};
    }
    // Two lookups: the file's line gives a disk id, and that disk's line gives the cabinet in
    // field 2 and its folder in field 4. With "a.dll = 1" and "1 = Disk,a.cab,,amd64" the result
    // is "amd64\a.cab".
    std::string disk = field(c, 1).value_or("");
    INFCONTEXT d{};
    if (disk.empty() || !SetupFindFirstLine(inf, "SourceDisksNames", disk.c_str(), &d)) {
        return {};
    }
    std::string tag = field(d, 2).value_or("");
    std::string path = field(d, 4).value_or("");
    if (tag.empty() || !acceptableInfFileName(tag) ||
        (!path.empty() && !acceptableInfFileName(path))) {
        return {};
    }
    return path.empty() ? tag : path + "\\" + tag;
}

// INF names separate folders with backslashes, which the native path does not split on:
// "amd64\a.cab" must become "amd64/a.cab" to be found.
fs::path nativeBelow(const fs::path& folder, const std::string& infName) {
    std::string native = infName;
    for (char& c : native) {
        c = c == '\\' ? '/' : c;
    }
    return folder / native;
}

// The copy sections of "ProductInstall" that go to the target, with their files.
std::vector<std::pair<std::string, std::string>> plannedFiles(HINF inf) {
    std::vector<std::pair<std::string, std::string>> files; // destination name, source name
    INFCONTEXT c{};
    if (!SetupFindFirstLine(inf, "ProductInstall", "CopyFiles", &c)) {
        return files;
    }
    char sections[2 * MAX_PATH] = {};
    if (!SetupGetMultiSzField(&c, 1, sections, sizeof sections, nullptr)) {
        return files;
    }
    // The field holds null-ended strings one after another, closed by an empty one, so each step
    // passes a string and its null.
    for (const char* s = sections; *s; s += std::strlen(s) + 1) {
        // An entry with "@" is a file, not a section: "@a.dll" yields a.dll as both destination
        // and source.
        if (*s == '@') {
            files.emplace_back(s + 1, s + 1);
            continue;
        }
        INFCONTEXT dest{};
        INT id = 0;
        // A section's own "DestinationDirs" entry wins over "DefaultDestDir"; a section whose
        // directory id is not the target's is skipped.
        bool target = (SetupFindFirstLine(inf, "DestinationDirs", s, &dest) ||
                       SetupFindFirstLine(inf, "DestinationDirs", "DefaultDestDir", &dest)) &&
                      SetupGetIntField(&dest, 1, &id) && id == kTargetDirectoryId;
        if (!target) {
            continue;
        }
        INFCONTEXT line{};
        for (bool more = SetupFindFirstLine(inf, s, nullptr, &line); more;
             more = SetupFindNextLine(&line, &line)) {
            // A line "a.dll,a.dl_" gives destination a.dll and source a.dl_; a single name serves
            // as both.
            std::string to = field(line, 1).value_or("");
            std::string from = field(line, 2).value_or("");
            if (!to.empty()) {
                files.emplace_back(to, from.empty() ? to : from);
            }
        }
    }
    return files;
}

bool newerThanTarget(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        return true;
    }
    return fs::last_write_time(source, ec) > fs::last_write_time(target, ec);
}

} // namespace

const char* setupInfName(SystemFilesKind kind) {
    return kind == SystemFilesKind::Printer ? "Setup2K.inf" : "Setup_sti95.inf";
}

fs::path systemFilesTarget(SystemFilesKind kind) {
    if (kind == SystemFilesKind::Printer) {
        return printerDriverFolder(library().environment);
    }
    char windows[MAX_PATH] = {};
    if (GetWindowsDirectory(windows, sizeof windows) == 0) {
        return {};
    }
    return fs::path(windows) / "System32" / "Drivers";
}

std::vector<std::string> setupInfFiles(const fs::path& setupInf) {
    // An unreadable INF and one that plans nothing both give an empty list, so a caller must not
    // take empty as installed.
    std::vector<std::string> names;
    HINF inf = SetupOpenInfFile(setupInf.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    if (inf == INVALID_HANDLE_VALUE_HINF) {
        return names;
    }
    for (const auto& [to, from] : plannedFiles(inf)) {
        names.push_back(to);
    }
    SetupCloseInfFile(inf);
    return names;
}

// Only presence counts, not date or size. An empty list gives true, and a file whose state cannot
// be read counts as missing.
bool CheckWindowsFiles(const fs::path& folder, const std::vector<std::string>& files) {
    std::error_code ec;
    for (const auto& f : files) {
        if (!fs::exists(nativeBelow(folder, f), ec)) {
            return false;
        }
    }
    return true;
}

bool ExtractFromCabinet(const fs::path& source, const std::string& wanted, const fs::path& target) {
    std::error_code ec;
    if (!fs::exists(source, ec)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    auto entries = setupapi::listCabinet(source);
    if (!entries) {
        // Not a cabinet: the file itself, copied under its own name.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        return !ec;
    }
    for (const auto& e : *entries) {
        // Compares the last path part without case: "amd64\A.DLL" matches a.dll. Without a
        // separator, npos + 1 wraps to 0 and the whole name stays.
        std::string leaf = e.name.substr(e.name.find_last_of("\\/") + 1);
        if (strcasecmp(leaf.c_str(), wanted.c_str()) == 0) {
            return setupapi::extractEntry(source, e.name, target);
        }
    }
    // A cabinet without the file fails: the driver would go without it.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

int DoInstallation(HWND owner, const fs::path& sourceFolder, SystemFilesKind kind) {
    const fs::path target = systemFilesTarget(kind);
    if (target.empty()) {
        return 0;
    }
    HINF inf = SetupOpenInfFile((sourceFolder / setupInfName(kind)).c_str(), nullptr,
                                INF_STYLE_WIN4, nullptr);
    if (inf == INVALID_HANDLE_VALUE_HINF) {
        return 0;
    }
    bool ok = true;
    std::error_code ec;
    fs::create_directories(target, ec);
    for (const auto& [to, from] : plannedFiles(inf)) {
        // Names are checked before they are joined to a folder. A destination must have no
        // backslash, while a source may name a subfolder.
        if (!acceptableInfFileName(to) || !acceptableInfFileName(from) ||
            to.find('\\') != std::string::npos) {
            ok = false;
            break;
        }
        const fs::path destination = target / to;
        const fs::path plain = nativeBelow(sourceFolder, from);
        // A plain file is preferred to the cabinet; one that is not newer is passed over and still
        // counts as done.
        if (fs::exists(plain, ec)) {
            if (newerThanTarget(plain, destination)) {
                fs::copy_file(plain, destination, fs::copy_options::overwrite_existing, ec);
                ok = !ec;
            }
        } else if (std::string cab = cabinetOf(inf, from); !cab.empty()) {
            ok = ExtractFromCabinet(nativeBelow(sourceFolder, cab), from, destination);
        } else {
            ok = false;
        }
        if (!ok) {
            break;
        }
    }
    SetupCloseInfFile(inf);
    // Only a failed file leads to the box; an empty target path or an unreadable INF returned 0
    // earlier without one.
    if (!ok) {
        MessageBox(owner, setupkitText(IDS_PRTERRMSG08).c_str(),
                   setupkitText(IDS_PRTERRMSG_TITLE02).c_str(), MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

namespace {

int installSystemFiles(HWND owner, const char* sourceFolder, SystemFilesKind kind) {
    if (!sourceFolder || !*sourceFolder) {
        return 0;
    }
    const fs::path source(sourceFolder);
    auto files = setupInfFiles(source / setupInfName(kind));
    // CheckWindowsFiles is true for an empty list, so an INF that gave no files must go on to
    // DoInstallation instead of passing as installed.
    if (!files.empty() && CheckWindowsFiles(systemFilesTarget(kind), files)) {
        return 1;
    }
    return DoInstallation(owner, source, kind);
}

} // namespace

extern "C" {

int Orv_InstallUniDriver(HWND owner, const char* sourceFolder) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_InstallUniDriver() start.", 0);
        return installSystemFiles(owner, sourceFolder, SystemFilesKind::Printer);
    });
}

int Orv_InstallStiDriver(HWND owner, const char* sourceFolder) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_InstallStiDriver() start.", 0);
        return installSystemFiles(owner, sourceFolder, SystemFilesKind::Scanner);
    });
}

int Orv_IterateCabinet(const char* cabinet, const char* destination) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_IterateCabinet() start.", 0);
        if (!cabinet || !*cabinet || !destination || !*destination) {
            return 0;
        }
        return orvia::setupapi::extractAll(cabinet, destination, nullptr) ? 1 : 0;
    });
}

int Orv_GetDriverPath(char* folder, int size, const char* environment) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_GetDriverPath() start.", 0);
        if (!folder || size <= 0) {
            return 0;
        }
        std::string path = printerDriverFolder(environmentOr(environment)).string();
        // The null needs its place too: a path of 30 characters wants a size of 31. A smaller
        // buffer is left untouched.
        if (path.empty() || path.size() + 1 > std::size_t(size)) {
            return 0;
        }
        std::memcpy(folder, path.c_str(), path.size() + 1);
        return 1;
    });
}

} // extern "C"
