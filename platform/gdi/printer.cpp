// Printer and information DCs. A printer whose driver is a rendering driver gets it through the
// driver engine (platform/ddi): the page is drawn into an image of the driver's surface and
// handed to the driver band by band, and documents, pages and escapes go to it. Any other
// printer's pages are written, at EndPage, as pages of a PDF file (QPdfWriter) or as PNG files;
// the output file is the job's output name, else the DC's output, else a file in the spool
// folder.
#include "platform/base/errors.h"
#include "platform/base/page_memory.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"
#include "platform/base/text.h"
#include "platform/ddi/host.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/print_job.h"
#include "platform/spool/devmode.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/winspool.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace orvia::gdi {

namespace {

void applyDevMode(DeviceContext& dc, PrintJob& job, const DEVMODEA* dm) {
    int dpiX = 300, dpiY = 300;
    double w = 210, h = 297;
    bool landscape = false;
    if (dm) {
        if ((dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0) {
            dpiX = dpiY = dm->dmPrintQuality;
        }
        if ((dm->dmFields & DM_YRESOLUTION) && dm->dmYResolution > 0) {
            dpiY = dm->dmYResolution;
        }
        if (dm->dmFields & DM_PAPERSIZE) {
            switch (dm->dmPaperSize) {
            case DMPAPER_LETTER:
                w = 215.9;
                h = 279.4;
                break;
            case DMPAPER_LEGAL:
                w = 215.9;
                h = 355.6;
                break;
            default:
                break;
            }
        }
        if ((dm->dmFields & DM_PAPERWIDTH) && (dm->dmFields & DM_PAPERLENGTH) &&
            dm->dmPaperWidth > 0 && dm->dmPaperLength > 0) {
            w = dm->dmPaperWidth / 10.0;
            h = dm->dmPaperLength / 10.0;
        }
        landscape = (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
    }
    dpiX = std::clamp(dpiX, 36, 1200);
    dpiY = std::clamp(dpiY, 36, 1200);
    if (landscape) {
        std::swap(w, h);
    }
    dc.dpiX = dpiX;
    dc.dpiY = dpiY;
    job.pageWmm = w;
    job.pageHmm = h;
    job.pageW = int(w / 25.4 * dpiX + 0.5);
    job.pageH = int(h / 25.4 * dpiY + 0.5);
}

bool isFileName(const std::string& s) {
    // Port names ("LPT1:", "FILE:") are not files.
    return !s.empty() && !(s.size() <= 6 && s.back() == ':');
}

std::string defaultOutput() {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = orvia::base::spoolDirectory() / "output";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / ("job-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pdf"))
        .string();
}

bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    if (s.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) {
            return false;
        }
    }
    return true;
}

std::string pngName(const std::string& path, int page) {
    return path.substr(0, path.size() - 4) + "-" + std::to_string(page) + ".png";
}

// The driver's view of the device replaces the page set from the devmode.
void applyDriver(DeviceContext& dc, PrintJob& job) {
    const GDIINFO& gi = job.driver->gdiInfo();
    SIZEL size = job.driver->pageSize();
    dc.dpiX = int(gi.ulLogPixelsX);
    dc.dpiY = int(gi.ulLogPixelsY);
    job.pageW = int(size.cx);
    job.pageH = int(size.cy);
    job.pageWmm = size.cx * 25.4 / std::max(1, dc.dpiX);
    job.pageHmm = size.cy * 25.4 / std::max(1, dc.dpiY);
    job.pageBpp = job.driver->surfaceBitsPerPixel() == 1 ? 1 : 32;
    dc.bitsPixel = int(gi.cBitsPixel);
}

// The driver's answer to a document event of the DC; 0 when its driver takes none.
int documentEvent(PrintJob& job, HDC hdc, int event, ULONG inSize = 0, void* in = nullptr) {
    return job.events ? job.events->send(hdc, event, inSize, in) : 0;
}

// The page's rows [from, to) back to the system: the driver holds them, every page starts white
// (clearPage) and nothing reads a page between pages.
void releasePageRows(const Surface& page, int from, int to) {
    const uchar* first = page.image.constScanLine(from);
    base::discardPages(first, std::size_t(page.image.bytesPerLine()) * std::size_t(to - from));
}

// Rows of the page from `top` into the driver's band, in the band's format: 1 bit (a set bit is
// white, as the band's palette says) or 24-bit BGR.
void fillBand(const Surface& page, LONG top, SURFOBJ* band) {
    LONG rows = std::min<LONG>(band->sizlBitmap.cy, page.height() - top);
    LONG width = std::min<LONG>(band->sizlBitmap.cx, page.width());
    std::memset(band->pvBits, 0xFF, band->cjBits);
    if (page.mono() && band->iBitmapFormat == BMF_1BPP) {
        // The page keeps the band's own bits (1 white); the columns past the page stay white.
        // A band that holds the whole page takes it over: the rows copied go back to the system
        // as it fills, so the page is never in memory twice.
        const bool takesPage = top == 0 && band->sizlBitmap.cy >= page.height();
        constexpr LONG kReleaseRows = 256;
        const LONG whole = width / 8;
        for (LONG r = 0; r < rows; ++r) {
            const uchar* in = page.image.constScanLine(int(top + r));
            auto* out = static_cast<BYTE*>(band->pvScan0) + std::ptrdiff_t(r) * band->lDelta;
            std::memcpy(out, in, std::size_t(whole));
            if (width % 8) {
                out[whole] = BYTE(in[whole] | (0xFF >> (width % 8)));
            }
            if (takesPage && (r + 1) % kReleaseRows == 0) {
                releasePageRows(page, int(r + 1 - kReleaseRows), int(r + 1));
            }
        }
        if (takesPage) {
            releasePageRows(page, 0, page.height());
        }
        return;
    }
    for (LONG r = 0; r < rows; ++r) {
        const auto* in = reinterpret_cast<const QRgb*>(page.image.constScanLine(int(top + r)));
        auto* out = static_cast<BYTE*>(band->pvScan0) + std::ptrdiff_t(r) * band->lDelta;
        if (band->iBitmapFormat == BMF_1BPP) {
            // A monochrome page holds only its two colours: anything but colour 0 is white.
            const QRgb black = page.colors.empty() ? 0 : (page.colors[0] & 0xFFFFFF);
            for (LONG x = 0; x < width; x += 8) {
                BYTE v = 0;
                for (LONG k = 0; k < 8 && x + k < width; ++k) {
                    if ((in[x + k] & 0xFFFFFF) != black) {
                        v |= BYTE(0x80 >> k);
                    }
                }
                out[x >> 3] = BYTE(v | (x + 8 > width ? 0xFF >> (width - x) : 0));
            }
        } else if (band->iBitmapFormat == BMF_24BPP) {
            for (LONG x = 0; x < width; ++x) {
                out[3 * x] = BYTE(qBlue(in[x]));
                out[3 * x + 1] = BYTE(qGreen(in[x]));
                out[3 * x + 2] = BYTE(qRed(in[x]));
            }
        }
    }
}

void clearPage(Surface& page) {
    if (page.mono()) {
        page.image.fill(1); // white
    } else {
        page.image.fill(qRgb(255, 255, 255));
    }
}

} // namespace

int printerDriverCaps(DeviceContext& dc, int index, bool* answered) {
    *answered = false;
    if (!dc.job || !dc.job->driver) {
        return 0;
    }
    const GDIINFO& gi = dc.job->driver->gdiInfo();
    *answered = true;
    switch (index) {
    case HORZSIZE:
        return int(std::lround(LONG(gi.ulHorzSize) < 0 ? -LONG(gi.ulHorzSize) / 1000.0
                                                       : double(gi.ulHorzSize)));
    case VERTSIZE:
        return int(std::lround(LONG(gi.ulVertSize) < 0 ? -LONG(gi.ulVertSize) / 1000.0
                                                       : double(gi.ulVertSize)));
    case HORZRES:
        return int(gi.ulHorzRes);
    case VERTRES:
        return int(gi.ulVertRes);
    case PHYSICALWIDTH:
        return int(gi.szlPhysSize.cx);
    case PHYSICALHEIGHT:
        return int(gi.szlPhysSize.cy);
    case PHYSICALOFFSETX:
        return int(gi.ptlPhysOffset.x);
    case PHYSICALOFFSETY:
        return int(gi.ptlPhysOffset.y);
    case BITSPIXEL:
        return int(gi.cBitsPixel);
    case NUMCOLORS:
        return int(gi.ulNumColors);
    case LOGPIXELSX:
        return int(gi.ulLogPixelsX);
    case LOGPIXELSY:
        return int(gi.ulLogPixelsY);
    case ASPECTX:
        return int(gi.ulAspectX);
    case ASPECTY:
        return int(gi.ulAspectY);
    case ASPECTXY:
        return int(gi.ulAspectXY);
    default:
        *answered = false;
        return 0;
    }
}

DeviceContext::DeviceContext() = default;
DeviceContext::~DeviceContext() = default;

Surface* printerSurface(DeviceContext& dc) {
    return dc.job ? &dc.job->page : nullptr;
}
int printerPageWidth(DeviceContext& dc) {
    return dc.job ? dc.job->pageW : 0;
}
int printerPageHeight(DeviceContext& dc) {
    return dc.job ? dc.job->pageH : 0;
}

bool printerBeginPage(DeviceContext& dc) {
    if (dc.kind != DcKind::Printer || !dc.job) {
        return false;
    }
    PrintJob& job = *dc.job;
    const bool mono = job.pageBpp == 1 && job.driver; // the driver takes 1-bit bands
    if (job.page.image.isNull() || job.page.width() != job.pageW ||
        job.page.height() != job.pageH || job.page.mono() != mono) {
        if (!(mono ? makeMonoSurface(job.page, job.pageW, job.pageH)
                   : makeSurface(job.page, job.pageW, job.pageH, job.pageBpp, {}))) {
            return false;
        }
        clearPage(job.page);
        job.page.image.setDotsPerMeterX(int(dc.dpiX / 0.0254 + 0.5));
        job.page.image.setDotsPerMeterY(int(dc.dpiY / 0.0254 + 0.5));
    }
    // The page halftones the colours its driver wants halftoned, with the device's matrix (the
    // driver of this page: a reset may have made a new one).
    job.page.halftone.reset();
    if (mono) {
        auto halftone = std::make_shared<PageHalftone>();
        halftone->matrix = job.driver->halftone();
        ddi::DriverHost* host = job.driver.get();
        halftone->asks = [host](COLORREF c, bool text) { return host->halftones(c, text); };
        job.page.halftone = std::move(halftone);
    }
    return true;
}

void printerDestroy(DeviceContext& dc) {
    if (dc.job && dc.job->docOpen) {
        AbortDoc(reinterpret_cast<HDC>(&dc));
    }
    if (dc.job) {
        documentEvent(*dc.job, reinterpret_cast<HDC>(&dc), DOCUMENTEVENT_DELETEDC);
    }
    dc.job.reset();
}

} // namespace orvia::gdi

using namespace orvia::gdi;

// Only a printer of the spooler gets a DC: an unknown name would otherwise "print" to a file
// nobody asked for.
static bool printerExists(const char* name) {
    HANDLE printer = nullptr;
    if (!OpenPrinter(name, &printer, nullptr)) {
        return false;
    }
    ClosePrinter(printer);
    return true;
}

static HDC makePrinterDc(DcKind kind, LPCSTR driver, LPCSTR device, LPCSTR output,
                         const DEVMODEA* devMode) {
    std::string drv = driver ? driver : "";
    for (auto& c : drv) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    if (drv == "DISPLAY") {
        return GetDC(nullptr);
    }
    if ((!device || !*device) && !devMode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (device && *device && !printerExists(device)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // The driver may refuse the DC before it is made (its files missing).
    std::unique_ptr<orvia::spool::DocumentEvents> events;
    if (kind == DcKind::Printer && device && *device) {
        events = std::make_unique<orvia::spool::DocumentEvents>(device);
        if (events->send(nullptr, DOCUMENTEVENT_CREATEDCPRE) == DOCUMENTEVENT_FAILURE) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
    }
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = kind;
    dc->bitsPixel = 24;
    dc->job = std::make_unique<PrintJob>();
    dc->job->device = device ? device : "";
    dc->job->output = output ? output : "";
    applyDevMode(*dc, *dc->job, devMode);
    if (device && *device) {
        dc->job->driver = orvia::ddi::DriverHost::open(device, devMode);
        if (dc->job->driver) {
            applyDriver(*dc, *dc->job);
        }
    }
    dc->job->events = std::move(events);
    initDcDefaults(*dc);
    PrintJob& job = *dc->job;
    HDC hdc = addDc(std::move(dc));
    documentEvent(job, hdc, DOCUMENTEVENT_CREATEDCPOST);
    return hdc;
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode) {
    return makePrinterDc(DcKind::Printer, driver, device, output, devMode);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode) {
    HDC h = makePrinterDc(DcKind::Info, driver, device, output, devMode);
    return h;
}

HDC ResetDC(HDC hdc, const DEVMODEA* devMode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->job || dc->job->pageOpen) {
        return nullptr;
    }
    PrintJob& job = *dc->job;
    if (job.driver) {
        // Between documents a new instance of the driver; inside one the driver hands the
        // running job to its new instance, so the next page follows the new settings.
        if (job.docOpen) {
            if (!job.driver->reset(devMode)) {
                return nullptr;
            }
        } else {
            auto driver = orvia::ddi::DriverHost::open(job.device, devMode);
            if (!driver) {
                return nullptr;
            }
            job.driver = std::move(driver);
        }
        applyDevMode(*dc, job, devMode);
        applyDriver(*dc, job);
        SetAbortProc(hdc, job.abortProc);
        return hdc;
    }
    applyDevMode(*dc, job, devMode);
    return hdc;
}

int StartDoc(HDC hdc, const DOCINFO* docInfo) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || dc->kind != DcKind::Printer || dc->job->docOpen) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    PrintJob& job = *dc->job;
    // The driver hears of the document first, in its wide form (it may name the output file
    // to its rendering driver).
    const auto wide = [](LPCSTR text) {
        return text ? orvia::base::utf8ToUtf16(text) : std::u16string();
    };
    const std::u16string docName = wide(docInfo ? docInfo->lpszDocName : nullptr);
    const std::u16string docOutput = wide(docInfo ? docInfo->lpszOutput : nullptr);
    DOCINFOW wideInfo{sizeof(DOCINFOW), docName.c_str(),
                      docInfo && docInfo->lpszOutput ? docOutput.c_str() : nullptr, nullptr,
                      docInfo ? docInfo->fwType : 0};
    if (documentEvent(job, hdc, DOCUMENTEVENT_STARTDOC, sizeof wideInfo, &wideInfo) ==
        DOCUMENTEVENT_FAILURE) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::string out = docInfo && docInfo->lpszOutput && *docInfo->lpszOutput
                          ? docInfo->lpszOutput
                          : (isFileName(job.output) ? job.output : "");
    if (job.driver) {
        std::string name = docInfo && docInfo->lpszDocName ? docInfo->lpszDocName : "";
        std::string file = docInfo && docInfo->lpszOutput ? docInfo->lpszOutput : "";
        if (!job.driver->startDoc(name, file)) {
            return 0;
        }
        job.pages = 0;
        job.docOpen = true;
        return int(job.driver->jobId());
    }
    job.viaSpooler = out.empty();
    job.docName = docInfo && docInfo->lpszDocName ? docInfo->lpszDocName : "";
    job.path = out.empty() ? defaultOutput() : orvia::base::toNativePath(out);
    job.png = endsWith(job.path, ".png");
    job.pages = 0;
    job.written.clear();
    job.docOpen = true;
    return 1;
}

int StartPage(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->job || !dc->job->docOpen || dc->job->pageOpen) {
        return 0;
    }
    if (!printerBeginPage(*dc)) {
        return 0;
    }
    documentEvent(*dc->job, hdc, DOCUMENTEVENT_STARTPAGE);
    if (dc->job->driver && !dc->job->driver->startPage()) {
        return 0;
    }
    clearPage(dc->job->page);
    dc->job->pageOpen = true;
    return 1;
}

int EndPage(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->job || !dc->job->pageOpen) {
        return 0;
    }
    PrintJob& job = *dc->job;
    documentEvent(job, hdc, DOCUMENTEVENT_ENDPAGE);
    job.pageOpen = false;
    ++job.pages;
    if (job.abortProc && !job.abortProc(hdc, 0)) {
        AbortDoc(hdc);
        return 0;
    }
    if (job.driver) {
        const Surface& page = job.page;
        bool ok = job.driver->endPage([&](LONG top, SURFOBJ* band) { fillBand(page, top, band); });
        // What the driver needed only while the page went out (its coding threads' blocks) is not
        // kept while the next page is drawn.
        orvia::base::returnFreeMemory();
        return ok ? 1 : -1;
    }
    if (job.png) {
        std::string name = pngName(job.path, job.pages);
        if (!job.page.image.save(QString::fromStdString(name), "PNG")) {
            SetLastError(ERROR_WRITE_FAULT);
            return -1;
        }
        job.written.push_back(name);
        return 1;
    }
    QPageSize size(QSizeF(job.pageWmm, job.pageHmm), QPageSize::Millimeter);
    if (!job.pdf) {
        job.pdf = std::make_unique<QPdfWriter>(QString::fromStdString(job.path));
        job.pdf->setResolution(dc->dpiX);
        job.pdf->setPageSize(size);
        job.pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
        job.pdf->setCreator("Orvia");
        job.pdfPainter = std::make_unique<QPainter>();
        if (!job.pdfPainter->begin(job.pdf.get())) {
            job.pdfPainter.reset();
            job.pdf.reset();
            SetLastError(ERROR_WRITE_FAULT);
            return -1;
        }
        job.written.push_back(job.path);
    } else {
        job.pdf->setPageSize(size);
        job.pdf->newPage();
    }
    QRect target(0, 0, job.pdf->width(), job.pdf->height());
    job.pdfPainter->drawImage(target, job.page.image);
    return 1;
}

int EndDoc(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->job || !dc->job->docOpen) {
        return 0;
    }
    PrintJob& job = *dc->job;
    if (job.pageOpen) {
        EndPage(hdc);
    }
    documentEvent(job, hdc, DOCUMENTEVENT_ENDDOC);
    if (job.driver) {
        job.docOpen = false;
        const int ended = job.driver->endDoc() ? 1 : -1;
        documentEvent(job, hdc, DOCUMENTEVENT_ENDDOCPOST);
        return ended;
    }
    if (job.pdfPainter) {
        job.pdfPainter->end();
    }
    job.pdfPainter.reset();
    job.pdf.reset();
    job.docOpen = false;
    const bool handedOver = !job.viaSpooler || job.pages == 0 || handToSpooler(job);
    documentEvent(job, hdc, DOCUMENTEVENT_ENDDOCPOST);
    return handedOver ? 1 : -1;
}

int AbortDoc(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->job) {
        return 0;
    }
    PrintJob& job = *dc->job;
    if (job.docOpen) {
        documentEvent(job, hdc, DOCUMENTEVENT_ABORTDOC);
    }
    if (job.driver) {
        job.driver->abortDoc();
        job.docOpen = job.pageOpen = false;
        return 1;
    }
    if (job.pdfPainter) {
        job.pdfPainter->end();
    }
    job.pdfPainter.reset();
    job.pdf.reset();
    std::error_code ec;
    for (const std::string& f : job.written) {
        std::filesystem::remove(f, ec);
    }
    job.written.clear();
    job.docOpen = job.pageOpen = false;
    return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->job) {
        return 0;
    }
    dc->job->abortProc = proc;
    if (dc->job->driver) {
        // The driver's abort check asks the application while it works on a page.
        dc->job->driver->setAbortCheck(
            proc ? std::function<bool()>([proc, hdc] { return proc(hdc, 0) != FALSE; })
                 : std::function<bool()>());
    }
    return 1;
}

int Escape(HDC hdc, int escape, int inSize, LPCSTR in, LPVOID out) {
    // Escape does not know the output's size: a driver gets room for one 32-bit answer, and
    // records come back through ExtEscape.
    return ExtEscape(hdc, escape, inSize, in, out ? 4 : 0, static_cast<LPSTR>(out));
}

int ExtEscape(HDC hdc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->job || !dc->job->driver || escape < 0 || inSize < 0 || outSize < 0) {
        return 0;
    }
    return int(dc->job->driver->escape(ULONG(escape), ULONG(inSize), in, ULONG(outSize), out));
}
