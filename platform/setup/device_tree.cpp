// The suite's device records, filled from udev: one record per USB device (hubs left out) and
// one per interface below it, with the hardware ids, class and service a USB bus driver would
// give them.
#include "platform/setup/device_tree.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/setup/inf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libudev.h>
#include <map>
#include <set>
#include <strings.h>

namespace fs = std::filesystem;

namespace orvia::setup {

namespace {

// Keeps device records in the registry below kEnumKey, one key per instance id, and brings them up
// to date from udev. enumerateDevices takes the connected nodes from udevNodes, stores those of
// the asked subtree with saveFound, and marks records no longer seen as absent instead of deleting
// them. Lookups and listings go through allRecords, which reads the registry anew on each call, so
// nothing is cached between calls. The setters write single values through writeToNode, and the
// functions at the end keep the store of oem<n>.inf files and read an INF's class.
std::string recordKey(const std::string& instanceId) {
    return std::string(kEnumKey) + "\\" + instanceId;
}

// An instance id of three parts, none empty or a dot path, without characters keys refuse.
bool validInstanceId(const std::string& id) {
    // The count starts at one and each backslash adds one, so an id with two backslashes has three
    // parts.
    int parts = 1;
    std::size_t start = 0;
    // The loop runs one step past the last character, so that the final part is checked like the
    // others.
    for (std::size_t i = 0; i <= id.size(); ++i) {
        if (i == id.size() || id[i] == '\\') {
            std::string part = id.substr(start, i - start);
            if (part.empty() || part == "." || part == "..") {
                return false;
            }
            start = i + 1;
            parts += i < id.size();
        } else if (static_cast<unsigned char>(id[i]) < 0x20 || id[i] == '/') {
            return false;
        }
    }
    return parts == 3 && id.size() < 200;
}

std::string readText(HKEY key, const char* name) {
    char value[1024] = {};
    // One byte is held back so that the buffer still ends in a zero when the stored text has none.
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    // The text ends at its first zero, or at the stored size when there is none. A failed read
    // gives empty text, so callers cannot tell a missing value from an empty one.
    return std::string(value, strnlen(value, size));
}

std::vector<std::string> readList(HKEY key, const char* name) {
    std::vector<std::string> list;
    char value[4096] = {};
    // Two bytes are held back as zeros, so the walk below stops even when the stored list lacks
    // its terminators.
    DWORD size = sizeof value - 2, type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
        ERROR_SUCCESS) {
        for (const char* p = value; p < value + size && *p; p += std::strlen(p) + 1) {
            list.emplace_back(p);
        }
    }
    return list;
}

DWORD readNumber(HKEY key, const char* name) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS) {
        // A missing number reads as 0, so a record without "Present" counts as absent and one
        // without "ConfigFlags" has no flags set.
        return 0;
    }
    return value;
}

void writeText(HKEY key, const char* name, const std::string& text) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  DWORD(text.size() + 1));
}

void writeList(HKEY key, const char* name, const std::vector<std::string>& list) {
    std::string packed;
    // Each string ends in a zero and one more closes the list: "A" and "B" make five bytes. An
    // empty string inside would end the list early in readList, so callers pass none.
    for (const auto& s : list) {
        packed += s;
        packed += '\0';
    }
    packed += '\0';
    RegSetValueEx(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(packed.data()),
                  DWORD(packed.size()));
}

void writeNumber(HKEY key, const char* name, DWORD value) {
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::optional<DeviceNode> loadNode(const std::string& instanceId) {
    HKEY key = nullptr;
    // The id is checked first, so a malformed one never becomes part of a registry path.
    if (!validInstanceId(instanceId) ||
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, recordKey(instanceId).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Values that are missing stay empty or 0; the key alone is enough for a node to load.
    DeviceNode n;
    n.instanceId = instanceId;
    n.parentId = readText(key, "ParentId");
    n.hardwareIds = readList(key, "HardwareID");
    n.classGuid = readText(key, "ClassGUID");
    n.interfaceClasses = readList(key, "Interfaces");
    n.service = readText(key, "Service");
    n.infPath = readText(key, "InfPath");
    n.configFlags = readNumber(key, "ConfigFlags");
    n.manufacturer = readText(key, "Mfg");
    n.description = readText(key, "DeviceDesc");
    n.parentIdPrefix = readText(key, "ParentIdPrefix");
    n.present = readNumber(key, "Present") != 0;
    RegCloseKey(key);
    return n;
}

// What udev says of a node; the installer's marks (ConfigFlags, InfPath) stay as they are.
bool saveFound(const DeviceNode& n) {
    HKEY key = nullptr;
    if (!validInstanceId(n.instanceId) ||
        RegCreateKey(HKEY_LOCAL_MACHINE, recordKey(n.instanceId).c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    // "Mfg" and "DeviceDesc" are not written here either, so a new scan keeps the texts
    // setDeviceText stored.
    writeText(key, "ParentId", n.parentId);
    writeList(key, "HardwareID", n.hardwareIds);
    // A node without a class of its own (a printer before its driver) keeps what setup gave it.
    if (!n.classGuid.empty()) {
        writeText(key, "ClassGUID", n.classGuid);
    }
    writeList(key, "Interfaces", n.interfaceClasses);
    writeText(key, "Service", n.service);
    if (!n.parentIdPrefix.empty()) {
        writeText(key, "ParentIdPrefix", n.parentIdPrefix);
    }
    writeNumber(key, "Present", 1);
    RegCloseKey(key);
    return true;
}

// Collects the names and closes the key before returning, so callers can open or delete subkeys
// while they go through the list. A path that does not open gives an empty list.
std::vector<std::string> subkeys(const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    char name[256];
    for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        names.emplace_back(name);
    }
    RegCloseKey(key);
    // Sorting makes the order of all listings independent of the order in which the registry
    // returns its keys.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<DeviceNode> allRecords() {
    std::vector<DeviceNode> nodes;
    // The three nested levels match the three parts of an instance id. A key whose id fails the
    // check in loadNode is passed over.
    for (const auto& enumerator : subkeys(kEnumKey)) {
        std::string e = std::string(kEnumKey) + "\\" + enumerator;
        for (const auto& device : subkeys(e)) {
            for (const auto& instance : subkeys(e + "\\" + device)) {
                if (auto n = loadNode(enumerator + "\\" + device + "\\" + instance)) {
                    nodes.push_back(std::move(*n));
                }
            }
        }
    }
    return nodes;
}

std::string attribute(udev_device* d, const char* name) {
    const char* v = udev_device_get_sysattr_value(d, name);
    // udev returns null for an attribute the device lacks, and a std::string must not be built
    // from null.
    return v ? v : "";
}

unsigned hexNumber(const std::string& text) {
    // Parsing stops at the first character that is no hex digit, and empty text gives 0, so a
    // missing idVendor becomes VID_0000.
    return unsigned(std::strtoul(text.c_str(), nullptr, 16));
}

std::string hex4(unsigned v) {
    char s[8];
    // The mask limits the result to four digits, which the buffer holds: 0x4A9 gives "04A9".
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
    return s;
}

// One field of an IEEE 1284 device id ("MFG:Arventa;MDL:QV-MRW52;..."), under either of its
// names; empty when it has none.
std::string deviceIdField(const std::string& id, const char* shortName, const char* longName) {
    // For "MDL" in "MFG:Arventa;MDL:QV-MRW52;" the first field's key differs, start moves to 12,
    // and the second field returns "QV-MRW52".
    std::size_t start = 0;
    while (start < id.size()) {
        std::size_t end = id.find(';', start);
        std::string field = id.substr(start, end == std::string::npos ? end : end - start);
        std::size_t colon = field.find(':');
        if (colon != std::string::npos) {
            std::string key = field.substr(0, colon);
            // Blanks after a semicolon would otherwise become part of the key and spoil the match.
            while (!key.empty() && key.front() == ' ') {
                key.erase(0, 1);
            }
            if (strcasecmp(key.c_str(), shortName) == 0 || strcasecmp(key.c_str(), longName) == 0) {
                // Only the first colon divides key and value, so a value may hold further colons.
                // The first matching field wins.
                return field.substr(colon + 1);
            }
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

// The device part of a printer node's id: maker and model run together, without blanks or the
// characters an id part cannot hold, at most 60 characters.
std::string printerIdPart(const std::string& maker, const std::string& model) {
    std::string part;
    for (char c : maker + model) {
        // The cast keeps bytes above 0x7F, which as signed characters would be negative and be
        // dropped with the blanks.
        if (static_cast<unsigned char>(c) > 0x20 && c != '/' && c != '\\' && c != ',' &&
            part.size() < 60) {
            part += c;
        }
    }
    return part;
}

// What the USB printing driver names its children by: "7&<hash of the node>&0".
std::string parentIdPrefixOf(const std::string& instanceId) {
    // This is the 32-bit FNV-1a hash; the multiplication is meant to wrap. The same interface id
    // gives the same prefix on each scan, which the printer's own id is built on.
    std::uint32_t h = 2166136261u;
    for (char c : instanceId) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char s[24];
    std::snprintf(s, sizeof s, "7&%08x&0", unsigned(h));
    return s;
}

// The printer the USB printing node serves, named from the device id the printer class
// driver read (the interface's "ieee1284_id"); nothing without one.
std::optional<DeviceNode> printerChild(const DeviceNode& port, const std::string& deviceId,
                                       int portNumber) {
    std::string part = printerIdPart(deviceIdField(deviceId, "MFG", "MANUFACTURER"),
                                     deviceIdField(deviceId, "MDL", "MODEL"));
    // An id with neither maker nor model names no printer. The upper limit keeps the port name at
    // three digits, as in "USB007".
    if (part.empty() || portNumber < 1 || portNumber > 999) {
        return std::nullopt;
    }
    char portName[8];
    std::snprintf(portName, sizeof portName, "USB%03d", portNumber);
    DeviceNode n;
    // The prefix and port name keep two printers of one model apart, as in
    // USBPRINT\ArventaQV-MRW52\7&<hash>&0&USB001.
    n.instanceId = "USBPRINT\\" + part + "\\" + port.parentIdPrefix + "&" + portName;
    n.parentId = port.instanceId;
    n.hardwareIds = {"USBPRINT\\" + part, part};
    return n;
}

bool plainSysname(const char* name) {
    // The name becomes the last part of an instance id, where a backslash would add a part and a
    // slash would make the id invalid.
    return name && *name && std::strchr(name, '\\') == nullptr && std::strchr(name, '/') == nullptr;
}

// The USB devices and interfaces udev knows, as records; nothing when udev cannot be read.
std::optional<std::vector<DeviceNode>> udevNodes() {
    udev* u = udev_new();
    if (!u) {
        return std::nullopt;
    }
    std::vector<DeviceNode> nodes;
    std::vector<std::pair<std::string, std::string>> printerIds; // printing node, 1284 id
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "usb");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        // A device can be unplugged between the scan and this call; it is then left out.
        if (!d) {
            continue;
        }
        const char* type = udev_device_get_devtype(d);
        // An interface has no vendor or product number of its own, so these are read from the
        // device above it. That parent belongs to d and must not be released separately.
        udev_device* device =
            type && std::strcmp(type, "usb_interface") == 0
                ? udev_device_get_parent_with_subsystem_devtype(d, "usb", "usb_device")
                : d;
        const char* name = udev_device_get_sysname(d);
        // 09 is the USB class of hubs. The test reads the device, not the interface, so a hub's
        // interfaces are left out with it. The name is checked for null here, before it is used
        // below.
        if (type && device && plainSysname(name) && attribute(device, "bDeviceClass") != "09") {
            // idVendor "1a2b" and idProduct "003c" give "VID_1A2B&PID_003C".
            std::string ids = "VID_" + hex4(hexNumber(attribute(device, "idVendor"))) + "&PID_" +
                              hex4(hexNumber(attribute(device, "idProduct")));
            std::string rev = "&REV_" + hex4(hexNumber(attribute(device, "bcdDevice")));
            DeviceNode n;
            if (std::strcmp(type, "usb_device") == 0) {
                n.instanceId = "USB\\" + ids + "\\" + name;
                // The id with the revision comes first, as hardware ids are listed from the most
                // to the least specific.
                n.hardwareIds = {"USB\\" + ids + rev, "USB\\" + ids};
                n.classGuid = kClassUsb;
                n.interfaceClasses = {kInterfaceUsbDevice};
                n.service = "usbccgp";
                nodes.push_back(std::move(n));
            } else if (std::strcmp(type, "usb_interface") == 0 &&
                       plainSysname(udev_device_get_sysname(device))) {
                std::string mi = "&MI_" + attribute(d, "bInterfaceNumber");
                // sysfs writes the number in lower-case hex, while ids use capitals: "0a" becomes
                // "&MI_0A".
                for (auto& c : mi) {
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                }
                n.instanceId = "USB\\" + ids + mi + "\\" + name;
                // This has to be spelled just like the device's own instanceId above, since
                // deviceNodes joins children to parents by this string.
                n.parentId = "USB\\" + ids + "\\" + udev_device_get_sysname(device);
                n.hardwareIds = {"USB\\" + ids + rev + mi, "USB\\" + ids + mi};
                unsigned cls = hexNumber(attribute(d, "bInterfaceClass"));
                // 07 is the USB class of printers.
                if (cls == 0x07) {
                    n.classGuid = kClassUsb;
                    n.service = "usbprint";
                    n.interfaceClasses = {kInterfaceUsbPrint};
                    n.parentIdPrefix = parentIdPrefixOf(n.instanceId);
                    // The printer below this interface is made after the loop, once all printing
                    // interfaces are known and can be numbered.
                    printerIds.emplace_back(n.instanceId, attribute(d, "ieee1284_id"));
                } else if (cls == 0x06 || cls == 0xFF) {
                    n.classGuid = kClassImage;
                    n.service = "usbscan";
                    n.interfaceClasses = {kInterfaceImage};
                } else {
                    n.classGuid = kClassUsb;
                }
                nodes.push_back(std::move(n));
            }
        }
        // This comes last because device is either d itself or a parent that lives only as long as
        // d.
        udev_device_unref(d);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    // The ports are numbered in the order of the printing interfaces' names.
    std::sort(printerIds.begin(), printerIds.end());
    int portNumber = 0;
    for (const auto& [portId, deviceId] : printerIds) {
        // An interface that yields no printer still uses up its number.
        ++portNumber;
        for (const auto& n : nodes) {
            if (n.instanceId == portId) {
                if (auto child = printerChild(n, deviceId, portNumber)) {
                    nodes.push_back(std::move(*child));
                }
                // The loop must end here: push_back may move the vector's storage, which leaves n
                // and the loop's iterators invalid. The child is complete before it is added.
                break;
            }
        }
    }
    return nodes;
}

// The node is `root` or lies below it (an empty root: every node).
bool inSubtree(const DeviceNode& n, const std::string& root,
               const std::map<std::string, std::string>& parents) {
    if (root.empty()) {
        return true;
    }
    std::string id = n.instanceId;
    // Climbs from the node towards the top: a printer reaches its interface at depth 1 and its
    // device at depth 2. The limit ends the walk if recorded parents form a circle.
    for (int depth = 0; depth < 16 && !id.empty(); ++depth) {
        if (strcasecmp(id.c_str(), root.c_str()) == 0) {
            return true;
        }
        auto p = parents.find(id);
        id = p == parents.end() ? std::string() : p->second;
    }
    return false;
}

void appendSubtree(const std::string& parent,
                   const std::multimap<std::string, DeviceNode>& byParent,
                   std::vector<DeviceNode>& out, int depth) {
    if (depth > 16) {
        return;
    }
    auto [from, to] = byParent.equal_range(parent);
    for (auto it = from; it != to; ++it) {
        // A node is added before its children, so in the result each parent precedes what hangs
        // below it.
        out.push_back(it->second);
        appendSubtree(it->second.instanceId, byParent, out, depth + 1);
    }
}

// Opens the node's record for one write; false when there is no such node.
template <class Write> bool writeToNode(const std::string& instanceId, Write write) {
    // The lookup ignores case, so the key is opened under the spelling found in the record, not
    // the caller's.
    auto node = deviceNode(instanceId);
    HKEY key = nullptr;
    if (!node || RegOpenKeyEx(HKEY_LOCAL_MACHINE, recordKey(node->instanceId).c_str(), 0,
                              KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return false;
    }
    write(key);
    RegCloseKey(key);
    return true;
}

} // namespace

std::optional<std::string> classDescription(const std::string& classGuid) {
    // Case is ignored because a GUID may arrive in another case; infClassGuid, for one, returns
    // lower case.
    if (strcasecmp(classGuid.c_str(), kClassUsb) == 0) {
        return "Universal Serial Bus controllers";
    }
    if (strcasecmp(classGuid.c_str(), kClassImage) == 0) {
        return "Imaging devices";
    }
    if (strcasecmp(classGuid.c_str(), kClassPrinter) == 0) {
        return "Printers";
    }
    return std::nullopt;
}

bool enumerateDevices(const std::string& instanceId) {
    // An empty id stands for the whole tree; any other must already have a record.
    if (!instanceId.empty() && !deviceNode(instanceId)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    auto found = udevNodes();
    // Without udev the function leaves before touching a record; going on with an empty list would
    // mark every device in the subtree as absent.
    if (!found) {
        return false;
    }
    std::map<std::string, std::string> parents;
    for (const auto& n : *found) {
        parents[n.instanceId] = n.parentId;
    }
    for (const auto& n : allRecords()) {
        // emplace does not replace an entry, so udev's current parent wins over a recorded one.
        // The old records are still needed to place nodes that are gone.
        parents.emplace(n.instanceId, n.parentId);
    }
    std::set<std::string> present;
    for (const auto& n : *found) {
        // Only a node that was really saved counts as present for the pass below.
        if (inSubtree(n, instanceId, parents) && saveFound(n)) {
            present.insert(n.instanceId);
        }
    }
    for (const auto& n : allRecords()) {
        if (n.present && !present.count(n.instanceId) && inSubtree(n, instanceId, parents)) {
            HKEY key = nullptr;
            if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, recordKey(n.instanceId).c_str(), 0, KEY_ALL_ACCESS,
                             &key) == ERROR_SUCCESS) {
                // The record stays with its "InfPath" and "ConfigFlags", so a device that returns
                // under the same id finds its setup again.
                writeNumber(key, "Present", 0);
                RegCloseKey(key);
            }
        }
    }
    return true;
}

std::vector<DeviceNode> deviceNodes() {
    std::vector<DeviceNode> records = allRecords();
    std::set<std::string> ids;
    // The ids are gathered before the next loop moves the records away, so that a child can find
    // its parent whatever their order.
    for (const auto& n : records) {
        ids.insert(n.instanceId);
    }
    std::multimap<std::string, DeviceNode> byParent;
    for (auto& n : records) {
        // A node whose parent has no record hangs at the root.
        std::string parent = ids.count(n.parentId) ? n.parentId : std::string();
        byParent.emplace(parent, std::move(n));
    }
    std::vector<DeviceNode> ordered;
    // The empty key holds the nodes at the root. Absent devices are listed too, with present
    // false.
    appendSubtree("", byParent, ordered, 0);
    return ordered;
}

std::optional<DeviceNode> deviceNode(const std::string& instanceId) {
    // Each call reads all records and compares without case; the result carries the id as the
    // registry spells it.
    for (auto& n : allRecords()) {
        if (strcasecmp(n.instanceId.c_str(), instanceId.c_str()) == 0) {
            return n;
        }
    }
    return std::nullopt;
}

bool removeDeviceSubtree(const std::string& instanceId) {
    auto node = deviceNode(instanceId);
    if (!node) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // allRecords returns a copy, so deleting keys in the loop does not disturb it. Children go
    // first, because they are found through their parent's id.
    for (const auto& n : allRecords()) {
        if (strcasecmp(n.parentId.c_str(), node->instanceId.c_str()) == 0 &&
            n.instanceId != node->instanceId) {
            removeDeviceSubtree(n.instanceId);
        }
    }
    std::string key = recordKey(node->instanceId);
    LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
    // The key may already have gone with its tree, so this result is not looked at and that of the
    // tree decides.
    RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str());
    return rc == ERROR_SUCCESS;
}

bool setDeviceInf(const std::string& instanceId, const std::string& infName) {
    return writeToNode(instanceId, [&](HKEY key) { writeText(key, "InfPath", infName); });
}

bool setDeviceConfigFlags(const std::string& instanceId, DWORD flags) {
    return writeToNode(instanceId, [&](HKEY key) { writeNumber(key, "ConfigFlags", flags); });
}

bool setDeviceText(const std::string& instanceId, DeviceText which, const std::string& text) {
    const char* name = which == DeviceText::ClassGuid      ? "ClassGUID"
                       : which == DeviceText::Manufacturer ? "Mfg"
                                                           : "DeviceDesc";
    return writeToNode(instanceId, [&](HKEY key) { writeText(key, name, text); });
}

fs::path infStoreDirectory() {
    return base::windowsDirectory() / "inf";
}

namespace {

std::optional<std::string> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // An empty file gives an empty string, while one that does not open gives nothing;
    // copyInfToStore relies on the difference.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::optional<std::string> copyInfToStore(const fs::path& inf, bool replaceOnly) {
    auto bytes = fileBytes(inf);
    // The source is read and its size checked before the store is touched; the limit is 16 MiB.
    if (!bytes || bytes->size() > (16u << 20)) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::path store = infStoreDirectory();
    fs::create_directories(store, ec);
    std::optional<std::string> existing;
    // Starting at -1 makes the first stored file oem0.inf. With oem0.inf and oem3.inf there, the
    // next is oem4.inf, as gaps are not filled.
    int highest = -1;
    for (const auto& entry : fs::directory_iterator(store, ec)) {
        std::string name = entry.path().filename().string();
        int n = -1;
        char tail = 0;
        if (std::sscanf(name.c_str(), "oem%d.inf%c", &n, &tail) == 1 && n >= 0) {
            highest = std::max(highest, n);
            // bytes holds a value here, so a stored file that cannot be read never compares equal.
            if (!existing && fileBytes(entry.path()) == bytes) {
                existing = name;
            }
        }
    }
    // Without replaceOnly, a stored file with the same content is an error; with it, such a file
    // must exist and is written again under its name.
    if (replaceOnly != existing.has_value()) {
        SetLastError(replaceOnly ? ERROR_FILE_NOT_FOUND : ERROR_FILE_EXISTS);
        return std::nullopt;
    }
    std::string name = existing ? *existing : "oem" + std::to_string(highest + 1) + ".inf";
    fs::path target = store / name;
    // Writing beside the target and renaming means that a reader of the store never meets a
    // half-written INF under its final name.
    fs::path temporary = store / (name + ".new");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *bytes;
        // The flush pushes the buffered bytes out, so a full disk is noticed here and not when the
        // stream closes unseen.
        if (!out.flush()) {
            fs::remove(temporary, ec);
            return std::nullopt;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> infClassGuid(const fs::path& inf) {
    HINF h = SetupOpenInfFile(inf.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    if (h == INVALID_HANDLE_VALUE_HINF) {
        return std::nullopt;
    }
    INFCONTEXT c{};
    char guid[64] = {};
    std::optional<std::string> result;
    // Field 1 is the first value after the equals sign; field 0 would be the key. An empty value
    // counts as no class.
    if (SetupFindFirstLine(h, "Version", "ClassGUID", &c) &&
        SetupGetStringField(&c, 1, guid, sizeof guid, nullptr) && guid[0]) {
        std::string g = guid;
        for (auto& ch : g) {
            // Lower case gives callers one spelling, however the INF writes its GUID.
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        }
        result = g;
    }
    SetupCloseInfFile(h);
    return result;
}

} // namespace orvia::setup
