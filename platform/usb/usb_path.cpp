// Device path parsing. Strict on purpose: a simulated name becomes a socket file name, so
// nothing that could leave the socket folder gets through.
#include "platform/usb/usb_path.h"

#include "platform/usb/usb_device.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace orvia::usb {
namespace {

// False for an empty string, which the callers rely on: it refuses "1-" and "1-2..3", and it lets
// parseDevicePath read pipe[0] after this check.
bool allDigits(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // above 127 can be.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// "<bus>-<port>[.<port>...]", numbers of at most 3 digits.
bool validLibusbLocation(std::string_view s) {
    size_t dash = s.find('-');
    // The npos test comes before substr uses dash. A dash at 0 would mean no bus number, and one
    // beyond 3 a bus of more than three digits.
    if (dash == std::string_view::npos || dash == 0 || dash > 3 || !allDigits(s.substr(0, dash))) {
        return false;
    }
    std::string_view ports = s.substr(dash + 1);
    int count = 0;
    while (true) {
        size_t dot = ports.find('.');
        // Without a dot, substr(0, npos) yields the whole remainder, so the last port goes through
        // the same checks as the others.
        std::string_view port = ports.substr(0, dot);
        // The count rises once per well-formed port, so seven ports pass and the eighth is
        // refused. A trailing dot, as in "1-2.", leaves an empty port that fails here on the next
        // pass.
        if (port.size() > 3 || !allDigits(port) || ++count > 7) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        ports = ports.substr(dot + 1);
    }
}

} // namespace

bool validSimulatedName(std::string_view name) {
    if (name.empty() || name.size() > 32) {
        return false;
    }
    // Stays true while nothing but dots has been seen. Dots are allowed inside a name, but "." and
    // ".." are directory entries.
    bool onlyDots = true;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            return false;
        }
        onlyDots = onlyDots && c == '.';
    }
    return !onlyDots;
}

std::optional<DevicePath> parseDevicePath(std::string_view path) {
    const size_t prefixSize = std::strlen(kPathPrefix);
    // The size test must come first: a string_view need not end in a null, so strncasecmp could
    // read past it. It also demands something after the prefix.
    if (path.size() <= prefixSize || strncasecmp(path.data(), kPathPrefix, prefixSize) != 0) {
        return std::nullopt;
    }
    std::string_view rest = path.substr(prefixSize);
    size_t slash = rest.find('\\');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view kind = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
    DevicePath parsed;
    // The size check makes the match exact, so "simx" is refused instead of matching on its first
    // three letters.
    if (kind.size() == 3 && strncasecmp(kind.data(), "sim", 3) == 0) {
        parsed.backend = Backend::Simulated;
    } else if (kind.size() == 3 && strncasecmp(kind.data(), "usb", 3) == 0) {
        parsed.backend = Backend::Libusb;
    } else {
        return std::nullopt;
    }
    slash = rest.find('\\');
    std::string_view device = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        std::string_view pipe = rest.substr(slash + 1);
        // Everything after the second backslash counts as the pipe, so "0\1" fails on its
        // backslash. One digit at most also rules out "07", and "8" fails against USB_MAX_PIPES.
        if (!allDigits(pipe) || pipe.size() > 1 || size_t(pipe[0] - '0') >= USB_MAX_PIPES) {
            return std::nullopt;
        }
        parsed.pipe = pipe[0] - '0';
    }
    // One check at the end covers both forms, with or without a pipe; an empty device name fails
    // either rule.
    bool valid = parsed.backend == Backend::Simulated ? validSimulatedName(device)
                                                      : validLibusbLocation(device);
    if (!valid) {
        return std::nullopt;
    }
    parsed.device = std::string(device);
    return parsed;
}

} // namespace orvia::usb
