// Registry and file fixtures of the common classes' tests: an installation, printers and the
// Device List entries that the installer would write.
#pragma once

#include "common/RegOpe.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/types.h"

#include <filesystem>
#include <string>

namespace fixtures {

void setString(HKEY root, const std::string& key, const char* name, const std::string& text);
void setDword(HKEY root, const std::string& key, const char* name, DWORD value);
// The stored REG_DWORD, or -1 when the value is missing.
long long dword(HKEY root, const std::string& key, const char* name);
// The stored text, or "<missing>".
std::string text(HKEY root, const std::string& key, const char* name);

// A printer of the spooler that uses the given driver.
void addPrinter(const std::string& printerName, const std::string& driverName);

struct Capabilities {
    DWORD pcFax = 0, network = 0, devconsole = 0, scan = 0, bwContrast = 0;
    int scanColor = -1; // -1: no ScanSettingsSupport\SCANTYPE_COLOR value
};
// A Device List entry as the installation writes it.
void addDevice(const std::string& driverName, const std::string& searchName,
               const Capabilities& caps);

// The installation folder (HKLM DefaultDir), created; and its defaults INI.
std::filesystem::path setInstallFolder();
void writeDefaultsIni(const std::filesystem::path& folder, const std::string& lines);

} // namespace fixtures
