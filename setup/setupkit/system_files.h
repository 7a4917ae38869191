// The system files a driver of the suite builds on, copied from the installation medium into
// their folder when missing: the files the medium's Setup INF lists in "ProductInstall" (its
// copy sections name directory id 65600, the target), each found beside the Setup INF or in the
// cabinet its source disk names. Also the cabinet export and the driver folder export.
#pragma once

#include "platform/base/types.h"
#include "setup/setupkit/setupkit.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::setupkit {

enum class SystemFilesKind { Printer = 0, Scanner = 2 };

// The Setup INF of the kind and its target folder.
const char* setupInfName(SystemFilesKind kind);
std::filesystem::path systemFilesTarget(SystemFilesKind kind);

// The files the Setup INF copies to the target (its "ProductInstall" copy sections); empty when
// it cannot be read.
std::vector<std::string> setupInfFiles(const std::filesystem::path& setupInf);

// True when every file of the list exists in the folder.
bool CheckWindowsFiles(const std::filesystem::path& folder, const std::vector<std::string>& files);

// Copies the listed files from the source folder (plain, or out of the source disk's cabinet)
// into the target, a file only when it is newer than the one there; 1, or 0 after the failure
// message box (texts 25016 and 25015).
int DoInstallation(HWND owner, const std::filesystem::path& sourceFolder, SystemFilesKind kind);

// The wanted file out of a cabinet into `target`, or `source` copied when it is not a cabinet;
// false when the file is not in the cabinet, the cabinet is damaged or nothing can be written.
bool ExtractFromCabinet(const std::filesystem::path& source, const std::string& wanted,
                        const std::filesystem::path& target);

} // namespace orvia::setupkit
