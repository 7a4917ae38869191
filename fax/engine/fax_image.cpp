// The page holder: opening a page of any supported format, reading and appending TIFF pages,
// counting pages, the description text and the square-dot copy for OCR.
#include "fax/engine/fax_image.h"

#include "fax/engine/dib_helpers.h"
#include "fax/engine/image_error.h"
#include "fax/engine/page_formats.h"
#include "fax/engine/resize.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/pcx.h"
#include "imaging/pictlib/tiff_pages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

using namespace orvia::faxengine;

namespace {

constexpr LONG kMaxResolution = 4800;
// Compared with the first two bytes of a file taken low byte first: B1 68 gives 0xB1 | 0x68 << 8 =
// 0x68B1.
constexpr WORD kDcxMagicLow = 0x68B1;

// Opens for reading with sharing allowed; false with 1000 + cause in the error cell.
bool openForReading(CFaxImage::CFile& file, LPCSTR path) {
    CFileException error;
    if (file.Open(path, CFaxImage::CFile::modeRead | CFaxImage::CFile::shareDenyNone, &error))
        return true;
    SetImageError(kImageErrorFile + error.m_cause);
    return false;
}

// Opens for reading and writing, created when missing and never truncated.
bool openForAppending(CFaxImage::CFile& file, LPCSTR path) {
    CFileException error;
    if (file.Open(path,
                  CFaxImage::CFile::modeReadWrite | CFaxImage::CFile::modeCreate |
                      CFaxImage::CFile::modeNoTruncate,
                  &error))
        return true;
    SetImageError(kImageErrorFile + error.m_cause);
    return false;
}

// Single-precision product, truncated, as the square copy sizes its pages.
LONG scaledSide(LONG side, LONG larger, LONG smaller) {
    // 1145 rows at 204 by 98 give a ratio of about 2.0816 and a product of about 2383.47, so 2383
    // rows. The divisor must not be 0; MakeSquareCopy ensures that by refusing resolutions of 0 or
    // less.
    float ratio = static_cast<float>(larger) / static_cast<float>(smaller);
    float product = static_cast<float>(side) * ratio;
    return static_cast<LONG>(product);
}

} // namespace

CFaxImage::CFaxImage() {
    // Screens here are true-colour, so palette realisation never applies.
    m_bPaletteDisplay = 0;
    m_hHalftonePalette = MakeHalftonePalette();
}

// The page, the description buffer and the palette belong to the holder; a copied holder would
// free them twice, so the class deletes copying.
CFaxImage::~CFaxImage() {
    FreeDIB(m_pImage);
    delete[] m_pDescription;
    DeletePalette(m_hHalftonePalette);
}

void CFaxImage::NoteLastError() {
    m_nLastError = GetImageError();
}

// Takes ownership of dib and frees the page held before. Passing the held page again frees nothing
// and just refreshes the size; null empties the holder and makes the size 0 by 0. The resolution
// is not touched and has to be set separately.
void CFaxImage::ReplaceImage(BITMAPINFOHEADER* dib) {
    if (m_pImage != dib)
        FreeDIB(m_pImage);
    m_pImage = dib;
    if (dib != nullptr) {
        m_sizeImage = SIZE{DIBWidthOf(dib), DIBHeightOf(dib)};
    } else {
        m_sizeImage = SIZE{0, 0};
    }
}

void CFaxImage::TakeResolution(LONG x, LONG y, DWORD unit) {
    m_nXResolution = x;
    m_nYResolution = y;
    m_nResolutionUnit = unit;
}

// One bad value discards both: 204 by 5000 becomes 0 by 0 with unit 1, TIFF's "no absolute unit".
// Code that divides by the resolution must therefore expect 0.
void CFaxImage::SaneResolution() {
    if (m_nXResolution <= 0 || m_nYResolution <= 0 || m_nXResolution > kMaxResolution ||
        m_nYResolution > kMaxResolution)
        TakeResolution(0, 0, 1);
}

void CFaxImage::SetImage(BITMAPINFOHEADER* dib, LONG xResolution, LONG yResolution, DWORD unit) {
    ReplaceImage(dib);
    TakeResolution(xResolution, yResolution, unit);
    m_nShowKind = 0;
}

// The new buffer is filled before the old one is deleted, so a failed allocation keeps the old
// description, and bytes may even point into the buffer being replaced.
BOOL CFaxImage::ReplaceDescription(const BYTE* bytes, std::uint32_t length) {
    BYTE* copy = new (std::nothrow) BYTE[length];
    if (copy == nullptr) {
        SetImageError(kImageErrorMemory);
        return FALSE;
    }
    std::memcpy(copy, bytes, length);
    delete[] m_pDescription;
    m_pDescription = copy;
    m_nDescriptionLength = static_cast<int>(length);
    return TRUE;
}

// Chooses the reader by the first two bytes and swaps the page in only once a reader has delivered
// a DIB, so a failed open keeps the page held before. LoadPage differs: it drops the held page
// first.
BOOL CFaxImage::OpenDocument(LPCSTR path, int page) {
    ClearImageError();
    CFile file;
    BOOL done = FALSE;
    if (!openForReading(file, path)) {
        NoteLastError();
        return FALSE;
    }
    try {
        BYTE magic[2] = {0, 0};
        if (file.Read(magic, 2) != 2) {
            NoteLastError();
            return FALSE;
        }
        RESOLUTION resolution{0, 0, 1};
        BITMAPINFOHEADER* dib = nullptr;
        bool tiff = false;
        const WORD low = WORD(magic[0] | magic[1] << 8);
        if (magic[0] == 'B' && magic[1] == 'M') {
            dib = LoadBMPImage(file, resolution);
        } else if ((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M')) {
            tiff = true;
            // ReadTIFF reports the resolution through the members rather than a parameter, so the
            // old values are saved here and put back when it returns no page; they still describe
            // the page that stays held.
            LONG oldX = m_nXResolution, oldY = m_nYResolution;
            DWORD oldUnit = m_nResolutionUnit;
            dib = ReadTIFF(file, page);
            resolution = RESOLUTION{m_nXResolution, m_nYResolution, m_nResolutionUnit};
            if (dib == nullptr)
                TakeResolution(oldX, oldY, oldUnit);
            // Unit 3 is dots per centimetre and becomes unit 2, dots per inch. Adding 50 before
            // dividing by 100 rounds to nearest: 80 per cm gives (20320 + 50) / 100 = 203.
            if (dib != nullptr && resolution.unit == 3) {
                resolution.x = (resolution.x * 254 + 50) / 100;
                resolution.y = (resolution.y * 254 + 50) / 100;
                resolution.unit = 2;
            }
        } else if (low == kDcxMagicLow) {
            dib = DcxReadPage(file, page, resolution);
            if (dib == nullptr)
                SetImageError(PcxGetError());
        } else if (magic[0] == 0x0A) {
            // The PCX and DCX readers keep their own error code, which is copied into the image
            // error cell so that NoteLastError picks it up.
            dib = PcxReadImageAt(file, 0, 0, resolution);
            if (dib == nullptr)
                SetImageError(PcxGetError());
        } else {
            NoteLastError();
            return FALSE;
        }
        if (dib != nullptr) {
            // Drops the description of the page held before. Setting the length to 0 is enough, as
            // GetDocument then returns null; the buffer stays allocated until it is replaced or
            // the holder is destroyed.
            if (!tiff)
                m_nDescriptionLength = 0;
            ReplaceImage(dib);
            TakeResolution(resolution.x, resolution.y, resolution.unit);
            SaneResolution();
            m_nShowKind = 0;
            done = TRUE;
        }
    } catch (const CFileException& e) {
        SetImageError(kImageErrorFile + e.m_cause);
    }
    NoteLastError();
    return done;
}

int CFaxImage::LoadPage(LPCSTR path, int page) {
    ClearImageError();
    CFile file;
    if (!openForReading(file, path)) {
        NoteLastError();
        return -1;
    }
    // The old page is freed before the new one is read, so both are not in memory together, but a
    // failed read leaves the holder empty.
    ReplaceImage(nullptr);
    BITMAPINFOHEADER* dib = ReadTIFF(file, page);
    file.Close();
    // Noted before the result is tested, because a page cut short by damage still loads and
    // returns 0 while the cell holds 2003.
    NoteLastError();
    if (dib == nullptr)
        return -1;
    ReplaceImage(dib);
    SaneResolution();
    m_nShowKind = 0;
    return 0;
}

// Appends the held page to the file and creates the file when missing. Storing twice to one path
// gives two pages, which is how MakeSquareCopy builds its output; a caller wanting a fresh file
// has to remove the old one first.
BOOL CFaxImage::StorePage(LPCSTR path) {
    ClearImageError();
    if (m_pImage == nullptr) {
        NoteLastError();
        return FALSE;
    }
    CFile file;
    if (!openForAppending(file, path)) {
        NoteLastError();
        return FALSE;
    }
    BOOL done = WriteTIFF(file);
    NoteLastError();
    return done;
}

BOOL CFaxImage::StoreTIFFFile(LPCSTR path) {
    if (m_pImage == nullptr) {
        // The check is made here as well because StorePage clears the error cell before its own
        // check and would leave no code for a missing page.
        SetImageError(kImageErrorNoImage);
        NoteLastError();
        return FALSE;
    }
    return StorePage(path);
}

int CFaxImage::GetPageCount(LPCSTR path) {
    ClearImageError();
    CFile file;
    if (!openForReading(file, path)) {
        NoteLastError();
        return 0;
    }
    // Declared outside the try block so that, when a read throws, the handler can return whatever
    // count CountTIFFPages had stored by then.
    DWORD pages = 0;
    int count = 0;
    try {
        BYTE magic[2] = {0, 0};
        if (file.Read(magic, 2) == 2) {
            const WORD low = WORD(magic[0] | magic[1] << 8);
            if ((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M')) {
                orvia::pictlib::CountTIFFPages(file, pages);
                count = static_cast<int>(pages);
            } else if (low == kDcxMagicLow) {
                count = orvia::pictlib::DcxGetPageCount(file);
                // A negative count is returned as it is, and a format error is not copied to the
                // cell. Callers should test for 0 or less, as MakeSquareCopy does.
                if (count < 0 && PcxGetError() != kImageErrorFormat)
                    SetImageError(PcxGetError());
            } else if ((magic[0] == 'B' && magic[1] == 'M') ||
                       (magic[0] == 0xFF && magic[1] == 0xD8) || magic[0] == 0x0A) {
                count = 1;
            }
        }
    } catch (const CFileException& e) {
        SetImageError(kImageErrorFile + e.m_cause);
        count = static_cast<int>(pages);
    }
    NoteLastError();
    return count;
}

// The returned pointer still belongs to the holder and goes stale when the description is replaced
// or the holder is destroyed.
const BYTE* CFaxImage::GetDocument(int& length) const {
    if (m_pDescription == nullptr || m_nDescriptionLength == 0) {
        length = 0;
        return nullptr;
    }
    length = m_nDescriptionLength;
    return m_pDescription;
}

BOOL CFaxImage::SetDocument(const BYTE* bytes, int length) {
    if (length <= 0) {
        m_nDescriptionLength = 0;
        return TRUE;
    }
    return ReplaceDescription(bytes, static_cast<std::uint32_t>(length));
}

// Runs each page through the holder itself: LoadPage, enlarge where needed, StorePage. The
// holder's former page is lost and the last page handled stays held. Pages count from 1. A failure
// midway leaves the pages already appended in the destination.
BOOL CFaxImage::MakeSquareCopy(LPCSTR source, LPCSTR destination) {
    const int pages = GetPageCount(source);
    if (pages <= 0)
        return FALSE;
    for (int page = 1; page <= pages; ++page) {
        if (LoadPage(source, page) != 0)
            return FALSE;
        // SaneResolution turns implausible values into 0, so this test also stops pages without a
        // usable resolution before scaledSide divides by it.
        if (m_pImage->biBitCount != 1 || m_nXResolution <= 0 || m_nYResolution <= 0)
            return FALSE;
        const LONG width = m_sizeImage.cx;
        const LONG height = m_sizeImage.cy;
        if (m_nXResolution != m_nYResolution) {
            BITMAPINFOHEADER* enlarged = nullptr;
            // The side with the lower resolution is stretched, so no dots are dropped. A page of
            // 1728 by 1145 at 204 by 98 becomes 1728 by 2383 at 204 by 204; at 200 by 400 the
            // width would grow from 1728 to 3456 instead.
            if (m_nYResolution < m_nXResolution) {
                enlarged = EnlargeBilevel(m_pImage, width,
                                          scaledSide(height, m_nXResolution, m_nYResolution));
                m_nYResolution = m_nXResolution;
            } else {
                enlarged = EnlargeBilevel(
                    m_pImage, scaledSide(width, m_nYResolution, m_nXResolution), height);
                m_nXResolution = m_nYResolution;
            }
            if (enlarged == nullptr)
                return FALSE;
            // EnlargeBilevel reads from the held page, so that page may be freed only now.
            // StorePage then writes the enlarged one with the matching resolution set above.
            ReplaceImage(enlarged);
        }
        if (!StorePage(destination))
            return FALSE;
    }
    return TRUE;
}

BOOL CFaxImage::RemovePageFile(LPCSTR path) {
    ClearImageError();
    if (std::remove(path) != 0) {
        // Maps errno to a CFileException cause so that a failed removal reports in the same code
        // range as a failed open.
        SetImageError(kImageErrorFile + CFileException::causeFromErrno(errno));
        NoteLastError();
        return FALSE;
    }
    return TRUE;
}
