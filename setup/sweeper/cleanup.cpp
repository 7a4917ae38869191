// The clean-up steps, each passing over what is missing or refuses to go.
#include "setup/sweeper/cleanup.h"

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "setup/setupkit/cups_queue.h"
#include "setup/setupkit/spool_lookup.h"

#include <chrono>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program; requestReboot hands it on so that the child gets
// this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace orvia::sweeper {

namespace {

constexpr const char* kEnumUsb = "SYSTEM\\CurrentControlSet\\Enum\\USB\\";
constexpr const char* kEnumUsbPrint = "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\";
constexpr const char* kDeviceClasses = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";
constexpr const char* kImageClass =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
constexpr const char* kFaxDriver = "Arventa Orvia FAX";
constexpr const char* kFaxMonitor = "Arventa Orvia FAX LanMon";

// Built on the first call, so the hook can be set at any time without depending on the order in
// which static objects are initialised.
RebootHook& rebootHook() {
    static RebootHook hook;
    return hook;
}

void pause() {
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::string iniText(const fs::path& file, const std::string& section, const char* key) {
    // A missing file, section or key gives an empty string, and a value is cut at 255 characters.
    char value[256] = {};
    GetPrivateProfileString(section.c_str(), key, "", value, sizeof value, file.c_str());
    return value;
}

void deleteTree(HKEY root, const std::string& key) {
    // A key that is missing or refuses fails here and is passed over. The second call takes the
    // key itself if the first left it standing; its result does not matter.
    if (RegDeleteTree(root, key.c_str()) == ERROR_SUCCESS) {
        RegDeleteKey(root, key.c_str());
    }
}

// The subkeys of `parent` for which `goes` holds are deleted; the index moves on only past the
// ones that stay.
void deleteSubkeysWhere(const std::string& parent,
                        const std::function<bool(HKEY key, const std::string& name)>& goes) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    char name[256];
    // A deletion moves the later subkeys down by one. With A, B and C where only B goes, A stays
    // at 0, B is deleted at 1, and C is then found at 1; stepping on after the deletion would skip
    // it.
    for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS;) {
        // The comma expression drops the result of RegDeleteKey, so RegDeleteTree alone decides.
        // If that fails, the index moves on and the loop does not stay on a key that refuses to
        // go.
        if (goes(key, name) && RegDeleteTree(key, name) == ERROR_SUCCESS &&
            (RegDeleteKey(key, name), true)) {
            continue;
        }
        ++i;
    }
    RegCloseKey(key);
}

std::string textValue(HKEY parent, const std::string& subkey, const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(parent, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    char data[520] = {};
    // One byte is held back so that the zeroed buffer still ends the text when the stored value
    // has no terminator. A missing value leaves the buffer empty.
    DWORD size = sizeof data - 1, type = 0;
    RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return data;
}

void removeUsbDeviceKeys(const std::vector<Model>& models, bool interactive) {
    for (const Model& m : models) {
        // With an empty id the path would be just the USB branch, and deleteTree would aim at the
        // records of every USB device. The same holds for the printer description below.
        if (!m.pidVid.empty()) {
            deleteTree(HKEY_LOCAL_MACHINE, kEnumUsb + m.pidVid);
            deleteTree(HKEY_LOCAL_MACHINE, kEnumUsb + m.pidVid + "&MI_01");
            deleteTree(HKEY_LOCAL_MACHINE, kEnumUsb + m.pidVid + "&MI_00");
        }
        if (!m.printDevDesc.empty()) {
            deleteTree(HKEY_LOCAL_MACHINE, kEnumUsbPrint + m.printDevDesc);
        }
        if (!m.pidVid.empty()) {
            // Each class is searched for one interface number only: the first for &MI_00, the
            // second for &MI_01.
            const std::pair<const char*, const char*> interfaces[] = {
                {"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", "&MI_00#"},
                {"{6bdd1fc6-810f-11d0-bec7-08002be2092f}", "&MI_01#"},
            };
            for (const auto& [cls, suffix] : interfaces) {
                // For an id P and the first class this is "##?#USB#P&MI_00#". It may stand
                // anywhere in the subkey's name, so whatever follows the last # does not matter;
                // that # also keeps a longer interface number from matching.
                std::string wanted = "##?#USB#" + m.pidVid + suffix;
                deleteSubkeysWhere(std::string(kDeviceClasses) + cls,
                                   [&](HKEY, const std::string& name) {
                                       return name.find(wanted) != std::string::npos;
                                   });
            }
        }
        // Other devices share this class, so a subkey goes only when its whole DriverDesc equals
        // the text, without regard to case. A subkey without that value reads as empty and stays.
        deleteSubkeysWhere(kImageClass, [](HKEY key, const std::string& name) {
            return strcasecmp(textValue(key, name, "DriverDesc").c_str(), "Arventa Orvia Scan") ==
                   0;
        });
    }
    deleteTree(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia");
    if (interactive) {
        deleteTree(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia");
    }
    HKEY run = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                     KEY_ALL_ACCESS, &run) == ERROR_SUCCESS) {
        // The Run key is shared with other programs, so single values are deleted and the key
        // stays.
        for (const char* value :
             {"Arventa Device Manager for Orvalis", "Arventa LPD Manager for Orvalis",
              "Arventa PCFAX for Orvia sofoware", "Arventa IP Address Checker for Orvalis"}) {
            RegDeleteValue(run, value);
        }
        RegCloseKey(run);
    }
    deleteTree(HKEY_LOCAL_MACHINE,
               "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hubstart.exe");
    deleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                   "{9E4B2C71-36D8-4A5F-B0E2-5C7D18A3F694}");
}

// The driver's printers (exact name) with their CUPS queues, the driver and the monitor.
void removeDriverPrinters(const std::string& driver, const std::string& monitor) {
    // The printers go before their driver because the spooler refuses to delete a driver that is
    // in use. The monitor follows last.
    if (!driver.empty()) {
        // If the printers cannot be listed, the driver and the monitor are still tried.
        if (auto printers = setupkit::localPrinters()) {
            for (const auto& p : *printers) {
                if (p.driver != driver) {
                    continue;
                }
                HANDLE h = nullptr;
                // DeletePrinter needs a handle opened with administrative rights, which the
                // default access does not give.
                PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
                if (OpenPrinter(p.name.c_str(), &h, &all)) {
                    DeletePrinter(h);
                    ClosePrinter(h);
                }
                // Done even when the printer could not be opened, so that a queue or key left over
                // from a half-removed printer goes too.
                setupkit::removeCupsQueue(p.name);
                deleteTree(HKEY_LOCAL_MACHINE,
                           "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + p.name);
            }
        }
        DeletePrinterDriver(nullptr, nullptr, const_cast<LPSTR>(driver.c_str()));
    }
    if (!monitor.empty()) {
        DeleteMonitor(nullptr, nullptr, const_cast<LPSTR>(monitor.c_str()));
    }
}

void removeInstallerCache(const std::vector<Model>& models) {
    // The registry holds a Windows path, which is turned into a native one; without the value, the
    // program's own directory is used.
    std::string programFiles = textValue(
        HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    fs::path folder = programFiles.empty() ? base::programDirectory()
                                           : fs::path(base::toNativePath(programFiles));
    for (const Model& m : models) {
        // The product code names a folder: nothing that could lead out of it.
        if (m.installerGuid.empty() || m.installerGuid.find_first_of("/\\") != std::string::npos ||
            m.installerGuid == "." || m.installerGuid == "..") {
            continue;
        }
        fs::path cache = folder / "InstallShield Installation Information" / m.installerGuid;
        std::error_code ec;
        // Only these files are deleted; the folder and anything else in it stay. With the error
        // code passed in, a missing file neither throws nor stops the loop.
        for (const char* file : {"data1.cab", "data1.hdr", "layout.bin", "Setup.exe", "setup.ilg",
                                 "Setup.ini", "setup.inx"}) {
            fs::remove(cache / file, ec);
        }
    }
}

} // namespace

fs::path modelFile(const fs::path& programFolder) {
    for (const fs::path& f :
         {programFolder / "OrvModelInfo.ini", programFolder.parent_path() / "OrvModelInfo.ini"}) {
        // A file that exists but yields no model is passed over, so one in the parent folder can
        // still be used.
        if (fs::is_regular_file(f) && !readModels(f).empty()) {
            return f;
        }
    }
    return {};
}

std::vector<Model> readModels(const fs::path& file) {
    std::vector<Model> models;
    // The numbering must have no gaps: with MODEL1, MODEL2 and MODEL4 the result is two models.
    // Sections above MODEL127 are not read.
    for (int n = 1; n <= 127; ++n) {
        std::string section = "MODEL" + std::to_string(n);
        if (iniText(file, section, "ModelName").empty()) {
            break;
        }
        // The values fill Model by position, so their order must follow the order of its fields.
        // ModelName only shows that the section exists and is not kept.
        models.push_back(
            {iniText(file, section, "REG_PidVid"), iniText(file, section, "REG_PrintDevDesc"),
             iniText(file, section, "DEVLST_PtrDrvModelName"),
             iniText(file, section, "LanMonName2K"), iniText(file, section, "Installer_GUID")});
    }
    return models;
}

int CleanUp(const std::vector<Model>& models, bool interactive) {
    if (models.empty()) {
        return 0;
    }
    pause();
    removeUsbDeviceKeys(models, interactive);
    // The spooler layer is always there to ask.
    pause();
    // Models may share a driver or monitor; a later round then finds its printers already gone,
    // and the failing calls are passed over.
    for (const Model& m : models) {
        removeDriverPrinters(m.driver, m.monitor);
    }
    pause();
    // The fax printer does not come from the model list, so its names are fixed and it is handled
    // once.
    removeDriverPrinters(kFaxDriver, kFaxMonitor);
    removeInstallerCache(models);
    return 1;
}

void setRebootHook(RebootHook hook) {
    rebootHook() = std::move(hook);
}

bool requestReboot() {
    // An empty std::function tests false, so setting a null hook brings back the system's restart.
    if (rebootHook()) {
        return rebootHook()();
    }
    const char* argv[] = {"systemctl", "reboot", nullptr};
    pid_t pid = -1;
    // posix_spawnp returns an error number rather than -1, so anything but 0 means that no child
    // was started.
    if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    // Waits for systemctl to end and reaps it. Only a normal exit with status 0 counts as success;
    // an end by a signal gives false.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace orvia::sweeper
