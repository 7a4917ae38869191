// Drawing a PDF's rendered pages through the graphics layer's printer DC.
#include "setup/cupsbackend/pdf_pages.h"

#include "platform/base/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/devmode.h"
#include "platform/spool/winspool.h"
#include "setup/cupsbackend/pdf_render.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <vector>

namespace orvia::cupsbackend {

namespace {

// The printer's default devmode with the copies set.
std::vector<BYTE> devmodeFor(const std::string& printer, int copies) {
    // The returned buffer is empty when the printer cannot be opened or either DocumentProperties
    // call fails, and printPdf then passes CreateDC no devmode at all.
    HANDLE h = nullptr;
    std::vector<BYTE> dm;
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        return dm;
    }
    // With no output buffer and mode 0 the call answers the bytes needed. That can exceed
    // sizeof(DEVMODEA), since a driver's private data follows the public part, so the devmode is
    // kept as raw bytes.
    LONG size =
        DocumentProperties(nullptr, h, const_cast<LPSTR>(printer.c_str()), nullptr, nullptr, 0);
    // The comparison is made as LONG so that a negative answer, which means failure, is rejected
    // instead of becoming a huge unsigned size.
    if (size >= LONG(sizeof(DEVMODEA))) {
        dm.resize(std::size_t(size));
        auto* d = reinterpret_cast<DEVMODEA*>(dm.data());
        if (DocumentProperties(nullptr, h, const_cast<LPSTR>(printer.c_str()), d, nullptr,
                               DM_OUT_BUFFER) < 0) {
            dm.clear();
        } else if (copies > 1) {
            // dmCopies is a short, so the count is capped before the cast: 70000 would otherwise
            // wrap to 4464. The DM_COPIES bit marks the field as set.
            d->dmCopies = short(std::min(copies, 999));
            d->dmFields |= DM_COPIES;
        }
    }
    ClosePrinter(h);
    return dm;
}

// Reads the calling thread's last error, so it has to run before any cleanup call that could
// replace that value; printPdf builds the text before DeleteDC for this reason.
std::string lastErrorText(const char* what) {
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

// A file that cannot be opened or holds fewer than five bytes leaves gcount below 5 and answers
// false.
bool looksLikePdf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[5] = {};
    in.read(head, 5);
    return in.gcount() == 5 && std::memcmp(head, "%PDF-", 5) == 0;
}

PrintResult printPdf(const std::filesystem::path& pdf, const std::string& printer,
                     const std::string& title, int copies, const std::function<bool()>& cancelled) {
    PrintResult result;
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf.string()));
    // A locked document still needs a password. This is settled before the printer is touched, so
    // a bad document leaves job at 0.
    if (!doc || doc->is_locked()) {
        result.error = "the document is not a readable PDF";
        result.badDocument = true;
        return result;
    }
    std::vector<BYTE> dm = devmodeFor(printer, copies);
    HDC dc = CreateDC("WINSPOOL", printer.c_str(), nullptr,
                      dm.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(dm.data()));
    if (!dc) {
        result.error = lastErrorText("opening the printer");
        return result;
    }
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int paperX = GetDeviceCaps(dc, PHYSICALWIDTH), paperY = GetDeviceCaps(dc, PHYSICALHEIGHT);
    DOCINFO di{};
    di.cbSize = sizeof di;
    di.lpszDocName = title.c_str();
    int job = StartDoc(dc, &di);
    if (job <= 0) {
        result.error = lastErrorText("starting the document");
        DeleteDC(dc);
        return result;
    }
    // Set before rendering, so the caller learns the job's number even when a later page fails and
    // the document is aborted.
    result.job = DWORD(job);
    PageTarget target;
    target.dpiX = dpiX;
    target.dpiY = dpiY;
    target.paperX = paperX;
    target.paperY = paperY;
    // The hooks capture this function's locals by reference, which holds because renderPages calls
    // them only before it returns.
    target.startPage = [&] {
        return StartPage(dc) > 0 ? std::string() : lastErrorText("starting a page");
    };
    target.band = [&](int top, int width, int rows, const BYTE* bits) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = width;
        // A negative height marks the rows as top-down, the order in which renderPages delivers
        // them.
        bmi.bmiHeader.biHeight = -rows;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        // Bands are placed from the paper's corner, but the DC's origin is the printable area's
        // corner, hence the subtraction. With offY 100, the band at top 256 is drawn at y 156.
        StretchDIBits(dc, -offX, top - offY, width, rows, 0, 0, width, rows, bits, &bmi,
                      DIB_RGB_COLORS, SRCCOPY);
    };
    target.endPage = [&] {
        return EndPage(dc) > 0 ? std::string() : lastErrorText("ending a page");
    };
    RenderResult rendered = renderPages(*doc, target, cancelled);
    result.pages = rendered.pages;
    result.error = rendered.error;
    result.badDocument = rendered.badDocument;
    // A cancelled run also carries an error text, so it ends in AbortDoc like a failed one.
    const bool ok = rendered.error.empty();
    if (ok) {
        if (EndDoc(dc) <= 0) {
            result.error = lastErrorText("ending the document");
        }
    } else {
        AbortDoc(dc);
    }
    DeleteDC(dc);
    return result;
}

} // namespace orvia::cupsbackend
