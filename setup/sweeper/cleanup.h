// sweeper's clean-up: what an uninstallation of the suite leaves behind in this sysroot, named
// per model by OrvModelInfo.ini: the device records, the printers (with their CUPS queues),
// drivers and language monitors, the PC fax printer, the installer's cached files, and the
// suite's own keys and log-on entries. Nothing else is touched.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvia::sweeper {

struct Model {
    std::string pidVid;        // REG_PidVid
    std::string printDevDesc;  // REG_PrintDevDesc
    std::string driver;        // DEVLST_PtrDrvModelName
    std::string monitor;       // LanMonName2K
    std::string installerGuid; // Installer_GUID
};

// The model file beside the program, else in its parent folder; empty when neither has one with
// a model.
std::filesystem::path modelFile(const std::filesystem::path& programFolder);
// MODEL1 upward until the first without a ModelName.
std::vector<Model> readModels(const std::filesystem::path& file);

// Runs every step; the per-user keys go only when `interactive`. 0 without a model, else 1.
int CleanUp(const std::vector<Model>& models, bool interactive);

// The restart the user may ask for at the end; tests put their own in place (null: the
// system's, systemctl reboot).
using RebootHook = std::function<bool()>;
void setRebootHook(RebootHook hook);
bool requestReboot();

} // namespace orvia::sweeper
