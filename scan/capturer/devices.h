// The scan application's device: the name it scans from (HKCU "Software\Arventa\Orvia\OrvScan"
// value "DeviceName", else the suite's default printer), devpicker's count and choice, and the
// device a push-scan file names.
#pragma once

#include "platform/window/message_ids.h"
#include "scan/capturer/scan_request.h"

#include <string>

// The stored device name, or the suite's default printer when none is stored.
std::string GetScanDeviceName();
// Stores a non-empty name.
void SetScanDeviceName(const std::string& name);

// devpicker's count of installed devices; 2 when devpicker or its export is missing.
int InstalledDeviceCount();

// The user's choice (devpicker's SelectPrnDevice) starting from `current`; the current name (or
// the default printer) when nothing was chosen.
std::string SelectScanDevice(HWND owner, const std::string& current);

// A push-scan file read: its request (destination and file type cut to their low four bits) and
// the printer of the suite whose port is the file's device. False when the file is short, cannot
// be read or names no installed device.
bool ReadPushScanFile(const std::string& path, SCAN_REQUEST& request, std::string& device);

// The window position and size values of the frame (HKCU ...\OrvScan "pos_x", "pos_y").
bool ReadWindowPosition(int& x, int& y);
void WriteWindowPosition(int x, int y);
