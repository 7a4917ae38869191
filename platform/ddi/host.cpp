// Loading a printer's rendering driver and running a device context's documents, pages and
// bands through it.
#include "platform/ddi/host.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/gdi/halftone.h"
#include "platform/spool/devmode.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace orvia::ddi {

namespace {

constexpr ULONG kJobCheckMs = 1000; // the spooler is asked about a deleted job at most this often

// The driver's devmode in the wide shape with the caller's private part behind it.
std::vector<BYTE> wideDevmode(const DEVMODEA* a, const std::string& device) {
    // The structure starts zeroed and both names are copied at most one character short of their
    // arrays, so each stays terminated however long the source is.
    DEVMODEW w{};
    std::size_t extra = 0;
    const BYTE* priv = nullptr;
    // A devmode too short to reach its form name counts as none: the driver then gets the device
    // name, the sizes and the specification version, with the other fields zero and no private
    // part.
    if (a && a->dmSize >= offsetof(DEVMODEA, dmFormName)) {
        // Narrow and wide shapes differ only in their two names.
        std::size_t size = std::min<std::size_t>(a->dmSize, sizeof(DEVMODEA));
        std::memcpy(&w.dmSpecVersion, &a->dmSpecVersion,
                    offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
        // The tail is copied only as far as the caller's dmSize reaches, and never past the narrow
        // structure. The fields a shorter devmode lacks stay zero.
        if (size > offsetof(DEVMODEA, dmLogPixels)) {
            std::memcpy(&w.dmLogPixels, &a->dmLogPixels, size - offsetof(DEVMODEA, dmLogPixels));
        }
        // A form name that fills its whole array has no terminator, hence the bounded length.
        std::u16string form = base::utf8ToUtf16(
            std::string(reinterpret_cast<const char*>(a->dmFormName),
                        strnlen(reinterpret_cast<const char*>(a->dmFormName), CCHFORMNAME)));
        std::memcpy(w.dmFormName, form.data(),
                    std::min<std::size_t>(form.size(), CCHFORMNAME - 1) * sizeof(WCHAR));
        // The private part begins at the caller's own dmSize, which may differ from
        // sizeof(DEVMODEA). The caller must own dmSize + dmDriverExtra readable bytes.
        extra = a->dmDriverExtra;
        priv = reinterpret_cast<const BYTE*>(a) + a->dmSize;
    } else {
        w.dmSpecVersion = DM_SPECVERSION;
    }
    std::u16string name = base::utf8ToUtf16(device);
    std::memcpy(w.dmDeviceName, name.data(),
                std::min<std::size_t>(name.size(), CCHDEVICENAME - 1) * sizeof(WCHAR));
    // dmSize now names the wide structure, because a reader finds the private part dmSize bytes
    // in, and that is where it is copied below.
    w.dmSize = sizeof(DEVMODEW);
    w.dmDriverExtra = WORD(extra);
    std::vector<BYTE> out(sizeof(DEVMODEW) + extra);
    std::memcpy(out.data(), &w, sizeof w);
    if (extra) {
        std::memcpy(out.data() + sizeof w, priv, extra);
    }
    return out;
}

// The printer's own devmode when the caller gives none.
std::vector<BYTE> printerDevmode(HANDLE printer, const std::string& name) {
    // Without an output buffer and with mode 0 the call returns the bytes needed, the driver's
    // private part included. A failure is negative and is caught by the same size test.
    LONG size =
        DocumentProperties(nullptr, printer, const_cast<LPSTR>(name.c_str()), nullptr, nullptr, 0);
    if (size < LONG(sizeof(DEVMODEA))) {
        return {};
    }
    std::vector<BYTE> dm(std::size_t(size), 0);
    if (DocumentProperties(nullptr, printer, const_cast<LPSTR>(name.c_str()),
                           reinterpret_cast<DEVMODEA*>(dm.data()), nullptr, DM_OUT_BUFFER) < 0) {
        return {};
    }
    return dm;
}

// A driver module is enabled once while it is loaded and disabled when the last device context
// using it lets go, before it is unloaded: DrvEnableDriver ... DrvDisableDriver.
struct EnabledDriver {
    HMODULE module;
    int users;
    // A copy of what the driver filled in. Its pdrvfn still points at the driver's own array, so
    // the table must not be used once the module is unloaded.
    DRVENABLEDATA table;
};
std::mutex g_enabledLock;
std::vector<EnabledDriver> g_enabled;

// The first user calls the driver's entry and later ones get the saved table. With two hosts on
// one module, users goes 1, 2 and back to 1, 0, and DrvDisableDriver runs only at 0. The lock is
// held across the driver call, so two threads cannot both enable the module. A refusal leaves no
// entry behind, and the next open tries again.
bool enableDriver(HMODULE module, PFN_DrvEnableDriver enable, DRVENABLEDATA& table) {
    std::lock_guard lock(g_enabledLock);
    for (EnabledDriver& d : g_enabled) {
        if (d.module == module) {
            ++d.users;
            table = d.table;
            return true;
        }
    }
    DRVENABLEDATA t{};
    if (!enable(DDI_DRIVER_VERSION_NT5, sizeof t, &t) || !t.pdrvfn) {
        return false;
    }
    g_enabled.push_back({module, 1, t});
    table = t;
    return true;
}

// Must run before the caller's FreeLibrary, since the entry is looked up in the module. A module
// that is not listed is ignored.
void disableDriver(HMODULE module) {
    std::lock_guard lock(g_enabledLock);
    for (auto d = g_enabled.begin(); d != g_enabled.end(); ++d) {
        if (d->module == module) {
            if (--d->users == 0) {
                if (auto off = base::procAs<PFN_DrvDisableDriver>(module, "DrvDisableDriver")) {
                    off();
                }
                g_enabled.erase(d);
            }
            return;
        }
    }
}

} // namespace

// The handle is simply the host's address, as enablePdev and enableSurface hand it out, so it is
// valid only while that host lives.
DriverHost* hostOf(HDEV hdev) {
    return reinterpret_cast<DriverHost*>(hdev);
}

namespace {
// The hosts alive, for the graphics layer's font deletions.
std::mutex g_hostsLock;
// Made on first use. Callers hold g_hostsLock around every access.
std::set<DriverHost*>& hosts() {
    static std::set<DriverHost*> all;
    return all;
}
} // namespace

// The lock stays held while the hosts are called. A host being destroyed must take it first to
// leave the set, so none disappears during the walk. For the same reason fontDeleted must not open
// or destroy a host: the mutex is not recursive.
void notifyFontDeleted(const void* owner) {
    std::lock_guard lock(g_hostsLock);
    for (DriverHost* h : hosts()) {
        h->fontDeleted(owner);
    }
}

// Each stage is recorded in a member before the next begins, so an early return lets the
// destructor undo just what was reached.
std::unique_ptr<DriverHost> DriverHost::open(const std::string& printerName,
                                             const DEVMODEA* devmode) {
    std::unique_ptr<DriverHost> h(new DriverHost);
    {
        std::lock_guard lock(g_hostsLock);
        hosts().insert(h.get());
    }
    // The printer is opened with the DC's settings: the job it writes prints with them.
    PRINTER_DEFAULTSA defaults{nullptr, const_cast<DEVMODEA*>(devmode), PRINTER_ACCESS_USE};
    if (!OpenPrinter(printerName.c_str(), &h->m_printer, devmode ? &defaults : nullptr)) {
        return nullptr;
    }
    auto* info = static_cast<DRIVER_INFO_2A*>(EngGetPrinterDriver(h->m_printer, 2));
    if (!info || !info->pDriverPath) {
        EngFreeMem(info);
        return nullptr;
    }
    // The path lies in the information block, so the block is freed only after the load.
    h->m_module = LoadLibrary(info->pDriverPath);
    EngFreeMem(info);
    auto enable =
        h->m_module ? base::procAs<PFN_DrvEnableDriver>(h->m_module, "DrvEnableDriver") : nullptr;
    if (!enable) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr; // not a rendering driver
    }
    if (!enableDriver(h->m_module, enable, h->m_table)) {
        return nullptr;
    }
    // Set only after success: the destructor lowers the module's count only for a host that raised
    // it.
    h->m_enabled = true;
    // enablePdev reads this name for the device name and for the printer's default devmode, so it
    // is set first.
    h->m_printerName = printerName;
    h->m_pdev = h->enablePdev(devmode, h->m_gdiInfo, h->m_devInfo);
    if (!h->m_pdev) {
        return nullptr;
    }
    h->takeHalftone();
    h->m_surface = h->enableSurface(h->m_pdev);
    if (!h->m_surface) {
        return nullptr;
    }
    return h;
}

// Results go to the caller's structures and not to the members, so that reset can try a new
// instance while the old one still serves. DrvEnableSurface is checked here too, because
// enableSurface calls it without a test.
DHPDEV DriverHost::enablePdev(const DEVMODEA* devmode, GDIINFO& gdiInfo, DEVINFO& devInfo) {
    auto enable = entryAs<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    if (!enable || !entryAs<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::vector<BYTE> own;
    if (!devmode) {
        own = printerDevmode(m_printer, m_printerName);
        devmode = own.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(own.data());
    }
    std::vector<BYTE> dm = wideDevmode(devmode, m_printerName);
    std::u16string device = base::utf8ToUtf16(m_printerName);
    // The standard hatches, for drivers that realize hatched brushes from them.
    HSURF patterns[HS_DDI_MAX]{};
    for (ULONG i = 0; i < HS_DDI_MAX; ++i) {
        patterns[i] = hatchSurface(i);
    }
    auto hdev = reinterpret_cast<HDEV>(this);
    return enable(reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, HS_DDI_MAX, patterns,
                  sizeof gdiInfo, reinterpret_cast<ULONG*>(&gdiInfo), sizeof devInfo, &devInfo,
                  hdev, device.data(), m_printer);
}

// DrvCompletePDEV comes before the surface is made. On failure only the surface is undone; the
// device stays the caller's to disable.
HSURF DriverHost::enableSurface(DHPDEV pdev) {
    auto hdev = reinterpret_cast<HDEV>(this);
    if (auto complete = entryAs<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)) {
        complete(pdev, hdev);
    }
    HSURF surface = entryAs<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev);
    SURFOBJ* so = EngLockSurface(surface);
    if (!so) {
        if (auto f = surface ? entryAs<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface) : nullptr) {
            f(pdev);
        }
        return nullptr;
    }
    // Driver entries that receive only a SURFOBJ find their device through these two fields.
    so->dhpdev = pdev;
    so->hdev = hdev;
    return surface;
}

// The surface goes before the device it belongs to. Either may be null, as after a half-finished
// open or reset.
void DriverHost::disable(DHPDEV pdev, HSURF surface) {
    if (surface) {
        if (auto f = entryAs<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
            f(pdev);
        }
    }
    if (pdev) {
        if (auto f = entryAs<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) {
            f(pdev);
        }
    }
}

// The new device and surface are built beside the old ones, and the members change only once both
// exist. A driver without DrvResetPDEV is still switched over, with nothing moved between the
// instances.
bool DriverHost::reset(const DEVMODEA* devmode) {
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    DHPDEV pdev = enablePdev(devmode, gdiInfo, devInfo);
    if (!pdev) {
        return false;
    }
    // The driver moves the job and its own state from the old instance to the new one.
    auto move = entryAs<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    if (move && !move(m_pdev, pdev)) {
        disable(pdev, nullptr);
        return false;
    }
    HSURF surface = enableSurface(pdev);
    if (!surface) {
        disable(pdev, nullptr);
        return false;
    }
    disable(m_pdev, m_surface);
    m_pdev = pdev;
    m_surface = surface;
    m_gdiInfo = gdiInfo;
    m_devInfo = devInfo;
    // Reads m_gdiInfo, so it follows the assignment above.
    takeHalftone();
    // The new instance takes the running document: the driver goes on with the job it took
    // over rather than starting one.
    if (m_docOpen) {
        if (auto f = entryAs<PFN_DrvStartDoc>(INDEX_DrvStartDoc)) {
            f(EngLockSurface(m_surface), m_docName.data(), m_jobId);
        }
    }
    return true;
}

DriverHost::~DriverHost() {
    {
        // Leaving the set comes first, so that a font deletion on another thread cannot reach a
        // host being torn down. The document is aborted next, while the surface and the printer
        // handle it needs still exist.
        std::lock_guard lock(g_hostsLock);
        hosts().erase(this);
    }
    if (m_docOpen) {
        abortDoc();
    }
    // The driver lets go of its fonts before its device goes.
    destroyFonts();
    // The device goes before the driver is disabled, and that before the module is freed, as each
    // step calls code in the module.
    disable(m_pdev, m_surface);
    if (m_enabled) {
        disableDriver(m_module);
    }
    if (m_module) {
        FreeLibrary(m_module);
    }
    if (m_printer) {
        ClosePrinter(m_printer);
    }
}

// Must follow each change of m_gdiInfo. For the standard sizes, values 2 and 3 give 2 + 2 * 1 = 4,
// and 14 and 15 give 16; the supercell values above them are held to 16. Any larger value gives 8,
// which includes a user pattern with no matrix or with a side over 256.
void DriverHost::takeHalftone() {
    const GDIINFO& gi = m_gdiInfo;
    // The driver's matrix is copied: it need not outlive the call that named it.
    if (gi.ulHTPatternSize == HT_PATSIZE_USER && gi.pHTPatA && gi.cxHTPat > 0 && gi.cyHTPat > 0 &&
        gi.cxHTPat <= 256 && gi.cyHTPat <= 256) {
        m_halftone = gdi::Halftone::fromThresholds(int(gi.cxHTPat), int(gi.cyHTPat), gi.pHTPatA);
    } else {
        // Two values for each size from 2 x 2 up, the last ones 16 x 16.
        const ULONG size = gi.ulHTPatternSize <= HT_PATSIZE_SUPERCELL_M
                               ? std::min<ULONG>(2 + 2 * (gi.ulHTPatternSize / 2), 16)
                               : 8;
        m_halftone = gdi::Halftone::ordered(int(size));
    }
}

bool DriverHost::halftones(COLORREF color, bool text) const {
    SURFOBJ* so = surface();
    const FLONG caps = m_devInfo.flGraphicsCaps;
    if (!so || so->iBitmapFormat != BMF_1BPP ||
        !(caps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) ||
        (text && !(caps & GCAPS_ARBRUSHTEXT))) {
        return false;
    }
    auto dither = entryAs<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
    if (!dither) {
        return false;
    }
    // The driver gets the colour as 0x00BBGGRR and room for a pattern it does not fill here.
    ULONG cell[32 * 32]{};
    // Any answer other than DCR_HALFTONE means the colour is not to be halftoned.
    return dither(m_pdev, DM_MONOCHROME, color & 0xFFFFFF, cell) == DCR_HALFTONE;
}

// Before enableDriver has filled the table its count is 0, so every lookup gives null and callers
// take their path for a missing entry.
PFN DriverHost::fn(ULONG index) const {
    for (ULONG i = 0; i < m_table.c; ++i) {
        if (m_table.pdrvfn[i].iFunc == index) {
            return m_table.pdrvfn[i].pfn;
        }
    }
    return nullptr;
}

SIZEL DriverHost::surfaceSize() const {
    SURFOBJ* so = EngLockSurface(m_surface);
    return so ? so->sizlBitmap : SIZEL{0, 0};
}

SIZEL DriverHost::pageSize() const {
    SIZEL size = surfaceSize();
    // With a surface of 256 rows and a printable height of 6600, the page is 6600 rows tall. A
    // surface that is already taller keeps its height.
    if (m_surface && surfaceOf(m_surface)->banding) {
        size.cy = std::max(size.cy, LONG(m_gdiInfo.ulVertRes));
    }
    return size;
}

int DriverHost::surfaceBitsPerPixel() const {
    SURFOBJ* so = EngLockSurface(m_surface);
    // Without a surface the value is 0, which matches neither case and gives 24.
    switch (so ? so->iBitmapFormat : 0) {
    case BMF_1BPP:
        return 1;
    case BMF_8BPP:
        return 8;
    default:
        return 24;
    }
}

// Tests only that the surface has bits in memory and a height. endPage also wants both banding
// entries before it works band by band, while pageSize goes by the surface's own banding flag.
bool DriverHost::banding() const {
    SURFOBJ* so = EngLockSurface(m_surface);
    return so && so->pvScan0 && so->sizlBitmap.cy > 0;
}

// The answer sticks: once true, later calls return at once until startDoc clears it. The
// application is asked on each call before that, the spooler only at intervals.
bool DriverHost::cancelled() {
    if (m_cancelled) {
        return true;
    }
    if (m_keepGoing && !m_keepGoing()) {
        m_cancelled = true;
        return true;
    }
    ULONG now = EngGetTickCount();
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFF00 to 0x2F0 it is 0x3F0,
    // or 1008 ms, and the check is due.
    if (m_jobId && now - m_lastJobCheck >= kJobCheckMs) {
        m_lastJobCheck = now;
        DWORD needed = 0;
        // The first call only learns the size. If that stays 0 or the second call fails, the job
        // counts as not cancelled.
        GetJob(m_printer, m_jobId, 1, nullptr, 0, &needed);
        std::vector<BYTE> buf(needed ? needed : 1);
        if (needed && GetJob(m_printer, m_jobId, 1, buf.data(), needed, &needed)) {
            DWORD status = reinterpret_cast<JOB_INFO_1A*>(buf.data())->Status;
            m_cancelled = (status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0;
        }
    }
    return m_cancelled;
}

// The spooler job comes first because DrvStartDoc is given its id. RAW has the spooler pass the
// driver's bytes on as they are.
bool DriverHost::startDoc(const std::string& docName, const std::string& outputFile) {
    DOC_INFO_1A di{};
    di.pDocName = const_cast<LPSTR>(docName.c_str());
    di.pOutputFile = outputFile.empty() ? nullptr : const_cast<LPSTR>(outputFile.c_str());
    di.pDatatype = const_cast<LPSTR>("RAW");
    m_jobId = StartDocPrinter(m_printer, 1, reinterpret_cast<LPBYTE>(&di));
    if (!m_jobId) {
        return false;
    }
    m_docOpen = true;
    m_cancelled = false;
    // Kept in a member because reset hands the same name to the new instance.
    m_docName = base::utf8ToUtf16(docName);
    auto f = entryAs<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    if (f && !f(EngLockSurface(m_surface), m_docName.data(), m_jobId)) {
        // The spooler job is dropped directly: abortDoc would also send DrvEndDoc for a document
        // the driver never accepted.
        AbortPrinter(m_printer);
        m_docOpen = false;
        return false;
    }
    return true;
}

bool DriverHost::startPage() {
    StartPagePrinter(m_printer);
    auto f = entryAs<PFN_DrvStartPage>(INDEX_DrvStartPage);
    return !f || f(EngLockSurface(m_surface));
}

bool DriverHost::endPage(const std::function<void(LONG top, SURFOBJ* band)>& drawBand) {
    SURFOBJ* so = EngLockSurface(m_surface);
    auto start = entryAs<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next = entryAs<PFN_DrvNextBand>(INDEX_DrvNextBand);
    bool ok = true;
    if (banding() && start && next) {
        POINTL origin{0, 0};
        // The driver sets origin to the top of the first band, and DrvNextBand to that of each
        // later one; an x of -1 says the page is done.
        ok = start(so, &origin);
        // A driver moves each band down the page; a bound keeps a faulty one from looping.
        for (LONG bands = 0; ok && origin.x != -1 && bands < (1 << 20); ++bands) {
            if (origin.y < 0) {
                break;
            }
            drawBand(origin.y, so);
            ok = next(so, &origin);
        }
    } else if (auto send = entryAs<PFN_DrvSendPage>(INDEX_DrvSendPage)) {
        if (so && so->pvScan0) {
            drawBand(0, so); // a page-sized bitmap takes the whole page at once
        }
        ok = send(so);
    }
    // Runs even when the driver failed, to match the StartPagePrinter of startPage.
    EndPagePrinter(m_printer);
    // Reads the flag as it stands, without asking the application or the spooler again.
    return ok && !m_cancelled;
}

bool DriverHost::endDoc() {
    if (!m_docOpen) {
        return false;
    }
    auto f = entryAs<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    bool ok = !f || f(EngLockSurface(m_surface), 0);
    // Cleared whatever the driver answered, so the destructor does not abort a document that has
    // been ended.
    m_docOpen = false;
    // EndDocPrinter stands first in the condition, so the spooler job is closed even when the
    // driver reported failure.
    return EndDocPrinter(m_printer) && ok;
}

bool DriverHost::abortDoc() {
    if (!m_docOpen) {
        return false;
    }
    // The driver's answer is ignored here: the job is deleted in any case.
    if (auto f = entryAs<PFN_DrvEndDoc>(INDEX_DrvEndDoc)) {
        f(EngLockSurface(m_surface), ED_ABORTDOC);
    }
    m_docOpen = false;
    return AbortPrinter(m_printer);
}

ULONG DriverHost::escape(ULONG esc, ULONG inSize, const void* in, ULONG outSize, void* out) {
    auto f = entryAs<PFN_DrvEscape>(INDEX_DrvEscape);
    return f ? f(EngLockSurface(m_surface), esc, inSize, const_cast<void*>(in), outSize, out) : 0;
}

} // namespace orvia::ddi
