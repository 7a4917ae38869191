// The local modules' search: printers of the spooler on USB ports whose driver names a model
// of the folder and whose device ID's model the folder lists.
#include "status/probes/local/status_block.h"

#include "platform/spool/winspool.h"

#include <cstring>
#include <string>
#include <vector>

namespace orvia::localprobe {

namespace {

// Owned copies, because the strings of the enumeration live in a buffer that is freed when
// spoolerPrinters returns.
struct Printer {
    std::string printer, driver, port;
};

std::vector<Printer> spoolerPrinters() {
    std::vector<Printer> printers;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD returned = 0;
    // This call has no buffer and only asks for a size; a size of 0 means there is nothing to
    // list.
    EnumPrinters(flags, nullptr, 1, nullptr, 0, &needed, &returned);
    if (needed == 0) {
        return printers;
    }
    needed = 0;
    // Level 2 records need their own size, so needed is reset and asked for again before the real
    // call. If that call fails, for instance because a printer was added in between, the list
    // comes back empty.
    EnumPrinters(flags, nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 ||
        !EnumPrinters(flags, nullptr, 2, buffer.data(), needed, &needed, &returned)) {
        return printers;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    // A null string from the spooler becomes an empty one, and each text is limited to 255 or 127
    // characters.
    auto cut = [](const char* text, std::size_t most) {
        return std::string(text != nullptr ? text : "").substr(0, most);
    };
    for (DWORD i = 0; i < returned; ++i) {
        printers.push_back({cut(info[i].pPrinterName, 255), cut(info[i].pDriverName, 127),
                            cut(info[i].pPortName, 127)});
    }
    return printers;
}

// The text occurs in within, followed by a blank, or (when the end counts) by its end.
bool occursBeforeBlank(const std::string& within, const std::string& text, bool endCounts) {
    // find reports an empty text at position 0, so it has to be ruled out first.
    if (text.empty()) {
        return false;
    }
    // Later occurrences are tried when one fails. Looking for "X10" in "X100 X10 PS", the hit at 0
    // is followed by "0" and rejected, while the hit at 5 is followed by a blank and accepted.
    for (std::size_t at = within.find(text); at != std::string::npos;
         at = within.find(text, at + 1)) {
        const std::size_t after = at + text.size();
        if (after == within.size() ? endCounts : within[after] == ' ') {
            return true;
        }
    }
    return false;
}

bool driverNamesAModel(const STATAPI_SUPPORT* models, const std::string& driver, Variant v) {
    for (const STATAPI_SUPPORT* m = models; m != nullptr; m = m->next) {
        if (m->alternative == nullptr || *m->alternative == 0) {
            continue;
        }
        // Direct wants a blank after the model name, so a driver name that ends with the model
        // does not match. The other variants accept the name anywhere, so "X10" also matches a
        // driver called "X100".
        const bool named = v == Variant::Direct ? occursBeforeBlank(driver, m->alternative, false)
                                                : driver.find(m->alternative) != std::string::npos;
        if (named) {
            return true;
        }
    }
    return false;
}

// The search runs the other way round from the driver check: the model reported by the device is
// looked for inside each entry's alternative. The first matching entry with a display text wins,
// so list order matters.
const STATAPI_SUPPORT* modelOf(const STATAPI_SUPPORT* models, const std::string& model) {
    for (const STATAPI_SUPPORT* m = models; m != nullptr; m = m->next) {
        if (m->alternative != nullptr && m->displayText != nullptr && *m->displayText != 0 &&
            occursBeforeBlank(m->alternative, model, true)) {
            return m;
        }
    }
    return nullptr;
}

template <std::size_t N> void setSearchText(char (&field)[N], const std::string& text) {
    copyText(field, N, text.data(), text.size());
}

} // namespace

// begin is not used because it demands a device, and a search has none yet. A printer that cannot
// be read or matched is skipped, so the search itself still returns 0.
int SearchDevice(const Call& c, Variant v) {
    if (c.count != nullptr) {
        *c.count = 0;
    }
    if (c.capacity > 0 && c.out != nullptr) {
        std::memset(c.out, 0, static_cast<std::size_t>(c.capacity) * sizeof(STATAPI_DEVICE));
    }
    if (c.module == nullptr || c.count == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    const int room = c.out != nullptr ? c.capacity : 0;
    for (const Printer& p : spoolerPrinters()) {
        // The port and driver tests come first so that the status text is read only from likely
        // printers.
        if (p.port.find("USB") == std::string::npos ||
            !driverNamesAModel(c.module->support, p.driver, v)) {
            continue;
        }
        StatusText text;
        if (readStatusText(p.printer, v, text) != 0) {
            continue;
        }
        const auto model = deviceIdValue(text, "MDL:");
        if (!model || model->size() >= 256) {
            continue;
        }
        const STATAPI_SUPPORT* entry = modelOf(c.module->support, *model);
        if (entry == nullptr || *c.count >= room) {
            continue; // a printer found when the array is full is not counted
        }
        STATAPI_DEVICE& d = static_cast<STATAPI_DEVICE*>(c.out)[*c.count];
        setSearchText(d.model, entry->displayText);
        // These are the values Local2's transport check in begin looks for, so a device filled in
        // here can be used for its queries.
        d.foundBy = STATAPI_TRANSPORT_USB;
        d.transport = STATAPI_TRANSPORT_USB;
        setSearchText(d.printerName, p.printer);
        setSearchText(d.driverName, p.driver);
        setSearchText(d.portName, p.port);
        ++*c.count;
    }
    return 0;
}

} // namespace orvia::localprobe
