// drvuicall: calls a printer's driver the way the spooler layer does and prints what it answers,
// one "name value" line each, so the answers can be seen without a window:
//   defaults                      the driver's default devmode
//   document-event [FIELD=VALUE]  the devmode a device context gets for an application's
//                                 devmode (public part only, the given fields set)
//   query                         whether a job on the printer's devmode may print
//   initialize                    the printer initialisation event and the values it wrote
#include "driver/include/drvdevmode.h"
#include "platform/base/text.h"
#include "platform/base/usage.h"
#include "platform/spool/driver_calls.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/winspool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Takes one command for one printer, asks the driver and prints the answers as lines on standard
// output, with complaints going to standard error. main checks the arguments, then makes sure that
// the printer opens and its configuration module loads, before it hands over to one command
// function. The commands share no state: each gets the printer by name and makes its own calls.
// defaults and documentEvent both copy the driver's devmode into a zeroed local structure and end
// in printDevmode. The command functions' return value becomes the exit status.
constexpr const char* kUsage =
    "usage: drvuicall --printer NAME defaults|document-event [FIELD=VALUE...]|query|initialize\n"
    "Calls the printer's driver as the spooler layer does and prints its answers, a \"name\n"
    "value\" line each.\n"
    "fields: paper copies orientation source media duplex color\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Needs a full-size wide devmode, zeroed wherever the driver gave nothing, because the signature
// is read whatever dmDriverExtra says. The private values are printed only when the signature
// matches; otherwise their lines are left out.
void printDevmode(const DRVDEVMODEW& d) {
    const DEVMODEW& p = d.dm;
    std::printf("dmSize %u\ndmDriverExtra %u\nsignature %s\n", p.dmSize, p.dmDriverExtra,
                d.priv.dwSignature == DRVPRIVATE_SIGNATURE ? "yes" : "no");
    std::printf("dmPaperSize %d\ndmPaperWidth %d\ndmPaperLength %d\n", p.dmPaperSize,
                p.dmPaperWidth, p.dmPaperLength);
    std::printf("dmOrientation %d\ndmCopies %d\ndmDefaultSource %d\ndmMediaType %u\n",
                p.dmOrientation, p.dmCopies, p.dmDefaultSource, p.dmMediaType);
    std::printf("dmDuplex %d\ndmPrintQuality %d\ndmColor %d\n", p.dmDuplex, p.dmPrintQuality,
                p.dmColor);
    if (d.priv.dwSignature == DRVPRIVATE_SIGNATURE) {
        // Only the lowest bit of the state and of the job flags is shown: a dwState of 6 prints 0,
        // and 7 prints 1.
        std::printf("rebuilt %u\nrecordEmf %u\nmetafileSpooling %u\n", d.priv.dwState & 1,
                    d.priv.dwJobFlags & 1, d.priv.wMetafileSpooling);
        std::printf("colorMode %u\nlayout %u\noutputTray %u\nstaple %u\n", d.priv.wColorMode,
                    d.priv.wLayout, d.priv.wOutputTray, d.priv.wStaple);
    }
}

int defaults(const std::string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        std::fprintf(stderr, "drvuicall: no printer %s\n", printer.c_str());
        return 1;
    }
    DRVDEVMODEA out{};
    // DM_OUT_BUFFER without a prompt flag fills the buffer and opens no dialog, so no owner window
    // is needed.
    const LONG r = DocumentProperties(nullptr, h, const_cast<LPSTR>(printer.c_str()), &out.dm,
                                      nullptr, DM_OUT_BUFFER);
    ClosePrinter(h);
    // Printed before the test below, so that a failing, negative result is still seen.
    std::printf("result %ld\n", long(r));
    if (r < 0)
        return 1;
    const auto wide = orvia::spool::widenDevmode(&out.dm, sizeof out);
    DRVDEVMODEW d{};
    // The smaller size bounds the copy: a short devmode leaves the rest of d zero, a long one is
    // cut at the end of d.
    std::memcpy(&d, wide.data(), std::min(wide.size(), sizeof d));
    printDevmode(d);
    return 0;
}

// Splits at the first '=' and stores the number with its dmFields bit: "copies=3" sets dmCopies to
// 3 and adds DM_COPIES. It returns false, leaving dm untouched, for an argument without '=', a bad
// number or an unknown name.
bool setField(DEVMODEW& dm, const std::string& arg) {
    const auto eq = arg.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = arg.substr(0, eq);
    char* end = nullptr;
    const long v = std::strtol(arg.c_str() + eq + 1, &end, 10);
    // strtol stops at the first character it can't use, so "copies=3x" leaves end on the x and is
    // refused. "copies=" leaves end on the terminator, which is why the empty value has its own
    // test.
    if (!end || *end || eq + 1 == arg.size())
        return false;
    // Pairs each name with its flag and its member, so one assignment serves them all. Only short
    // members fit this table; dmMediaType is a DWORD and is handled after it.
    static const std::map<std::string, std::pair<DWORD, short DEVMODEW::*>> shorts = {
        {"paper", {DM_PAPERSIZE, &DEVMODEW::dmPaperSize}},
        {"copies", {DM_COPIES, &DEVMODEW::dmCopies}},
        {"orientation", {DM_ORIENTATION, &DEVMODEW::dmOrientation}},
        {"source", {DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource}},
        {"duplex", {DM_DUPLEX, &DEVMODEW::dmDuplex}},
        {"color", {DM_COLOR, &DEVMODEW::dmColor}},
    };
    if (auto it = shorts.find(name); it != shorts.end()) {
        dm.*(it->second.second) = short(v);
        dm.dmFields |= it->second.first;
        return true;
    }
    if (name == "media") {
        dm.dmMediaType = DWORD(v);
        dm.dmFields |= DM_MEDIATYPE;
        return true;
    }
    return false;
}

int documentEvent(const std::string& printer, int argc, char** argv, int first) {
    // An application's devmode of another driver: the public part alone.
    DEVMODEW app{};
    app.dmSpecVersion = 0x401;
    app.dmSize = sizeof app;
    const std::u16string device = orvia::base::utf8ToUtf16(printer);
    // Copies at most 31 UTF-16 units of two bytes each: a 40-unit name gives 62 bytes. The zeroed
    // structure supplies the terminator.
    std::memcpy(app.dmDeviceName, device.data(), std::min<std::size_t>(device.size(), 31) * 2);
    for (int i = first; i < argc; ++i)
        if (!setField(app, argv[i])) {
            std::fprintf(stderr, "drvuicall: not a field: %s\n", argv[i]);
            return 2;
        }
    orvia::spool::DocumentEvents events(printer);
    // The member order is the layout the driver expects for this event's input, so it must not
    // change.
    struct {
        LPCWSTR driver, device;
        DEVMODEW* devmode;
        BOOL ic;
    } pre{nullptr, nullptr, &app, FALSE};
    DEVMODEW* out = nullptr;
    // The driver answers with a pointer to a devmode, not with the devmode itself, hence the size
    // of a pointer for the output.
    const int r =
        events.send(nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof out, &out);
    std::printf("result %d\n", r);
    if (r != DOCUMENTEVENT_SUCCESS || !out)
        return 1;
    DRVDEVMODEW d{};
    // The length comes from the devmode's own two size fields and is capped at d. The copy has to
    // be made before the post event below.
    std::memcpy(&d, out,
                std::min<std::size_t>(std::size_t(out->dmSize) + out->dmDriverExtra, sizeof d));
    printDevmode(d);
    // Hands the driver its own pointer back so that it can release the devmode; out must not be
    // read after this.
    std::printf("post %d\n", events.send(nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof out, &out));
    return 0;
}

// A value in the answer is the message explaining a refusal. Both outcomes return 0, so a script
// must read the printable line.
int query(const std::string& printer) {
    const auto answer = orvia::spool::queryJobPrint(printer);
    if (answer)
        std::printf("printable no\nmessage %s\n", answer->c_str());
    else
        std::printf("printable yes\n");
    return 0;
}

// The event goes first, so that the values read afterwards include what the driver wrote while
// handling it.
int initialize(const std::string& printer) {
    orvia::spool::sendPrinterEvent(printer, PRINTER_EVENT_INITIALIZE, 0);
    HANDLE h = nullptr;
    if (!OpenPrinter(printer.c_str(), &h, nullptr))
        return 1;
    for (const char* name :
         {"{6C3F0A92-D47E-4B18-9E55-21B07AC4E3D8}#PrinterAPI", "InstallOptionSize"}) {
        DWORD type = 0, value = 0, needed = 0;
        const DWORD r = GetPrinterData(h, const_cast<LPSTR>(name), &type,
                                       reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
        // Any failure prints none, including data that doesn't fit the four bytes of value.
        if (r == 0)
            std::printf("%s %u\n", name, value);
        else
            std::printf("%s none\n", name);
    }
    ClosePrinter(h);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A negative status means the arguments weren't a usage request and the run goes on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage, {"--printer"}); status >= 0) {
        return status;
    }
    if (argc < 4 || std::strcmp(argv[1], "--printer") != 0)
        return usage();
    const std::string printer = argv[2];
    const std::string command = argv[3];
    // Checked before the printer is touched, so a mistyped command gets the usage text and not a
    // printer error.
    if (command != "defaults" && command != "document-event" && command != "query" &&
        command != "initialize")
        return usage();
    // Every answer is the driver's: a driver that cannot be loaded answers nothing, and the
    // spooler layer's stand-ins for a driver without a module would say what it never said.
    HANDLE h = nullptr;
    // Opened only to prove that the name is known, then closed; the commands don't use this
    // handle.
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        std::fprintf(stderr, "drvuicall: no printer %s\n", printer.c_str());
        return 1;
    }
    ClosePrinter(h);
    {
        // The enclosing braces destroy this module object before a command starts.
        orvia::spool::DriverConfigModule module(printer);
        // Tested ahead of the module itself, so that a failed load is reported with its error
        // number and not as a missing module.
        if (module.loadError()) {
            std::fprintf(stderr,
                         "drvuicall: the driver of printer %s cannot be loaded (error %u)\n",
                         printer.c_str(), unsigned(module.loadError()));
            return 1;
        }
        if (!module) {
            std::fprintf(stderr,
                         "drvuicall: the driver of printer %s has no configuration module\n",
                         printer.c_str());
            return 1;
        }
    }
    if (command == "defaults")
        return defaults(printer);
    // Fields start at index 4: in "--printer P document-event copies=2" the command is argv[3] and
    // copies=2 is argv[4].
    if (command == "document-event")
        return documentEvent(printer, argc, argv, 4);
    if (command == "query")
        return query(printer);
    if (command == "initialize")
        return initialize(printer);
    return usage();
}
