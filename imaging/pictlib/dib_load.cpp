// Loading one page of an image file into CDIB, choosing the reader by the file's first bytes,
// and counting an image file's pages.
#include "imaging/pictlib/dib.h"

#include "imaging/pictlib/bmp.h"
#include "imaging/pictlib/export_faults.h"
#include "imaging/pictlib/format_readers.h"
#include "imaging/pictlib/jpeg_file.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/pcx.h"
#include "imaging/pictlib/tiff_pages.h"

#include <cstring>
#include <strings.h>

using namespace orvia::pictlib;

namespace {

// Picks a reader from a file's first two bytes, then puts the DIB it returns through common checks
// before HoldImage takes it. Page counting uses the same choice of format. LoadDIBObject runs
// LoadFromOpenFile inside a guard whose handler records the fault and drops the held image, and a
// reader that returns none drops it as well. A file that cannot be opened, whose first bytes
// cannot be read or whose format is unknown leaves the held image in place.
bool isLoadableResolution(const RESOLUTION& r) {
    return r.x >= 1 && r.x <= 9600 && r.y >= 1 && r.y <= 9600;
}

// The name ends, from its last full stop on, in ".WKT" (any case).
bool hasWktExtension(LPCSTR fileName) {
    const char* dot = std::strrchr(fileName, '.');
    return dot != nullptr && ::strcasecmp(dot, ".WKT") == 0;
}

enum class Format { Bmp, Tiff, Jpeg, Dcx, Pcx, Wkt, Unknown };

// Content is tested before the name, so a file called x.wkt that starts with "BM" is a BMP. PCX is
// recognised by a single byte, the others by two, and got keeps bytes that were not read from
// being matched.
Format formatOf(const BYTE first[2], UINT got, LPCSTR fileName) {
    if (got == 2 && first[0] == 'B' && first[1] == 'M')
        return Format::Bmp;
    if (got == 2 && ((first[0] == 'M' && first[1] == 'M') || (first[0] == 'I' && first[1] == 'I')))
        return Format::Tiff;
    if (got == 2 && first[0] == 0xFF && first[1] == 0xD8)
        return Format::Jpeg;
    if (got == 2 && first[0] == 0xB1 && first[1] == 0x68)
        return Format::Dcx;
    if (got >= 1 && first[0] == 0x0A)
        return Format::Pcx;
    return hasWktExtension(fileName) ? Format::Wkt : Format::Unknown;
}

} // namespace

BOOL CDIB::LoadDIBObject(LPCSTR fileName, int page) {
    // A read failed inside a format reader: the file was recognised, so no image is left.
    auto failed = [&](orvia::base::ExportFault fault) -> BOOL {
        ImageFaults{}.operator()<void>(fault);
        ClearDIBObject();
        return FALSE;
    };
    return orvia::base::exportGuard(failed, [&] { return LoadFromOpenFile(fileName, page); });
}

BOOL CDIB::LoadFromOpenFile(LPCSTR fileName, int page) {
    CFile file;
    CFileException openError;
    if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyNone, &openError)) {
        setLastImageError(kErrorFileBase + openError.m_cause);
        return FALSE;
    }
    BYTE first[2] = {0, 0};
    UINT got;
    // Caught here because a fault that got out would reach the handler in LoadDIBObject, which
    // drops the held image.
    try {
        got = file.Read(first, 2);
    } catch (const CFileException& e) {
        setLastImageError(kErrorFileBase + e.m_cause);
        return FALSE;
    }

    RESOLUTION resolution{0, 0, 1};
    BITMAPINFOHEADER* dib = nullptr;
    bool fromTiff = false;
    switch (formatOf(first, got, fileName)) {
    case Format::Bmp:
        dib = LoadBMPImage(file, resolution);
        break;
    case Format::Tiff:
        // The page's resolution tags update the held resolution even when decoding fails.
        dib = ReadTIFFPage(file, page, m_resDIB, m_pDocument, m_dwDocumentLength);
        resolution = m_resDIB;
        fromTiff = true;
        if (dib != nullptr && resolution.unit == 3) {
            // Dots per centimetre become dots per inch, rounded: 118 gives (29972 + 50) / 100 =
            // 300.
            resolution.x = (resolution.x * 254 + 50) / 100;
            resolution.y = (resolution.y * 254 + 50) / 100;
            resolution.unit = 2;
        }
        break;
    case Format::Jpeg:
        // The JPEG reader takes the name rather than the open file, so this handle is closed
        // first.
        file.Close();
        dib = JpegReadFile(fileName, resolution);
        break;
    case Format::Dcx:
        dib = DcxReadPage(file, page, resolution);
        // DcxReadPage stores no code for a page number outside the file, so a zero there is
        // replaced by kErrorShortFile.
        if (dib == nullptr)
            setLastImageError(PcxGetError() != 0 ? PcxGetError() : kErrorShortFile);
        break;
    case Format::Pcx:
        dib = PcxLoad(file, resolution);
        if (dib == nullptr)
            setLastImageError(PcxGetError());
        break;
    case Format::Wkt:
        dib = WktReadPage(file, page, resolution);
        break;
    case Format::Unknown:
        setLastImageError(kErrorFormat);
        return FALSE;
    }
    if (dib == nullptr) {
        ClearDIBObject();
        return FALSE;
    }
    // The DIB is not yet owned by the object, so a refusal must release it here; the image held
    // before stays.
    if (dib->biBitCount == 16 || !IsHoldableDIBHeader(*dib)) {
        setLastImageError(kErrorFormat);
        FreeDIBBlock(dib);
        return FALSE;
    }
    // One value out of range discards both: 200 by 0 becomes (0, 0, 1).
    if (!isLoadableResolution(resolution))
        resolution = RESOLUTION{0, 0, 1};
    HoldImage(dib, resolution);
    // The TIFF reader was given the document members directly. For other formats the document
    // belongs to the earlier image, and a zero length is enough to drop it.
    if (!fromTiff)
        m_dwDocumentLength = 0;
    return TRUE;
}

DWORD CDIB::GetTotalPage(LPCSTR fileName) {
    CFile file;
    CFileException openError;
    if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyNone, &openError)) {
        setLastImageError(kErrorFileBase + openError.m_cause);
        return 0;
    }
    // A file fault while counting answers the pages counted so far.
    DWORD pages = 0;
    // The count is captured by reference and must live outside the guarded call, so that the
    // handler can read how far it had got.
    auto counted = [&](orvia::base::ExportFault fault) -> DWORD {
        ImageFaults{}.operator()<void>(fault);
        return pages;
    };
    return orvia::base::exportGuard(counted, [&]() -> DWORD {
        BYTE first[2] = {0, 0};
        UINT got = file.Read(first, 2);
        // A file of fewer than two bytes is answered as 0 pages with no error stored here.
        if (got < 2)
            return 0;
        switch (formatOf(first, got, fileName)) {
        case Format::Tiff:
            return CountTIFFPages(file, pages);
        case Format::Dcx: {
            int count = DcxGetPageCount(file);
            // Negative counts must be caught before the cast, as -1 would become 4294967295 pages.
            if (count < 0) {
                setLastImageError(PcxGetError());
                return 0;
            }
            return static_cast<DWORD>(count);
        }
        case Format::Bmp:
        case Format::Jpeg:
        case Format::Pcx:
            // Answered from the first bytes alone, so 1 does not promise that the page can be
            // loaded.
            return 1;
        case Format::Wkt:
            return WktGetPageCount(file);
        case Format::Unknown:
            setLastImageError(kErrorFormat);
            return 0;
        }
        return pages;
    });
}
