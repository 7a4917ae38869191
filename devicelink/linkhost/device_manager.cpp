// Detection, the table of USB device objects, and the USB command routine.
#include "devicelink/linkhost/device_manager.h"

#include "devicelink/include/devman_records.h"
#include "platform/base/errors.h"

#include "devicelink/trace/trace.h"
#include "platform/base/device_io.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/usb/usb_device.h"

#include <algorithm>
#include <cstring>

namespace orvia::linkhost {

namespace {

constexpr const char* kDeviceListKey = "Software\\Arventa\\Orvia\\Device List";
constexpr int kMaxListedModels = 8;
constexpr int kMaxProbes = 16;
// Bounds the command's data and the answer's capacity separately; usbCommand refuses either one
// above it.
constexpr DWORD kMaxUsbPayload = 208;

// The "CreateFileName" of a class subkey: 1 to 259 characters of text.
std::optional<std::string> createFileName(HKEY classKey, const char* subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(classKey, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char value[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD size = MAX_PATH;
    LONG rc = RegQueryValueEx(key, "CreateFileName", nullptr, &type, reinterpret_cast<BYTE*>(value),
                              &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        return std::nullopt;
    }
    // The buffer has one byte more than the size offered, so index 260 is still inside it when the
    // value fills all 260 bytes.
    value[std::min<DWORD>(size, MAX_PATH)] = 0;
    size_t length = std::strlen(value);
    if (length < 1 || length > 259) {
        return std::nullopt;
    }
    return std::string(value, length);
}

} // namespace

// Looks at the first eight model subkeys at most. An empty result makes detectDevices stop before
// it opens any device.
std::vector<WORD> installedProductIds() {
    std::vector<WORD> ids;
    HKEY list = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceListKey, 0, KEY_READ, &list) != ERROR_SUCCESS) {
        return ids;
    }
    for (DWORD index = 0; index < kMaxListedModels; ++index) {
        char name[MAX_PATH] = {};
        DWORD nameSize = sizeof name;
        if (RegEnumKeyEx(list, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        std::string path = std::string(kDeviceListKey) + "\\" + name;
        HKEY model = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &model) != ERROR_SUCCESS) {
            // A model that can't be opened is skipped but still uses up one of the eight indexes.
            continue;
        }
        DWORD productId = 0;
        DWORD type = 0;
        DWORD size = sizeof productId;
        // Type and size are both checked, so text or a shorter value isn't taken for an id. Only
        // the low 16 bits are kept, the width of a USB product id.
        if (RegQueryValueEx(model, "Product ID", nullptr, &type,
                            reinterpret_cast<BYTE*>(&productId), &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof productId) {
            ids.push_back(static_cast<WORD>(productId));
        }
        RegCloseKey(model);
    }
    RegCloseKey(list);
    return ids;
}

// Opens the device just long enough to read its descriptors. On failure *id is left untouched.
bool identifyDevice(const std::string& path, USB_DEVICE_ID* id) {
    HANDLE device = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        return false;
    }
    STILL_DEVICE_DESCRIPTOR descriptor{};
    STILL_DESCRIPTOR_REQUEST request{USB_STRING_DESCRIPTOR_TYPE, 3, 0x0409};
    // Two header bytes and 12 UTF-16 characters of two bytes each.
    BYTE serial[26] = {};
    DWORD returned = 0;
    bool ok = DeviceIoControl(device, STILL_IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor,
                              sizeof descriptor, &returned, nullptr) &&
              returned == sizeof descriptor &&
              DeviceIoControl(device, STILL_IOCTL_GET_USB_DESCRIPTOR, &request, sizeof request,
                              serial, sizeof serial, &returned, nullptr);
    CloseHandle(device);
    if (!ok) {
        return false;
    }
    *id = USB_DEVICE_ID{};
    id->vendorId = descriptor.vendorId;
    id->productId = descriptor.productId;
    // The 12 characters behind the descriptor header; a shorter descriptor leaves zeros.
    size_t chars = returned > 2 ? std::min<size_t>((returned - 2) / 2, 12) : 0;
    // The count comes from the second request, which overwrote returned: 26 bytes give 12
    // characters, 18 give 8, and 2 or fewer give none. Each character is put together low byte
    // first.
    for (size_t i = 0; i < chars; ++i) {
        id->serial[i] = static_cast<char16_t>(serial[2 + 2 * i] | (serial[3 + 2 * i] << 8));
    }
    return true;
}

// First drops objects whose device went away, then probes the still-image class for devices with
// an installed product id. The lock is left in between, so opening and identifying devices doesn't
// hold up commands.
void DeviceManager::detectDevices() {
    {
        std::lock_guard g(m_lock);
        for (auto& object : m_objects) {
            if (object && object->gone()) {
                devmanTrace(true, "USB: %s went away", object->path().c_str());
                object->close();
                // Empties the slot before the probing below, so a device that came back on the
                // same path isn't taken for one already known and gets a new object.
                object.reset();
            }
        }
    }
    std::vector<WORD> products = installedProductIds();
    if (products.empty()) {
        return;
    }
    HKEY classKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, STILL_IMAGE_CLASS_KEY, 0, KEY_READ, &classKey) !=
        ERROR_SUCCESS) {
        return;
    }
    DWORD index = 0;
    // Counts device paths, not subkeys: entries without a usable CreateFileName are passed over by
    // the inner loop and don't use up one of the 16 probes.
    for (int probe = 0; probe < kMaxProbes; ++probe) {
        std::optional<std::string> path;
        for (;; ++index) {
            char subkey[32] = {};
            DWORD size = sizeof subkey;
            if (RegEnumKeyEx(classKey, index, subkey, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            path = createFileName(classKey, subkey);
            if (path) {
                break;
            }
        }
        if (!path) {
            break;
        }
        // The index lives outside the probe loop and moves past the entry just taken; without this
        // step each probe would find the same path again.
        ++index;
        USB_DEVICE_ID id{};
        if (!identifyDevice(*path, &id)) {
            devmanTrace(true, "USB: no descriptors from %s", path->c_str());
            continue;
        }
        if (id.vendorId == kOrviaVendorId &&
            std::find(products.begin(), products.end(), id.productId) != products.end()) {
            addDevice(*path, id);
        }
    }
    RegCloseKey(classKey);
}

// Does nothing when the path is already known or the table is full. The lock is taken again in
// announceEnvironment and in usbCommand on the same thread, so m_lock has to be a recursive mutex.
void DeviceManager::addDevice(const std::string& path, const USB_DEVICE_ID& id) {
    std::lock_guard g(m_lock);
    for (const auto& object : m_objects) {
        if (object && object->path() == path) {
            return; // detected before: a second object would answer for the same device
        }
    }
    auto free = std::find(m_objects.begin(), m_objects.end(), nullptr);
    if (free == m_objects.end()) {
        return;
    }
    *free = std::make_unique<UsbDeviceObject>();
    (*free)->open(path, id, m_onEvent, m_onDeviceGone);
    devmanTrace(true, "USB: device %04x:%04x at %s", id.vendorId, id.productId, path.c_str());
    // The index is the slot's position in the table, which is how usbCommand addresses an object.
    // The object must be in the table and open by now.
    announceEnvironment(static_cast<size_t>(free - m_objects.begin()));
}

// Tells a newly added device which operating system the PC runs. The result is ignored, so a
// device that doesn't answer still stays in the table.
void DeviceManager::announceEnvironment(size_t index) {
    OSVERSIONINFO version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionEx(&version);
    BYTE os = orvia::mfpp::operatingSystemCode(version.dwMajorVersion, version.dwMinorVersion,
                                               version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS,
                                               version.szCSDVersion);
    std::array<BYTE, 8> parameter = orvia::mfpp::environmentParameter(os);
    DEVCMD_RECORD command{};
    command.application = MFPP_APP_SETTINGS;
    command.code = MFPP_CMD_PC_ENVIRONMENT;
    command.length = static_cast<DWORD>(parameter.size());
    // Points into the local array, which is enough because usbCommand builds its packet before it
    // returns.
    command.data = parameter.data();
    // A capacity of 0 leaves room for the answer's header only.
    DEVCMD_RECORD answer{};
    std::lock_guard g(m_lock);
    usbCommand(index, command, &answer);
}

void DeviceManager::releaseAll() {
    std::lock_guard g(m_lock);
    for (auto& object : m_objects) {
        if (object) {
            object->close();
            object.reset();
        }
    }
}

// Compares vendor and product id but not the serial, so of two devices of the same model the one
// in the lower slot is returned. Objects without an id, or whose device has gone, are passed over.
std::optional<size_t> DeviceManager::findObject(const USB_DEVICE_ID& id) {
    std::lock_guard g(m_lock);
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const auto& object = m_objects[i];
        if (object && object->hasId() && !object->gone() && object->id().vendorId == id.vendorId &&
            object->id().productId == id.productId) {
            return i;
        }
    }
    return std::nullopt;
}

// Sends one command and waits for its answer under the lock, so packets of two threads can't mix
// on the device. On entry answer->length is the capacity of the caller's buffer.
LONG DeviceManager::usbCommand(size_t index, const DEVCMD_RECORD& command, DEVCMD_RECORD* answer) {
    // Checked before the lock and the sequence number: a refused call sends nothing and uses up no
    // number.
    if (command.length > kMaxUsbPayload || answer->length > kMaxUsbPayload) {
        return DEVMAN_ERR_INVALIDARG;
    }
    std::lock_guard g(m_lock);
    // The slot may have been emptied since the caller got its index, so it is looked up again
    // under the lock.
    UsbDeviceObject* object = index < m_objects.size() ? m_objects[index].get() : nullptr;
    if (!object) {
        return DEVMAN_ERR_NODEVICE;
    }
    std::vector<BYTE> packet(orvia::mfpp::kMaxPacket);
    size_t size =
        orvia::mfpp::buildCommand(command, m_sequence.current(), orvia::mfpp::ByteOrder::HighFirst,
                                  packet.data(), packet.size());
    // Room for the header in front of the caller's capacity: with a capacity of 208 the buffer is
    // 208 plus the header size.
    std::vector<BYTE> received(answer->length + orvia::mfpp::kHeaderSize);
    LONG result = DEVMAN_ERR_NODEVICE;
    DWORD got = 0;
    orvia::mfpp::Answer parsed;
    // The chain stops at the first step that fails, which leaves DEVMAN_ERR_NODEVICE and the
    // caller's answer unchanged. Only a parsed answer replaces that with the device's own status.
    if (size != 0 && object->writePacket(packet.data(), static_cast<DWORD>(size)) &&
        object->read(received.data(), static_cast<DWORD>(received.size()), &got) &&
        orvia::mfpp::parseAnswer(received.data(), got, orvia::mfpp::ByteOrder::HighFirst,
                                 &parsed)) {
        orvia::mfpp::copyAnswer(parsed, answer);
        result = orvia::mfpp::statusResult(parsed.status);
    }
    // Advances after a failed exchange too, so the next command doesn't reuse the number of one
    // the device may have received.
    m_sequence.advance();
    return result;
}

// Collects exactly size bytes from as many reads as it takes: 100 bytes arriving as 64 and 36 need
// two passes. On failure the buffer may already be partly filled. A size of 0 succeeds even
// without a device.
bool DeviceManager::readAll(size_t index, BYTE* data, DWORD size) {
    std::lock_guard g(m_lock);
    UsbDeviceObject* object = index < m_objects.size() ? m_objects[index].get() : nullptr;
    for (DWORD done = 0; done < size;) {
        DWORD got = 0;
        if (!object || !object->read(data + done, size - done, &got)) {
            return false;
        }
        done += got;
    }
    return true;
}

// Copies the paths under the lock, so the list stays valid when a later detection removes objects.
std::vector<std::string> DeviceManager::devicePaths() {
    std::lock_guard g(m_lock);
    std::vector<std::string> paths;
    for (const auto& object : m_objects) {
        if (object) {
            paths.push_back(object->path());
        }
    }
    return paths;
}

} // namespace orvia::linkhost
