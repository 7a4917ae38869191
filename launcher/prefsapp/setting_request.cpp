/*
 * Fills a SETTINGREQUEST either from the command line's options or from the raw bytes another
 * process sent; a request it accepts has a device name that ends inside its field.
 */
#include "launcher/prefsapp/setting_request.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace orvia::launcher {
namespace {

int32_t number(const std::string& text) {
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& argv, SETTINGREQUEST* request) {
    *request = SETTINGREQUEST{};
    // The loop stops one short, so an option without a value at the end is ignored.
    for (size_t i = 1; i + 1 < argv.size(); ++i) {
        const char* option = argv[i].c_str();
        const std::string& value = argv[i + 1];
        if (strcasecmp(option, "-tp") == 0) {
            request->page = number(value);
        } else if (strcasecmp(option, "-stp") == 0) {
            request->tab = number(value);
        } else if (strcasecmp(option, "-drv") == 0) {
            // Longer names are cut at a whole character so the record stays terminated.
            size_t n = std::min(value.size(), sizeof request->device - 1);
            // Bytes of the form 10xxxxxx continue a UTF-8 character: a three-byte character at 258
            // to 260 is left out whole, with n going from 259 to 258.
            while (n > 0 && n < value.size() && (value[n] & 0xC0) == 0x80) {
                --n;
            }
            std::memcpy(request->device, value.data(), n);
            request->device[n] = 0;
        }
    }
    if (request->page != 2) {
        request->tab = 0;
    }
    return argv.size() > 1;
}

bool ReadSettingRequest(const void* data, size_t size, SETTINGREQUEST* request) {
    if (data == nullptr || size != sizeof(SETTINGREQUEST)) {
        return false;
    }
    SETTINGREQUEST r;
    // The copy lets data have any alignment and leaves request untouched when the name fails the
    // check.
    std::memcpy(&r, data, sizeof r);
    if (std::memchr(r.device, 0, sizeof r.device) == nullptr) {
        return false;
    }
    *request = r;
    return true;
}

} // namespace orvia::launcher
