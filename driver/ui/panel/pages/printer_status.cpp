/*
 * Starts the status-call module for a printer and turns a failed start into a message box.
 * StartPrinterStatus checks the port, loads the module, lets FillStatusRequest build the request
 * record and passes that to CallStatusmonitor. The record combines session data, the spooler's
 * printer name, two texts from the model binding and the interface type derived from the port.
 * Failures before the call are reported as -1, and StatusMessageId turns a result into a text id.
 */
#include "driver/ui/panel/pages/printer_status.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/winspool.h"

#include <cstdio>
#include <cstring>

namespace orvia::panel {

namespace {

std::string specText(const SpecBinding* b, int item) {
    std::vector<std::uint8_t> t;
    // A failed query and an empty answer both give an empty string. The strnlen below stops at the
    // end of the data, so an answer without a terminator is not read past its end.
    if (querySpec(b, item, 0, 1, t) != 0 || t.empty())
        return {};
    return std::string(reinterpret_cast<const char*>(t.data()),
                       strnlen(reinterpret_cast<const char*>(t.data()), t.size()));
}

// Copies at most `limit` characters; the field's remaining bytes stay zero.
template <std::size_t N>
void putText(char (&field)[N], const std::string& text, std::size_t limit = N - 1) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min({text.size(), limit, N}));
}

} // namespace

bool GetPrinterNameA(HANDLE printer, char (&out)[128]) {
    DWORD needed = 0;
    // This call passes no buffer and serves only to learn the size; zero means there is nothing to
    // fetch. Both false returns leave `out` untouched.
    GetPrinter(printer, 2, nullptr, 0, &needed);
    if (!needed)
        return false;
    std::vector<BYTE> buf(needed);
    if (!GetPrinter(printer, 2, buf.data(), needed, &needed))
        return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    putText(out, info->pPrinterName ? info->pPrinterName : "", 127);
    return true;
}

DWORD GetPortInterfaceType(const SpecBinding* b, const std::string& port) {
    std::vector<std::uint8_t> flags;
    // 1 is the fallback: it is returned when the query fails, the bit of value 2 is clear or the
    // module does not load.
    if (querySpec(b, 51, 0, 1, flags) != 0 || flags.empty() || !(flags[0] & 2))
        return 1;
    HMODULE m = LoadSpecModule(b, 1);
    if (!m)
        return 1;
    PORTSELECTION record{};
    DWORD kind = 1;
    // The module's numbering is one lower: its kind 1 becomes 2 and its kind 2 becomes 3, while
    // other kinds and a failed call give 1.
    if (CallMakeSelPortInfo(port, &record, base::procAs<MakeSelPortInfoFn>(m, "MPMakeSelPortInfo")))
        kind = record.kind == 1 ? 2 : record.kind == 2 ? 3 : 1;
    FreeLibrary(m);
    return kind;
}

void FillStatusRequest(const UISESSION& s, const std::string& port, statcall::STATUSMONREQUEST& r) {
    // The result of GetPrinterNameA is not checked below, so this clearing is what leaves `driver`
    // empty when the lookup fails.
    std::memset(&r, 0, sizeof r);
    putText(r.port, s.portName, 128);
    std::memcpy(r.ipAddress, s.ipAddress, strnlen(s.ipAddress, sizeof r.ipAddress));
    const std::string maker = specText(&s.binding, MDITEM_WORKFOLDER1);
    const std::string model = specText(&s.binding, MDITEM_WORKFOLDER2);
    putText(r.keyName, maker, 31);
    // The two texts are joined with a space, "A" and "B1" giving "A B1"; with either one missing
    // the model stays empty.
    if (!maker.empty() && !model.empty())
        putText(r.model, maker + " " + model, sizeof r.model);
    if (s.printer)
        GetPrinterNameA(s.printer, r.driver);
    putText(r.port, port, 255);
    r.interfaceKind = GetPortInterfaceType(&s.binding, port);
}

unsigned StatusMessageId(const SpecBinding* b, int result) {
    int sub = 0;
    unsigned id = 0;
    switch (result) {
    case -7:
        sub = 13, id = 3013;
        break;
    case -6:
        sub = 12, id = 3012;
        break;
    case -3:
        sub = 11, id = 3011;
        break;
    case -2:
    case -1:
        sub = 10, id = 3010;
        break;
    default:
        return 0;
    }
    std::vector<std::uint8_t> r;
    // A non-zero 16-bit value at byte 2 of the model's answer replaces the built-in id. For -6 the
    // query uses sub 12, and 3012 stands when it fails or yields zero.
    if (querySpec(b, 70, sub, 1, r) == 0 && readAt<std::uint16_t>(r, 2))
        id = readAt<std::uint16_t>(r, 2);
    return id;
}

void StartPrinterStatus(HWND owner, const UISESSION& s, const char16_t* portText) {
    const std::string port = portText ? base::utf16ToUtf8(portText) : std::string();
    auto show = [&](int result) {
        const unsigned id = StatusMessageId(&s.binding, result);
        // A result without an id, such as -4, ends here without a box.
        if (!id)
            return;
        std::string caption, text;
        if (s.localize) {
            s.localize->LoadString(3000, caption);
            s.localize->LoadString(id, text);
        }
        MessageBox(owner, text.c_str(), caption.c_str(),
                   MB_OK | (result == -7 ? MB_ICONINFORMATION : MB_ICONHAND));
    };
    if (!IsQueryablePort(&s.binding, port))
        return show(-1);
    HMODULE module = LoadSpecModule(&s.binding, 6);
    if (!module)
        return show(-1);
    using CallFn = int (*)(const statcall::STATUSMONREQUEST*);
    auto call = base::procAs<CallFn>(module, "CallStatusmonitor");
    if (!call) {
        FreeLibrary(module);
        return show(-1);
    }
    statcall::STATUSMONREQUEST request;
    FillStatusRequest(s, port, request);
    const int result = call(&request);
    // The result is a plain int, so the module can be released before the message box waits for
    // the user.
    FreeLibrary(module);
    if (result != 0)
        show(result);
}

} // namespace orvia::panel
