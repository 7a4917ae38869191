/*
 * Converts a series of scanned page images into the requested file type, one page at a time, and
 * removes its own output when a page fails. ConvertScanPages checks the arguments and that non-PDF
 * target names are free, then loads each page and stores it as a new file, rewrites it as a TIFF
 * to be joined at the end, or adds it to a PdfWriter that stays open across the loop. Some paths
 * rewrite the page files in place, but none deletes them; DeletePageFiles is the separate step for
 * after a success.
 */
#include "scan/pagesend/convert_pages.h"

#include "imaging/pictlib/dib.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/pdf/pdflib.h"
#include "scan/pagesend/psh_info.h"
#include "scan/pagesend/scan_names.h"
#include "scan/pagesend/tiff_join.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Looks at the name itself and does not follow a link, so a symbolic link whose target is gone
// still counts as a taken name.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Ignores errors, so callers may use it on a name that does not exist, as they do before every
// store.
void removeFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Stores the held image as a one-page TIFF in place of `target`: written beside it first, so a
// failed store leaves the old file as it was.
bool replaceWithTiff(CDIB& image, const std::string& target) {
    std::string fresh = target + ".new";
    removeFile(fresh);
    if (!image.StoreDIBObject(fresh.c_str())) {
        removeFile(fresh);
        return false;
    }
    std::error_code ec;
    // The new file lies in the same folder as the target, so the rename replaces the old file in
    // one step instead of copying data.
    fs::rename(fresh, target, ec);
    if (ec) {
        removeFile(fresh);
        return false;
    }
    return true;
}

// A new TIFF, JPEG or BMP file; the name was checked to be free before the conversion began.
bool storeNew(CDIB& image, const std::string& target, DWORD fileType) {
    removeFile(target);
    bool ok = fileType == FILETYPE_BMP    ? image.StoreBMPFile(target.c_str())
              : fileType == FILETYPE_JPEG ? image.StoreJPEGFile(target.c_str())
                                          : image.StoreDIBObject(target.c_str());
    // A store that failed halfway may leave part of a file; it is removed here because the caller
    // records only successful files for its own clean-up.
    if (!ok) {
        removeFile(target);
    }
    return ok;
}

// Owns one PDFlib document and its boot and shutdown pair. A non-null m_pdf means a document is
// open: close() sets it back to null, so the destructor deletes the output of an abandoned
// document but leaves a finished one alone.
class PdfWriter {
public:
    bool open(const std::string& output) {
        PDF_boot();
        m_pdf = PDF_new();
        if (m_pdf == nullptr) {
            PDF_shutdown();
            return false;
        }
        m_output = output;
        if (PDF_open_file(m_pdf, output.c_str()) == -1) {
            PDF_delete(m_pdf);
            PDF_shutdown();
            // With the pointer null again, the destructor neither shuts the library down a second
            // time nor deletes a file at m_output that could not be opened.
            m_pdf = nullptr;
            return false;
        }
        PDF_set_info(m_pdf, "Creator", PdfCreatorText().c_str());
        return true;
    }

    // One page from an image file; the page keeps the image's physical size.
    bool addPage(const char* type, const std::string& file) {
        int image = PDF_open_image_file(m_pdf, type, file.c_str(), "", 0);
        if (image == -1) {
            return false;
        }
        float resx = PDF_get_value(m_pdf, "resx", float(image));
        float resy = PDF_get_value(m_pdf, "resy", float(image));
        float height = PDF_get_value(m_pdf, "imageheight", float(image));
        float width = PDF_get_value(m_pdf, "imagewidth", float(image));
        float sx = 1.0f, sy = 1.0f;
        // Positive values are dots per inch, and a PDF unit is 1/72 inch: 2480 pixels at 300 dpi
        // give a scale of 0.24 and a page 595.2 units wide. Two negative values carry only the
        // pixel aspect ratio, so just the height is adjusted: -2 and -1 give sy = 0.5. In other
        // cases one pixel becomes one unit.
        if (resx > 0 && resy > 0) {
            sx = 72.0f / resx;
            sy = 72.0f / resy;
        } else if (resx < 0 && resy < 0) {
            sy = resy / resx;
        }
        PDF_begin_page(m_pdf, width * sx, height * sy);
        // The scale applies to the page's coordinate system, which is why the image is then placed
        // at the origin with a factor of 1.
        PDF_scale(m_pdf, sx, sy);
        PDF_place_image(m_pdf, image, 0.0f, 0.0f, 1.0f);
        PDF_close_image(m_pdf, image);
        PDF_end_page(m_pdf);
        return true;
    }

    // Writes the document; a document that failed or could not be written whole is deleted.
    bool close(bool whole) {
        if (m_pdf == nullptr) {
            return false;
        }
        // The document is closed even when it is to be thrown away, since the file must be
        // finished with before it can be removed.
        bool written = PDF_close(m_pdf) == 1;
        PDF_delete(m_pdf);
        PDF_shutdown();
        m_pdf = nullptr;
        if (!whole || !written) {
            removeFile(m_output);
            return false;
        }
        return true;
    }

    ~PdfWriter() { close(false); }

private:
    PDF* m_pdf{nullptr};
    std::string m_output;
};

} // namespace

// Falls back to "1.0x" when the key or value is missing, is not a plain string or is empty.
std::string PdfCreatorText() {
    std::string version;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        char value[260] = {};
        // One byte less than the zeroed buffer is offered, so a terminator remains after a value
        // stored without one.
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        if (RegQueryValueEx(key, "VersionStr", nullptr, &type, reinterpret_cast<BYTE*>(value),
                            &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            version.assign(value, strnlen(value, size));
        }
        RegCloseKey(key);
    }
    return "Arventa Orvalis " + (version.empty() ? std::string("1.0x") : version);
}

void DeletePageFiles(const std::string& firstPage, unsigned pages) {
    // A single page keeps its plain name, without a number, so it must not go through
    // NumberedFile.
    if (pages == 1) {
        removeFile(firstPage);
        return;
    }
    for (unsigned i = 1; i <= pages; ++i) {
        removeFile(NumberedFile(firstPage, i));
    }
}

BOOL ConvertScanPages(const char* firstPage, unsigned pages, const char* output, DWORD fileType) {
    if (firstPage == nullptr || output == nullptr || *firstPage == 0 || *output == 0 ||
        pages == 0 || pages > 999 || fileType > FILETYPE_BMP) {
        return FALSE;
    }
    const std::string first = firstPage;
    const std::string out = output;
    // Decides whether the output name is numbered. The input name follows a different rule, the
    // page count alone: three pages joined into one TIFF have numbered inputs and a single output.
    const bool several = SeveralOutputFiles(pages, fileType);
    auto pageFile = [&](unsigned i) { return pages == 1 ? first : NumberedFile(first, i); };
    auto outputFile = [&](unsigned i) { return several ? NumberedFile(out, i) : out; };

    // All target names are tested before anything is written, because storeNew deletes its target
    // first. Three JPEG pages test three names, a three-page TIFF only one.
    if (fileType != FILETYPE_PDF) {
        for (unsigned i = 1; i <= (several ? pages : 1); ++i) {
            if (exists(outputFile(i))) {
                return FALSE;
            }
        }
    }
    PdfWriter pdf;
    std::string jpegTemp;
    bool jpegTempUsed = false;
    if (fileType == FILETYPE_PDF) {
        if (!pdf.open(out)) {
            return FALSE;
        }
        // The temporary JPEG takes the PDF's folder and stem, so "out/scan.pdf" uses
        // "out/scan.jpg". One name serves all pages, as the file is removed after each.
        fs::path o(out);
        jpegTemp = (o.parent_path() / (o.stem().string() + ".jpg")).string();
    }
    // Output files this conversion made, deleted again when a later page fails.
    std::vector<std::string> made;
    // Page files never enter `made`, so the inputs survive a failure. An unfinished PDF is not
    // listed either: the destructor of `pdf` deletes it when the function returns.
    auto fail = [&]() {
        for (const auto& f : made) {
            removeFile(f);
        }
        if (jpegTempUsed) {
            removeFile(jpegTemp);
        }
        return FALSE;
    };
    for (unsigned i = 1; i <= pages; ++i) {
        CDIB image;
        if (!image.LoadDIBObject(pageFile(i).c_str(), 1)) {
            return fail();
        }
        switch (fileType) {
        case FILETYPE_BMP:
        case FILETYPE_JPEG:
            if (!storeNew(image, outputFile(i), fileType)) {
                return fail();
            }
            made.push_back(outputFile(i));
            break;
        case FILETYPE_TIFF:
            if (pages == 1) {
                if (!storeNew(image, out, fileType)) {
                    return fail();
                }
                // Nothing can fail after the only page, but the entry keeps the rule that each
                // stored output is recorded.
                made.push_back(out);
            } else if (!replaceWithTiff(image, pageFile(i))) {
                return fail();
            }
            break;
        case FILETYPE_PDF:
            // One-bit pages go into the PDF as TIFF, by way of the rewritten page file; pages of
            // greater depth go in as JPEG through the temporary file.
            if (image.GetDIBitCount() == 1) {
                if (!replaceWithTiff(image, pageFile(i)) || !pdf.addPage("tiff", pageFile(i))) {
                    return fail();
                }
            } else {
                // A file of that name that this conversion did not make is the user's.
                if (!jpegTempUsed && exists(jpegTemp)) {
                    return fail();
                }
                removeFile(jpegTemp);
                // Set before the store, so that fail() also removes a partly written JPEG and the
                // next page does not mistake the name for a foreign file.
                jpegTempUsed = true;
                bool stored = image.StoreJPEGFile(jpegTemp.c_str());
                bool added = stored && pdf.addPage("jpeg", jpegTemp);
                removeFile(jpegTemp);
                if (!added) {
                    return fail();
                }
            }
            break;
        }
    }
    if (fileType == FILETYPE_PDF) {
        // The PDF is complete only once it is closed, so the result of this call, not the end of
        // the loop, decides success.
        bool ok = pdf.close(true);
        if (jpegTempUsed) {
            removeFile(jpegTemp);
        }
        return ok ? TRUE : FALSE;
    }
    if (fileType == FILETYPE_TIFF && pages > 1) {
        // By now every page file has been rewritten as a TIFF, and the list is built in page order
        // for the join.
        std::vector<std::string> files;
        for (unsigned i = 1; i <= pages; ++i) {
            files.push_back(pageFile(i));
        }
        return JoinTiffPages(files, out) ? TRUE : FALSE;
    }
    return TRUE;
}
