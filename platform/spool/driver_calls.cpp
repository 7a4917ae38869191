// Calls into a printer driver's configuration module (DrvDocumentEvent, DrvPrinterEvent,
// DevQueryPrintEx), and the narrow and wide shapes of devmodes that the narrow calls convert
// between. The module is loaded by absolute path from the driver folder only.
#include "platform/spool/driver_calls.h"

#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/base/text.h"
#include "platform/gdi/handles.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/model.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace orvia::spool {

using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE, LPCWSTR, WORD, void*, DEVMODEW*);

namespace {

using PFN_DrvDocumentEvent = int (*)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);
using PFN_DrvPrinterEvent = BOOL (*)(LPCWSTR, int, DWORD, LPARAM);
using PFN_DevQueryPrintEx = BOOL (*)(DEVQUERYPRINT_INFO*);

// The module's bare name from the driver record, in the driver folder.
std::string configModulePath(const std::string& printer) {
    auto p = loadPrinter(printer);
    auto d = p ? loadDriver(p->driver) : std::nullopt;
    // An unknown printer, an unknown driver and a driver without a configuration file all give an
    // empty path, which the constructor below takes as nothing to load.
    if (!d || d->configFile.empty())
        return {};
    return (base::systemDirectory() / "spool" / "drivers" / "x64" / "3" / d->configFile).string();
}

// Narrow and wide shapes differ only in their two names.
constexpr std::size_t kNarrowMiddle =
    offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion);
// The middle block is 38 bytes and the tail 54, the same in both shapes, so either can be copied
// whole without going member by member.
constexpr std::size_t kNarrowTail = sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels);

} // namespace

// Tries the path in the driver folder first and then, if that file is a symbolic link, the file it
// points to. A printer with no configuration module returns early without recording an error, so
// loadError() is set here only when a load was tried and failed.
DriverConfigModule::DriverConfigModule(const std::string& printer) {
    const std::string path = configModulePath(printer);
    if (path.empty())
        return;
    m_module = LoadLibrary(path.c_str());
    // The error is saved at once, because the file lookups and the second load may change the last
    // error. If both attempts fail, this first error is the one reported.
    const DWORD error = m_module ? 0 : GetLastError();
    // A module the installation linked into the driver folder finds the libraries it was built
    // with beside its own file: a process that has not loaded them yet (the spooler) loads it
    // from there.
    const std::string file = m_module ? std::string() : base::findModule(path, "");
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_symlink(file, ec)) {
        // The link is resolved to its real path so that the loader starts from the real file's
        // directory. If it cannot be resolved, the second attempt is skipped.
        const auto target = std::filesystem::canonical(file, ec);
        if (!ec)
            m_module = LoadLibrary(target.string().c_str());
    }
    if (!m_module)
        m_loadError = error ? error : DWORD(ERROR_MOD_NOT_FOUND);
}

DriverConfigModule::~DriverConfigModule() {
    if (m_module)
        FreeLibrary(m_module);
}

// Without a module the answer is a null address, so callers need to test only the function pointer
// and not the load as well.
FARPROC DriverConfigModule::proc(const char* name) const {
    return m_module ? GetProcAddress(m_module, name) : nullptr;
}

// The printer is opened only when its module loaded, since the handle serves only to be passed to
// the driver. On failure the handle is set to null, which both send() and the destructor test.
DocumentEvents::DocumentEvents(const std::string& printer) : m_module(printer) {
    if (m_module && !OpenPrinter(printer.c_str(), &m_printer, nullptr))
        m_printer = nullptr;
}

DocumentEvents::~DocumentEvents() {
    if (m_printer)
        ClosePrinter(m_printer);
}

// The module and the open printer are kept between calls, so a series of events reaches the driver
// through the same handle. A driver without the entry point gives the same answer as one that
// could not be loaded.
int DocumentEvents::send(void* hdc, int event, ULONG inSize, void* in, ULONG outSize, void* out) {
    auto fn = m_module.entry<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    if (!fn || !m_printer)
        return 0; // DOCUMENTEVENT_UNSUPPORTED
    return fn(m_printer, static_cast<HDC>(hdc), event, inSize, in, outSize, out);
}

// Loads the module for this one event and lets it go on return. A driver without the entry point
// is passed over silently, and the driver's own result is not reported.
void sendPrinterEvent(const std::string& printer, int event, DWORD flags) {
    DriverConfigModule module(printer);
    if (auto fn = module.entry<PFN_DrvPrinterEvent>("DrvPrinterEvent")) {
        const std::u16string name = base::utf8ToUtf16(printer);
        fn(name.c_str(), event, flags, 0);
    }
}

// An empty result means there is no objection to printing; a string is the reason the job should
// not print. A module that fails to load counts as an objection, while a missing entry point, an
// unknown printer or one that cannot be opened does not.
std::optional<std::string> queryJobPrint(const std::string& printer, DWORD* loadError,
                                         const std::string& jobDevmode) {
    // Cleared first, so the caller reads 0 on every path except a failed load.
    if (loadError)
        *loadError = 0;
    auto p = loadPrinter(printer);
    if (!p)
        return std::nullopt;
    DriverConfigModule module(printer);
    if (module.loadError()) {
        if (loadError)
            *loadError = module.loadError();
        return "the printer's driver cannot be loaded (error " +
               std::to_string(module.loadError()) + ")";
    }
    auto fn = module.entry<PFN_DevQueryPrintEx>("DevQueryPrintEx");
    HANDLE h = nullptr;
    if (!fn || !OpenPrinter(printer.c_str(), &h, nullptr))
        return std::nullopt;
    // A job prints with its own settings; a printer without settings of its own prints with its
    // driver's defaults.
    std::string settings =
        jobDevmode.size() >= offsetof(DEVMODEA, dmFormName) ? jobDevmode : p->devmode;
    // With no usable settings from the job or the printer, the first call asks for the size and
    // the second fills a buffer of that size. A negative size is taken as 0 for the buffer. If the
    // size is below 70 bytes, where the form name starts, or the second call fails, the settings
    // are cleared and the driver gets a null devmode.
    if (settings.size() < offsetof(DEVMODEA, dmFormName)) {
        const LONG size =
            DocumentProperties(nullptr, h, const_cast<LPSTR>(printer.c_str()), nullptr, nullptr, 0);
        settings.assign(std::size_t(std::max<LONG>(size, 0)), '\0');
        if (size < LONG(offsetof(DEVMODEA, dmFormName)) ||
            DocumentProperties(nullptr, h, const_cast<LPSTR>(printer.c_str()),
                               reinterpret_cast<DEVMODEA*>(settings.data()), nullptr,
                               DM_OUT_BUFFER) < 0)
            settings.clear();
    }
    std::vector<BYTE> devmode;
    if (!settings.empty())
        devmode = widenDevmode(reinterpret_cast<const DEVMODEA*>(settings.data()), settings.size());
    // Starts zeroed, so a driver that refuses without writing a message gives an empty string,
    // which is still a refusal to the caller.
    char16_t message[256] = {};
    DEVQUERYPRINT_INFO info{sizeof info,
                            1,
                            h,
                            devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()),
                            message,
                            256,
                            0};
    const BOOL ok = fn(&info);
    // The handle is closed before the answer is examined, so both returns below leave nothing
    // open.
    ClosePrinter(h);
    if (ok)
        return std::nullopt;
    return base::utf16ToUtf8(std::u16string_view(message));
}

// The width, in characters, of each name a capability list holds; 0 for lists of numbers.
static std::size_t nameWidth(WORD index) {
    // DeviceCapabilities uses these widths both to size its wide buffer and to step through the
    // caller's narrow one, so a name list missing here would be passed on as if it held numbers.
    switch (index) {
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
    case DC_MEDIATYPENAMES:
    case DC_FILEDEPENDENCIES:
        return 64;
    case DC_BINNAMES:
        return 24;
    case DC_PERSONALITY:
        return 32;
    default:
        return 0;
    }
}

} // namespace orvia::spool

using namespace orvia;

// Gives -1 when the device name is null, the driver lacks the entry point or the printer cannot be
// opened. A driver's own failure value of 0xFFFFFFFF also becomes -1 through the cast to int.
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                        const DEVMODEW* devmode) {
    (void)port; // the printer's own port is the one its driver asks
    if (!device)
        return -1;
    const std::string name = base::utf16ToUtf8(std::u16string_view(device));
    spool::DriverConfigModule module(name);
    auto fn = module.entry<spool::PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    HANDLE h = nullptr;
    if (!fn || !OpenPrinter(name.c_str(), &h, nullptr))
        return -1;
    // The driver's entry point takes a non-const devmode, so the const is cast away only for this
    // call.
    const DWORD answer = fn(h, device, capability, output, const_cast<DEVMODEW*>(devmode));
    ClosePrinter(h);
    return int(answer);
}

int DeviceCapabilities(LPCSTR device, LPCSTR port, WORD capability, LPSTR output,
                       const DEVMODEA* devmode) {
    (void)port;
    if (!device)
        return -1;
    const std::u16string wideDevice = base::utf8ToUtf16(device);
    std::vector<BYTE> wideDevmode;
    // The length comes from the record itself, so the caller's buffer must really hold dmSize +
    // dmDriverExtra bytes.
    if (devmode)
        wideDevmode =
            spool::widenDevmode(devmode, std::size_t(devmode->dmSize) + devmode->dmDriverExtra);
    const auto* dm = devmode ? reinterpret_cast<const DEVMODEW*>(wideDevmode.data()) : nullptr;
    const std::size_t width = spool::nameWidth(capability);
    // Lists of numbers have the same shape in both interfaces, and a call without an output buffer
    // wants only the count, so both go straight to the wide call.
    if (!output || width == 0)
        return DeviceCapabilitiesW(wideDevice.c_str(), nullptr, capability,
                                   reinterpret_cast<LPWSTR>(output), dm);
    // Names come back wide; each goes into a field of as many bytes as it had characters,
    // cut on a whole character.
    const int count =
        capability == DC_PERSONALITY
            ? 1
            : DeviceCapabilitiesW(wideDevice.c_str(), nullptr, capability, nullptr, dm);
    if (count <= 0)
        return count;
    // Three paper names need 3 * 64 characters; the one extra keeps the buffer ending in a zero
    // even when the last name fills its field.
    std::vector<char16_t> wide(std::size_t(count) * width + 1, u'\0');
    const int answer =
        DeviceCapabilitiesW(wideDevice.c_str(), nullptr, capability, wide.data(), dm);
    if (answer <= 0)
        return answer;
    // The second answer may differ from the first, and the smaller one keeps the loop inside the
    // buffer sized from the first.
    const std::size_t n = capability == DC_PERSONALITY ? 1 : std::min<std::size_t>(answer, count);
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t* field = wide.data() + i * width;
        std::size_t length = 0;
        // A name that fills its whole field has no terminator, so the width also ends the search.
        while (length < width && field[length])
            ++length;
        char* to = output + i * width;
        std::memset(to, 0, width);
        // UTF-8 can need more bytes than the name had characters: a bin name of 20 accented
        // letters at two bytes each takes 40 bytes and is cut to fit its 24.
        base::copyTruncatedUtf8(to, width, base::utf16ToUtf8(std::u16string_view(field, length)));
    }
    return answer;
}

namespace orvia::spool {

// Here held is the number of bytes that can be read at narrow, and no copy goes past it, whatever
// sizes the record states. A null record or one shorter than 70 bytes gives a blank wide record
// with only its version and size set.
std::vector<BYTE> widenDevmode(const DEVMODEA* narrow, std::size_t held) {
    DEVMODEW w{};
    w.dmSpecVersion = DM_SPECVERSION;
    w.dmSize = sizeof(DEVMODEW);
    if (!narrow || held < offsetof(DEVMODEA, dmFormName)) {
        std::vector<BYTE> out(sizeof w);
        std::memcpy(out.data(), &w, sizeof w);
        return out;
    }
    const std::size_t publicPart = std::min<std::size_t>({narrow->dmSize, sizeof(DEVMODEA), held});
    // Copies 38 bytes across several members at once, from dmSpecVersion up to the form name. This
    // also brings in the narrow dmSize and dmDriverExtra, so both have to be set again below.
    std::memcpy(&w.dmSpecVersion, &narrow->dmSpecVersion, kNarrowMiddle);
    // A record with a shorter public part leaves the remaining members zero. With dmSize 124, for
    // example, 124 - 102 = 22 bytes are copied, which stops just before dmICMMethod.
    if (publicPart > offsetof(DEVMODEA, dmLogPixels))
        std::memcpy(&w.dmLogPixels, &narrow->dmLogPixels,
                    publicPart - offsetof(DEVMODEA, dmLogPixels));
    auto widenName = [](const BYTE* from, WCHAR* to, std::size_t limit) {
        const auto* text = reinterpret_cast<const char*>(from);
        std::u16string wide = base::utf8ToUtf16(std::string_view(text, strnlen(text, limit)));
        // At most limit - 1 characters are copied, and the zeroed target supplies the terminator.
        std::memcpy(to, wide.data(), std::min<std::size_t>(wide.size(), limit - 1) * 2);
    };
    widenName(narrow->dmDeviceName, w.dmDeviceName, CCHDEVICENAME);
    // A form name cut off by the end of the public part is read only as far as it goes: a public
    // part of 80 bytes leaves 10 bytes of name.
    if (publicPart > offsetof(DEVMODEA, dmFormName))
        widenName(narrow->dmFormName, w.dmFormName,
                  std::min<std::size_t>(CCHFORMNAME, publicPart - offsetof(DEVMODEA, dmFormName)));
    w.dmSize = sizeof(DEVMODEW);
    // The private part behind the stated public size, as far as the bytes held go.
    const std::size_t privateAt = std::min<std::size_t>(narrow->dmSize, held);
    const std::size_t extra = std::min<std::size_t>(narrow->dmDriverExtra, held - privateAt);
    w.dmDriverExtra = WORD(extra);
    std::vector<BYTE> out(sizeof w + extra);
    std::memcpy(out.data(), &w, sizeof w);
    // The driver's private bytes are copied unchanged, and text inside them is not widened.
    std::memcpy(out.data() + sizeof w, reinterpret_cast<const BYTE*>(narrow) + privateAt, extra);
    return out;
}

// The reverse of widenDevmode, with the same rules for held and for the private part. The shortest
// usable record is 102 bytes here, because the wide form name starts there.
std::vector<BYTE> narrowDevmode(const DEVMODEW* wide, std::size_t held) {
    DEVMODEA a{};
    a.dmSpecVersion = DM_SPECVERSION;
    a.dmSize = sizeof(DEVMODEA);
    if (!wide || held < offsetof(DEVMODEW, dmFormName)) {
        std::vector<BYTE> out(sizeof a);
        std::memcpy(out.data(), &a, sizeof a);
        return out;
    }
    const std::size_t publicPart = std::min<std::size_t>({wide->dmSize, sizeof(DEVMODEW), held});
    // The middle block has the same length in both shapes, so the narrow length also fits the wide
    // source. As in the other direction, dmSize and dmDriverExtra are overwritten and set again
    // below.
    std::memcpy(&a.dmSpecVersion, &wide->dmSpecVersion, kNarrowMiddle);
    if (publicPart > offsetof(DEVMODEW, dmLogPixels))
        std::memcpy(&a.dmLogPixels, &wide->dmLogPixels,
                    std::min(kNarrowTail, publicPart - offsetof(DEVMODEW, dmLogPixels)));
    auto narrowName = [](const WCHAR* from, BYTE* to, std::size_t limit) {
        std::size_t n = 0;
        while (n < limit && from[n])
            ++n;
        // The character limit is also the byte limit of the target, so a name with characters
        // outside ASCII may lose its end.
        base::copyTruncatedUtf8(reinterpret_cast<char*>(to), limit,
                                base::utf16ToUtf8(std::u16string_view(from, n)));
    };
    narrowName(wide->dmDeviceName, a.dmDeviceName, CCHDEVICENAME);
    // The form name is taken only when the public part covers all 64 bytes of it, whereas
    // widenDevmode also accepts a part of it.
    if (publicPart >= offsetof(DEVMODEW, dmLogPixels))
        narrowName(wide->dmFormName, a.dmFormName, CCHFORMNAME);
    a.dmSize = sizeof(DEVMODEA);
    const std::size_t privateAt = std::min<std::size_t>(wide->dmSize, held);
    const std::size_t extra = std::min<std::size_t>(wide->dmDriverExtra, held - privateAt);
    // The stored length is what was really copied, not what the source stated, so dmSize +
    // dmDriverExtra equals the size of the returned buffer.
    a.dmDriverExtra = WORD(extra);
    std::vector<BYTE> out(sizeof a + extra);
    std::memcpy(out.data(), &a, sizeof a);
    std::memcpy(out.data() + sizeof a, reinterpret_cast<const BYTE*>(wide) + privateAt, extra);
    return out;
}

} // namespace orvia::spool
