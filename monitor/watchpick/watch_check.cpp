/*
 * Turns a printer's name into a record, the record into a model, and both into the status
 * monitor's switches. checkGivenPrinter fills the record from the spooler and devpicker, while
 * Picker::select lets a dialog fill the same record. The record's kind then steers deviceModel and
 * statwatchArguments. Both helper libraries are bound by name at run time, so a missing one
 * becomes a result the caller can report.
 */
#include "monitor/watchpick/watch_check.h"

#include "devicelink/lanlink/lanlink.h"
#include "status/portstatus/port_status.h"

#include "platform/base/module.h"
#include "platform/spool/winspool.h"

#include <cstring>

namespace orvia::monitor::watchpick {

namespace {

constexpr const char* kPickerModule = "DEVPICKER.DLL";
constexpr const char* kLanlinkModule = "LANLINK.DLL";
// The status text the monitor publishes is read this far, as a 256-byte block.
constexpr std::size_t kStatusTextSize = 256;
constexpr std::size_t kModelLimit = 256;
// The spool helper is waited for this long, not without end.
constexpr DWORD kPipeWaitMs = 10000;

// A null module gives a null function, so callers need one test for a library that did not load
// and for a missing export.
template <class F> F bound(HMODULE module, const char* name) {
    return module ? base::procAs<F>(module, name) : nullptr;
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Stops at the first zero or at the array's end, so a field filled to its last byte is still read
// within bounds.
template <std::size_t N> std::string fieldText(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

} // namespace

Picker::Picker() : m_module(LoadLibrary(kPickerModule)) {}

Picker::~Picker() {
    if (m_module) {
        FreeLibrary(m_module);
    }
}

bool Picker::has(const char* function) const {
    return bound<FARPROC>(m_module, function) != nullptr;
}

int Picker::select(SELECTED_PRINTER& out, const std::string& preselected) {
    auto fn =
        bound<int (*)(HWND, devlink::DEVSELECTINFO*, const char*)>(m_module, "SelectPrnDevice");
    return fn ? fn(nullptr, &out, preselected.c_str()) : kMissingFunction;
}

int Picker::portInfo(const std::string& printer, devlink::DEVPORTINFO& out) {
    auto fn = bound<int (*)(const char*, devlink::DEVPORTINFO*)>(m_module, "GetPortInfo");
    return fn ? fn(printer.c_str(), &out) : kMissingFunction;
}

int Picker::installedPrinters() {
    auto fn = bound<int (*)(DWORD*)>(m_module, "GetInstallPrinterNumber");
    if (!fn) {
        return -1;
    }
    DWORD count = 0;
    const int code = fn(&count);
    if (code == 0) {
        return int(count);
    }
    // Code 2 means an empty list and becomes a count of 0.
    return code == 2 ? 0 : code;
}

int checkGivenPrinter(const std::string& printer, SELECTED_PRINTER& out, int* failure) {
    Picker picker;
    devlink::DEVPORTINFO port{};
    if (!picker.has("GetPortInfo")) {
        return kPickerMissing;
    }
    HANDLE handle = nullptr;
    if (!OpenPrinter(printer.c_str(), &handle, nullptr)) {
        return kNotFound;
    }
    DWORD needed = 0;
    // The first call just reports the size needed. The strings of the filled structure point into
    // `info`, so the buffer must live until they are copied.
    GetPrinter(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    const bool read = needed && GetPrinter(handle, 2, info.data(), needed, &needed);
    ClosePrinter(handle);
    const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    // `read` is tested first because `p` may be null when the buffer is empty. The name must match
    // exactly, upper and lower case included.
    if (!read || !p->pPrinterName || printer != p->pPrinterName) {
        return kNotFound;
    }
    out = SELECTED_PRINTER{};
    // The record was just zeroed and the last byte of each field is not written, so long names are
    // cut but stay terminated.
    std::strncpy(out.printerName, p->pPrinterName, sizeof out.printerName - 1);
    std::strncpy(out.portName, p->pPortName ? p->pPortName : "", sizeof out.portName - 1);
    std::strncpy(out.driverName, p->pDriverName ? p->pDriverName : "", sizeof out.driverName - 1);
    const int code = picker.portInfo(printer, port);
    if (code != 0) {
        *failure = code;
        // `port` started zeroed, so a query that fails without setting the kind counts as
        // kNotFound.
        return port.kind == kPortNetwork ? kNoModelNetwork : kNotFound;
    }
    out.kind = port.kind;
    // Another port kind keeps `info` zeroed and still passes here; deviceModel then finds no model
    // for it.
    if (port.kind == kPortUsb || port.kind == kPortNetwork) {
        std::memcpy(out.info, port.info, sizeof out.info);
    }
    return kWatchable;
}

// In "MFG:Arventa;MDL:Model100;" the tag is at 12, the value starts at 16 and the semicolon is at
// 24, giving "Arventa Model100". Without the semicolon the text may be cut short, so no model is
// returned.
std::optional<std::string> modelFromStatusText(const std::string& text) {
    const std::size_t at = text.find("MDL:");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t start = at + 4;
    const std::size_t end = text.find(';', start);
    if (end == std::string::npos || end - start >= kModelLimit) {
        return std::nullopt;
    }
    return "Arventa " + text.substr(start, end - start);
}

bool belowModelOid(const std::string& oid) {
    const std::string prefix = std::string(kModelOid) + ".";
    const std::string text = !oid.empty() && oid[0] == '.' ? oid.substr(1) : oid;
    return text.rfind(prefix, 0) == 0;
}

std::optional<std::string> deviceModel(const SELECTED_PRINTER& printer, bool* lanlinkMissing) {
    if (printer.kind == kPortUsb) {
        const auto content =
            portstatus::readPrinterStatus(fieldText(printer.printerName), kPipeWaitMs);
        if (!content || content->size() < 2) {
            return std::nullopt;
        }
        // The text follows the content's two length bytes.
        const std::size_t n = std::min(content->size(), kStatusTextSize);
        const std::string text(content->begin() + 2, content->begin() + long(n));
        // c_str() ends the text at its first zero byte, so anything behind it is ignored.
        return modelFromStatusText(text.c_str());
    }
    if (printer.kind != kPortNetwork) {
        return std::nullopt;
    }
    HMODULE lanlink = LoadLibrary(kLanlinkModule);
    auto getNext = bound<decltype(&::SnmpGetNext)>(lanlink, "SnmpGetNext");
    auto release = bound<decltype(&::SnmpMemoryFree)>(lanlink, "SnmpMemoryFree");
    // Both functions are required before asking, because an answer that could not be released must
    // not be fetched.
    if (!getNext || !release) {
        *lanlinkMissing = true;
        if (lanlink) {
            FreeLibrary(lanlink);
        }
        return std::nullopt;
    }
    devlink::NETFUNC_TARGET target{};
    // One byte of the zeroed host field is left out, which keeps the address terminated.
    std::memcpy(target.host, printer.info, std::min(sizeof target.host - 1, sizeof printer.info));
    SNMPGETNEXT_REQUEST request{};
    std::strcpy(request.oid, kModelOid);
    std::optional<std::string> model;
    if (getNext(&target, nullptr, &request) == 0) {
        // Only a value in the model column names the model; a device without it answers with
        // whatever comes next.
        request.nextOid[sizeof request.nextOid - 1] = 0;
        if (request.value && request.valueLength <= kModelLimit && belowModelOid(request.nextOid)) {
            const std::string value(reinterpret_cast<const char*>(request.value),
                                    request.valueLength);
            // The model is copied before the answer is released, and cut at a zero byte. Unlike
            // the USB model it gets no "Arventa " prefix.
            model = std::string(value.c_str());
        }
        // Runs for each successful answer, even one whose value was rejected.
        release(&request);
    }
    FreeLibrary(lanlink);
    return model;
}

std::vector<std::string> statwatchArguments(const SELECTED_PRINTER& p, const std::string& model) {
    switch (p.kind) {
    case kPortUsb:
        return {"-MODEL" + quoted(model), "-IF" + quoted("USB"),
                "-DRV" + quoted(fieldText(p.printerName)), "-PORT" + quoted(fieldText(p.portName))};
    case kPortNetwork:
        // For a network printer `info` holds the address as text, here read no further than the
        // field's end.
        return {"-MODEL" + quoted(model), "-IF" + quoted("SNMP"),
                "-IP" + quoted(std::string(
                            reinterpret_cast<const char*>(p.info),
                            strnlen(reinterpret_cast<const char*>(p.info), sizeof p.info)))};
    default:
        return {};
    }
}

} // namespace orvia::monitor::watchpick
