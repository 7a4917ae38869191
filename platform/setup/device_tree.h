// The device tree as the suite keeps it: udev's USB devices and their interfaces, read into the
// suite's own device records (HKLM SYSTEM\CurrentControlSet\Enum\<enumerator>\<device>\<instance>)
// where installation marks, removes and points them at INF files. Nothing here writes to udev
// or the kernel: a removed record comes back when the device is enumerated again.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvia::setup {

inline constexpr const char* kEnumKey = "SYSTEM\\CurrentControlSet\\Enum";

// Setup classes, and the interface classes devices are listed by (lower-case GUID texts).
inline constexpr const char* kClassUsb = "{36fc9e60-c465-11cf-8056-444553540000}";
inline constexpr const char* kClassImage = "{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
inline constexpr const char* kClassPrinter = "{4d36e979-e325-11ce-bfc1-08002be10318}";
inline constexpr const char* kInterfaceUsbDevice = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
inline constexpr const char* kInterfaceUsbPrint = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
inline constexpr const char* kInterfaceImage = "{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

struct DeviceNode {
    // "USB\VID_2F6B&PID_1501\1-3", "USB\VID_2F6B&PID_1501&MI_00\1-3:1.0".
    std::string instanceId;
    std::string parentId; // empty: a child of the root
    std::vector<std::string> hardwareIds;
    std::string classGuid;
    std::vector<std::string> interfaceClasses;
    std::string service;
    std::string infPath; // the INF the node's driver comes from; empty: none chosen
    DWORD configFlags{0};
    // What setup wrote of the node: its maker and description.
    std::string manufacturer;
    std::string description;
    // A USB printing node's: the start of its printer child's instance part.
    std::string parentIdPrefix;
    bool present{false};
};

// The description of a setup class this tree knows; nothing for another class.
std::optional<std::string> classDescription(const std::string& classGuid);

// A USB printing interface gets a printer child "USBPRINT\<maker><model>\<prefix>&USB<nnn>"
// when its printer class driver has read the device id; the ports are numbered 001 upward in
// the order of the interfaces' names.
// Reads udev's USB devices into the records below `instanceId` (empty: the whole tree, which the
// root names): nodes that are there are added or refreshed (marks the installer set are kept),
// nodes of that subtree that are gone are marked not present. False when udev cannot be read
// or no node has that id.
bool enumerateDevices(const std::string& instanceId);

// Every record, depth first: a node's children before its next sibling, siblings in id order.
std::vector<DeviceNode> deviceNodes();
std::optional<DeviceNode> deviceNode(const std::string& instanceId);

// Removes the node's record and its children's; false when there is no such node.
bool removeDeviceSubtree(const std::string& instanceId);
// Points the node at an INF of the store (its name) or clears it (empty).
bool setDeviceInf(const std::string& instanceId, const std::string& infName);

// Sets the node's ConfigFlags; false when there is no such node.
bool setDeviceConfigFlags(const std::string& instanceId, DWORD flags);
// Sets one of the texts setup gives a node; false when there is no such node. A class set here
// stays over later enumerations while the bus gives the node none of its own.
enum class DeviceText { ClassGuid, Manufacturer, Description };
bool setDeviceText(const std::string& instanceId, DeviceText which, const std::string& text);

// The folder of the system's INF store, <windows>/inf.
std::filesystem::path infStoreDirectory();

// Copies the INF into the store as "oem<n>.inf", or finds the copy it has already (same bytes).
// `replaceOnly`: only an existing copy counts (it is written again). The store name, or nothing
// when the file cannot be read or written, or (replaceOnly) no copy exists / (otherwise) one does.
std::optional<std::string> copyInfToStore(const std::filesystem::path& inf, bool replaceOnly);

// The class GUID of an INF's [Version] section (lower-case); nothing when it has none.
std::optional<std::string> infClassGuid(const std::filesystem::path& inf);

} // namespace orvia::setup
