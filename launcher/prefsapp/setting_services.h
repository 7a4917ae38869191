// What the settings pages use beside the common classes: the scan-support flags of a device,
// the target device of each settings kind, the save-folder rules and the notices to the
// running suite programs.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <array>
#include <string>

namespace orvia::launcher {

// The notices, posted with wParam 0 and lParam 0 to the first window of the class.
inline constexpr UINT WM_LPDADMIN_SETTINGS = 0x8100;
inline constexpr UINT WM_LAUNCHER_SETTINGS = 0x8110;
inline constexpr UINT WM_CAPTURER_SETTINGS = 0x8120;
inline constexpr const char* kLpdadminClass = "Olm_Main_Winwdow_Class_R7Q";
inline constexpr const char* kLauncherClass = "hubstart_Winwdow_Class";
inline constexpr const char* kCapturerClass = "OrvScan_wndClass_R7Q";

// True when a window of the class was there to post to.
bool NotifyWindow(UINT message);

// Flags in table order (1 supported; a missing value counts as supported).
std::array<int, 4> GetScanTypeSupport(const char* printerName);   // text, graphic, photo, colour
std::array<int, 3> GetScanSizeSupport(const char* printerName);   // A4, Letter, Legal
std::array<int, 4> GetFileTypeSupport(const char* printerName);   // PDF, JPEG, TIFF, BMP
std::array<int, 4> GetResolutionSupport(const char* printerName); // 100, 200, 300, 600

// Kind 1 scans started at the device, kind 2 scans started from the PC.
void StoreDevice(const std::string& printerName, int kind);
std::string GetStoredDevice(int kind);

// <documents>/Arventa/Orv/Scan.
std::string DefaultScanFolder();
// The folder to store for what the user typed (see the settings program's rules).
std::string NormalizeSaveFolder(const std::string& folder);

// The shell's folder browser with `title`, starting at `start` (the default scan folder, made
// when missing, if `start` does not exist): the chosen folder, else `start`.
std::string BrowseFolder(HWND owner, const std::string& start, const std::string& title);

// Removes the scan settings of the older layout directly under ScanPcSettings.
void DeleteLegacyScanKeys();

// True when HKLM Device List says a network device of the suite is installed.
bool HasNetworkDevice();

} // namespace orvia::launcher
