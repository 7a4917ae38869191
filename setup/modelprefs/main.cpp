// modelprefs: brings the Device List and the suite's menu links in line with its printers.
#include "common/OrvInfo.h"
#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/base/system.h"
#include "platform/base/usage.h"
#include "setup/modelprefs/model_prefs.h"

#include <filesystem>

namespace {

constexpr const char* kUsage =
    "usage: modelprefs [-drv <printer>] [-UNINST | -INSTOI]\n"
    "Rebuilds the Device List of the suite's installed printers and their menu links (the\n"
    "XDG applications folder); -UNINST removes them, -INSTOI makes the manuals' links only.\n";

} // namespace

int main(int argc, char** argv) {
    // A status of zero or more means the usage request was dealt with and is the exit code; a
    // negative one lets the run go on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    char self[MAX_PATH] = {};
    GetModuleFileName(nullptr, self, sizeof self);
    namespace fs = std::filesystem;
    orvia::modelprefs::Folders folders;
    folders.programFolder = fs::path(self).parent_path();
    folders.makerFolder = orvia::modelprefs::defaultMakerFolder();
    COrvInfo info;
    std::string install = static_cast<const char*>(info.GetInstPath());
    // Without a recorded install path, the links point at programs beside this one.
    folders.installFolder =
        install.empty() ? folders.programFolder : fs::path(orvia::base::toNativePath(install));
    char programFiles[MAX_PATH] = {};
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                     KEY_READ, &key) == ERROR_SUCCESS) {
        // One byte is held back so that the zero-filled buffer stays terminated even if the stored
        // text has no NUL. If the key or value is missing, the buffer stays empty and the program
        // directory is used below.
        DWORD size = sizeof programFiles - 1, type = 0;
        RegQueryValueEx(key, "ProgramFilesDir", nullptr, &type,
                        reinterpret_cast<BYTE*>(programFiles), &size);
        RegCloseKey(key);
    }
    fs::path files = programFiles[0] ? fs::path(orvia::base::toNativePath(programFiles))
                                     : orvia::base::programDirectory();
    folders.uninstallFolder =
        files / "InstallShield Installation Information" / "{9E4B2C71-36D8-4A5F-B0E2-5C7D18A3F694}";
    // argv[0] is left out, so the parser sees the options alone. The result of the run does not
    // reach the exit code, which is 0 from here on.
    orvia::modelprefs::run(orvia::modelprefs::parseCommandLine({argv + 1, argv + argc}), folders);
    return 0;
}
