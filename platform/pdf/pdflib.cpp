/*
 * Builds a PDF of page images in memory with libharu and writes it out in one go at the end. A
 * caller makes a document and opens its file, then for each page loads an image, begins the page,
 * scales, places the image and ends the page; PDF_close does the writing. Errors from libharu's
 * callback or a bad placement gather in one flag on the document, and PDF_close reports failure
 * when it is set.
 */
#include "platform/pdf/pdflib.h"

#include "platform/pdf/image_files.h"

#include <hpdf.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <unistd.h>
#include <vector>

struct PdfDocument {
    HPDF_Doc doc{nullptr};
    bool failed{false}; // libharu reported an error since the document was made
    int fd{-1};
    HPDF_Page page{nullptr};
    struct Image {
        HPDF_Image image{nullptr};
        orvia::pdf::ImageInfo info;
    };
    std::vector<Image> images; // handle = index; closed ones keep their slot empty
};

namespace {

void onHaruError(HPDF_STATUS, HPDF_STATUS, void* user) {
    static_cast<PdfDocument*>(user)->failed = true;
}

// Negative, out-of-range and closed handles all give null, so the -1 of a refused image can be
// passed on. The sign is tested before the cast, which would make -1 a huge index.
const PdfDocument::Image* imageOf(const PdfDocument* p, int image) {
    if (!p || image < 0 || static_cast<std::size_t>(image) >= p->images.size() ||
        !p->images[image].image)
        return nullptr;
    return &p->images[image];
}

// One write may take only part of the data: if 40000 of 65536 bytes go out, the next turn sends
// the other 25536.
bool writeAll(int fd, const HPDF_BYTE* data, std::size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, data, n);
        if (done <= 0)
            return false;
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

void PDF_boot() {}
void PDF_shutdown() {}

PDF* PDF_new() {
    auto* p = new (std::nothrow) PdfDocument;
    if (!p)
        return nullptr;
    // p is the error callback's argument, so it has to exist before the document and outlive it;
    // PDF_delete frees the document first for the same reason.
    p->doc = HPDF_New(onHaruError, p);
    if (!p->doc) {
        delete p;
        return nullptr;
    }
    // Bilevel images are stored CCITT G4 coded only with image compression on.
    HPDF_SetCompressionMode(p->doc, HPDF_COMP_ALL);
    return p;
}

void PDF_delete(PDF* p) {
    if (!p)
        return;
    if (p->fd >= 0)
        ::close(p->fd);
    HPDF_Free(p->doc);
    delete p;
}

int PDF_open_file(PDF* p, const char* filename) {
    if (!p || !filename || !*filename || p->fd >= 0)
        return -1;
    // An existing file is emptied here at once. It stays empty if the document is deleted without
    // PDF_close or is closed with the failure flag set.
    p->fd = ::open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return p->fd >= 0 ? 1 : -1;
}

int PDF_close(PDF* p) {
    if (!p || p->fd < 0)
        return -1;
    PDF_end_page(p);
    bool ok = !p->failed && HPDF_SaveToStream(p->doc) == HPDF_OK;
    std::vector<HPDF_BYTE> chunk(1 << 16);
    while (ok) {
        HPDF_UINT32 n = static_cast<HPDF_UINT32>(chunk.size());
        HPDF_STATUS status = HPDF_ReadFromStream(p->doc, chunk.data(), &n);
        // Written before the status is looked at, so that bytes arriving together with
        // HPDF_STREAM_EOF are not lost.
        if (n > 0)
            ok = writeAll(p->fd, chunk.data(), n);
        if (status == HPDF_STREAM_EOF)
            break;
        if (status != HPDF_OK)
            ok = false;
    }
    // The close call stands first so that the descriptor is released even after a failed write;
    // its own error counts too.
    ok = ::close(p->fd) == 0 && ok;
    p->fd = -1;
    return ok ? 1 : -1;
}

void PDF_set_info(PDF* p, const char* key, const char* value) {
    if (!p || !key || !value)
        return;
    static constexpr std::pair<std::string_view, HPDF_InfoType> keys[] = {
        {"Creator", HPDF_INFO_CREATOR},
        {"Author", HPDF_INFO_AUTHOR},
        {"Title", HPDF_INFO_TITLE},
        {"Subject", HPDF_INFO_SUBJECT},
        {"Keywords", HPDF_INFO_KEYWORDS}};
    for (auto& [name, type] : keys)
        if (name == key)
            HPDF_SetInfoAttr(p->doc, type, value);
}

int PDF_open_image_file(PDF* p, const char* type, const char* filename, const char*, int) {
    if (!p || !type || !filename)
        return -1;
    bool failedBefore = p->failed;
    PdfDocument::Image image;
    if (std::strcmp(type, "tiff") == 0) {
        auto page = orvia::pdf::readBilevelTiff(filename);
        if (!page)
            return -1;
        image.info = page->info;
        // The G4 coder takes bit 1 as black; the stream is declared with BlackIs1 false, so
        // that decoded black pixels are 0, black in DeviceGray.
        if (!page->blackIs1)
            for (auto& byte : page->rows)
                byte = static_cast<std::uint8_t>(~byte);
        // The last argument says the top row comes first, as readBilevelTiff stores it. A width of
        // 2481 pixels takes 311 bytes a row.
        image.image = HPDF_Image_LoadRaw1BitImageFromMem(
            p->doc, page->rows.data(), page->info.width, page->info.height,
            (page->info.width + 7) / 8, HPDF_FALSE, HPDF_TRUE);
    } else if (std::strcmp(type, "jpeg") == 0) {
        auto info = orvia::pdf::readJpegInfo(filename);
        if (!info)
            return -1;
        image.info = *info;
        image.image = HPDF_LoadJpegImageFromFile(p->doc, filename);
    }
    if (!image.image) {
        HPDF_ResetError(p->doc);
        p->failed = failedBefore; // a refused image leaves the document as it was
        return -1;
    }
    p->images.push_back(image);
    return static_cast<int>(p->images.size() - 1);
}

void PDF_close_image(PDF* p, int image) {
    // libharu keeps the image object in the document; the handle only stops being usable.
    if (imageOf(p, image))
        p->images[image].image = nullptr;
}

// The handle arrives as a float and is truncated. A result of 0 can mean an unknown key, an
// unusable handle or an unknown resolution.
float PDF_get_value(PDF* p, const char* key, float modifier) {
    const auto* image = imageOf(p, static_cast<int>(modifier));
    if (!key || !image)
        return 0;
    std::string_view k(key);
    if (k == "imagewidth")
        return static_cast<float>(image->info.width);
    if (k == "imageheight")
        return static_cast<float>(image->info.height);
    if (k == "resx")
        return image->info.resx;
    if (k == "resy")
        return image->info.resy;
    return 0;
}

void PDF_begin_page(PDF* p, float width, float height) {
    if (!p)
        return;
    PDF_end_page(p);
    p->page = HPDF_AddPage(p->doc);
    if (p->page) {
        HPDF_Page_SetWidth(p->page, width);
        HPDF_Page_SetHeight(p->page, height);
    }
}

// Only the pointer is dropped, the page stays in the document; PDF_begin_page and PDF_close can
// therefore call this with no page open.
void PDF_end_page(PDF* p) {
    if (p)
        p->page = nullptr;
}

// Multiplies into the page's current matrix, so calls compound: 0.5 twice gives 0.25.
void PDF_scale(PDF* p, float sx, float sy) {
    if (p && p->page)
        HPDF_Page_Concat(p->page, sx, 0, 0, sy, 0, 0);
}

// The size is the pixel count times scale, in the page's current units: after PDF_scale by 72 /
// 300 = 0.24, an image 2480 pixels wide at scale 1 covers 595.2 points.
void PDF_place_image(PDF* p, int image, float x, float y, float scale) {
    const auto* placed = imageOf(p, image);
    if (!placed || !p->page) {
        if (p)
            p->failed = true;
        return;
    }
    HPDF_Page_DrawImage(p->page, placed->image, x, y,
                        static_cast<float>(placed->info.width) * scale,
                        static_cast<float>(placed->info.height) * scale);
}
