/*
 * Turns command line switches into a device record and derives names and comparisons from such
 * records. parseCommandLine only collects what was given; completeDevice must follow it to add the
 * SNMP defaults and to decide whether the record is sufficient. The remaining functions read a
 * finished record to make its key, its title and the trap viewer's arguments, or to tell whether
 * two records mean the same device. Addresses are kept as four bytes in written order, whatever
 * the machine's byte order.
 */
#include "monitor/statwatch/device_args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace orvia::monitor::statwatch {

namespace {

// Copies text into a fixed field, cut to the field's size less one without splitting a UTF-8
// character.
template <std::size_t N> void setField(char (&field)[N], const std::string& text) {
    std::size_t n = std::min(text.size(), N - 1);
    // Steps back while the first byte cut off is a UTF-8 continuation byte. With a field of 4 and
    // "abé", which is 4 bytes long, n starts at 3, finds the second byte of é there and drops to
    // 2, leaving "ab".
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    // Clearing the whole field ends the text with a zero and leaves no remains of an earlier value
    // behind it.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), n);
}

// Text after the closing quote is dropped, and without a closing quote everything after the first
// one is kept. A value that does not start with a quote is returned unchanged.
std::string unquoted(const std::string& value) {
    if (!value.empty() && value[0] == '"') {
        const std::size_t end = value.find('"', 1);
        return value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return value;
}

std::string address(DWORD a) {
    const auto* b = reinterpret_cast<const BYTE*>(&a);
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

bool equalNoCase(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

} // namespace

DWORD parseAddress(const std::string& text) {
    DWORD out = 0;
    auto* bytes = reinterpret_cast<BYTE*>(&out);
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = part < 3 ? text.find('.', at) : std::string::npos;
        const std::string piece =
            text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        bytes[part] = BYTE(std::atoi(piece.c_str()));
        if (dot == std::string::npos) {
            break;
        }
        at = dot + 1;
    }
    return out;
}

// A value follows its switch without a space, as in -IP10.0.0.5. Unknown arguments are ignored,
// but they still make the line count as not empty.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool seenId = false, seenIf = false;
    for (const std::string& arg : args) {
        if (arg.empty()) {
            continue;
        }
        line.empty = false;
        // The first use of a switch wins, because a repeated one no longer matches. The has...
        // flags of the line double as the seen marks.
        auto take = [&](const char* name, bool& seen, std::string& value) {
            const std::size_t n = std::strlen(name);
            if (seen || arg.compare(0, n, name) != 0) {
                return false;
            }
            seen = true;
            value = unquoted(arg.substr(n));
            return true;
        };
        std::string value;
        if (take("-MODEL", line.hasModel, value)) {
            setField(line.device.model, value);
        } else if (take("-ID", seenId, value)) {
            setField(line.device.sysObjectID, value);
        } else if (take("-IF", seenIf, value)) {
            for (auto [prefix, transport] : {std::pair{"SNMP", STATAPI_TRANSPORT_SNMP},
                                             std::pair{"USB", STATAPI_TRANSPORT_USB},
                                             std::pair{"LPT", STATAPI_TRANSPORT_LPT}}) {
                // Only the start of the value is compared, so "USB001" selects USB. A value with
                // none of the three prefixes leaves the transport as it was.
                if (value.compare(0, std::strlen(prefix), prefix) == 0) {
                    line.device.foundBy = line.device.transport = transport;
                    break;
                }
            }
        } else if (take("-IP", line.hasIp, value)) {
            line.device.ipAddress = parseAddress(value);
        } else if (take("-DRV", line.hasDrv, value)) {
            setField(line.device.printerName, value);
        } else if (take("-PORT", line.hasPort, value)) {
            setField(line.device.portName, value);
        } else if (arg == "-WAKEUP") {
            line.wakeup = true;
        }
    }
    return line;
}

// A local device is settled first and needs both a printer and a port name; an -IP given with it
// has no effect. For others an address overrides the transport from -IF with SNMP. The defaults
// are written before the last check, so the record may have changed even when the result is false.
bool completeDevice(CommandLine& line, const SnmpDefaults& defaults) {
    if (!line.hasModel) {
        return false;
    }
    STATAPI_DEVICE& d = line.device;
    if (d.transport == STATAPI_TRANSPORT_LPT || d.transport == STATAPI_TRANSPORT_USB) {
        return line.hasDrv && line.hasPort;
    }
    setField(d.community, defaults.community);
    d.waitSeconds = DWORD(defaults.timeoutSeconds);
    if (line.hasIp) {
        d.foundBy = d.transport = STATAPI_TRANSPORT_SNMP;
    }
    return d.transport != 0;
}

// The first 64 bytes of reserved2 hold a text, which need not end with a zero when it fills them.
std::string deviceExtraText(const STATAPI_DEVICE& device) {
    const char* text = reinterpret_cast<const char*>(device.reserved2);
    return std::string(text, strnlen(text, 64));
}

// The four bytes after that text are a number, copied out bytewise so that its alignment does not
// matter.
DWORD deviceExtraValue(const STATAPI_DEVICE& device) {
    DWORD value = 0;
    std::memcpy(&value, device.reserved2 + 64, sizeof value);
    return value;
}

// Port name and driver name are not part of the key, so records that differ only in these share
// one. Both the address and the extra value are written in dotted form.
std::string deviceKey(const std::string& company, const STATAPI_DEVICE& device) {
    return company + " " + device.model + ", " + std::to_string(int(device.foundBy)) + ", " +
           std::to_string(int(device.transport)) + ", " + address(device.ipAddress) + ", " +
           device.printerName + ", " + deviceExtraText(device) + ", " +
           address(deviceExtraValue(device));
}

// A transport other than SNMP, LPT or USB gives an empty title, which trapViewerArguments turns
// into an empty argument list.
std::string deviceTitle(const STATAPI_DEVICE& device) {
    if (device.transport == STATAPI_TRANSPORT_SNMP) {
        return std::string(device.model) + " - " + address(device.ipAddress);
    }
    if (device.transport == STATAPI_TRANSPORT_LPT || device.transport == STATAPI_TRANSPORT_USB) {
        return std::string(device.model) + " - " + device.portName + " (" + device.printerName +
               ")";
    }
    return {};
}

std::vector<std::string> trapViewerArguments(const STATAPI_DEVICE& device) {
    if (device.transport == STATAPI_TRANSPORT_SNMP) {
        return {"-logdisp", "-" + address(device.ipAddress), device.model};
    }
    const std::string title = deviceTitle(device);
    return title.empty() ? std::vector<std::string>{} : std::vector<std::string>{title};
}

// Texts are compared without regard to case, numbers exactly. Community, system object id and wait
// time are left out, so two records that differ only in the SNMP defaults still match.
bool sameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b) {
    return equalNoCase(a.model, b.model) && equalNoCase(a.driverName, b.driverName) &&
           equalNoCase(a.portName, b.portName) && equalNoCase(a.printerName, b.printerName) &&
           strncasecmp(reinterpret_cast<const char*>(a.reserved2),
                       reinterpret_cast<const char*>(b.reserved2), 64) == 0 &&
           a.foundBy == b.foundBy && a.transport == b.transport && a.ipAddress == b.ipAddress &&
           deviceExtraValue(a) == deviceExtraValue(b);
}

} // namespace orvia::monitor::statwatch
