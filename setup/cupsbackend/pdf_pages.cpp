// Rendering with poppler and drawing through the graphics layer's printer DC.
#include "setup/cupsbackend/pdf_pages.h"

#include "platform/base/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/devmode.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <vector>

namespace orvia::cupsbackend {

namespace {

// Rows rendered at a time: a 600 dpi page in bands of a few megabytes.
constexpr int kBandRows = 256;

// The printer's default devmode with the copies set.
std::vector<BYTE> devmodeFor(const std::string& printer, int copies) {
    HANDLE h = nullptr;
    std::vector<BYTE> dm;
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        return dm;
    }
    LONG size =
        DocumentProperties(nullptr, h, const_cast<LPSTR>(printer.c_str()), nullptr, nullptr, 0);
    if (size >= LONG(sizeof(DEVMODEA))) {
        dm.resize(std::size_t(size));
        auto* d = reinterpret_cast<DEVMODEA*>(dm.data());
        if (DocumentProperties(nullptr, h, const_cast<LPSTR>(printer.c_str()), d, nullptr,
                               DM_OUT_BUFFER) < 0) {
            dm.clear();
        } else if (copies > 1) {
            d->dmCopies = short(std::min(copies, 999));
            d->dmFields |= DM_COPIES;
        }
    }
    ClosePrinter(h);
    return dm;
}

std::string lastErrorText(const char* what) {
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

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
    result.job = DWORD(job);
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    bool ok = true;
    for (int i = 0; ok && i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) {
            continue;
        }
        poppler::rectf box = page->page_rect(poppler::media_box);
        if (!(box.width() > 0 && box.height() > 0)) {
            result.error = "page " + std::to_string(i + 1) + " has no size";
            result.badDocument = true;
            ok = false;
            break;
        }
        // Only what lands on the paper is rendered: a page of any size the document claims
        // costs at most the paper's pixels.
        const int width =
            int(std::min(box.width() * dpiX / 72.0 + 0.5, double(std::max(paperX, 1))));
        const int height =
            int(std::min(box.height() * dpiY / 72.0 + 0.5, double(std::max(paperY, 1))));
        if (StartPage(dc) <= 0) {
            result.error = lastErrorText("starting a page");
            ok = false;
            break;
        }
        for (int y = 0; ok && y < height; y += kBandRows) {
            if (cancelled && cancelled()) {
                ok = false;
                result.error = "cancelled";
                break;
            }
            const int rows = std::min(kBandRows, height - y);
            poppler::image band = renderer.render_page(page.get(), dpiX, dpiY, 0, y, width, rows);
            if (!band.is_valid() || band.format() != poppler::image::format_argb32) {
                result.error = "page " + std::to_string(i + 1) + " could not be rendered";
                result.badDocument = true;
                ok = false;
                break;
            }
            // 32-bit rows top-down: the bytes of each pixel lie as blue, green, red, unused.
            BITMAPINFO bmi{};
            bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bmi.bmiHeader.biWidth = band.width();
            bmi.bmiHeader.biHeight = -band.height();
            bmi.bmiHeader.biPlanes = 1;
            bmi.bmiHeader.biBitCount = 32;
            bmi.bmiHeader.biCompression = BI_RGB;
            std::vector<BYTE> rowsData;
            const BYTE* bits = reinterpret_cast<const BYTE*>(band.const_data());
            if (band.bytes_per_row() != band.width() * 4) {
                rowsData.resize(std::size_t(band.width()) * 4 * std::size_t(band.height()));
                for (int r = 0; r < band.height(); ++r) {
                    std::memcpy(rowsData.data() + std::size_t(r) * band.width() * 4,
                                bits + std::size_t(r) * band.bytes_per_row(),
                                std::size_t(band.width()) * 4);
                }
                bits = rowsData.data();
            }
            StretchDIBits(dc, -offX, y - offY, band.width(), band.height(), 0, 0, band.width(),
                          band.height(), bits, &bmi, DIB_RGB_COLORS, SRCCOPY);
        }
        if (ok && EndPage(dc) <= 0) {
            result.error = lastErrorText("ending a page");
            ok = false;
        }
        if (ok) {
            ++result.pages;
        }
    }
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
