// The driver data file and the driver's modules: the printer's driver information, the
// validated copy of its data file, the module table (item 7) and the per-user driver folder.
#pragma once

#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::panel {

// The two names of DRIVER_INFO_2 the UI needs: the driver file and the data file.
struct DriverFiles {
    std::string driverPath;
    std::string dataFile;
};

// GetPrinterDriver level 2 in two calls; nullopt on any failure.
std::optional<DriverFiles> GetPrinterDriverInfo(HANDLE printer);

// Signature "ZNDF", size field equal to the file size, directory end inside the file. The
// format version is left to the model query, which checks it on every question.
bool IsValidDataFile(const std::uint8_t* data, std::size_t size);

// A private copy of the printer's whole data file; empty when it is missing or invalid.
std::vector<std::uint8_t> LoadDriverDataFile(HANDLE printer);
// The same checks for a file given by path (the spooler's data file name).
std::vector<std::uint8_t> LoadDataFileAt(const std::string& path);

// Module indexes: 0 devmode helper, 1 UI module, 2 and 3 resources (the first entry of the
// resource type answers both); anything above 3 has no module.
inline constexpr int kModuleDevmodeHelper = 0;
inline constexpr int kModuleUi = 1;
inline constexpr int kModuleResources = 3;

// The module's file name from the module table; empty when the table, the type or the name is
// missing, and for a name that is not a bare file name (a module only ever comes from the
// driver folder).
std::string GetDriverModuleName(const std::uint8_t* dataFile, std::size_t size, int index);
inline std::string GetDriverModuleName(const std::vector<std::uint8_t>& dataFile, int index) {
    return GetDriverModuleName(dataFile.data(), dataFile.size(), index);
}
// The size a data-file copy declares in its header (callers hand the copy over by address).
std::size_t DeclaredDataFileSize(const void* dataFile);

// The folder part of a driver path, up to and including its last separator; empty when the
// path has none.
std::string DriverFolderOf(const std::string& driverPath);

// Loads module `index` from the printer's driver folder; null on failure.
HMODULE LoadDriverModule(HANDLE printer, const std::vector<std::uint8_t>& dataFile, int index);
// The same from a known driver path (the spooler's pDriverPath).
HMODULE LoadDriverModuleFrom(const std::string& driverPath, const std::uint8_t* dataFile,
                             std::size_t size, int index);
inline HMODULE LoadDriverModuleFrom(const std::string& driverPath,
                                    const std::vector<std::uint8_t>& dataFile, int index) {
    return LoadDriverModuleFrom(driverPath, dataFile.data(), dataFile.size(), index);
}

// The per-user base folder: the user's low-integrity application data folder, ending in a
// separator.
std::string GetUserBaseFolder();
// The base folder followed by the model texts 15, 11 and 14, each ending in a separator; an
// absent or empty item adds nothing. The folder is not created.
std::string GetDriverUserFolder(const SpecBinding* binding);

// Creates every missing folder of a path; true when the folder exists afterwards.
bool CreateDirectoryPath(const std::string& path);

} // namespace orvia::panel
