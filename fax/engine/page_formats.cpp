// BMP, PCX and DCX pages: readers for the holder's OpenDocument and the holder's writers.
#include "fax/engine/page_formats.h"

#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "imaging/pictlib/bmp.h"
#include "imaging/pictlib/pcx.h"

namespace orvia::faxengine {
namespace {

// The PCX readers' allocation failures land in the image cell; they belong to the PCX cell.
void moveImageCodeToPcxCell(DWORD before) {
    if (GetImageError() != kImageErrorNone && PcxGetError() == kImageErrorNone)
        PcxSetError(GetImageError());
    SetImageError(before);
}

} // namespace

BITMAPINFOHEADER* LoadBMPImage(CFile& file, RESOLUTION& resolution) {
    const DWORD before = GetImageError();
    SetImageError(kImageErrorNone);
    BITMAPINFOHEADER* dib = pictlib::LoadBMPImage(file, resolution);
    if (dib != nullptr)
        SetImageError(before);
    else if (GetImageError() == kImageErrorNone)
        SetImageError(kImageErrorFormat);
    return dib;
}

BITMAPINFOHEADER* DcxReadPage(CFile& file, int page, RESOLUTION& resolution) {
    const DWORD before = GetImageError();
    SetImageError(kImageErrorNone);
    BITMAPINFOHEADER* dib = pictlib::DcxReadPage(file, page, resolution);
    moveImageCodeToPcxCell(before);
    return dib;
}

BITMAPINFOHEADER* PcxReadImageAt(CFile& file, std::uint64_t offset, std::uint64_t length,
                                 RESOLUTION& resolution) {
    const DWORD before = GetImageError();
    SetImageError(kImageErrorNone);
    PcxClearError();
    BITMAPINFOHEADER* dib = nullptr;
    try {
        dib = pictlib::PcxReadImage(file, length, offset, resolution);
    } catch (const CFileException& e) {
        PcxSetError(kImageErrorFile + e.m_cause);
    }
    moveImageCodeToPcxCell(before);
    if (dib == nullptr && PcxGetError() == kImageErrorNone)
        PcxSetError(kImageErrorFormat);
    return dib;
}

} // namespace orvia::faxengine

using namespace orvia::faxengine;

namespace {

bool createFile(CFaxImage::CFile& file, LPCSTR path, UINT extraFlags) {
    CFileException error;
    if (file.Open(path, CFaxImage::CFile::modeReadWrite | CFaxImage::CFile::modeCreate | extraFlags,
                  &error))
        return true;
    SetImageError(kImageErrorFile + error.m_cause);
    return false;
}

} // namespace

BOOL CFaxImage::StoreBMPFile(LPCSTR path) {
    ClearImageError();
    BOOL done = FALSE;
    CFile file;
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
    } else if (createFile(file, path, 0)) {
        try {
            RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
            orvia::pictlib::WriteBMPFile(file, m_pImage, resolution);
            done = TRUE;
        } catch (const CFileException& e) {
            SetImageError(kImageErrorFile + e.m_cause);
        }
    }
    NoteLastError();
    return done;
}

BOOL CFaxImage::StorePCXFile(LPCSTR path) {
    ClearImageError();
    BOOL done = FALSE;
    CFile file;
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
    } else if (createFile(file, path, 0)) {
        RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
        int result = -1;
        try {
            result = orvia::pictlib::PcxStore(file, m_pImage, resolution);
        } catch (const CFileException& e) {
            PcxSetError(kImageErrorFile + e.m_cause);
        }
        if (result < 0)
            SetImageError(PcxGetError());
        else
            done = TRUE;
    }
    NoteLastError();
    return done;
}

BOOL CFaxImage::StoreDCXFile(LPCSTR path) {
    ClearImageError();
    BOOL done = FALSE;
    CFile file;
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
    } else if (createFile(file, path, CFile::modeNoTruncate)) {
        RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
        if (orvia::pictlib::DcxAppendPage(file, m_pImage, resolution) < 0)
            SetImageError(PcxGetError());
        else
            done = TRUE;
    }
    NoteLastError();
    return done;
}
