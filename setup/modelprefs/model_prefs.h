// modelprefs: makes the registry and the desktop's application menu agree with the suite's
// printers that are installed: the Device List rebuilt from OrvModelInfo.ini, one series folder
// of .desktop links per model (XDG applications folder), the links to the operating
// instructions, and the install history of the drivers' files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::modelprefs {

enum class Mode { Install, Uninstall, ManualsOnly };

struct CommandLine {
    Mode mode{Mode::Install};
    std::string printer; // -drv
};
CommandLine parseCommandLine(const std::vector<std::string>& args);

struct Folders {
    std::filesystem::path programFolder; // modelprefs.ini and OrvModelInfo.ini
    std::filesystem::path makerFolder;   // <applications>/Arventa
    std::filesystem::path installFolder; // the suite's programs
    std::filesystem::path uninstallFolder;
};

// The maker folder under $XDG_DATA_HOME/applications (~/.local/share/applications).
std::filesystem::path defaultMakerFolder();

// The whole run; `pause` false leaves out the closing 2 s wait (tests).
void run(const CommandLine& command, const Folders& folders, bool pause = true);

// A .desktop entry: Type=Application with Exec, or Type=Link to a document.
bool writeDesktopEntry(const std::filesystem::path& file, const std::string& name,
                       const std::filesystem::path& target, const std::vector<std::string>& args,
                       const std::filesystem::path& workingFolder, const std::string& icon);

// "Device List" subkeys, in the registry's order.
std::vector<std::string> deviceListEntries();

} // namespace orvia::modelprefs
