// Plug and Play maintenance for the script: the device records read again from udev, stale
// nodes removed, the suite's INF put into the INF store with the devices pointed at it, and an
// INF of the store found by hardware id. Ids match only at a part boundary, so a short id never
// takes every device with it.
#include "setup/setupkit/pnp_devices.h"
#include "platform/base/errors.h"
#include "platform/setup/device_tree.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/inf_reading.h"
#include "setup/setupkit/setupkit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fnmatch.h>
#include <strings.h>
#include <thread>

using namespace orvia::setupkit;
namespace fs = std::filesystem;
namespace dev = orvia::setup;

namespace {

// The end of the text counts as a boundary, so an id that ends exactly where the other does is a
// whole match.
bool boundary(char c) {
    return c == '\0' || c == '&' || c == '\\';
}

// The comparison minds case, unlike that of the hardware ids. A text shorter than the prefix
// compares unequal and gives false.
bool startsWithCase(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The vendor part (after the first "_" up to the next "&") and the product part (after the
// following "_" up to the next "&" or "\") of a USB instance id.
bool usbIdParts(const std::string& id, std::string& vendor, std::string& product) {
    // From "USB\VID_1234&PID_5678\6" the first "_" and the "&" after it enclose "1234", the next
    // "_" and the "\" enclose "5678". False means that a separator is absent; vendor may be set by
    // then.
    std::size_t v = id.find('_');
    if (v == std::string::npos) {
        return false;
    }
    std::size_t vEnd = id.find('&', v + 1);
    if (vEnd == std::string::npos) {
        return false;
    }
    vendor = id.substr(v + 1, vEnd - v - 1);
    std::size_t p = id.find('_', vEnd);
    if (p == std::string::npos) {
        return false;
    }
    std::size_t pEnd = id.find_first_of("&\\", p + 1);
    product = id.substr(p + 1, pEnd == std::string::npos ? std::string::npos : pEnd - p - 1);
    return true;
}

// Returns 1 once the class is known, whether or not a device was removed. An empty hardwareId
// removes all devices of the class; a given one removes only the first device that matches.
int removeByClass(const std::string& classGuid, const std::string& hardwareId) {
    if (!dev::classDescription(classGuid)) {
        return 0;
    }
    for (const auto& n : dev::deviceNodes()) {
        if (strcasecmp(n.classGuid.c_str(), classGuid.c_str()) != 0) {
            continue;
        }
        if (hardwareId.empty()) {
            dev::removeDeviceSubtree(n.instanceId);
        } else if (!n.hardwareIds.empty() && HardwareIdsMatch(hardwareId, n.hardwareIds[0])) {
            dev::removeDeviceSubtree(n.instanceId);
            break;
        }
    }
    return 1;
}

std::string firstModelHardwareId(const char* infPath) {
    std::string id;
    if (!ReadFirstInfModel(infPath, nullptr, nullptr, &id)) {
        return {};
    }
    return id;
}

} // namespace

namespace orvia::setupkit {

// Either id may be the shorter one. "USB\VID_1234&PID_5678" matches the same id with "&REV_0100"
// after it, as character 21 of the longer is "&"; "USB\VID_1" does not, as a "2" follows it.
bool HardwareIdsMatch(const std::string& given, const std::string& device) {
    if (given.empty() || device.empty()) {
        return false;
    }
    std::size_t n = std::min(given.size(), device.size());
    if (strncasecmp(given.c_str(), device.c_str(), n) != 0) {
        return false;
    }
    // The shorter one must end where the longer one has a part boundary.
    const std::string& longer = given.size() >= device.size() ? given : device;
    // With equal lengths, index n is the terminator, which c_str() makes readable and boundary()
    // accepts.
    return boundary(longer.c_str()[n]);
}

// Here only the node's id may be the longer one. An empty prefix is refused, as it would otherwise
// fit the start of any id.
bool NodeIdHasPrefix(const std::string& id, const std::string& prefix) {
    return !prefix.empty() && startsWithCase(id, prefix) && boundary(id.c_str()[prefix.size()]);
}

} // namespace orvia::setupkit

extern "C" {

int Orv_RefreshPnp(const char* deviceId, const char* instancePart) {
    return guarded([&]() -> int {
        std::string id = deviceId ? deviceId : "";
        if (!id.empty() && instancePart && *instancePart) {
            id += "\\";
            id += instancePart;
        }
        // The pause of one second follows only an enumeration that reports success. The result is
        // 0 in both cases, so the script cannot tell them apart.
        if (dev::enumerateDevices(id)) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return 0;
    });
}

// Only the first fitting node is tried, and 1 means that it was removed. With an empty device part
// the prefix ends in "\", and an ordinary id such as "USB\VID_1234" has no boundary right after
// that.
int Orv_RemoveDeviceNode(const char* enumeratorPart, const char* devicePart) {
    return guarded([&]() -> int {
        std::string prefix = std::string(enumeratorPart ? enumeratorPart : "") + "\\" +
                             (devicePart ? devicePart : "");
        for (const auto& n : dev::deviceNodes()) {
            if (NodeIdHasPrefix(n.instanceId, prefix)) {
                return dev::removeDeviceSubtree(n.instanceId) ? 1 : 0;
            }
        }
        return 0;
    });
}

int Orv_RemoveDeviceByInfo(const char* classGuid, const char* hardwareId) {
    return guarded([&]() -> int {
        // A null or empty hardwareId reaches removeByClass as empty text and so removes every
        // device of the class.
        return classGuid ? removeByClass(classGuid, hardwareId ? hardwareId : "") : 0;
    });
}

int Orv_RemoveDevicePerInf(const char* infPath, const char* hardwareId, int allDevices) {
    return guarded([&]() -> int {
        if (!infPath) {
            return 0;
        }
        auto guid = dev::infClassGuid(infPath);
        if (!guid) {
            return 0;
        }
        std::string id;
        if (!allDevices) {
            // Without allDevices an empty id must not get through, as removeByClass would take it
            // for the whole class. The INF's first model stands in for an id not given, and if
            // that has none, nothing is removed.
            id = hardwareId && *hardwareId ? hardwareId : firstModelHardwareId(infPath);
            if (id.empty()) {
                return 0;
            }
        }
        return removeByClass(*guid, id);
    });
}

int Orv_UpdateInfDeviceDriver(const char* infPath, const char* hardwareId, int copyToStore,
                              int update, char* storeName) {
    return guarded([&]() -> int {
        if (!infPath) {
            return 0;
        }
        std::string id = hardwareId && *hardwareId ? hardwareId : firstModelHardwareId(infPath);
        if (id.empty() || !fs::is_regular_file(infPath)) {
            return 0;
        }
        std::string name;
        if (copyToStore) {
            // If the first copy fails, a second is tried with the flag set; only when both fail
            // does the call end with 0.
            auto copied = dev::copyInfToStore(infPath, false);
            if (!copied) {
                copied = dev::copyInfToStore(infPath, true);
            }
            if (!copied) {
                return 0;
            }
            name = *copied;
        }
        // The buffer must hold MAX_PATH bytes. Without copyToStore it receives empty text, as
        // there is no store name to report.
        if (storeName) {
            std::snprintf(storeName, MAX_PATH, "%s", name.c_str());
        }
        if (update) {
            // The devices use the INF where it is: the store's copy, or the file given.
            std::string inf = name.empty() ? fs::absolute(infPath).string() : name;
            int pointed = 0;
            // Devices not present are passed over. Any of a device's hardware ids may match, but
            // it must match in full apart from case; the break keeps a device from being pointed
            // twice.
            for (const auto& n : dev::deviceNodes()) {
                if (!n.present) {
                    continue;
                }
                for (const auto& h : n.hardwareIds) {
                    if (strcasecmp(h.c_str(), id.c_str()) == 0) {
                        pointed += dev::setDeviceInf(n.instanceId, inf) ? 1 : 0;
                        break;
                    }
                }
            }
            // One device pointed at the INF is enough for success, even if others of the same id
            // failed.
            if (pointed == 0) {
                SetLastError(ERROR_FILE_NOT_FOUND); // no device of that id is there
                return 0;
            }
        }
        return 1;
    });
}

// pattern goes both ways: a path with wildcards comes in, and the bare name of the INF found goes
// out, so the buffer must hold MAX_PATH bytes. Without a match it stays as it was.
int Orv_SearchInfForPnpId(const char* hardwareId, char* pattern) {
    return guarded([&]() -> int {
        if (!hardwareId || !pattern || !*pattern) {
            return 0;
        }
        fs::path wanted = pattern;
        fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
        std::string mask = wanted.filename().string();
        std::error_code ec;
        std::vector<std::string> names;
        // With the error code, a folder that cannot be opened gives no entries instead of an
        // exception, and the search ends with 0.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_directory(ec) && fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
                names.push_back(name);
            }
        }
        // Directory order is not fixed; sorting makes the same INF win each time when several
        // carry the id.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            // A bare name is looked up in the INF store, as the system does.
            std::string id = firstModelHardwareId((dev::infStoreDirectory() / name).c_str());
            if (!id.empty() && strcasecmp(id.c_str(), hardwareId) == 0 && name.size() < MAX_PATH) {
                std::memcpy(pattern, name.c_str(), name.size() + 1);
                return 1;
            }
        }
        return 0;
    });
}

int Orv_RemoveMFPUsbDevClass(int vendorId, int productId) {
    return guarded([&]() -> int {
        // The mask keeps 16 bits, so the text is four digits and fits: 0x4F9 gives "04F9". The
        // upper-case form matters, as the comparison with the instance id minds case.
        char vendor[8], product[8];
        std::snprintf(vendor, sizeof vendor, "%04X", unsigned(vendorId) & 0xFFFF);
        std::snprintf(product, sizeof product, "%04X", unsigned(productId) & 0xFFFF);
        const std::pair<const char*, const char*> classes[] = {
            {dev::kInterfaceUsbDevice, dev::kClassUsb},
            {dev::kInterfaceUsbPrint, dev::kClassUsb},
            {dev::kInterfaceImage, dev::kClassImage},
        };
        for (const auto& [interfaceClass, setupClass] : classes) {
            // The nodes are read anew for each class pair, so the second and third pass do not
            // work from a list made before the removals.
            for (const auto& n : dev::deviceNodes()) {
                bool listed = std::find(n.interfaceClasses.begin(), n.interfaceClasses.end(),
                                        std::string(interfaceClass)) != n.interfaceClasses.end();
                std::string v, p;
                if (listed && n.classGuid == setupClass && usbIdParts(n.instanceId, v, p) &&
                    v == vendor && p == product) {
                    dev::removeDeviceSubtree(n.instanceId);
                }
            }
        }
        std::error_code ec;
        for (const char* index : {"Drvidx.bin", "Drvdata.bin"}) {
            // The error code keeps a missing index file from throwing; neither its value nor the
            // number of removed devices changes the result.
            fs::remove(dev::infStoreDirectory() / index, ec);
        }
        return 0;
    });
}

} // extern "C"
