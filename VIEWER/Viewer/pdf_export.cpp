// The PDF branch of Save As: one PDF page per chosen page, each sized from the image's
// resolution so that it keeps its physical size. Bilevel pages go in as TIFF (resampled to equal
// resolutions first), others as JPEG, through temporary files beside the work copy.
#include "VIEWER/Viewer/page_export.h"
#include "platform/pdf/pdflib.h"

#include <filesystem>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;

void RemoveFile(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

} // namespace

// Adds one page to the open PDF by way of a temporary image file. A failure is reported here, so
// the caller only has to stop.
bool PageExport::AddPdfPage(PDF* pdf, CDIB& image, const std::string& folder) {
    const bool bilevel = image.GetDIBitCount() < 2;
    const fs::path tiff = fs::path(folder) / "TmpImage.tif";
    const fs::path jpeg = fs::path(folder) / "TmpImage.jpg";
    const fs::path equal = fs::path(folder) / "ConvResolusion.tif";
    fs::path file = bilevel ? tiff : jpeg;
    // A leftover TIFF must go first, because storing would add this page behind the old one and
    // the old one would land in the PDF.
    RemoveFile(file);
    if (!(bilevel ? image.StoreDIBObject(file.c_str()) : image.StoreJPEGFile(file.c_str()))) {
        m_host.ReportMessage(4, image.GetErrorInformation());
        RemoveFile(file);
        return false;
    }
    if (bilevel) {
        RemoveFile(equal);
        CDIB converter;
        // A failed conversion is not an error: the half-made file is removed and the page goes in
        // from the unconverted TIFF.
        if (converter.ConvertFormat(tiff.c_str(), equal.c_str())) {
            RemoveFile(tiff);
            file = equal;
        } else {
            RemoveFile(equal);
        }
    }
    const int handle = PDF_open_image_file(pdf, bilevel ? "tiff" : "jpeg", file.c_str(), "", 0);
    // Removed before the handle is checked, so neither outcome leaves the temporary file behind.
    RemoveFile(file);
    if (handle < 0) {
        m_host.ReportMessage(4, 1013);
        return false;
    }
    const float resx = PDF_get_value(pdf, "resx", float(handle));
    const float resy = PDF_get_value(pdf, "resy", float(handle));
    const float height = PDF_get_value(pdf, "imageheight", float(handle));
    const float width = PDF_get_value(pdf, "imagewidth", float(handle));
    float sx = 1.0f, sy = 1.0f;
    // PDF units are 72 to the inch. A width of 2480 pixels at 300 per inch gives a scale of 0.24
    // and a page 595.2 units wide. Two negative values are used only as a ratio, so -2 and -1
    // leave the width alone and halve the height. In the remaining cases one pixel is one unit.
    if (resx > 0 && resy > 0) {
        sx = 72.0f / resx;
        sy = 72.0f / resy;
    } else if (resx < 0 && resy < 0) {
        sy = resy / resx;
    }
    PDF_begin_page(pdf, width * sx, height * sy);
    // The coordinate system carries the scale, so the image placed at 1.0 fills the page exactly
    // even when the two directions differ.
    PDF_scale(pdf, sx, sy);
    PDF_place_image(pdf, handle, 0.0f, 0.0f, 1.0f);
    PDF_close_image(pdf, handle);
    PDF_end_page(pdf);
    return true;
}

ExportEnd PageExport::ExportPdf(ExportRequest& request, const std::vector<int>& pages) {
    const std::string folder = fs::path(m_doc.entry(request.entry).szPath).parent_path().string();
    PDF_boot();
    PDF* pdf = PDF_new();
    if (!pdf) {
        PDF_shutdown();
        m_host.ReportMessage(4, 1013);
        return ExportEnd::Ended;
    }
    // The file dialog asked before an existing file is replaced.
    RemoveFile(request.target);
    if (PDF_open_file(pdf, request.target.c_str()) == -1) {
        m_host.ReportMessage(4, 1001);
        PDF_delete(pdf);
        PDF_shutdown();
        return ExportEnd::Ended;
    }
    PDF_set_info(pdf, "Creator", m_creator.c_str());
    bool whole = true;
    if (request.shownPage) {
        // The working image already holds the shown page with its pending state, so it is not
        // loaded again.
        whole = AddPdfPage(pdf, m_doc.m_image, folder);
    } else {
        CDIB scratch;
        CDIB& image = request.pages.empty() ? scratch : m_doc.m_image;
        for (int page : pages)
            if (!LoadPage(image, request.entry, page) || !AddPdfPage(pdf, image, folder)) {
                whole = false;
                break;
            }
    }
    // The file is closed after a failed page as well, but a close error is reported only if no
    // page failed, since that failure has been reported already.
    if (PDF_close(pdf) == -1 && whole) {
        m_host.ReportMessage(4, 1013);
        whole = false;
    }
    PDF_delete(pdf);
    PDF_shutdown();
    // Never Adopt, even for a whole entry, so the entry stays on its own file.
    return whole ? ExportEnd::Written : ExportEnd::Ended;
}

} // namespace orvia::viewer
