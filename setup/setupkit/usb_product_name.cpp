// The product name a still-image device of the given vendor and product gives in its second
// string descriptor, asked through the still-image driver's numbered device names.
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"

#include "platform/base/device_io.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/text.h"
#include "platform/usb/usb_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Finds a connected still-image device by its vendor and product ids and reads its product name.
// Orv_GetModelNameFormUSBDevice tries the numbered device names from 0 to 14; hasIds compares the
// device descriptor, and productString then opens the matching device anew for the string. No
// handle is kept between the two steps.
constexpr int kStillDevices = 15;
constexpr BYTE kProductStringIndex = 2;
constexpr WORD kEnglishUs = 1033;

// The caller owns the handle and must close it. Sharing for reading and writing lets the open
// succeed beside other users of the device who share it too.
HANDLE openStillDevice(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\USBSCAN%d", number);
    return CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
}

bool hasIds(int number, WORD vendorId, WORD productId) {
    HANDLE h = openStillDevice(number);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    STILL_DEVICE_DESCRIPTOR d{};
    DWORD returned = 0;
    // The ids count only if the whole descriptor came back, hence the test of `returned` before
    // they are compared.
    const bool ok = DeviceIoControl(h, STILL_IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &d, sizeof d,
                                    &returned, nullptr) &&
                    returned >= sizeof d && d.vendorId == vendorId && d.productId == productId;
    CloseHandle(h);
    return ok;
}

// The product string of that device into `out` (MAX_PATH bytes).
bool productString(int number, char* out) {
    HANDLE h = openStillDevice(number);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    STILL_DESCRIPTOR_REQUEST request{USB_STRING_DESCRIPTOR_TYPE, kProductStringIndex, kEnglishUs};
    // Two header bytes and room for 32 UTF-16 characters.
    BYTE answer[66] = {};
    DWORD returned = 0;
    const bool asked = DeviceIoControl(h, STILL_IOCTL_GET_USB_DESCRIPTOR, &request, sizeof request,
                                       answer, sizeof answer, &returned, nullptr);
    CloseHandle(h);
    if (!asked || returned < 2) {
        return false;
    }
    // The descriptor's own length bounds the text as much as what came back does.
    DWORD length = std::min<DWORD>(returned, answer[0] >= 2 ? answer[0] : 2);
    WCHAR text[33] = {};
    // If 66 bytes came back and the descriptor gives its length as 18, there are (18 - 2) / 2 = 8
    // characters. The most possible is (66 - 2) / 2 = 32, which fits `text`.
    const int chars = int((length - 2) / 2);
    std::memcpy(text, answer + 2, std::size_t(chars) * 2);
    out[0] = 0;
    const int written =
        WideCharToMultiByte(CP_ACP, 0, text, chars, out, MAX_PATH - 1, nullptr, nullptr);
    // With an explicit character count the conversion writes no terminator, so it is set here. A
    // failed or empty conversion gives 0 and thus an empty name, still reported as success.
    out[written > 0 ? written : 0] = 0;
    return true;
}

} // namespace

using namespace orvia::setupkit;

extern "C" {

int Orv_GetModelNameFormUSBDevice(char* productName, int vendorId, int productId) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_GetModelNameFormUSBDevice() start.", 0);
        if (!productName) {
            return 0;
        }
        for (int n = 0; n < kStillDevices; ++n) {
            // The first match decides: if its string cannot be read, the answer is 0 and no
            // further device is tried. Only the low 16 bits of the two ids are compared.
            if (hasIds(n, WORD(vendorId), WORD(productId))) {
                return productString(n, productName) ? 1 : 0;
            }
        }
        return 0;
    });
}

} // extern "C"
